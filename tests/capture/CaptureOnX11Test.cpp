// Runs the X11 half of the capture tests (capture_x11_check) on its own X server, with xvfb-run.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(CaptureOnX11, RunsOnItsOwnXServer) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/install-deps installs both): no X11 capture test";
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("XDG_SESSION_TYPE"));
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::MergedChannels);
  // -a looks for a free display from -n on; starting from our own number keeps two test programs
  // that start X servers at the same moment from racing for the same display.
  const QString firstDisplay = QString::number(200 + QCoreApplication::applicationPid() % 500);
  run.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral("-s"), QStringLiteral("-screen 0 1280x900x24"),
                      QStringLiteral(VQ_CAPTURE_X11_CHECK)});
  ASSERT_TRUE(run.waitForStarted());
  const bool finished = run.waitForFinished(240000);
  const std::string output = run.readAll().toStdString();
  if (!finished) run.kill();
  ASSERT_TRUE(finished) << output;
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
  EXPECT_EQ(run.exitCode(), 0) << output;
}
