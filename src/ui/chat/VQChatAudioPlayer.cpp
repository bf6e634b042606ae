/*
 * Puts one VQAudioPlayer over the bubble behind the voice-player interface. Calls go straight down
 * to that player, and its open, begin and end signals come back up through the callbacks.
 */
#include "VQChatAudioPlayer.h"

#include <QLabel>

#include "VQAudioPlayer.h"
#include "VQBaseChatCell.h"
#include "VQImageView.h"

VQChatAudioPlayer::VQChatAudioPlayer(QWidget* bubble) {
  player_ = new VQAudioPlayer(bubble, bubble->rect(), true, this);
  connect(player_, &VQAudioPlayer::didAudioOpen, this, [this](VQAudioPlayer*) {
    // The callback is tested when the signal arrives, so it may be set, replaced or left empty
    // after construction.
    if (didAudioOpen) didAudioOpen();
  });
  connect(player_, &VQAudioPlayer::didAudioPlayBegin, this, [this](VQAudioPlayer*) {
    if (didAudioPlayBegin) didAudioPlayBegin();
  });
  connect(player_, &VQAudioPlayer::didAudioPlayEnd, this, [this](VQAudioPlayer*) {
    if (didAudioPlayEnd) didAudioPlayEnd();
  });
}

VQChatAudioPlayer::~VQChatAudioPlayer() = default;

QWidget* VQChatAudioPlayer::surface() { return player_->voiceBtn(); }
void VQChatAudioPlayer::setFrame(const QRect& frame) { player_->setFrame(frame); }
void VQChatAudioPlayer::setAudioFile(const QString& fileOrAddress) { player_->setAudioFile(fileOrAddress); }
void VQChatAudioPlayer::setTimeLen(qint64 seconds) { player_->setTimeLen(int(seconds)); }
void VQChatAudioPlayer::setIsLeft(bool left) { player_->setIsLeft(left); }

void VQChatAudioPlayer::setTimeLenColor(const QColor& color) {
  // A player without a length label ignores the colour.
  if (QLabel* label = player_->timeLenView()) VQBaseChatCell::setTextColor(label, color);
}
