#pragma once
// What the video window needs of a player: a Qt Multimedia player and its video view, made by the
// multimedia module (VQMultimedia) so that Qt Multimedia is loaded only when a video window first
// opens. The window talks to it through this interface and hears it through the handlers.

#include <QString>
#include <QUrl>

#include <functional>

class QMediaPlayer;
class QVideoWidget;
class QWidget;

class VQVideoPlayback {
 public:
  struct Handlers {
    std::function<void()> stateChanged;
    std::function<void(qint64 ms)> durationChanged;
    std::function<void(qint64 ms)> positionChanged;
    std::function<void(const QString& reason)> failed;
  };

  virtual ~VQVideoPlayback() = default;
  virtual QMediaPlayer* player() const = 0;
  // A child of the window it was made for; the same widget as viewWidget().
  virtual QVideoWidget* view() const = 0;
  virtual QWidget* viewWidget() const = 0;
  // Loads the address without starting it.
  virtual void setMedia(const QUrl& url) = 0;
  virtual bool hasMedia() const = 0;
  virtual bool isPlaying() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void setPosition(qint64 ms) = 0;
};
