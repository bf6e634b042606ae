// The conversation and group lists against the whole service on loopback: Prosody and the fake API,
// the XMPP session signed in. A peer's chat text reaches the list through the real dispatcher and
// store; joining, leaving and dissolving a group act on Prosody's rooms.

#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include "ListFixture.h"
#include "NotificationSpy.h"
#include "ServiceStack.h"
#include "VQCurrentChat.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQNotificationNames.h"
#include "VQRoomPool.h"
#include "VQScreenFactory.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStoreBurst.h"
#include "VQStandInScreen.h"
#include "VQStandInScreenFactory.h"
#include "VQUserDefaults.h"
#include "VQXMPP.h"
#include "versionManage.h"

namespace {
// The chat pane as far as the list relies on it: it takes the selected conversation as the one shown
// now, and shows none once it is dropped.
class ShowingChatPane : public VQStandInScreen {
 public:
  // Follows the same notification that a pressed row posts, so choosing a conversation in the list
  // is enough to make it the one shown.
  explicit ShowingChatPane(QWidget* parent) : VQStandInScreen(spec(), parent) {
    VQNotificationCenter::defaultCenter().addObserver(this, VQNote::kMessageCellActionNotification,
                                                      [](const VQNotification& n) {
                                                        // A post that carries no conversation leaves the
                                                        // current one as it is.
                                                        if (VQMsgAndUserPtr pair = VQSelectionPayload::userObj(n))
                                                          setCurrent_chat_userId(pair->user->userId);
                                                      });
  }
  // Sets a null string, which is what the badge test looks for with isNull() once the pane has
  // been deleted.
  ~ShowingChatPane() override { setCurrent_chat_userId(QString()); }

 private:
  // Static because the constructor calls it to build the argument for the base class, before the
  // object itself exists.
  static Spec spec() {
    Spec s;
    s.className = QStringLiteral("VQChatViewController");
    s.title = QStringLiteral("聊天");
    return s;
  }
};

class ShowingChatFactory : public VQStandInScreenFactory {
 public:
  VQBaseViewController* makeChatViewController(QWidget* parent) override { return new ShowingChatPane(parent); }
};

// Each test gets its own service stack, with me and Bob registered and befriended on it. The usual
// order is to seed the store, load() the view, then goOnline(), so that the list is already
// listening when the first stanza arrives.
class LiveListTest : public ListFixture {
 protected:
  void SetUp() override {
    ListFixture::SetUp();
    // The factory is a member of this fixture and is registered by address, so TearDown() has to
    // take it out again before the fixture goes away.
    VQScreenFactory::setCurrent(&factory);
    ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
    ASSERT_TRUE(stack.addUser({kMe, kPhone, kPassword, QStringLiteral("小明")}));
    ASSERT_TRUE(stack.addUser({kBob, QStringLiteral("13800000002"), kPassword, QStringLiteral("小红")}));
    ASSERT_TRUE(stack.makeFriends(kMe, kBob));
    versionManage& config = versionManage::current();
    // The session is pointed at the addresses, port and certificate of this very stack. All of it
    // must be set before goOnline() logs in.
    config.setApiUrl(stack.api().apiUrl());
    config.setXMPPDomain(stack.prosody().domain());
    config.setXMPPHost(stack.prosody().host());
    VQUserDefaults& defaults = VQUserDefaults::standard();
    defaults.setObject(VQXmppSettingsKey::port, stack.prosody().port());
    defaults.setObject(VQXmppSettingsKey::caCertificates, stack.prosody().caCertificateFile());
    // The two sign-ins need different proofs: the API takes a token issued by its own model, the
    // XMPP login takes the password the user was registered with.
    VQServer::current().setAccess_token(stack.model().issueToken(kMe));
    VQServer::current().myself()->password = kPassword;
  }
  void TearDown() override {
    // The view goes first, while the factory that made its screens is still registered. The base
    // class resets it again, which does nothing on an empty pointer.
    main.reset();
    VQScreenFactory::setCurrent(nullptr);
    ListFixture::TearDown();
  }
  void goOnline() {
    VQXMPP& session = VQXMPP::sharedInstance();
    // Login only starts here, so the state is polled until the session is online. On failure the
    // last 1500 characters of Prosody's log are printed with the assertion.
    session.login();
    ASSERT_TRUE(waitFor([&] { return session.isLogined() == VQLoginStateOnline; }))
        << stack.prosody().logText().right(1500).toStdString();
  }
  // The 3 s of quiet after the backlog that end the session's first burst.
  void endBurst() { scheduler.advance(VQTimers::kBurstEndMs); }
  // The content is placed into the JSON as it is, so it must not contain quotes or backslashes.
  // The fixed time, 1700000600, is later than that of any row seeded here, which is what lets
  // Bob's row rise to the top.
  QString sendFromBob(XmppPeer& bob, const QString& content) {
    const QString body = QStringLiteral("{\"type\":1,\"content\":\"%1\",\"fromUserId\":\"%2\",\"fromUserName\":\"小红\","
                                        "\"timeSend\":1700000600}")
                             .arg(content, kBobId);
    return bob.sendChat(stack.jidOf(kMe), body);
  }
  // Needs a stored contact, since the result is dereferenced unchecked; a contact without a count
  // gives 0.
  int storedUnread(const QString& id) { return stored(id)->msgsNew.value_or(0); }
  VQRoomPool& pool() { return *VQXMPP::sharedInstance().roomPool(); }
  // Being in the pool isn't enough: a room can be there while its join is still under way.
  bool joined(const QString& jid) {
    VQRoomPtr room = pool().getRoom(jid);
    return room && room->isConnected();
  }
  // Lists the calls in the order they were made. Fetching list pages is left out, because that
  // goes on whenever the groups tab is shown and says nothing about the action tested.
  QStringList roomCalls() {
    QStringList calls;
    for (const FakeApiRequest& r : stack.api().requests())
      if (r.path.startsWith(QLatin1String("room/")) && !r.path.startsWith(QLatin1String("room/list"))) calls << r.path;
    return calls;
  }

  ShowingChatFactory factory;
  ServiceStack stack;
};

TEST_F(LiveListTest, APeersTextRaisesItsRowAndTheBadgesUnlessItsConversationIsShown) {
  storeRow({kBobId, QStringLiteral("早"), 0, 1700000100});
  // Newer than Bob's row, 1700000300 against 1700000100, so this contact starts on top and Bob's
  // text has to overtake it.
  storeRow({QStringLiteral("100003"), QStringLiteral("更新的"), 0, 1700000300});
  VQMainViewController& m = load();
  auto bob = stack.signedInPeer(kBob);
  ASSERT_TRUE(bob);
  goOnline();
  ASSERT_EQ(keys().value(0), QStringLiteral("100003"));

  // The first text after signing in is held back with the backlog; the burst end shows it.
  sendFromBob(*bob, QStringLiteral("在吗"));
  // Stored and committed: a message is announced (here: counted into the backlog) only then.
  ASSERT_TRUE(waitFor([&] {
    return VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kBobId).size() == 1 &&
           !VQStoreBurst::sharedInstance().isOpen();
  }));
  EXPECT_EQ(keys().value(0), QStringLiteral("100003"));
  const int reloads = list().reloadCount();
  endBurst();
  // The held-back text must cost exactly one reload, and only when the burst ends.
  EXPECT_EQ(list().reloadCount(), reloads + 1);
  ASSERT_EQ(keys().value(0), kBobId);
  EXPECT_EQ(cell(kBobId)->msgNum()->text(), QStringLiteral("1"));
  EXPECT_EQ(cell(kBobId)->lastContet()->text(), QStringLiteral("在吗"));
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("1"));
  EXPECT_EQ(storedUnread(kBobId), 1);

  // Opened: the count goes, and further texts of the shown conversation are not counted.
  pressRow(kBobId);
  ASSERT_EQ(current_chat_userId(), kBobId);
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("0"));
  sendFromBob(*bob, QStringLiteral("你看到了吧"));
  // The new text in the row proves the message has arrived, so the missing count checked next
  // isn't just a message still on its way. The cell is tested first because it may be absent while
  // rows are redrawn.
  ASSERT_TRUE(waitFor([&] { return cell(kBobId) && cell(kBobId)->lastContet()->text() == QStringLiteral("你看到了吧"); }));
  EXPECT_FALSE(cell(kBobId)->msgNum()->isVisible());
  EXPECT_EQ(storedUnread(kBobId), 0);
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("0"));

  // With the chat pane dropped nobody sees it: it counts.
  click(m.friendBtn());
  // The pane is deleted through the event loop. Running the deferred deletions now makes its
  // destructor clear the current conversation before Bob writes again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(current_chat_userId().isNull());
  sendFromBob(*bob, QStringLiteral("人呢"));
  ASSERT_TRUE(waitFor([&] { return storedUnread(kBobId) == 1 && !VQStoreBurst::sharedInstance().isOpen(); }));
  // One, not three: the two texts already seen stay read.
  EXPECT_EQ(m.msgNewNum(), QStringLiteral("1"));
  EXPECT_TRUE(m.msgNum()->isVisible());
}

TEST_F(LiveListTest, JoinAndChatJoinsTheRoomOnProsodyAndOpensItsChatAndAJoinedRoomOpensAtOnce) {
  FakeRoom room;
  room.jid = QStringLiteral("feedfacefeedfacefeedfacefeedface");
  room.name = QStringLiteral("读书会");
  room.desc = QStringLiteral("每周一本");
  room.ownerId = kBob;
  const QString id = stack.addRoom(room);
  ASSERT_FALSE(id.isEmpty()) << stack.errorString().toStdString();
  VQMainViewController& m = load();
  goOnline();
  click(m.groupBtn());
  click(list().selectRightBtn());
  ASSERT_TRUE(waitFor([&] { return rowOf(room.jid) >= 0 && !list().isPageInFlight(); }));

  NotificationSpy spy({VQNote::kFriendSendMessageBtnActionNotification, VQNote::kMessageCellActionNotification});
  chooseMenu(room.jid);
  // The chat opens only once the join has gone through, so this waits for the second of the two
  // notifications, and prints Prosody's log if it never comes.
  ASSERT_TRUE(waitFor([&] { return spy.count(VQNote::kMessageCellActionNotification) == 1; }))
      << stack.prosody().logText().right(1500).toStdString();
  EXPECT_TRUE(joined(room.jid));
  EXPECT_EQ(m.showType(), VQShowTypeMessage);
  EXPECT_EQ(VQSelectionPayload::userObj(spy.posts().back())->user->userId, room.jid);
  EXPECT_EQ(current_chat_userId(), room.jid);
  const VQUserPtr row = stored(room.jid);
  ASSERT_TRUE(row);
  // The stored row carries both identities: the jid as its key and the API's id, which later calls
  // about the room need.
  EXPECT_EQ(row->roomId, id);
  EXPECT_EQ(row->userNickname, QStringLiteral("读书会"));
  ASSERT_TRUE(stack.api().waitForRequests("room/member/update"));
  // The request being sent doesn't mean it has been applied, so the model is asked as well: it
  // must now hold two members, the owner and me.
  ASSERT_TRUE(waitFor([&] { return stack.model().room(id)->members.size() == 2; }));

  // Joined already: the chat opens at once.
  click(m.groupBtn());
  click(list().selectRightBtn());
  ASSERT_TRUE(waitFor([&] { return rowOf(room.jid) >= 0 && !list().isPageInFlight(); }));
  // Starts the counts anew for the second round. They are then read without waiting, because a
  // room already joined must open within the menu action itself.
  spy.clear();
  chooseMenu(room.jid);
  EXPECT_EQ(spy.count(VQNote::kFriendSendMessageBtnActionNotification), 1);
  EXPECT_EQ(spy.count(VQNote::kMessageCellActionNotification), 1);
  // Still the one request from the first round: opening a joined room doesn't register me again.
  EXPECT_EQ(stack.api().requestCount("room/member/update"), 1);
}

TEST_F(LiveListTest, TheOwnerDissolvesAndAMemberLeavesTheRoomOnProsody) {
  struct Case {
    const char* name;
    qint64 owner;
    bool joinedHere;  // the session is in the room when the user acts
    QStringList calls;
    const char* seen;  // what Bob, in the room, sees of it
  };
  // The API calls depend on who owns the room, not on whether the session has joined it: the third
  // case expects the same calls and the same "destroy" as the second.
  const Case cases[] = {
      {"member leaves", kBob, true, {"room/get", "room/member/delete"}, "unavailable"},
      {"owner dissolves", kMe, true, {"room/get", "room/delete"}, "destroy"},
      {"owner dissolves a room not joined here", kMe, false, {"room/get", "room/delete"}, "destroy"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRoom room;
    // Pads the counter with "c" to 32 characters, so the first room is 31 times "c" followed by
    // "1" and every case has a jid of its own.
    room.jid = QStringLiteral("%1").arg(++n, 32, 16, QLatin1Char('c'));
    room.name = QStringLiteral("群%1").arg(n);
    room.ownerId = c.owner;
    const QString id = stack.addRoom(room);
    ASSERT_FALSE(id.isEmpty()) << stack.errorString().toStdString();
    // Whichever of us two isn't the owner is added as a plain member, so both always belong to the
    // room.
    stack.model().addMember(id, c.owner == kMe ? kBob : kMe, 3);
    if (c.joinedHere) {
      // The room is one of mine: the session joins it when it signs in.
      auto stored = std::make_shared<VQUserObject>();
      // Must be stored before goOnline(), since the rooms to join are taken from the store at
      // sign-in. In the third case the room is left out here and reaches the groups tab through
      // the API alone.
      stored->userId = room.jid;
      stored->roomId = id;
      stored->userNickname = room.name;
      ASSERT_TRUE(stored->insertRoom());
    }
    auto bob = stack.signedInPeer(kBob, QStringLiteral("in-room"));
    ASSERT_TRUE(bob);
    // Bob is in the room as the witness: what Prosody sends him shows that the room itself was
    // acted on, not just the local store.
    ASSERT_TRUE(bob->joinRoom(stack.roomJidOf(room.jid), kBobId));
    VQMainViewController& m = load();
    goOnline();
    if (c.joinedHere) ASSERT_TRUE(waitFor([&] { return joined(room.jid); }));
    click(m.groupBtn());
    ASSERT_TRUE(waitFor([&] { return rowOf(room.jid) >= 0 && !list().isPageInFlight(); }));
    stack.api().clearRequests();
    alerts.alerts.clear();
    // Drops the presence stanzas from the joining phase, so that a match below can only come from
    // what the action caused.
    bob->clearReceived();

    chooseMenu(room.jid);
    ASSERT_TRUE(answerQuestion());
    ASSERT_TRUE(waitFor([&] { return alerts.texts().contains(QStringLiteral("退出成功")); }));
    // Compares the order as well: the room is fetched before it is left or deleted.
    EXPECT_EQ(roomCalls(), c.calls);
    const QString me = stack.roomJidOf(room.jid) + QLatin1Char('/') + kMeId;
    ASSERT_TRUE(waitFor([&] {
      for (const QString& s : bob->stanzas())
        if (s.contains(QLatin1String(c.seen))) return true;
      return false;
    })) << bob->stanzas().join('\n').toStdString();
    EXPECT_FALSE(pool().getRoom(room.jid));
    EXPECT_FALSE(VQUserObject::sharedInstance()->getUserById(room.jid));
    // A dissolved group's room is gone from the chat service; a left one still stands.
    EXPECT_EQ(bob->discoFeatures(stack.roomJidOf(room.jid)).isEmpty(), c.owner == kMe);
    // Afterwards "我的群组" comes again, without the group.
    ASSERT_TRUE(waitFor([&] { return stack.api().requestCount("room/list/his") >= 1 && !list().isPageInFlight(); }));
    EXPECT_EQ(rowOf(room.jid), -1);
    EXPECT_FALSE(list().isRight());
    main.reset();
    // The next case needs a fresh sign-in, as that is when stored rooms are joined. Waiting for
    // offline and cancelling the reconnect keep the old session from coming back in between.
    VQXMPP::sharedInstance().logout();
    ASSERT_TRUE(waitFor([] { return VQXMPP::sharedInstance().isLogined() == VQLoginStateOffline; }));
    VQXMPP::sharedInstance().cancelReconnect();
  }
}
// Carol owns the room, Dave is one of its administrators, Bob a plain member. What each of them
// sends into the room to control it acts on my store and my room state only from Carol or Dave.
TEST_F(LiveListTest, RoomControlThroughTheRoomActsOnlyFromTheRoomsOwnerAndAdministrators) {
  constexpr qint64 kCarol = 100003;
  constexpr qint64 kDave = 100004;
  ASSERT_TRUE(stack.addUser({kCarol, QStringLiteral("13800000003"), kPassword, QStringLiteral("Carol")}));
  ASSERT_TRUE(stack.addUser({kDave, QStringLiteral("13800000004"), kPassword, QStringLiteral("Dave")}));
  load();
  goOnline();
  endBurst();
  auto bob = stack.signedInPeer(kBob, QStringLiteral("in-room"));
  auto carol = stack.signedInPeer(kCarol, QStringLiteral("in-room"));
  auto dave = stack.signedInPeer(kDave, QStringLiteral("in-room"));
  ASSERT_TRUE(bob && carol && dave);

  // The values are the message types themselves; they are cast to int and written into the JSON
  // body below.
  enum class Control { ReadMode = 915, Rename = 902, Dissolve = 903, RemoveMe = 904 };
  struct Case {
    XmppPeer* who;
    Control control;
    bool acts;
  };
  const Case cases[] = {
      {bob.get(), Control::ReadMode, false},  {bob.get(), Control::Rename, false},
      {bob.get(), Control::Dissolve, false},  {bob.get(), Control::RemoveMe, false},
      {carol.get(), Control::ReadMode, true}, {carol.get(), Control::Rename, true},
      {carol.get(), Control::Dissolve, true}, {carol.get(), Control::RemoveMe, true},
      {dave.get(), Control::ReadMode, true},  {dave.get(), Control::Rename, true},
      {dave.get(), Control::Dissolve, true},  {dave.get(), Control::RemoveMe, true},
  };
  // Goes into the JSON unescaped, so it holds no quotes or backslashes. The check for a rename
  // compares against this same string.
  const QString pwned = QStringLiteral("<b>PWNED</b> renamed by a member");
  int n = 0;
  for (const Case& c : cases) {
    const QString who = c.who->options().user;
    SCOPED_TRACE(QStringLiteral("%1 from %2").arg(int(c.control)).arg(who).toStdString());
    FakeRoom fake;
    // Every case has a new room, so one that was renamed or dissolved needs no restoring. The
    // counter is hexadecimal: the tenth jid ends in "a", the twelfth in "c".
    fake.jid = QStringLiteral("%1").arg(++n, 32, 16, QLatin1Char('e'));
    fake.name = QStringLiteral("群%1").arg(n);
    fake.ownerId = kCarol;
    const QString id = stack.addRoom(fake);
    ASSERT_FALSE(id.isEmpty()) << stack.errorString().toStdString();
    const QString roomAddress = stack.roomJidOf(fake.jid);
    auto row = std::make_shared<VQUserObject>();
    row->userId = fake.jid;
    row->roomId = id;
    row->userNickname = fake.name;
    ASSERT_TRUE(row->insertRoom());
    auto earlier = text(fake.jid, QStringLiteral("earlier"));
    // text() addresses a message to me; sender and receiver are changed so that it becomes Carol's
    // message to the group. It stands for the history that a refused control must leave alone.
    earlier->setFromUserId(QString::number(kCarol));
    earlier->setToUserId(fake.jid);
    earlier->setIsGroup(true);
    ASSERT_TRUE(earlier->insert(fake.jid));

    const VQRoomPtr room = pool().joinRoom(fake.jid, fake.name, true);
    ASSERT_TRUE(waitFor([&] { return room->isConnected(); }));
    ASSERT_TRUE(carol->joinRoom(roomAddress, QString::number(kCarol)));
    // Only an owner can grant this role, so Carol has to be in the room first, and Dave joins
    // after the request was sent.
    ASSERT_TRUE(carol->sendRaw(QStringLiteral("<iq type='set' id='admin-%1' to='%2'>"
                                              "<query xmlns='http://jabber.org/protocol/muc#admin'>"
                                              "<item affiliation='admin' jid='%3'/></query></iq>")
                                   .arg(n)
                                   .arg(roomAddress, stack.jidOf(kDave))));
    ASSERT_TRUE(dave->joinRoom(roomAddress, QString::number(kDave)));
    ASSERT_TRUE(bob->joinRoom(roomAddress, kBobId));
    // My session judges a sender by the affiliations it has seen so far. The control must not be
    // sent before it knows Carol as owner and Dave as administrator and has seen Bob enter.
    ASSERT_TRUE(waitFor([&] {
      return room->affiliationOf(QString::number(kCarol)) == QXmppMucItem::OwnerAffiliation &&
             room->affiliationOf(QString::number(kDave)) == QXmppMucItem::AdminAffiliation && room->hasOccupant(kBobId);
    }));
    EXPECT_EQ(room->affiliationOf(kBobId), QXmppMucItem::NoAffiliation);

    const QString content = c.control == Control::ReadMode ? QStringLiteral("1")
                            : c.control == Control::Rename ? pwned
                                                           : QStringLiteral("Me");
    // Apart from the sender's id, Bob's message is built exactly like Carol's or Dave's, so a
    // different outcome can only come from the sender's standing in the room.
    const QString control = c.who->sendGroupchat(
        roomAddress, QStringLiteral("{\"type\":%1,\"fromUserId\":\"%2\",\"fromUserName\":\"%2\",\"toUserId\":\"%3\","
                                    "\"toUserName\":\"Me\",\"objectId\":\"%4\",\"content\":\"%5\"}")
                         .arg(int(c.control))
                         .arg(who, kMeId, fake.jid, content));
    // True once the control has left its own mark. Dissolving needs two, the stored status and the
    // room gone from the pool; removing me takes the whole row out of the store.
    auto applied = [&] {
      const VQUserPtr now = stored(fake.jid);
      switch (c.control) {
        case Control::ReadMode: return now && now->showRead.value_or(false);
        case Control::Rename: return now && now->userNickname == pwned;
        case Control::Dissolve: return now && now->groupStatus == VQGroupStatus::kDissolved && !pool().getRoom(fake.jid);
        case Control::RemoveMe: return !now;
      }
      return false;
    };
    if (c.acts) {
      EXPECT_TRUE(waitFor(applied));
      continue;
    }
    // The sender's next text shows that the control message before it was handled.
    const QString after = c.who->sendGroupchat(
        roomAddress,
        QStringLiteral("{\"type\":1,\"content\":\"after\",\"fromUserId\":\"%1\",\"fromUserName\":\"%1\"}").arg(who));
    // A refused control leaves nothing to wait for. The room delivers one sender's messages in
    // order, so once this later text is stored the earlier control has been dealt with.
    ASSERT_TRUE(waitFor([&] { return VQMessageDispatcher::findMessageWithUserId(fake.jid, after) != nullptr; }));
    EXPECT_FALSE(applied());
    const VQUserPtr now = stored(fake.jid);
    ASSERT_TRUE(now);
    // All the marks are checked, not just the one that belongs to this control, so a refused
    // message can't have had some other effect.
    EXPECT_EQ(now->userNickname, fake.name);
    EXPECT_FALSE(now->showRead.value_or(false));
    EXPECT_EQ(now->groupStatus.value_or(0), VQGroupStatus::kNormal);
    EXPECT_TRUE(joined(fake.jid));
    EXPECT_TRUE(VQMessageDispatcher::findMessageWithUserId(fake.jid, earlier->messageId())) << "the history stays";
    // The refused control must not turn up in the conversation as an ordinary message either.
    EXPECT_FALSE(VQMessageDispatcher::findMessageWithUserId(fake.jid, control));
  }
}
}  // namespace
