// What the user did stays with the conversation it was done in: a late server answer for the
// conversation left behind, an upload that finishes after the user moved on, and messages that
// arrive while another screen covers the chat.
#include <QScopeGuard>

#include "PaneLive.h"
#include "VQAppScreenFactory.h"
#include "VQBaseViewController.h"
#include "VQConversations.h"
#include "VQOverlayHost.h"

namespace {
// Runs the pane against a live connection with Bob at the other end, so the tests can look at what
// he received. Carol and a room serve as the conversations the user comes from or moves on to.
class ConversationFaults : public PaneLive {
 protected:
  static inline const QString kCarol = QStringLiteral("10003");

  void SetUp() override {
    PaneLive::SetUp();
    // Carol is a known user but gets no friendship, so her profile differs from Bob's in just the
    // point that decides whether sending is allowed.
    api.model().addUser({kCarol.toLongLong(), QStringLiteral("13800000003"), kPassword, QStringLiteral("Carol")});
    api.model().makeFriends(kMe.toLongLong(), kPeer.toLongLong());
  }
  // Chooses a conversation through the same notification that the pane listens to, with no message
  // attached, only the user or room row.
  static void select(const VQUserPtr& row) {
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                               VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, row), false));
  }
  static VQUserPtr carolRow() {
    auto row = std::make_shared<VQUserObject>();
    row->userId = kCarol;
    row->userNickname = QStringLiteral("Carol");
    row->roomFlag = 0;
    return row;
  }
  static VQUserPtr roomRow() {
    auto room = std::make_shared<VQUserObject>();
    room->userId = QStringLiteral("0123456789abcdef0123456789abcdef");
    room->roomId = QStringLiteral("r1");
    room->roomFlag = 1;
    room->groupStatus = 0;
    room->userNickname = QStringLiteral("Team");
    return room;
  }
  // A delay of -1 holds the answer until releaseHeld(), and times = 1 uses the script up on the
  // first request. A later request on the same path, such as the one for Bob's profile, is then
  // answered normally.
  static FakeApiScript heldOnce(FakeApiScript s) {
    s.delayMs = -1;
    s.times = 1;
    return s;
  }
  // Types a text in the composer and sends it with Return.
  void typeAndSend(const QString& text) {
    pane->textView()->setPlainText(text);
    QTest::keyClick(pane->textView(), Qt::Key_Return);
  }
  // Looks through everything Bob has received so far, so callers need a text that differs from
  // case to case.
  bool bobGot(const QString& content) const {
    for (const QJsonObject& body : bodiesAtBob())
      if (body.value(QStringLiteral("content")).toString() == content) return true;
    return false;
  }
  int unreadAtBob() const { return VQUserObject::sharedInstance()->getUserById(kPeer)->msgsNew.value_or(0); }
};
}  // namespace

TEST_F(ConversationFaults, ALateAnswerForThePreviousConversationNeverLandsOnTheOneOpenNow) {
  struct Case {
    const char* name;
    QString path;
    VQUserPtr previous;
    FakeApiScript late;
  };
  const Case cases[] = {
      // Carol is no friend: her profile would refuse sending to Bob.
      {"Carol's profile", QStringLiteral("user/get"), carolRow(), heldOnce(FakeApiScript::modelAfter(0))},
      // The user is muted in the room: the member record would mute Bob's chat.
      {"the room's member record", QStringLiteral("room/member/get"), roomRow(),
       heldOnce(FakeApiScript::envelope(1, {}, QJsonObject{{"talkTime", qint64(clock.now()) + 600}}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.alerts.clear();
    api.script(c.path, c.late);
    select(c.previous);
    // The request must be waiting at the server before the switch to Bob, or there would be no
    // late answer to test.
    ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
    openAndWait();
    api.releaseHeld();
    // Waits until no request is open, so the late answer has been taken in. Without this the
    // checks below could pass just because it had not arrived yet.
    ASSERT_TRUE(waitFor([&] { return VQServer::current().arrayConnections().empty(); }));
    EXPECT_EQ(pane->friendStatus(), 2);
    EXPECT_EQ(pane->disableSay(), 0);
    const QString text = QStringLiteral("hi Bob, after %1").arg(c.name);
    typeAndSend(text);
    EXPECT_TRUE(alerts.alerts.empty()) << (alerts.alerts.empty() ? "" : alerts.alerts[0].text.toStdString());
    ASSERT_TRUE(waitFor([&] { return bobGot(text); }));
  }
}

TEST_F(ConversationFaults, AFileWhoseUploadFinishesAfterTheUserMovedOnIsSentToItsConversation) {
  struct Case {
    const char* name;
    std::function<void()> moveOn;
  };
  const Case cases[] = {
      {"another conversation opened", [&] { select(carolRow()); }},
      {"the pane dropped on a tab switch", [&] { pane.reset(); }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case may have destroyed the pane, so the one after it gets a new pane first.
    if (!pane) {
      pane = std::make_unique<VQChatViewController>();
      pane->resize(700, 700);
      pane->show();
      pane->view();
    }
    openAndWait();
    api.script(QStringLiteral("upload/UploadServlet"), heldOnce(FakeApiScript::modelAfter(0)));
    const QString name = QStringLiteral("report-%1.pdf").arg(++n);
    drop({QUrl::fromLocalFile(file(name, QByteArray(300, 'r')))});
    ASSERT_FALSE(pane->array().empty());
    // The id is read before the user moves on, since the pane and its rows may be gone afterwards.
    // The store is searched by it below.
    const QString id = pane->array().back()->messageId();
    ASSERT_TRUE(waitFor([&] { return api.heldCount() == 1; }));
    c.moveOn();
    api.releaseHeld();
    ASSERT_TRUE(waitFor([&] {
      for (const QJsonObject& body : bodiesAtBob())
        if (body.value(QStringLiteral("fileName")).toString() == name) return true;
      return false;
    })) << "the file goes out to Bob";
    const auto stored = VQMessageObject::sharedInstance()->fetchMessageListWithUser(kPeer, 0);
    const auto it = std::find_if(stored.begin(), stored.end(), [&](const VQMessagePtr& m) { return m->messageId() == id; });
    ASSERT_NE(it, stored.end());
    EXPECT_TRUE((*it)->isUpload().value_or(false));
    EXPECT_TRUE((*it)->content().startsWith(api.mediaUrl()));
    ASSERT_TRUE(waitFor([&] { return VQConversations::shared().busyCount() == 0; })) << "nothing keeps flying";
  }
}

TEST_F(ConversationFaults, MessagesThatArriveWhileTheVerificationPanelCoversTheChatStayUnreadAndAreCounted) {
  // The right-hand area of the main window, the chat pane in it.
  QWidget chatView;
  chatView.resize(700, 700);
  chatView.show();
  VQOverlayHost::cover(&chatView, pane.get());
  // The pane belongs both to the fixture's pointer and, as a child, to chatView, which deletes its
  // children. The guard is declared after chatView and so runs before its destructor, which keeps
  // the pane from being deleted twice.
  const auto unhost = qScopeGuard([&] { VQOverlayHost::remove(pane.get()); });
  open();
  bobSends(VQMessageType::kText, QStringLiteral("seen"));
  ASSERT_TRUE(waitFor([&] { return readNoticesAtBob() == 1; })) << "a message shown is read";

  // Choosing the friend-requests row lays the verification panel over the chat.
  VQAppScreenFactory factory;
  std::unique_ptr<VQBaseViewController> panel(factory.makeNewFriendViewController(nullptr));
  ASSERT_TRUE(panel);
  VQOverlayHost::cover(&chatView, panel->view());
  EXPECT_TRUE(current_chat_userId().isNull()) << "no conversation is shown now";
  bobSends(VQMessageType::kText, QStringLiteral("hidden 1"));
  bobSends(VQMessageType::kText, QStringLiteral("hidden 2"));
  // Messages still join the open conversation under the panel: one seen and two hidden make three
  // rows. Only the read notices are held back.
  ASSERT_TRUE(waitFor([&] { return pane->array().size() == 3; }));
  // After a round trip with Bob, a read notice sent by mistake would have reached him, so the
  // count of 1 below means something.
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(readNoticesAtBob(), 1) << "nothing under the panel is read";
  EXPECT_EQ(unreadAtBob(), 2) << "the badge counts what the user has not seen";

  // The panel goes: the rows in view are read now.
  VQOverlayHost::remove(panel->view());
  EXPECT_EQ(current_chat_userId(), kPeer);
  // The two hidden messages are read once the panel is gone, so Bob's count goes from 1 to 3.
  ASSERT_TRUE(waitFor([&] { return readNoticesAtBob() == 3; }));
}
