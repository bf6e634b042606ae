/*
 * Controls the image viewer window: a list of items, one page that shows the selected one, and a
 * toolbar below it. showWindowByData creates the controller if there is none, shows the window at
 * its smallest size and selects a page; when the page reports its picture, the window is fitted to
 * it. The first picture is centred on the screen, while paging keeps the window's top left corner.
 * Closing the window also ends the controller, so shared is set only while a viewer is open.
 */
#include "ZRQuickLookWC.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "VQImageShareMenu.h"
#include "VQMediaAddress.h"
#include "VQMediaImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "ZRQuickLookVCV3.h"
#include "ZRQuickLookWindow.h"

namespace {
ZRQuickLookWC* shared = nullptr;
constexpr int kToolbarHeight = 44;
}  // namespace

// Null when no viewer is open, so callers must check it.
ZRQuickLookWC* ZRQuickLookWC::sharedInstance() { return shared; }

ZRQuickLookWC* ZRQuickLookWC::showWindowByData(const QVector<ZRQuickLookItem>& items, unsigned beginIndex,
                                               const QRect& fromRect, QWidget* ownerWindow) {
  // An open viewer is reused: it gets the new list and owner instead of a second window being
  // made.
  if (!shared) {
    shared = new ZRQuickLookWC;
    shared->windowDidLoad();
  }
  shared->ownerWindow_ = ownerWindow;
  shared->showWindowByData(items, beginIndex, fromRect);
  return shared;
}

ZRQuickLookWC::ZRQuickLookWC() = default;

ZRQuickLookWC::~ZRQuickLookWC() {
  if (shared == this) shared = nullptr;
  if (window_) {
    // Both hooks capture this, so they are taken off before the window is deleted; otherwise its
    // teardown could call into a controller that is being destroyed.
    window_->setWillClose(nullptr);
    window_->setDidResize(nullptr);
    delete window_;
  }
}

QSize ZRQuickLookWC::fittedSize(const QSizeF& image, const QSize& screen) {
  // A default QSizeF is -1 x -1; raised to 0 it ends at the minimum size, which is how the window
  // is sized while there is no picture.
  double w = qMax(0.0, image.width());
  double h = qMax(0.0, image.height());
  const double usableHeight = screen.height() - kScreenHeightReserve;
  if (screen.width() > 0 && usableHeight > 0) {
    // The side that overshoots more sets the factor for both, which keeps the proportions. With a
    // usable area of 1440 x 800, a 2880 x 1200 picture has f = max(2, 1.5) = 2 and becomes 1440 x
    // 600. Pictures that fit are not enlarged.
    const double f = qMax(w / screen.width(), h / usableHeight);
    if (f > 1) {
      w /= f;
      h /= f;
    }
  }
  // The minimum is applied last, so it wins over the fit and may change the proportions.
  return QSize(qMax(kMinWidth, qRound(w)), qMax(kMinHeight, qRound(h)));
}

// A screen that starts at x = 1920 and is 1440 wide puts a window 800 wide at 1920 + 320 = 2240.
QRect ZRQuickLookWC::centredFrame(const QSizeF& image, const QRect& screen) {
  const QSize size = fittedSize(image, screen.size());
  // Within the screen's own geometry, so the viewer opens on the screen it belongs to.
  return QRect(screen.x() + (screen.width() - size.width()) / 2, screen.y() + (screen.height() - size.height()) / 2,
               size.width(), size.height());
}

QUrl ZRQuickLookWC::getUrlForItemData(const ZRQuickLookItem& item) {
  return VQMediaAddress::allowedUrl(item.FilePath);
}

void ZRQuickLookWC::windowDidLoad() {
  window_ = new ZRQuickLookWindow;
  window_->setObjectName(QStringLiteral("ZRQuickLookWindow"));
  window_->setMinimumSize(kMinWidth, kMinHeight);
  // The controller owns the window and deletes it in its destructor, so the window must not delete
  // itself on closing.
  window_->setAttribute(Qt::WA_DeleteOnClose, false);
  window_->setStyleSheet(QStringLiteral("ZRQuickLookWindow { background: #1E1E1E; }"));
  window_->setWillClose([this] { windowWillClose(); });
  window_->setDidResize([this] {
    // The hook is installed before page_ is created, hence the check.
    if (page_) page_->resizeVC();
  });

  page_ = new ZRQuickLookVCV3(window_);
  connect(page_, &ZRQuickLookVCV3::imageLoaded, this, [this](const QImage& image) {
    // A picture that failed to load is null and gives the empty size, so the window goes to its
    // minimum. The centring request is used up by the first arrival.
    updateWindowFrameForImageSize(image.isNull() ? QSizeF() : QSizeF(image.size()), centreOnArrival_);
    centreOnArrival_ = false;
  });

  closeButton_ = VQMediaImages::toolButton(window_, QStringLiteral("closeButton"), QStringLiteral("关闭"), QStringLiteral("Preview_Close"));
  zoomButton_ = VQMediaImages::toolButton(window_, QStringLiteral("zoomButton"), QStringLiteral("缩放窗口"), QStringLiteral("Preview_Zoom"));
  previewBack_ = VQMediaImages::toolButton(window_, QStringLiteral("previewBack"), QStringLiteral("上一张"), QStringLiteral("Preview_Back"));
  previewNext_ = VQMediaImages::toolButton(window_, QStringLiteral("previewNext"), QStringLiteral("下一张"), QStringLiteral("Preview_Next"));
  narrowButton_ = VQMediaImages::toolButton(window_, QStringLiteral("narrowButton"), QStringLiteral("缩小"), QStringLiteral("Preview_ZoomOut"));
  enlargeButton_ = VQMediaImages::toolButton(window_, QStringLiteral("enlargeButton"), QStringLiteral("放大"), QStringLiteral("Preview_ZoomIn"));
  rotateButton_ = VQMediaImages::toolButton(window_, QStringLiteral("rotateButton"), QStringLiteral("旋转"), QStringLiteral("Preview_Rotate"));
  previewButton_ = VQMediaImages::toolButton(window_, QStringLiteral("previewButton"), QStringLiteral("用默认应用打开"), QStringLiteral("Preview_Open"));
  shareButton_ = VQMediaImages::toolButton(window_, QStringLiteral("shareButton"), QStringLiteral("分享"), QStringLiteral("Preview_Share"));

  auto* toolbar = new QWidget(window_);
  toolbar->setObjectName(QStringLiteral("toolbar"));
  toolbar->setFixedHeight(kToolbarHeight);
  toolbar->setAttribute(Qt::WA_StyledBackground, true);
  toolbar->setStyleSheet(QStringLiteral("#toolbar { background: #F2F2F4; }"));
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(4);
  for (QPushButton* b : {closeButton_, zoomButton_}) row->addWidget(b);
  row->addStretch(1);
  for (QPushButton* b : {previewBack_, previewNext_}) row->addWidget(b);
  row->addStretch(1);
  for (QPushButton* b : {narrowButton_, enlargeButton_, rotateButton_, previewButton_, shareButton_}) row->addWidget(b);
  for (QPushButton* b : {closeButton_, zoomButton_, previewBack_, previewNext_, narrowButton_, enlargeButton_,
                         rotateButton_, previewButton_, shareButton_})
    b->setParent(toolbar);

  auto* column = new QVBoxLayout(window_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The page takes all the height that the fixed toolbar leaves.
  column->addWidget(page_, 1);
  column->addWidget(toolbar);

  connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
  connect(zoomButton_, &QPushButton::clicked, this, [this] {
    if (window_->isMaximized())
      window_->showNormal();
    else
      window_->showMaximized();
  });
  connect(previewBack_, &QPushButton::clicked, this, [this] { onPreviewBackClick(); });
  connect(previewNext_, &QPushButton::clicked, this, [this] { onPreviewNextClick(); });
  connect(narrowButton_, &QPushButton::clicked, this, [this] { onNarrowClick(); });
  connect(enlargeButton_, &QPushButton::clicked, this, [this] { onEnlargeClick(); });
  connect(rotateButton_, &QPushButton::clicked, this, [this] { onRotateClick(); });
  connect(previewButton_, &QPushButton::clicked, this, [this] { onPreviewClick(); });
  connect(shareButton_, &QPushButton::clicked, this, [this] { onShareButtonClick(); });

  // ZRIKImageQLWC listens to the same notification names, so each handler acts only if the note
  // concerns this window. The handlers use window_ and page_, which exist by now.
  auto& center = VQNotificationCenter::defaultCenter();
  center.addObserver(this, VQNote::kZRQuickLookClose, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) close();
  });
  center.addObserver(this, VQNote::kZRQuickLookZoomIn, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onEnlargeClick();
  });
  center.addObserver(this, VQNote::kZRQuickLookZoomOut, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onNarrowClick();
  });
  center.addObserver(this, VQNote::kZRQuickLookLastPage, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onPreviewBackClick();
  });
  center.addObserver(this, VQNote::kZRQuickLookNextPage, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onPreviewNextClick();
  });
}

QRect ZRQuickLookWC::screenGeometry() const {
  // Prefers the screen the window is on, then the primary one; the fixed size keeps the fitting
  // usable when there is no screen at all.
  QScreen* screen = window_ && window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1440, 900);
}

void ZRQuickLookWC::showWindowByData(const QVector<ZRQuickLookItem>& items, unsigned beginIndex, const QRect& fromRect) {
  QRect start = fromRect;
  if (start.height() < kMinStartHeight) start.setHeight(kMinStartHeight);
  // The window starts at the caller's rectangle, and the frame update below asks it for its screen
  // and centres it there.
  window_->setGeometry(start);
  data_ = items;
  // An index of 5 in a list of 3 falls back to 0. An empty list gives 0 as well, and selectPage
  // then opens nothing.
  selectedIndex_ = int(beginIndex) < items.size() ? int(beginIndex) : 0;
  setPreviewButtonState();
  window_->show();
  window_->raise();
  window_->activateWindow();
  // Until the picture has arrived the window takes its smallest size; then it is fitted to it.
  updateWindowFrameForImageSize(QSizeF(), true);
  // Comes after the resize to the minimum: an empty address is reported during this call, and its
  // frame must be the last one set.
  selectPage(selectedIndex_, true);
}

void ZRQuickLookWC::selectPage(int index, bool centre) {
  selectedIndex_ = index;
  // The index is stored even when it is outside the list; the page then keeps what it shows.
  if (index < 0 || index >= data_.size()) return;
  // Must be set before openImageURL, which emits imageLoaded at once for an empty address.
  centreOnArrival_ = centre;
  page_->resetMagnification();
  // If getUrlForItemData gives an empty address, the page shows its error picture instead of
  // loading.
  page_->openImageURL(getUrlForItemData(data_.at(index)));
}

void ZRQuickLookWC::updateWindowFrameForImageSize(const QSizeF& size, bool centre) {
  if (!window_) return;
  const QRect screen = screenGeometry();
  QRect frame;
  if (centre) {
    frame = centredFrame(size, screen);
  } else {
    // The left and top edges stay where they are.
    const QSize fitted = fittedSize(size, screen.size());
    frame = QRect(window_->geometry().topLeft(), fitted);
  }
  window_->setGeometry(frame);
  // Setting an unchanged frame brings no resize event, so the page is laid out here as well.
  page_->resizeVC();
}

void ZRQuickLookWC::setPreviewButtonState() {
  // On the last of 3 items, 2 + 1 >= 3 marks the end. An empty list counts as both the first and
  // the last page.
  VQMediaImages::setPageButtons(previewBack_, previewNext_, selectedIndex_ <= 0, selectedIndex_ + 1 >= data_.size());
}

void ZRQuickLookWC::onPreviewBackClick() {
  const int j = selectedIndex_ - 1;
  if (j < 0) return;
  // False keeps the window's corner in place while paging. The buttons are refreshed afterwards
  // because they read the index that selectPage stores.
  selectPage(j, false);
  setPreviewButtonState();
}

void ZRQuickLookWC::onPreviewNextClick() {
  const int j = selectedIndex_ + 1;
  // Paging stops at the last item; it does not wrap to the first.
  if (j >= data_.size()) return;
  selectPage(j, false);
  setPreviewButtonState();
}

// Zooming and turning stay within the page: imageLoaded is not emitted, so the window keeps its
// size.
void ZRQuickLookWC::onNarrowClick() { page_->narrowImage(); }
void ZRQuickLookWC::onEnlargeClick() { page_->enlargeImage(); }
void ZRQuickLookWC::onRotateClick() { page_->rotateImage(); }
void ZRQuickLookWC::onPreviewClick() { page_->previewImage(); }

void ZRQuickLookWC::onShareButtonClick() {
  if (page_->currentImageUrl().isEmpty()) return;
  // The menu of the last click is replaced, so at most one exists. popup does not wait for a
  // choice, which is why the menu is kept in a member.
  delete shareMenu_;
  shareMenu_ = VQImageShareMenu::build(window_, false, [this] { onMenuCopy(); }, [this] { onMenuSave(); });
  shareMenu_->popup(shareButton_->mapToGlobal(QPoint(0, 0)));
}

void ZRQuickLookWC::onMenuCopy() {
  // The address is read when the entry is chosen, not when the menu was built, so it is that of
  // the page open at that moment.
  if (!page_->currentImageUrl().isEmpty()) VQImageShareMenu::copyAddress(page_->currentImageUrl());
}

void ZRQuickLookWC::onMenuSave() {
  if (page_->currentImageUrl().isEmpty()) return;
  VQImageShareMenu::saveAs(window_, page_->currentImageUrl(), this);
}

void ZRQuickLookWC::close() {
  // Only asks the window to close; ending the controller is left to windowWillClose, the window's
  // close hook.
  if (window_) window_->close();
}

void ZRQuickLookWC::windowWillClose() {
  if (ownerWindow_) ownerWindow_->activateWindow();
  // Cleared at once, not in the destructor alone, so an opening requested before the deferred
  // deletion gets a new controller instead of this one.
  if (shared == this) shared = nullptr;
  // The observers end with the controller; the next opening makes a new one.
  VQNotificationCenter::defaultCenter().removeObserver(this);
  // Deferred because this runs from the window's own close hook, and the destructor deletes that
  // window; deleting now would destroy it while it is still closing.
  deleteLater();
}
