// A launch on a real X server (run inside xvfb-run by LaunchOnX11Test), as main() does it: the
// window is shown, the sign-in form fills it and the event loop runs until the reachability
// monitor has started. Then none of the libraries that only later screens need may be mapped,
// and no OpenGL driver either. Prints what it found and exits non-zero when anything was.

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTextStream>

#include <cstdio>

#include "AppDelegate.h"
#include "VQReachability.h"

int main(int argc, char** argv) {
  AppDelegate::prepareApplication();
  QApplication application(argc, argv);
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
    std::fprintf(stderr, "not on X11 but on %s\n", qPrintable(QGuiApplication::platformName()));
    return 2;
  }
  AppDelegate delegate;
  delegate.installPlatformServices();
  delegate.window()->show();
  delegate.applicationDidFinishLaunching();
  if (!QTest::qWaitForWindowExposed(delegate.window()) || !delegate.loginVC() || !delegate.loginVC()->isVisible()) {
    std::fprintf(stderr, "the sign-in window did not show\n");
    return 2;
  }
  if (!QTest::qWaitFor([] { return VQReachability::current().status() != VQReachability::Status::Unknown; }, 5000)) {
    std::fprintf(stderr, "the reachability monitor did not start\n");
    return 2;
  }
  QCoreApplication::processEvents();

  const QStringList later = {"libGLX_mesa", "swrast_dri", "libLLVM",      "vqmultimedia.so", "libQt5Multimedia",
                             "libopencore-amrnb", "vqffmpeg.so", "libavformat", "vqcrypto.so",  "libcrypto.so",
                             "vqkeychain.so",     "libsecret"};
  QFile maps(QStringLiteral("/proc/self/maps"));
  const QString text = maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
  QStringList found;
  for (const QString& name : later)
    if (text.contains(name)) found << name;
  if (!found.isEmpty()) {
    std::fprintf(stderr, "mapped at launch: %s\n", qPrintable(found.join(QStringLiteral(", "))));
    return 1;
  }
  std::printf("nothing of the later screens mapped\n");
  return 0;
}
