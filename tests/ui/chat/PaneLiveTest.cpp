// The chat pane end to end: the session signed in to a private Prosody, a peer on its own
// connection, the pane open on the peer's conversation.
#include "PaneLive.h"

#include <algorithm>

// The hide notification divides the test. While the conversation is shown, a text brings one read
// notice and leaves msgsNew at 0; once it is hidden, the next text raises msgsNew to 1 and the
// notice count stays at 1.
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
  // An absence can't be waited for, so an exchange with Bob comes first, giving an unwanted notice
  // the chance to show up in the count.
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(readNoticesAtBob(), 1) << "the placeholder shows no row, so nothing is read";
}

TEST_F(PaneLive, AnOwnMessageGoesFromSendingToDeliveredToRead) {
  open();
  auto m = mine(QStringLiteral("see you"));
  // The row is put in the pane before the send, so it is there to take the receipt whenever that
  // comes. The same cell is then watched through all three states.
  pane->showOneMsg(m);
  session().sendMessage(m, QString());
  VQBaseChatCell* cell = rowOf(m);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->readImageName(), "") << "sending shows no mark";
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; })) << "delivered after the receipt";
  // The content of a read notice is the id of the message that was read.
  bobSends(VQMessageType::kRead, m->messageId());
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "read"; })) << "read after Bob's notice";
}

TEST_F(PaneLive, AMessageThePeerNeverAcknowledgesFailsAndResendsOnTheFailedIcon) {
  // Bob stays connected but stops answering receipts, which leaves the message waiting for one.
  bob->setAnswerReceipts(false);
  open();
  auto m = mine(QStringLiteral("anyone?"));
  pane->showOneMsg(m);
  session().sendMessage(m, QString());
  VQBaseChatCell* cell = rowOf(m);
  ASSERT_TRUE(cell);
  // Network traffic is real while the resend timer runs on the test's scheduler, so each turn lets
  // the traffic settle before moving the timer on by one check. Ten turns are the limit, and the
  // assertion after the loop catches a message that still hasn't failed.
  for (int i = 0; i < 10 && m->isSend() != VQSendState::kFailed; ++i) {
    ASSERT_TRUE(roundTrip(*bob));
    scheduler.advance(VQTimers::kResendCheckMs);
  }
  ASSERT_EQ(m->isSend(), VQSendState::kFailed);
  ASSERT_TRUE(cell->sendFailed()->isVisibleTo(cell));
  bob->setAnswerReceipts(true);
  // Bob may already hold the earlier sendings, since only his receipts were switched off. The
  // click is therefore judged by growth of the inbox and by the id of its last message.
  const int before = bob->messages().size();
  QTest::mouseClick(cell->sendFailed(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return bob->messages().size() > before; }));
  EXPECT_EQ(bob->messages().last().id(), m->messageId()) << "the same message goes out again";
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; }));
}

TEST_F(PaneLive, AMessageLeftSendingThatNoResendWillSettleShowsTheFailedIconAndResendsFromIt) {
  // Stored "sending" and never handed to this session, as a run that was killed leaves it.
  auto stuck = mine(QStringLiteral("left behind"));
  open();
  // The pane loads its own object for the stored message, so the row is found by id.
  ASSERT_TRUE(waitFor([&] { return rowOf(stuck) != nullptr; }));
  VQBaseChatCell* cell = rowOf(stuck);
  ASSERT_TRUE(cell->sendFailed()->isVisibleTo(cell));
  const int before = bob->messages().size();
  QTest::mouseClick(cell->sendFailed(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return bob->messages().size() > before; }));
  EXPECT_EQ(bob->messages().last().id(), stuck->messageId());
  // The row is looked up again on each poll, so the check doesn't depend on the resend keeping the
  // same cell widget.
  ASSERT_TRUE(waitFor([&] { return rowOf(stuck)->readImageName() == "send"; }));
  EXPECT_FALSE(rowOf(stuck)->sendFailed()->isVisibleTo(rowOf(stuck)));
}

TEST_F(PaneLive, ReadNoticesGoOutOnceEach) {
  for (int i = 0; i < 3; ++i) bobSends(VQMessageType::kText, QStringLiteral("unread %1").arg(i));
  // Waiting for the count of 3 shows that the messages have been taken in before the conversation
  // opens, which is why the row count below can be checked without a wait.
  ASSERT_TRUE(waitFor([&] { return VQUserObject::sharedInstance()->getUserById(kPeer)->msgsNew.value_or(0) == 3; }));
  open();
  ASSERT_EQ(pane->array().size(), 3u);
  ASSERT_TRUE(waitFor([&] { return readNoticesAtBob() == 3; }));
  // Reopening, reloading and resizing can each lay the same rows out again, so each is an occasion
  // on which a notice could be repeated.
  open();
  pane->tableView()->reloadData();
  pane->resize(760, 700);
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(readNoticesAtBob(), 3);
}

TEST_F(PaneLive, TheSendChecksRefuseWithOneAlertEachAndSendNothing) {
  RecordingAlertService& alertsSeen = alerts;
  // setUp prepares the API before the conversation opens. The groupStatus value is used for rooms
  // alone: 0 is the ordinary state, 1 means the user is out of the room and 2 means it is
  // dissolved.
  struct Case {
    const char* name;
    std::function<void()> setUp;
    bool room;
    int groupStatus;
    QString alert;
  };
  const QString gag = VQConstant::L("VQChatVC_GagTime");
  // The cases share one API, which keeps what an earlier case set. "Not friends" relies on no
  // relation having been made yet, so it has to stay ahead of the blacklist case.
  const Case cases[] = {
      {"not friends", [] {}, false, 0, QStringLiteral("你与对方已不是好友")},
      {"blacklisted", [&] { api.model().setRelation(kPeer.toLongLong(), kMe.toLongLong(), {2, true, QString()}); }, false, 0,
       VQConstant::L("TO_BLACKLIST")},
      {"out of the room", [] {}, true, 1, VQConstant::L("VQ_OutOfTheGroup1")},
      {"room dissolved", [] {}, true, 2, VQConstant::L("VQ_DissolutionGroup1")},
      {"muted", [&] {
         // Muted until 600 seconds after the test clock's present time, so the mute is still
         // running when the text is sent.
         api.script("room/member/get", FakeApiScript::envelope(1, {}, QJsonObject{{"talkTime", qint64(clock.now()) + 600}}));
       }, true, 0, gag},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    if (c.room) {
      auto room = std::make_shared<VQUserObject>();
      room->userId = QStringLiteral("0123456789abcdef0123456789abcdef");
      room->roomId = QStringLiteral("r1");
      room->roomFlag = 1;
      room->groupStatus = c.groupStatus;
      room->userNickname = QStringLiteral("Team");
      const int before = api.requestCount("room/member/get");
      VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                                 VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, room), false));
      ASSERT_TRUE(api.waitForRequests("room/member/get", before + 1));
      // The first wait shows only that the server got the request. This one lasts until the
      // request is finished, so that the mute time is known before the text is typed.
      ASSERT_TRUE(waitFor([] { return requestsInFlight(QStringLiteral("room/member/get")) == 0; }));
    } else {
      openAndWait();
    }
    // Cleared after opening, so the single alert expected below belongs to this attempt to send.
    alertsSeen.alerts.clear();
    const size_t rows = pane->array().size();
    pane->textView()->setPlainText(QStringLiteral("hi"));
    QTest::keyClick(pane->textView(), Qt::Key_Return);
    ASSERT_EQ(alertsSeen.alerts.size(), 1u);
    // The mute alert is more than the fixed text: it has to end with that text and be at least 11
    // characters longer.
    if (QString(c.name) == "muted")
      EXPECT_TRUE(alertsSeen.alerts[0].text.endsWith(gag) && alertsSeen.alerts[0].text.size() > gag.size() + 10);
    else
      EXPECT_EQ(alertsSeen.alerts[0].text, c.alert);
    EXPECT_EQ(pane->array().size(), rows) << "nothing is stored";
  }
  // One look at Bob's side covers all the cases, after an exchange that gives a stray message time
  // to arrive.
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_TRUE(bodiesAtBob().empty());
}

TEST_F(PaneLive, ATextWithTwoFacesReachesThePeerWithTheTagsAndReturnInAnEmptyComposerSendsNothing) {
  // Without the friendship the send check would refuse the text, as in the "not friends" case.
  api.model().makeFriends(kMe.toLongLong(), kPeer.toLongLong());
  openAndWait();
  QTest::keyClick(pane->textView(), Qt::Key_Return);
  EXPECT_TRUE(alerts.alerts.empty());
  EXPECT_TRUE(pane->array().empty());
  // The face is given as a picture name and a tag. The composer shows the picture, but the tag is
  // what Bob must receive, with the spaces around "hi" kept.
  pane->selectImageNameString(QStringLiteral("f000.png"), QStringLiteral("[smile]"));
  pane->textView()->insertPlainText(QStringLiteral(" hi "));
  pane->selectImageNameString(QStringLiteral("f001.png"), QStringLiteral("[grin]"));
  QTest::keyClick(pane->textView(), Qt::Key_Return);
  ASSERT_TRUE(waitFor([&] { return bodiesAtBob().size() == 1; }));
  EXPECT_EQ(bodiesAtBob()[0].value("content").toString(), "[smile] hi [grin]");
  EXPECT_TRUE(pane->textView()->toPlainText().isEmpty());
  ASSERT_EQ(pane->array().size(), 1u);
  VQBaseChatCell* cell = pane->tableView()->viewAtRow(0);
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; }));
  // Sent with the button while the keyboard was elsewhere: it comes back to the composer.
  pane->textView()->insertPlainText(QStringLiteral("again"));
  pane->tableView()->setFocus(Qt::TabFocusReason);
  pane->bottomView()->sendBtn()->click();
  ASSERT_TRUE(waitFor([&] { return bodiesAtBob().size() == 2; }));
  EXPECT_TRUE(pane->textView()->hasFocus());
}

TEST_F(PaneLive, DroppedFilesReachThePeerAsTheServersAddressesEachAsItsUploadIsAnswered) {
  open();
  drop({QUrl::fromLocalFile(file("one.pdf", QByteArray(300000, '1'))),
        QUrl::fromLocalFile(file("two.png", QByteArray(10, '2'))),
        QUrl::fromLocalFile(file("three.txt", QByteArray(20, '3')))});
  ASSERT_TRUE(waitFor([&] { return bodiesAtBob().size() == 3; }));
  EXPECT_EQ(api.requestCount("upload/UploadServlet"), 3);
  for (const auto& r : api.requests("upload/UploadServlet")) EXPECT_TRUE(r.filePart()) << "a multipart upload";
  // Each goes when its own upload is answered: the big one may come last.
  const auto bodies = bodiesAtBob();
  const QStringList names = {"one.pdf", "two.png", "three.txt"};
  for (int i = 0; i < 3; ++i) {
    // Matched by stanza id and not by position: the pane keeps the order of the drop, while
    // arrival order depends on the uploads. Row 0 is one.pdf even if its body reaches Bob last.
    const auto body = std::find_if(bodies.begin(), bodies.end(), [&](const auto& b) {
      return b.value("stanzaId").toString() == pane->array()[size_t(i)]->messageId();
    });
    ASSERT_NE(body, bodies.end()) << names[i].toStdString();
    EXPECT_TRUE(body->value("content").toString().startsWith(api.mediaUrl()));
    EXPECT_EQ(body->value("fileName").toString(), names[i]) << "no local path leaves the client";
  }
}

TEST_F(PaneLive, AnUploadAnsweredWithStatusZeroFailsAndAClickSendsTheSameMessageOnce) {
  open();
  // The envelope itself reports success; the zero status of the single file inside it is what must
  // make the message fail. The scripted answer stays in force until it is cleared below.
  api.script("upload/UploadServlet",
             FakeApiScript::envelope(1, {}, QJsonObject{{"others", QJsonArray{QJsonObject{{"oFileName", "x"}, {"oUrl", "http://x"}, {"status", 0}}}}}));
  drop({QUrl::fromLocalFile(file("notes.txt", "notes"))});
  ASSERT_EQ(pane->array().size(), 1u);
  const VQMessagePtr m = pane->array()[0];
  ASSERT_TRUE(waitFor([&] { return m->isSend() == VQSendState::kFailed; }));
  VQBaseChatCell* cell = pane->tableView()->viewAtRow(0);
  ASSERT_TRUE(cell && cell->sendFailed()->isVisibleTo(cell));
  api.clearScript("upload/UploadServlet");
  QTest::mouseClick(cell->sendFailed(), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return bodiesAtBob().size() == 1; }));
  // The id is unchanged, so the resend carries the existing message; the final counts check that
  // neither a second body nor a second row came of it.
  EXPECT_EQ(bodiesAtBob()[0].value("stanzaId").toString(), m->messageId());
  ASSERT_TRUE(waitFor([&] { return cell->readImageName() == "send"; }));
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(bodiesAtBob().size(), 1u);
  EXPECT_EQ(pane->array().size(), 1u);
}

namespace {
// The user picker as the chat pane sees it: the test picks and presses OK or Cancel.
class TestPicker : public VQUserPickerScreen {
 public:
  using VQUserPickerScreen::VQUserPickerScreen;
  void setSelectArray(const VQUserList& users) override { chosen = users; }
  void setIsShowMySelf(bool show) override { showMySelf = show; }
  void setDidSelect(QObject* delegate, DidSelect didSelect) override {
    delegate_ = delegate;
    done = std::move(didSelect);
  }
  const VQUserList& selectArray() const override { return chosen; }
  void present(QWidget* host) override { presentedOn = host; }
  // Calls back only while the delegate is alive, since the QPointer turns null with it. A
  // cancelled picker is played by not calling this.
  void ok() {
    if (delegate_ && done) done(this);
  }
  VQUserList chosen;
  bool showMySelf = false;
  QPointer<QWidget> presentedOn;
  QPointer<QObject> delegate_;
  DidSelect done;
};
class PickerFactory : public VQStandInScreenFactory {
 public:
  VQUserPickerScreen* makeSelectUserViewController(QWidget* parent) override {
    // Each press of the card button makes a new picker and replaces the one remembered here.
    last = new TestPicker(parent);
    return last;
  }
  QPointer<TestPicker> last;
};
VQUserPtr user(const QString& id, const QString& nickname) {
  auto u = std::make_shared<VQUserObject>();
  u->userId = id;
  u->userNickname = nickname;
  return u;
}
}  // namespace

TEST_F(PaneLive, TwoPickedCardsGoOutInPickerOrderAndACancelledPickerSendsNothing) {
  PickerFactory factory;
  // The factory is a local of this test, so the last line takes it out of use again.
  VQScreenFactory::setCurrent(&factory);
  api.model().makeFriends(kMe.toLongLong(), kPeer.toLongLong());
  openAndWait();
  QTest::mouseClick(pane->bottomView()->cardBtn(), Qt::LeftButton);
  ASSERT_TRUE(factory.last);
  EXPECT_TRUE(factory.last->showMySelf) << "the user's own card may be chosen";
  EXPECT_EQ(factory.last->presentedOn, pane->window());
  // Cancel: the picker closes without calling back.
  QTest::mouseClick(pane->bottomView()->cardBtn(), Qt::LeftButton);
  ASSERT_TRUE(factory.last);
  // The choice is written straight into the second picker, Carol first. The bodies must arrive in
  // this order, with the nickname as content and the user id as objectId.
  factory.last->chosen = {user(QStringLiteral("10003"), QStringLiteral("Carol")), user(kMe, QStringLiteral("Me"))};
  factory.last->ok();
  ASSERT_TRUE(waitFor([&] { return bodiesAtBob().size() == 2; }));
  const auto bodies = bodiesAtBob();
  EXPECT_EQ(bodies[0].value("type").toInt(), VQMessageType::kCard);
  EXPECT_EQ(bodies[0].value("content").toString(), "Carol");
  EXPECT_EQ(bodies[0].value("objectId").toString(), "10003");
  EXPECT_EQ(bodies[1].value("content").toString(), "Me");
  ASSERT_EQ(pane->array().size(), 2u);
  ASSERT_TRUE(roundTrip(*bob));
  EXPECT_EQ(bodiesAtBob().size(), 2u) << "the cancelled picker sent nothing";
  VQScreenFactory::setCurrent(nullptr);
}
