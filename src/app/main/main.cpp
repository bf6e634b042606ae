// The client's entry: the application object, the main window with its delegate, the launch
// sequence, and the main loop.

#include <QApplication>
#include <QScreen>

#include "AppDelegate.h"
#include "CustomWindow.h"
#include "VQCommandLine.h"
#include "VQLog.h"
#include "VQOneTimeAllocations.h"
#include "VQQtTranslations.h"

#include <memory>

int main(int argc, char** argv) {
  // Answered before the application object exists, so that they need no display.
  if (const auto code = VQCommandLine::handle(argc, argv, QStringLiteral(VQCHAT_VERSION))) return *code;
  // The organisation and application names decide where the client keeps its data.
  QApplication::setOrganizationName(QStringLiteral("vqchat"));
  QApplication::setApplicationName(QStringLiteral("vqchat"));
  QApplication::setApplicationDisplayName(QStringLiteral("VQ Chat"));
  QApplication::setApplicationVersion(QStringLiteral(VQCHAT_VERSION));
  AppDelegate::prepareApplication();
  // The platform integration and its screens, made with the application, live until exit.
  auto platformSetUp = std::make_unique<VQOneTimeAllocations>();
  QApplication app(argc, argv);
  platformSetUp.reset();
  VQLog::install();
  VQQtTranslations::install();
  if (!AppDelegate::constantsUsable()) return 2;

  AppDelegate delegate;
  delegate.installPlatformServices();
  // The window is shown before launching finishes, as a window of the main interface is.
  QWidget* window = delegate.window();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
  }
  window->show();
  delegate.applicationDidFinishLaunching();
  const int result = app.exec();
  delegate.applicationWillTerminate();
  return result;
}
