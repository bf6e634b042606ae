// The chat pane end to end: the session signed in to a private Prosody, a peer on its own
// connection, the pane open on the peer's conversation.
#include <QJsonDocument>
#include <QXmppMessage.h>

#include "NotificationSpy.h"
#include "SessionTestBase.h"
#include "VQBaseChatCell.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"
#include "VQCurrentChat.h"
#include "VQImageView.h"
#include "VQMessageSender.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQUserObject.h"
#include "VQXMPP.h"

class PaneLive : public SessionTestBase {
 protected:
  void SetUp() override {
    SessionTestBase::SetUp();
    start();
    VQMessageSender::setCurrent(&session());
    loginAndWait();
    bob = peer(kPeer);
    ASSERT_TRUE(bob);
    auto row = std::make_shared<VQUserObject>();
    row->userId = kPeer;
    row->userNickname = QStringLiteral("Bob");
    row->roomFlag = 0;
    ASSERT_TRUE(row->insert());
    bobRow = row;
    pane = std::make_unique<VQChatViewController>();
    pane->resize(700, 700);
    pane->show();
    pane->view();
  }
  void TearDown() override {
    pane.reset();
    bob.reset();
    VQMessageSender::setCurrent(nullptr);
    SessionTestBase::TearDown();
  }
  void open() {
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                               VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, bobRow), false));
  }
  QString myJid() const { return kMe + QLatin1Char('@') + prosody->domain(); }
  // A body as the other clients write it, sent by Bob.
  QString bobSends(int type, const QString& content) {
    VQMessageObject m;
    m.setType(type);
    m.setFromUserId(kPeer);
    m.setFromUserName(QStringLiteral("Bob"));
    m.setToUserId(kMe);
    m.setContent(content);
    m.setTimeSend(clock.now());
    m.setIsRead(false);
    m.setMsgId();
    bob->sendChat(myJid(), QString::fromUtf8(QJsonDocument(m.toDictionary()).toJson(QJsonDocument::Compact)), true,
                  m.messageId());
    return m.messageId();
  }
  int readNoticesAtBob() const {
    int n = 0;
    for (const QXmppMessage& m : bob->messages()) {
      const QJsonObject body = QJsonDocument::fromJson(m.body().toUtf8()).object();
      n += body.value(QStringLiteral("type")).toInt() == VQMessageType::kRead;
    }
    return n;
  }
  VQMessagePtr mine(const QString& content) {
    auto m = std::make_shared<VQMessageObject>();
    m->setType(VQMessageType::kText);
    m->setFromUserId(kMe);
    m->setToUserId(kPeer);
    m->setContent(content);
    m->setTimeSend(clock.now());
    m->setIsSend(VQSendState::kSending);
    m->setIsRead(false);
    m->insert();
    return m;
  }
  VQBaseChatCell* rowOf(const VQMessagePtr& m) {
    for (int i = 0; i < int(pane->array().size()); ++i)
      if (pane->array()[size_t(i)]->messageId() == m->messageId()) return pane->tableView()->viewAtRow(i);
    return nullptr;
  }

  std::unique_ptr<XmppPeer> bob;
  VQUserPtr bobRow;
  std::unique_ptr<VQChatViewController> pane;
};

TEST_F(PaneLive, APeersTextAppearsOnceWhenShownAndIsCountedWhenNot) {
  open();
  const QString first = bobSends(VQMessageType::kText, QStringLiteral("hello [smile]"));
  ASSERT_TRUE(waitFor([&] { return pane->array().size() == 1; }));
  EXPECT_EQ(pane->array()[0]->messageId(), first);
  ASSERT_TRUE(waitFor([&] { return readNoticesAtBob() == 1; })) << "the shown message is read";
  EXPECT_EQ(VQUserObject::sharedInstance()->getUserById(kPeer)->msgsNew.value_or(0), 0);

  VQNotificationCenter::defaultCenter().post(VQNote::kIsHideChatVC, kPeer);
  ASSERT_TRUE(current_chat_userId().isNull());
  bobSends(VQMessageType::kText, QStringLiteral("are you there?"));
  ASSERT_TRUE(waitFor([&] { return VQUserObject::sharedInstance()->getUserById(kPeer)->msgsNew.value_or(0) == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(readNoticesAtBob(), 1) << "the placeholder shows no row, so nothing is read";
}

TEST_F(PaneLive, AnOwnMessageGoesFromSendingToDeliveredToRead) {
  open();
  auto m = mine(QStringLiteral("see you"));
  pane->showOneMsg(m);
  session().sendMessage(m, QString());
  VQBaseChatCell* cell = rowOf(m);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->readImageName(), "") << "sending shows no mark";
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; })) << "delivered after the receipt";
  bobSends(VQMessageType::kRead, m->messageId());
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "read"; })) << "read after Bob's notice";
}

TEST_F(PaneLive, AMessageThePeerNeverAcknowledgesFailsAndResendsOnTheFailedIcon) {
  bob->setAnswerReceipts(false);
  open();
  auto m = mine(QStringLiteral("anyone?"));
  pane->showOneMsg(m);
  session().sendMessage(m, QString());
  VQBaseChatCell* cell = rowOf(m);
  ASSERT_TRUE(cell);
  for (int i = 0; i < 10 && m->isSend() != VQSendState::kFailed; ++i) {
    QTest::qWait(50);
    scheduler.advance(VQTimers::kResendCheckMs);
  }
  ASSERT_EQ(m->isSend(), VQSendState::kFailed);
  ASSERT_TRUE(cell->sendFailed()->isVisibleTo(cell));
  bob->setAnswerReceipts(true);
  const int before = bob->messages().size();
  QTest::mouseClick(cell->sendFailed(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return bob->messages().size() > before; }));
  EXPECT_EQ(bob->messages().last().id(), m->messageId()) << "the same message goes out again";
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; }));
}

TEST_F(PaneLive, ReadNoticesGoOutOnceEach) {
  for (int i = 0; i < 3; ++i) bobSends(VQMessageType::kText, QStringLiteral("unread %1").arg(i));
  ASSERT_TRUE(waitFor([&] { return VQUserObject::sharedInstance()->getUserById(kPeer)->msgsNew.value_or(0) == 3; }));
  open();
  ASSERT_EQ(pane->array().size(), 3u);
  ASSERT_TRUE(waitFor([&] { return readNoticesAtBob() == 3; }));
  open();
  pane->tableView()->reloadData();
  pane->resize(760, 700);
  QTest::qWait(300);
  EXPECT_EQ(readNoticesAtBob(), 3);
}
