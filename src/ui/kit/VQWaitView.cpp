/*
 * Keeps a single spinner box alive and moves it from one window's content to the next. Both
 * start() overloads meet in present(), which sets the tip, starts the spinner, lets VQOverlayHost
 * lay the overlay over its host and then centres the box. stop() halts the spinner and takes the
 * overlay off again. The box belongs to no layout of the overlay, so placeBox() has to run again
 * on every resize.
 */
#include "VQWaitView.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "VQOverlayHost.h"
#include "VQResetHooks.h"

namespace {
constexpr int kBoxSide = 110;
constexpr int kBoxWithTipWidth = 180;

// The box: grey of white level 0.5 at alpha 0.8 with corners of radius 3.
class WaitBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(path, QColor::fromRgbF(0.5, 0.5, 0.5, 0.8));
  }
};

// The overlay is a child of whatever window shows it; when that window goes, so does the overlay,
// and the next call makes a fresh one.
QPointer<VQWaitView> shared;
}  // namespace

VQWaitView* VQWaitView::sharedInstance() {
  // The static initialiser runs once, so one reset hook is added however often this is called. The
  // hook reads the guarded pointer when it fires: it stops whichever overlay exists then and does
  // nothing when there is none.
  static bool hooked = (VQResetHooks::add([] {
                          if (shared) shared->stop();
                        }),
                        true);
  Q_UNUSED(hooked);
  if (!shared) shared = new VQWaitView;
  return shared;
}

VQWaitView::VQWaitView() {
  setObjectName(QStringLiteral("VQWaitView"));
  setAttribute(Qt::WA_NoMousePropagation);
  contentView_ = new WaitBox(this);
  contentView_->setObjectName(QStringLiteral("contentView"));
  auto* layout = new QVBoxLayout(contentView_);
  layout->setContentsMargins(12, 16, 12, 12);
  layout->setSpacing(10);
  progress_ = new VQSpinner(contentView_);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setFixedSize(36, 36);
  layout->addWidget(progress_, 0, Qt::AlignHCenter);
  tipLabel_ = new QLabel(contentView_);
  tipLabel_->setObjectName(QStringLiteral("tipLabel"));
  tipLabel_->setTextFormat(Qt::PlainText);
  tipLabel_->setAlignment(Qt::AlignCenter);
  QPalette pal = tipLabel_->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  tipLabel_->setPalette(pal);
  QFont font = tipLabel_->font();
  font.setPixelSize(13);
  tipLabel_->setFont(font);
  layout->addWidget(tipLabel_);
  tipLabel_->hide();
  hide();
}

QWidget* VQWaitView::keyContentView() {
  QWidget* window = QApplication::activeWindow();
  if (auto* main = qobject_cast<QMainWindow*>(window))
    if (main->centralWidget()) return main->centralWidget();
  return window;
}

void VQWaitView::start() { present(false, QString()); }
void VQWaitView::start(const QString& tip) { present(true, tip); }

void VQWaitView::present(bool withTip, const QString& tip) {
  tipLabel_->setText(tip);
  tipLabel_->setVisible(withTip);
  progress_->startAnimation();
  QWidget* host = keyContentView();
  // With a tip or the box itself as host, the overlay would become a child of its own child. Such
  // a host is replaced by null.
  if (host == this || isAncestorOf(host)) host = nullptr;
  VQOverlayHost::cover(host, this);
  placeBox();
}

void VQWaitView::stop() {
  progress_->stopAnimation();
  VQOverlayHost::remove(this);
}

bool VQWaitView::isShown() const { return parentWidget() && isVisible(); }

void VQWaitView::placeBox() {
  // isHidden() tells the label's own state. isVisible() would also be false while the overlay is
  // off screen, and the tip would get no room.
  const bool tip = !tipLabel_->isHidden();
  int w = kBoxSide;
  // The 24 is the layout's left and right margin of 12 each. A 60 px tip gives 84, raised to 180;
  // a 200 px tip gives 224, which a 200 px wide overlay cuts to 200 - 20 = 180.
  if (tip) w = qMax(kBoxWithTipWidth, tipLabel_->sizeHint().width() + 24);
  const QSize box(qMin(w, qMax(kBoxSide, width() - 20)), tip ? kBoxSide : 80);
  contentView_->setGeometry(QRect(QPoint((width() - box.width()) / 2, (height() - box.height()) / 2), box));
}

void VQWaitView::resizeEvent(QResizeEvent*) { placeBox(); }

// Apart from its box the overlay is transparent, but it still takes every click meant for the
// window below it.
void VQWaitView::paintEvent(QPaintEvent*) {}
void VQWaitView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void VQWaitView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void VQWaitView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void VQWaitView::wheelEvent(QWheelEvent* event) { event->accept(); }
