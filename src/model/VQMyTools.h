#pragma once
// The computer's language in the codes of the constants database ("zh", "big5", "en", "malay",
// "th"), the server's language codes, and a separator line view.

#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

class VQMyTools {
 public:
  // "zh", "big5" or "en" from the computer's most preferred language (QLocale::system()'s
  // uiLanguages()). Only the first entry counts: Chinese as a second choice gives "en".
  static QString getCurrentSysLanguage();

  // The rule of getCurrentSysLanguage() for a given preference list, most preferred first.
  // Linux names Chinese "zh-CN" / "zh-TW" (never "zh-Hans" / "zh-Hant"), so the written script
  // decides: the locale's script (given, or the likely one of its region: Traditional Han for
  // zh-TW, zh-HK and zh-MO) gives "big5" for Traditional Han and "zh" for Simplified Han, so
  // "zh-Hans-*" and "zh-Hant-*" tags read alike. Any other language, or an empty list, gives "en".
  static QString languageForPreferred(const QStringList& preferred);

  // True for "zh" and "big5"; an empty or null code is replaced by getCurrentSysLanguage() first.
  static bool isChineseLanguage(const QString& code);

  // The server's code: "zh", "big5" and "th" unchanged, "malay" becomes "ms", anything else "en".
  static QString severLanguage(const QString& code);

  // A new light grey (0.9, 0.9, 0.9) filled view of that frame, without parent. Defined in the
  // screen kit (src/ui/kit/VQMyToolsViews.cpp), the lowest layer that makes widgets: only code that
  // links the kit can call it.
  static QWidget* bottomLineWithFrame(const QRect& frame);
};
