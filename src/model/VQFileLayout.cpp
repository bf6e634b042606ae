/*
 * Composes local path strings from user ids, web addresses and video paths; the code here creates
 * no folder and opens no file. The per-user builders read the signed-in id again on every call, so
 * their results change with the account and should not be kept across a sign-in. An id that is
 * refused becomes a null QString in userTmpFolder() or chatCacheRoot(), and the builders on top of
 * these pass the null on before appending anything.
 */
#include "VQFileLayout.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include "VQPaths.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "md5.h"

namespace {
// Entries are lower case because addressExtension() lower-cases what is looked up here; an
// upper-case entry would never match.
const QSet<QString>& pictureExtensions() {
  static const QSet<QString> set{"jpg", "jpeg", "png", "gif", "bmp", "webp"};
  return set;
}
// Extensions a downloaded attachment keeps: voice, video, pictures and plain documents;
// anything else is saved as ".dat".
const QSet<QString>& mediaExtensions() {
  static const QSet<QString> set{"amr", "wav",  "mp3", "m4a", "aac", "mp4", "mov",  "m4v", "3gp",
                                 "avi", "mkv",  "webm", "qt",  "mpg", "jpg", "jpeg", "png", "gif",
                                 "bmp", "webp", "pdf",  "txt", "zip", "doc", "docx", "xls", "xlsx",
                                 "ppt", "pptx"};
  return set;
}
// Adds the slash without looking for one, so the argument must not already end in "/".
QString folder(const QString& path) { return path + QLatin1Char('/'); }
}  // namespace

QString VQFileLayout::signedInUserId() {
  return VQUserDefaults::myUserId();
}

QString VQFileLayout::userDatabase(const QString& userId) {
  if (!VQPaths::isSafeComponent(userId)) return QString();
  return VQUserDb::databasePath(userId);
}

QString VQFileLayout::userTmpFolder() { return userTmpFolder(signedInUserId()); }

QString VQFileLayout::userTmpFolder(const QString& userId) {
  if (!VQPaths::isSafeComponent(userId)) return QString();
  return folder(VQPaths::tmp() + QLatin1Char('/') + userId);
}

QString VQFileLayout::pictureFolder(const QString& address) {
  return folder(VQPaths::tmp() + (address.contains(QLatin1String("/t/")) ? QLatin1String("/t") : QLatin1String("/o")));
}

// An address ending in "/t/a.PNG" gives tmp/t/, the MD5, then "@2x.png"; one ending in "/a.mp4"
// gives tmp/o/ and "@2x.jpg".
QString VQFileLayout::downloadedPicturePath(const QString& address) {
  QString ext = addressExtension(address);
  if (!pictureExtensions().contains(ext)) ext = QStringLiteral("jpg");
  return pictureFolder(address) + md5(address) + QStringLiteral("@2x.") + ext;
}

QString VQFileLayout::downloadedMediaPath(const QString& address) {
  const QString dir = userTmpFolder();
  // Without this return, the concatenation below would turn the null into a non-null relative file
  // name, and callers could no longer see the failure.
  if (dir.isNull()) return QString();
  QString ext = addressExtension(address);
  if (!mediaExtensions().contains(ext)) ext = QStringLiteral("dat");
  return dir + md5(address) + QLatin1Char('.') + ext;
}

// completeBaseName() cuts only the last extension: a local "clip.v2.mp4" gives "clip.v2.jpg".
QString VQFileLayout::firstFramePath(const QString& video) {
  const QString dir = userTmpFolder();
  if (dir.isNull()) return QString();
  // A local file's own name has no "/" in it; a name from the network is not trusted.
  const QString stem = isWebAddress(video) ? md5(video) : QFileInfo(video).completeBaseName();
  return dir + stem + QStringLiteral(".jpg");
}

QString VQFileLayout::chatCacheRoot() {
  const QString id = signedInUserId();
  if (!VQPaths::isSafeComponent(id)) return QString();
  return folder(VQPaths::documents() + QLatin1Char('/') + id);
}

QString VQFileLayout::comImgsFolder() {
  const QString root = chatCacheRoot();
  return root.isNull() ? QString() : root + QStringLiteral("comImgs/");
}

QString VQFileLayout::serverListPath() { return VQPaths::documents() + QStringLiteral("/serverList.plist"); }

QString VQFileLayout::shownNoticesPath() { return VQPaths::documents() + QStringLiteral("/messages.txt"); }

QString VQFileLayout::caches() { return folder(VQPaths::caches()); }

bool VQFileLayout::isWebAddress(const QString& text) {
  return text.contains(QLatin1String("http://")) || text.contains(QLatin1String("https://"));
}

QString VQFileLayout::addressExtension(const QString& address) {
  const QUrl url(address);
  // With a scheme, url.path() leaves the query out, so "a.JPG?x=b.png" yields "jpg". Text without
  // a scheme is taken whole as a path. A name without a dot yields an empty extension, which sends
  // the download builders to their default.
  const QString path = url.isValid() && !url.scheme().isEmpty() ? url.path() : address;
  return QFileInfo(path).suffix().toLower();
}
