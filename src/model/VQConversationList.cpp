#include "VQConversationList.h"

#include <algorithm>

#include "VQConversationSummary.h"
#include "VQUserBaseObj.h"

VQConversationList::VQConversationList(QObject* parent) : QObject(parent) {}

VQMsgAndUserPtr VQConversationList::at(int row) const {
  return row >= 0 && row < count() ? rows_[size_t(row)] : nullptr;
}

QString VQConversationList::keyOf(const VQMsgAndUserPtr& pair) {
  return pair && pair->user ? pair->user->userId : QString();
}

QString VQConversationList::keyAt(int row) const { return keyOf(at(row)); }

int VQConversationList::rowOf(const QString& key) const {
  if (key.isNull()) return -1;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (keyOf(rows_[i]) == key) return int(i);
  return -1;
}

VQMsgAndUserPtr VQConversationList::find(const QString& key) const { return at(rowOf(key)); }

void VQConversationList::setRows(std::vector<VQMsgAndUserPtr> rows) {
  rows_ = std::move(rows);
  emit rowsReset();
}

void VQConversationList::append(std::vector<VQMsgAndUserPtr> rows) {
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  emit rowsReset();
}

void VQConversationList::putFirst(const VQMsgAndUserPtr& pair) {
  const int old = rowOf(keyOf(pair));
  if (old >= 0) rows_.erase(rows_.begin() + old);
  rows_.insert(rows_.begin(), pair);
  emit rowsReset();
}

bool VQConversationList::remove(const QString& key) {
  const int row = rowOf(key);
  if (row < 0) return false;
  rows_.erase(rows_.begin() + row);
  emit rowsReset();
  return true;
}

void VQConversationList::changed(const QString& key) {
  if (rowOf(key) >= 0) emit rowChanged(key);
}

void VQConversationList::loadRecentChats() {
  std::vector<VQMsgAndUserPtr> rows = VQConversationSummary::recentChat();
  QHash<QString, int> counted;
  for (const VQMsgAndUserPtr& pair : rows)
    if (pair && pair->user && pair->user->userId != VQSystemAccount::kNewFriend)
      counted.insert(pair->user->userId, pair->user->msgsNew.value_or(0));
  rows_ = std::move(rows);
  emit rowsReset();
  setCounted(std::move(counted));
}

void VQConversationList::recountFromStore() { setCounted(VQConversationSummary::unreadCounts()); }

void VQConversationList::setCounted(QHash<QString, int> counted) {
  int total = 0;
  for (int n : counted) total += n;
  counted_ = std::move(counted);
  unreadTotal_ = total;
  // Told even when unchanged: a reload shows the total again.
  emit unreadTotalChanged(unreadTotal_);
}

void VQConversationList::setCount(const QString& key, int count) {
  const int before = counted_.value(key, 0);
  if (count == 0)
    counted_.remove(key);
  else
    counted_.insert(key, count);
  unreadTotal_ += count - before;
  emit unreadTotalChanged(unreadTotal_);
}

void VQConversationList::conversationStored(const QString& key) {
  if (key.isNull() || key == VQSystemAccount::kNewFriend) return;
  setCount(key, VQConversationSummary::unreadCount(key));
}

void VQConversationList::clearUnread(const QString& key) {
  if (key.isNull()) return;
  if (const VQMsgAndUserPtr pair = find(key)) {
    pair->user->msgsNew = 0;
    emit rowChanged(key);
  }
  VQConversationSummary::clearUnread(key);
  if (key != VQSystemAccount::kNewFriend) setCount(key, 0);
}
