#pragma once
// Qt's own texts (the file dialog, the standard buttons of message boxes, context menus of text
// fields) in the desktop's language, from the translations Debian installs with Qt.

#include <QLocale>

class QTranslator;

class VQQtTranslations {
 public:
  // Loads Qt's translations for locale into the application; returns the translator (owned by the
  // application), or nullptr when none matches (English needs none).
  static QTranslator* install(const QLocale& locale = QLocale::system());
};
