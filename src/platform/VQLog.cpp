#include "VQLog.h"

#include <QRegularExpression>

#include <cstdio>

namespace VQLog {
namespace {
Sink sink;
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  if (sink) sink(msg);
  const QByteArray line = msg.toLocal8Bit();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
  if (type == QtFatalMsg) abort();
}
}  // namespace

void install() {
  QtMessageHandler old = qInstallMessageHandler(handler);
  if (old != handler) previous = old;
}

void setSink(Sink s) {
  sink = std::move(s);
  install();
}

QString maskSecrets(const QString& text, const QStringList& keys) {
  QString out = text;
  for (const QString& key : keys) {
    const QString k = QRegularExpression::escape(key);
    // JSON: "key":"value" or "key": 123
    out.replace(QRegularExpression(QStringLiteral("(\"%1\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\s]+)").arg(k)),
                QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    // form fields and prose: key=value, key: value, key = value (up to & or white space)
    out.replace(QRegularExpression(QStringLiteral("(\\b%1\\s*[:=]\\s*)[^&\\s\"][^&\\s]*").arg(k)),
                QStringLiteral("\\1") + kMask);
  }
  return out;
}
}  // namespace VQLog
