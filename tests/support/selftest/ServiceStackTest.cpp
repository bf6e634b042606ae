// Prosody and the fake API wired together, as the demo launcher and the session tests use them.

#include <QJsonObject>

#include <gtest/gtest.h>

#include "ServiceStack.h"
#include "StackWait.h"

TEST(ServiceStack, UsersAndRoomsExistOnBothServicesAndConfigNamesTheXmppServer) {
  ServiceStack stack;
  ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
  ASSERT_TRUE(stack.addUser({10001, "13800000001", "secret", "Alice"})) << stack.errorString().toStdString();
  ASSERT_TRUE(stack.addUser({10002, "13800000002", "secret", "Bob"}));

  const QJsonObject config = stack.model().config();
  // The model's config is what a client would read to find the XMPP server, so it has to agree
  // with the running fixtures.
  EXPECT_EQ(config.value("XMPPDomain"), stack.prosody().domain());
  EXPECT_EQ(config.value("XMPPHost"), stack.prosody().host());
  EXPECT_EQ(config.value("apiUrl"), stack.api().apiUrl());

  FakeRoom room;
  room.jid = "00112233445566778899aabbccddeeff";
  room.name = "Team";
  room.ownerId = 10001;
  // Only Bob is listed, with his second field left empty. The stored room has two members because
  // the owner is added to the one given, and Bob, at index 1, has taken the nickname from his
  // account.
  room.members = {FakeMember{10002, {}, 3, 0, 0}};
  const QString id = stack.addRoom(room);
  ASSERT_FALSE(id.isEmpty()) << stack.errorString().toStdString();
  ASSERT_EQ(stack.model().room(id)->members.size(), 2);
  EXPECT_EQ(stack.model().room(id)->members.at(1).nickname, "Bob");

  // The room outlived its owner's visit: Bob's join finds it rather than creating it.
  auto bob = stack.signedInPeer(10002);
  ASSERT_TRUE(bob) << stack.errorString().toStdString();
  const QString roomJid = stack.roomJidOf(room.jid);
  ASSERT_TRUE(bob->joinRoom(roomJid, "10002")) << bob->errorString().toStdString();
  bool created = false;
  // Status code 201 in a room presence means that the join created the room. One such presence
  // among all those received is enough to set the flag.
  for (const QXmppPresence& p : bob->presences()) created |= p.mucStatusCodes().contains(201);
  EXPECT_FALSE(created);
  EXPECT_EQ(stack.jidOf(10002), bob->bareJid());
}

TEST(ServiceStack, FriendsAreFriendsInTheModelAndSeeEachOthersPresence) {
  ServiceStack stack;
  ASSERT_TRUE(stack.start()) << stack.errorString().toStdString();
  ASSERT_TRUE(stack.addUser({10001, "13800000001", "secret", "Alice"}));
  ASSERT_TRUE(stack.addUser({10002, "13800000002", "secret", "Bob"}));
  ASSERT_TRUE(stack.makeFriends(10001, 10002)) << stack.errorString().toStdString();
  // The relation is read from Bob's side although makeFriends was called with Alice first, which
  // shows that it holds in both directions.
  EXPECT_EQ(stack.model().relation(10002, 10001).status, 2);

  auto alice = stack.signedInPeer(10001);
  ASSERT_TRUE(alice);
  auto bob = stack.signedInPeer(10002);
  ASSERT_TRUE(bob);
  // Alice is online before Bob signs in, so his presence reaches her some time later and has to be
  // polled for, up to five seconds. Matching his full address and the Available type leaves out
  // her own presence and any from other addresses.
  EXPECT_TRUE(StackWait::until(
      [&] {
        for (const QXmppPresence& p : alice->presences()) {
          if (p.from() == bob->fullJid() && p.type() == QXmppPresence::Available) return true;
        }
        return false;
      },
      5000));
}
