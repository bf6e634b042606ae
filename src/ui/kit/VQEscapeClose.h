#pragma once
// Esc closes what the user sees on top: the overlay or secondary window shown last that is still
// visible in the window where the key was pressed. A screen says once how it is closed (usually
// by its own close button, so Esc does exactly what that button does); one application-wide
// filter does the rest. Screens that must not go away on Esc (an incoming call) never register.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;

class VQEscapeClose : public QObject {
  Q_OBJECT
 public:
  // Esc runs close while widget is visible and the newest shown of the registered ones.
  static void install(QWidget* widget, std::function<void()> close);
  // Esc clicks button.
  static void install(QWidget* widget, QAbstractButton* button);
  // Esc clicks the widget's close button, looked up when the key comes: the first visible child
  // button named one of names.
  static void installByName(QWidget* widget, const QStringList& names);

  // What Esc pressed on receiver does: closes the newest visible registered widget of its window
  // and tells whether one was closed.
  static bool escapePressed(QWidget* receiver);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  VQEscapeClose(QWidget* widget, std::function<bool()> close);
  QWidget* widget_;
  std::function<bool()> close_;  // false: nothing to close after all, the key goes on
  quint64 shownOrder_ = 0;
};
