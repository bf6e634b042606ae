#pragma once
// The image download cache: pictures by web address, kept in memory and on disk, shared by every
// view that asks for the same address. The screen kit installs the real cache; the model and the
// API client reach it only through this interface.

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <functional>

class VQImageCache {
 public:
  using Done = std::function<void(const QImage& image, bool ok)>;
  virtual ~VQImageCache() = default;

  // Shows placeholder in view at once, then the picture of url when it arrives, on the main thread.
  // A late answer lands only on a view that still waits for that url.
  virtual void setImageWithURL(QWidget* view, const QUrl& url, const QImage& placeholder) = 0;
  // Loads the picture of url; done runs on the main thread unless context is destroyed first.
  // retryFailed asks again for an address that failed before.
  virtual void loadImage(const QUrl& url, QObject* context, Done done, bool retryFailed = false) = 0;
  // Forgets url, so the next request fetches it anew.
  virtual void removeImage(const QUrl& url) = 0;

  static VQImageCache& current();
  static void setCurrent(VQImageCache* cache);  // nullptr restores the inert fallback

  // Puts image into a QLabel (pixmap), a QAbstractButton (icon), or any widget with an "image"
  // property.
  static void applyImage(QWidget* view, const QImage& image);
};
