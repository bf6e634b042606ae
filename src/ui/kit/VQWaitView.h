#pragma once
// The one busy overlay of the process. start() lays it over the content of the active window,
// where it swallows every click until stop(); the rounded box in its middle holds a spinner and an
// optional one-line tip. There is no nesting: one stop() ends any number of start() calls.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "VQSpinner.h"

class VQWaitView : public QWidget {
  Q_OBJECT
 public:
  static VQWaitView* sharedInstance();

  void start();                    // spinner only
  void start(const QString& tip);  // spinner and tip text
  void stop();

  bool isShown() const;            // attached to a window and visible
  QWidget* contentView() const { return contentView_; }
  VQSpinner* progress() const { return progress_; }
  QLabel* tipLabel() const { return tipLabel_; }

  // Where start() lays the overlay: the central widget of the active window when it is a main
  // window, else the active window itself; null when no window is active.
  static QWidget* keyContentView();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  VQWaitView();
  void present(bool withTip, const QString& tip);
  void placeBox();
  QWidget* contentView_;
  VQSpinner* progress_;
  QLabel* tipLabel_;
};
