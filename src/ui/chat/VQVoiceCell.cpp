/*
 * Ties one message row to its voice player. creatUI hangs the player's three callbacks on the row,
 * and setCellData hands the player the clip, length, side, frame and colour of the message shown.
 * Opening the clip sends the read notice, and the begin of play redraws the dot. The player's
 * frame comes from the bubble's rect, so the bubble has to be placed first.
 */
#include "VQVoiceCell.h"

#include <QPointer>

#include "VQChatBubble.h"
#include "VQChatReadNotice.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"

VQVoiceCell::VQVoiceCell(QWidget* parent) : VQBaseChatCell(parent) { creatUI(); }

VQVoiceCell::~VQVoiceCell() = default;

void VQVoiceCell::creatUI() {
  audioPlayer_ = VQChatVoicePlayer::make(bubbleBg());
  audioPlayer_->setIsLeft(true);
  // The callbacks test a QPointer, so one that fires after the row is gone does nothing.
  QPointer<VQVoiceCell> self(this);
  audioPlayer_->didAudioOpen = [self] { if (self) self->didAudioOpen(); };
  audioPlayer_->didAudioPlayBegin = [self] { if (self) self->didAudioPlayBegin(); };
  audioPlayer_->didAudioPlayEnd = [self] { if (self) self->didAudioPlayEnd(); };
  bubbleBg()->setBubbleRadius(3);
}

int VQVoiceCell::bubbleWidth(std::optional<qint64> seconds) {
  // 5 seconds give 120, 13 or more give 200; an unknown length counts as 0 and gives 70.
  return int(qBound<qint64>(70, 70 + 10 * seconds.value_or(0), 200));
}

QString VQVoiceCell::clipFor(const VQMessageObject& msg) {
  const QString local = ownAttachmentPath(msg);
  return local.isEmpty() ? msg.content() : local;
}

void VQVoiceCell::setCellData() {
  VQBaseChatCell::setCellData();
  const VQMessageObject& m = *msg();
  const bool own = m.getIsMySend();
  // An own clip stands where the other own kinds do, also in a room.
  int top;
  if (own)
    top = m.isShowTime() ? 40 : 10;
  else
    top = commonBubbleTop(m, 26);
  bubbleBg()->setBubbleColor(own ? kOwnColor : QColor(Qt::white));
  placeBubble(QSize(bubbleWidth(m.timeLen()), 37), top);
  audioPlayer_->setAudioFile(clipFor(m));
  audioPlayer_->setTimeLen(m.timeLen().value_or(0));
  audioPlayer_->setIsLeft(!own);
  audioPlayer_->setFrame(bubbleBg()->rect());
  audioPlayer_->setTimeLenColor(own ? QColor(Qt::darkGray) : QColor(Qt::gray));
  if (!own) drawIsRead();
}

void VQVoiceCell::layoutCell() {
  VQBaseChatCell::layoutCell();
  if (audioPlayer_) audioPlayer_->setFrame(bubbleBg()->rect());
}

void VQVoiceCell::drawIsRead() {
  // An unset isRead counts as unread, so the dot shows.
  if (!msg() || msg()->isRead().value_or(false)) {
    hideReadImage();
    return;
  }
  setReadImage(QStringLiteral("new_tips"), true);
}

void VQVoiceCell::didAudioOpen() {
  if (msg()) VQChatReadNotice::sendOnce(msg());
}

void VQVoiceCell::didAudioPlayBegin() {
  if (msg() && !msg()->getIsMySend()) drawIsRead();
}

void VQVoiceCell::didAudioPlayEnd() {
  VQNotificationCenter::defaultCenter().post(VQNote::kCellVoiceStartNotifaction, this);
}

// An own row without a time header has its 37 high bubble from 10 to 47 within these 55.
float VQVoiceCell::getChatCellHeightTableView(double, const VQMessageObject& msg) {
  return commonHeight(msg, 55, 10);
}
