#pragma once
// A spinning busy indicator: twelve spokes whose brightness turns around the centre.

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class VQSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit VQSpinner(QWidget* parent = nullptr);
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  void setColor(const QColor& color);
  QSize sizeHint() const override { return QSize(32, 32); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVariantAnimation animation_;
  QColor color_ = Qt::white;
  int step_ = 0;
};
