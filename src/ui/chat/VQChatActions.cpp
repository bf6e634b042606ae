// The chat pane's actions outside the transcript: calls and group meetings, the voice clip, the
// screen capture, and what clicks on card, file, image, video and call-record rows open.
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include "VQAVPlayerWindowController.h"
#include "VQAlertService.h"
#include "VQAskCallViewController.h"
#include "VQChatViewController.h"
#include "VQConstant.h"
#include "VQFileInfo.h"
#include "VQFileServer.h"
#include "VQMediaAddress.h"
#include "VQMeetingObject.h"
#include "VQMeetingURL.h"
#include "VQMessageType.h"
#include "VQNotificationNames.h"
#include "VQOverlayHost.h"
#include "VQScreenCapture.h"
#include "VQScreenFactory.h"
#include "VQServer.h"
#include "VQUrlOpener.h"
#include "VQUserInfoScreen.h"
#include "VQUserObject.h"
#include "VQVoicePathSwap.h"
#include "VQVoiceRecorder.h"
#include "WNChatInputView.h"
#include "ZRQuickLookWC.h"
#include "versionManage.h"

namespace {
constexpr double kSamplesPerSecond = 8000.0;
const QRect kViewerStartRect(100, 100, 100, 200);
}  // namespace

// bottomView_ has to exist by now. The connections are plain ones, so a second run would make each
// button click act twice. Row clicks arrive as notifications with the message as object, as the
// card and call rows post them in didTouch().
void VQChatViewController::connectActions() {
  connect(bottomView_->audioBtn(), &QPushButton::clicked, this, &VQChatViewController::selectAudio);
  connect(bottomView_->videoBtn(), &QPushButton::clicked, this, &VQChatViewController::selectVideo);
  connect(bottomView_->voiceBtn(), &QPushButton::clicked, this, &VQChatViewController::selectVoice);
  connect(bottomView_->captureBtn(), &QPushButton::clicked, this, &VQChatViewController::selectFile);
  observe(VQNote::kCellShowCardNotifaction, [this](const VQNotification& n) { cardCellClick(n); });
  observe(VQNote::kCellSystemFileNotifaction, [this](const VQNotification& n) { onDidFile(n); });
  observe(VQNote::kCellImageNotifaction, [this](const VQNotification& n) { onDidImage(n); });
  observe(VQNote::kCellVideoNotifaction, [this](const VQNotification& n) { onDidVideo(n); });
  observe(VQNote::kCellSystemAVCallNotifaction, [this](const VQNotification& n) { onDidAVCall(n); });
}

// ---- calls and meetings ----

void VQChatViewController::selectAudio() { onChatAudio(); }
void VQChatViewController::selectVideo() { onChatVideo(); }

void VQChatViewController::onChatAudio(const VQMessagePtr& record) { onChatCall(record, false); }
void VQChatViewController::onChatVideo(const VQMessagePtr& record) { onChatCall(record, true); }

// Splits calls into two ways: an open room, or a record with an objectId(), goes to a meeting;
// anything else opens the call panel for the peer. Without a conversation, or when sendMsgCheck()
// returns true, nothing happens.
void VQChatViewController::onChatCall(const VQMessagePtr& record, bool video) {
  if (!conversation_ || sendMsgCheck()) return;
  if (!roomJid().isNull() || (record && !record->objectId().isEmpty())) {
    video ? onGroupVideoMeeting(record) : onGroupAudioMeeting(record);
    return;
  }
  // A panel deletes itself once it has closed, so the last one is only let go here.
  askCallVC_ = new VQAskCallViewController;
  askCallVC_->setToUserId(peer());
  askCallVC_->setToUserName(userObj_->user->userNickname);
  askCallVC_->setType(video ? VQCallMsgType::kVideoInvite : VQCallMsgType::kAudioInvite);
  VQOverlayHost::cover(mainView(), askCallVC_->view());
}

void VQChatViewController::onGroupAudioMeeting(const VQMessagePtr& record) { onGroupMeeting(record, true); }
void VQChatViewController::onGroupVideoMeeting(const VQMessagePtr& record) { onGroupMeeting(record, false); }

void VQChatViewController::onGroupMeeting(const VQMessagePtr& record, bool audio) {
  // A record brings its number in fileName(), so a click on an old meeting reuses it; with no
  // record the number depends on the kind. An empty number from either ends in the alert, without
  // falling back to the other.
  const QString number = record ? record->fileName() : (audio ? audioMeetingNo() : videoMeetingNo());
  if (number.isEmpty()) {
    VQAlertService::current().showAlert(VQConstant::L(QStringLiteral("VQMeeting_numberNULL")));
    return;
  }
  // Kept in members because the picker answers later, when meetingAddMember() reads them; they are
  // set before onInvite() shows it.
  meetingNo_ = number;
  isAudioMeeting_ = audio;
  onInvite();
}

void VQChatViewController::onInvite() {
  if (roomJid().isEmpty()) return;
  // deleteLater() leaves the old picker standing until control is back in the event loop, so a
  // call still running in it can finish.
  if (selectUserVC_) selectUserVC_->deleteLater();
  selectUserVC_ = VQScreenFactory::current().makeSelectUserViewController(nullptr);
  if (!selectUserVC_) return;
  selectUserVC_->setIsShowMySelf(false);
  selectUserVC_->setDidSelect(this, [this](VQUserPickerScreen* picker) { meetingAddMember(picker); });
  selectUserVC_->present(mainView());
}

void VQChatViewController::meetingAddMember(VQUserPickerScreen* picker) {
  // Checked again, as the conversation may have changed while the picker was open.
  if (!picker || roomJid().isEmpty()) return;
  const int type = isAudioMeeting_ ? VQMessageType::kAudioMeeting : VQMessageType::kVideoMeeting;
  // Without a meeting object no invitations go out, but the page below is still opened.
  if (VQMeetingObject* meeting = VQMeetingObject::sharedInstance()) {
    for (const VQUserPtr& user : picker->selectArray())
      if (user) meeting->sendMeetingInvite(user->userId, user->userNickname, roomJid(), meetingNo_, type);
  }
  const QUrl page = VQMeetingURL::meetingUrl(roomJid(), isAudioMeeting_);
  if (page.isValid())
    VQUrlOpener::current().openUrl(page);
  else
    qWarning("no meeting page for room %s", qPrintable(roomJid()));
}

// ---- voice clips ----

void VQChatViewController::selectVoice() {
  // Only opens the panel; recording begins when the panel reports back through voiceRecordVC().
  if (!conversation_ || sendMsgCheck()) return;
  if (voiceRecordVC_) voiceRecordVC_->deleteLater();
  voiceRecordVC_ = new VQVoiceRecordViewController;
  voiceRecordVC_->setDelegate(this);
  VQOverlayHost::cover(mainView(), voiceRecordVC_->view());
}

// The panel's report: true starts a recording, false ends it and sends the clip.
void VQChatViewController::voiceRecordVC(VQVoiceRecordViewController*, bool start) {
  if (start)
    startRecord();
  else
    stopRecord();
}

void VQChatViewController::startRecord() {
  pathURL_ = VQFileInfo::getUUIDFileName(QStringLiteral("wav"));
  // With an empty path no folder is made, and start() is skipped further down.
  if (!pathURL_.isEmpty()) VQFileInfo::createDir(QFileInfo(pathURL_).absolutePath());
  delete audioRecorder_;
  audioRecorder_ = new VQVoiceRecorder(this);
  if (voiceRecordVC_) voiceRecordVC_->setRecorder(audioRecorder_);
  // A recorder that does not record is found at the stop: no samples, no clip.
  if (pathURL_.isEmpty() || !audioRecorder_->start(pathURL_))
    qWarning("voice recording did not start");
}

// Ends the recording, converts the WAV to AMR and sends it; without a recorder there is nothing to
// stop. An empty path from stop() or from the conversion means no clip, and the alert is shown
// instead.
void VQChatViewController::stopRecord() {
  if (!audioRecorder_) return;
  // The length is counted in samples: 20000 / 8000 = 2.5 s, which the cast below sends as 2. A
  // clip of 4000 samples, 0.5 s, is raised to 1.
  timeLen_ = double(audioRecorder_->sampleCount()) / kSamplesPerSecond;
  const QString wav = audioRecorder_->stop();
  if (timeLen_ < 1) timeLen_ = 1;
  const QString amr = wav.isEmpty() ? QString() : VQVoicePathSwap::wavToAmr(wav);
  // Removed only after the conversion has had its input, and whether or not that worked.
  if (!pathURL_.isEmpty()) QFile::remove(pathURL_);
  lastRecordFile_ = QFileInfo(amr).fileName();
  if (amr.isEmpty()) {
    VQAlertService::current().showAlert(VQConstant::L(QStringLiteral("VQChatVC_TimeLess")));
    return;
  }
  sendVoice(amr, qint64(timeLen_));
}

// ---- screen capture ----

void VQChatViewController::selectFile() { VQScreenCapture::start(); }

// ---- row clicks ----

void VQChatViewController::cardCellClick(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || msg->objectId().isEmpty()) return;
  auto task = VQServer::current().getUser(msg->objectId(), this);
  // The flag is set only when a request exists, since it is the answer that clears it.
  if (!task) return;
  isCardCellClick_ = true;
  // The card's own lookup: its answer opens that user's profile, never the open peer's state.
  task->then([this](const VQApiAnswer& answer) { cardUserAnswer(answer); });
}

// Clears the flag first and calls wait()->stop() on both ways out; a failed answer, or one without
// data, opens no profile.
void VQChatViewController::cardUserAnswer(const VQApiAnswer& answer) {
  isCardCellClick_ = false;
  if (!answer.succeeded() || !answer.dict) {
    wait()->stop();
    return;
  }
  auto user = std::make_shared<VQUserObject>();
  user->getDataFromDict(*answer.dict);
  userInfoVC_ = VQScreenFactory::current().makeUserInfoViewController(nullptr);
  if (userInfoVC_) {
    VQOverlayHost::cover(mainView(), userInfoVC_->view());
    userInfoVC_->setUser(user);
  }
  wait()->stop();
}

QUrl VQChatViewController::fileUrlToOpen(const QString& content) {
  // A peer's message names the address: only files of our own file server are opened.
  return VQFileServer::fileAddress(content);
}

void VQChatViewController::onDidFile(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg) return;
  // An address that is refused comes back as an invalid QUrl and ends in the alert below.
  const QUrl url = fileUrlToOpen(msg->content());
  if (url.isValid()) {
    VQUrlOpener::current().openUrl(url);
    return;
  }
  // Said, not silent: the click did arrive, the address is just not one we open.
  qWarning("file address refused: %s", qPrintable(msg->content()));
  VQAlertService::current().showAlert(QStringLiteral("这个文件不在文件服务器上，地址未打开"));
}

// Opens the viewer on the conversation's images, with begin telling which one was clicked. An
// image marked isReadDel() is opened alone, and is left out of the list when another is clicked.
void VQChatViewController::onDidImage(const VQNotification& note) {
  const auto clicked = note.objectAs<VQMessagePtr>();
  if (!clicked) return;
  const auto allowed = [](const VQMessageObject& m) {
    return !m.content().isEmpty() && VQMediaAddress::allowedUrl(m.content()).isValid();
  };
  QVector<ZRQuickLookItem> items;
  unsigned begin = 0;
  if (clicked->isReadDel().value_or(false)) {
    if (allowed(*clicked)) items.push_back(ZRQuickLookItem::withPath(clicked->content()));
  } else {
    const QString conversation = !roomJid().isEmpty() ? roomJid() : peer();
    bool found = false;
    for (const VQMessagePtr& m : VQMessageObject::sharedInstance()->fetchImageMessageListWithUser(conversation)) {
      if (!m || m->isReadDel().value_or(false) || !allowed(*m)) continue;
      if (!found && m->messageId() == clicked->messageId()) {
        // begin counts the items kept so far, not the fetched messages: with A, a refused B and
        // the clicked C, the items are A and C and begin is 1. When the clicked message is not
        // found, begin stays 0.
        begin = unsigned(items.size());
        found = true;
      }
      items.push_back(ZRQuickLookItem::withPath(m->content()));
    }
  }
  if (items.isEmpty()) return;
  ZRQuickLookWC::showWindowByData(items, begin, kViewerStartRect, nullptr);
}

void VQChatViewController::onDidVideo(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg || !VQMediaAddress::allowedUrl(msg->content()).isValid()) return;
  // One player at a time: an earlier one is closed before the new one is made.
  if (avPlayerWC_) {
    avPlayerWC_->close();
    avPlayerWC_->deleteLater();
  }
  avPlayerWC_ = new VQAVPlayerWindowController;
  // With this attribute, closing the window also deletes it.
  avPlayerWC_->setAttribute(Qt::WA_DeleteOnClose);
  avPlayerWC_->setUrl(msg->content());
  avPlayerWC_->setWindowTitle(QStringLiteral("视频播放"));
  avPlayerWC_->placeOver(this);
  avPlayerWC_->show();
  avPlayerWC_->raise();
  avPlayerWC_->activateWindow();
}

// Cancelled and finished calls and meeting records go back through onChatCall() together with the
// record, so that a meeting keeps its number. Other types do nothing.
void VQChatViewController::onDidAVCall(const VQNotification& note) {
  const auto msg = note.objectAs<VQMessagePtr>();
  if (!msg) return;
  switch (msg->type()) {
    case VQCallMsgType::kAudioCanceled:
    case VQCallMsgType::kAudioFinished:
    case VQMessageType::kAudioMeeting:
      onChatAudio(msg);
      break;
    case VQCallMsgType::kVideoCanceled:
    case VQCallMsgType::kVideoFinished:
    case VQMessageType::kVideoMeeting:
      onChatVideo(msg);
      break;
    default:
      break;
  }
}
