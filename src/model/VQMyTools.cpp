/*
 * Reduces the first of the computer's preferred languages to one of three codes, and turns such
 * codes into the server's. getCurrentSysLanguage() only supplies the system's list, so the rule
 * can be applied to any other list; isChineseLanguage() falls back on it.
 */
#include "VQMyTools.h"

#include <QLocale>
#include <QRegExp>

QString VQMyTools::getCurrentSysLanguage() { return languageForPreferred(QLocale::system().uiLanguages()); }

QString VQMyTools::languageForPreferred(const QStringList& preferred) {
  static const QString zh = QStringLiteral("zh"), big5 = QStringLiteral("big5"), en = QStringLiteral("en");
  if (preferred.isEmpty()) return en;
  QString tag = preferred.first().trimmed();
  // POSIX forms such as "zh_TW.UTF-8" or "zh_CN@euro" carry the same language and region.
  tag = tag.left(tag.indexOf(QRegExp(QStringLiteral("[.@]")))).replace(QLatin1Char('_'), QLatin1Char('-'));
  // A tag such as ".UTF-8" has nothing before its suffix and ends up here.
  if (tag.isEmpty()) return en;
  const QLocale locale(tag);
  if (locale.language() != QLocale::Chinese) return en;
  // The script goes before the region, so "zh-Hant-CN" gives "big5" although its region isn't
  // listed below.
  if (locale.script() == QLocale::TraditionalHanScript) return big5;
  if (locale.script() == QLocale::SimplifiedHanScript) return zh;
  switch (locale.country()) {
    case QLocale::Taiwan:
    case QLocale::HongKong:
    case QLocale::Macau:
      return big5;
    default:
      return zh;
  }
}

bool VQMyTools::isChineseLanguage(const QString& code) {
  const QString c = code.isEmpty() ? getCurrentSysLanguage() : code;
  return c == QLatin1String("zh") || c == QLatin1String("big5");
}

// Unlike in isChineseLanguage(), an empty code isn't replaced by the computer's language: it gives
// "en".
QString VQMyTools::severLanguage(const QString& code) {
  if (code == QLatin1String("zh") || code == QLatin1String("big5") || code == QLatin1String("th")) return code;
  if (code == QLatin1String("malay")) return QStringLiteral("ms");
  return QStringLiteral("en");
}
