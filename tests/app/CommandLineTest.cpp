// "--help" and "--version" print and end the program before anything of the client starts.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "VQCommandLine.h"

// The first test hands argument lists straight to the parser and compares its answers with a
// table. The second starts the built client and reads what it really prints, so it also covers the
// path from the program's entry to the parser.
TEST(CommandLine, HelpAndVersionAnswerAndEverythingElseStartsTheClient) {
  struct Case {
    QStringList arguments;
    QString startsWith;  // null: the client starts
  };
  // Element 0 is the program's own path. The rows with -platform have an option and its value that
  // must be stepped over to find -v, and after "--" the word "--help" is no longer an option.
  const Case cases[] = {
      {{"vqchat", "--help"}, "Usage: vqchat [options]"},
      {{"/usr/bin/vqchat", "-h"}, "Usage: vqchat [options]"},
      {{"vqchat", "--version"}, "VQ Chat 1.2"},
      {{"vqchat", "-platform", "offscreen", "-v"}, "VQ Chat 1.2"},
      {{"vqchat"}, QString()},
      {{"vqchat", "-platform", "offscreen"}, QString()},
      {{"vqchat", "--", "--help"}, QString()},
      {{}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const auto answer = VQCommandLine::answer(c.arguments, QStringLiteral("1.2"));
    // A mismatch ends the whole test here, so the rows after it are not run.
    ASSERT_EQ(answer.has_value(), !c.startsWith.isNull());
    if (answer) {
      EXPECT_TRUE(answer->text.startsWith(c.startsWith)) << answer->text.toStdString();
      EXPECT_EQ(answer->exitCode, 0);
    }
  }
}

TEST(CommandLine, TheClientPrintsItsVersionAndHelpWithoutADisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With no display to reach and no platform chosen, a client that set up its windows first would
  // fail instead of exiting with 0.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  for (const char* option : {"--version", "--help"}) {
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(VQ_CLIENT_BINARY), {QString::fromLatin1(option)});
    // This is also false when the program could not be started at all.
    ASSERT_TRUE(client.waitForFinished(30000)) << option;
    const QString out = QString::fromLocal8Bit(client.readAllStandardOutput());
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit) << option;
    EXPECT_EQ(client.exitCode(), 0) << option << client.readAllStandardError().toStdString();
    // Either opening passes for either option; the table above checks which option gives which
    // text.
    EXPECT_TRUE(out.startsWith(QStringLiteral("VQ Chat ")) || out.startsWith(QStringLiteral("Usage: vqchat")))
        << out.toStdString();
  }
}
