#pragma once
// One group room (a multi-user-chat room on the "muc." sub-domain) as this login uses it: joined
// with the history since the user was last offline, configured when we made it, and told apart
// from the server's other events so that the screen looking after it hears created, joined, left
// and destroyed.
//
// roomJid is the room's 32-hex XMPP name (the local part of its address), not the server's room id
// of the API. The nickname in every room is the signed-in user's id.
//
// Room messages never pass through here: every groupchat stanza goes to the session's dispatcher.
//
// Room objects are shared (std::shared_ptr): the pool keeps one per room, screens may keep theirs
// longer. The library room is owned by the pool's MUC manager and made anew at every join; a room
// object that is destroyed takes its library room with it.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QXmppMucIq.h>

#include <memory>

class QDomElement;
class QXmppClient;
class QXmppDataForm;
class QXmppMucManager;
class QXmppMucRoom;
class QXmppPresence;
class VQRoomObjectDelegate;
class VQStanzaTap;
class memberData;

class VQRoomObject;
using VQRoomPtr = std::shared_ptr<VQRoomObject>;

class VQRoomObject : public QObject {
  Q_OBJECT
 public:
  // stream: the session's stream; storage: the MUC manager shared by every room of the pool.
  VQRoomObject(QXmppClient* stream, QXmppMucManager* storage);
  ~VQRoomObject() override;

  // Joins the room; noHistory YES asks for none, NO for the history since lastOfflineTime.
  void joinRoom(bool noHistory);
  // Joins as the maker of a new room (no history element); configured once joined.
  void createRoom();
  // Leaves the library room when connected.
  void leave();
  // Asks the room to remove that member (their nick is their user id). Our own nick is never
  // asked for: leaving is what leave() is for.
  void removeUser(const memberData& member);
  // Asks the room, as its owner, to destroy itself; the delegate hears xmppRoomDidDestroy.
  void destroyRoom();

  // When not connected: the join presence again on the existing library room.
  void reconnect();
  // Nothing when skip is YES or the room is connected; else reconnect().
  void reconnect(bool skip);
  // A presence to the room address from the own bare address asking for no history.
  void noSendHistory();
  // Writes the room's contact row from roomJid and roomTitle.
  bool insertRoom();

  // ---- fields ----
  const QString& roomJid() const { return roomJid_; }
  void setRoomJid(const QString& roomJid) { roomJid_ = roomJid; }
  const QString& roomTitle() const { return roomTitle_; }
  void setRoomTitle(const QString& title) { roomTitle_ = title; }
  const QString& nickName() const { return nickName_; }
  void setNickName(const QString& nick) { nickName_ = nick; }
  // roomJid@muc.<XMPPDomain>; set at every join or creation.
  const QString& fullJid() const { return fullJid_; }
  QXmppMucRoom* xmppRoom() const;
  QXmppMucManager* storage() const;
  bool isNew() const { return isNew_; }
  bool isConnected() const { return isConnected_; }
  // Any QObject that derives from VQRoomObjectDelegate; held weakly. Others are ignored.
  QObject* delegate() const { return delegate_.data(); }
  void setDelegate(QObject* delegate) { delegate_ = delegate; }

  // ---- who is behind a nick ----
  // The real bare address the room shows for the occupant with that nick, or a null text when
  // the nick is not in the room or the room shows us no address.
  QString realJidOf(const QString& nick) const { return realJids_.value(nick); }
  // True while the nick is in the room.
  bool hasOccupant(const QString& nick) const { return present_.contains(nick); }
  // The affiliation the room's latest presence gives the occupant with that nick; unspecified
  // when the nick is not in the room. Affiliations belong to the user behind the nick, so this
  // holds for whoever speaks under the nick now, also in rooms that hide real addresses.
  QXmppMucItem::Affiliation affiliationOf(const QString& nick) const {
    return affiliations_.value(nick, QXmppMucItem::UnspecifiedAffiliation);
  }
  // True while the occupant with that nick is an owner or administrator of the room.
  bool speaksForRoom(const QString& nick) const;
  // True once the room showed us a real address of an occupant other than ourselves, or told us
  // that it is non-anonymous.
  bool showsRealJids() const { return showsRealJids_; }
  // True the first time it is asked for this room object: callers log a fallback once per room.
  bool firstFallbackNotice(const QString& kind);

  // ---- the stanzas, built here so that each rule is in one place ----
  // Seconds of history a join asks for: the whole seconds since lastOfflineTime, or 0 when the
  // caller wants none or the user was never offline in this run.
  static qint64 historySeconds(bool noHistory, double lastOfflineTime, double now);
  // The configuration of a room we made: FORM_TYPE first, then the five settings.
  static QXmppDataForm newRoomConfiguration();
  // The room's own form, submitted back with the persistent-room setting forced on and the real
  // addresses of occupants shown to every occupant.
  static QXmppDataForm persistentCopy(const QXmppDataForm& form);

 private:
  // Replaces the library room by a new one for fullJid and wires its events.
  void makeLibraryRoom();
  // Sends the join presence: history < 0 leaves the history element out.
  void sendJoin(qint64 history);
  qint64 currentHistorySeconds(bool noHistory) const;
  void configure();
  void onPresence(const QDomElement& presence);
  void onIq(const QDomElement& iq);
  void onJoined();
  void onLeft();
  void onConfigurationReceived(const QXmppDataForm& form);
  void reportDestroyed();
  bool isOwnOccupant(const QString& from) const;
  bool isFromRoom(const QString& from) const;
  void noteOccupant(const QDomElement& presence, const QDomElement& mucUser, bool own);
  VQRoomObjectDelegate* roomDelegate() const;
  QString ownBareJid() const;

  QPointer<QXmppClient> stream_;
  QPointer<QXmppMucManager> storage_;
  QPointer<VQStanzaTap> tap_;
  QPointer<QXmppMucRoom> xmppRoom_;
  QPointer<QObject> delegate_;
  QString roomJid_;
  QString roomTitle_;
  QString nickName_;
  QString fullJid_;
  QString destroyIqId_;
  QHash<QString, QString> realJids_;  // nick -> real bare address, for the occupants now
  QSet<QString> present_;             // nicks in the room now
  QHash<QString, QXmppMucItem::Affiliation> affiliations_;  // nick -> affiliation, for the occupants now
  QSet<QString> fallbackNotices_;
  bool showsRealJids_ = false;
  bool isNew_ = false;
  bool isConnected_ = false;
  // The left event QXmpp sends after a destroyed room's last presence is not a second event.
  bool destroyReported_ = false;
};
