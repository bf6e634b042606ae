#pragma once
// How the image viewers get at an image: the address an item names (only http and https
// addresses and the client's own files count), the picture itself (asynchronously, through the
// image download cache for web addresses, with its limits; a local file is decoded only after its
// size was checked; either at most at twice the size of the screen), and the bytes for "save as" (the cached download, or a fresh bounded one).

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

namespace VQViewerImage {
// The largest image file read from disk or fetched for saving.
constexpr qint64 kMaxFileBytes = 20 * 1024 * 1024;
constexpr int kFetchTimeoutMs = 30000;

// Loads the picture of url; done runs on the main thread (unless context is gone) with the
// picture, or a null one when it is refused, missing or too large.
void load(const QUrl& url, QObject* context, std::function<void(const QImage&)> done);
// A local file's picture, decoded only when its header names an acceptable size.
QImage decodeFile(const QString& path);
// The bytes of the shown image: the cached download or the user's file, else a fresh download.
// done gets the bytes, or an error text for the failure sheet.
void bytesOf(const QUrl& url, QObject* context, std::function<void(const QByteArray& bytes, const QString& error)> done);
// The last component of the address's path, made safe as a suggested file name.
QString suggestedName(const QUrl& url);
}  // namespace VQViewerImage
