/*
 * Shows the face picker as a panel over the window, with a paged grid of picture buttons, a page
 * control and a bottom bar. viewDidLoad() builds the frame and create() fills it. One index runs
 * through the picture and name lists, so a clicked button leads straight to the picture name and
 * tag handed to the delegate. Choosing a face closes the panel, while deleting leaves it open.
 */
#include "FaceViewController.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

#include "VQFaceList.h"
#include "VQOverlayHost.h"
#include "VQPageControl.h"
#include "VQEscapeClose.h"

namespace {
// The QPointer turns null when the panel it names is destroyed, so current() never returns a
// dangling pointer. A newer panel replaces the older one here.
QPointer<FaceViewController>& currentPanel() {
  static QPointer<FaceViewController> panel;
  return panel;
}
constexpr int kBottomBar = 40;
}  // namespace

FaceViewController::FaceViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("FaceViewController"));
  const VQFaceList& faces = VQFaceList::shared();
  imageArray_ = faces.imageArray();
  shortNameArrayE_ = faces.shortNameArrayE();
  shortNameArrayC_ = faces.shortNameArrayC();
  shortNameArray_ = faces.shortNameArray();
  currentPanel() = this;
}

FaceViewController::~FaceViewController() { imageArray_.clear(); }

FaceViewController* FaceViewController::current() { return currentPanel(); }

// Rounds up: kPerPage + 1 faces give 2 pages, and an empty list gives 0.
int FaceViewController::pageCount() const { return (int(imageArray_.size()) + kPerPage - 1) / kPerPage; }

void FaceViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = new QWidget(this);
  contentView_->setObjectName(QStringLiteral("contentView"));
  contentView_->setStyleSheet(QStringLiteral("#contentView{background:#FFFFFF;border-radius:3px;}"));
  scrollView_ = new QScrollArea(contentView_);
  scrollView_->setObjectName(QStringLiteral("scrollView"));
  scrollView_->setFrameShape(QFrame::NoFrame);
  // The bars are hidden but still hold the scroll offset; pages change by setting the horizontal
  // bar's value.
  scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView_->setGeometry(0, 0, kPageWidth, kGridHeight);
  scrollView_->setStyleSheet(QStringLiteral("background:transparent;"));
  documentView_ = new QWidget;
  // The scroll area takes ownership of documentView_, which is why it was made without a parent.
  scrollView_->setWidget(documentView_);
  bottomView_ = new QWidget(contentView_);
  bottomView_->setObjectName(QStringLiteral("bottomView"));
  bottomView_->setStyleSheet(QStringLiteral("#bottomView{border:1px solid rgb(220,220,220);background:#FFFFFF;}"));
  bottomView_->setGeometry(0, kGridHeight, kPageWidth, kBottomBar);
  auto* close = new QPushButton(QStringLiteral("×"), bottomView_);
  close->setObjectName(QStringLiteral("backBtn"));
  close->setFlat(true);
  close->setAccessibleName(QStringLiteral("×"));
  close->setToolTip(close->accessibleName());
  close->setGeometry(kPageWidth - 44, 6, 36, 28);
  connect(close, &QPushButton::clicked, this, &FaceViewController::backBtnAction);
  VQEscapeClose::install(this, close);
  auto* del = new QPushButton(QStringLiteral("⌫"), bottomView_);
  del->setObjectName(QStringLiteral("deleteBtn"));
  del->setFlat(true);
  del->setAccessibleName(QStringLiteral("⌫"));
  del->setToolTip(del->accessibleName());
  del->setGeometry(8, 6, 36, 28);
  connect(del, &QPushButton::clicked, this, &FaceViewController::actionDelete);
  // Needs documentView_ and contentView_ to exist, and runs before the show() calls below so that
  // the face buttons appear together with their ancestors.
  create();
  for (QWidget* w : {contentView_, static_cast<QWidget*>(scrollView_), bottomView_}) w->show();
}

void FaceViewController::create() {
  const int pages = pageCount();
  documentView_->setFixedSize(pages * kPageWidth, kGridHeight);
  // Half of the width left over after kColumns buttons and kColumns + 1 gaps, which centres the
  // grid on its page.
  const int margin = (kPageWidth - kColumns * kButtonSize - (kColumns + 1) * kGap) / 2;
  for (int i = 0; i < int(imageArray_.size()); ++i) {
    // Faces fill a page row by row: index kPerPage is page 1, column 0, row 0, so its x is
    // kPageWidth + margin + kGap.
    const int page = i / kPerPage, inPage = i % kPerPage;
    const int column = inPage % kColumns, row = inPage / kColumns;
    auto* b = new QPushButton(documentView_);
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));
    // Rows from the top: 8, 58, 108 and 158 (180, 130, 80 and 30 counted from the bottom).
    b->setGeometry(kPageWidth * page + margin + kGap + (kButtonSize + kGap) * column,
                   kGridHeight - (180 - 50 * row) - kButtonSize, kButtonSize, kButtonSize);
    b->setProperty("tag", i);
    const QImage picture = VQFaceList::pictureNamed(imageArray_[i]);
    // A face without a picture is logged and keeps its button, so the later faces stay in their
    // places and it can still be chosen by its tooltip.
    if (picture.isNull())
      qInfo().noquote() << QStringLiteral("kong:%1").arg(imageArray_[i]);
    else
      b->setIcon(QIcon(QPixmap::fromImage(picture)));
    b->setIconSize(QSize(kButtonSize, kButtonSize));
    b->setAccessibleName(shortNameArray_.value(i));
    b->setToolTip(shortNameArray_.value(i));
    connect(b, &QPushButton::clicked, this, [this, i] { actionSelect(i); });
    buttons_ << b;
  }
  pageControl_ = new VQPageControl(contentView_);
  pageControl_->setObjectName(QStringLiteral("pageControl"));
  pageControl_->setNum(pages);
  pageControl_->pageControlSelectIndex = [this](VQPageControl*, int index) { pageControlSelectIndex(index); };
  pageControl_->setGeometry(0, 190, kPageWidth, 30);
  pageControl_->show();
}

// The index is checked against imageArray_ only, so shortNameArrayE_ must be at least as long. The
// delegate is told before the panel closes.
void FaceViewController::actionSelect(int index) {
  if (index < 0 || index >= int(imageArray_.size())) return;
  if (delegate_) delegate_->selectImageNameString(imageArray_[index], shortNameArrayE_[index]);
  backBtnAction();
}

void FaceViewController::backBtnAction() {
  // Members are used after this call, so removal must not destroy the panel at once.
  VQOverlayHost::remove(this);
  // Scroll offset and page control go back to the first page together, so a reopened panel starts
  // there. Both are null until viewDidLoad() has run.
  if (scrollView_) scrollView_->horizontalScrollBar()->setValue(0);
  if (pageControl_) pageControl_->setSelectIndex(0);
}

void FaceViewController::actionDelete() {
  if (delegate_) delegate_->faceViewDeleteAction();
}

void FaceViewController::pageControlSelectIndex(int index) {
  // resizeEvent() gives contentView_ the width kPageWidth, the same step create() uses to lay out
  // pages, so index 2 scrolls to 2 * kPageWidth.
  scrollView_->horizontalScrollBar()->setValue(contentView_->width() * index);
}

void FaceViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // A resize can arrive before the content exists. Otherwise the content is centred: a panel 100
  // pixels wider than kPageWidth puts it 50 pixels from the left.
  if (contentView_)
    contentView_->setGeometry((width() - kPageWidth) / 2, (height() - kGridHeight - kBottomBar) / 2, kPageWidth,
                              kGridHeight + kBottomBar);
}

void FaceViewController::paintEvent(QPaintEvent*) {
  // The backdrop over the window.
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 128));
}

void FaceViewController::mousePressEvent(QMouseEvent* event) {
  // Both the position and the geometry are in the panel's coordinates. A press on the white area
  // that no child handles also arrives here, and the contains() test keeps it from closing the
  // panel.
  if (event->button() == Qt::LeftButton && contentView_ && !contentView_->geometry().contains(event->pos())) {
    event->accept();
    backBtnAction();
    return;
  }
  VQBaseViewController::mousePressEvent(event);
}
