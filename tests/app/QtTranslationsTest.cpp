// Qt's own dialogs speak the desktop's language.

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "VQQtTranslations.h"

// Looks up the same button text before and after the translator is installed, so the Chinese
// result must come from it.
TEST(QtTranslations, AChineseDesktopGetsQtsOwnButtonsInChinese) {
  // Without a matching translation Qt returns the source text, so "Cancel" shows that none is
  // active yet.
  const QString before = QCoreApplication::translate("QPlatformTheme", "Cancel");
  ASSERT_EQ(before, QStringLiteral("Cancel"));
  QTranslator* translator = VQQtTranslations::install(QLocale(QLocale::Chinese, QLocale::China));
  ASSERT_NE(translator, nullptr) << "Debian's qttranslations5-l10n is missing (scripts/install-deps installs it)";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QStringLiteral("打开"));
  // Translators apply to the whole application and would change texts in later tests.
  QCoreApplication::removeTranslator(translator);
}
