/*
 * Keeps the installed sender as a plain pointer it never deletes, and judges from send state and
 * awaited receipts whether a message may be resent.
 */
#include "VQMessageSender.h"

#include "VQMessageObject.h"

namespace {
VQMessageSender* installed = nullptr;
}

VQMessageSender* VQMessageSender::current() { return installed; }
void VQMessageSender::setCurrent(VQMessageSender* sender) { installed = sender; }

bool VQMessageSender::isStuck(const VQMessageObject& message) {
  if (!installed || !message.getIsMySend()) return false;
  if (message.isSend().value_or(VQSendState::kDelivered) != VQSendState::kSending) return false;
  // An unset upload flag counts as not uploaded, so a message with a file name is not stuck before
  // its upload is recorded.
  if (!message.isUpload().value_or(false) && !message.fileName().isEmpty()) return false;
  return !installed->isAwaitingReceipt(message.messageId());
}

bool VQMessageSender::mayResend(const VQMessageObject& message) {
  return message.isSend().value_or(VQSendState::kDelivered) == VQSendState::kFailed || isStuck(message);
}
