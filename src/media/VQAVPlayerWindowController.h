#pragma once
// The video window: a window of its own that plays the video of a video message with Qt
// Multimedia, under a play / pause button and a position slider. The address is set before the
// window loads; loading hands it to the player, and playback starts only when the user presses
// play. Only http and https addresses and the client's own files are played. The player comes
// from the multimedia module (VQMultimedia), loaded when the first video window loads.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QMediaPlayer;
class QPushButton;
class QSlider;
class QVideoWidget;
class VQVideoPlayback;

class VQAVPlayerWindowController : public QWidget {
  Q_OBJECT
 public:
  explicit VQAVPlayerWindowController(QWidget* parent = nullptr);
  ~VQAVPlayerWindowController() override;

  // The video's address (a video message's content); read when the window loads.
  const QString& url() const { return url_; }
  void setUrl(const QString& url) { url_ = url; }
  // Loads the window once: builds it and hands the address to the player.
  void windowDidLoad();
  bool isWindowLoaded() const { return loaded_; }
  // False when no media backend can play anything on this machine.
  static bool hasMediaBackend();

  // Null when the multimedia module cannot be loaded (the window then says the video cannot play).
  QMediaPlayer* player() const;
  QVideoWidget* playerView() const;
  QPushButton* playBtn() const { return playBtn_; }
  QSlider* positionSlider() const { return slider_; }
  QLabel* messageLabel() const { return message_; }
  // "position / length" beside the slider.
  QLabel* timeLabel() const { return time_; }
  // "m:ss / m:ss" (hours when the video has them) of a position in a video of that length.
  static QString timeText(qint64 positionMs, qint64 durationMs);
  // The window opens centred over owner's window (the main window), or over the screen without
  // one; set before it is shown.
  void placeOver(const QWidget* owner);

  void playBtnAction();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void updatePlayButton();
  void updateTime();
  void centre();
  void cannotPlay();

  QString url_;
  bool loaded_ = false;
  std::unique_ptr<VQVideoPlayback> playback_;
  QPushButton* playBtn_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* time_ = nullptr;
  QPointer<const QWidget> owner_;
  qint64 position_ = 0;
  qint64 duration_ = 0;
  bool sliderHeld_ = false;
};
