// Group rooms against a real Prosody with its MUC component: the room pool and its room objects run
// on one signed-in stream ("me", user 10001); other users are plain peers. What the server got is
// read from the stream's sent stanzas, what it did from what the peers see.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>
#include <QXmppMessage.h>
#include <QXmppUtils.h>

#include "FakeApiModel.h"
#include "ProsodyFixture.h"
#include "SentStanzas.h"
#include "StackWait.h"
#include "VQClock.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQRoomObjectDelegate.h"
#include "VQRoomPool.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "XmppPeer.h"
#include "memberData.h"
#include "versionManage.h"

namespace {
// User ids serve as account names and also as nicks in the rooms, which is why occupant addresses
// below are built from these same strings.
const QString kMe = QStringLiteral("10001");
const QString kBob = QStringLiteral("10002");
const QString kCarol = QStringLiteral("10003");
const QString kMucNs = QStringLiteral("http://jabber.org/protocol/muc");
const QString kMucUserNs = QStringLiteral("http://jabber.org/protocol/muc#user");
const QString kMucOwnerNs = QStringLiteral("http://jabber.org/protocol/muc#owner");
const QString kMucAdminNs = QStringLiteral("http://jabber.org/protocol/muc#admin");
const QString kDataNs = QStringLiteral("jabber:x:data");
// An upper bound only: a wait ends as soon as its condition holds, so a long limit costs time just
// when a test fails.
constexpr int kWaitMs = 10000;

QString password() { return FakeApiModel::md5Hex(QStringLiteral("secret")); }
// Id128 gives 32 hex digits without braces or dashes, usable as the local part of an address. A
// fresh one each time keeps persistent rooms of earlier cases out of the way.
QString newRoomJid() { return QUuid::createUuid().toString(QUuid::Id128); }

// Keeps the calls in the order they came, so that comparing the whole list catches a wrong order
// and a repeated call as well as a missing one.
class RecordingRoomDelegate : public QObject, public VQRoomObjectDelegate {
 public:
  QStringList events;
  void xmppRoomDidCreate(QXmppMucRoom*) override { events << QStringLiteral("create"); }
  void xmppRoomDidJoin(QXmppMucRoom*) override { events << QStringLiteral("join"); }
  void xmppRoomDidLeave(QXmppMucRoom*) override { events << QStringLiteral("leave"); }
  void xmppRoomDidDestroy(QXmppMucRoom*) override { events << QStringLiteral("destroy"); }
};

// The fields of the data form inside an owner IQ: (var, first value) in order.
QList<QPair<QString, QString>> formFields(const QDomElement& iq) {
  // An IQ without a data form gives an empty list, not a failure. Of a field with several values
  // only the first is kept, and a field without a value gives an empty string.
  QList<QPair<QString, QString>> fields;
  const QDomElement x = SentStanzas::child(SentStanzas::child(iq, "query", kMucOwnerNs), "x", kDataNs);
  for (QDomElement f = x.firstChildElement("field"); !f.isNull(); f = f.nextSiblingElement("field"))
    fields << qMakePair(f.attribute("var"), f.firstChildElement("value").text());
  return fields;
}

// The type separates a submitted form from the "get" that asks for one, and the form element
// separates it from a destroy request, which is also a "set" in the owner namespace.
bool isOwnerForm(const QDomElement& iq) {
  return iq.attribute("type") == "set" &&
         !SentStanzas::child(SentStanzas::child(iq, "query", kMucOwnerNs), "x", kDataNs).isNull();
}

class RoomPoolTest : public ::testing::Test {
 protected:
  // The order matters: accounts exist before anyone signs in, the recorder is attached before the
  // sign-in so that it misses no stanza, and the domain and user id are set before the pool is
  // made on the signed-in client.
  void SetUp() override {
    ASSERT_TRUE(prosody.start()) << prosody.errorString().toStdString();
    for (const QString& user : {kMe, kBob, kCarol}) ASSERT_TRUE(prosody.registerUser(user, password()));
    versionManage::current().setXMPPDomain(prosody.domain());
    VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
    me = std::make_unique<XmppPeer>(prosody, kMe, password());
    sent = std::make_unique<SentStanzas>(me->client());
    ASSERT_TRUE(me->signIn()) << me->errorString().toStdString();
    pool = std::make_unique<VQRoomPool>(&me->client());
  }
  // Both values are process-wide. Left in place, the next test would use a manual clock that has
  // gone out of scope, and its joins would ask for history since a foreign logout time.
  void TearDown() override {
    VQClock::setCurrent(nullptr);
    VQServer::current().setLastOfflineTime(0);
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
  // sign-in the caller still gets a peer object, and the test is marked as failed.
  std::unique_ptr<XmppPeer> signedIn(const QString& user) {
    auto peer = std::make_unique<XmppPeer>(prosody, user, password());
    EXPECT_TRUE(peer->signIn()) << peer->errorString().toStdString();
    return peer;
  }
  QString address(const QString& roomJid) const { return roomJid + "@" + prosody.mucDomain(); }
  QString occupant(const QString& roomJid, const QString& nick) const { return address(roomJid) + "/" + nick; }

  // The join presences the stream sent to that room.
  QList<QDomElement> joinsTo(const QString& roomJid) const {
    // A join is a presence without a type to room/nick; leaving uses the same address with type
    // "unavailable", so the empty type keeps leaves out of the count.
    return sent->find("presence", [&](const QDomElement& p) {
      return p.attribute("to") == occupant(roomJid, kMe) && p.attribute("type").isEmpty();
    });
  }
  // The seconds attribute of a join's history element; null when it has none.
  static QString historySeconds(const QDomElement& join) {
    // A null string and "0" mean different things: null says that the join carried no limit in
    // seconds, "0" that it asked for no past messages.
    const QDomElement history = SentStanzas::child(SentStanzas::child(join, "x", kMucNs), "history");
    return history.isNull() ? QString() : history.attribute("seconds");
  }
  // Waits for the server's answer to a stanza we sent; true when it is a result.
  bool answeredWithResult(const QString& id) {
    // The search runs over the text of the received stanzas, so it depends on double quotes around
    // attributes. An error answer also ends the wait, which makes a refusal return false at once
    // instead of after the full time.
    const QString marker = QStringLiteral("id=\"%1\"").arg(id);
    bool result = false;
    const bool answered = StackWait::until(
        [&] {
          for (const QString& s : me->stanzas())
            if (s.startsWith("<iq") && s.contains(marker)) {
              result = s.contains("type=\"result\"");
              return true;
            }
          return false;
        },
        kWaitMs);
    return answered && result;
  }
  // Whether the peer's own presence from the room said that its join made the room.
  static bool madeTheRoom(const XmppPeer& peer, const QString& occupantJid) {
    // Status 201 is the room protocol's sign that this join created the room. Its absence is how
    // the tests tell that a room already existed.
    for (const QXmppPresence& p : peer.presences())
      if (p.from() == occupantJid && p.mucStatusCodes().contains(201)) return true;
    return false;
  }
  // The room sends an occupant's unavailable presence to the others when that occupant leaves, so
  // this shows the leave from the peer's side, after the server has handled it.
  static bool sawLeave(const XmppPeer& peer, const QString& occupantJid) {
    for (const QXmppPresence& p : peer.presences())
      if (p.from() == occupantJid && p.type() == QXmppPresence::Unavailable) return true;
    return false;
  }

  // Members are destroyed in reverse order, and that is needed here: the pool works on the client
  // inside me, and me talks to the server, so the pool goes first and the server last.
  ProsodyFixture prosody;
  std::unique_ptr<XmppPeer> me;
  std::unique_ptr<SentStanzas> sent;
  std::unique_ptr<VQRoomPool> pool;
};

TEST_F(RoomPoolTest, NewRoomReportsCreatedBeforeJoinedAndIsOpenAndKeptWithTheConfigurationForm) {
  RecordingRoomDelegate delegate;
  const QString jid = newRoomJid();
  VQRoomPtr room = pool->createRoom(jid, "Team");
  ASSERT_TRUE(room);
  // Setting the delegate after createRoom() loses nothing, because the server's answers are
  // delivered only when the wait below runs the event loop.
  room->setDelegate(&delegate);
  ASSERT_TRUE(StackWait::until([&] { return delegate.events.contains("join"); }, kWaitMs));
  EXPECT_EQ(delegate.events, QStringList({"create", "join"}));
  EXPECT_TRUE(room->isConnected());
  EXPECT_EQ(room->fullJid(), address(jid));
  EXPECT_EQ(room->nickName(), kMe);
  EXPECT_EQ(pool->getRoom(jid), room);

  const QList<QDomElement> joins = joinsTo(jid);
  ASSERT_EQ(joins.size(), 1);
  // The muc element is what marks a presence as a room join by a client that knows the protocol;
  // the history request would be a child of it.
  EXPECT_FALSE(SentStanzas::child(joins[0], "x", kMucNs).isNull());
  EXPECT_TRUE(historySeconds(joins[0]).isNull()) << "a new room has no history to ask for";

  // The whole form is compared, in order, with FORM_TYPE first. A field added to the
  // configuration, dropped or moved therefore needs a change here too.
  const QList<QDomElement> forms = sent->find("iq", isOwnerForm);
  ASSERT_EQ(forms.size(), 1);
  const QList<QPair<QString, QString>> expected = {
      {"FORM_TYPE", "http://jabber.org/protocol/muc#roomconfig"},
      {"muc#roomconfig_persistentroom", "1"},
      {"muc#roomconfig_maxusers", "1000"},
      {"muc#roomconfig_changesubject", "1"},
      {"muc#roomconfig_publicroom", "1"},
      {"muc#roomconfig_allowinvites", "1"},
      {"muc#roomconfig_whois", "anyone"}};
  EXPECT_EQ(formFields(forms[0]), expected);
  ASSERT_TRUE(answeredWithResult(forms[0].attribute("id"))) << "the server refused the room's configuration";

  // A locked room would turn the second user away.
  auto bob = signedIn(kBob);
  ASSERT_TRUE(bob->joinRoom(address(jid), kBob)) << bob->errorString().toStdString();
  EXPECT_FALSE(madeTheRoom(*bob, occupant(jid, kBob)));
  // Bob is no moderator, yet the room shows him who we are: senders are checked by address.
  QString shownToBob;
  // The loop keeps the last matching presence, so the address compared is the one the room showed
  // most recently. The resource is stripped before comparing, since only the account matters.
  for (const QXmppPresence& p : bob->presences())
    if (p.from() == occupant(jid, kMe)) shownToBob = p.mucItem().jid();
  EXPECT_EQ(QXmppUtils::jidToBareJid(shownToBob), kMe + "@" + prosody.domain());

  // Everybody gone, the room is still there for the next one.
  me->disconnectFromServer();
  // With both occupants gone, only the persistent setting keeps the room. If it had vanished,
  // Carol's join would create it again and she would see status 201.
  bob->disconnectFromServer();
  auto carol = signedIn(kCarol);
  ASSERT_TRUE(carol->joinRoom(address(jid), kCarol)) << carol->errorString().toStdString();
  EXPECT_FALSE(madeTheRoom(*carol, occupant(jid, kCarol)));
}

TEST_F(RoomPoolTest, JoinsAskForTheHistorySinceTheLastLogoutUnlessTheCallerWantsNone) {
  // Starts at the current real second and then stands still, so the age of the logout is exactly
  // the value in the table, however long the sign-ins take.
  VQManualClock clock{double(QDateTime::currentSecsSinceEpoch())};
  VQClock::setCurrent(&clock);
  auto bob = signedIn(kBob);
  struct Case {
    const char* name;
    double offlineFor;  // seconds before now; 0: never offline in this run
    bool noHistory;
    QString seconds;
    bool getsHistory;
  };
  // Fractions are cut, not rounded: a logout 600.9 s ago asks for 600 seconds. With no logout time
  // recorded the join asks for 0, the same as when the caller wants no history.
  const std::vector<Case> cases = {
      {"offline 600 s ago", 600, false, "600", true},
      {"offline 600.9 s ago", 600.9, false, "600", true},
      {"the caller wants none", 600, true, "0", false},
      {"never offline", 0, false, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString jid = newRoomJid();
    // Bob's join makes the room, and he stays in it, so it is still there with his message when we
    // come in.
    ASSERT_TRUE(bob->joinRoom(address(jid), kBob)) << bob->errorString().toStdString();
    const QString text = QStringLiteral("while away %1").arg(jid);
    ASSERT_FALSE(bob->sendGroupchat(address(jid), text, false).isEmpty());
    // The room's echo: the message is in its history before we come in.
    ASSERT_TRUE(bob->waitForMessage([&](const QXmppMessage& m) { return m.body() == text; }));
    // A stored time of 0 stands for "never offline"; it must not be read as a moment in 1970,
    // which would ask for decades of history.
    VQServer::current().setLastOfflineTime(c.offlineFor > 0 ? clock.now() - c.offlineFor : 0);
    me->clearReceived();

    RecordingRoomDelegate delegate;
    VQRoomPtr room = pool->joinRoom(jid, "Room", c.noHistory);
    room->setDelegate(&delegate);
    // The list is read without waiting, which requires that joinRoom() sends the join presence
    // before it returns.
    const QList<QDomElement> joins = joinsTo(jid);
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(historySeconds(joins[0]), c.seconds) << SentStanzas::xml(joins[0]).toStdString();

    // The room sends its history, then its subject.
    ASSERT_TRUE(StackWait::until(
        [&] {
          for (const QString& s : me->stanzas())
            if (s.contains("<subject") && s.contains(address(jid))) return true;
          return false;
        },
        kWaitMs));
    EXPECT_TRUE(room->isConnected());
    EXPECT_EQ(delegate.events, QStringList({"join"}));
    bool delayed = false, got = false;
    // The stamp is looked at because the text alone would not show whether the message came as
    // history.
    for (const QXmppMessage& m : me->messages())
      if (m.body() == text) {
        got = true;
        delayed = m.stamp().isValid();
      }
    // (A room counts whole seconds: "0" still brings what was said within the current second.)
    if (c.getsHistory) {
      EXPECT_TRUE(got);
      EXPECT_TRUE(delayed) << "history comes with its delay element";
    }
  }
}

TEST_F(RoomPoolTest, CreateAllJoinsTheSavedRoomsInTheNormalStateOnly) {
  auto bob = signedIn(kBob);
  struct Row {
    QString jid;
    int groupStatus;
  };
  // One row for each state, so that both the removed and the dissolved room must be passed over.
  // All three exist on the server, so a wrong join would go out like any other.
  const std::vector<Row> rows = {{newRoomJid(), VQGroupStatus::kNormal},
                                 {newRoomJid(), VQGroupStatus::kRemoved},
                                 {newRoomJid(), VQGroupStatus::kDissolved}};
  for (const Row& r : rows) {
    ASSERT_TRUE(bob->joinRoom(address(r.jid), kBob));
    VQUserObject row;
    row.userId = r.jid;
    row.userNickname = QStringLiteral("Room ") + r.jid.left(4);
    row.groupStatus = r.groupStatus;
    ASSERT_TRUE(row.insertRoom());
  }
  // No manual clock is installed in this test, so real time goes on between this line and the
  // join. That is why the seconds are checked as a range from 120 to 125 and not as one value.
  VQServer::current().setLastOfflineTime(VQClock::nowSeconds() - 120);

  pool->createAll();

  ASSERT_EQ(pool->count(), 1);
  VQRoomPtr room = pool->getRoom(rows[0].jid);
  ASSERT_TRUE(room);
  EXPECT_EQ(room->roomTitle(), QStringLiteral("Room ") + rows[0].jid.left(4));
  // A saved room is joined, not created, so it must not be treated as new, even though its object
  // was only just made.
  EXPECT_FALSE(room->isNew());
  ASSERT_EQ(joinsTo(rows[0].jid).size(), 1);
  const qint64 seconds = historySeconds(joinsTo(rows[0].jid)[0]).toLongLong();
  EXPECT_GE(seconds, 120);
  EXPECT_LE(seconds, 125);
  EXPECT_TRUE(joinsTo(rows[1].jid).isEmpty());
  EXPECT_TRUE(joinsTo(rows[2].jid).isEmpty());
  EXPECT_TRUE(StackWait::until([&] { return room->isConnected(); }, kWaitMs));
}

TEST_F(RoomPoolTest, JoiningAPooledRoomReturnsItUnchangedAndSendsNothingNew) {
  const QString jid = newRoomJid();
  VQRoomPtr first = pool->joinRoom(jid, "First", true);
  // The pool has to hold the room from the first call on, not from the server's answer. Otherwise
  // this call would make a second object and send a second join for the same address.
  VQRoomPtr again = pool->joinRoom(jid, "Second", false);  // before the first join is answered
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->roomTitle(), "First");
  ASSERT_TRUE(StackWait::until([&] { return first->isConnected(); }, kWaitMs));
  EXPECT_EQ(pool->joinRoom(jid, "Third", false), first);
  EXPECT_EQ(joinsTo(jid).size(), 1);

  // An empty id gives a null pointer and leaves the pool as it was, so callers have to check the
  // result before using it.
  EXPECT_FALSE(pool->joinRoom(QString(), "Nameless", false));
  EXPECT_FALSE(pool->createRoom(QString(), "Nameless"));
  EXPECT_EQ(pool->count(), 1);

  // A quit notice drops that very object, not another one with the same id.
  auto stranger = std::make_shared<VQRoomObject>(&me->client(), pool->storage());
  // Gives a second object the same id as the pooled one. The pool must compare the objects
  // themselves, or the notice for this one would drop the room that is in use.
  stranger->setRoomJid(jid);
  VQNotificationCenter::defaultCenter().post(VQNote::kQuitRoomNotifaction, stranger);
  EXPECT_EQ(pool->count(), 1);
  // The count is read straight after the post, so the pool has to handle the notice before post()
  // returns.
  VQNotificationCenter::defaultCenter().post(VQNote::kQuitRoomNotifaction, first);
  EXPECT_EQ(pool->count(), 0);
}

TEST_F(RoomPoolTest, DeleteAllLeavesTheJoinedRoomsLastFirstAndEmptiesThePool) {
  auto bob = signedIn(kBob);
  const QStringList jids = {newRoomJid(), newRoomJid(), newRoomJid()};
  for (const QString& jid : jids.mid(0, 2)) ASSERT_TRUE(bob->joinRoom(address(jid), kBob));
  // Our nick is taken in the third room, so that join fails and the room stays unconnected.
  ASSERT_TRUE(bob->joinRoom(address(jids[2]), kMe));
  // Holding the shared pointers keeps the room objects alive after the pool drops them, so that
  // their connection state can still be checked at the end.
  std::vector<VQRoomPtr> rooms;
  for (const QString& jid : jids) rooms.push_back(pool->joinRoom(jid, "Room", true));
  ASSERT_TRUE(StackWait::until([&] { return rooms[0]->isConnected() && rooms[1]->isConnected(); }, kWaitMs));
  // The refusal must have arrived before deleteAll(), so that the third room counts as not joined
  // and not as a join still under way.
  ASSERT_TRUE(StackWait::until(
      [&] {
        for (const QXmppPresence& p : me->presences())
          if (p.from() == occupant(jids[2], kMe) && p.type() == QXmppPresence::Error) return true;
        return false;
      },
      kWaitMs));
  EXPECT_FALSE(rooms[2]->isConnected());
  sent->clear();

  pool->deleteAll();

  EXPECT_EQ(pool->count(), 0);
  QStringList left;
  for (const QDomElement& p : sent->find("presence", [](const QDomElement& e) { return e.attribute("type") == "unavailable"; }))
    left << p.attribute("to");
  // Rooms were joined in the order 0, 1, 2 and are left in reverse. Room 2 is missing because its
  // join was refused, so there is nothing to leave; the expected order is 1, then 0.
  EXPECT_EQ(left, QStringList({occupant(jids[1], kMe), occupant(jids[0], kMe)}));
  EXPECT_TRUE(StackWait::until(
      [&] { return sawLeave(*bob, occupant(jids[0], kMe)) && sawLeave(*bob, occupant(jids[1], kMe)); }, kWaitMs));
  EXPECT_TRUE(StackWait::until([&] { return !rooms[0]->isConnected() && !rooms[1]->isConnected(); }, kWaitMs));
}

TEST_F(RoomPoolTest, KickRemovesTheMemberWithItsOwnRequestAndNeverOurselves) {
  RecordingRoomDelegate delegate;
  const QString jid = newRoomJid();
  VQRoomPtr room = pool->createRoom(jid, "Team");
  room->setDelegate(&delegate);
  ASSERT_TRUE(StackWait::until([&] { return delegate.events.contains("join"); }, kWaitMs));
  // A new room stays locked until its owner's configuration is accepted, so Bob and Carol may come
  // in only after this answer.
  ASSERT_TRUE(answeredWithResult(sent->find("iq", isOwnerForm).value(0).attribute("id")));
  auto bob = signedIn(kBob);
  auto carol = signedIn(kCarol);
  ASSERT_TRUE(bob->joinRoom(address(jid), kBob));
  ASSERT_TRUE(carol->joinRoom(address(jid), kCarol));

  // Our own id is in the list on purpose: removeUser() must send nothing for it, so three calls
  // give two requests. The numeric id, such as 10002, has to turn back into the nick "10002".
  for (const QString& user : {kBob, kCarol, kMe}) {
    memberData member;
    member.userId = user.toLongLong();
    room->removeUser(member);
  }

  const QList<QDomElement> kicks = sent->find("iq", [](const QDomElement& iq) {
    return !SentStanzas::child(iq, "query", kMucAdminNs).isNull();
  });
  ASSERT_EQ(kicks.size(), 2) << "no request for our own nick";
  // Answers are matched to requests by id, so with a shared id the result of one kick could be
  // taken for that of the other.
  EXPECT_NE(kicks[0].attribute("id"), kicks[1].attribute("id"));
  QStringList nicks;
  for (const QDomElement& iq : kicks) {
    EXPECT_EQ(iq.attribute("type"), "set");
    EXPECT_EQ(iq.attribute("to"), address(jid));
    EXPECT_EQ(iq.attribute("from"), kMe + "@" + prosody.domain());
    const QDomElement item = SentStanzas::child(SentStanzas::child(iq, "query", kMucAdminNs), "item");
    // Setting the role to "none" is how the room protocol expresses a kick: it puts the occupant
    // out without banning the account.
    EXPECT_EQ(item.attribute("role"), "none");
    EXPECT_TRUE(item.firstChildElement("reason").text().isEmpty()) << SentStanzas::xml(iq).toStdString();
    nicks << item.attribute("nick");
    EXPECT_TRUE(answeredWithResult(iq.attribute("id")));
  }
  EXPECT_EQ(nicks, QStringList({kBob, kCarol}));

  // Status 307 marks a removal by kick; an unavailable presence alone would also fit an occupant
  // who left by choice.
  auto kicked = [](const XmppPeer& peer, const QString& own) {
    for (const QXmppPresence& p : peer.presences())
      if (p.from() == own && p.type() == QXmppPresence::Unavailable && p.mucStatusCodes().contains(307)) return true;
    return false;
  };
  EXPECT_TRUE(StackWait::until([&] { return kicked(*bob, occupant(jid, kBob)); }, kWaitMs));
  EXPECT_TRUE(StackWait::until([&] { return kicked(*carol, occupant(jid, kCarol)); }, kWaitMs));
  EXPECT_TRUE(room->isConnected());
}

TEST_F(RoomPoolTest, DestroyReachesTheOwnersAndTheOccupantsDelegatesOnce) {
  RecordingRoomDelegate mine;
  const QString jid = newRoomJid();
  VQRoomPtr room = pool->createRoom(jid, "Team");
  room->setDelegate(&mine);
  ASSERT_TRUE(StackWait::until([&] { return mine.events.contains("join"); }, kWaitMs));
  ASSERT_TRUE(answeredWithResult(sent->find("iq", isOwnerForm).value(0).attribute("id")));

  // Bob's own client with its own pool: the room object of an occupant who is not the owner.
  auto bob = signedIn(kBob);
  // Declared after bob, so it is destroyed before the client it works on.
  VQRoomPool bobPool(&bob->client());
  // The user id is process-wide, so it stands for Bob only while his pool joins. It goes back to
  // ours before our own room object acts again.
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kBob);
  RecordingRoomDelegate his;
  VQRoomPtr hisRoom = bobPool.joinRoom(jid, "Team", true);
  hisRoom->setDelegate(&his);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  ASSERT_TRUE(StackWait::until([&] { return hisRoom->isConnected(); }, kWaitMs));

  room->destroyRoom();

  const QList<QDomElement> destroys = sent->find("iq", [](const QDomElement& iq) {
    return !SentStanzas::child(SentStanzas::child(iq, "query", kMucOwnerNs), "destroy").isNull();
  });
  ASSERT_EQ(destroys.size(), 1);
  ASSERT_TRUE(answeredWithResult(destroys[0].attribute("id")));
  // The owner learns of the destruction from the answer to the request, an occupant from the
  // room's own notice. Both ways have to end in one "destroy" event, which the full lists below
  // check.
  ASSERT_TRUE(StackWait::until([&] { return his.events.contains("destroy"); }, kWaitMs));
  EXPECT_EQ(mine.events, QStringList({"create", "join", "destroy"}));
  EXPECT_EQ(his.events, QStringList({"join", "destroy"}));
  EXPECT_FALSE(room->isConnected());
  EXPECT_FALSE(hisRoom->isConnected());

  // The room is gone: the next one to come in makes it anew.
  auto carol = signedIn(kCarol);
  // A destroyed room leaves nothing behind under its address, so Carol's join creates a new one
  // and brings status 201. Had the room survived, she would simply have entered it.
  ASSERT_TRUE(carol->joinRoom(address(jid), kCarol));
  EXPECT_TRUE(madeTheRoom(*carol, occupant(jid, kCarol)));
}

TEST_F(RoomPoolTest, TheOwnerDestroysARoomByItsAddressWithoutJoiningItAndOthersCannot) {
  struct Case {
    const char* name;
    bool owner;    // I ask; else Bob, a plain user, asks
    bool joining;  // the pool holds a room object for it whose join is still under way
  };
  // The first two cases differ only in what the pool holds at the time of the call; the third
  // checks that asking by address gives nobody rights they do not have.
  const Case cases[] = {{"owner, not in the pool", true, false},
                        {"owner, joining", true, true},
                        {"not the owner", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made by my other client, persistent, and nobody in it now.
    const QString jid = newRoomJid();
    {
      // The same account under another resource creates the room. Ownership belongs to the
      // account, not the resource, so our main stream owns it too without ever having been inside.
      XmppPeer::Options options = XmppPeer::optionsFor(prosody, kMe, password());
      options.resource = QStringLiteral("setup");
      XmppPeer setup(options);
      ASSERT_TRUE(setup.signIn()) << setup.errorString().toStdString();
      ASSERT_TRUE(setup.joinRoom(address(jid), kMe)) << setup.errorString().toStdString();
      setup.disconnectFromServer();
      ASSERT_TRUE(setup.waitForDisconnected());
    }
    std::unique_ptr<XmppPeer> bob;
    std::unique_ptr<VQRoomPool> bobPool;
    // A plain pointer to whichever pool asks; bobPool is declared in the same scope, so it lives
    // as long as the pointer is used.
    VQRoomPool* asking = pool.get();
    if (!c.owner) {
      bob = signedIn(kBob);
      bobPool = std::make_unique<VQRoomPool>(&bob->client());
      asking = bobPool.get();
    }
    // The join is sent but its answer is not yet processed, as no event loop runs before
    // destroyRoom(). That is the state in which the room object is known but not connected.
    if (c.joining) ASSERT_TRUE(asking->joinRoom(jid, "Team", true));

    RecordingRoomDelegate delegate;
    // The pool gives up the room at once, as the getRoom() check shows, so the returned pointer is
    // what the caller uses to attach a delegate and hear of the outcome.
    VQRoomPtr room = asking->destroyRoom(jid);
    ASSERT_TRUE(room);
    room->setDelegate(&delegate);
    EXPECT_FALSE(asking->getRoom(jid));
    auto carol = signedIn(kCarol);
    if (c.owner) {
      ASSERT_TRUE(StackWait::until([&] { return delegate.events.contains("destroy"); }, kWaitMs));
      EXPECT_EQ(delegate.events.count("destroy"), 1);
      // Asking the address for its features works without joining. That matters here, because a
      // join would create the missing room again and hide the result.
      EXPECT_TRUE(carol->discoFeatures(address(jid)).isEmpty());
    } else {
      // Refused: the room stands as it was, and nobody hears of a destruction.
      ASSERT_TRUE(StackWait::until(
          [&] {
            for (const QString& st : bob->stanzas())
              if (st.startsWith("<iq") && st.contains("type=\"error\"") && st.contains(address(jid))) return true;
            return false;
          },
          kWaitMs))
          << bob->stanzas().join('\n').toStdString();
      EXPECT_FALSE(carol->discoFeatures(address(jid)).isEmpty());
      EXPECT_FALSE(delegate.events.contains("destroy"));
    }
  }
}

TEST_F(RoomPoolTest, JoiningAnExistingRoomAcceptsItAndForcesItPersistent) {
  // A room of ours that is not persistent: it would vanish with its last occupant.
  const QString jid = newRoomJid();
  // The stanzas are written by hand so that the pool knows nothing of this room. Joining through
  // it would already apply the settings under test.
  ASSERT_TRUE(me->sendRaw(QStringLiteral("<presence to='%1'><x xmlns='%2'/></presence>").arg(occupant(jid, kMe), kMucNs)));
  ASSERT_TRUE(StackWait::until([&] { return madeTheRoom(*me, occupant(jid, kMe)); }, kWaitMs));
  ASSERT_TRUE(me->sendRaw(
      QStringLiteral("<iq type='set' id='transient' to='%1'><query xmlns='%2'><x xmlns='%3' type='submit'>"
                     "<field var='FORM_TYPE'><value>http://jabber.org/protocol/muc#roomconfig</value></field>"
                     "<field var='muc#roomconfig_persistentroom'><value>0</value></field></x></query></iq>")
          .arg(address(jid), kMucOwnerNs, kDataNs)));
  ASSERT_TRUE(answeredWithResult("transient"));
  auto bob = signedIn(kBob);
  // Bob has to be inside before we leave: the room is not persistent, so our leaving it empty
  // would end it, and the pool would then create a room instead of finding one.
  ASSERT_TRUE(bob->joinRoom(address(jid), kBob));
  ASSERT_TRUE(me->sendRaw(QStringLiteral("<presence type='unavailable' to='%1'/>").arg(occupant(jid, kMe))));
  // Bob seeing us go shows that the server has handled the leave, so the pool's join below is a
  // real new entry.
  ASSERT_TRUE(StackWait::until([&] { return sawLeave(*bob, occupant(jid, kMe)); }, kWaitMs));
  // Forgets the hand-written configuration above, which would otherwise be counted among the forms
  // that the pool's join causes.
  sent->clear();

  RecordingRoomDelegate delegate;
  VQRoomPtr room = pool->joinRoom(jid, "Team", true);
  room->setDelegate(&delegate);
  // The accepting empty form, the request for the room's form, then that form sent back.
  ASSERT_TRUE(StackWait::until([&] { return sent->find("iq", isOwnerForm).size() == 2; }, kWaitMs));
  EXPECT_EQ(delegate.events, QStringList({"join"}));
  const QList<QDomElement> forms = sent->find("iq", isOwnerForm);
  // The first form is submitted without fields, which accepts the room as it stands. The settings
  // are changed only by the second one, built on what the server reported.
  EXPECT_TRUE(formFields(forms[0]).isEmpty());
  EXPECT_EQ(SentStanzas::child(SentStanzas::child(forms[0], "query", kMucOwnerNs), "x", kDataNs).attribute("type"),
            "submit");
  // Three owner requests in all: two submitted forms and, between them, the "get" for the current
  // configuration, which isOwnerForm() does not count.
  EXPECT_EQ(sent->find("iq", [](const QDomElement& iq) { return !SentStanzas::child(iq, "query", kMucOwnerNs).isNull(); }).size(), 3);
  const QList<QPair<QString, QString>> fields = formFields(forms[1]);
  ASSERT_FALSE(fields.isEmpty());
  EXPECT_EQ(fields[0], qMakePair(QStringLiteral("FORM_TYPE"), QStringLiteral("http://jabber.org/protocol/muc#roomconfig")));
  int persistent = 0;
  QStringList whois;
  // The server's form already contains these fields, so their values must be replaced, not added a
  // second time. Counting them catches a duplicate that a check of the value alone would let
  // through.
  for (const auto& f : fields) {
    if (f.first == "muc#roomconfig_persistentroom") {
      ++persistent;
      EXPECT_EQ(f.second, "1");
    }
    if (f.first == "muc#roomconfig_whois") whois << f.second;
  }
  EXPECT_EQ(persistent, 1);
  EXPECT_EQ(whois, QStringList({"anyone"})) << "a room we own shows its occupants' addresses to all";
  ASSERT_TRUE(answeredWithResult(forms[0].attribute("id")));
  ASSERT_TRUE(answeredWithResult(forms[1].attribute("id")));

  // Everybody leaves, which would have ended the room under its earlier setting. Carol entering
  // without status 201 shows that the server took the new one.
  me->disconnectFromServer();
  bob->disconnectFromServer();
  auto carol = signedIn(kCarol);
  ASSERT_TRUE(carol->joinRoom(address(jid), kCarol));
  EXPECT_FALSE(madeTheRoom(*carol, occupant(jid, kCarol))) << "the room did not outlive its occupants";
}
}  // namespace
