// The chat pane's actions against a private Prosody and the fake API: call buttons and group
// meetings (invitations received by the other clients), voice clips recorded from a generated tone
// and sent upload-then-send, and what clicks on card, file, image, video and call-record rows open.
#include <QJsonDocument>
#include <QXmppMessage.h>

#include <QDir>
#include <QFile>
#include <QtMath>

#include "FakeApiServer.h"
#include "LiveSignIn.h"
#include "RecordingDoubles.h"
#include "RequestsInFlight.h"
#include "SessionTestBase.h"
#include "VQAVPlayerWindowController.h"
#include "VQAppScreenFactory.h"
#include "VQAskCallViewController.h"
#include "VQAudioCapture.h"
#include "CaptureWindow.h"
#include "VQButton.h"
#include "VQChatViewController.h"
#include "VQConstant.h"
#include "VQMainViewHost.h"
#include "VQMeetingObject.h"
#include "VQMeetingURL.h"
#include "VQMessageSender.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQScreenCapture.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQStandInScreenFactory.h"
#include "VQUrlOpener.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQVoiceRecordViewController.h"
#include "VQXMPP.h"
#include "WNChatInputView.h"
#include "ZRQuickLookWC.h"
#include "md5.h"
#include "versionManage.h"

namespace {
const QString kCarol = QStringLiteral("10003");
const QString kRoom = QStringLiteral("0123456789abcdef0123456789abcdef");

// A microphone that plays a 440 Hz tone of the length the test asks for.
class ToneCapture : public VQAudioCapture {
 public:
  // Keeps the callback and delivers nothing by itself; samples reach the recorder only when the
  // test calls speak(). Recording length therefore depends on the sample count, not on how long
  // the test takes.
  bool start(std::function<void(const QByteArray&)> onSamples) override {
    sink = std::move(onSamples);
    return true;
  }
  void stop() override { sink = nullptr; }
  void speak(int samples) {
    // Samples are 16-bit, so the buffer holds two bytes per sample. It can start uninitialised
    // because the loop below writes each one.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    // The first 8000 is the amplitude, well inside the qint16 range of 32767; the second is the
    // sample rate. At 8000 samples a second, 16000 samples make two seconds of tone.
    for (int i = 0; i < samples; ++i) s[i] = qint16(8000 * qSin(2 * M_PI * 440 * i / 8000.0));
    // After stop() the sink is empty, so a late call is dropped instead of invoking an empty
    // std::function, which would throw.
    if (sink) sink(pcm);
  }
  std::function<void(const QByteArray&)> sink;
};

// The user picker and the profile card as the pane sees them: the test picks and presses OK.
class TestPicker : public VQUserPickerScreen {
 public:
  using VQUserPickerScreen::VQUserPickerScreen;
  void setSelectArray(const VQUserList& users) override { chosen = users; }
  void setIsShowMySelf(bool show) override { showMySelf = show; }
  void setDidSelect(QObject*, DidSelect didSelect) override { done = std::move(didSelect); }
  const VQUserList& selectArray() const override { return chosen; }
  void present(QWidget* host) override { presentedOn = host; }
  // Stands for the OK button: runs the pane's callback, which can read the picks back through
  // selectArray(). setDidSelect() must have been called first, since an empty std::function throws
  // when called.
  void ok() { done(this); }
  VQUserList chosen;
  // Starts true so that a test finding it false proves the pane turned it off.
  bool showMySelf = true;
  QPointer<QWidget> presentedOn;
  DidSelect done;
};
class TestCard : public VQUserInfoScreen {
 public:
  using VQUserInfoScreen::VQUserInfoScreen;
  // The user stays null until the pane hands one over, so a waiting test has to check it as well
  // as the card.
  void setUser(const std::shared_ptr<VQUserObject>& u) override { user = u; }
  std::shared_ptr<VQUserObject> user;
};
// Hands out the doubles above and remembers the latest of each kind. The QPointers do not own the
// widgets and turn null when a widget is destroyed; setting one to null before a click shows
// whether that click made a new screen.
class Factory : public VQStandInScreenFactory {
 public:
  VQUserPickerScreen* makeSelectUserViewController(QWidget* parent) override { return picker = new TestPicker(parent); }
  VQUserInfoScreen* makeUserInfoViewController(QWidget* parent) override { return card = new TestCard(parent); }
  QPointer<TestPicker> picker;
  QPointer<TestCard> card;
};

// Builds a row in memory only, without storing it. A roomFlag of 0 makes it a one-to-one chat;
// openRoom() changes that to 1.
VQUserPtr user(const QString& id, const QString& nickname) {
  auto u = std::make_shared<VQUserObject>();
  u->userId = id;
  u->userNickname = nickname;
  u->roomFlag = 0;
  return u;
}
}  // namespace

class Actions : public SessionTestBase {
 protected:
  void SetUp() override {
    SessionTestBase::SetUp();
    start();
    // The chat server's account takes the MD5 of the password, while the fake API below is given
    // the password itself.
    ASSERT_TRUE(prosody->registerUser(kCarol, md5(kPassword)));
    ASSERT_TRUE(api.listen());
    const std::pair<QString, QString> users[] = {{kMe, "Me"}, {kPeer, "Bob"}, {kCarol, "Carol"}};
    for (const auto& [id, name] : users) api.model().addUser({id.toLongLong(), QStringLiteral("1380000") + id, kPassword, name});
    // Only Bob becomes a friend. Carol exists on both servers, but her relation to the signed-in
    // user is left unset.
    api.model().makeFriends(kMe.toLongLong(), kPeer.toLongLong());
    signInAgainstFake(api, kMe, QStringLiteral("Me"));
    VQMessageSender::setCurrent(&session());
    VQScreenFactory::setCurrent(&factory);
    VQUrlOpener::setCurrent(&opener);
    VQAudioCapture::setCurrent(&mic);
    loginAndWait();
    bob = peer(kPeer);
    carol = peer(kCarol);
    ASSERT_TRUE(bob && carol);
    meeting = std::make_unique<VQMeetingObject>();
    pane = std::make_unique<VQChatViewController>();
    pane->resize(760, 620);
    pane->show();
    pane->view();
    host = std::make_unique<VQMainViewHost::Fixed>(pane.get());
    VQMainViewHost::setCurrent(host.get());
  }
  void TearDown() override {
    if (ZRQuickLookWC::sharedInstance()) ZRQuickLookWC::sharedInstance()->close();
    pane.reset();
    meeting.reset();
    host.reset();
    bob.reset();
    carol.reset();
    // The microphone and the screen factory are members of this fixture, so the global pointers to
    // them are cleared before it is destroyed.
    VQAudioCapture::setCurrent(nullptr);
    VQScreenFactory::setCurrent(nullptr);
    VQMessageSender::setCurrent(nullptr);
    SessionTestBase::TearDown();
  }
  // Takes the route of a click in the conversation list: the pane hears of the selection through
  // the notification centre, not through a direct call. There is no last message, hence the null.
  void select(const VQUserPtr& row) {
    VQNotificationCenter::defaultCenter().post(VQNote::kMessageCellActionNotification,
                                               VQSelectionPayload::make(VQMsgAndUserObject::unionWithMessage(nullptr, row), false));
  }
  void openBob() {
    // The count is taken before the selection so that a request from an earlier opening cannot
    // satisfy the wait.
    const int before = api.requestCount("user/get");
    select(user(kPeer, QStringLiteral("Bob")));
    ASSERT_TRUE(api.waitForRequests("user/get", before + 1));
    // The request arriving does not mean the pane has handled the answer. The bracket in the
    // header, as in "Bob(", is the visible sign that it has.
    ASSERT_TRUE(waitFor([&] { return pane->userName()->text().contains('('); }));
  }
  // The room chat; call and videoMeetingNo as the room's member answer gives them.
  void openRoom(const QJsonValue& call, const QJsonValue& video) {
    // The answer is scripted before the room is selected, because the selection itself triggers
    // the request.
    api.script("room/member/get",
               FakeApiScript::envelope(1, {}, QJsonObject{{"talkTime", 0}, {"call", call}, {"videoMeetingNo", video}}));
    auto room = user(kRoom, QStringLiteral("项目组"));
    room->roomId = QStringLiteral("room-1");
    room->roomFlag = 1;
    room->groupStatus = 0;
    const int before = api.requestCount("room/member/get");
    select(room);
    ASSERT_TRUE(api.waitForRequests("room/member/get", before + 1));
    // Three waits follow one another: the request has arrived, the fake has given it a status, and
    // the client has no such request in flight. A click made earlier could find the pane without
    // the meeting numbers.
    ASSERT_TRUE(waitFor([&] { return api.requests("room/member/get").back().status != 0; }));
    ASSERT_TRUE(waitFor([] { return requestsInFlight(QStringLiteral("room/member/get")) == 0; }));
  }
  // Parses the message bodies a peer has received and leaves out read notices, which would
  // otherwise upset the counts and the "last message" checks. The list is rebuilt on each call, so
  // a waiting condition sees new arrivals.
  static std::vector<QJsonObject> bodies(const XmppPeer& p) {
    std::vector<QJsonObject> out;
    for (const QXmppMessage& m : p.messages()) {
      const QJsonObject body = QJsonDocument::fromJson(m.body().toUtf8()).object();
      if (body.value(QStringLiteral("type")).toInt() != VQMessageType::kRead) out.push_back(body);
    }
    return out;
  }
  // Makes a message as if Bob had sent it to the signed-in user. It exists only in memory unless
  // the test calls insert(), which matters where the pane reads the conversation from the store.
  VQMessagePtr record(int type, const QString& fileName = {}, const QString& objectId = {}) {
    auto m = std::make_shared<VQMessageObject>();
    m->setType(type);
    m->setFromUserId(kPeer);
    m->setToUserId(kMe);
    m->setFileName(fileName);
    m->setObjectId(objectId);
    m->setMsgId();
    return m;
  }
  void post(const QString& name, const VQMessagePtr& m) { VQNotificationCenter::defaultCenter().post(name, m); }
  // Records samples of the tone through the voice button and the overlay's toggle.
  void recordClip(int samples) {
    QTest::mouseClick(pane->bottomView()->voiceBtn(), Qt::LeftButton);
    ASSERT_TRUE(pane->voiceRecordVC());
    ASSERT_EQ(VQOverlayHost::hostOf(pane->voiceRecordVC()), pane.get());
    QTest::mouseClick(pane->voiceRecordVC()->recordBtn(), Qt::LeftButton);
    ASSERT_TRUE(pane->voiceRecordVC()->isRecording());
    mic.speak(samples);
    QTest::mouseClick(pane->voiceRecordVC()->recordBtn(), Qt::LeftButton);
  }

  FakeApiServer api;
  Factory factory;
  RecordingUrlOpener opener;
  ToneCapture mic;
  std::unique_ptr<XmppPeer> bob, carol;
  std::unique_ptr<VQMeetingObject> meeting;
  std::unique_ptr<VQChatViewController> pane;
  std::unique_ptr<VQMainViewHost::Fixed> host;
};

TEST_F(Actions, CallButtonsCallThePeerOrLeadToTheRoomsMeeting) {
  struct Case {
    const char* name;
    bool room;
    bool friends;
    QJsonValue audioNo, videoNo;
    bool video;
    int askType;        // the outgoing panel's type, 0 for none
    QString alert;      // the one alert, or none
    QString meetingNo;  // the picker opens for this number
  };
  // Two rooms give the audio number as a string and the video number as a JSON number, so both
  // forms must be accepted. In the room without numbers the audio button is pressed, and its null
  // must lead to the alert instead of a picker. The empty braces in the one-to-one cases are null
  // values that openBob() never uses.
  const Case cases[] = {
      {"audio call", false, true, {}, {}, false, 100, {}, {}},
      {"video call", false, true, {}, {}, true, 110, {}, {}},
      {"no longer friends", false, false, {}, {}, true, 0, QStringLiteral("你与对方已不是好友"), {}},
      {"room without numbers", true, true, QJsonValue::Null, QJsonValue(0), false, 0, VQConstant::L("VQMeeting_numberNULL"), {}},
      {"room audio", true, true, QJsonValue("8001"), QJsonValue(9001), false, 0, {}, QStringLiteral("8001")},
      {"room video", true, true, QJsonValue("8001"), QJsonValue(9001), true, 0, {}, QStringLiteral("9001")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Relation 2 is a friend and 0 is not. It is set before the chat is opened because the cases
    // share one account and the previous case's relation would otherwise remain.
    api.model().setRelation(kMe.toLongLong(), kPeer.toLongLong(), {c.friends ? 2 : 0, false, QString()});
    c.room ? openRoom(c.audioNo, c.videoNo) : openBob();
    // Cleared after the chat is open, so that only what the button click causes is counted.
    alerts.alerts.clear();
    factory.picker = nullptr;
    // The pane may still hold the panel of an earlier case. Comparing with it tells a new call
    // from a leftover.
    const QPointer<VQAskCallViewController> before = pane->askCallVC();
    QTest::mouseClick(c.video ? pane->bottomView()->videoBtn() : pane->bottomView()->audioBtn(), Qt::LeftButton);
    if (c.alert.isEmpty()) {
      EXPECT_TRUE(alerts.alerts.empty());
    } else {
      ASSERT_EQ(alerts.alerts.size(), 1u);
      EXPECT_EQ(alerts.alerts[0].text, c.alert);
    }
    if (c.askType) {
      ASSERT_TRUE(pane->askCallVC() && pane->askCallVC() != before);
      EXPECT_EQ(pane->askCallVC()->type(), c.askType);
      EXPECT_EQ(pane->askCallVC()->toUserId(), kPeer);
      EXPECT_EQ(pane->askCallVC()->toUserName(), "Bob");
      EXPECT_EQ(VQOverlayHost::hostOf(pane->askCallVC()), pane.get()) << "laid over the main view";
      // Waits for the type of Bob's latest message instead of a count, because hanging up in an
      // earlier case may have sent him messages too.
      ASSERT_TRUE(waitFor([&] { return !bodies(*bob).empty() && bodies(*bob).back().value("type").toInt() == c.askType; }));
    } else {
      EXPECT_EQ(pane->askCallVC(), before) << "no outgoing panel";
    }
    EXPECT_EQ(bool(factory.picker), !c.meetingNo.isEmpty());
    if (factory.picker) {
      EXPECT_FALSE(factory.picker->showMySelf) << "the user does not invite himself";
      EXPECT_EQ(factory.picker->presentedOn, pane.get());
      EXPECT_EQ(pane->meetingNo(), c.meetingNo);
      EXPECT_EQ(pane->isAudioMeeting(), !c.video);
    }
    // Ends the call so that the next case does not start with one still running.
    if (pane->askCallVC()) pane->askCallVC()->hangupBtnAction();
  }
}

TEST_F(Actions, ACallRecordClickCallsAgainByTheSameMedium) {
  struct Case {
    int type;
    int askType;  // 0: no call
  };
  // A click on 103 or 104 calls back with audio (100), and one on 113 or 114 with video (110). The
  // remaining types, 100 and 110 themselves among them, must leave the panel as it was.
  const Case cases[] = {{103, 100}, {104, 100}, {113, 110}, {114, 110}, {100, 0}, {102, 0}, {110, 0}, {112, 0}, {1, 0}};
  openBob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const QPointer<VQAskCallViewController> before = pane->askCallVC();
    // The notification is handled before post() returns, so the panel can be checked without
    // waiting.
    post(VQNote::kCellSystemAVCallNotifaction, record(c.type));
    if (!c.askType) {
      EXPECT_EQ(pane->askCallVC(), before);
      continue;
    }
    ASSERT_TRUE(pane->askCallVC() && pane->askCallVC() != before);
    EXPECT_EQ(pane->askCallVC()->type(), c.askType);
    pane->askCallVC()->hangupBtnAction();
  }
  // Invitations lead to the meeting operations with the invitation's number; in a one-to-one chat
  // no picker follows.
  const std::pair<int, bool> invitations[] = {{VQMessageType::kAudioMeeting, true}, {VQMessageType::kVideoMeeting, false}};
  for (const auto& [type, audio] : invitations) {
    SCOPED_TRACE(type);
    const QPointer<VQAskCallViewController> before = pane->askCallVC();
    // The number is 7 followed by the message type, so each invitation carries a different one and
    // a value left from the previous round would fail the check.
    post(VQNote::kCellSystemAVCallNotifaction, record(type, QStringLiteral("7%1").arg(type), kRoom));
    EXPECT_EQ(pane->askCallVC(), before);
    EXPECT_EQ(pane->meetingNo(), QStringLiteral("7%1").arg(type));
    EXPECT_EQ(pane->isAudioMeeting(), audio);
    EXPECT_FALSE(factory.picker);
  }
  // Nothing has cleared the alerts since the test began, so this one check covers the records and
  // the invitations above.
  EXPECT_TRUE(alerts.alerts.empty());
  // In a room chat a record without a number of its own shows the number alert.
  openRoom("8001", "9001");
  // The room itself has both numbers, yet the alert is expected: a click on an invitation goes by
  // the number in that record and does not fall back on the room's.
  post(VQNote::kCellSystemAVCallNotifaction, record(VQMessageType::kVideoMeeting, QString(), kRoom));
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].text, VQConstant::L("VQMeeting_numberNULL"));
}

TEST_F(Actions, ARoomMeetingInvitesEachPickedMemberAndOpensItsPage) {
  openRoom("8001", "9001");
  // Video: Bob and Carol each receive one invitation.
  QTest::mouseClick(pane->bottomView()->videoBtn(), Qt::LeftButton);
  ASSERT_TRUE(factory.picker);
  // Filling the list directly stands for ticking the two members; ok() then lets the pane read it.
  factory.picker->chosen = {user(kPeer, QStringLiteral("Bob")), user(kCarol, QStringLiteral("Carol"))};
  factory.picker->ok();
  for (XmppPeer* p : {bob.get(), carol.get()}) {
    // The invitations travel through the real chat server, so their arrival has to be waited for,
    // while the page below has already been opened when ok() returns.
    ASSERT_TRUE(waitFor([&] { return bodies(*p).size() == 1; }));
    const QJsonObject invite = bodies(*p)[0];
    EXPECT_EQ(invite.value("type").toInt(), VQMessageType::kVideoMeeting);
    EXPECT_EQ(invite.value("fileName").toString(), "9001");
    EXPECT_EQ(invite.value("objectId").toString(), kRoom);
  }
  EXPECT_EQ(bodies(*bob)[0].value("toUserId").toString(), kPeer);
  EXPECT_EQ(bodies(*carol)[0].value("toUserId").toString(), kCarol);
  ASSERT_EQ(opener.opened.size(), 1u);
  EXPECT_EQ(opener.opened[0].toString(), VQMeetingURL::base() + kRoom);

  // Audio, Bob only: the page has "audio" before the room.
  QTest::mouseClick(pane->bottomView()->audioBtn(), Qt::LeftButton);
  factory.picker->chosen = {user(kPeer, QStringLiteral("Bob"))};
  factory.picker->ok();
  ASSERT_TRUE(waitFor([&] { return bodies(*bob).size() == 2; }));
  EXPECT_EQ(bodies(*bob)[1].value("type").toInt(), VQMessageType::kAudioMeeting);
  EXPECT_EQ(bodies(*bob)[1].value("fileName").toString(), "8001");
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened[1].toString(), VQMeetingURL::base() + "audio" + kRoom);

  // Nobody picked: nothing is sent, the page still opens.
  QTest::mouseClick(pane->bottomView()->videoBtn(), Qt::LeftButton);
  factory.picker->ok();
  ASSERT_EQ(opener.opened.size(), 3u);
  // A message that must not come cannot be waited for. An exchange with each peer goes first, so
  // that a stray invitation has had its chance to arrive before the counts are read.
  ASSERT_TRUE(roundTrip(*bob) && roundTrip(*carol));
  // Bob has the video and the audio invitation, Carol only the video one.
  EXPECT_EQ(bodies(*bob).size(), 2u);
  EXPECT_EQ(bodies(*carol).size(), 1u);
}

TEST_F(Actions, ARecordedClipIsUploadedAsAmrThenSentWithItsLength) {
  openBob();
  // The overlay over the chat, recording, looked at.
  QTest::mouseClick(pane->bottomView()->voiceBtn(), Qt::LeftButton);
  QTest::mouseClick(pane->voiceRecordVC()->recordBtn(), Qt::LeftButton);
  const QString shots = qEnvironmentVariable("VQ_TEST_SHOTS", QDir::tempPath());
  pane->grab().save(shots + QStringLiteral("/chat-recording-overlay.png"));
  // Closes the overlay used for the picture, so that recordClip() can open it afresh. No tone was
  // fed in, so no clip comes of this.
  pane->voiceRecordVC()->closeBtnAction();

  struct Case {
    int samples;
    int timeLen;
  };
  // At 8000 samples a second 16000 samples are exactly 2 seconds. 3200 samples are 0.4 seconds and
  // must be announced as 1, not 0.
  for (const Case& c : {Case{16000, 2}, Case{3200, 1}}) {
    SCOPED_TRACE(c.samples);
    const int uploads = api.requestCount("upload/UploadServlet");
    const size_t sent = bodies(*bob).size();
    recordClip(c.samples);
    // Waiting for the message is enough for the upload too: the message carries the uploaded
    // file's address, so the upload must have finished by then.
    ASSERT_TRUE(waitFor([&] { return bodies(*bob).size() == sent + 1; }));
    ASSERT_EQ(api.requestCount("upload/UploadServlet"), uploads + 1);
    const FormPart* part = api.requests("upload/UploadServlet").last().filePart();
    ASSERT_TRUE(part);
    // This is the signature that opens a narrowband AMR file. It shows that the data was really
    // converted, which the file name alone would not.
    EXPECT_TRUE(part->data.startsWith("#!AMR\n"));
    EXPECT_TRUE(part->fileName.endsWith(".amr"));
    EXPECT_EQ(part->fileName, pane->lastRecordFile());
    const QJsonObject voice = bodies(*bob).back();
    EXPECT_EQ(voice.value("type").toInt(), VQMessageType::kVoice);
    EXPECT_EQ(voice.value("timeLen").toInt(), c.timeLen);
    EXPECT_TRUE(voice.value("content").toString().startsWith(api.mediaUrl())) << "sent after the upload";
    EXPECT_FALSE(QFile::exists(pane->pathURL())) << "the WAV is deleted";
    EXPECT_TRUE(alerts.alerts.empty());
  }

  // Too short for one AMR frame: the alert, neither WAV nor message.
  const size_t rows = pane->array().size();
  const int uploads = api.requestCount("upload/UploadServlet");
  // An AMR frame covers 20 ms, which is 160 samples at this rate, so 100 samples do not fill even
  // one.
  recordClip(100);
  ASSERT_EQ(alerts.alerts.size(), 1u);
  EXPECT_EQ(alerts.alerts[0].text, VQConstant::L("VQChatVC_TimeLess"));
  EXPECT_FALSE(QFile::exists(pane->pathURL()));
  // The row count shows that no bubble was left in the transcript, and the upload count below that
  // nothing reached the server.
  EXPECT_EQ(pane->array().size(), rows);
  EXPECT_EQ(api.requestCount("upload/UploadServlet"), uploads);
}

TEST_F(Actions, ABusinessCardClickOpensTheCardedUsersProfile) {
  openBob();
  // Bob is the sender and Carol the person on the card. Her id travels as the object id, and that
  // is the id the profile request must carry.
  auto card = record(VQMessageType::kCard, {}, kCarol);
  card->setContent(QStringLiteral("Carol"));
  const int before = api.requestCount("user/get");
  post(VQNote::kCellShowCardNotifaction, card);
  ASSERT_TRUE(waitFor([&] { return factory.card && factory.card->user; }));
  EXPECT_EQ(api.requestCount("user/get"), before + 1);
  EXPECT_EQ(api.requests("user/get").last().field("userId"), kCarol);
  EXPECT_EQ(factory.card->user->userId, kCarol);
  EXPECT_EQ(factory.card->user->userNickname, "Carol");
  EXPECT_EQ(VQOverlayHost::hostOf(factory.card), pane.get());
  EXPECT_TRUE(pane->userName()->text().startsWith("Bob(")) << "the open peer's header stays";
  // The pane's own profile lookup opens no card.
  QPointer<TestCard> first = factory.card;
  // Opening a chat also asks for user/get, the same request a card click makes. The answer must
  // only fill the header, so the factory's latest card has to stay the same one.
  openBob();
  EXPECT_EQ(factory.card, first);
}

TEST_F(Actions, FileClicksOpenOnlyWebAddressesOfTheFileServer) {
  // Replaces the file server address for this test, so the cases can use fixed addresses. Nothing
  // is fetched, since the recording opener only notes what it is given.
  versionManage::current().setDownloadUrl(QStringLiteral("https://file.vqchat.example/"));
  struct Case {
    const char* content;
    bool opens;
  };
  const Case cases[] = {
      {"https://file.vqchat.example/u/1/report.pdf", true},
      {"http://file.vqchat.example/u/1/report.pdf", false},  // another scheme is another port
      {"https://elsewhere.example/report.pdf", false},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  openBob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    opener.opened.clear();
    alerts.alerts.clear();
    auto m = record(VQMessageType::kFile);
    m->setContent(QString::fromUtf8(c.content));
    post(VQNote::kCellSystemFileNotifaction, m);
    // Both outcomes are settled within post(), so the counts hold at once and no wait is needed.
    // ASSERT is used because the lines below index the first entry.
    ASSERT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
    ASSERT_EQ(alerts.alerts.size(), c.opens ? 0u : 1u) << "a refused address is said once";
    if (!c.opens) {
      EXPECT_EQ(alerts.alerts[0].text, QStringLiteral("这个文件不在文件服务器上，地址未打开"));
    }
    if (c.opens) {
      EXPECT_EQ(opener.opened[0].toString(), c.content);
    }
  }
}

TEST_F(Actions, FileClicksOpenTheNormalisedAddressAndNothingThatClimbsOutOfTheFileServerFolder) {
  // The fake's file server is a folder beside its API, on the same host and port.
  const QString media = api.mediaUrl();
  struct Case {
    QString content;
    QString opened;  // empty: refused
  };
  // In the second case "." is dropped and "1/.." cancels out, so u/./1/../2 opens as u/2. The
  // climbing cases spell the dots plainly, as %2e or mixed, and the separators as %2f or %5c.
  // "mediafiles" begins with the folder's name but is a different folder, so comparing prefixes
  // without the closing slash would let it through. The last two differ only in the port and in a
  // user name before the host.
  const Case cases[] = {
      {media + "u/1/report.pdf", media + "u/1/report.pdf"},
      {media + "u/./1/../2/report.pdf", media + "u/2/report.pdf"},
      {media + "../api/user/login", {}},
      {media + "u/../../api/user/login", {}},
      {media + "%2e%2e/api/user/login", {}},
      {media + ".%2E/api/user/login", {}},
      {media + "u/..%2f..%2fapi/user/login", {}},
      {media + "u/..%5c..%5capi/user/login", {}},
      {api.apiUrl() + "user/login", {}},
      {api.baseUrl() + "media", {}},
      {api.baseUrl() + "mediafiles/report.pdf", {}},
      {QStringLiteral("http://127.0.0.1:%1/media/report.pdf").arg(api.port() == 1 ? 2 : 1), {}},
      {QStringLiteral("http://me@127.0.0.1:%1/media/report.pdf").arg(api.port()), {}},
  };
  openBob();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.toStdString());
    opener.opened.clear();
    alerts.alerts.clear();
    auto m = record(VQMessageType::kFile);
    m->setContent(c.content);
    post(VQNote::kCellSystemFileNotifaction, m);
    ASSERT_EQ(opener.opened.size(), c.opened.isEmpty() ? 0u : 1u);
    EXPECT_EQ(alerts.alerts.size(), c.opened.isEmpty() ? 1u : 0u);
    if (!c.opened.isEmpty()) {
      EXPECT_EQ(opener.opened[0].toString(), c.opened);
    }
  }
}

TEST_F(Actions, AnImageClickOpensTheViewerOnTheConversationsImages) {
  openBob();
  const QString base = api.mediaUrl();
  std::vector<VQMessagePtr> stored;
  // Four pictures go into the store: a and c are ordinary, b is a local file address and d is to
  // be deleted after reading.
  for (const QString& content : {base + "a.png", QStringLiteral("file:///etc/b.png"), base + "c.png", base + "d.png"}) {
    auto m = record(VQMessageType::kImage);
    m->setContent(content);
    m->setIsReadDel(content.endsWith("d.png"));
    // The list grows by one each round, so the times run from 1700000000 to 1700000003 and give
    // the pictures a definite order.
    m->setTimeSend(1700000000.0 + stored.size());
    ASSERT_TRUE(m->insert());
    stored.push_back(m);
  }
  struct Case {
    const char* name;
    VQMessagePtr clicked;
    QStringList items;
    int index;
  };
  // Never inserted, so the viewer cannot find it among the stored pictures and must start at the
  // first one.
  auto stranger = record(VQMessageType::kImage);
  stranger->setContent(base + "x.png");
  // From a, b, c and d the viewer keeps a and c, because b is not on the file server and d must
  // not be shown among the others. Clicking c, the third stored, therefore gives index 1, not 2.
  // Clicking d shows it alone.
  const Case cases[] = {
      {"clicked third", stored[2], {base + "a.png", base + "c.png"}, 1},
      {"not in the list", stranger, {base + "a.png", base + "c.png"}, 0},
      {"read and delete", stored[3], {base + "d.png"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    post(VQNote::kCellImageNotifaction, c.clicked);
    ZRQuickLookWC* viewer = ZRQuickLookWC::sharedInstance();
    ASSERT_TRUE(viewer);
    QStringList shown;
    for (const ZRQuickLookItem& item : viewer->data()) shown << item.FilePath;
    EXPECT_EQ(shown, c.items);
    EXPECT_EQ(viewer->selectedIndex(), c.index);
    viewer->close();
    // The viewer is a single shared instance that goes away some time after close(). The next case
    // must not meet the old one with its old list.
    ASSERT_TRUE(waitFor([] { return !ZRQuickLookWC::sharedInstance(); }));
  }
}

TEST_F(Actions, ASecondVideoReplacesTheFirstWindowAndOnlyAllowedAddressesPlay) {
  openBob();
  auto first = record(VQMessageType::kVideo);
  first->setContent(api.mediaUrl() + "one.mp4");
  post(VQNote::kCellVideoNotifaction, first);
  // A QPointer turns null when the window is deleted, which is how the test later sees that the
  // first player is gone.
  QPointer<VQAVPlayerWindowController> one = pane->avPlayerWC();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->url(), api.mediaUrl() + "one.mp4");
  EXPECT_EQ(one->windowTitle(), "视频播放");
  EXPECT_TRUE(one->isVisible());
  auto second = record(VQMessageType::kVideo);
  second->setContent(api.mediaUrl() + "two.mp4");
  post(VQNote::kCellVideoNotifaction, second);
  ASSERT_TRUE(pane->avPlayerWC() && pane->avPlayerWC() != one.data());
  EXPECT_EQ(pane->avPlayerWC()->url(), api.mediaUrl() + "two.mp4");
  ASSERT_TRUE(waitFor([&] { return !one; })) << "the first window object goes";
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "/tmp/x.mp4"}) {
    SCOPED_TRACE(refused);
    // A refused address must leave the player that is already open in place, not close it or put
    // an empty one there.
    QPointer<VQAVPlayerWindowController> shown = pane->avPlayerWC();
    auto m = record(VQMessageType::kVideo);
    m->setContent(QString::fromUtf8(refused));
    post(VQNote::kCellVideoNotifaction, m);
    EXPECT_EQ(pane->avPlayerWC(), shown.data());
  }
}

TEST_F(Actions, TheApplicationsMemberPickerOpensOverARoomChat) {
  // Uses the application's own factory instead of the doubles, so the picker that opens here is
  // the real one.
  VQAppScreenFactory app;
  VQScreenFactory::setCurrent(&app);
  const std::pair<QString, QString> friends[] = {{kPeer, "Bob"}, {kCarol, "Carol"}};
  for (const auto& [id, name] : friends) {
    auto u = user(id, name);
    u->status = 2;
    // Stored locally, unlike the rows user() normally gives, so that the real picker has friends
    // to read from the store.
    ASSERT_TRUE(u->insert());
  }
  openRoom("8001", "9001");
  QTest::mouseClick(pane->bottomView()->videoBtn(), Qt::LeftButton);
  QPointer<VQUserPickerScreen> picker = pane->selectUserVC();
  ASSERT_TRUE(picker);
  EXPECT_TRUE(picker->isVisible());
  // The picker must be a child inside the chat's window, not a window of its own.
  EXPECT_TRUE(pane->window()->isAncestorOf(picker));
  QCoreApplication::processEvents();  // the layouts the picker asked for; grab() paints
  const QString shots = qEnvironmentVariable("VQ_TEST_SHOTS", QDir::tempPath());
  pane->window()->grab().save(shots + QStringLiteral("/chat-meeting-picker.png"));
  // The application's factory is a local variable, so the global pointer goes back to the
  // fixture's before that variable is destroyed.
  VQScreenFactory::setCurrent(&factory);
}

TEST_F(Actions, TheCaptureButtonStartsACaptureWithoutTheSendChecks) {
  // With relation 0 a call is refused with an alert, as the call button test shows. The capture
  // must start all the same.
  api.model().setRelation(kMe.toLongLong(), kPeer.toLongLong(), {0, false, QString()});
  openBob();
  QTest::mouseClick(pane->bottomView()->captureBtn(), Qt::LeftButton);
  if (VQScreenCapture::available()) {
    EXPECT_TRUE(alerts.alerts.empty());
    EXPECT_TRUE(CaptureWindow::shareInsatnce().isVisible());
    // The capture window is shared and would outlast this test, so it is cancelled here.
    QTest::mouseClick(CaptureWindow::shareInsatnce().cancelButton(), Qt::LeftButton);
  } else {
    // Where the screen cannot be read the user is told so, and nothing else happens.
    ASSERT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(alerts.alerts[0].text, CaptureWindow::unavailableText());
  }
}
