#include "VQChatViewController.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextEdit>
#include <QUuid>
#include <QPushButton>
#include <QResizeEvent>

#include "EmojiTextAttachment.h"
#include "VQMainViewHost.h"
#include "FaceViewController.h"
#include "TimeUtil.h"
#include "VQAlertService.h"
#include "VQBaseChatCell.h"
#include "VQClock.h"
#include "VQChatReadNotice.h"
#include "VQChatTranscript.h"
#include "VQConstant.h"
#include "VQCurrentChat.h"
#include "VQLog.h"
#include "VQMessageSender.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQRoomRemind.h"
#include "VQScheduler.h"
#include "VQScreenFactory.h"
#include "VQSelectionPayload.h"
#include "VQServer.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"
#include "VQXMPP.h"
#include "WNChatInputView.h"

namespace {
constexpr int kHeaderHeight = 50;
constexpr int kComposerHeight = 150;
constexpr double kShowTimeInterval = 900.0;  // VQShowTimeInterval

// A meeting number of the room answer: none for a missing, null, empty or zero value.
QString meetingNumber(const QJsonValue& v) {
  QString text;
  if (v.isString())
    text = v.toString().trimmed();
  else if (v.isDouble())
    text = QString::number(v.toVariant().toLongLong());
  if (text.isEmpty() || text == QLatin1String("0")) return QString();
  return text;
}
}  // namespace

VQChatViewController::VQChatViewController(QWidget* parent) : VQBaseViewController(parent) {
  setObjectName(QStringLiteral("VQChatViewController"));
}

VQChatViewController::~VQChatViewController() {
  // A pane that goes no longer shows its conversation.
  if (!shownId_.isNull() && current_chat_userId() == shownId_) setCurrent_chat_userId(QString());
  // The picker answers this pane alone, and one that was never laid over a view has no other owner.
  delete selectUserVC_;
}

QTextEdit* VQChatViewController::textView() const { return bottomView_ ? bottomView_->textView() : nullptr; }
QPushButton* VQChatViewController::audioBtn() const { return bottomView_ ? bottomView_->audioBtn() : nullptr; }
QPushButton* VQChatViewController::videoBtn() const { return bottomView_ ? bottomView_->videoBtn() : nullptr; }

void VQChatViewController::viewDidLoad() {
  VQBaseViewController::viewDidLoad();
  oldWidth_ = width();

  headerView_ = new QWidget(this);
  headerView_->setObjectName(QStringLiteral("headerView"));
  headerView_->setAutoFillBackground(true);
  QPalette headerPal = headerView_->palette();
  headerPal.setColor(QPalette::Window, kHeaderColor);
  headerView_->setPalette(headerPal);
  userName_ = new QLabel(headerView_);
  userName_->setObjectName(QStringLiteral("userName"));
  userName_->setTextFormat(Qt::PlainText);
  QFont nameFont = userName_->font();
  nameFont.setPixelSize(16);
  userName_->setFont(nameFont);

  tableView_ = new VQChatTranscript(this);
  tableView_->setObjectName(QStringLiteral("tableView"));
  tableView_->setRowDelegate(this);
  tableView_->setMessages(&array_);
  // Displayed rows send their read notices; voice and video send theirs when played.
  // Nothing is read while the placeholder covers the transcript.
  tableView_->setWillDisplay([this](int, const VQMessagePtr& m) {
    if (isPlaceholderShown()) return;
    const int type = m->type();
    if (type != VQMessageType::kVoice && type != VQMessageType::kVideo && type != VQMessageType::kRead)
      VQChatReadNotice::sendOnce(m);
  });
  connect(tableView_, &VQChatTranscript::boundsChanged, this, &VQChatViewController::prepareForNewDisplay);
  connect(tableView_, &VQChatTranscript::pulledAtTop, this, &VQChatViewController::prepareForNewDisplay);

  bottomView_ = new WNChatInputView(this);
  bottomView_->setDelegate(this);
  bottomView_->setAutoFillBackground(true);
  bottomView_->setPalette(headerPal);
  connect(bottomView_->faceBtn(), &QPushButton::clicked, this, &VQChatViewController::selectFace);
  connect(bottomView_->fileBtn(), &QPushButton::clicked, this, &VQChatViewController::findFile);
  connect(bottomView_->sendBtn(), &QPushButton::clicked, this, &VQChatViewController::sendIt);
  connect(bottomView_->cardBtn(), &QPushButton::clicked, this, &VQChatViewController::selectCard);
  bottomView_->textView()->installEventFilter(this);
  bottomView_->audioBtn()->setVisible(true);
  bottomView_->videoBtn()->setVisible(true);

  emptyView_ = new QWidget(this);
  emptyView_->setObjectName(QStringLiteral("emptyView"));
  emptyView_->setAutoFillBackground(true);
  QPalette emptyPal = emptyView_->palette();
  emptyPal.setColor(QPalette::Window, Qt::white);
  emptyView_->setPalette(emptyPal);
  for (QWidget* w : {headerView_, static_cast<QWidget*>(tableView_), static_cast<QWidget*>(bottomView_), emptyView_}) w->show();
  emptyView_->raise();

  observe(VQNote::kMessageCellActionNotification, [this](const VQNotification& n) { messageCellActionNotif(n); });
  observe(VQNote::xmppNewMsgNotifaction, [this](const VQNotification& n) { newMsgCome(n); });
  observe(VQNote::xmppReceiptNotifaction, [this](const VQNotification& n) { newReceipt(n); });
  observe(VQNote::xmppSendTimeOutNotifaction, [this](const VQNotification& n) { onSendTimeout(n); });
  observe(VQNote::kCellResendMsgNotifaction, [this](const VQNotification& n) { resendMsgNotif(n); });
  observe(VQNote::xmppShowMsgNotifaction, [this](const VQNotification& n) { showMsg(n); });
  observe(VQNote::MessageReadTypeReceiptNotification, [this](const VQNotification& n) { readTypeMsgReceipt(n); });
  observe(VQNote::MessageReadTypeNotification, [this](const VQNotification& n) { readTypeMsgCome(n); });
  observe(VQNote::kIsHideChatVC, [this](const VQNotification& n) { isHideChatVCNotif(n); });
  observe(VQNote::xmppRoomNotifaction, [this](const VQNotification& n) { onReceiveRoomRemind(n); });
  connectActions();
  layoutPane();
}

void VQChatViewController::resizeEvent(QResizeEvent* event) {
  VQBaseViewController::resizeEvent(event);
  if (isViewLoaded()) layoutPane();
  // The transcript reads its heights again itself when its width moved by more than 20 points.
  if (std::abs(event->size().width() - oldWidth_) > VQChatTranscript::kWidthSlack) oldWidth_ = event->size().width();
}

void VQChatViewController::layoutPane() {
  const int w = width(), h = height();
  headerView_->setGeometry(0, 0, w, kHeaderHeight);
  userName_->setGeometry(16, 0, qMax(0, w - 32), kHeaderHeight);
  const int composer = qMin(kComposerHeight, qMax(0, h - kHeaderHeight));
  tableView_->setGeometry(0, kHeaderHeight, w, qMax(0, h - kHeaderHeight - composer));
  bottomView_->setGeometry(0, h - composer, w, composer);
  emptyView_->setGeometry(0, 0, w, h);
}

QString VQChatViewController::peer() const { return userObj_ && userObj_->user ? userObj_->user->userId : QString(); }

bool VQChatViewController::isPlaceholderShown() const { return emptyView_ && !emptyView_->isHidden(); }

void VQChatViewController::showPlaceholder(bool shown) {
  if (!emptyView_) return;
  emptyView_->setVisible(shown);
  if (shown) {
    for (QWidget* w : {headerView_, static_cast<QWidget*>(tableView_), static_cast<QWidget*>(bottomView_), emptyView_}) w->show();
  emptyView_->raise();
    if (!shownId_.isNull() && current_chat_userId() == shownId_) setCurrent_chat_userId(QString());
    shownId_ = QString();
  }
}

void VQChatViewController::setHeaderText(const QString& text) {
  userName_->setText(text);
  userName_->setAccessibleName(text);
}

// ---- opening ----

void VQChatViewController::messageCellActionNotif(const VQNotification& note) {
  VQMsgAndUserPtr pair = VQSelectionPayload::userObj(note);
  if (!pair || !pair->user) return;
  view();
  if (VQMainViewHost::chosenTab() == VQShowTypeMessage) emptyView_->hide();
  textView()->setPlainText(QString());
  page_ = 0;
  userObj_ = pair;
  const VQUserObject& row = *pair->user;
  setHeaderText(row.userNickname);
  groupStatus_ = row.groupStatus;
  roomJid_ = QString();
  if (row.roomFlag.value_or(0) > 0 || !row.roomId.isEmpty()) roomJid_ = row.userId;
  setLastOpenedChatUserId(row.userId);
  if (!isPlaceholderShown()) {
    setCurrent_chat_userId(row.userId);
    shownId_ = row.userId;
  }
  array_.clear();
  disableSay_ = 0;
  tableView_->reloadData();
  getServerData();
  wait()->start();
  VQServer& server = VQServer::current();
  if (!roomJid_.isNull())
    server.getRoomMember(row.roomId, server.myself() ? server.myself()->userId.toLongLong() : 0, this);
  else
    server.getUser(row.userId, this);
}

void VQChatViewController::didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray*) {
  const QString action = task ? task->action() : QString();
  const QJsonObject data = dict ? *dict : QJsonObject();
  if (cardUserAnswer(task, data)) return;
  if (action == QLatin1String("user/get")) {
    const QJsonObject friends = data.value(QStringLiteral("friends")).toObject();
    isBeenBlack_ = friends.value(QStringLiteral("isBeenBlack")).toVariant().toInt();
    friendStatus_ = friends.value(QStringLiteral("status")).toVariant().toInt();
    onlinestate_ = data.value(QStringLiteral("onlinestate")).toVariant().toBool();
    if (userObj_ && userObj_->user)
      setHeaderText(QStringLiteral("%1(%2)").arg(userObj_->user->userNickname,
                                                VQConstant::L(onlinestate_ ? QStringLiteral("VQ_OnLine")
                                                                           : QStringLiteral("VQ_OffLine"))));
    wait()->stop();
  } else if (action == VQServer::kUploadServlet) {
    // The item: the first entry of the last non-empty list of audios, images and videos, else
    // the first of others.
    QJsonObject item;
    for (const char* list : {"audios", "images", "videos"}) {
      const QJsonArray entries = data.value(QLatin1String(list)).toArray();
      if (!entries.isEmpty()) item = entries.first().toObject();
    }
    if (item.isEmpty()) item = data.value(QStringLiteral("others")).toArray().first().toObject();
    doSendAfterUpload(item, task);
  } else if (action == QLatin1String("room/member/get")) {
    disableSay_ = double(data.value(QStringLiteral("talkTime")).toVariant().toLongLong());
    audioMeetingNo_ = meetingNumber(data.value(QStringLiteral("call")));
    videoMeetingNo_ = meetingNumber(data.value(QStringLiteral("videoMeetingNo")));
    wait()->stop();
  }
}

int VQChatViewController::didServerResultFailed(VQConnection* task, const QJsonObject*) {
  doUploadError(task);
  wait()->stop();
  return 0;
}

int VQChatViewController::didServerConnectError(VQConnection* task, const VQConnection::Error&) {
  doUploadError(task);
  wait()->stop();
  return 0;
}

// ---- paging and time headers ----

void VQChatViewController::getServerData() {
  if (!userObj_ || page_ < 0) return;
  const VQMessageList list = VQMessageObject::sharedInstance()->fetchMessageListWithUser(peer(), page_);
  const int n = int(list.size());
  if (n < VQMessagePageSize) page_ = -1;
  const bool first = array_.empty();
  array_.insert(array_.begin(), list.begin(), list.end());
  setIsShowTime();
  if (first) {
    tableView_->reloadData();
    if (n > 0) tableView_->scrollToEnd();
  } else {
    tableView_->rowsPrepended(n);
  }
}

void VQChatViewController::prepareForNewDisplay() {
  if (!tableView_ || !tableView_->isAtTop()) return;
  if (page_ < 0 || isLoading_ || !userObj_) return;
  ++page_;
  isLoading_ = true;
  QPointer<VQChatViewController> self(this);
  VQScheduler::current().schedule(VQTimers::kHistoryPagingGuardMs, [self] {
    if (self) self->isLoading_ = false;
  }, this);
  getServerData();
}

void VQChatViewController::setIsShowTime() {
  if (array_.empty()) return;
  array_.front()->setIsShowTime(true);
  for (size_t i = 1; i < array_.size(); ++i) {
    const double gap = array_[i]->timeSend().value_or(0) - array_[i - 1]->timeSend().value_or(0);
    if (gap > kShowTimeInterval) array_[i]->setIsShowTime(true);
  }
}

void VQChatViewController::setNewShowTime(const VQMessagePtr& msg) {
  if (array_.empty()) {
    msg->setIsShowTime(true);
    return;
  }
  if (msg->timeSend().value_or(0) - array_.back()->timeSend().value_or(0) > kShowTimeInterval) msg->setIsShowTime(true);
}

void VQChatViewController::showOneMsg(const VQMessagePtr& msg) {
  if (!msg) return;
  if (rowOfMessage(msg->messageId(), true) >= 0) return;
  setNewShowTime(msg);
  array_.push_back(msg);
  tableView_->rowsAppended(1);
  tableView_->scrollToEnd();
  VQNotificationCenter::defaultCenter().post(VQNote::kMessageListRefreshLastContent, msg);
}

int VQChatViewController::rowOfMessage(const QString& messageId, bool fromEnd) const {
  if (messageId.isEmpty()) return -1;
  const int n = int(array_.size());
  for (int k = 0; k < n; ++k) {
    const int i = fromEnd ? n - 1 - k : k;
    if (array_[size_t(i)]->messageId() == messageId) return i;
  }
  return -1;
}

// ---- live updates ----

void VQChatViewController::newMsgCome(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || !userObj_ || !msg->isVisible()) return;
  const QString open = peer();
  if (!roomJid_.isNull() || msg->getIsGroup()) {
    if (msg->toUserId() == open || (!roomJid_.isNull() && msg->toUserId() == roomJid_)) showOneMsg(msg);
  } else if (msg->fromUserId() == open || msg->toUserId() == open) {
    showOneMsg(msg);
  }
}

void VQChatViewController::showMsg(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || !userObj_) return;
  if (msg->getTableName() == peer() && msg->getIsMySend()) showOneMsg(msg);
}

void VQChatViewController::takeSendState(const VQMessagePtr& from) {
  const int row = rowOfMessage(from->messageId(), true);
  if (row < 0) return;
  const VQMessagePtr& shown = array_[size_t(row)];
  if (shown != from) {
    shown->setIsSend(from->isSend());
    shown->setIsRead(from->isRead());
    shown->setReadPersons(from->readPersons());
    shown->setTimeReceive(from->timeReceive());
  }
  tableView_->reloadRow(row);
}

void VQChatViewController::newReceipt(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || !userObj_) return;
  const QString open = peer();
  if (msg->fromUserId() == open || msg->toUserId() == open || (!roomJid_.isNull() && msg->toUserId() == roomJid_))
    takeSendState(msg);
}

void VQChatViewController::onSendTimeout(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || !userObj_) return;
  takeSendState(msg);
}

void VQChatViewController::resendMsgNotif(const VQNotification& note) {
  if (!note.hasObject()) return;
  int row = -1;
  const QString id = note.userInfo.value(QStringLiteral("messageId")).toString();
  if (!id.isEmpty())
    row = rowOfMessage(id, true);
  else
    row = note.objectAs<int>();
  if (row < 0 || row >= int(array_.size())) return;
  const VQMessagePtr msg = array_[size_t(row)];
  // Only a failed message goes out again; a second click while it is sending does nothing.
  if (msg->isSend().value_or(VQSendState::kDelivered) != VQSendState::kFailed) return;
  msg->updateIsSend(VQSendState::kSending);
  tableView_->reloadRow(row);
  // A file that never reached the server goes up again as the same message (same id, key and
  // extension) and is sent when the answer comes.
  if (!msg->isUpload().value_or(false) && !msg->fileName().isEmpty()) {
    upload(msg, msg->fileName(), msg->content());
    return;
  }
  sendToSession(msg);
}

// ---- sending ----

bool VQChatViewController::sendMsgCheck() {
  VQAlertService& alerts = VQAlertService::current();
  if (VQXMPP::sharedInstance().isLogined() != VQLoginStateOnline) {
    VQXMPP::sharedInstance().showXmppOfflineAlert();
    return true;
  }
  if (!roomJid_.isNull()) {
    const int status = groupStatus_.value_or(0);
    if (status == 1) {
      alerts.showAlert(VQConstant::L(QStringLiteral("VQ_OutOfTheGroup1")));
      return true;
    }
    if (status == 2) {
      alerts.showAlert(VQConstant::L(QStringLiteral("VQ_DissolutionGroup1")));
      return true;
    }
    return false;
  }
  if (isBeenBlack_ >= 1) {
    alerts.showAlert(VQConstant::L(QStringLiteral("TO_BLACKLIST")));
    return true;
  }
  if (friendStatus_ != 2) {
    alerts.showAlert(QStringLiteral("你与对方已不是好友"));
    return true;
  }
  return false;
}

bool VQChatViewController::showDisableSay() {
  if (VQClock::nowSeconds() > disableSay_) return false;
  const QDateTime end = QDateTime::fromMSecsSinceEpoch(qint64(disableSay_ * 1000.0));
  VQAlertService::current().showAlert(QStringLiteral("%1%2").arg(TimeUtil::formatDate(end, QStringLiteral("yyyy-MM-dd HH:mm")),
                                                              VQConstant::L(QStringLiteral("VQChatVC_GagTime"))));
  return true;
}

VQMessagePtr VQChatViewController::outgoing(int type) const {
  auto m = std::make_shared<VQMessageObject>();
  const VQUserDefaults& defaults = VQUserDefaults::standard();
  m->setType(type);
  m->setTimeSend(VQClock::nowSeconds());
  m->setFromUserId(defaults.stringForKey(VQDefaultsKey::myUserId));
  if (!roomJid_.isEmpty()) {
    m->setToUserId(roomJid_);
    m->setIsGroup(true);
    m->setFromUserName(defaults.stringForKey(VQDefaultsKey::myUserNickname));
  } else {
    m->setToUserId(peer());
    m->setIsGroup(false);
  }
  m->setIsSend(VQSendState::kSending);
  m->setIsRead(false);
  return m;
}

void VQChatViewController::sendToSession(const VQMessagePtr& msg) {
  VQMessageSender* sender = VQMessageSender::current();
  if (!sender) return;
  if (msg->fileName().isEmpty()) {
    sender->sendMessage(msg, roomJid_);
    return;
  }
  // The local path stays in the local store; peers and the server learn only the file's name.
  VQMessagePtr wire = msg->copy();
  wire->setFileName(QFileInfo(msg->fileName()).fileName());
  sender->sendMessage(wire, roomJid_);
}

void VQChatViewController::sendIt() {
  if (!userObj_) return;
  if (showDisableSay() || sendMsgCheck()) return;
  const QString text = EmojiTextAttachment::getPlainString(*textView()->document());
  if (text.isEmpty()) return;
  VQMessagePtr m = outgoing(VQMessageType::kText);
  m->setContent(text);
  m->setIsReadDel(false);
  m->insert(QString());
  sendToSession(m);
  showOneMsg(m);
  textView()->clear();
}

bool VQChatViewController::eventFilter(QObject* watched, QEvent* event) {
  if (bottomView_ && watched == bottomView_->textView() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      // Return sends; no line break goes into the composer.
      sendIt();
      return true;
    }
  }
  return VQBaseViewController::eventFilter(watched, event);
}

void VQChatViewController::selectFace() {
  FaceViewController* panel = FaceViewController::current();
  if (!panel) panel = new FaceViewController;
  panel->setDelegate(this);
  VQOverlayHost::cover(mainView(), panel->view());
}

QWidget* VQChatViewController::mainView() const { return VQMainViewHost::overlayHost(this); }

void VQChatViewController::selectCard() {
  if (!userObj_ || sendMsgCheck()) return;
  // The picker made here stays until the next one replaces it.
  if (selectUserVC_) selectUserVC_->deleteLater();
  selectUserVC_ = VQScreenFactory::current().makeSelectUserViewController(nullptr);
  if (!selectUserVC_) return;
  selectUserVC_->setIsShowMySelf(true);
  selectUserVC_->setDidSelect(this, [this](VQUserPickerScreen* picker) { onAfterAddMember(picker); });
  selectUserVC_->present(mainView());
}

void VQChatViewController::onAfterAddMember(VQUserPickerScreen* picker) {
  if (!picker || !userObj_) return;
  for (const VQUserPtr& user : picker->selectArray()) {
    if (!user) continue;
    VQMessagePtr m = outgoing(VQMessageType::kCard);
    m->setContent(user->userNickname);
    m->setObjectId(user->userId);
    m->setIsReadDel(false);
    m->insert(roomJid_);
    sendToSession(m);
    showOneMsg(m);
  }
}

void VQChatViewController::selectImageNameString(const QString& imageName, const QString& shortName) {
  QTextEdit* composer = textView();
  QTextCursor cursor = composer->textCursor();
  if (cursor.hasSelection()) cursor.removeSelectedText();
  EmojiTextAttachment::insert(cursor, imageName, shortName);
  composer->setTextCursor(cursor);
  QFont f = composer->font();
  f.setPixelSize(13);
  QTextCursor all(composer->document());
  all.select(QTextCursor::Document);
  QTextCharFormat format;
  format.setFont(f, QTextCharFormat::FontPropertiesSpecifiedOnly);
  all.mergeCharFormat(format);
  composer->ensureCursorVisible();
}

void VQChatViewController::findFile() {
  auto* dialog = new QFileDialog(this);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("filePicker"));
  // Qt's own dialog reports a pick only as a file name (urlSelected comes from native dialogs alone).
  connect(dialog, &QFileDialog::fileSelected, this,
          [this](const QString& path) { readFileUrl({QUrl::fromLocalFile(path)}); });
  dialog->open();
}

void VQChatViewController::receivedFileUrl(const QUrl& url) {
  textView()->show();
  readFileUrl({url});
}

void VQChatViewController::receivedFileUrlList(const QList<QUrl>& urls) {
  textView()->show();
  readFileUrl(urls);
}

void VQChatViewController::dragInInputView() { textView()->hide(); }
void VQChatViewController::dragOutInputView() { textView()->show(); }

void VQChatViewController::readFileUrl(const QList<QUrl>& urls) {
  if (!userObj_) return;
  for (const QUrl& url : WNChatInputView::localFiles(urls)) {
    const QString path = url.toLocalFile();
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
      // A file that cannot be read is no message.
      VQAlertService::current().showAlert(QStringLiteral("无法读取文件：%1").arg(QFileInfo(path).fileName()));
      continue;
    }
    probe.close();
    const QSize size = QImageReader(path).size();
    const int w = size.isValid() ? size.width() : 0, h = size.isValid() ? size.height() : 0;
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower();
    const QString ext = QFileInfo(path).suffix();
    VQMessagePtr m;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("png") || ext == QLatin1String("jpeg") ||
        ext == QLatin1String("gif"))
      m = sendImage(path, key, w, h);
    else if (ext == QLatin1String("mp4"))
      m = sendMedia(path, key);
    else
      m = sendFile(path, key);
    if (m) upload(m, path, key);
  }
}

VQMessagePtr VQChatViewController::sendImage(const QString& path, const QString& key, int width, int height) {
  if (path.isEmpty()) return nullptr;
  VQMessagePtr m = outgoing(VQMessageType::kImage);
  m->setContent(key);
  m->setFileName(path);
  m->setIsUpload(false);
  m->setLocation_x(width);
  m->setLocation_y(height);
  m->insert(roomJid_);
  showOneMsg(m);
  return m;
}

VQMessagePtr VQChatViewController::sendMedia(const QString& path, const QString& key) {
  if (path.isEmpty()) return nullptr;
  VQMessagePtr m = outgoing(VQMessageType::kVideo);
  m->setContent(key);
  m->setFileName(path);
  m->setIsUpload(false);
  m->setLocation_x(100);
  m->setLocation_y(100);
  m->insert(roomJid_);
  showOneMsg(m);
  return m;
}

VQMessagePtr VQChatViewController::sendFile(const QString& path, const QString& key) {
  if (path.isEmpty()) return nullptr;
  VQMessagePtr m = outgoing(VQMessageType::kFile);
  m->setContent(key);
  m->setFileName(path);
  m->setIsUpload(false);
  m->setIsReadDel(false);
  m->setFileSize(QFileInfo(path).size());
  m->insert(roomJid_);
  showOneMsg(m);
  return m;
}

VQMessagePtr VQChatViewController::sendVoice(const QString& amrPath, qint64 timeLen) {
  if (amrPath.isEmpty() || !userObj_) return nullptr;
  // The recording's own name is its upload key.
  const QString key = QFileInfo(amrPath).completeBaseName();
  VQMessagePtr m = outgoing(VQMessageType::kVoice);
  m->setContent(key);
  m->setFileName(amrPath);
  m->setIsUpload(false);
  m->setTimeLen(timeLen);
  m->setIsReadDel(false);
  m->insert(roomJid_);
  showOneMsg(m);
  upload(m, amrPath, key);
  return m;
}

void VQChatViewController::upload(const VQMessagePtr& msg, const QString& path, const QString& key) {
  const QString ext = QFileInfo(path).suffix();
  const QString name = ext.isEmpty() ? key : QStringLiteral("%1.%2").arg(key, ext);
  auto task = VQServer::current().uploadFile(path, name, this);
  if (!task) {
    msg->updateIsSend(VQSendState::kFailed);
    tableView_->reloadRow(rowOfMessage(msg->messageId(), true));
    return;
  }
  uploads_.push_back({msg->messageId(), key, task, false, nullptr});
}

VQMessagePtr VQChatViewController::pendingUpload(VQConnection* task) {
  auto it = std::find_if(uploads_.begin(), uploads_.end(),
                         [task](const Upload& u) { return !u.done && u.task.get() == task; });
  if (it == uploads_.end()) return nullptr;
  it->done = true;
  const Upload u = *it;
  // Only an own message of this conversation that is still waiting for its file.
  const int row = rowOfMessage(u.messageId, true);
  if (row < 0) return nullptr;
  const VQMessagePtr& m = array_[size_t(row)];
  if (!m->getIsMySend() || m->isUpload().value_or(false) || m->content() != u.key) return nullptr;
  return m;
}

void VQChatViewController::doSendAfterUpload(const QJsonObject& item, VQConnection* task) {
  VQMessagePtr m = pendingUpload(task);
  if (m && item.value(QStringLiteral("status")).toVariant().toInt() == 1) {
    m->setContent(item.value(QStringLiteral("oUrl")).toString());
    m->updateIsUpload(true);
    for (Upload& u : uploads_)
      if (u.task.get() == task) u.send = m;
  } else if (m) {
    m->updateIsSend(VQSendState::kFailed);
    tableView_->reloadRow(rowOfMessage(m->messageId(), true));
  }
  flushUploads();
}

void VQChatViewController::flushUploads() {
  while (!uploads_.empty() && uploads_.front().done) {
    const VQMessagePtr m = uploads_.front().send;
    uploads_.erase(uploads_.begin());
    if (m) sendToSession(m);
  }
}

void VQChatViewController::doUploadError(VQConnection* task) {
  VQMessagePtr m = pendingUpload(task);
  if (m) {
    m->updateIsSend(VQSendState::kFailed);
    tableView_->reloadRow(rowOfMessage(m->messageId(), true));
  }
  flushUploads();
}

bool VQChatViewController::isOpenRoomMember(const VQMessageObject& msg) const {
  return !roomJid_.isNull() && msg.toUserId() == roomJid_;
}

void VQChatViewController::readTypeMsgCome(const VQNotification& note) {
  const auto notice = note.objectAs<VQMessagePtr>();
  if (!notice || !userObj_) return;
  // Only the open peer, or a member of the open room, marks rows read here.
  if (roomJid_.isNull() ? notice->fromUserId() != peer() : !isOpenRoomMember(*notice)) return;
  if (roomJid_.isNull() && !onlinestate_) {
    onlinestate_ = true;
    setHeaderText(QStringLiteral("%1(%2)").arg(userObj_->user->userNickname, VQConstant::L(QStringLiteral("VQ_OnLine"))));
  }
  const int row = rowOfMessage(notice->content(), false);
  if (row < 0) return;
  const VQMessagePtr& msg = array_[size_t(row)];
  if (msg->getIsMySend()) {
    msg->setIsRead(true);
    msg->setIsSend(VQSendState::kDelivered);
  }
  msg->setReadPersons(msg->readPersons().value_or(0) + 1);
  tableView_->reloadRow(row);
}

void VQChatViewController::readTypeMsgReceipt(const VQNotification& note) {
  const auto notice = note.objectAs<VQMessagePtr>();
  if (!notice || !userObj_) return;
  const int row = rowOfMessage(notice->content(), false);
  if (row < 0) return;
  const VQMessagePtr& msg = array_[size_t(row)];
  msg->setIsRead(true);
  msg->setIsSend(VQSendState::kDelivered);
  msg->setReadPersons(msg->readPersons().value_or(0) + 1);
}

void VQChatViewController::onReceiveRoomRemind(const VQNotification& note) {
  const auto remind = note.objectAs<std::shared_ptr<VQRoomRemind>>();
  if (!remind || remind->type() != VQRoomControlMsgType::kDeleteRoom) return;
  VQUserPtr room = VQUserObject::sharedInstance()->getUserById(remind->objectId());
  if (!room) return;
  room->groupStatus = 2;
  if (userObj_ && userObj_->user && !room->roomId.isEmpty() && room->roomId == userObj_->user->roomId) groupStatus_ = 2;
}

void VQChatViewController::isHideChatVCNotif(const VQNotification& note) {
  const QString id = note.objectAs<QString>();
  if (id.isEmpty() || !userObj_) return;
  // Another conversation's removal leaves the pane as it is.
  if (id == peer() || (!roomJid_.isNull() && id == roomJid_)) showPlaceholder(true);
}
