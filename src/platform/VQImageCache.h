#pragma once
// The image download cache: pictures by web address, kept in memory and on disk, shared by every
// view that asks for the same address. The screen kit installs the real cache; the model and the
// API client reach it only through this interface.
//
// A view is any QObject that shows a picture (a QLabel, a button, a view of our own): the layers
// below the screens set pictures without knowing the widget classes (see applyImage).

#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <functional>

class VQImageCache {
 public:
  using Done = std::function<void(const QImage& image, bool ok)>;
  // Pictures are decoded at the size they are shown. A view's picture (an avatar: shown at up
  // to 100 logical pixels) fits a square of this side, which leaves room for dense screens.
  static constexpr int kViewSide = 256;
  virtual ~VQImageCache() = default;

  // Shows placeholder in view at once, then the picture of url when it arrives, on the main thread,
  // fitted into a square of kViewSide. A late answer lands only on a view that still waits for that url.
  virtual void setImageWithURL(QObject* view, const QUrl& url, const QImage& placeholder) = 0;
  // Loads the picture of url, fitted into shownSize (an empty one: a square of kViewSide); done
  // runs on the main thread unless context is destroyed first. retryFailed asks again for an
  // address that failed before.
  virtual void loadImage(const QUrl& url, QObject* context, Done done, bool retryFailed = false,
                         const QSize& shownSize = QSize()) = 0;
  // Forgets url, so the next request fetches it anew.
  virtual void removeImage(const QUrl& url) = 0;

  static VQImageCache& current();
  static void setCurrent(VQImageCache* cache);  // nullptr restores the inert fallback

  // Puts image into view through its meta-object, so no widget class is needed here: a view with
  // a setPixmap(QPixmap) slot (QLabel) gets the pixmap, one with a QIcon "icon" property (a
  // button) the icon, any other its "image" property, and then its update() slot runs if it has one.
  static void applyImage(QObject* view, const QImage& image);
};
