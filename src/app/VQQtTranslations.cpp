#include "VQQtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "VQLog.h"

QTranslator* VQQtTranslations::install(const QLocale& locale) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" names the meta catalogue of every Qt module's texts; "qtbase" alone covers the widgets.
  const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), folder) &&
      !translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}
