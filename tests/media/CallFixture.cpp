/*
 * Sets up and dismantles what a call test runs in, and makes the messages that drive it. SetUp
 * makes the recording sender and the panel host current before it creates the coordinator;
 * TearDown destroys the coordinator first and clears them afterwards. A test passes what incoming
 * returns to announce, which posts it as a new-message notification.
 */
#include "CallFixture.h"

#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQUserDefaults.h"
#include "versionManage.h"

void CallFixture::SetUp() {
  MediaFixture::SetUp();
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserNickname, QStringLiteral("Me"));
  VQMessageSender::setCurrent(&sender);
  versionManage::current().setJitsiServer(base());
  mainView.resize(900, 640);
  mainView.show();
  VQMainViewHost::setCurrent(&host);
  meeting = std::make_unique<VQMeetingObject>();
}

void CallFixture::TearDown() {
  meeting.reset();
  // Runs pending deleteLater requests now, while the host and the sender are still set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  VQMainViewHost::setCurrent(nullptr);
  VQMessageSender::setCurrent(nullptr);
  MediaFixture::TearDown();
}

VQMessagePtr CallFixture::incoming(int type, const QString& from, double age, const QString& objectId) {
  auto m = std::make_shared<VQMessageObject>();
  m->setFromUserId(from);
  m->setFromUserName(QStringLiteral("Caller ") + from);
  m->setToUserId(kMe);
  m->setType(type);
  m->setObjectId(objectId);
  // A positive age lies in the past; -120 stamps the message two minutes ahead of the test clock.
  m->setTimeSend(clock.now() - age);
  m->setTimeLen(0);
  m->setMsgId();
  return m;
}

void CallFixture::announce(const VQMessagePtr& message) {
  VQNotificationCenter::defaultCenter().post(VQNote::xmppNewMsgNotifaction, message);
}
