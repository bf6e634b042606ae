/*
 * Puts a signed-in window and a recording sender in place for contact-screen tests, and plays the
 * session's part towards the screens. A test shows a screen, takes the message it sent from the
 * recorder and hands it to deliver or timeOut, which set the send state before they notify.
 */
#include "ContactsFixture.h"

#include <QApplication>

#include "CustomWindow.h"
#include "VQConstant.h"
#include "VQFriendObject.h"
#include "VQOverlayHost.h"
#include "VQServer.h"
#include "VQXMPP.h"

void ContactsFixture::SetUp() {
  ScreenFixture::SetUp();
  // The session installs itself as the sender when it is made; the recorder replaces it.
  VQXMPP::sharedInstance();
  VQMessageSender::setCurrent(&sender);
  addUser(kBob, QStringLiteral("小红"));
  addUser(kCarol, QStringLiteral("小刚"));
  signIn(kMe);
  window->resize(900, 640);
}

void ContactsFixture::TearDown() {
  // The screens go first, while the window they cover and the current sender are still in place.
  screens.clear();
  VQMessageSender::setCurrent(nullptr);
  ScreenFixture::TearDown();
}

VQUserPtr ContactsFixture::storeRow(const QString& userId, int status, const QString& nickname) {
  auto row = std::make_shared<VQUserObject>();
  row->userId = userId;
  // Only a null nickname gets the default; an empty one is stored as given.
  row->userNickname = nickname.isNull() ? QStringLiteral("用户") + userId : nickname;
  row->status = status;
  EXPECT_TRUE(row->insert());
  return row;
}

void ContactsFixture::show(VQBaseViewController* screen) {
  screens.emplace_back(screen);
  VQOverlayHost::cover(window->contentView(), screen->view());
  screen->show();
}

void ContactsFixture::deliver(const std::shared_ptr<VQMessageObject>& message) {
  // The session's store work for a friend message of mine comes first.
  if (message->isAddFriendMsg() && message->getIsMySend()) {
    VQFriendObject request;
    request.loadFromMessageObj(*message);
    request.doWriteDb();
  }
  message->setIsSend(VQSendState::kDelivered);
  message->notifyReceipt();
}

void ContactsFixture::timeOut(const std::shared_ptr<VQMessageObject>& message) {
  message->setIsSend(VQSendState::kFailed);
  message->notifyTimeout();
}

int ContactsFixture::alertCount(const QString& key) const {
  // The key is translated first, then whole texts are compared.
  return int(alerts.texts().count(VQConstant::L(key)));
}
