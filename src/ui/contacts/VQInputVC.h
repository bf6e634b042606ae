#pragma once
// The one-line text sheet laid over the whole main window: it opens with a text, and Enter hands
// the typed text to its delegate (after the sheet has closed); Cancel closes it without a report.

#include <QPointer>

#include <functional>

#include "VQBaseViewController.h"

class QLineEdit;
class QPushButton;

class VQInputVC : public VQBaseViewController {
  Q_OBJECT
 public:
  using DidTouch = std::function<void(VQInputVC* sheet)>;
  explicit VQInputVC(QWidget* parent = nullptr);

  void setInputText(const QString& text) { inputText_ = text; }
  const QString& inputText() const { return inputText_; }
  void setIndex(int index) { index_ = index; }
  int index() const { return index_; }
  // Performed on the event loop after Enter, while delegate lives.
  void setDidTouch(QObject* delegate, DidTouch didTouch);

  QWidget* contentView() const { return contentView_; }
  QLineEdit* inputView() const { return inputView_; }
  QPushButton* enterBtn() const { return enterBtn_; }
  QPushButton* cancelBtn() const { return cancelBtn_; }

  void enterBtnAction();
  void cancelBtnAction();

 protected:
  void viewDidLoad() override;

 private:
  QWidget* contentView_ = nullptr;
  QLineEdit* inputView_ = nullptr;
  QPushButton* enterBtn_ = nullptr;
  QPushButton* cancelBtn_ = nullptr;
  QString inputText_;
  int index_ = 0;
  QPointer<QObject> delegate_;
  DidTouch didTouch_;
};
