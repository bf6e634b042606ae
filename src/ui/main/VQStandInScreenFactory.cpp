#include "VQStandInScreenFactory.h"

#include "VQNotificationNames.h"
#include "VQStandInMeetingObject.h"
#include "VQStandInMyGroupInfo.h"
#include "VQStandInScreen.h"
#include "VQStandInUserInfo.h"

namespace {
VQStandInScreen* make(QWidget* parent, const QString& className, const QString& title, const QStringList& observes,
                      bool overlay = false, const QStringList& lines = {}) {
  VQStandInScreen::Spec spec;
  spec.className = className;
  spec.title = title;
  spec.observes = observes;
  spec.overlay = overlay;
  spec.lines = lines;
  return new VQStandInScreen(std::move(spec), parent);
}
}  // namespace

// Each pane observes what its real screen registers for when its view loads.
VQBaseViewController* VQStandInScreenFactory::makeChatViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQChatViewController"), QStringLiteral("聊天"),
              {VQNote::kMessageCellActionNotification, VQNote::xmppNewMsgNotifaction, VQNote::xmppReceiptNotifaction,
               VQNote::xmppSendTimeOutNotifaction, VQNote::MessageReadTypeNotification,
               VQNote::MessageReadTypeReceiptNotification, VQNote::xmppShowMsgNotifaction, VQNote::kIsHideChatVC,
               VQNote::xmppRoomNotifaction});
}

VQBaseViewController* VQStandInScreenFactory::makeFriendViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQFriendViewController"), QStringLiteral("通讯录"), {VQNote::xmppReceiptNotifaction},
              false, {QStringLiteral("好友"), QStringLiteral("黑名单")});
}

VQBaseViewController* VQStandInScreenFactory::makeFriendInfoViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQFriendInfoViewController"), QStringLiteral("好友资料"),
              {VQNote::kMessageCellActionNotification, VQNote::xmppReceiptNotifaction, VQNote::xmppSendTimeOutNotifaction});
}

VQBaseViewController* VQStandInScreenFactory::makeGroupInfoViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQGroupInfoViewController"), QStringLiteral("群组资料"),
              {VQNote::kMessageCellActionNotification, VQNote::kIsHideChatVC});
}

VQBaseViewController* VQStandInScreenFactory::makeNewFriendViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQNewFriendViewController"), QStringLiteral("新的朋友"),
              {VQNote::xmppNewRequestNotifaction, VQNote::xmppReceiptNotifaction, VQNote::xmppSendTimeOutNotifaction});
}

VQBaseViewController* VQStandInScreenFactory::makeMyInfoViewController(QWidget* parent) {
  VQStandInScreen::Spec spec;
  spec.className = QStringLiteral("VQMyInfoViewController");
  spec.title = QStringLiteral("个人资料");
  spec.overlay = true;
  // The main window refreshes the own name and avatar when the editor says it saved.
  spec.actionTitle = QStringLiteral("保存");
  spec.action = [](VQStandInScreen* self) {
    VQNotificationCenter::defaultCenter().post(VQNote::kUpdateUserNotifaction, static_cast<QObject*>(self));
  };
  return new VQStandInScreen(std::move(spec), parent);
}

VQBaseViewController* VQStandInScreenFactory::makeSearchUserListVC(QWidget* parent) {
  return make(parent, QStringLiteral("VQSearchUserListVC"), QStringLiteral("查找用户"), {}, true);
}

VQBaseViewController* VQStandInScreenFactory::makeCreateGroupViewController(QWidget* parent) {
  return make(parent, QStringLiteral("VQCreateGroupViewController"), QStringLiteral("创建群组"), {}, true);
}

VQUserInfoScreen* VQStandInScreenFactory::makeUserInfoViewController(QWidget* parent) {
  return new VQStandInUserInfo(parent);
}

VQMyGroupInfoScreen* VQStandInScreenFactory::makeMyGroupInfoVC(QWidget* parent) { return new VQStandInMyGroupInfo(parent); }

VQBaseViewController* VQStandInScreenFactory::makeFaceViewController(QWidget* parent) {
  return make(parent, QStringLiteral("FaceViewController"), QStringLiteral("表情"), {});
}

QObject* VQStandInScreenFactory::makeMeetingObject(QObject* parent) { return new VQStandInMeetingObject(parent); }

VQStandInScreenFactory::VQStandInScreenFactory() { installAsDefault(); }

void VQStandInScreenFactory::installAsDefault() {
  // One shared set for the whole run, made on first need; its own construction comes back here.
  static VQStandInScreenFactory* shared = nullptr;
  static bool making = false;
  if (shared || making) return;
  making = true;
  shared = new VQStandInScreenFactory;
  VQScreenFactory::setDefault(shared);
}
