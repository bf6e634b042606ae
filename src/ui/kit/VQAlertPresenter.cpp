#include "VQAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace {
const QString kOk = QStringLiteral("确定");
}

VQAlertPresenter::VQAlertPresenter(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

VQAlertPresenter::~VQAlertPresenter() {
  if (box_) {
    box_->disconnect(this);
    delete box_;
  }
}

QString VQAlertPresenter::boundedText(const QString& text) {
  // Looks at no more of the text than it can show, however long the text is.
  QString shown = text.left(kMaxTextChars);
  bool cut = shown.size() < text.size();
  int lineEnd = -1;
  for (int line = 0; line < kMaxTextLines; ++line) {
    lineEnd = shown.indexOf(QLatin1Char('\n'), lineEnd + 1);
    if (lineEnd < 0) break;
  }
  if (lineEnd >= 0) {
    shown.truncate(lineEnd);
    cut = true;
  }
  // A surrogate pair is never split.
  if (cut && !shown.isEmpty() && shown.at(shown.size() - 1).isHighSurrogate()) shown.chop(1);
  if (cut) shown += QChar(0x2026);
  // A box wraps only where a line may break: a long run without a space gets break chances
  // (zero-width spaces), or one word of a server's would make the box wider than the screen.
  QString wrapped;
  wrapped.reserve(shown.size() + shown.size() / kMaxUnbrokenRun);
  int run = 0;
  for (int i = 0; i < shown.size(); ++i) {
    const QChar c = shown.at(i);
    run = c.isSpace() ? 0 : run + 1;
    if (run > kMaxUnbrokenRun && !c.isLowSurrogate()) {
      wrapped += QChar(0x200B);
      run = 1;
    }
    wrapped += c;
  }
  return wrapped;
}

void VQAlertPresenter::showAlert(const QString& text) { showAlert(text, {kOk}, nullptr); }

void VQAlertPresenter::showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) {
  enqueue({text, buttons, std::move(done), Kind::Warning});
}

void VQAlertPresenter::showInformation(const QString& text) { enqueue({text, {kOk}, nullptr, Kind::Information}); }

void VQAlertPresenter::ask(const QString& text, const QStringList& buttons, std::function<void(int)> done) {
  enqueue({text, buttons, std::move(done), Kind::Question});
}

void VQAlertPresenter::enqueue(Alert alert) {
  if (alert.buttons.isEmpty()) alert.buttons = QStringList{kOk};
  queue_.push_back(std::move(alert));
  if (!box_) showNext();
}

void VQAlertPresenter::showNext() {
  if (box_ || queue_.empty()) return;
  Alert alert = std::move(queue_.front());
  queue_.pop_front();

  QWidget* window = window_ ? window_.data() : QApplication::activeWindow();
  auto* box = new QMessageBox(window);
  box->setObjectName(QStringLiteral("VQAlert"));
  box->setIcon(alert.kind == Kind::Information ? QMessageBox::Information
               : alert.kind == Kind::Question  ? QMessageBox::Question
                                               : QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);  // texts come from servers and peers
  box->setText(boundedText(alert.text));
  box->setWindowModality(Qt::WindowModal);
  QList<QAbstractButton*> buttons;
  for (int i = 0; i < alert.buttons.size(); ++i)
    buttons << box->addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
  // A question defaults to its cancel: a stray Return never destroys anything.
  box->setDefaultButton(qobject_cast<QPushButton*>(alert.kind == Kind::Question ? buttons.last() : buttons.first()));
  box->setEscapeButton(buttons.last());
  box_ = box;

  auto done = std::make_shared<std::function<void(int)>>(std::move(alert.done));
  connect(box, &QDialog::finished, this, [this, box, buttons, done] {
    // Closing the box by its window counts as the last button, the escape one.
    int index = int(buttons.indexOf(box->clickedButton()));
    if (index < 0) index = int(buttons.size()) - 1;
    // The box still counts as shown while done runs, so an alert it raises queues behind the rest.
    if (*done) (*done)(index);
    boxClosed(box);
    showNext();
  });
  // A box that goes away without an answer (its window closed) still lets the next one through.
  // Its window may be in the middle of going away: the next box waits until that is over.
  connect(box, &QObject::destroyed, this, [this] {
    box_ = nullptr;
    QMetaObject::invokeMethod(this, &VQAlertPresenter::showNext, Qt::QueuedConnection);
  });
  box->open();
}

void VQAlertPresenter::boxClosed(QMessageBox* box) {
  box->disconnect(this);
  box->deleteLater();
  if (box_ == box) box_ = nullptr;
}
