#pragma once
// Console logging through Qt's message handler. No password, token or password digest may reach a
// log line: the handler runs every line through maskSecrets() before it is written or handed to
// the sink.

#include <QString>
#include <QStringList>

#include <functional>

namespace VQLog {
// Installs the client's message handler (plain lines on stderr).
void install();

// Every line that passes the handler also goes to the sink (tests capture the log with it).
using Sink = std::function<void(const QString& line)>;
void setSink(Sink sink);

// The fixed mask written in place of a secret value.
inline const QString kMask = QStringLiteral("******");

// Replaces the values of the named keys in "?key=value&..." forms (up to the next field), JSON
// ("key":"value" or number) and "key: value" texts (up to white space) by kMask.
QString maskSecrets(const QString& text, const QStringList& keys = {QStringLiteral("password"),
                                                                   QStringLiteral("access_token")});
}  // namespace VQLog
