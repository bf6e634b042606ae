#pragma once
// Alerts as window-modal boxes on the main window (warnings, successes and questions). One box at a time: an alert raised
// while a box is up waits its turn, in order. Nothing blocks: a box is opened and the call returns.

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>

#include "VQAlertService.h"

class VQAlertPresenter : public QObject, public VQAlertService {
  Q_OBJECT
 public:
  // Boxes go on window; with none (or once it is gone), on the active window.
  explicit VQAlertPresenter(QWidget* window = nullptr, QObject* parent = nullptr);
  ~VQAlertPresenter() override;

  void setWindow(QWidget* window) { window_ = window; }

  // One "确定" button.
  void showAlert(const QString& text) override;
  // The buttons in order, the first the default; done gets the index of the button pressed.
  void showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) override;
  // The information icon.
  void showInformation(const QString& text) override;
  // The question icon; the last button is the default.
  void ask(const QString& text, const QStringList& buttons, std::function<void(int)> done) override;

  // Alert texts often carry a server's words: what a box shows of one is bounded, so no answer
  // can make a box larger than the screen or stall the window laying it out.
  static constexpr int kMaxTextChars = 300;
  static constexpr int kMaxTextLines = 8;
  static constexpr int kMaxUnbrokenRun = 40;
  // text as a box shows it: at most kMaxTextLines lines and kMaxTextChars characters, with an
  // ellipsis where it was cut, and a break chance in every run of more than kMaxUnbrokenRun
  // characters without a space.
  static QString boundedText(const QString& text);

  QMessageBox* currentBox() const { return box_; }
  int queuedCount() const { return int(queue_.size()); }

 private:
  struct Alert {
    QString text;
    QStringList buttons;
    std::function<void(int)> done;
    Kind kind = Kind::Warning;
  };
  void enqueue(Alert alert);
  void showNext();
  void boxClosed(QMessageBox* box);

  QPointer<QWidget> window_;
  QPointer<QMessageBox> box_;
  std::deque<Alert> queue_;
};
