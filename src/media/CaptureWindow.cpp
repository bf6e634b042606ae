/*
 * Connects Qt's events to the capture logic and carries out what it answers. captureScreen()
 * prepares the bright and dimmed images, restarts the logic and creates the view, so it has to
 * come before any pointer event. Left-button events then go to the logic, and apply() turns the
 * returned Effect into toolbar changes, a repaint or the finish. The view reads the window's own
 * logic and image through pointers. A double click and the OK button both end in onOK(), and the
 * window is hidden, not destroyed, for the next capture.
 */
#include "CaptureWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "CaptureWindowList.h"
#include "VQAlertService.h"
#include "VQMediaImages.h"
#include "VQNotificationCenter.h"

namespace {
const QColor kOutline(0, 122, 255);
const QColor kMark(255, 0, 0);
}  // namespace

CaptureView::CaptureView(QWidget* parent, const CaptureLogic* logic, const QImage* image)
    : QWidget(parent), logic_(logic), image_(image) {
  setObjectName(QStringLiteral("CaptureView"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Marks are in screen coordinates, so the same call serves the view and the full-size screenshot.
void CaptureView::drawCommentRect(QPainter& p, const CaptureLogic& logic) {
  if (logic.ellipses().isEmpty() && logic.rectangles().isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kMark, 2));
  p.setBrush(Qt::NoBrush);
  for (const QRectF& r : logic.ellipses()) p.drawEllipse(r);
  for (const QRectF& r : logic.rectangles()) p.drawRect(r);
  p.restore();
}

void CaptureView::paintEvent(QPaintEvent*) {
  if (!image_ || image_->isNull()) return;
  QPainter p(this);
  const QRectF shown = logic_->shownRect().normalized();
  if (!shown.isEmpty()) {
    // The parent window has already painted the dimmed image beneath this child; the bright pixels
    // replace it inside the selection.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(shown, *image_, shown);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kOutline, 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(shown);
  if (logic_->handlesShown()) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    for (int i = 0; i < 8; ++i) p.drawEllipse(CaptureLogic::handleRect(shown, i));
  }
  drawCommentRect(p, *logic_);
}

void BackgroudView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(245, 245, 247, 235));
  p.drawRoundedRect(rect(), 4, 4);
}

CaptureWindow& CaptureWindow::shareInsatnce() {
  static CaptureWindow* window = new CaptureWindow;
  return *window;
}

CaptureWindow::CaptureWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("CaptureWindow"));
  // Closing must not delete the window, because shareInsatnce() keeps handing out the same
  // pointer.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Without tracking, moves arrive only while a button is held, and the window under the pointer
  // would not be highlighted.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
}

bool CaptureWindow::isAvailable() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

QString CaptureWindow::unavailableText() {
  return QStringLiteral("无法截屏：需要 X11 会话，或提供截图门户 (xdg-desktop-portal) 的 Wayland 桌面");
}

void CaptureWindow::captureScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QImage shot = screen->grabWindow(0).toImage();
  // At a pixel ratio of 2, a 1920x1080 screen is grabbed as 3840x2160, while the mouse and the
  // window list count in 1920x1080.
  if (shot.size() != screen->geometry().size())
    shot = shot.scaled(screen->geometry().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // winId() would create a native window if there were none yet, so it is asked only once one
  // exists.
  const quintptr own = testAttribute(Qt::WA_WState_Created) ? quintptr(winId()) : 0;
  QList<QRect> windows;
  const QPoint origin = screen->geometry().topLeft();
  // Makes the rectangles relative to the screen: with the screen's left edge at 1920, a window at
  // 2000 moves to 80.
  for (const QRect& w : CaptureWindowList::onScreen(own)) windows << w.translated(-origin);
  captureScreen(shot, windows);
}

void CaptureWindow::captureScreen(const QImage& screenshot, const QList<QRect>& windows) {
  originImage_ = screenshot.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // The copy shares its pixels until the painter below writes to it, so originImage_ stays bright.
  darkImage_ = originImage_;
  {
    QPainter p(&darkImage_);
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // The alpha comes to 84, which takes white from 255 down to 171.
    p.fillRect(darkImage_.rect(), QColor(0, 0, 0, int(0.33 * 255)));
  }
  QList<QRectF> list;
  for (const QRect& w : windows) list << QRectF(w);
  logic_.start(QSizeF(originImage_.size()), list);
  removeToolbar();
  delete myView_;
  myView_ = new CaptureView(this, &logic_, &originImage_);
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect frame = screen ? QRect(screen->geometry().topLeft(), originImage_.size()) : originImage_.rect();
  setGeometry(frame);
  myView_->setGeometry(rect());
  myView_->show();
  show();
  raise();
  activateWindow();
  const QPoint pointer = mapFromGlobal(QCursor::pos());
  // Highlights the window under the pointer at once, without waiting for a move. It needs the
  // geometry set above for the mapping and start() for the choosing state.
  logic_.mouseMoved(pointer);
  update();
  myView_->update();
}

void CaptureWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, darkImage_);
}

void CaptureWindow::apply(const CaptureLogic::Effect& effect) {
  // Finishing comes alone: mouseDown() returns it without changing anything that would need a
  // repaint.
  if (effect.finish) {
    onOK();
    return;
  }
  if (effect.hideToolbar) removeToolbar();
  if (effect.showToolbar) showToolbar();
  myView_->update();
}

void CaptureWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  apply(logic_.mouseDown(event->localPos(), 1));
}

// Qt delivers the first click as an ordinary press and release, so a window is already selected
// when this event finishes the capture.
void CaptureWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  apply(logic_.mouseDown(event->localPos(), 2));
}

void CaptureWindow::mouseMoveEvent(QMouseEvent* event) {
  // A move event's button() is always NoButton; the held ones are in buttons().
  if (event->buttons() & Qt::LeftButton)
    apply(logic_.mouseDragged(event->localPos()));
  else
    apply(logic_.mouseMoved(event->localPos()));
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  apply(logic_.mouseUp(event->localPos()));
}

void CaptureWindow::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    qInfo().noquote() << "ESC";
    hide();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void CaptureWindow::showToolbar() {
  // The toolbar is rebuilt on each showing because its place follows the selection.
  removeToolbar();
  // Created before the buttons so that they stack above it.
  backgroundView_ = new BackgroudView(this);
  backgroundView_->setObjectName(QStringLiteral("backgroundView"));
  backgroundView_->setGeometry(logic_.toolbarRect().toRect());
  backgroundView_->show();
  const QPointF ok = logic_.okButtonOrigin();
  struct Spec {
    QPointer<QPushButton>* slot;
    const char* name;
    const char* tip;
    const char* image;
    int offset;
    void (CaptureWindow::*action)();
  };
  const Spec specs[] = {
      {&okButton_, "okButton", "完成", "ScreenCapture_toolbar_ok", 0, &CaptureWindow::onOK},
      {&cancelButton_, "cancelButton", "取消", "ScreenCapture_toolbar_cancel", 1, &CaptureWindow::onCancel},
      {&ellipseButton_, "ellipseButton", "椭圆", "ScreenCapture_toolbar_ellipse", 2, &CaptureWindow::onEllipse},
      {&rectButton_, "rectButton", "矩形", "ScreenCapture_toolbar_rect", 3, &CaptureWindow::onRect},
  };
  for (const Spec& s : specs) {
    QPushButton* b = VQMediaImages::toolButton(this, QString::fromLatin1(s.name), QString::fromUtf8(s.tip),
                                               QString::fromLatin1(s.image));
    b->setFixedSize(CaptureLogic::kButtonSide, CaptureLogic::kButtonSide);
    // With OK at x 500 the others stand at 468, 436 and 404, and 404 is also where toolbarRect()
    // begins.
    b->move(QPointF(ok.x() - s.offset * CaptureLogic::kButtonSide, ok.y()).toPoint());
    connect(b, &QPushButton::clicked, this, s.action);
    b->show();
    *s.slot = b;
  }
}

// Each QPointer turns null when its widget is deleted, so calling this twice, or before a toolbar
// exists, does nothing.
void CaptureWindow::removeToolbar() {
  for (QPointer<QPushButton>* b : {&okButton_, &cancelButton_, &ellipseButton_, &rectButton_}) delete b->data();
  delete backgroundView_.data();
}

// The toolbar stays up while marks are drawn, since presses and releases in the drawing states ask
// for no toolbar change.
void CaptureWindow::onEllipse() {
  logic_.onEllipse();
  myView_->update();
}

void CaptureWindow::onRect() {
  logic_.onRect();
  myView_->update();
}

void CaptureWindow::onCancel() {
  qInfo().noquote() << "Cancel button click";
  hide();
}

QImage CaptureWindow::finishedImage() const {
  if (!logic_.canFinish()) return QImage();
  QImage marked = originImage_;
  {
    // The marks go onto the whole screenshot before cropping, so their coordinates need no shift.
    // The scope ends the painter before the image is read.
    QPainter p(&marked);
    CaptureView::drawCommentRect(p, logic_);
  }
  // Cuts off what was moved beyond the screen: at width 1000, a selection from 900 with width 200
  // yields 100 columns.
  const QRect crop = logic_.selection().normalized().toRect().intersected(marked.rect());
  if (crop.isEmpty()) return QImage();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  marked.copy(crop).save(&buffer, "JPEG", 100);
  // The picture is decoded from the JPEG just written, so it has no alpha; if encoding fails the
  // result is null and onOK() copies nothing.
  return QImage::fromData(jpeg, "JPEG");
}

void CaptureWindow::onOK() {
  qInfo().noquote() << "OK button click";
  // A selection without area stays open: there is nothing to put on the clipboard.
  const QImage picture = finishedImage();
  if (picture.isNull()) return;
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setImage(picture);
  hide();
  // Posted after the clipboard is filled, so an observer can paste straight away.
  VQNotificationCenter::defaultCenter().post(kScreenCaptureOk);
  // Nothing else shows where the picture went.
  VQAlertService::current().showAlert(QString::fromUtf8(kCopiedTip));
}
