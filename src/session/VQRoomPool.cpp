/*
 * Keeps one room object per roomJid in a vector of pairs, which preserves the order of arrival.
 * createRoom and joinRoom build an object through makeRoom, start its traffic and then file it
 * with put. delRoom, deleteAll, destroyRoom and onQuitRoom take entries out again. Rooms share the
 * stream and the one MUC manager found or installed in the constructor.
 */
#include "VQRoomPool.h"

#include <QXmppClient.h>
#include <QXmppMucManager.h>

#include <algorithm>

#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

VQRoomPool::VQRoomPool(QXmppClient* stream, QObject* parent) : QObject(parent), stream_(stream) {
  if (stream) {
    // Reuses a manager the stream already has; one added here belongs to the stream, hence the
    // weak pointer.
    storage_ = stream->findExtension<QXmppMucManager>();
    if (!storage_) {
      auto* manager = new QXmppMucManager;
      stream->addExtension(manager);
      storage_ = manager;
    }
  }
  VQNotificationCenter::defaultCenter().addObserver(this, VQNote::kQuitRoomNotifaction,
                                                    [this](const VQNotification& n) { onQuitRoom(n); });
}

VQRoomPool::~VQRoomPool() = default;

QXmppMucManager* VQRoomPool::storage() const { return storage_.data(); }

VQRoomPtr VQRoomPool::makeRoom(const QString& roomJid, const QString& title) const {
  auto room = std::make_shared<VQRoomObject>(stream_.data(), storage_.data());
  room->setRoomJid(roomJid);
  room->setRoomTitle(title);
  room->setNickName(VQUserDefaults::myUserId());
  return room;
}

void VQRoomPool::put(const VQRoomPtr& room) {
  // Replacing in place keeps the room's old position, so deleteAll's order doesn't change when a
  // room is created again.
  for (auto& entry : pool_)
    if (entry.first == room->roomJid()) {
      entry.second = room;
      return;
    }
  pool_.emplace_back(room->roomJid(), room);
}

VQRoomPtr VQRoomPool::createRoom(const QString& roomJid, const QString& title) {
  if (roomJid.isEmpty()) return nullptr;
  VQRoomPtr room = makeRoom(roomJid, title);
  room->createRoom();
  put(room);
  return room;
}

VQRoomPtr VQRoomPool::joinRoom(const QString& roomJid, const QString& title, bool noHistory) {
  if (roomJid.isEmpty()) return nullptr;
  // A pooled room sends no second join, even when it isn't connected.
  if (VQRoomPtr pooled = getRoom(roomJid)) return pooled;
  VQRoomPtr room = makeRoom(roomJid, title);
  room->joinRoom(noHistory);
  put(room);
  return room;
}

VQRoomPtr VQRoomPool::getRoom(const QString& roomJid) const {
  for (const auto& entry : pool_)
    if (entry.first == roomJid) return entry.second;
  return nullptr;
}

void VQRoomPool::delRoom(const QString& roomJid) {
  auto it = std::find_if(pool_.begin(), pool_.end(), [&](const auto& e) { return e.first == roomJid; });
  if (it == pool_.end()) return;
  // This copy keeps the room alive once its entry is erased, so that leave() still has an object
  // to run on.
  VQRoomPtr room = it->second;
  pool_.erase(it);
  room->leave();
}

VQRoomPtr VQRoomPool::destroyRoom(const QString& roomJid) {
  if (roomJid.isEmpty()) return nullptr;
  VQRoomPtr room = getRoom(roomJid);
  if (room)
    pool_.erase(std::find_if(pool_.begin(), pool_.end(), [&](const auto& e) { return e.first == roomJid; }));
  else
    room = makeRoom(roomJid, QString());
  room->destroyRoom();
  return room;
}

void VQRoomPool::createAll() {
  for (const VQUserPtr& row : VQUserObject::sharedInstance()->fetchAllRoomsFromLocal())
    if (row->groupStatus.value_or(VQGroupStatus::kNormal) == VQGroupStatus::kNormal)
      joinRoom(row->userId, row->userNickname, false);
}

void VQRoomPool::deleteAll() {
  // Iterates over a copy, so a room dropped from pool_ during leave() can't invalidate the loop.
  const std::vector<VQRoomPtr> leaving = rooms();
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) (*it)->leave();
  pool_.clear();
}

void VQRoomPool::onQuitRoom(const VQNotification& note) {
  const VQRoomPtr room = note.objectAs<VQRoomPtr>();
  if (!room) return;
  // Compares objects, not names: a late notice from a replaced room leaves its successor pooled.
  for (auto it = pool_.rbegin(); it != pool_.rend(); ++it)
    if (it->second == room) {
      // A reverse iterator's base() lies one element further on. For the last of three entries,
      // it.base() is end() and std::next(it).base() is index 2, the match.
      pool_.erase(std::next(it).base());
      return;
    }
}

void VQRoomPool::connectRoom() {
  for (const VQRoomPtr& room : rooms())
    if (!room->isConnected()) room->reconnect();
}

void VQRoomPool::reconnectAll() {
  for (const VQRoomPtr& room : rooms()) room->reconnect();
}

std::vector<VQRoomPtr> VQRoomPool::rooms() const {
  std::vector<VQRoomPtr> list;
  list.reserve(pool_.size());
  for (const auto& entry : pool_) list.push_back(entry.second);
  return list;
}
