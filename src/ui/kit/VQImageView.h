#pragma once
// An image view that reports clicks.
//
// Two paths report a click. A left mouse-down sends the view's action to its target at once, on
// every mouse-down, and goes no further. A touch that ends performs the didTouch method on the
// delegate as the delegate is at that moment (queued on the main thread), at most once per second;
// while a touch is down the view dims to half opacity. setDidTouch() takes the delegate *as it is
// when called* as the mouse target, so callers set the delegate first.

#include <QImage>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include "VQScheduler.h"

class VQImageView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QImage image READ image WRITE setImage)

 public:
  // A click method performed on a receiver with the view as argument. It returns false when the
  // receiver is not of the class the method belongs to (the receiver "does not respond").
  using Method = std::function<bool(QObject* receiver, VQImageView* sender)>;

  template <class T>
  static Method method(void (T::*member)(VQImageView*)) {
    return [member](QObject* receiver, VQImageView* sender) {
      T* t = dynamic_cast<T*>(receiver);
      if (!t) return false;
      (t->*member)(sender);
      return true;
    };
  }
  // A method that needs no receiver: it runs whatever the target is.
  static Method handler(std::function<void(VQImageView*)> fn);

  enum class ScaleMode { ProportionallyDown, Proportionally, AxesIndependently };

  explicit VQImageView(QWidget* parent = nullptr);
  // An avatar: side x side, drawn round, its picture scaled to the square along each axis.
  static VQImageView* makeRound(QWidget* parent, const QString& objectName, int side);

  void setDelegate(QObject* delegate) { delegate_ = delegate; }
  QObject* delegate() const { return delegate_; }
  // An empty method is ignored. Otherwise the current delegate becomes the target, the method
  // becomes both the action and the touch method, and press feedback is switched on.
  void setDidTouch(Method method);
  template <class T>
  void setDidTouch(void (T::*member)(VQImageView*)) {
    setDidTouch(method(member));
  }

  void setTarget(QObject* target) { target_ = target; }
  QObject* target() const { return target_; }
  void setAction(Method action) { action_ = std::move(action); }
  template <class T>
  void setAction(void (T::*member)(VQImageView*)) {
    action_ = method(member);
  }

  bool canChange() const { return canChange_; }
  bool changeAlpha() const { return changeAlpha_; }
  bool isAction() const { return isAction_; }
  // A click or touch does something (the view acts as a button).
  bool isClickable() const { return bool(action_) || bool(didTouch_); }
  // Kept for the owner; the view itself never reads them, and enabled does not stop clicks.
  bool selected() const { return selected_; }
  void setSelected(bool selected) { selected_ = selected; }
  bool enabled() const { return enabledFlag_; }
  void setEnabled(bool enabled) { enabledFlag_ = enabled; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // 0: images change plainly; 1: a 2 s cross-fade; 2: a 2 s transition drawn at random from
  // move-in, push, reveal and fade, from the left or the right.
  int animationType() const { return animationType_; }
  void setAnimationType(int type) { animationType_ = type; }
  bool isTransitioning() const { return transition_.state() == QAbstractAnimation::Running; }

  QImage image() const { return image_; }
  void setImage(const QImage& image);

  qreal alphaValue() const { return alpha_; }
  void setAlphaValue(qreal alpha);
  void setCornerRadius(qreal radius);  // > 0 clips the image to a rounded rect
  qreal cornerRadius() const { return cornerRadius_; }
  void setScaleMode(ScaleMode mode);

 protected:
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class Transition { Fade, MoveIn, Push, Reveal };
  void touchBegan();
  void touchEnded();
  void touchCancelled();
  QRectF imageRect(const QImage& image) const;

  bool canChange_ = false;
  bool changeAlpha_ = false;
  bool selected_ = false;
  bool enabledFlag_ = false;
  bool isAction_ = false;
  int animationType_ = 0;
  int tag_ = 0;
  QPointer<QObject> delegate_;
  QPointer<QObject> target_;
  Method action_;
  Method didTouch_;

  QImage image_;
  QImage previous_;
  Transition kind_ = Transition::Fade;
  int direction_ = 1;  // +1: the new image comes from the right, -1: from the left
  QVariantAnimation transition_;
  qreal alpha_ = 1.0;
  qreal cornerRadius_ = 0;
  ScaleMode scaleMode_ = ScaleMode::ProportionallyDown;
};
