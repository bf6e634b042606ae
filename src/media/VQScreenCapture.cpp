#include "VQScreenCapture.h"

#include "CaptureWindow.h"
#include "VQAlertService.h"

bool VQScreenCapture::available() {
  if (!CaptureWindow::isAvailable()) return false;
  return qgetenv("XDG_SESSION_TYPE") != "wayland" && qgetenv("WAYLAND_DISPLAY").isEmpty();
}

bool VQScreenCapture::start() {
  if (!available()) {
    VQAlertService::current().showAlert(CaptureWindow::unavailableText());
    return false;
  }
  CaptureWindow::shareInsatnce().captureScreen();
  return true;
}
