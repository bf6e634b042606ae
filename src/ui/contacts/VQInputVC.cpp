/*
 * Lays out a sheet with one text field and two buttons and reports the text through a callback.
 * viewDidLoad builds the widgets and routes enterBtn_ and the Return key to the same
 * enterBtnAction, which stores the text, queues the callback on the delegate and closes the sheet.
 * cancelBtnAction just closes, so inputText_ keeps the text it was given.
 */
#include "VQInputVC.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQContactsHost.h"
#include "VQStyle.h"

VQInputVC::VQInputVC(QWidget* parent) : VQBaseViewController(parent) { setObjectName(QStringLiteral("VQInputVC")); }

// Both parts are needed: with a null delegate or an empty function, Enter still stores the text
// and closes the sheet but calls nothing.
void VQInputVC::setDidTouch(QObject* delegate, DidTouch didTouch) {
  delegate_ = delegate;
  didTouch_ = std::move(didTouch);
}

void VQInputVC::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(320, 150));
  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(0, 20, 0, 0);
  column->setSpacing(0);
  inputView_ = new QLineEdit(contentView_);
  inputView_->setObjectName(QStringLiteral("inputView"));
  inputView_->setAccessibleName(QStringLiteral("输入"));
  // The text is copied into the field once, so setInputText has to come before the view loads.
  inputView_->setText(inputText_);
  inputView_->setFixedHeight(34);
  auto* field = new QHBoxLayout;
  field->setContentsMargins(20, 0, 20, 20);
  field->addWidget(inputView_);
  column->addLayout(field);
  auto line = [this](const QString& name) {
    auto* l = new QWidget(contentView_);
    l->setObjectName(name);
    l->setAttribute(Qt::WA_StyledBackground);
    l->setStyleSheet(QStringLiteral("background:rgb(230,230,230);"));
    return l;
  };
  QWidget* line1 = line(QStringLiteral("lineView1"));
  line1->setFixedHeight(1);
  column->addWidget(line1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(0);
  cancelBtn_ = new QPushButton(QStringLiteral("取消"), contentView_);
  cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
  enterBtn_ = new QPushButton(QStringLiteral("确定"), contentView_);
  enterBtn_->setObjectName(QStringLiteral("enterBtn"));
  for (QPushButton* b : {cancelBtn_, enterBtn_}) {
    b->setFlat(true);
    b->setFixedHeight(44);
    b->setAccessibleName(b->text());
  }
  enterBtn_->setStyleSheet(QStringLiteral("color:%1;").arg(VQStyle::css(VQStyle::kBrandBlue)));
  QWidget* line2 = line(QStringLiteral("lineView2"));
  line2->setFixedWidth(1);
  // Equal stretch gives both buttons the same width, with the 1-pixel line between them.
  buttons->addWidget(cancelBtn_, 1);
  buttons->addWidget(line2);
  buttons->addWidget(enterBtn_, 1);
  column->addLayout(buttons);
  connect(enterBtn_, &QPushButton::clicked, this, [this] { enterBtnAction(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelBtnAction(); });
  connect(inputView_, &QLineEdit::returnPressed, this, [this] { enterBtnAction(); });
}

void VQInputVC::enterBtnAction() {
  inputText_ = inputView_->text();
  if (delegate_ && didTouch_) {
    // The callback runs after the close below, when the sheet may be gone, so it checks a
    // QPointer. delegate_ is the context object: Qt drops the queued call if it dies first.
    QPointer<VQInputVC> self(this);
    QMetaObject::invokeMethod(
        delegate_, [self, delegate = delegate_, didTouch = didTouch_] {
          if (self && delegate) didTouch(self);
        },
        Qt::QueuedConnection);
  }
  VQContactsHost::close(this);
}

void VQInputVC::cancelBtnAction() { VQContactsHost::close(this); }
