/*
 * Runs an image window over a list of addresses, with currentIndex_ as the one piece of state that
 * paging, opening, copying and saving start from. Callers set the items and the index first, then
 * call showWindow, which loads the picture asynchronously; showImage then sizes the window,
 * measures the scroll view and picks the first zoom. Buttons and notifications lead to the same
 * methods. image_ keeps the picture as loaded, while the image view holds the copy that is turned
 * and scaled.
 */
#include "ZRIKImageQLWC.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTransform>

#include "VQImageShareMenu.h"
#include "VQImageView.h"
#include "VQMediaAddress.h"
#include "VQMediaImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUrlOpener.h"
#include "VQViewerImage.h"
#include "ZRQuickLookWindow.h"

namespace {
const QString kBackground = QStringLiteral("#F4F4F4");
}

ZRIKImageQLWC& ZRIKImageQLWC::shareInstance() {
  // The static is filled once, and windowDidLoad has run before the first caller gets the
  // reference. It is a pointer that is not deleted at exit, so no widget is destroyed after the
  // application object has gone.
  static ZRIKImageQLWC* instance = [] {
    auto* wc = new ZRIKImageQLWC;
    wc->windowDidLoad();
    return wc;
  }();
  return *instance;
}

ZRIKImageQLWC::ZRIKImageQLWC() = default;
// The window is created without a parent, so it is deleted here, and its child widgets go with it.
ZRIKImageQLWC::~ZRIKImageQLWC() { delete window_; }

// The longer side is scaled down to 800 and small pictures are not enlarged; the extra height is
// added after scaling. 1600 x 1200 has f = 0.5 and gives 800 x 670. A square counts as upright, so
// 1000 x 1000 gives 800 x 870. An empty size skips the division and ends at 460 x 460.
QSize ZRIKImageQLWC::windowSizeFor(const QSizeF& image) {
  const double w = image.width();
  const double h = image.height();
  double f = 1.0;
  if (w > 0 && h > 0) {
    const float r = float(w / h);
    f = r > 1 ? qMin(kFitSide / w, 1.0) : qMin(kFitSide / h, 1.0);
  }
  return QSize(qMax(kMinSide, qRound(w * f)), qMax(kMinSide, qRound(h * f + kExtraHeight)));
}

QWidget* ZRIKImageQLWC::documentView() const { return mainScrollView_ ? mainScrollView_->widget() : nullptr; }

QImage ZRIKImageQLWC::shownImage() const { return mainImgView_ ? mainImgView_->image() : QImage(); }

void ZRIKImageQLWC::windowDidLoad() {
  window_ = new ZRQLWindow;
  window_->setObjectName(QStringLiteral("ZRQLWindow"));
  window_->setMinimumSize(kMinSide, kMinSide);
  window_->setAttribute(Qt::WA_StyledBackground, true);
  window_->setStyleSheet(QStringLiteral("ZRQLWindow { background: %1; }").arg(kBackground));
  window_->setDidResize([this] { windowDidResize(); });
  window_->setWillClose([this] {
    if (ownerWindow_) ownerWindow_->activateWindow();
  });

  auto* toolbar = new QWidget(window_);
  toolbar->setObjectName(QStringLiteral("toolbar"));
  toolbar->setGeometry(0, 0, kMinSide, kToolbarHeight);
  auto* row = new QHBoxLayout(toolbar);
  row->setContentsMargins(8, 6, 8, 6);
  previewBack_ = VQMediaImages::toolButton(window_, QStringLiteral("previewBack"), QStringLiteral("上一张"), QStringLiteral("Preview_Back"));
  previewNext_ = VQMediaImages::toolButton(window_, QStringLiteral("previewNext"), QStringLiteral("下一张"), QStringLiteral("Preview_Next"));
  zoomOutButton_ = VQMediaImages::toolButton(window_, QStringLiteral("zoomout"), QStringLiteral("缩小"), QStringLiteral("Preview_ZoomOut"));
  zoomInButton_ = VQMediaImages::toolButton(window_, QStringLiteral("zoomin"), QStringLiteral("放大"), QStringLiteral("Preview_ZoomIn"));
  rotateButton_ = VQMediaImages::toolButton(window_, QStringLiteral("roration"), QStringLiteral("向左旋转"), QStringLiteral("Preview_Rotate"));
  previewButton_ = VQMediaImages::toolButton(window_, QStringLiteral("previewButton"), QStringLiteral("用默认应用打开"), QStringLiteral("Preview_Open"));
  shareButton_ = VQMediaImages::toolButton(window_, QStringLiteral("shareButton"), QStringLiteral("分享"), QStringLiteral("Preview_Share"));
  row->addWidget(previewBack_);
  row->addWidget(previewNext_);
  row->addStretch(1);
  for (QPushButton* b : {zoomOutButton_, zoomInButton_, rotateButton_, previewButton_, shareButton_}) row->addWidget(b);
  for (QPushButton* b : {previewBack_, previewNext_, zoomOutButton_, zoomInButton_, rotateButton_, previewButton_,
                         shareButton_})
    b->setParent(toolbar);

  mainScrollView_ = new QScrollArea(window_);
  mainScrollView_->setObjectName(QStringLiteral("mainScrollView"));
  mainScrollView_->setFrameShape(QFrame::NoFrame);
  mainScrollView_->setFocusPolicy(Qt::NoFocus);
  // The document keeps the size setZoom gives it instead of being stretched to the viewport, so a
  // large picture can be scrolled.
  mainScrollView_->setWidgetResizable(false);
  mainScrollView_->setAlignment(Qt::AlignCenter);
  mainScrollView_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }").arg(kBackground));
  // No layout manages the window itself: this call places the toolbar and the scroll view, and
  // needs both to exist already.
  windowDidResize();

  connect(previewBack_, &QPushButton::clicked, this, [this] { onPreviewBackClick(); });
  connect(previewNext_, &QPushButton::clicked, this, [this] { onPreviewNextClick(); });
  connect(zoomInButton_, &QPushButton::clicked, this, [this] { zoomin(); });
  connect(zoomOutButton_, &QPushButton::clicked, this, [this] { zoomout(); });
  connect(rotateButton_, &QPushButton::clicked, this, [this] { roration(); });
  connect(previewButton_, &QPushButton::clicked, this, [this] { onPreviewClick(); });
  connect(shareButton_, &QPushButton::clicked, this, [this] { onShareBtnHandle(); });

  // ZRQuickLookWC observes the same notification names, so each handler first asks whether the
  // note concerns this window.
  auto& center = VQNotificationCenter::defaultCenter();
  center.addObserver(this, VQNote::kZRQuickLookClose, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) windowSpaceKeyDown();
  });
  center.addObserver(this, VQNote::kZRQuickLookZoomIn, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) zoomin();
  });
  center.addObserver(this, VQNote::kZRQuickLookZoomOut, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) zoomout();
  });
  center.addObserver(this, VQNote::kZRQuickLookLastPage, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onPreviewBackClick();
  });
  center.addObserver(this, VQNote::kZRQuickLookNextPage, [this](const VQNotification& note) {
    if (ZRQuickLookWindow::concerns(note, window_)) onPreviewNextClick();
  });
}

void ZRIKImageQLWC::windowDidResize() {
  mainScrollView_->setGeometry(0, kToolbarHeight, window_->width(), qMax(0, window_->height() - kToolbarHeight));
  if (QWidget* toolbar = window_->findChild<QWidget*>(QStringLiteral("toolbar")))
    toolbar->setGeometry(0, 0, window_->width(), kToolbarHeight);
}

void ZRIKImageQLWC::showWindow() {
  if (currentIndex_ < 0 || currentIndex_ >= items_.size()) return;
  window_->show();
  setPreviewButtonState();
  openImageURL(items_.at(int(currentIndex_)).previewItemURL);
}

void ZRIKImageQLWC::openImageURL(const QUrl& url) {
  // Each request takes a new number and the callback keeps its own. If picture 1 arrives after
  // picture 2 was requested, its number no longer matches and it is dropped, so fast paging cannot
  // end on an older picture.
  const int generation = ++generation_;
  VQViewerImage::load(url, this, [this, generation, url](const QImage& image) {
    // A picture that cannot be read changes nothing.
    if (generation != generation_ || image.isNull()) return;
    // The title changes together with the picture, so it names what is shown, not what is still
    // loading.
    window_->setWindowTitle(QFileInfo(url.path()).fileName());
    showImage(image);
  });
}

void ZRIKImageQLWC::showImage(const QImage& image) {
  image_ = image;
  const double w = image.width();
  const double h = image.height();
  const QSize size = windowSizeFor(image.size());
  QScreen* screen = QGuiApplication::primaryScreen();
  const int top = screen ? screen->geometry().top() : 0;
  // Hangs from the top of the main screen.
  window_->setGeometry(window_->geometry().x(), top, size.width(), size.height());
  // Called directly so that the scroll view has its place in the new window before its viewport is
  // measured below.
  windowDidResize();
  // The document and the image view are made with the first picture; until then mainImgView() and
  // documentView() return null. setWidget hands the document over to the scroll area.
  if (!mainImgView_) {
    auto* document = new QWidget;
    document->setObjectName(QStringLiteral("documentView"));
    mainImgView_ = new VQImageView(document);
    mainImgView_->setObjectName(QStringLiteral("mainImgView"));
    mainImgView_->setScaleMode(VQImageView::ScaleMode::Proportionally);
    mainScrollView_->setWidget(document);
  }
  mainImgView_->setImage(image);
  const QSize view = mainScrollView_->viewport()->size();
  const float r = float(w / h);
  // Leaves 30 pixels free along the longer side and does not go above 1.0. In a viewport 800 wide,
  // a 1600 x 1200 picture gets 770 / 1600 = 0.48125 and is shown 770 wide.
  const double zoom = r > 1 ? qMin((view.width() - 30) / w, 1.0) : qMin((view.height() - 30) / h, 1.0);
  setZoom(zoom);
  emit imageShown();
}

// The factor counts from the pixels of the picture in the view, which may have been turned, not
// from the current widget size; repeated steps therefore do not add up rounding. At 0.5, 1600 x
// 1200 is laid out as 800 x 600. Without a picture only the factor is stored.
void ZRIKImageQLWC::setZoom(double zoom) {
  zoom_ = zoom;
  if (!mainImgView_ || image_.isNull()) return;
  const QSize shown = mainImgView_->image().size();
  const QSize doc(qRound(shown.width() * zoom), qRound(shown.height() * zoom));
  mainImgView_->setGeometry(QRect(QPoint(0, 0), doc));
  documentView()->resize(doc);
}

// Two steps in double the size, 0.5 to about 0.707 to 1.0, and a step out undoes a step in. No
// limit is applied in either direction.
void ZRIKImageQLWC::zoomin() { setZoom(zoom_ * kZoomStep); }
void ZRIKImageQLWC::zoomout() { setZoom(zoom_ / kZoomStep); }

void ZRIKImageQLWC::roration() {
  if (!mainImgView_ || mainImgView_->image().isNull()) return;
  // With y pointing down a negative angle turns to the left. Each turn starts from the picture
  // already in the view, so turns add up; image_ is not changed.
  mainImgView_->setImage(mainImgView_->image().transformed(QTransform().rotate(-90)));
  // The turn has swapped width and height, so the same factor is applied again to give the view
  // and the document their new shape.
  setZoom(zoom_);
}

void ZRIKImageQLWC::onPreviewBackClick() {
  // Paging stops at the ends of the list instead of wrapping. showWindow then refreshes the
  // buttons and loads the new item.
  const qint64 j = currentIndex_ - 1;
  if (j < 0) return;
  currentIndex_ = j;
  showWindow();
}

void ZRIKImageQLWC::onPreviewNextClick() {
  if (currentIndex_ + 1 >= items_.size()) return;
  ++currentIndex_;
  showWindow();
}

void ZRIKImageQLWC::setPreviewButtonState() {
  // With an empty list both conditions hold, 0 <= 0 and 0 >= -1, so it counts as the first and the
  // last page at once.
  VQMediaImages::setPageButtons(previewBack_, previewNext_, currentIndex_ <= 0, currentIndex_ >= items_.size() - 1);
}

void ZRIKImageQLWC::onPreviewClick() {
  if (currentIndex_ < 0 || currentIndex_ >= items_.size()) return;
  // The item's own address is not passed on directly: the opener gets what allowedUrl returns, and
  // an empty result opens nothing.
  const QUrl allowed = VQMediaAddress::allowedUrl(items_.at(int(currentIndex_)).previewItemURL);
  if (!allowed.isEmpty()) VQUrlOpener::current().openUrl(allowed);
}

void ZRIKImageQLWC::onShareBtnHandle() {
  // popup returns while the menu is still open, so the menu is kept in shareMenu_ and removed at
  // the next click. The QPointer is null if it has gone by then, and deleting null does nothing.
  delete shareMenu_;
  shareMenu_ = VQImageShareMenu::build(window_, true, [this] { onMenuCopy(); }, [this] { onMenuSave(); });
  shareMenu_->popup(shareButton_->mapToGlobal(QPoint(0, 0)));
}

void ZRIKImageQLWC::onMenuCopy() {
  if (currentIndex_ < 0 || currentIndex_ >= items_.size()) return;
  // Copying and saving pass on the address of the current item, not the picture in the view, so a
  // turn or a zoom is not carried over.
  const QUrl url = items_.at(int(currentIndex_)).previewItemURL;
  if (!url.isEmpty()) VQImageShareMenu::copyAddress(url);
}

void ZRIKImageQLWC::onMenuSave() {
  if (currentIndex_ < 0 || currentIndex_ >= items_.size()) return;
  const QUrl url = items_.at(int(currentIndex_)).previewItemURL;
  if (!url.isEmpty()) VQImageShareMenu::saveAs(window_, url, this);
}

void ZRIKImageQLWC::windowSpaceKeyDown() {
  window_->close();
  if (ownerWindow_) ownerWindow_->activateWindow();
}
