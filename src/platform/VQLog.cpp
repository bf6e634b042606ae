#include "VQLog.h"

#include <QRegularExpression>

#include <cstdio>

namespace VQLog {
namespace {
Sink sink;
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg) {
  // Every line is masked here, so that no caller has to remember it.
  const QString masked = maskSecrets(msg);
  if (sink) sink(masked);
  const QByteArray line = masked.toLocal8Bit();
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
    // form fields of a request line or body: ?key=value or &key=value, up to the next field
    out.replace(QRegularExpression(QStringLiteral("([?&]%1=)[^&\\n]+").arg(k)), QStringLiteral("\\1") + kMask);
    // prose: key=value, key: value, key = value (up to & or white space)
    out.replace(QRegularExpression(QStringLiteral("(\\b%1\\s*[:=]\\s*)[^&\\s\"][^&\\s]*").arg(k)),
                QStringLiteral("\\1") + kMask);
  }
  return out;
}
}  // namespace VQLog
