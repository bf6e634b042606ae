#pragma once
// File helpers of the client: path builders for new attachments, folder creation, listing and
// removing files, and the first frame and duration of a video. Static methods only, no state.
//
// Videos: the synchronous forms read only the cache and local files, on the caller's thread. A web
// address is decoded only by the asynchronous forms, on a worker thread, whose result comes back
// to the main thread through a queued call that is dropped when its target is gone.

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QIODevice;
class QObject;

class VQFileInfo {
 public:
  VQFileInfo() = delete;

  // Creates the folder with its parents when nothing exists at path; failures are ignored.
  static void createDir(const QString& path);

  // <home>/tmp/<myUserId>/ + 32 lower-case hexadecimal digits of a new UUID + "." + ext. The file
  // is not created. Null when no usable user id is signed in.
  static QString getUUIDFileName(const QString& ext);
  static QString getAttachImgFilePath(const QString& ext);  // the same path form
  // <home>/Documents/<myUserId>/comImgs/<uuid>.<ext>.
  static QString getComImgFileName(const QString& ext);
  // Removes <home>/Documents/<myUserId>/comImgs/comImg.png when it exists.
  static void deleteComImg();

  // Removes every file below the folder at any depth; folders stay. Works only on a folder inside
  // the application's data folder, never follows a symbolic link out of it (a link is removed,
  // its target left alone), and returns without running the event loop.
  static void deleleFileAndDir(const QString& path);

  // The plain files directly in the folder (sub-folders skipped), sorted by name: full paths / names.
  static QStringList getFiles(const QString& path);
  static QStringList getFilesName(const QString& path);
  // Size in bytes; 0 when the file is missing.
  static qint64 getFileSize(const QString& path);
  // <home>/Library/Caches/ (the caches folder, whatever the name says).
  static QString pathForDocument();

  // Text trimmed; "ftp://" + text when it has no "://"; the text itself when its scheme is "ftp"
  // (any case); otherwise (another scheme, or blank text) an invalid QUrl.
  static QUrl smartURLForString(const QString& text);
  static qint64 getFTPStreamSize(QIODevice* stream);  // always 0

  // The first frame (at 0.8 s) of a video file: from the cached picture at
  // VQFileLayout::firstFramePath() when it exists, else decoded, written there as JPEG (quality 85)
  // and returned. A web address is not decoded here: only its cached picture is returned, else a
  // null image. Failures are logged and give a null image.
  static QImage getFirstImageFromVideo(const QString& video);
  // The same on a worker thread, for local files and http/https addresses; done runs on the main
  // thread with the picture (null on failure), unless context is destroyed before.
  static void getFirstImageFromVideo(const QString& video, QObject* context, std::function<void(const QImage&)> done);
  // Sets the picture into the view (VQImageCache::applyImage) when it is ready and the view still exists.
  static void getFirstImageFromVideo(const QString& video, QObject* imageView);

  // The same picture size in points as the bitmap, drawn from it at the origin.
  static QImage imageFromCGImageRef(const QImage& image);

  // Duration of a video file in whole seconds (fraction dropped), as a floating number; 0 when it
  // cannot be read, and for a web address, which is read only by the asynchronous form.
  static double getTimeLenFromVideo(const QString& video);
  static void getTimeLenFromVideo(const QString& video, QObject* context, std::function<void(double)> done);

  static constexpr double kFirstFrameSeconds = 0.8;
  static constexpr int kFirstFrameJpegQuality = 85;
};
