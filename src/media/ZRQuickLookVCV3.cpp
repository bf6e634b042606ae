/*
 * Shows one picture that either fills the page or, once a zoom step has set zooming_, has a size
 * of its own. openImageURL puts the page back to filling, shows a placeholder and loads;
 * imageLoaded then tells the owner what arrived. resizeVC is the common layout step after opening,
 * zooming and resizing. originalSize_ follows the page until zooming begins and is then the fixed
 * base that magnification_ multiplies.
 */
#include "ZRQuickLookVCV3.h"

#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QtMath>

#include "VQImageView.h"
#include "VQMediaAddress.h"
#include "VQMediaImages.h"
#include "VQUrlOpener.h"
#include "VQViewerImage.h"

ZRQuickLookVCV3::ZRQuickLookVCV3(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("ZRQuickLookVCV3"));
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The page draws no background of its own.
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  documentView_ = new QWidget;
  documentView_->setObjectName(QStringLiteral("documentView"));
  documentView_->setAutoFillBackground(false);
  imageView_ = new VQImageView(documentView_);
  imageView_->setObjectName(QStringLiteral("imageView"));
  imageView_->setScaleMode(VQImageView::ScaleMode::Proportionally);
  setWidget(documentView_);
  const QSize page = pageSize();
  documentView_->resize(page);
  imageView_->setGeometry(0, 0, page.width(), page.height());
}

QSize ZRQuickLookVCV3::pageSize() const { return viewport()->size(); }

QImage ZRQuickLookVCV3::shownImage() const { return imageView_->image(); }

void ZRQuickLookVCV3::resetMagnification() {
  magnification_ = 1.0;
  zooming_ = false;
}

void ZRQuickLookVCV3::openImageURL(const QUrl& url) {
  zooming_ = false;
  magnification_ = 1.0;
  currentImageUrl_ = url;
  // Counted up before the empty case is handled, so an empty address also makes a load still under
  // way out of date.
  const int generation = ++generation_;
  imageView_->setImage(VQMediaImages::named(QStringLiteral("Default_Gray")));
  if (url.isEmpty()) {
    imageView_->setImage(VQMediaImages::named(QStringLiteral("error")));
    // Emitted before openImageURL returns, so a listener must have its own state ready before it
    // calls.
    emit imageLoaded(imageView_->image());
  } else {
    VQViewerImage::load(url, this, [this, generation](const QImage& image) {
      if (generation != generation_) return;  // a later page opening took over
      imageView_->setImage(image);
      emit imageLoaded(image);
    });
  }
  resizeVC();
  if (QWidget* w = window()) w->setWindowTitle(url.isEmpty() ? QString() : QFileInfo(url.path()).fileName());
}

void ZRQuickLookVCV3::resizeVC() {
  const QSize page = pageSize();
  if (!zooming_) {
    imageView_->setGeometry(0, 0, page.width(), page.height());
    documentView_->resize(page);
    originalSize_ = QSizeF(imageView_->size());
    return;
  }
  // The document is at least as large as the page. An image view 400 wide in a document 800 wide
  // is placed at x = 200.
  const QSize doc(qMax(documentView_->width(), page.width()), qMax(documentView_->height(), page.height()));
  documentView_->resize(doc);
  imageView_->move((doc.width() - imageView_->width()) / 2, (doc.height() - imageView_->height()) / 2);
}

void ZRQuickLookVCV3::enlargeImage() { updateImageViewWithZoomValue(kEnlargeFactor); }
void ZRQuickLookVCV3::narrowImage() { updateImageViewWithZoomValue(kNarrowFactor); }

void ZRQuickLookVCV3::updateImageViewWithZoomValue(double zoom) {
  const QSize page = pageSize();
  // The page's centre in the image view's coordinates.
  QPointF p(page.width() / 2.0 + horizontalScrollBar()->value() - imageView_->x(),
            page.height() / 2.0 + verticalScrollBar()->value() - imageView_->y());
  zooming_ = true;
  magnification_ *= zoom;
  // Computed from the fixed base, not from the last rounded size, so many steps do not drift.
  const double W = originalSize_.width() * magnification_;
  const double H = originalSize_.height() * magnification_;
  imageView_->resize(qRound(W), qRound(H));
  bool scroll = false;
  if (W > page.width()) {
    p.rx() *= zoom;
    scroll = true;
  } else {
    // A side that fits needs no scrolling: with p at the page's centre its bar is set to 0.
    p.setX(page.width() / 2.0);
  }
  if (H > page.height()) {
    p.ry() *= zoom;
    scroll = true;
  } else {
    p.setY(page.height() / 2.0);
  }
  // The document must grow before the bars are set, because their range follows its size.
  documentView_->resize(qMax(page.width(), qRound(W)), qMax(page.height(), qRound(H)));
  if (scroll) {
    horizontalScrollBar()->setValue(qRound(qMax(0.0, p.x() - page.width() / 2.0)));
    verticalScrollBar()->setValue(qRound(qMax(0.0, p.y() - page.height() / 2.0)));
  }
  resizeVC();
}

QImage ZRQuickLookVCV3::roateSourceImage(const QImage& image, double angle) {
  if (image.isNull()) return image;
  const double degrees = qRadiansToDegrees(angle);
  // The turned rectangle's bounding box is the new canvas.
  QTransform turn;
  // Positive angles turn clockwise in Qt's y-down coordinates, hence the minus. A quarter turn
  // makes a 400 x 300 picture's box 300 x 400.
  turn.rotate(-degrees);
  const QRectF box = turn.mapRect(QRectF(0, 0, image.width(), image.height()));
  const QSize size(qRound(box.width()), qRound(box.height()));
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.translate(size.width() / 2.0, size.height() / 2.0);
  painter.rotate(-degrees);
  painter.translate(-size.width() / 2.0, -size.height() / 2.0);
  // The picture is drawn about the canvas centre that the painter turns around; in that example it
  // starts at (-50, 50).
  painter.drawImage(QPointF(size.width() / 2.0 - image.width() / 2.0, size.height() / 2.0 - image.height() / 2.0), image);
  painter.end();
  return out;
}

// Starts from the picture now shown, so turns add up. imageLoaded is not emitted, so a listener is
// not told.
void ZRQuickLookVCV3::rotateImage() { imageView_->setImage(roateSourceImage(imageView_->image(), M_PI_2)); }

void ZRQuickLookVCV3::previewImage() {
  if (currentImageUrl_.isEmpty()) return;
  const QUrl allowed = VQMediaAddress::allowedUrl(currentImageUrl_);
  if (!allowed.isEmpty()) VQUrlOpener::current().openUrl(allowed);
}

void ZRQuickLookVCV3::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  resizeVC();
}
