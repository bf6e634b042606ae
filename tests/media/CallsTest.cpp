// Call signalling and the call panels, one client at a time: what is sent, stored and opened for
// each event.

#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "CallFixture.h"
#include "LogCapture.h"
#include "NotificationSpy.h"
#include "VQAcceptCallViewController.h"
#include "VQAskCallViewController.h"
#include "VQConstant.h"
#include "VQImageView.h"
#include "VQMeetingURL.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "versionManage.h"

namespace {
using Kinds = std::vector<std::pair<int, qint64>>;

// Adds the two ways a call begins, ring for an incoming one and call for an outgoing one, to the
// shared fixture.
class CallsTest : public CallFixture {
 protected:
  // Returns the newest incoming panel, or null when none is up. If another call already rings, the
  // new ask adds no panel and the one returned is the old one, so a non-null result alone does not
  // prove that this ask rang.
  VQAcceptCallViewController* ring(int type, const QString& from = kCaller, const QString& objectId = {}) {
    announce(incoming(type, from, 0, objectId));
    // An ask's panel appears at the very end of this step, so its own timers start from zero when
    // ring returns. An invitation's panel is up at once and is already half a second old by then.
    scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
    const auto panels = meeting->incomingPanels();
    return panels.isEmpty() ? nullptr : panels.back();
  }
  // The caller gets a plain pointer to a panel that is deleted some time after it closes. A test
  // that looks at it later than that needs a QPointer.
  VQAskCallViewController* call(int type) {
    auto* panel = new VQAskCallViewController;
    panel->setToUserId(kCaller);
    panel->setToUserName(QStringLiteral("Bob"));
    panel->setType(type);
    VQOverlayHost::cover(&mainView, panel->view());
    return panel;
  }
  // Gives "type:content" for each stored message with this peer; the length is left out, as the
  // text already depends on it.
  QStringList stored(const QString& peer) {
    QStringList out;
    for (const auto& m : VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer, 0))
      out << QStringLiteral("%1:%2").arg(m->type()).arg(m->content());
    return out;
  }
  static void flush() { QCoreApplication::processEvents(); }
};
}  // namespace

TEST_F(CallsTest, TheOutgoingPanelSaysWhetherAVoiceOrAVideoCallIsWaiting) {
  for (const auto& [type, key] : {std::pair{100, "VQSip_Audiocall"}, std::pair{110, "VQSip_Videocall"}}) {
    VQAskCallViewController* panel = call(type);
    EXPECT_TRUE(panel->tipLabel()->text().startsWith(VQConstant::L(QString::fromLatin1(key))))
        << panel->tipLabel()->text().toStdString();
    // The literal says that the other side has yet to answer. It is the same for both kinds of
    // call, so only the start of the text tells them apart.
    EXPECT_TRUE(panel->tipLabel()->text().contains(QStringLiteral("正在等待对方接听")));
    panel->doCancel();
  }
}

TEST_F(CallsTest, AnAskRingsUpToThirtyWholeSecondsOldAndAnInvitationUpToSixty) {
  struct Case {
    int type;
    double age;
    bool rings;
  };
  // Ages count in whole seconds: 30.9 becomes 30 and still rings, 31.0 does not. For invitations
  // the same step lies between 60.9 and 61.0. A negative age counts as new, so a sender whose
  // clock runs ahead still gets through.
  const Case cases[] = {
      {100, 30.9, true}, {110, 31.0, false}, {100, -120, true},  // the sender's clock ahead
      {115, 60.0, true}, {120, 60.9, true},  {115, 61.0, false},
  };
  for (const Case& c : cases) {
    announce(incoming(c.type, kCaller, c.age, kRoom));
    // Needed for the asks, and just as much for the cases that expect nothing: without it a late
    // panel would go unnoticed.
    scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
    EXPECT_EQ(panelCount(), c.rings ? 1 : 0) << c.type << " aged " << c.age;
    // A panel left up would make the next case fail, since a second call is not shown while one
    // rings.
    for (VQAcceptCallViewController* panel : meeting->incomingPanels()) panel->cancelBtnAction();
  }
}

TEST_F(CallsTest, AnAskWaitsHalfASecondAndAnInvitationShowsAtOnce) {
  announce(incoming(100));
  // The call is taken as soon as the ask arrives, before there is a panel. This is what keeps
  // further asks out during the half second.
  EXPECT_TRUE(meeting->isInCall());
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs - 1);
  EXPECT_EQ(panelCount(), 0);
  scheduler.advance(1);
  ASSERT_EQ(panelCount(), 1);
  VQAcceptCallViewController* panel = meeting->incomingPanels().front();
  EXPECT_EQ(VQOverlayHost::hostOf(panel), &mainView);
  EXPECT_EQ(panel->geometry(), mainView.rect());
  EXPECT_EQ(panel->tipLabel()->text(), VQConstant::L(QStringLiteral("VQMeeting_AudioCall_title")));
  EXPECT_EQ(panel->name()->text(), QStringLiteral("Caller 100002"));
  // For a two-person call the room is the caller's id; for the invitation below it is the room the
  // message names.
  EXPECT_EQ(panel->roomNum(), kCaller);
  EXPECT_TRUE(meeting->isMeeting());
  panel->cancelBtnAction();

  announce(incoming(120, QStringLiteral("100003"), 0, kRoom));
  // No time has passed since the announcement, so the panel cannot have come from the delay.
  ASSERT_EQ(panelCount(), 1);
  VQAcceptCallViewController* invite = meeting->incomingPanels().back();
  EXPECT_TRUE(invite->isGroup());
  EXPECT_EQ(invite->roomNum(), kRoom);
  EXPECT_EQ(invite->tipLabel()->text(), VQConstant::L(QStringLiteral("VQMeeting_InviteAudioMeeting")));
}

TEST_F(CallsTest, TheCallersCancelWithinHalfASecondShowsNoPanelButAnotherUsersCancelDoes) {
  announce(incoming(110));
  // A cancel counts only when it comes from the user who is calling. This one names 100009 while
  // 100002 calls, so the pending panel still appears.
  announce(incoming(113, QStringLiteral("100009")));
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
  EXPECT_EQ(panelCount(), 1);
  meeting->incomingPanels().front()->cancelBtnAction();
  // Declining the first call has sent an answer, which must not count against the check at the
  // end.
  sender.sent.clear();

  announce(incoming(110));
  announce(incoming(113));
  // The matching cancel ends the call at once. The delay then runs out without a panel, and the
  // caller is sent nothing.
  EXPECT_FALSE(meeting->isInCall());
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
  EXPECT_EQ(panelCount(), 0);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(CallsTest, AsksAndInvitationsForSomeoneElseOrNamingNoProperRoomAreIgnored) {
  auto other = incoming(100);
  other->setToUserId(QStringLiteral("100077"));
  announce(other);
  // The caller's id becomes the last part of the page address, so only digits are accepted:
  // letters, a path and an empty id are all refused.
  for (const QString& from : {QStringLiteral("abc"), QStringLiteral("100002/../x"), QString()})
    announce(incoming(100, from));
  // A room is exactly 32 lower-case hex digits. These fail in turn by capitals, by a path, by
  // having only 31 digits, by characters with a meaning in an address, and by being empty.
  for (const QString& room : {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QStringLiteral("../../evil"),
                              QStringLiteral("0123456789abcdef0123456789abcde"), QStringLiteral("x?y=1#z"), QString()})
    announce(incoming(115, kCaller, 0, room));
  // All the messages are given time to ring before the check; testing earlier would pass even if
  // an ask were still waiting.
  scheduler.advance(VQMeetingObject::kAskPanelDelayMs);
  EXPECT_EQ(panelCount(), 0);
  EXPECT_FALSE(meeting->isInCall());
}

TEST(MeetingUrl, PagesAreBuiltOnlyFromRoomsOfTheExpectedFormOnASafeBase) {
  // This test uses no fixture, so it installs a configuration of its own. That is a local object,
  // and the last line must clear the pointer before it goes out of scope.
  versionManage config;
  versionManage::setCurrent(&config);
  config.setJitsiServer(QStringLiteral("https://meet.test/rooms/"));
  EXPECT_EQ(VQMeetingURL::callUrl(QStringLiteral("100002")), QUrl(QStringLiteral("https://meet.test/rooms/100002")));
  // With true the room gets the prefix "audio", so the voice and the video meeting of one room are
  // different pages.
  EXPECT_EQ(VQMeetingURL::meetingUrl(QStringLiteral("0123456789abcdef0123456789abcdef"), true),
            QUrl(QStringLiteral("https://meet.test/rooms/audio0123456789abcdef0123456789abcdef")));
  EXPECT_EQ(VQMeetingURL::meetingUrl(QStringLiteral("0123456789abcdef0123456789abcdef"), false),
            QUrl(QStringLiteral("https://meet.test/rooms/0123456789abcdef0123456789abcdef")));
  // An id that is not all digits gives an empty URL, which the caller can test for, and not a
  // partly built one.
  for (const QString& bad : {QStringLiteral("1/2"), QStringLiteral("@evil.example"), QStringLiteral(" 1"), QString()})
    EXPECT_TRUE(VQMeetingURL::callUrl(bad).isEmpty()) << bad.toStdString();
  // The configured base counts only when it is https and ends in "/".
  struct Case {
    const char* configured;
    bool taken;
  };
  for (const Case c : {Case{"https://m.example/", true}, Case{"http://m.example/", false}, Case{"https://m.example", false},
                       Case{"javascript:alert(1)//", false}, Case{"https://user@m.example/", false}, Case{"", false}}) {
    config.setJitsiServer(QString::fromUtf8(c.configured));
    EXPECT_EQ(VQMeetingURL::base(), c.taken ? QString::fromUtf8(c.configured) : VQServiceDefaults::meetingHost) << c.configured;
  }
  versionManage::setCurrent(nullptr);
}

TEST_F(CallsTest, WhatTheStoreKeepsOfEachCallMessage) {
  struct Case {
    int type;
    int timeLen;
    QString text;  // empty: no row
  };
  const QString audio = VQConstant::L(QStringLiteral("VQSip_Audiocall"));
  // Asking and accepting leave no row; the message that ends a call does. For 103 the length picks
  // the text: 0 gives the cancelled text with the kind of call, 1 the unanswered text.
  const Case cases[] = {
      {100, 0, QString()},
      {102, 0, QString()},
      {103, 0, VQConstant::L(QStringLiteral("VQSip_Canceled")) + audio},
      {103, 1, VQConstant::L(QStringLiteral("VQSip_noanswer"))},
  };
  for (const Case& c : cases) {
    // Each case gets its own peer, so that rows cannot mix: type 103 with length 0 writes to
    // 10051030 and with length 1 to 10051031.
    const QString peer = QStringLiteral("1005%1%2").arg(c.type).arg(c.timeLen);
    meeting->doSendMsg(c.type, QString(), peer, QStringLiteral("Peer"), c.timeLen);
    const QStringList rows = stored(peer);
    if (c.text.isEmpty())
      EXPECT_TRUE(rows.isEmpty()) << c.type;
    else
      EXPECT_EQ(rows, QStringList{QStringLiteral("%1:%2").arg(c.type).arg(c.text)}) << c.type << "/" << c.timeLen;
  }
  // Every one of them went out, with one resend allowed.
  ASSERT_EQ(sender.sent.size(), 4u);
  for (const auto& s : sender.sent) {
    EXPECT_EQ(s.first->sendCount(), 1);
    // A message between two people goes out without a room address.
    EXPECT_TRUE(s.second.isNull());
    EXPECT_EQ(s.first->fromUserId(), kMe);
  }
}

TEST_F(CallsTest, TheCallStateTableAsData) {
  // The order matters: the events up to AskTimedOut are the caller's and the rest the callee's,
  // and the loop tells them apart by comparison. A new event for the caller has to go before
  // AskTimedOut.
  enum class Event { AskAccepted, AskDeclined, HangUp, AskTimedOut, Accept, Decline, CallerCancels, CallerEnds };
  struct Row {
    const char* name;
    int type;
    Event event;
    Kinds sent;       // after the first ask (caller) or by the callee
    bool panelOpen;   // the panel after the event
    bool isMeeting;
    QString opened;   // the page opened, if any
  };
  // Replies are numbered from the ask: plus 2 accepts, plus 3 declines or cancels, plus 4 ends.
  // Ask 110 is thus accepted with 112 and declined with 113. The second number of each pair is the
  // length, 1 for unanswered. The group types 115 and 120 send nothing in either case.
  const Row rows[] = {
      {"caller: callee accepts", 100, Event::AskAccepted, {{100, 0}}, false, true, base() + kMe},
      {"caller: callee declines", 110, Event::AskDeclined, {{110, 0}}, false, false, {}},
      {"caller: hang-up", 100, Event::HangUp, {{100, 0}, {103, 0}}, false, false, {}},
      {"caller: hang-up video", 110, Event::HangUp, {{110, 0}, {113, 0}}, false, false, {}},
      {"caller: ask never delivered", 110, Event::AskTimedOut, {{110, 0}, {113, 1}}, false, false, {}},
      {"callee: accept audio", 100, Event::Accept, {{102, 0}}, false, true, base() + kCaller},
      {"callee: accept video", 110, Event::Accept, {{112, 0}}, false, true, base() + kCaller},
      {"callee: accept group video", 115, Event::Accept, {}, false, true, base() + kRoom},
      {"callee: accept group audio", 120, Event::Accept, {}, false, true, base() + "audio" + kRoom},
      {"callee: decline audio", 100, Event::Decline, {{103, 1}}, false, false, {}},
      {"callee: decline video", 110, Event::Decline, {{113, 1}}, false, false, {}},
      {"callee: decline group", 115, Event::Decline, {}, false, false, {}},
      {"callee: caller cancels", 110, Event::CallerCancels, {}, false, false, {}},
      {"callee: caller ends", 100, Event::CallerEnds, {}, false, false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // All rows share one fixture, so what the row before has sent, opened and set is cleared here.
    // An accepted call, for one, leaves isMeeting true.
    sender.sent.clear();
    opener.opened.clear();
    meeting->setIsMeeting(false);
    const bool caller = r.event <= Event::AskTimedOut;
    bool open = false;
    if (caller) {
      VQAskCallViewController* panel = call(r.type);
      EXPECT_TRUE(meeting->isMeeting());
      QPointer<VQAskCallViewController> alive(panel);
      switch (r.event) {
        case Event::AskAccepted:
          announce(incoming(r.type + 2));
          break;
        case Event::AskDeclined:
          announce(incoming(r.type + 3));
          break;
        case Event::HangUp:
          QTest::mouseClick(panel->hangupBtn(), Qt::LeftButton);
          break;
        default: {
          // The session gave up on the ask after its resend.
          VQNotificationCenter::defaultCenter().post(VQNote::xmppSendTimeOutNotifaction, panel->ask());
          break;
        }
      }
      // Read before any events run, because the deletion that follows would leave this plain
      // pointer dangling.
      open = panel->isUp();
      flush();
      // processEvents can leave deleteLater requests waiting when no event loop is running, so
      // they are sent explicitly before the QPointer is expected to be null.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(alive.isNull());
    } else {
      // The room is passed for every type, but only an invitation uses it: the rows for 100 and
      // 110 expect a page named after the caller.
      VQAcceptCallViewController* panel = ring(r.type, kCaller, kRoom);
      ASSERT_NE(panel, nullptr);
      switch (r.event) {
        case Event::Accept:
          QTest::mouseClick(panel->acceptBtn(), Qt::LeftButton);
          break;
        case Event::Decline:
          QTest::mouseClick(panel->cancelBtn(), Qt::LeftButton);
          break;
        case Event::CallerCancels:
          announce(incoming(r.type + 3));
          break;
        default:
          announce(incoming(r.type + 4));
          break;
      }
      open = panel->isUp();
      flush();
    }
    EXPECT_EQ(sender.kinds(), r.sent);
    EXPECT_EQ(open, r.panelOpen);
    EXPECT_EQ(meeting->isMeeting(), r.isMeeting);
    // An empty address means that no page may open; otherwise there must be exactly one, so a page
    // opened twice fails too.
    if (r.opened.isEmpty()) {
      EXPECT_TRUE(opener.opened.empty());
    } else {
      ASSERT_EQ(opener.opened.size(), 1u);
      EXPECT_EQ(opener.opened.front(), QUrl(r.opened));
    }
  }
}

TEST_F(CallsTest, TheIncomingPanelStillRingsAfterThirtyTicksAndDeclinesOnTheThirtyFirst) {
  for (const int type : {100, 110}) {
    sender.sent.clear();
    VQAcceptCallViewController* panel = ring(type);
    ASSERT_NE(panel, nullptr);
    QPointer<VQAcceptCallViewController> alive(panel);
    // ring returns just as the panel appears, so 30 seconds are exactly 30 ticks. The panel is
    // still up then and has sent nothing.
    scheduler.advance(30 * 1000);
    EXPECT_TRUE(panel->isUp());
    EXPECT_EQ(panel->timerNum(), 30);
    EXPECT_TRUE(sender.sent.empty());
    scheduler.advance(1000);
    // The panel may have been deleted by now, so it is asked only if it still exists.
    EXPECT_FALSE(alive && alive->isUp());
    // Ringing out sends the same message as a decline: the ask's type plus 3, with length 1.
    EXPECT_EQ(sender.kinds(), (Kinds{{type == 100 ? 103 : 113, 1}}));
    // The closed panel must have stopped its timers, or it would go on ticking into the next
    // round.
    EXPECT_EQ(scheduler.pendingCount(), 0);
  }
}

TEST_F(CallsTest, AGroupInvitationThatRingsOutSendsNothing) {
  VQAcceptCallViewController* panel = ring(115, kCaller, kRoom);
  ASSERT_NE(panel, nullptr);
  // The panel was half a second old when ring returned, so 31 more seconds take it past its
  // thirty-first tick.
  scheduler.advance(31 * 1000);
  EXPECT_EQ(panelCount(), 0);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(CallsTest, ALateAcceptAfterThePanelClosedOpensNothingAndAnAcceptCountsOnce) {
  VQAcceptCallViewController* declined = ring(100);
  ASSERT_NE(declined, nullptr);
  QPointer<VQAcceptCallViewController> keep(declined);
  declined->cancelBtnAction();
  sender.sent.clear();
  // An accept can come through the coordinator or through the panel's own action. Both are tried
  // on the declined panel, and neither may send an answer or open a page.
  meeting->doAudioVideoMeeting(declined);  // a late accept
  declined->acceptBtnAction();
  flush();
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(opener.opened.empty());

  VQAcceptCallViewController* accepted = ring(110);
  accepted->acceptBtnAction();
  // The second accept of the same panel, this time through the coordinator, must add neither a
  // second 112 nor a second page.
  meeting->doAudioVideoMeeting(accepted);
  flush();
  EXPECT_EQ(sender.kinds(), (Kinds{{112, 0}}));
  EXPECT_EQ(opener.opened.size(), 1u);

  // The caller's late accept after its panel closed.
  sender.sent.clear();
  opener.opened.clear();
  VQAskCallViewController* ask = call(100);
  ask->hangupBtnAction();
  // The callee's accept has crossed with the hang-up. With the panel closed it no longer belongs
  // to a call, so the caller is not taken to the page.
  announce(incoming(102));
  EXPECT_TRUE(opener.opened.empty());
}

TEST_F(CallsTest, OneCallRingsAtATimeAndEachPanelAnswersItsOwnCaller) {
  VQAcceptCallViewController* first = ring(100, QStringLiteral("100002"));
  ASSERT_NE(first, nullptr);
  // Another caller while it rings hears, once, that the call was not taken; a meeting invitation
  // meanwhile is dropped, as a declined invitation sends nothing.
  EXPECT_EQ(ring(110, QStringLiteral("100003")), first);
  EXPECT_EQ(ring(110, QStringLiteral("100003")), first);
  EXPECT_EQ(ring(115, QStringLiteral("100004"), kRoom), first);
  ASSERT_EQ(panelCount(), 1);
  // 100003 has asked twice but is answered once, with the 113 of length 1 that a decline would
  // send. The invitation from 100004 adds nothing to the list.
  EXPECT_EQ(sender.kinds(), (Kinds{{113, 1}}));
  EXPECT_EQ(sender.sent[0].first->toUserId(), QStringLiteral("100003"));
  sender.sent.clear();
  QTest::mouseClick(first->acceptBtn(), Qt::LeftButton);
  flush();
  ASSERT_EQ(sender.sent.size(), 1u);
  EXPECT_EQ(sender.sent[0].first->type(), 102);
  // The accept goes to the caller on the panel, although 100003 and 100004 have called since.
  EXPECT_EQ(sender.sent[0].first->toUserId(), QStringLiteral("100002"));
  EXPECT_EQ(opener.opened, (std::vector<QUrl>{QUrl(base() + "100002")}));

  // Once it is over, the caller turned away rings, and that panel answers that caller.
  VQAcceptCallViewController* second = ring(110, QStringLiteral("100003"));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  QTest::mouseClick(second->acceptBtn(), Qt::LeftButton);
  flush();
  EXPECT_EQ(sender.sent.back().first->type(), 112);
  EXPECT_EQ(sender.sent.back().first->toUserId(), QStringLiteral("100003"));
  EXPECT_EQ(opener.opened.back(), QUrl(base() + "100003"));
}

TEST_F(CallsTest, AFloodOfAsksPutsUpOnePanelAndSendsNothingBack) {
  LogCapture log;
  // 200 asks within ten seconds, from the caller whose first ask is still waiting for its panel,
  // then ringing.
  for (int i = 0; i < 200; ++i) {
    // At 50 ms a step the first ask gets its panel after the tenth. Nine further asks therefore
    // arrive during the delay and the other 190 while it rings. The ten seconds in all are too
    // short for the panel to ring out.
    announce(incoming(i % 2 ? 110 : 100));
    scheduler.advance(50);
  }
  ASSERT_EQ(panelCount(), 1);
  // The first ask, of type 100, keeps the call; the 110 that follows does not change its kind.
  EXPECT_EQ(meeting->incomingPanels().front()->type(), 100);
  // A different caller would be told that the call was not taken. Here it is the same caller, and
  // such an answer would end the very call that is ringing.
  EXPECT_TRUE(sender.sent.empty());
  // One log line for each ask but the first: 200 - 1.
  EXPECT_EQ(log.count(QStringLiteral("while another call rings is dropped")), 199);
  // Declined, the call is over: the next ask rings again.
  meeting->incomingPanels().front()->cancelBtnAction();
  EXPECT_EQ(sender.kinds(), (Kinds{{103, 1}}));
  EXPECT_NE(ring(110), nullptr);
}

TEST_F(CallsTest, ACancelFromAnotherUserLeavesThePanelsUpAndAnEndClosesOnlyTheIncomingOne) {
  VQAcceptCallViewController* incomingPanel = ring(100);
  // Both panels now have the same peer, so the messages below can tell them apart only by their
  // type and not by their sender.
  VQAskCallViewController* outgoing = call(110);
  announce(incoming(103, QStringLiteral("100077")));
  EXPECT_TRUE(incomingPanel->isUp());
  EXPECT_TRUE(outgoing->isUp());
  // 104 ends a call on the callee's side. The outgoing panel stays up although the message comes
  // from its own peer.
  announce(incoming(104));  // from the panels' peer
  EXPECT_FALSE(incomingPanel->isUp());
  EXPECT_TRUE(outgoing->isUp());
}

TEST_F(CallsTest, TheAnswerByItselfFlagAnswersOneSecondAfterThePanelAppears) {
  // The flag is set before there is any call and waits for the next panel.
  VQNotificationCenter::defaultCenter().post(VQNote::kCallAnswerNotification);
  EXPECT_TRUE(meeting->hasAnswer());
  VQAcceptCallViewController* panel = ring(110);
  ASSERT_NE(panel, nullptr);
  // ring returns as the panel appears, so 999 and then 1 place the automatic answer exactly one
  // second later.
  scheduler.advance(999);
  EXPECT_TRUE(panel->isUp());
  scheduler.advance(1);
  EXPECT_FALSE(panel->isUp());
  // The flag is used up by the call it answered, so the next one rings until someone takes it.
  EXPECT_FALSE(meeting->hasAnswer());
  EXPECT_EQ(sender.kinds(), (Kinds{{112, 0}}));
  EXPECT_EQ(opener.opened, (std::vector<QUrl>{QUrl(base() + kCaller)}));
}

TEST_F(CallsTest, AnInvitationCarriesTheRoomAndMeetingNumberAndIsShownToTheChat) {
  NotificationSpy spy({VQNote::xmppShowMsgNotifaction});
  // Type 120 is the voice meeting, which decides the text checked below. The room travels as the
  // object id and the meeting number as the file name.
  const auto m = meeting->sendMeetingInvite(kCaller, QStringLiteral("Bob"), kRoom, QStringLiteral("8812"), 120);
  EXPECT_EQ(m->objectId(), kRoom);
  EXPECT_EQ(m->fileName(), QStringLiteral("8812"));
  // An invitation has no length at all, while the messages of a two-person call carry 0 or 1.
  EXPECT_FALSE(m->timeLen().has_value());
  EXPECT_EQ(m->content(), VQConstant::L(QStringLiteral("VQMeeting_InviteAudioMeeting")));
  EXPECT_EQ(spy.count(VQNote::xmppShowMsgNotifaction), 1);
  // Unlike an ask, an invitation is kept in the conversation as a row.
  EXPECT_EQ(stored(kCaller).size(), 1);
  EXPECT_EQ(VQMeetingObject::getVideoSize(), QStringLiteral("9"));
}

TEST_F(CallsTest, BothPanelsShowThePeersAvatarNameAndTipOnTheDarkBoxOverTheDimmedWindow) {
  versionManage::current().setDownloadAvatarUrl(api.mediaUrl());
  // The avatar is 200 by 200, and the waits below look for just that size to know that the picture
  // has arrived from the server.
  api.model().setAvatar(kCaller.toLongLong(), picture(200, 200, QColor(230, 140, 60)));
  auto* backdrop = new QLabel(QStringLiteral("会话列表 · 聊天"), &mainView);
  // A white background over the whole window gives the dimming a known colour to work on. Its text
  // sits at the top left, away from the points that are measured.
  backdrop->setGeometry(mainView.rect());
  backdrop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  backdrop->setStyleSheet(QStringLiteral("background: white; font-size: 28px; padding: 20px;"));
  backdrop->show();

  VQAskCallViewController* outgoing = call(110);
  ASSERT_TRUE(waitFor([&] { return outgoing->headImageView()->image().size() == QSize(200, 200); }));
  EXPECT_EQ(outgoing->name()->text(), QStringLiteral("Bob"));
  QImage shot = mainView.grab().toImage();
  // Ten pixels in from the corner of the box, clear of its edge, where only the background colour
  // shows.
  const QPoint box = outgoing->contentView()->geometry().topLeft() + QPoint(10, 10);
  EXPECT_EQ(shot.pixelColor(box), QColor(31, 32, 37));
  EXPECT_EQ(shot.pixelColor(5, 300), QColor(127, 127, 127));  // white under black at half opacity
  const QByteArray dir = qgetenv("VQ_SCREENSHOT_DIR");
  // Pictures are saved only when the variable names a directory; the checks do not depend on it.
  if (!dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/call-outgoing.png"));
  outgoing->hangupBtnAction();
  // The outgoing panel must be gone before the next one appears, or it would still lie under it in
  // the second picture.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  VQAcceptCallViewController* ringing = ring(110);
  ASSERT_NE(ringing, nullptr);
  ASSERT_TRUE(waitFor([&] { return ringing->headImageView()->image().size() == QSize(200, 200); }));
  EXPECT_EQ(ringing->tipLabel()->text(), VQConstant::L(QStringLiteral("VQMeeting_VideoCall_title")));
  shot = mainView.grab().toImage();
  if (!dir.isEmpty()) shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/call-incoming.png"));
}
