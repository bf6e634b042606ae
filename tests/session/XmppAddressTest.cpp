// The address forms: what the session sends to must be the prepared form the server compares
// with, and a part that stringprep refuses must never become an address.

#include <gtest/gtest.h>

#include "VQXmppAddress.h"

TEST(XmppAddress, BuildsUserOwnAndRoomAddressesFromThePreparedParts) {
  EXPECT_EQ(VQXmppAddress::user("10042", "im.test"), "10042@im.test");
  EXPECT_EQ(VQXmppAddress::ownFull("10042", "im.test"), "10042@im.test/tarnel");
  EXPECT_EQ(VQXmppAddress::room("0123456789abcdef0123456789abcdef", "im.test"),
            "0123456789abcdef0123456789abcdef@muc.im.test");
  // nodeprep and nameprep fold case; the resource keeps it
  EXPECT_EQ(VQXmppAddress::user("Anna", "IM.Test"), "anna@im.test");
  EXPECT_EQ(VQXmppAddress::resourceprep("Tarnel"), "Tarnel");
  // full-width digits are folded to ASCII by the compatibility mapping
  EXPECT_EQ(VQXmppAddress::user(QString::fromUtf8("１２３"), "im.test"), "123@im.test");
}

TEST(XmppAddress, RefusesPartsThatStringprepProhibits) {
  struct Case {
    const char* node;
    const char* domain;
  } cases[] = {
      {"a@b", "im.test"},      // "@" in the local part
      {"a/b", "im.test"},      // "/" in the local part
      {"a b", "im.test"},      // space
      {"a<b>", "im.test"},     // markup characters
      {"", "im.test"},         // empty local part
      {"10042", ""},           // no domain
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_TRUE(VQXmppAddress::user(QString::fromUtf8(c.node), QString::fromUtf8(c.domain)).isNull());
    EXPECT_TRUE(VQXmppAddress::ownFull(QString::fromUtf8(c.node), QString::fromUtf8(c.domain)).isNull());
    EXPECT_TRUE(VQXmppAddress::room(QString::fromUtf8(c.node), QString::fromUtf8(c.domain)).isNull());
  }
  // control characters are prohibited in a resource as well
  EXPECT_TRUE(VQXmppAddress::resourceprep(QString::fromUtf8("a\x07" "b")).isNull());
}

TEST(XmppAddress, UserIdIsTheTextBeforeTheFirstAtSign) {
  EXPECT_EQ(VQXmppAddress::userId("10042@im.test/tarnel"), "10042");
  EXPECT_EQ(VQXmppAddress::userId("room@muc.im.test/10042"), "room");
  EXPECT_EQ(VQXmppAddress::userId("10042"), "10042");
  EXPECT_EQ(VQXmppAddress::userId("@im.test"), "");
  EXPECT_EQ(VQXmppAddress::userId("a@b@c"), "a");
}
