/*
 * Carries out the add-friend button's decision and follows it through to the friend message it
 * leads to. runAddFriendDecision picks one step from the blacklist flag and friendStatus; a step
 * that needs the server goes through sentFor, and its answer arrives in decisionAnswered, which
 * sends the matching message. sendFriendMessage files each message in sent_ under its id, so that
 * a later timeout can be told apart from those of other senders. friendStatus is shared state: it
 * steers the decision and is changed by doMakeFriend.
 */
#include "VQFriendActions.h"

#include "VQConnection.h"
#include "VQConstant.h"
#include "VQContactsHost.h"
#include "VQFriendHandshake.h"
#include "VQMessageObject.h"
#include "VQMsgAndUserObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQServer.h"
#include "VQUserObject.h"
#include "VQWaitView.h"

namespace T = VQAddFriendMsgType;

VQFriendActions::VQFriendActions(QObject* parent) : QObject(parent) {}

VQFriendActions::~VQFriendActions() {
  VQNotificationCenter::defaultCenter().removeObserver(this);
}

void VQFriendActions::expect(const std::shared_ptr<VQConnection>& task, Answer done, std::function<void()> failed) {
  // Without a task neither callback runs.
  if (!task) return;
  task->then([done = std::move(done), failed = std::move(failed)](const VQApiAnswer& a) {
    if (a.succeeded()) {
      if (done) done(a.dict, a.array);
      return;
    }
    // Only a failure stops the wait view here; after a success that is left to done. The
    // connection is asked to show the alerts, so failed has only its own state to undo.
    VQWaitView::sharedInstance()->stop();
    if (failed) failed();
  }, VQConnection::FailureAlert::Shown, VQConnection::NetworkAlert::Shown);
}

void VQFriendActions::sentFor(const std::shared_ptr<VQConnection>& task, VQFriendHandshake::FriendAction action,
                              const VQUserBasePtr& target) {
  if (!task) return;
  // No failure callback is passed: a refused request sends no message and leaves friendStatus
  // alone.
  expect(task, [this, action, target](const QJsonObject* dict, const QJsonArray*) { decisionAnswered(action, target, dict); });
}

QString VQFriendActions::sendFriendMessage(const VQUserBasePtr& target, int type, const QString& content) {
  if (!target) return {};
  const QString id = target->doSendMsg(type, content);
  // The id exists only once the message is sent, so the target is filed afterwards.
  sent_.sent(id, target);
  return id;
}

QString VQFriendActions::doSayHello(const VQUserBasePtr& target) {
  return sendFriendMessage(target, T::kSayHello, VQConstant::L(QStringLiteral("VQUserInfoVC_Hello")));
}

QString VQFriendActions::doMakeFriend(const VQUserBasePtr& target) {
  if (!target) return {};
  // The status changes without waiting for delivery, so the next decision already counts the
  // target as a friend.
  friendStatus = VQFriendStatus::kFriend;
  const QString id = sendFriendMessage(target, T::kAddFriend);
  VQMessageObject::msgWithFriendStatus(target->userId, VQFriendStatus::kFriend);
  return id;
}

VQUserBasePtr VQFriendActions::takeSent(const VQMessageObject& message) { return sent_.take(message.messageId()); }

void VQFriendActions::runAddFriendDecision(const std::shared_ptr<VQUserObject>& target, bool isBeenBlack,
                                           const QString& openChatContent) {
  using VQFriendHandshake::Decision;
  if (!target) return;
  // One run takes one step. Taking someone off the blacklist, for instance, does not go on to add
  // them; that needs another run.
  switch (VQFriendHandshake::addFriendDecision(isBeenBlack, friendStatus)) {
    case Decision::AlertBlacklisted:
      VQContactsHost::alertKey(QStringLiteral("TO_BLACKLIST"));
      break;
    case Decision::RemoveFromBlacklist:
      sentFor(VQServer::current().delBlacklist(target->userId, this), VQFriendHandshake::FriendAction::RemoveBlacklist, target);
      break;
    case Decision::AddAttention:
      sentFor(VQServer::current().addAttention(target->userId, this), VQFriendHandshake::FriendAction::AddAttention, target);
      break;
    case Decision::OpenChat: {
      // The friend is stored before the notification asks for the chat, and onOpenChat comes last,
      // when the chat has been requested.
      VQFriendHandshake::storeFriendNarrowly(*target);
      auto message = std::make_shared<VQMessageObject>();
      message->setContent(openChatContent);
      VQNotificationCenter::defaultCenter().post(VQNote::kFriendSendMessageBtnActionNotification,
                                                 VQMsgAndUserObject::unionWithMessage(message, target));
      if (onOpenChat) onOpenChat();
      break;
    }
    case Decision::Nothing:
      break;
  }
}

void VQFriendActions::decisionAnswered(VQFriendHandshake::FriendAction action, const VQUserBasePtr& target,
                                       const QJsonObject* dict) {
  if (action == VQFriendHandshake::FriendAction::AddAttention) {
    // The answer's type decides between the two messages: befriended sends kAddFriend and sets the
    // status, anything else only says hello and leaves friendStatus as it was.
    const bool befriended = VQFriendHandshake::attentionMessage(VQFriendHandshake::answerType(dict)) == T::kAddFriend;
    if (befriended)
      doMakeFriend(target);
    else
      doSayHello(target);
    if (onAttentionAnswered && target) onAttentionAnswered(target, befriended);
    return;
  }
  // A type of 0 means that the action has no message to send, and onMessageAnswered is not called
  // either.
  if (const int type = VQFriendHandshake::messageAfterAnswer(action)) {
    const QString id = sendFriendMessage(target, type);
    if (onMessageAnswered && target) onMessageAnswered(action, target, id);
  }
}

void VQFriendActions::observeOwnTimeouts() {
  VQNotificationCenter::defaultCenter().addObserver(this, VQNote::xmppSendTimeOutNotifaction,
                                                    [this](const VQNotification& n) {
                                                      const auto message = VQFriendHandshake::friendMessage(n.object);
                                                      // The alert needs a friend message whose id is filed
                                                      // in sent_; timeouts of other messages pass without
                                                      // one. The destructor takes this observer off again.
                                                      if (message && takeSent(*message))
                                                        VQContactsHost::alertKey(QStringLiteral("VQAlert_SendFilad"));
                                                    });
}
