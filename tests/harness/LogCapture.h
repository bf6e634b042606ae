#pragma once
// Every log line that passes the client's message handler while it lives.

#include <QString>
#include <QStringList>

#include "VQLog.h"

class LogCapture {
 public:
  LogCapture() {
    VQLog::setSink([this](const QString& line) { lines << line; });
  }
  ~LogCapture() { VQLog::setSink(nullptr); }
  QString text() const { return lines.join(QLatin1Char('\n')); }
  int count(const QString& part) const {
    int n = 0;
    for (const QString& l : lines) n += l.contains(part) ? 1 : 0;
    return n;
  }
  QStringList lines;
};
