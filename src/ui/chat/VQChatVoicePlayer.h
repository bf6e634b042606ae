#pragma once
// What the voice row needs of a voice player: a view that covers the bubble (a click on it plays
// or pauses the clip), the clip, its length, its side and the colour of its duration text; and
// three callbacks the player performs on the main thread, never while the row is inside one of
// its own calls: when it opens a clip for playing, when playback begins and when a clip has played
// to its end.
//
// The player of the run is made by the installed maker (the media layer's player); without one
// the row gets VQChatVoiceButton, which shows the clip and runs its callbacks and animation but
// plays no sound.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class VQChatVoicePlayer {
 public:
  using Maker = std::function<std::unique_ptr<VQChatVoicePlayer>(QWidget* parent)>;

  virtual ~VQChatVoicePlayer() = default;
  virtual QWidget* view() = 0;
  virtual void setAudioFile(const QString& fileOrAddress) = 0;
  virtual void setTimeLen(qint64 seconds) = 0;
  virtual void setIsLeft(bool left) = 0;
  virtual void setTimeLenColor(const QColor& color) = 0;

  std::function<void()> didAudioOpen;
  std::function<void()> didAudioPlayBegin;
  std::function<void()> didAudioPlayEnd;

  static void setMaker(Maker maker);  // empty: the built-in button
  static std::unique_ptr<VQChatVoicePlayer> make(QWidget* parent);
};
