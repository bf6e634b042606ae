#pragma once
// The second image viewer: one image at a time from a list, in an image view inside a scroll view,
// with paging, its own zoom steps, a quarter turn left, opening in the desktop's default
// application and the share menu (copy, save as). The window is sized by the fit-to-800 rule and
// hangs from the top of the screen. One instance is made on first request and kept for the run.
// Nothing in the client opens it yet.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVector>

#include "ZRIKImagePreviewItem.h"

#include <QMenu>
class QPushButton;
class QScrollArea;
class VQImageView;
class ZRQLWindow;

class ZRIKImageQLWC : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinSide = 460;
  static constexpr int kFitSide = 800;
  static constexpr int kExtraHeight = 70;
  static constexpr int kToolbarHeight = 50;
  static constexpr double kZoomStep = 1.414214;

  static ZRIKImageQLWC& shareInstance();

  // The window size for an image of that size.
  static QSize windowSizeFor(const QSizeF& image);

  void setItems(const QVector<ZRIKImagePreviewItem>& items) { items_ = items; }
  const QVector<ZRIKImagePreviewItem>& items() const { return items_; }
  void setOwnerWindow(QWidget* owner) { ownerWindow_ = owner; }
  void selectItemAtIndex(qint64 index) { currentIndex_ = index; }
  qint64 currentIndex() const { return currentIndex_; }
  // Shows the item at currentIndex (nothing when it is past the list).
  void showWindow();

  void onPreviewBackClick();
  void onPreviewNextClick();
  void zoomin();
  void zoomout();
  void roration();
  void onPreviewClick();
  void onShareBtnHandle();
  void onMenuCopy();
  void onMenuForward() {}
  void onMenuCollection() {}
  void onMenuSave();
  void windowSpaceKeyDown();

  ZRQLWindow* window() const { return window_; }
  QScrollArea* mainScrollView() const { return mainScrollView_; }
  VQImageView* mainImgView() const { return mainImgView_; }
  QWidget* documentView() const;
  QPushButton* previewBack() const { return previewBack_; }
  QPushButton* previewNext() const { return previewNext_; }
  QMenu* shareMenu() const { return shareMenu_; }
  double zoomFactor() const { return zoom_; }
  QSize imageSize() const { return image_.size(); }
  QImage shownImage() const;

 signals:
  void imageShown();

 private:
  ZRIKImageQLWC();
  ~ZRIKImageQLWC() override;
  void windowDidLoad();
  void windowDidResize();
  void setPreviewButtonState();
  void openImageURL(const QUrl& url);
  void showImage(const QImage& image);
  void setZoom(double zoom);

  QVector<ZRIKImagePreviewItem> items_;
  qint64 currentIndex_ = 0;
  QPointer<QWidget> ownerWindow_;
  ZRQLWindow* window_ = nullptr;
  QScrollArea* mainScrollView_ = nullptr;
  VQImageView* mainImgView_ = nullptr;
  QPushButton* previewBack_ = nullptr;
  QPushButton* previewNext_ = nullptr;
  QPushButton* zoomInButton_ = nullptr;
  QPushButton* zoomOutButton_ = nullptr;
  QPushButton* rotateButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* shareButton_ = nullptr;
  QPointer<QMenu> shareMenu_;
  QImage image_;
  double zoom_ = 1.0;
  int generation_ = 0;
};
