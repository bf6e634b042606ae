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

void VQAlertPresenter::showAlert(const QString& text) { showAlert(text, {kOk}, nullptr); }

void VQAlertPresenter::showAlert(const QString& text, const QStringList& buttons, std::function<void(int)> done) {
  queue_.push_back({text, buttons.isEmpty() ? QStringList{kOk} : buttons, std::move(done)});
  if (!box_) showNext();
}

void VQAlertPresenter::showNext() {
  if (box_ || queue_.empty()) return;
  Alert alert = std::move(queue_.front());
  queue_.pop_front();

  QWidget* window = window_ ? window_.data() : QApplication::activeWindow();
  auto* box = new QMessageBox(window);
  box->setObjectName(QStringLiteral("VQAlert"));
  box->setIcon(QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);  // texts come from servers and peers
  box->setText(alert.text);
  box->setWindowModality(Qt::WindowModal);
  QList<QAbstractButton*> buttons;
  for (int i = 0; i < alert.buttons.size(); ++i)
    buttons << box->addButton(alert.buttons.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
  box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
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
