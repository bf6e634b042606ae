#pragma once
// Every folder and file the client keeps for a signed-in user, in one place. <home> is the
// application's data folder (VQPaths::home()), <Documents> is <home>/Documents.
//
// Ids that become folder names (user ids, conversation ids) must be usable as one path
// component (VQPaths::isSafeComponent); otherwise the builders return a null QString and the
// caller writes nothing. Folder results end in "/".
//
// Files fetched from the network are named by the MD5 of their full address plus a known
// extension, never by the name the address carries, so a peer cannot choose where or under which
// name a file is written.

#include <QString>

class VQFileLayout {
 public:
  // <Documents>/<USERID>.db (the user id upper-cased).
  static QString userDatabase(const QString& userId);

  // <home>/tmp/<userId>/: the user's attachments, downloaded voice clips and videos, and the
  // first-frame pictures of videos. Without an argument: the user default "myUserId".
  static QString userTmpFolder();
  static QString userTmpFolder(const QString& userId);

  // <home>/tmp/t/ when the address contains "/t/" (thumbnails), else <home>/tmp/o/.
  static QString pictureFolder(const QString& address);
  // pictureFolder + md5(address) + "@2x." + the address's extension when it is a picture
  // extension, else "jpg". The "@2x" marks a double-resolution picture.
  static QString downloadedPicturePath(const QString& address);
  // A downloaded attachment (voice clip, video, file of a message): userTmpFolder() + md5(address)
  // + "." + the address's extension when it is a known one, else "dat". Null when no user is
  // signed in. The downloader writes here and the message store records this path.
  static QString downloadedMediaPath(const QString& address);
  // The cached first-frame picture of a video: userTmpFolder() + the file name without its
  // extension (a local path) or md5 of the address (a web address) + ".jpg". A video downloaded
  // through downloadedMediaPath() therefore shares the picture of its address.
  static QString firstFramePath(const QString& video);

  // <Documents>/<myUserId>/: root of the per-user chat cache.
  static QString chatCacheRoot();
  // <home>/Documents/<myUserId>/comImgs/.
  static QString comImgsFolder();
  static QString serverListPath();      // <home>/Documents/serverList.plist
  static QString shownNoticesPath();    // <home>/Documents/messages.txt
  static QString caches();              // <home>/Library/Caches/

  // True when text names a web address ("http://" or "https://" anywhere in it).
  static bool isWebAddress(const QString& text);
  // The lower-cased extension of the address's last path component, the query left out.
  static QString addressExtension(const QString& address);

 private:
  static QString signedInUserId();
};
