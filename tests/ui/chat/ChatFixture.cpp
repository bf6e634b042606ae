/*
 * Prepares a signed-in user with a chat environment and draws single message rows in it. SetUp
 * points the server addresses at the fake API and installs an image cache and a recording sender
 * as the current ones; TearDown withdraws them before the base fixture closes down. message()
 * builds a message in memory, and show() takes it through choosing, measuring and filling a row on
 * the shared host widget. The host must therefore exist before show() is called.
 */
#include "ChatFixture.h"

#include <QApplication>
#include <QBuffer>

#include <cmath>

#include "VQChatVoicePlayer.h"
#include "VQOverlayHost.h"
#include "VQImageCache.h"
#include "VQUserDefaults.h"
#include "versionManage.h"

QByteArray pngBytes(const QColor& color, const QSize& size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void ChatFixture::SetUp() {
  ScreenFixture::SetUp();
  addUser(kBob, QStringLiteral("Bob"));
  signIn(kMe);
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserNickname, QStringLiteral("小明"));
  versionManage::current().setDownloadAvatarUrl(api.mediaUrl());
  versionManage::current().setDownloadUrl(api.mediaUrl());
  versionManage::current().setUploadUrl(api.uploadUrl());
  images = std::make_unique<VQImageDownloadCache>();
  VQImageCache::setCurrent(images.get());
  VQMessageSender::setCurrent(&sender);
  host = std::make_unique<QWidget>();
  host->resize(kRowWidth, 800);
  host->show();
}

void ChatFixture::TearDown() {
  host.reset();
  VQChatVoicePlayer::setMaker({});
  VQMessageSender::setCurrent(nullptr);
  // The global pointer is cleared first, so it never refers to a cache that has been destroyed.
  VQImageCache::setCurrent(nullptr);
  images.reset();
  ScreenFixture::TearDown();
}

VQMessagePtr ChatFixture::message(int type, bool own, bool room, bool header, const QString& content) {
  auto m = std::make_shared<VQMessageObject>();
  const QString me = QString::number(kMe), bob = QString::number(kBob);
  m->setType(type);
  m->setFromUserId(own ? me : bob);
  m->setFromUserName(own ? QStringLiteral("小明") : QStringLiteral("Bob"));
  // A room message goes to the room whoever wrote it; otherwise the recipient is the other side of
  // the chat.
  m->setToUserId(room ? kRoomJid : (own ? bob : me));
  m->setIsGroup(room);
  m->setContent(content);
  m->setTimeSend(1700000000.0);
  m->setIsShowTime(header);
  m->setIsSend(VQSendState::kDelivered);
  m->setIsRead(own);
  m->setMsgId();
  return m;
}

VQUserPtr ChatFixture::storeBob(const QString& lastLine, double timeSend) {
  // The friendship is entered in the fake API and, with status 2, in the local store, so that both
  // agree.
  api.model().makeFriends(kMe, kBob);
  auto bob = std::make_shared<VQUserObject>();
  bob->userId = QString::number(kBob);
  bob->userNickname = QStringLiteral("Bob");
  bob->status = 2;
  bob->content = lastLine;
  bob->type = 1;
  bob->timeSend = timeSend;
  EXPECT_TRUE(bob->insert());
  return bob;
}

std::unique_ptr<VQMainViewController> ChatFixture::showMainWindow() {
  auto main = std::make_unique<VQMainViewController>();
  VQMainViewHost::setCurrent(main.get());
  window->setMainStyleMask();
  window->resize(900, 640);
  VQOverlayHost::cover(window->contentView(), main->view());
  return main;
}

VQBaseChatCell* ChatFixture::show(const VQMessagePtr& msg, int index, int width) {
  VQBaseChatCell* cell = VQChatRows::make(VQChatRows::kindOf(msg->type()), host.get());
  const double h = VQChatRows::heightOf(width, *msg);
  // Heights are fractional while widgets use whole pixels. Rounding up turns 61.2 into 62, where
  // cutting off would clip the row.
  cell->setGeometry(0, 0, width, int(std::ceil(h)));
  VQChatRows::fill(cell, host.get(), index, msg);
  cell->show();
  rows.push_back(cell);
  return cell;
}

QString ChatFixture::save(const QImage& image, const QString& name) {
  QString dir = qEnvironmentVariable("VQ_TEST_SHOTS");
  // A variable that is set but empty counts as unset, otherwise the path would start at the root
  // folder.
  if (dir.isEmpty()) dir = QDir::tempPath();
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name;
  image.save(path);
  return path;
}
