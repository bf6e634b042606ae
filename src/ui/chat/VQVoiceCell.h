#pragma once
// The row of a voice message: a bubble as wide as the clip is long, the voice player inside it,
// and a small dot beside a received clip until it is played. Opening the clip for playing sends
// its read notice; a clip played to its end posts "kCellVoiceStartNotifaction" with the row.

#include <memory>

#include "VQBaseChatCell.h"
#include "VQChatVoicePlayer.h"

class VQVoiceCell : public VQBaseChatCell {
  Q_OBJECT
 public:
  static inline const QColor kOwnColor{161, 230, 219};

  explicit VQVoiceCell(QWidget* parent = nullptr);
  ~VQVoiceCell() override;
  QString reuseIdentifier() const override { return QStringLiteral("VQVoiceCell"); }
  void setCellData() override;
  void drawIsRead() override;
  void didAudioOpen();
  void didAudioPlayBegin();
  void didAudioPlayEnd();

  VQChatVoicePlayer* audioPlayer() const { return audioPlayer_.get(); }
  // 70 + 10 per second, within 70 and 200.
  static int bubbleWidth(std::optional<qint64> seconds);
  // The clip the player gets: an own clip's local file in the attachment folder, else content.
  static QString clipFor(const VQMessageObject& msg);
  // 55, 65 for another member's clip in a room, 40 more under a time header.
  static float getChatCellHeightTableView(double tableWidth, const VQMessageObject& msg);

 protected:
  void creatUI() override;
  void layoutCell() override;

 private:
  std::unique_ptr<VQChatVoicePlayer> audioPlayer_;
};
