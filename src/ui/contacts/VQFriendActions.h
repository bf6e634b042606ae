#pragma once
// What the friend screens (contacts list, info pane, verification list, search, profile card)
// share when they talk to the service: the receiver of their requests, which ties every friend
// request to the user it was made for and every friend-protocol message to its target, so that
// answers, receipts and time-outs act on the user they concern even after the screen has moved on
// to another one; the add-friend decision; the answers of its requests.
//
// A screen owns one and sends its requests with receiver() as toView, each with its own
// continuation: expect() for an answer the screen reads, sentFor() for a friend action whose
// answer the actions complete for its target. Any failure stops the busy overlay and is told with
// the standard alert.

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

#include "VQFriendAlerts.h"
#include "VQFriendHandshake.h"
#include "VQServerResult.h"
#include "VQUserBaseObj.h"

class VQConnection;
class VQMessageObject;
class VQUserObject;

class VQFriendActions : public QObject, public VQServerResult {
  Q_OBJECT
 public:
  using Answer = std::function<void(const QJsonObject* dict, const QJsonArray* array)>;

  explicit VQFriendActions(QObject* parent);
  ~VQFriendActions() override;

  QObject* receiver() { return this; }
  // The screen's working copy of its target's relation status.
  int friendStatus = 0;

  // The decision opened the conversation (the overlays close themselves).
  std::function<void()> onOpenChat;
  // "friends/attention/add" was answered for target: befriended at once, or a greeting went out.
  std::function<void(const VQUserBasePtr& target, bool befriended)> onAttentionAnswered;
  // One of the answers that send their message ("friends/delete", "friends/blacklist/add",
  // "friends/blacklist/delete") arrived for target and messageId went out.
  std::function<void(VQFriendHandshake::FriendAction action, const VQUserBasePtr& target, const QString& messageId)>
      onMessageAnswered;

  // done with the answer of a request made with receiver(); a failure stops the busy overlay and
  // runs failed (when given). A null request is ignored.
  void expect(const std::shared_ptr<VQConnection>& task, Answer done, std::function<void()> failed = {});
  // The request task asks for action on target: attention runs the attention rule, deleting (505),
  // blacklisting (507) and leaving the blacklist (509) send their message, each to the user it
  // was asked for. A null request is ignored.
  void sentFor(const std::shared_ptr<VQConnection>& task, VQFriendHandshake::FriendAction action,
               const VQUserBasePtr& target);
  // Sends a friend-protocol message to target and remembers it; returns its id.
  QString sendFriendMessage(const VQUserBasePtr& target, int type, const QString& content = QString());
  // The greeting (500) to target, with the localised greeting text; returns its id.
  QString doSayHello(const VQUserBasePtr& target);
  // Friends at once: friendStatus becomes 2, 508 goes to target, and the conversation with target
  // gets the relation notice of status 2; returns the message's id.
  QString doMakeFriend(const VQUserBasePtr& target);
  // The target of a friend message these actions sent, or null; forgotten once asked.
  VQUserBasePtr takeSent(const VQMessageObject& message);

  // The add-friend decision for target, whose status is friendStatus. openChatContent is the
  // content of the placeholder message the opened conversation is handed.
  void runAddFriendDecision(const std::shared_ptr<VQUserObject>& target, bool isBeenBlack,
                            const QString& openChatContent);
  // "VQAlert_SendFilad" when a friend message these actions sent times out.
  void observeOwnTimeouts();

 private:
  void decisionAnswered(VQFriendHandshake::FriendAction action, const VQUserBasePtr& target, const QJsonObject* dict);
  VQFriendTargets sent_;
};
