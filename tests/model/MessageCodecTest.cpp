/*
 * Checks how a message record becomes a JSON body and how a received body becomes a record again.
 * toDictionary writes the set fields into a dictionary that the record keeps, so a repeated call
 * must also drop keys whose fields were cleared. fromDictionary reads a given body, or the
 * record's own dictionary when none is given, and deciphers content marked as encrypted.
 * fromXmlDict does the same for history items, where the users come from the surrounding stanza.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "VQMessageObject.h"
#include "VQUserDefaults.h"

namespace {

// Text that does not parse yields an empty object rather than an error.
QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

// The receiver id decides the form of the body: a short number makes a one-to-one message, 32 hex
// digits a group message.
VQMessagePtr textMessage(const QString& to) {
  auto m = std::make_shared<VQMessageObject>();
  m->setMessageId("0123456789abcdef0123456789abcdef");
  m->setType(1);
  m->setFromUserId("1000");
  m->setFromUserName("Me");
  m->setToUserId(to);
  m->setToUserName("You");
  m->setContent("hello");
  // The fraction .9 tells truncation from rounding: the body must carry 1700000000, not
  // 1700000001.
  m->setTimeSend(1700000000.9);
  return m;
}

}  // namespace

TEST(MessageCodec, OneToOneBodyCarriesNoMessageIdAndATruncatedSendTime) {
  auto m = textMessage("2000");
  // The record has a message id, yet the one-to-one body leaves it out. Objects are compared by
  // key and value, so the order of keys does not matter.
  EXPECT_EQ(m->toDictionary(), json(R"({"fromUserName":"Me","toUserName":"You","timeSend":1700000000,"type":1,
                                        "fromUserId":"1000","toUserId":"2000","content":"hello"})"));
}

TEST(MessageCodec, GroupBodyCarriesTheMessageIdAndTheOptionalFields) {
  auto m = textMessage("5d41402abc4b2a76b9719d911017c592");
  m->setType(9);
  m->setObjectId("007");
  m->setFileName("report.pdf");
  m->setFileSize(12345);
  m->setLocation_x(100);
  m->setLocation_y(31.5);
  m->setTimeLen(7);
  m->setIsReadDel(true);
  // A flag set to false is not written, whereas isReadDel set to true appears as the number 1.
  m->setIsEncrypt(false);
  EXPECT_EQ(m->toDictionary(),
            json(R"({"messageId":"0123456789abcdef0123456789abcdef","fromUserName":"Me","toUserName":"You",
                     "timeSend":1700000000,"type":9,"fromUserId":"1000","toUserId":"5d41402abc4b2a76b9719d911017c592",
                     "objectId":"007","fileName":"report.pdf","fileSize":12345,"location_x":100,"location_y":31.5,
                     "timeLen":7,"isReadDel":1,"content":"hello"})"));
}

TEST(MessageCodec, TheBodyIsTheRecordsDictionaryAndLosesKeysOfClearedFields) {
  auto m = textMessage("2000");
  m->setFileName("a.png");
  // Called for its effect: it puts fileName into the kept dictionary, so that the second call has
  // a key to remove.
  m->toDictionary();
  m->setFileName(QString());
  m->setTimeSend(std::nullopt);
  m->setIsReadDel(false);
  const QJsonObject body = m->toDictionary();
  EXPECT_EQ(*m->dictionary(), body);
  EXPECT_FALSE(body.contains("fileName"));
  EXPECT_FALSE(body.contains("isReadDel"));
  EXPECT_EQ(body.value("timeSend").toDouble(), 0);
}

TEST(MessageCodec, AnEncipheredBodyUsesTheOutgoingCipher) {
  // openssl enc -provider legacy -provider default -des-cbc -K 3530393137333632 -iv 3a9c51e70d68b2f4 -base64
  auto m = textMessage("2000");
  m->setIsEncrypt(true);
  const QJsonObject body = m->toDictionary();
  // The five bytes of "hello" are padded to one block of 8, which is 12 characters in base64.
  // Received bodies use another cipher and key, so this text is not meant to be read back by
  // fromDictionary.
  EXPECT_EQ(body.value("content").toString(), "1Wg9Txjh2fg=");
  EXPECT_EQ(body.value("isEncrypt").toInt(), 1);

  // Without content nothing is enciphered: the key stays in the body with an empty text, not with
  // a block of padding.
  m->setContent(QString());
  EXPECT_EQ(m->toDictionary().value("content").toString(), "");
  EXPECT_TRUE(m->toDictionary().contains("content"));
}

TEST(MessageCodec, AReceivedBodyReadsIdsAsTextAndMarksTheMessageReceived) {
  VQMessageObject m;
  m.fromDictionary(json(R"({"fromUserId":10005,"toUserId":"1000","fromUserName":"Ann","type":3,
                           "timeSend":1700000000.25,"objectId":123456789012,"fileSize":2048,"timeLen":4,
                           "location_x":640,"location_y":480,"fileName":"a.amr","content":"https://x/a.amr",
                           "messageNo":77,"readPersons":2})"));
  // Ids sent as JSON numbers come out as plain digits. objectId below has twelve digits, beyond 32
  // bits, and must not be shortened or given an exponent.
  EXPECT_EQ(m.fromUserId(), "10005");
  EXPECT_EQ(m.toUserId(), "1000");
  EXPECT_EQ(m.fromUserName(), "Ann");
  EXPECT_TRUE(m.toUserName().isNull());
  EXPECT_EQ(m.type(), 3);
  // Reading keeps the fraction of a second, unlike writing.
  EXPECT_EQ(m.timeSend(), 1700000000.25);
  EXPECT_EQ(m.objectId(), "123456789012");
  EXPECT_EQ(m.fileSize(), 2048);
  EXPECT_EQ(m.timeLen(), 4);
  EXPECT_EQ(m.location_x(), 640);
  EXPECT_EQ(m.location_y(), 480);
  EXPECT_EQ(m.fileName(), "a.amr");
  EXPECT_EQ(m.content(), "https://x/a.amr");
  EXPECT_EQ(m.messageNo(), 77);
  EXPECT_EQ(m.readPersons(), 2);
  EXPECT_TRUE(m.messageId().isNull());
  // From here on the fields are absent from the body: they get the defaults of a message that has
  // arrived but is not yet read.
  EXPECT_EQ(m.isSend(), 1);
  EXPECT_EQ(m.isReceive(), 1);
  EXPECT_EQ(m.isRead(), false);
  EXPECT_EQ(m.isUpload(), true);
  EXPECT_EQ(m.isReadDel(), false);
  EXPECT_EQ(m.isEncrypt(), false);
  EXPECT_EQ(m.timeReceive(), 0.0);
  EXPECT_EQ(m.readTime(), 0.0);
}

TEST(MessageCodec, AMissingIdIsNotANumber) {
  VQMessageObject m;
  m.fromDictionary(json(R"({"type":1,"content":"x"})"));
  EXPECT_EQ(m.fromUserId().toLongLong(), 0);
  EXPECT_EQ(m.toUserId().toLongLong(), 0);
}

TEST(MessageCodec, EncipheredBodiesAreDecipheredWithThePerMessageKey) {
  // Key: the first 24 characters of md5("pobrafen508394720" + whole seconds + id), then
  // openssl enc -des-ede3-cbc -K <hex of those 24 characters> -iv 3a9c51e70d68b2f4 -base64
  struct Case {
    const char* name;
    const char* body;
    // Takes the place of the message id in the key when the body carries none.
    QString stanzaId;
    QString content;
  } cases[] = {
      {"group body with its id; the fraction of a second is dropped",
       R"({"isEncrypt":1,"timeSend":1700000000.7,"messageId":"ab12cd34ef56ab12cd34ef56ab12cd34",
           "content":"9+5wBP9r07eQ6ZDoqMIG1A=="})",
       QString(), QStringLiteral("你好, world")},
      {"one-to-one body: the stanza id stands in",
       R"({"isEncrypt":true,"timeSend":1700000000,"content":"VKmofEYRu1euOUEUKvauqA=="})", "stanza-7",
       "by stanza id"},
      {"wrong stanza id: the received text stays",
       R"({"isEncrypt":1,"timeSend":1700000000,"content":"VKmofEYRu1euOUEUKvauqA=="})", "stanza-8",
       "VKmofEYRu1euOUEUKvauqA=="},
      {"other second: the received text stays",
       R"({"isEncrypt":1,"timeSend":1700000001,"messageId":"ab12cd34ef56ab12cd34ef56ab12cd34",
           "content":"9+5wBP9r07eQ6ZDoqMIG1A=="})",
       QString(), "9+5wBP9r07eQ6ZDoqMIG1A=="},
      {"not base64: the received text stays", R"({"isEncrypt":1,"timeSend":1,"content":"plain words"})",
       "s", "plain words"},
      {"not marked: never deciphered",
       R"({"timeSend":1700000000,"messageId":"ab12cd34ef56ab12cd34ef56ab12cd34","content":"9+5wBP9r07eQ6ZDoqMIG1A=="})",
       QString(), "9+5wBP9r07eQ6ZDoqMIG1A=="},
  };
  for (const Case& c : cases) {
    VQMessageObject m;
    // The key depends on the whole second and the id: 1700000000.7 counts as 1700000000, while
    // 1700000001 gives another key. When deciphering fails, the content stays as received instead
    // of becoming empty. The mark may be 1 or true.
    m.fromDictionary(json(c.body), c.stanzaId);
    EXPECT_EQ(m.content(), c.content) << c.name;
  }
}

TEST(MessageCodec, WithoutABodyTheRecordReadsItsOwnDictionary) {
  // A group receiver is needed here, because only then does the dictionary contain the message id
  // compared below.
  auto sent = textMessage("5d41402abc4b2a76b9719d911017c592");
  sent->toDictionary();
  VQMessageObject received;
  received.setDictionary(sent->dictionary());
  received.fromDictionary();
  EXPECT_EQ(received.messageId(), sent->messageId());
  EXPECT_EQ(received.content(), "hello");
  EXPECT_EQ(received.timeSend(), 1700000000.0);

  VQMessageObject fresh;
  // With neither a body nor a dictionary the record still gets its defaults, and the content stays
  // null.
  fresh.fromDictionary();
  EXPECT_EQ(fresh.type(), 0);
  EXPECT_EQ(fresh.isSend(), 1);
  EXPECT_TRUE(fresh.content().isNull());
}

TEST(MessageCodec, HistoryItemsTakeTheUsersFromTheStanzaAndTheIdFromTheItem) {
  // The entities are turned back into quotes before the JSON is parsed, so an escaped quote within
  // the content survives as a quote character.
  VQMessageObject m;
  m.fromXmlDict({{"body", R"({&quot;type&quot;:1,&quot;content&quot;:&quot;say \&quot;hi\&quot;&quot;,&quot;fromUserId&quot;:&quot;9&quot;})"},
                 {"message", R"(<message from=&quot;2000@vq.example/pc&quot; to=&quot;1000@vq.example&quot;><body/></message>)"},
                 {"messageId", "item-id"}});
  EXPECT_EQ(m.content(), R"(say "hi")");
  // The sender in the stanza wins over the "9" in the body, and only the part before the @ is
  // kept.
  EXPECT_EQ(m.fromUserId(), "2000");
  EXPECT_EQ(m.toUserId(), "1000");
  EXPECT_EQ(m.messageId(), "item-id");

  VQMessageObject odd;
  odd.fromXmlDict({{"body", R"({&quot;type&quot;:1,&quot;messageId&quot;:&quot;body-id&quot;})"},
                   {"message", "<message from='room@muc.vq.example/nick' to='not-a-number@vq'/>"}});
  // A name before the @ that is not a number becomes "0" instead of being taken over as an id.
  EXPECT_EQ(odd.fromUserId(), "0");
  EXPECT_EQ(odd.toUserId(), "0");
  // Without an id on the item, the one in the body is used.
  EXPECT_EQ(odd.messageId(), "body-id");

  VQMessageObject broken;
  // The stanza breaks off inside its tag, so no sender can be read and the id falls back to "0".
  broken.fromXmlDict({{"body", "{}"}, {"message", "<message"}});
  EXPECT_EQ(broken.fromUserId(), "0");
}
