#pragma once
// Which web addresses the client fetches or opens on a peer's word: a received picture, video,
// voice clip or file only from the configured file server ("downloadUrl": its scheme, host, port
// and path), and avatars from the avatar server ("downloadAvatarUrl"). The address is normalised
// first (VQWebAddress), and the normalised one is what gets fetched, so that a path that climbs out
// of the server's folder ("files/../api/...") reaches nothing. Anything else is refused, and the
// caller keeps its placeholder.

#include <QString>
#include <QUrl>

namespace VQFileServer {
// The normalised address when it lies on the file server; invalid otherwise.
QUrl fileAddress(const QUrl& url);
QUrl fileAddress(const QString& text);
// The normalised address when it lies on the file server or the avatar server; invalid otherwise.
QUrl pictureAddress(const QUrl& url);
}  // namespace VQFileServer
