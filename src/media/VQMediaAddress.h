#pragma once
// Which addresses the viewers and the video window may open or hand to the desktop: http and https
// addresses of the file server (VQFileServer, normalised), and files inside the client's own data
// folder (downloads, the user's attachments).
// Anything else - another scheme, a file elsewhere on disk, a relative path - is refused.

#include <QString>
#include <QUrl>

namespace VQMediaAddress {
// The address as a URL: a web address as given, a local path as a file URL. Invalid when refused.
QUrl allowedUrl(const QString& text);
QUrl allowedUrl(const QUrl& url);
bool isAllowed(const QUrl& url);
}  // namespace VQMediaAddress
