/*
 * Scans the arguments for a help or version request and turns the first one found into text and an
 * exit code, which handle prints; no match lets the program start.
 */
#include "VQCommandLine.h"

#include <cstdio>

std::optional<VQCommandLine::Answer> VQCommandLine::answer(const QStringList& arguments, const QString& version) {
  // Only the part after the last slash is kept, so "/usr/local/bin/vqchat" gives "vqchat". An
  // empty list gets the fixed name, as first() needs an element.
  const QString program = arguments.isEmpty() ? QStringLiteral("vqchat") : arguments.first().section(QLatin1Char('/'), -1);
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& a = arguments.at(i);
    // Arguments after "--" are not options, so a later "-h" is ignored.
    if (a == QLatin1String("--")) break;
    if (a == QLatin1String("-h") || a == QLatin1String("--help") || a == QLatin1String("-help")) {
      return Answer{QStringLiteral("Usage: %1 [options]\n"
                                   "VQ Chat, a desktop instant-messaging client.\n"
                                   "\n"
                                   "Options:\n"
                                   "  -h, --help     Displays this help and exits.\n"
                                   "  -v, --version  Displays the version and exits.\n"
                                   "\n"
                                   "Qt's own options (-platform, -style, -display, ...) are accepted too.\n")
                        .arg(program),
                    0};
    }
    // The first match wins: "-v -h" prints the version.
    if (a == QLatin1String("-v") || a == QLatin1String("--version"))
      return Answer{QStringLiteral("VQ Chat %1\n").arg(version), 0};
  }
  return std::nullopt;
}

std::optional<int> VQCommandLine::handle(int argc, char** argv, const QString& version) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const std::optional<Answer> a = answer(arguments, version);
  if (!a) return std::nullopt;
  std::fputs(a->text.toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
  return a->exitCode;
}
