/*
 * Sorts an address into web or local and sends each through its own check: VQFileServer for web
 * URLs, the client's home folder for files. Both allowedUrl forms share these checks, and a
 * refusal is an invalid QUrl.
 */
#include "VQMediaAddress.h"

#include <QDir>
#include <QFileInfo>

#include "VQFileServer.h"
#include "VQPaths.h"
#include "VQUrlOpener.h"

bool VQMediaAddress::isAllowed(const QUrl& url) {
  if (VQUrlOpener::isWebUrl(url)) return VQFileServer::fileAddress(url).isValid();
  if (!url.isLocalFile()) return false;
  const QString path = url.toLocalFile();
  if (!QDir::isAbsolutePath(path)) return false;
  // Links are resolved first, so a link in our folder cannot point the opener elsewhere.
  const QFileInfo info(path);
  const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(path);
  const QString home = QFileInfo(VQPaths::home()).canonicalFilePath();
  // A home folder that does not exist gives an empty path, which refuses every local file.
  return !home.isEmpty() && VQPaths::isInside(real, home);
}

QUrl VQMediaAddress::allowedUrl(const QUrl& url) {
  if (VQUrlOpener::isWebUrl(url)) return VQFileServer::fileAddress(url);
  return isAllowed(url) ? url : QUrl();
}

QUrl VQMediaAddress::allowedUrl(const QString& text) {
  if (text.isEmpty()) return QUrl();
  const QUrl url = text.contains(QLatin1String("://")) ? QUrl(text) : QUrl::fromLocalFile(text);
  return allowedUrl(url);
}
