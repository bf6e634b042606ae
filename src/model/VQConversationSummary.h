#pragma once
// The conversation summary: each peer's "friend" row carries the last line, its type and send
// time, and the unread count, which the conversation list shows; and the tips that are stored,
// summed up and announced at once.

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class VQMessageObject;
class VQMsgAndUserObject;

class VQConversationSummary {
 public:
  // Writes m as the summary of its conversation; 1 counts it unread, -1 uncounts one, 0 leaves
  // the count. Mine, the open conversation's and meeting invites never count. Kinds that are not
  // shown (and are no friend-protocol message) leave the summary alone.
  static void updateLastSend(VQMessageObject& m, int unreadDelta);
  static bool clearUnread(const QString& peerId);
  // The conversations with a summary, pinned first, then newest first.
  static std::vector<std::shared_ptr<VQMsgAndUserObject>> recentChat();
  static std::vector<std::shared_ptr<VQMsgAndUserObject>> recentChatPage(int page);
  // The unread counts of the conversations recentChat lists, the new-friend row left out: of all
  // of them (only the non-zero ones), and of one (0 when it is not listed).
  static QHash<QString, int> unreadCounts();
  static int unreadCount(const QString& peerId);

  // A relation-change tip in peerId's conversation (mine, already read).
  static void storeFriendStatusTip(const QString& peerId, int status);
  // m (401-403) becomes a group-file tip in its room (objectId).
  static void storeGroupFileTip(VQMessageObject& m);
};
