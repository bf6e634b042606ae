#pragma once
// The conversation list without its widgets: the rows the middle pane shows (the recent
// conversations, or one of the group sub-lists), each addressed by its key: the peer's user id, or
// the room's XMPP JID (a group row's server room id is its roomId). A row number is only where a
// row stands at one moment; menus, clicks and answers keep the key and look the row up when they
// act, so a row that moved in between is never mistaken for another.
//
// It also keeps the unread total of the conversations (the new-friend row left out) whatever rows
// are shown. A full read of the recent conversations sets it; a live message corrects it from its
// own conversation's stored row, so no single message re-reads the whole list.

#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

#include "VQMsgAndUserObject.h"

class VQConversationList : public QObject {
  Q_OBJECT
 public:
  explicit VQConversationList(QObject* parent = nullptr);

  // ---- rows ----
  const std::vector<VQMsgAndUserPtr>& rows() const { return rows_; }
  int count() const { return int(rows_.size()); }
  // The row at a position, null outside the list.
  VQMsgAndUserPtr at(int row) const;
  // The key of a row (its user id or room JID), null outside the list.
  QString keyAt(int row) const;
  static QString keyOf(const VQMsgAndUserPtr& pair);
  int rowOf(const QString& key) const;
  VQMsgAndUserPtr find(const QString& key) const;

  // Replaces every row (no unread total is read from them: see loadRecentChats).
  void setRows(std::vector<VQMsgAndUserPtr> rows);
  void append(std::vector<VQMsgAndUserPtr> rows);
  void clear() { setRows({}); }
  // Puts pair first; a row with the same key leaves its old place.
  void putFirst(const VQMsgAndUserPtr& pair);
  bool remove(const QString& key);
  // The row's fields were changed in place: its view is filled again.
  void changed(const QString& key);

  // ---- the recent conversations and their unread total ----
  // Reads the recent conversations from the store as the rows, and their unread total.
  void loadRecentChats();
  // Reads the unread total again from the store, leaving the rows as they are.
  void recountFromStore();
  int unreadTotal() const { return unreadTotal_; }
  // The stored summary of one conversation changed (a message came or went): its stored unread
  // count is read, and the total corrected by the difference.
  void conversationStored(const QString& key);
  // Clears the conversation's count in the row, in the store and in the total.
  void clearUnread(const QString& key);

 signals:
  // Every row may have changed, moved, come or gone.
  void rowsReset();
  void rowChanged(const QString& key);
  void unreadTotalChanged(int total);

 private:
  void setCounted(QHash<QString, int> counted);
  void setCount(const QString& key, int count);

  std::vector<VQMsgAndUserPtr> rows_;
  // The unread count of each conversation as the total holds it.
  QHash<QString, int> counted_;
  int unreadTotal_ = 0;
};
