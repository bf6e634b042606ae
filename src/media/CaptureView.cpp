/*
 * Paints in layers: the dimmed image, the bright image within the selection, the frame, the
 * handles and last the marks. Rectangles from the logic pass through toQt() before they are drawn.
 * The view holds only a reference to the logic, so the logic must outlive it, and a change there
 * shows only after a repaint is requested.
 */
#include "CaptureView.h"

#include <QPainter>
#include <QPainterPath>

#include "VQCaptureLogic.h"

namespace {
// The logic counts y upwards from the screen's bottom edge; Qt counts it downwards from the top.
QRectF toQt(const QRectF& r, qreal screenHeight) {
  const QRectF n = VQCaptureLogic::normalised(r);
  // The top edge in Qt is the screen height less the rectangle's upper edge: height 800, y 100 and
  // height 50 give 650.
  return QRectF(n.x(), screenHeight - n.y() - n.height(), n.width(), n.height());
}
}  // namespace

CaptureView::CaptureView(const VQCaptureLogic& logic, QWidget* parent) : QWidget(parent), logic_(logic) {
  setObjectName(QStringLiteral("myView"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Qt then skips clearing the background, which relies on the dimmed image filling the widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CaptureView::setImages(const QImage& origin, const QImage& dark) {
  image_ = origin;
  dark_ = dark;
  update();
}

void CaptureView::drawCommentRect(QPainter& p, const VQCaptureLogic& logic) {
  const qreal h = logic.screenSize().height();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 0, 0), 2));
  p.setBrush(Qt::NoBrush);
  for (const QRectF& r : logic.ellipseRects()) p.drawEllipse(toQt(r, h));
  for (const QRectF& r : logic.rectangleRects()) p.drawRect(toQt(r, h));
  p.restore();
}

void CaptureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(rect(), dark_, dark_.rect());
  if (!logic_.hasImage() || image_.isNull()) return;
  const qreal h = logic_.screenSize().height();
  const QRectF sel = toQt(logic_.drawingRect(), h);
  // Source mode replaces the dimmed pixels instead of blending over them.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(sel, image_, sel);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 122, 255), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(sel);
  if (logic_.drawDragPoints()) {
    p.setPen(QPen(QColor(0, 122, 255), 1));
    p.setBrush(Qt::white);
    for (const QPointF& c : VQCaptureLogic::handleCentres(logic_.drawingRect()))
      p.drawEllipse(toQt(VQCaptureLogic::handleSquare(c), h));
  }
  drawCommentRect(p, logic_);
}
