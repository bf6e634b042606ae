#include "VQScreenCapture.h"

#include <QGuiApplication>

#include "CaptureWindow.h"
#include "VQAlertService.h"

bool VQScreenCapture::available() {
  if (QGuiApplication::platformName() == QLatin1String("wayland")) return false;
  // An X11 client inside a Wayland session (XWayland) sees only the other X11 clients.
  if (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty()) return false;
  return true;
}

bool VQScreenCapture::start() {
  if (!available()) {
    VQAlertService::current().showAlert(QStringLiteral("Wayland 桌面下无法截屏，请在 X11 会话中使用截屏功能。"));
    return false;
  }
  CaptureWindow* window = CaptureWindow::shareInsatnce();
  window->captureScreen();
  window->show();
  window->raise();
  window->activateWindow();
  window->setFocus();
  // The window bypasses the window manager to lie above everything, so it takes the keys itself.
  window->grabKeyboard();
  return true;
}
