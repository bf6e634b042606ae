/*
 * Puts a signed-in client session and a second account, Bob, on one XMPP server and gives a test
 * both ends of their conversation. SetUp brings up the server accounts, the sign-in, the current
 * sender and the stored contact row, and then builds the pane; open() selects that row by posting
 * a notification. From there a test speaks for Bob through bobSends, and reads Bob's inbox through
 * readNoticesAtBob and bodiesAtBob, which split the same messages into read notices and the rest.
 * Network effects arrive later, so checks on them follow a wait or a round trip.
 */
#pragma once
// The chat pane end to end: the session signed in to a private Prosody, a peer on its own
// connection, the fake API answering the pane's profile, room and upload requests.
#include <QJsonDocument>
#include <QXmppMessage.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTextEdit>

#include "EmojiTextAttachment.h"
#include "FakeApiServer.h"
#include "LiveSignIn.h"
#include "NotificationSpy.h"
#include "RecordingDoubles.h"
#include "RequestsInFlight.h"
#include "SessionTestBase.h"
#include "VQBaseChatCell.h"
#include "VQChatTranscript.h"
#include "VQChatViewController.h"
#include "VQConstant.h"
#include "VQCurrentChat.h"
#include "VQImageView.h"
#include "VQMessageSender.h"
#include "VQNotificationNames.h"
#include "VQSelectionPayload.h"
#include "VQUserObject.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQStandInScreenFactory.h"
#include "VQUserPickerScreen.h"
#include "VQXMPP.h"
#include "WNChatInputView.h"
#include "md5.h"
#include "versionManage.h"

class PaneLive : public SessionTestBase {
 protected:
  // A person's id: ids 10000-10099 are the service's system accounts, whose conversations only receive.
  static inline const QString kPeer = QStringLiteral("100002");

  // Bob's XMPP account is registered before his connection is asked for, and both people are in
  // the API's model before the sign-in runs against it.
  void SetUp() override {
    SessionTestBase::SetUp();
    start();
    ASSERT_TRUE(prosody->registerUser(kPeer, md5(kPassword)));
    // The fake API answers the pane's profile, room and upload requests.
    ASSERT_TRUE(api.listen());
    api.model().addUser({kMe.toLongLong(), QStringLiteral("13800000001"), kPassword, QStringLiteral("Me")});
    api.model().addUser({kPeer.toLongLong(), QStringLiteral("13800000002"), kPassword, QStringLiteral("Bob")});
    signInAgainstFake(api, kMe, QStringLiteral("Me"));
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
  // Members would otherwise outlive this method, so the pane and Bob's connection are released by
  // hand before the base class tears down.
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
    // Built but not inserted, so a row that appears in the pane came in through the session. The
    // returned id is also the stanza id.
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
  // Recounts the whole inbox, so the result is the total since the test began.
  int readNoticesAtBob() const {
    int n = 0;
    for (const QXmppMessage& m : bob->messages()) {
      const QJsonObject body = QJsonDocument::fromJson(m.body().toUtf8()).object();
      n += body.value(QStringLiteral("type")).toInt() == VQMessageType::kRead;
    }
    return n;
  }
  // Stores the message as sending without handing it to the session; a test that wants it sent
  // calls sendMessage itself.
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
  // Compares ids and not pointers, because a reopened conversation holds newly loaded objects.
  // Gives nullptr when the pane has no such message.
  VQBaseChatCell* rowOf(const VQMessagePtr& m) {
    for (int i = 0; i < int(pane->array().size()); ++i)
      if (pane->array()[size_t(i)]->messageId() == m->messageId()) return pane->tableView()->viewAtRow(i);
    return nullptr;
  }

  // Opens Bob's conversation and waits for the profile answer.
  void openAndWait() {
    // Taken before opening, so an earlier request can't satisfy the wait: after two requests it
    // waits for the third.
    const int before = api.requestCount("user/get");
    open();
    ASSERT_TRUE(api.waitForRequests("user/get", before + 1));
    ASSERT_TRUE(waitFor([&] { return pane->userName()->text().contains('('); }));
  }
  std::vector<QJsonObject> bodiesAtBob() const {
    std::vector<QJsonObject> out;
    for (const QXmppMessage& m : bob->messages()) {
      QJsonObject body = QJsonDocument::fromJson(m.body().toUtf8()).object();
      // The stanza id travels outside the JSON body; adding it here lets tests match a body to its
      // message.
      body.insert(QStringLiteral("stanzaId"), m.id());
      if (body.value(QStringLiteral("type")).toInt() != VQMessageType::kRead) out.push_back(body);
    }
    return out;
  }
  void drop(const QList<QUrl>& urls) {
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    QWidget* area = pane->bottomView();
    QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(area, &enter);
    QDropEvent dropped(area->rect().center(), Qt::CopyAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(area, &dropped);
    // Both events were delivered synchronously and neither owns the mime data, so it is freed
    // here.
    delete mime;
  }
  QString file(const QString& name, const QByteArray& data) {
    // The process id keeps the files of parallel runs apart. A repeated name overwrites the
    // earlier file.
    const QString dir = QDir::tempPath() + QStringLiteral("/vq-live-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
  }

  FakeApiServer api;
  std::unique_ptr<XmppPeer> bob;
  VQUserPtr bobRow;
  std::unique_ptr<VQChatViewController> pane;
};

