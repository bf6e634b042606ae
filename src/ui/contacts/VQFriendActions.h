#pragma once
// What the friend screens (contacts list, info pane, verification list, search, profile card)
// share when they talk to the service: the receiver of their requests, which ties every friend
// request to the user it was made for and every friend-protocol message to its target, so that
// answers, receipts and time-outs act on the user they concern even after the screen has moved on
// to another one; the add-friend decision; the answers of its requests.
//
// A screen owns one and sends its requests with receiver() as toView. Answers the actions do not
// handle themselves go to onAnswer; any failure stops the busy overlay and leaves the standard
// alert to the API client.

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

#include "VQFriendAlerts.h"
#include "VQServerResult.h"
#include "VQUserBaseObj.h"

class VQConnection;
class VQMessageObject;
class VQUserObject;

class VQFriendActions : public QObject, public VQServerResult {
  Q_OBJECT
 public:
  using Answer = std::function<void(VQConnection* task, const QJsonObject* dict, const QJsonArray* array)>;

  explicit VQFriendActions(QObject* parent);
  ~VQFriendActions() override;

  QObject* receiver() { return this; }
  // The screen's working copy of its target's relation status.
  int friendStatus = 0;
  // Off for the verification list, whose own pass rule answers "friends/attention/add".
  bool attentionRule = true;

  Answer onAnswer;
  std::function<void(VQConnection* task)> onFailure;
  // The decision opened the conversation (the overlays close themselves).
  std::function<void()> onOpenChat;

  // Remembers which user a request was sent for (a null request is ignored).
  void sentFor(const std::shared_ptr<VQConnection>& task, const VQUserBasePtr& target);
  // The user a request was sent for, forgotten once asked; null for a request of another kind.
  VQUserBasePtr takeTarget(VQConnection* task);
  // Sends a friend-protocol message to target and remembers it; returns its id.
  QString sendFriendMessage(const VQUserBasePtr& target, int type, const QString& content = QString());
  // The target of a friend message these actions sent, or null; forgotten once asked.
  VQUserBasePtr takeSent(const VQMessageObject& message);

  // The add-friend decision for target, whose status is friendStatus. openChatContent is the
  // content of the placeholder message the opened conversation is handed.
  void runAddFriendDecision(const std::shared_ptr<VQUserObject>& target, bool isBeenBlack,
                            const QString& openChatContent);
  // "friends/attention/add" runs the attention rule (unless attentionRule is off) and the friend
  // actions send their message ("friends/delete" 505, "friends/blacklist/add" 507,
  // "friends/blacklist/delete" 509), each to the user it was asked for. True when handled.
  bool handleDecisionAnswer(VQConnection* task, const QJsonObject* dict);
  // "VQAlert_SendFilad" when a friend message these actions sent times out.
  void observeOwnTimeouts();

  // VQServerResult
  void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray* array) override;
  int didServerResultFailed(VQConnection* task, const QJsonObject* dict) override;
  int didServerConnectError(VQConnection* task, const VQConnection::Error& error) override;

 private:
  QHash<const VQConnection*, VQUserBasePtr> requests_;
  VQFriendTargets sent_;
};
