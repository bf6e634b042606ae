/*
 * Gives a visible, received, unread message's notice once, using the read flag as guard against
 * repeats.
 */
#include "VQChatReadNotice.h"

bool VQChatReadNotice::sendOnce(const VQMessagePtr& msg) {
  if (!msg || msg->getIsMySend() || msg->isRead().value_or(false) || !msg->isVisible()) return false;
  msg->sendAlreadyReadMsg();
  msg->setIsRead(true);
  if (!msg->messageId().isEmpty()) msg->updateIsRead(msg->readTime(), msg->messageId());
  return true;
}
