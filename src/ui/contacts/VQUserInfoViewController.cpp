#include "VQUserInfoViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQFriendActions.h"
#include "VQFriendHandshake.h"
#include "VQImageView.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQServer.h"
#include "VQStyle.h"

namespace {
constexpr int kAvatar = 100;

QString localisedSex(std::optional<int> sex) {
  const QString key = VQFriendHandshake::sexText(sex);
  return key.startsWith(QLatin1String("VQ_")) ? VQConstant::L(key) : key;
}
}  // namespace

VQUserInfoViewController::VQUserInfoViewController(QWidget* parent)
    : VQUserInfoScreen(parent), actions_(new VQFriendActions(this)) {
  setObjectName(QStringLiteral("VQUserInfoViewController"));
  actions_->onOpenChat = [this] { closeBtnAction(); };
}

int VQUserInfoViewController::friendStatus() const { return actions_->friendStatus; }

void VQUserInfoViewController::viewDidLoad() {
  VQUserInfoScreen::viewDidLoad();
  contentView_ = VQStyle::centredPanel(this, QSize(320, 380));

  closeBtn_ = VQContactsHost::makeCloseButton(contentView_);
  connect(closeBtn_, &QPushButton::clicked, this, [this] { closeBtnAction(); });

  auto* column = new QVBoxLayout(contentView_);
  column->setContentsMargins(30, 36, 30, 30);
  column->setSpacing(10);
  headImageView_ = VQImageView::makeRound(contentView_, QStringLiteral("headImageView"), kAvatar);
  column->addWidget(headImageView_, 0, Qt::AlignHCenter);
  name_ = VQStyle::label(contentView_, QStringLiteral("name"), 18, QColor(0x22, 0x22, 0x22));
  sex_ = VQStyle::label(contentView_, QStringLiteral("sex"), 13, QColor(0x88, 0x88, 0x88));
  date_ = VQStyle::label(contentView_, QStringLiteral("date"), 13, QColor(0x88, 0x88, 0x88));
  for (QLabel* l : {name_, sex_, date_}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  column->addStretch();
  sendBtn_ = new VQButton(VQConstant::L(QStringLiteral("VQ_AddFriend")), contentView_);
  sendBtn_->setObjectName(QStringLiteral("sendBtn"));
  sendBtn_->setFixedHeight(36);
  VQStyle::actionButton(sendBtn_);
  connect(sendBtn_, &QPushButton::clicked, this, [this] { sendBtnAction(); });
  column->addWidget(sendBtn_);

  VQNotificationCenter::defaultCenter().addObserver(actions_, VQNote::xmppReceiptNotifaction,
                                                    [this](const VQNotification& n) {
                                                      if (auto m = VQFriendHandshake::friendMessage(n.object)) newReceipt(m);
                                                    });
}

void VQUserInfoViewController::setUser(const std::shared_ptr<VQUserObject>& user) {
  view();
  user_ = user;
  if (!user_) return;
  VQServer& server = VQServer::current();
  server.delHeadImage(user_->userId);
  server.getHeadImageLarge(user_->userId, headImageView_);
  name_->setText(user_->userNickname);
  sex_->setText(localisedSex(user_->sex));
  date_->setText(VQFriendHandshake::birthdayDate(user_->birthday));
  actions_->friendStatus = user_->status.value_or(VQFriendStatus::kNone);
  showAddFriend();
}

void VQUserInfoViewController::showAddFriend() {
  const VQUserPtr& me = VQServer::current().myself();
  sendBtn_->setVisible(!(me && me->userId == user_->userId));
  const QString key = VQFriendHandshake::profileButtonKey(actions_->friendStatus, user_->isBeenBlack.value_or(false));
  if (!key.isEmpty()) sendBtn_->setText(VQConstant::L(key));
  sendBtn_->setAccessibleName(sendBtn_->text());
  sendBtn_->setTextColor(Qt::white);
}

void VQUserInfoViewController::sendBtnAction() {
  actions_->runAddFriendDecision(user_, user_ && user_->isBeenBlack.value_or(false), QString(QLatin1String("")));
}

void VQUserInfoViewController::closeBtnAction() { VQContactsHost::close(this); }

void VQUserInfoViewController::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  actions_->takeSent(*message);
  if (!user_) return;
  const bool addressed = message->toUserId() == user_->userId;
  const auto r = VQFriendHandshake::receiptReaction(VQFriendHandshake::Screen::ProfileCard, message->type(), addressed);
  if (r.targetStatus) user_->status = *r.targetStatus;
  if (r.friendStatus) actions_->friendStatus = *r.friendStatus;
  VQFriendHandshake::applyShared(r, user_->userId);
  if (r.titleSendMessage) sendBtn_->setText(QStringLiteral("发消息"));
}
