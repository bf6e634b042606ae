#include "CaptureWindow.h"

#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "BackgroudView.h"
#include "CaptureView.h"
#include "VQCaptureWindowList.h"
#include "VQImages.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

static void registerCaptureImages() { Q_INIT_RESOURCE(ScreenCapture); }

CaptureWindow* CaptureWindow::shareInsatnce() {
  static CaptureWindow* window = new CaptureWindow;  // lives for the rest of the run
  return window;
}

CaptureWindow::CaptureWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint) {
  static bool registered = (registerCaptureImages(), true);
  Q_UNUSED(registered);
  setObjectName(QStringLiteral("CaptureWindow"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setFocusPolicy(Qt::StrongFocus);
  grabber_ = [this] { return screenShot(); };
  lister_ = [this] { return VQCaptureWindowList::onScreen(this); };
}

QImage CaptureWindow::screenShot() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QImage();
  const QRect g = screen->geometry();
  QImage shot = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
  if (shot.size() != g.size()) shot = shot.scaled(g.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return shot;
}

void CaptureWindow::captureScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen ? screen->geometry() : QRect(0, 0, 1, 1);
  std::vector<VQCaptureLogic::WindowInfo> windows = lister_ ? lister_() : std::vector<VQCaptureLogic::WindowInfo>();
  originImage_ = grabber_ ? grabber_() : QImage();
  if (originImage_.size() != g.size())
    originImage_ = originImage_.isNull() ? QImage(g.size(), QImage::Format_RGB32)
                                         : originImage_.scaled(g.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  originImage_ = originImage_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  darkImage_ = originImage_.copy();
  {
    QPainter p(&darkImage_);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(darkImage_.rect(), QColor(0, 0, 0, qRound(0.33 * 255)));
  }
  setGeometry(g);
  removeToolbar();
  delete myView_;
  myView_ = new CaptureView(logic_, this);
  myView_->setGeometry(rect());
  myView_->setImages(originImage_, darkImage_);
  myView_->show();
  setMouseTracking(true);
  const QPointF pointer = QCursor::pos() - g.topLeft();
  logic_.prepare(QSizeF(g.size()), std::move(windows), toLogic(pointer));
  myView_->update();
}

QPointF CaptureWindow::toLogic(const QPointF& p) const {
  return QPointF(p.x(), logic_.screenSize().height() - p.y());
}

QRect CaptureWindow::toQtRect(const QRectF& r) const {
  const QRectF n = VQCaptureLogic::normalised(r);
  return QRectF(n.x(), logic_.screenSize().height() - n.y() - n.height(), n.width(), n.height()).toRect();
}

void CaptureWindow::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  apply(logic_.press(toLogic(e->localPos()), 1));
}

void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  apply(logic_.press(toLogic(e->localPos()), 2));
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPointF p = toLogic(e->localPos());
  apply(e->buttons() & Qt::LeftButton ? logic_.drag(p) : logic_.pointerMoved(p));
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  apply(logic_.release(toLogic(e->localPos())));
}

void CaptureWindow::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    apply(logic_.escape());
    return;
  }
  QWidget::keyPressEvent(e);
}

void CaptureWindow::hideEvent(QHideEvent* e) {
  releaseKeyboard();
  QWidget::hideEvent(e);
}

void CaptureWindow::onOK() { apply(logic_.onOK()); }
void CaptureWindow::onCancel() { apply(logic_.onCancel()); }
void CaptureWindow::onEllipse() { logic_.onEllipse(), apply(VQCaptureLogic::Action::None); }
void CaptureWindow::onRect() { logic_.onRect(), apply(VQCaptureLogic::Action::None); }

void CaptureWindow::apply(VQCaptureLogic::Action action) {
  syncToolbar();
  if (myView_) myView_->update();
  if (action == VQCaptureLogic::Action::Finish) finish();
  if (action == VQCaptureLogic::Action::Hide) hide();
}

void CaptureWindow::finish() {
  const auto area = logic_.finishRect();
  if (!area) return;
  {
    // The marks become part of the screenshot; the frame, the handles and the toolbar do not.
    QPainter p(&originImage_);
    CaptureView::drawCommentRect(p, logic_);
  }
  const QRect crop = toQtRect(*area) & originImage_.rect();
  if (crop.isEmpty()) return;
  // The picture goes to the clipboard as it is: Qt's JPEG writer halves the colour resolution at
  // every quality, which turns the thin red marks into a dull smear.
  const QImage picture = originImage_.copy(crop).convertToFormat(QImage::Format_RGB32);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(picture);
  hide();
  VQNotificationCenter::defaultCenter().post(VQNote::Notification_screen_capture_ok);
}

void CaptureWindow::removeToolbar() {
  for (QWidget* w : std::initializer_list<QWidget*>{backgroundView_, okButton_, cancelButton_, ellipseButton_, rectButton_})
    if (w) {
      // A button may be removed from inside its own click: it goes later, but leaves the window now.
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
  backgroundView_ = nullptr;
  okButton_ = cancelButton_ = ellipseButton_ = rectButton_ = nullptr;
  toolbarFor_ = QRectF();
}

QToolButton* CaptureWindow::makeButton(const QString& name, const QString& image, const QString& tip,
                                       void (CaptureWindow::*action)()) {
  auto* b = new QToolButton(this);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setIcon(VQImages::icon(image));
  b->setIconSize(QSize(32, 32));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFocusPolicy(Qt::NoFocus);
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
  connect(b, &QToolButton::clicked, this, action);
  return b;
}

void CaptureWindow::syncToolbar() {
  if (!logic_.toolbarShown()) {
    if (backgroundView_) removeToolbar();
    return;
  }
  const QRectF sel = logic_.captureWindowRect();
  if (backgroundView_ && toolbarFor_ == sel) return;
  removeToolbar();
  toolbarFor_ = sel;
  backgroundView_ = new BackgroudView(this);
  backgroundView_->setGeometry(toQtRect(VQCaptureLogic::toolbarBacking(sel)));
  backgroundView_->show();
  backgroundView_->raise();
  const QPointF ok = VQCaptureLogic::okButtonOrigin(sel);
  const qreal side = VQCaptureLogic::kButtonSize;
  struct Spec {
    QPointer<QToolButton>* slot;
    const char* name;
    const char* image;
    const char* tip;
    void (CaptureWindow::*action)();
    int step;
  };
  const Spec specs[] = {
      {&okButton_, "okButton", "ScreenCapture_toolbar_ok", "完成", &CaptureWindow::onOK, 0},
      {&cancelButton_, "cancelButton", "ScreenCapture_toolbar_cancel", "取消", &CaptureWindow::onCancel, 1},
      {&ellipseButton_, "ellipseButton", "ScreenCapture_toolbar_ellipse", "椭圆", &CaptureWindow::onEllipse, 2},
      {&rectButton_, "rectButton", "ScreenCapture_toolbar_rect", "矩形", &CaptureWindow::onRect, 3},
  };
  for (const Spec& s : specs) {
    QToolButton* b = makeButton(QLatin1String(s.name), QLatin1String(s.image), QString::fromUtf8(s.tip), s.action);
    b->setGeometry(toQtRect(QRectF(ok.x() - s.step * side, ok.y(), side, side)));
    b->show();
    b->raise();
    *s.slot = b;
  }
}
