#pragma once
// The few options the client answers itself, before any window or display is needed: "--help"
// and "--version" print and end the program. Everything else (Qt's own "-platform", "-style", ...)
// is left to QApplication.

#include <optional>

#include <QString>
#include <QStringList>

class VQCommandLine {
 public:
  // What to print and the exit code when arguments (argv[0] first) ask for help or the version;
  // nothing when the client should start.
  struct Answer {
    QString text;
    int exitCode = 0;
  };
  static std::optional<Answer> answer(const QStringList& arguments, const QString& version);
  // Prints an answer to standard output and returns its exit code, or nothing.
  static std::optional<int> handle(int argc, char** argv, const QString& version);
};
