#pragma once
// The one place that shows the handshake alerts: each delivered friend-protocol message of the
// signed-in user gives at most one alert, however many friend screens are alive. The contacts
// list, which lives as long as the main window, holds it.

#include <QObject>
#include <QString>

#include <any>
#include <memory>

class VQMessageObject;

class VQFriendAlerts : public QObject {
  Q_OBJECT
 public:
  explicit VQFriendAlerts(QObject* parent = nullptr);
  ~VQFriendAlerts() override;

 private:
  void newReceipt(const std::shared_ptr<VQMessageObject>& message);
};

// The friend-protocol messages one screen sent, each with the target it was sent for, so that a
// receipt or a time-out acts on the user that message went to, whatever the screen did since.
#include <QHash>

#include "VQUserBaseObj.h"

class VQFriendTargets {
 public:
  void sent(const QString& messageId, const VQUserBasePtr& target) {
    if (!messageId.isEmpty()) targets_.insert(messageId, target);
  }
  // The target of a message this screen sent, or null; forgets it.
  VQUserBasePtr take(const QString& messageId) { return targets_.take(messageId); }
  bool contains(const QString& messageId) const { return targets_.contains(messageId); }

 private:
  QHash<QString, VQUserBasePtr> targets_;
};

namespace VQFriendHandshake {
struct Reaction;
// The parts of a reaction that go beyond the screen: the session's blacklist and the local
// relation notice, for the target's id.
void applyShared(const Reaction& reaction, const QString& userId);
// The delivered or timed-out friend message a notification carries; null for any other object.
std::shared_ptr<VQMessageObject> friendMessage(const std::any& object);
}  // namespace VQFriendHandshake
