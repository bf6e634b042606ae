#pragma once
// The image viewer of a conversation: a window of its own showing the conversation's images one at
// a time, with paging, zoom about the centre, turning, opening in the desktop's default
// application and a share menu (copy the address, save as). One viewer exists at a time: the
// first opening makes it, closing its window drops it.
//
//   ZRQuickLookWC::showWindowByData(items, clickedIndex, QRect(100, 100, 100, 200), nullptr);
//
// The window is fitted to the image and centred on the screen it is on; remote images load
// asynchronously through the image download cache, and the window is fitted again when the
// picture has arrived.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

#include "ZRQuickLookItem.h"

#include <QMenu>
class QPushButton;
class ZRQuickLookVCV3;
class ZRQuickLookWindow;

class ZRQuickLookWC : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 500;
  static constexpr int kMinHeight = 400;
  static constexpr int kMinStartHeight = 80;
  static constexpr int kScreenHeightReserve = 120;

  static ZRQuickLookWC* showWindowByData(const QVector<ZRQuickLookItem>& items, unsigned beginIndex,
                                         const QRect& fromRect, QWidget* ownerWindow);
  // The viewer of the moment, or null.
  static ZRQuickLookWC* sharedInstance();

  // The size the window takes for an image of that size on a screen of that size (a zero size gives
  // the minimum), and that size centred within the screen's geometry.
  static QSize fittedSize(const QSizeF& image, const QSize& screen);
  static QRect centredFrame(const QSizeF& image, const QRect& screen);

  void showWindowByData(const QVector<ZRQuickLookItem>& items, unsigned beginIndex, const QRect& fromRect);

  // ---- buttons ----
  void onPreviewBackClick();
  void onPreviewNextClick();
  void onNarrowClick();
  void onEnlargeClick();
  void onRotateClick();
  void onPreviewClick();
  void onShareButtonClick();
  // ---- menu ----
  void onMenuCopy();
  void onMenuForward() {}
  void onMenuSave();
  void onMenuCollection() {}
  void close();

  // The address of an item; an empty one when its text forms no address the viewer opens.
  static QUrl getUrlForItemData(const ZRQuickLookItem& item);

  const QVector<ZRQuickLookItem>& data() const { return data_; }
  int selectedIndex() const { return selectedIndex_; }
  ZRQuickLookWindow* window() const { return window_; }
  ZRQuickLookVCV3* selectedPage() const { return page_; }
  QWidget* ownerWindow() const { return ownerWindow_; }
  QPushButton* previewBack() const { return previewBack_; }
  QPushButton* previewNext() const { return previewNext_; }
  QPushButton* narrowButton() const { return narrowButton_; }
  QPushButton* enlargeButton() const { return enlargeButton_; }
  QPushButton* rotateButton() const { return rotateButton_; }
  QPushButton* previewButton() const { return previewButton_; }
  QPushButton* shareButton() const { return shareButton_; }
  QPushButton* closeButton() const { return closeButton_; }
  QPushButton* zoomButton() const { return zoomButton_; }
  // The share menu last built (it stays until the next one).
  QMenu* shareMenu() const { return shareMenu_; }

 private:
  ZRQuickLookWC();
  ~ZRQuickLookWC() override;
  void windowDidLoad();
  void windowWillClose();
  void setPreviewButtonState();
  void selectPage(int index, bool centre);
  void updateWindowFrameForImageSize(const QSizeF& size, bool centre);
  QRect screenGeometry() const;

  QVector<ZRQuickLookItem> data_;
  int selectedIndex_ = 0;
  QPointer<QWidget> ownerWindow_;
  ZRQuickLookWindow* window_ = nullptr;
  ZRQuickLookVCV3* page_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QPushButton* zoomButton_ = nullptr;
  QPushButton* previewBack_ = nullptr;
  QPushButton* previewNext_ = nullptr;
  QPushButton* narrowButton_ = nullptr;
  QPushButton* enlargeButton_ = nullptr;
  QPushButton* rotateButton_ = nullptr;
  QPushButton* previewButton_ = nullptr;
  QPushButton* shareButton_ = nullptr;
  QPointer<QMenu> shareMenu_;
  bool centreOnArrival_ = false;
};
