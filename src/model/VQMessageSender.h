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
  // Whether the message with that id waits for its receipt with its resend check scheduled. A
  // sender that keeps no such table answers yes: without one, nothing counts as stuck.
  virtual bool isAwaitingReceipt(const QString& messageId) const { return true; }

  // An own message shown "sending" that no resend check will ever settle (an earlier run left it
  // so); one whose file is still going up is not: its upload's answer sends it.
  static bool isStuck(const VQMessageObject& message);
  // The resend a person asks for on the failed icon: a failed or a stuck message only.
  static bool mayResend(const VQMessageObject& message);

  static VQMessageSender* current();
  static void setCurrent(VQMessageSender* sender);
};
