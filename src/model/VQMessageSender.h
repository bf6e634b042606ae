#pragma once
// The store's way to hand a message to the XMPP session (read notices, friend-protocol messages)
// without depending on the session layer. The session installs itself at launch; tests install a
// recording sender. Without one, nothing is sent.

#include <QString>

#include <memory>

class VQMessageObject;

class VQMessageSender {
 public:
  virtual ~VQMessageSender() = default;
  // roomJid is null for a one-to-one message.
  virtual void sendMessage(const std::shared_ptr<VQMessageObject>& message, const QString& roomJid) = 0;
  // True while the sender still awaits the receipt of that message (and resends it by itself).
  virtual bool isAwaitingReceipt(const QString& messageId) const { return false; }

  static VQMessageSender* current();
  static void setCurrent(VQMessageSender* sender);
};
