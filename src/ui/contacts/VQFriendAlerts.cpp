/*
 * Turns delivery receipts of friend-protocol messages into alerts, and carries out the parts of a
 * reaction that reach beyond one screen. The observer set in the constructor filters with
 * friendMessage(), and newReceipt() shows the text that receiptAlertKey() picks.
 */
#include "VQFriendAlerts.h"

#include "VQContactsHost.h"
#include "VQFriendHandshake.h"
#include "VQMessageObject.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQReceiptAlerts.h"
#include "VQXMPP.h"

VQFriendAlerts::VQFriendAlerts(QObject* parent) : QObject(parent) {
  VQNotificationCenter::defaultCenter().addObserver(this, VQNote::xmppReceiptNotifaction, [this](const VQNotification& n) {
    if (auto message = VQFriendHandshake::friendMessage(n.object)) newReceipt(message);
  });
}

// The observer's lambda captures this, so it must be gone before the object is.
VQFriendAlerts::~VQFriendAlerts() { VQNotificationCenter::defaultCenter().removeObserver(this); }

void VQFriendAlerts::newReceipt(const std::shared_ptr<VQMessageObject>& message) {
  VQReceiptAlerts::showOnce(
      *message, VQFriendHandshake::receiptAlertKey(message->type(), VQFriendHandshake::signedInAsSpecialAccount()));
}

namespace VQFriendHandshake {

void applyShared(const Reaction& reaction, const QString& userId) {
  if (reaction.blacklist > 0) VQXMPP::sharedInstance().addToBlackList(userId);
  if (reaction.blacklist < 0) VQXMPP::sharedInstance().removeFromBlackList(userId);
  // Tests whether tip is set, not its value, so a notice of status kNone is written too.
  if (reaction.tip) VQMessageObject::msgWithFriendStatus(userId, *reaction.tip);
}

std::shared_ptr<VQMessageObject> friendMessage(const std::any& object) {
  // The pointer form of any_cast yields null on another type instead of throwing.
  const auto* message = std::any_cast<std::shared_ptr<VQMessageObject>>(&object);
  if (!message || !*message || !(*message)->isAddFriendMsg()) return nullptr;
  return *message;
}

}  // namespace VQFriendHandshake
