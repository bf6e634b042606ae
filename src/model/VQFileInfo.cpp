#include "VQFileInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include "VQFileLayout.h"
#include "VQImageCache.h"
#include "VQPaths.h"
#include "VQVideoProbe.h"

namespace {

QString uuidName(const QString& ext) {
  return QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('.') + ext;
}

// Hands value to done on the main thread, unless the context is destroyed first.
template <typename T>
void deliver(const QPointer<QObject>& context, std::function<void(const T&)> done, T value) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [context, done = std::move(done), value = std::move(value)] {
        if (context && done) done(value);
      },
      Qt::QueuedConnection);
}

// The first frame of the video, read from or written to cachePath (when there is one).
QImage firstFrame(const QString& video, const QString& cachePath, bool mayDecodeWeb) {
  if (!cachePath.isEmpty() && QFileInfo(cachePath).isFile()) {
    const QImage cached(cachePath);
    if (!cached.isNull()) return cached;
  }
  if (VQFileLayout::isWebAddress(video) && !mayDecodeWeb) return QImage();
  QString error;
  const QImage frame = VQVideoProbe::frameAt(video, VQFileInfo::kFirstFrameSeconds, &error);
  if (frame.isNull()) {
    qWarning().noquote() << QStringLiteral("获取视频第一帧图片失败:%1").arg(error);
    return QImage();
  }
  const QImage image = VQFileInfo::imageFromCGImageRef(frame);
  QSaveFile file(cachePath);
  const bool written = !cachePath.isEmpty() && file.open(QIODevice::WriteOnly) &&
                       image.save(&file, "JPEG", VQFileInfo::kFirstFrameJpegQuality) && file.commit();
  if (!written)
    qWarning().noquote() << QStringLiteral("获取视频第一帧图片写入失败,%1")
                                .arg(cachePath.isEmpty() ? QStringLiteral("no user folder") : file.errorString());
  return image;
}

double wholeSeconds(const QString& video) {
  const auto micro = VQVideoProbe::durationMicroseconds(video);
  return micro ? static_cast<double>(*micro / 1000000) : 0.0;
}

void removeFilesBelow(const QString& folder) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& entry : entries) {
    if (entry.isSymLink())
      QFile::remove(entry.absoluteFilePath());  // the link only, never what it points to
    else if (entry.isDir())
      removeFilesBelow(entry.absoluteFilePath());
    else
      QFile::remove(entry.absoluteFilePath());
  }
}

}  // namespace

void VQFileInfo::createDir(const QString& path) {
  if (path.isEmpty() || QFileInfo::exists(path)) return;
  QDir().mkpath(path);
}

QString VQFileInfo::getUUIDFileName(const QString& ext) {
  const QString dir = VQFileLayout::userTmpFolder();
  return dir.isNull() ? QString() : dir + uuidName(ext);
}

QString VQFileInfo::getAttachImgFilePath(const QString& ext) { return getUUIDFileName(ext); }

QString VQFileInfo::getComImgFileName(const QString& ext) {
  const QString dir = VQFileLayout::comImgsFolder();
  return dir.isNull() ? QString() : dir + uuidName(ext);
}

void VQFileInfo::deleteComImg() {
  const QString dir = VQFileLayout::comImgsFolder();
  if (dir.isNull()) return;
  const QString path = dir + QStringLiteral("comImg.png");
  if (QFileInfo(path).isFile()) QFile::remove(path);
}

void VQFileInfo::deleleFileAndDir(const QString& path) {
  const QFileInfo target(path);
  if (!target.isDir() || target.isSymLink()) return;
  // Judged on the resolved paths, so no link in the path can lead out of the data folder.
  const QString home = QFileInfo(VQPaths::home()).canonicalFilePath();
  if (home.isEmpty() || !VQPaths::isInside(target.canonicalFilePath(), home)) {
    qWarning().noquote() << "refusing to delete files outside the data folder:" << path;
    return;
  }
  removeFilesBelow(target.canonicalFilePath());
}

QStringList VQFileInfo::getFiles(const QString& path) {
  QStringList out;
  for (const QFileInfo& f : QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
    out << f.absoluteFilePath();
  return out;
}

QStringList VQFileInfo::getFilesName(const QString& path) {
  return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 VQFileInfo::getFileSize(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() ? info.size() : 0;
}

QString VQFileInfo::pathForDocument() { return VQFileLayout::caches(); }

QUrl VQFileInfo::smartURLForString(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return QUrl();
  const int sep = trimmed.indexOf(QLatin1String("://"));
  if (sep < 0) return QUrl(QStringLiteral("ftp://") + trimmed);
  if (trimmed.left(sep).compare(QLatin1String("ftp"), Qt::CaseInsensitive) == 0) return QUrl(trimmed);
  return QUrl();
}

qint64 VQFileInfo::getFTPStreamSize(QIODevice*) { return 0; }

QImage VQFileInfo::getFirstImageFromVideo(const QString& video) {
  return firstFrame(video, VQFileLayout::firstFramePath(video), false);
}

void VQFileInfo::getFirstImageFromVideo(const QString& video, QObject* context,
                                        std::function<void(const QImage&)> done) {
  // The user's folder is read here, on the main thread; the worker touches no shared state.
  const QString cachePath = VQFileLayout::firstFramePath(video);
  QPointer<QObject> target(context);
  QtConcurrent::run([video, cachePath, target, done = std::move(done)]() mutable {
    deliver<QImage>(target, std::move(done), firstFrame(video, cachePath, true));
  });
}

void VQFileInfo::getFirstImageFromVideo(const QString& video, QObject* imageView) {
  QPointer<QObject> view(imageView);
  getFirstImageFromVideo(video, imageView, [view](const QImage& image) {
    if (view && !image.isNull()) VQImageCache::applyImage(view, image);
  });
}

QImage VQFileInfo::imageFromCGImageRef(const QImage& image) {
  if (image.isNull()) return QImage();
  QImage out(image.size(), QImage::Format_RGB32);
  out.setDevicePixelRatio(1.0);
  out.fill(Qt::black);
  {
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), image);
  }
  return out;
}

double VQFileInfo::getTimeLenFromVideo(const QString& video) {
  if (VQFileLayout::isWebAddress(video)) return 0;
  return wholeSeconds(video);
}

void VQFileInfo::getTimeLenFromVideo(const QString& video, QObject* context, std::function<void(double)> done) {
  QPointer<QObject> target(context);
  QtConcurrent::run([video, target, done = std::move(done)]() mutable {
    deliver<double>(target, std::move(done), wholeSeconds(video));
  });
}
