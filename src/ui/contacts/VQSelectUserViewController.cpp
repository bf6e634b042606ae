#include "VQSelectUserViewController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQContactsHost.h"
#include "VQImageView.h"
#include "VQServer.h"
#include "VQStyle.h"

namespace {
constexpr int kRowHeight = 70;
constexpr int kAvatar = 46;
}  // namespace

VQSelectUserCell::VQSelectUserCell(QWidget* parent) : VQTableRowView(parent) {
  setObjectName(QStringLiteral("VQSelectUserCell"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(12);
  headImageView_ = VQImageView::makeRound(this, QStringLiteral("headImageView"), kAvatar);
  name_ = VQStyle::label(this, QStringLiteral("name"), 14, QColor(0x33, 0x33, 0x33));
  selectBtn_ = new QCheckBox(this);
  selectBtn_->setObjectName(QStringLiteral("selectBtn"));
  connect(selectBtn_, &QCheckBox::clicked, this, [this] { selectBtnAction(); });
  row->addWidget(headImageView_);
  row->addWidget(name_, 1);
  row->addWidget(selectBtn_);
}

void VQSelectUserCell::setUser(const VQUserPtr& user) {
  user_ = user;
  VQServer::current().getHeadImageSmall(user->userId, headImageView_);
  name_->setText(user->userNickname);
  selectBtn_->setAccessibleName(user->userNickname);
  setAccessibleName(user->userNickname);
  const QSignalBlocker block(selectBtn_);
  selectBtn_->setChecked(isSelect_);
}

void VQSelectUserCell::mouseReleaseEvent(QMouseEvent* event) {
  VQTableRowView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->pos())) selectBtn_->click();
}

void VQSelectUserCell::selectBtnAction() {
  if (delegate_) delegate_->selectUserCell(this, selectBtn_->isChecked());
}

VQSelectUserViewController::VQSelectUserViewController(QWidget* parent) : VQUserPickerScreen(parent) {
  setObjectName(QStringLiteral("VQSelectUserViewController"));
}

void VQSelectUserViewController::setDidSelect(QObject* delegate, DidSelect didSelect) {
  delegate_ = delegate;
  hasDelegate_ = delegate != nullptr;
  didSelect_ = std::move(didSelect);
}

void VQSelectUserViewController::present(QWidget* host) { VQContactsHost::present(host, this); }

void VQSelectUserViewController::viewDidLoad() {
  VQUserPickerScreen::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(380, 500));

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(0, 12, 0, 12);
  auto* title = VQStyle::label(contentView_, QStringLiteral("titleLabel"), 15, QColor(0x33, 0x33, 0x33));
  title->setText(QStringLiteral("选择联系人"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);

  tableView_ = new VQRowTable(contentView_);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setRowHeight(kRowHeight);
  tableView_->setFrameShape(QFrame::NoFrame);
  column->addWidget(tableView_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(16, 8, 16, 0);
  cancelBtn_ = new VQButton(QStringLiteral("取消"), contentView_);
  cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
  cancelBtn_->setAccessibleName(cancelBtn_->text());
  cancelBtn_->setFixedSize(100, 32);
  okBtn_ = new VQButton(QStringLiteral("确定"), contentView_);
  okBtn_->setObjectName(QStringLiteral("okBtn"));
  okBtn_->setAccessibleName(okBtn_->text());
  okBtn_->setFixedSize(100, 32);
  VQStyle::actionButton(okBtn_);
  buttons->addStretch();
  buttons->addWidget(cancelBtn_);
  buttons->addWidget(okBtn_);
  column->addLayout(buttons);
  connect(okBtn_, &QPushButton::clicked, this, [this] { okBtnAction(); });
  connect(cancelBtn_, &QPushButton::clicked, this, [this] { cancelBtnAction(); });

  array_ = VQUserObject::sharedInstance()->fetchAllUserFromLocal();
  if (isShowMySelf_) {
    auto me = std::make_shared<VQUserObject>();
    if (const VQUserPtr& myself = VQServer::current().myself()) {
      me->userId = myself->userId;
      me->userNickname = myself->userNickname;
    }
    array_.insert(array_.begin(), me);
  }
  tableView_->setDataSource(this);
}

QString VQSelectUserViewController::keyForRow(int row) const { return array_.at(size_t(row))->userId; }

VQTableRowView* VQSelectUserViewController::makeRowView(QWidget* parent) {
  auto* cell = new VQSelectUserCell(parent);
  cell->setDrawsSelection(false);
  return cell;
}

void VQSelectUserViewController::fillRowView(VQTableRowView* view, int row) {
  auto* cell = static_cast<VQSelectUserCell*>(view);
  cell->setDelegate(this);
  const VQUserPtr& user = array_.at(size_t(row));
  bool selected = false;
  for (const VQUserPtr& chosen : selectArray_)
    if (chosen->userId == user->userId) selected = true;
  // Before the user: the fill reads it, so a reused row shows its own state.
  cell->setIsSelect(selected);
  cell->setUser(user);
}

void VQSelectUserViewController::selectUserCell(VQSelectUserCell* cell, bool isSelect) {
  const VQUserPtr& user = cell->user();
  if (!user) return;
  auto same = [&](const VQUserPtr& u) { return u->userId == user->userId; };
  if (isSelect) {
    // One entry per user, however often the box is clicked.
    if (std::none_of(selectArray_.begin(), selectArray_.end(), same)) selectArray_.push_back(user);
    return;
  }
  const auto it = std::find_if(selectArray_.begin(), selectArray_.end(), same);
  if (it != selectArray_.end()) selectArray_.erase(it);
}

void VQSelectUserViewController::okBtnAction() {
  VQContactsHost::close(this);
  if (hasDelegate_ && delegate_ && didSelect_) didSelect_(this);
}

void VQSelectUserViewController::cancelBtnAction() { VQContactsHost::close(this); }
