#include "VQStandInMessageList.h"

#include "VQMainViewController.h"
#include "VQMessageObject.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationNames.h"
#include "VQUserBaseObj.h"

namespace {
VQStandInScreen::Spec listSpec() {
  VQStandInScreen::Spec spec;
  spec.className = QStringLiteral("VQMessageViewController");
  spec.title = QStringLiteral("消息");
  spec.lines = QStringList{QStringLiteral("最近的会话")};
  spec.observes = QStringList{VQNote::kMessageBtnActionNotification, VQNote::kGroupBtnActionNotification,
                   VQNote::kMessageListRefresh, VQNote::kMessageListRefreshLastContent};
  return spec;
}
}  // namespace

VQStandInMessageList::VQStandInMessageList(VQMainViewController* owner, QWidget* parent)
    : VQStandInScreen(listSpec(), parent), owner_(owner) {}

int VQStandInMessageList::unreadTotal() {
  int total = 0;
  for (const auto& chat : VQMessageObject::sharedInstance()->fetchRecentChat()) {
    if (!chat || !chat->user || chat->user->userId == VQSystemAccount::kNewFriend) continue;
    total += chat->user->msgsNew.value_or(0);
  }
  return total;
}

void VQStandInMessageList::recount() {
  if (owner_) owner_->setMsgNewNum(QString::number(unreadTotal()));
}

void VQStandInMessageList::viewDidLoad() {
  VQStandInScreen::viewDidLoad();
  for (const QString& name : {VQNote::kMessageListRefresh, VQNote::xmppNewMsgNotifaction, VQNote::xmppAllMsgNotifaction})
    observe(name, [this](const VQNotification&) { recount(); });
  recount();
}
