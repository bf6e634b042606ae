#pragma once
// What the voice row needs of a voice player: a surface that covers the bubble (a click on it
// plays or pauses the clip), the clip, its length, its side and the colour of its duration text;
// and three callbacks the player performs on the main thread, never while the row is inside one
// of its own calls: when it opens a clip for playing, when playback begins and when a clip has
// played to its end.
//
// The rows get the media layer's player (VQChatAudioPlayer); tests may install another maker.

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class VQChatVoicePlayer {
 public:
  using Maker = std::function<std::unique_ptr<VQChatVoicePlayer>(QWidget* parent)>;

  virtual ~VQChatVoicePlayer() = default;
  // The clickable surface inside the bubble.
  virtual QWidget* surface() = 0;
  // The bubble's bounds.
  virtual void setFrame(const QRect& frame) = 0;
  virtual void setAudioFile(const QString& fileOrAddress) = 0;
  virtual void setTimeLen(qint64 seconds) = 0;
  virtual void setIsLeft(bool left) = 0;
  virtual void setTimeLenColor(const QColor& color) = 0;

  std::function<void()> didAudioOpen;
  std::function<void()> didAudioPlayBegin;
  std::function<void()> didAudioPlayEnd;

  static void setMaker(Maker maker);  // empty: the media layer's player
  static std::unique_ptr<VQChatVoicePlayer> make(QWidget* parent);
};
