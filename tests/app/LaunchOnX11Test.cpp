// The launch on a real X server (app_launch_x11_check under xvfb-run): the offscreen platform of
// the other tests has no OpenGL driver to load, so only here does a window surface that pulls
// Mesa's GLX driver in show.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(LaunchOnX11, TheSignInWindowMapsNoOpenGLDriverAndNoLibraryOfTheLaterScreens) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_XCB_GL_INTEGRATION"})
    env.remove(QString::fromLatin1(name));
  QProcess check;
  check.setProcessEnvironment(env);
  check.setProcessChannelMode(QProcess::MergedChannels);
  // Display numbers of our own from 600 on, apart from the capture test's, so that two test
  // programs starting X servers at once do not race for one.
  const QString firstDisplay = QString::number(600 + QCoreApplication::applicationPid() % 300);
  check.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral("-s"),
                        QStringLiteral("-screen 0 1280x900x24"), QStringLiteral(VQ_LAUNCH_X11_CHECK)});
  ASSERT_TRUE(check.waitForStarted());
  const bool finished = check.waitForFinished(120000);
  const std::string output = check.readAll().toStdString();
  if (!finished) check.kill();
  ASSERT_TRUE(finished) << output;
  EXPECT_EQ(check.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(check.exitCode(), 0) << output;
}
