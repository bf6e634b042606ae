/*
 * Starts a screen capture by one of two routes, chosen by the kind of session. Under X11 the
 * capture window reads the screen itself, at once. Under Wayland the portal is asked for a
 * picture, which arrives later in a callback, is cut or scaled to the main screen and is then
 * given to the same capture window.
 */
#include "VQScreenCapture.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "CaptureWindow.h"
#include "VQAlertService.h"
#include "VQScreenshotPortal.h"

namespace {
bool isWaylandSession() { return qgetenv("XDG_SESSION_TYPE") == "wayland" || !qgetenv("WAYLAND_DISPLAY").isEmpty(); }

std::unique_ptr<VQScreenshotPortal>& portalSlot() {
  static std::unique_ptr<VQScreenshotPortal> portal;
  return portal;
}

// Created on first use, so an X11 session that never asks for it opens no bus connection here.
VQScreenshotPortal& portal() {
  auto& p = portalSlot();
  if (!p) p = std::make_unique<VQScreenshotPortal>(QDBusConnection::sessionBus());
  return *p;
}

// The portal's picture covers every screen: the capture window lies over the main one.
QImage ofMainScreen(const QImage& picture) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return picture;
  const QRect desktop = screen->virtualGeometry();
  const QRect main = screen->geometry();
  // The picture starts at the desktop's top left, which may be negative. With a 1920x1080 screen
  // to the left of an equal main one, desktop starts at (-1920, 0) and main at (0, 0), so the part
  // is cut at x = 1920 of a 3840x1080 picture.
  if (picture.size() == desktop.size() && desktop != main) return picture.copy(main.translated(-desktop.topLeft()));
  if (picture.size() == main.size()) return picture;
  // Screen geometry is in logical pixels: at a ratio of 2, a 3840x2160 picture of a 1920x1080
  // screen lands here and is halved.
  return picture.scaled(main.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
}  // namespace

// Replacing the portal destroys the earlier one, and with it a request still waiting; its callback
// then never runs.
void VQScreenCapture::setPortalBus(const QDBusConnection& bus) { portalSlot() = std::make_unique<VQScreenshotPortal>(bus); }

bool VQScreenCapture::available() {
  if (isWaylandSession()) return portal().isAvailable();
  return CaptureWindow::isAvailable();
}

bool VQScreenCapture::start() {
  if (!available()) {
    VQAlertService::current().showAlert(CaptureWindow::unavailableText());
    return false;
  }
  if (!isWaylandSession()) {
    CaptureWindow::shareInsatnce().captureScreen();
    return true;
  }
  portal().take([](const QImage& picture, const QString& error) {
    if (picture.isNull()) {
      // A cancel by the user needs no word; a failure does.
      if (!error.isEmpty()) VQAlertService::current().showAlert(CaptureWindow::unavailableText());
      return;
    }
    CaptureWindow::shareInsatnce().captureScreen(ofMainScreen(picture), {});
  });
  // True means the request was handed on; the user may still cancel it or the desktop fail it.
  return true;
}
