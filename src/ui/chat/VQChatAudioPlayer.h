#pragma once
// The voice rows' player: the media layer's VQAudioPlayer (download, AMR decoding, playback,
// speaker animation and length label) behind the row's voice-player interface.

#include <QObject>

#include "VQChatVoicePlayer.h"

class VQAudioPlayer;

class VQChatAudioPlayer : public QObject, public VQChatVoicePlayer {
  Q_OBJECT
 public:
  explicit VQChatAudioPlayer(QWidget* bubble);
  ~VQChatAudioPlayer() override;

  QWidget* surface() override;
  void setFrame(const QRect& frame) override;
  void setAudioFile(const QString& fileOrAddress) override;
  void setTimeLen(qint64 seconds) override;
  void setIsLeft(bool left) override;
  void setTimeLenColor(const QColor& color) override;
  VQAudioPlayer* player() const { return player_; }

 private:
  VQAudioPlayer* player_ = nullptr;
};
