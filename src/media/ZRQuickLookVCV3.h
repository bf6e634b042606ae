#pragma once
// One page of the image viewer: a scroll view whose document view holds the image view. Opening a
// page shows the placeholder "Default_Gray" until the picture arrives. Zoom steps scale the image
// view about the centre of the page (there is no smallest or largest magnification), and turning
// replaces the shown picture by a copy turned a quarter counter-clockwise.

#include <QImage>
#include <QScrollArea>
#include <QSizeF>
#include <QUrl>

class VQImageView;

class ZRQuickLookVCV3 : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr double kEnlargeFactor = 1.414214;
  static constexpr double kNarrowFactor = 0.7071068;

  explicit ZRQuickLookVCV3(QWidget* parent = nullptr);

  // Shows the address (an empty one: the picture "error"); the window title becomes its file name.
  void openImageURL(const QUrl& url);
  // Lays the page out: the image view fills the page, or, while zooming, stays centred in the
  // document view.
  void resizeVC();
  void enlargeImage();
  void narrowImage();
  void updateImageViewWithZoomValue(double zoom);
  void rotateImage();
  // A copy of image turned by angle (radians, counter-clockwise on screen) on a canvas the size of
  // its bounding box.
  static QImage roateSourceImage(const QImage& image, double angle);
  // Opens the page's address in the desktop's default application (allowed addresses only).
  void previewImage();
  // Resets the magnification to 1.0 (a page prepared for a new item).
  void resetMagnification();

  const QUrl& currentImageUrl() const { return currentImageUrl_; }
  bool zooming() const { return zooming_; }
  double magnification() const { return magnification_; }
  QSizeF originalSize() const { return originalSize_; }
  QWidget* documentView() const { return documentView_; }
  VQImageView* imageView() const { return imageView_; }
  QImage shownImage() const;
  QSize pageSize() const;

 signals:
  // The picture of the current address arrived (null when it could not be loaded).
  void imageLoaded(const QImage& image);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QUrl currentImageUrl_;
  bool zooming_ = false;
  double magnification_ = 1.0;
  QSizeF originalSize_;
  QWidget* documentView_ = nullptr;
  VQImageView* imageView_ = nullptr;
  int generation_ = 0;
};
