/*
 * Shows the contact chosen in the contacts tab and keeps its button in step with the relation. A
 * selection notification replaces userObj_, fills the pane and, for ordinary accounts, asks the
 * server for the profile, which userAnswer() writes in. The button either posts the pair to open
 * the conversation or requests removal from the blacklist; in the latter case the pane changes
 * only when newReceipt() sees the message delivered. Both observers are set up in viewDidLoad(),
 * after the widgets they write to exist.
 */
#include "VQFriendInfoViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "VQButton.h"
#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQFriendActions.h"
#include "VQFriendHandshake.h"
#include "VQImageView.h"
#include "VQMainViewHost.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStyle.h"

namespace {
constexpr int kAvatar = 100;
}

VQFriendInfoViewController::VQFriendInfoViewController(QWidget* parent)
    : VQBaseViewController(parent), actions_(new VQFriendActions(this)) {
  setObjectName(QStringLiteral("VQFriendInfoViewController"));
}

int VQFriendInfoViewController::friendStatus() const { return actions_->friendStatus; }

void VQFriendInfoViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("#VQFriendInfoViewController{background:#FFFFFF;}"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 80, 40, 40);
  column->setSpacing(12);
  headImage_ = VQImageView::makeRound(this, QStringLiteral("headImage"), kAvatar);
  column->addWidget(headImage_, 0, Qt::AlignHCenter);
  name_ = VQStyle::label(this, QStringLiteral("name"), 20, QColor(0x22, 0x22, 0x22));
  sex_ = VQStyle::label(this, QStringLiteral("sex"), 14, QColor(0x88, 0x88, 0x88));
  age_ = VQStyle::label(this, QStringLiteral("age"), 14, QColor(0x88, 0x88, 0x88));
  for (QLabel* l : {name_, sex_, age_}) {
    l->setAlignment(Qt::AlignCenter);
    column->addWidget(l);
  }
  column->addSpacing(20);
  // Named by its title, whichever it shows.
  sendBtn_ = new VQButton(QStringLiteral("发消息"), this);
  sendBtn_->setObjectName(QStringLiteral("sendBtn"));
  sendBtn_->setFixedSize(200, 38);
  VQStyle::actionButton(sendBtn_);
  connect(sendBtn_, &QPushButton::clicked, this, [this] { sendBtnAction(); });
  column->addWidget(sendBtn_, 0, Qt::AlignHCenter);
  column->addStretch();

  // Kept out of the column layout so that it can lie over the details; resizeEvent() therefore has
  // to size it.
  emptyView_ = VQStyle::placeholder(this, VQConstant::L(QStringLiteral("VQEmpty_ChooseContact")));

  observe(VQNote::kMessageCellActionNotification, [this](const VQNotification& n) { messageCellActionNotif(n); });
  VQNotificationCenter::defaultCenter().addObserver(actions_, VQNote::xmppReceiptNotifaction,
                                                    [this](const VQNotification& n) {
                                                      if (auto m = VQFriendHandshake::friendMessage(n.object)) newReceipt(m);
                                                    });
  actions_->observeOwnTimeouts();
}

void VQFriendInfoViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  // A resize can arrive before viewDidLoad() has created the placeholder, hence the null check.
  if (emptyView_) emptyView_->setGeometry(rect());
}

void VQFriendInfoViewController::messageCellActionNotif(const VQNotification& note) {
  const VQMsgAndUserPtr pair = VQSelectionPayload::userObj(note);
  if (!pair || !pair->user) return;
  // Selections of the other tabs are not this pane's.
  const VQMainViewHost* host = VQMainViewHost::current();
  // Returning before userObj_ is replaced keeps the current contact when another tab makes a
  // selection. Without a host the selection is accepted, but the placeholder stays up.
  if (host && host->showType() != VQShowTypeFriend) return;
  if (host) emptyView_->hide();
  userObj_ = pair;
  const VQUserPtr& user = pair->user;
  const bool system = VQFriendHandshake::isSystemAccount(*user);
  // The title must follow the same test as sendBtnAction(), friend or system account, or the
  // button would announce one action and perform the other. The conditional covers the whole
  // "friend || system" expression.
  sendBtn_->setText(user->status.value_or(0) == VQFriendStatus::kFriend || system ? QStringLiteral("发消息")
                                                                                    : QStringLiteral("取消黑名单"));
  sendBtn_->setTextColor(Qt::white);
  // The service's own accounts have no profile to ask for.
  if (!system) {
    // The overlay is started before the request and stopped by userAnswer(), or by expect() when
    // the request fails.
    wait()->start();
    actions_->expect(VQServer::current().getUser(user->userId, actions_),
                     [this](const QJsonObject* dict, const QJsonArray*) { userAnswer(dict); });
  } else {
    // No answer will come to overwrite these labels, so the previous contact's texts must be
    // removed here.
    sex_->clear();
    age_->clear();
  }
  VQServer::current().getHeadImageSmall(user->userId, headImage_);
  name_->setText(user->userNickname);
}

void VQFriendInfoViewController::userAnswer(const QJsonObject* dict) {
  VQUserObject user;
  if (dict) user.getDataFromDict(*dict);
  const QString key = VQFriendHandshake::sexText(user.sex);
  // sexText() mixes localisation keys with literal text, and the prefix tells them apart: "VQ_Man"
  // is looked up, while "--" and the empty text are shown as they are.
  sex_->setText(key.startsWith(QLatin1String("VQ_")) ? VQConstant::L(key) : key);
  age_->setText(VQFriendHandshake::birthdayText(user.birthday));
  wait()->stop();
}

void VQFriendInfoViewController::sendBtnAction() {
  if (!userObj_) return;
  const VQUserPtr& user = userObj_->user;
  if (user->status.value_or(0) == VQFriendStatus::kFriend || VQFriendHandshake::isSystemAccount(*user)) {
    // The whole pair is posted, not just the user, so receivers get the same object the selection
    // delivered.
    VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification, userObj_);
    return;
  }
  // Neither title nor status changes yet. The user is passed along so that the answer sends its
  // 509 to this contact even if another one has been chosen by then.
  actions_->sentFor(VQServer::current().delBlacklist(user->userId, actions_), VQFriendHandshake::FriendAction::RemoveBlacklist,
                    user);
}

void VQFriendInfoViewController::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  // Called for its side effect: the id of a delivered message is forgotten, even when no contact
  // is chosen. The returned target is not needed, since the pane matches by recipient.
  actions_->takeSent(*message);
  if (!userObj_) return;
  const VQUserPtr& user = userObj_->user;
  // A message sent from another screen counts too, as long as it went to the contact shown. For
  // other recipients the reaction comes back empty and the steps below do nothing.
  const bool addressed = message->toUserId() == user->userId;
  const auto r = VQFriendHandshake::receiptReaction(VQFriendHandshake::Screen::InfoPane, message->type(), addressed);
  // Writes into the user object shared through the pair, so sendBtnAction() sees it at once: after
  // a 509 the status is kFriend, the title changes below, and the next click opens the
  // conversation.
  if (r.targetStatus) user->status = *r.targetStatus;
  if (r.friendStatus) actions_->friendStatus = *r.friendStatus;
  VQFriendHandshake::applyShared(r, user->userId);
  if (r.showPlaceholder) {
    emptyView_->show();
    // Showing alone does not change the stacking order; raising puts the placeholder above its
    // sibling widgets.
    emptyView_->raise();
  }
  if (r.titleSendMessage) sendBtn_->setText(QStringLiteral("发消息"));
}
