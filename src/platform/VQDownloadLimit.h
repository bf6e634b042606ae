#pragma once
// The largest download of each kind, in bytes, and the guard that holds a reply to it: a reply
// that announces or brings more is aborted while it arrives, so no address a peer sends can make
// the client buffer more than its kind allows.

#include <QtGlobal>

class QNetworkReply;

namespace VQDownloadLimit {
constexpr qint64 kImageBytes = 20 * 1024 * 1024;
constexpr qint64 kVoiceBytes = 4 * 1024 * 1024;  // about 45 minutes of AMR-NB at 12.2 kbit/s
constexpr qint64 kVideoBytes = 200 * 1024 * 1024;
// An API answer is a JSON envelope of a few kilobytes; a larger one is a broken or hostile server.
constexpr qint64 kApiAnswerBytes = 4 * 1024 * 1024;

// The user default "apiAnswerBytes" when it is positive, else kApiAnswerBytes.
qint64 apiAnswerBytes();

// Aborts the reply once it announces or brings more than maxBytes.
void limit(QNetworkReply* reply, qint64 maxBytes);
// True when limit() aborted it.
bool exceeded(const QNetworkReply* reply);
}  // namespace VQDownloadLimit
