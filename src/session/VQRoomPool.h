#pragma once
// The group rooms of this login, one room object per room, keyed by roomJid (the room's 32-hex
// XMPP name). The session makes the pool with its stream, fills it after every successful login
// (createAll) and empties it at every logout (deleteAll); the screens take room objects from it.
//
// Every room object of the pool shares the pool's MUC manager (the library's room storage). The
// pool keeps the order in which rooms came in; deleteAll leaves them last first.

#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>
#include <vector>

#include "VQRoomObject.h"

class QXmppClient;
class QXmppMucManager;
struct VQNotification;

class VQRoomPool : public QObject {
  Q_OBJECT
 public:
  explicit VQRoomPool(QXmppClient* stream, QObject* parent = nullptr);
  ~VQRoomPool() override;

  // A new room object that creates the room; it replaces any pooled one with that id. Null for an
  // empty id.
  VQRoomPtr createRoom(const QString& roomJid, const QString& title);
  // The pooled object for that id unchanged (no join, no new title), else a new one that joins
  // (noHistory YES: without history). Null for an empty id.
  VQRoomPtr joinRoom(const QString& roomJid, const QString& title, bool noHistory);
  VQRoomPtr getRoom(const QString& roomJid) const;
  // Leaves the room and drops it from the pool.
  void delRoom(const QString& roomJid);
  // Asks the service, as the room's owner, to destroy the room by its address, whether or not this
  // login is in it (the service checks the asker's affiliation, not an occupant), and drops it from
  // the pool. Returns the room object that asked; it hears the answer while someone keeps it. Null
  // for an empty id.
  VQRoomPtr destroyRoom(const QString& roomJid);
  // Joins every saved room whose row is in the normal state, with the history since the logout.
  void createAll();
  // Leaves every room, the last one first, and empties the pool.
  void deleteAll();
  // Handler of "kQuitRoomNotifaction": drops that very room object.
  void onQuitRoom(const VQNotification& note);
  // Offered, nothing calls them: rejoin the rooms that are not connected / all rooms.
  void connectRoom();
  void reconnectAll();

  QXmppMucManager* storage() const;
  int count() const { return int(pool_.size()); }
  // Room objects in the order they came in.
  std::vector<VQRoomPtr> rooms() const;

 private:
  VQRoomPtr makeRoom(const QString& roomJid, const QString& title) const;
  void put(const VQRoomPtr& room);

  QPointer<QXmppClient> stream_;
  QPointer<QXmppMucManager> storage_;
  std::vector<std::pair<QString, VQRoomPtr>> pool_;
};
