// The Qt Multimedia side of the video window, part of the module "vqmultimedia" (VQMultimedia):
// a QMediaPlayer drawing into a QVideoWidget.

#include <QMediaPlayer>
#include <QVideoWidget>

#include <memory>

#include "VQVideoPlayback.h"

namespace {
class QtVideoPlayback : public VQVideoPlayback {
 public:
  QtVideoPlayback(QWidget* window, VQVideoPlayback::Handlers handlers)
      : player_(std::make_unique<QMediaPlayer>(nullptr, QMediaPlayer::VideoSurface)), view_(new QVideoWidget(window)) {
    player_->setVideoOutput(view_);
    // The handlers live in the player's connections, so they go with it.
    QMediaPlayer* p = player_.get();
    if (handlers.stateChanged) QObject::connect(p, &QMediaPlayer::stateChanged, p, [f = handlers.stateChanged] { f(); });
    if (handlers.durationChanged) QObject::connect(p, &QMediaPlayer::durationChanged, p, handlers.durationChanged);
    if (handlers.positionChanged) QObject::connect(p, &QMediaPlayer::positionChanged, p, handlers.positionChanged);
    if (handlers.failed)
      QObject::connect(p, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), p,
                       [p, f = handlers.failed](QMediaPlayer::Error) { f(p->errorString()); });
  }
  // The player goes before the view, which its window deletes; the handlers hear nothing of it.
  ~QtVideoPlayback() override {
    QObject::disconnect(player_.get(), nullptr, player_.get(), nullptr);
    player_->stop();
  }

  QMediaPlayer* player() const override { return player_.get(); }
  QVideoWidget* view() const override { return view_; }
  QWidget* viewWidget() const override { return view_; }
  void setMedia(const QUrl& url) override { player_->setMedia(url); }
  bool hasMedia() const override { return !player_->media().isNull(); }
  bool isPlaying() const override { return player_->state() == QMediaPlayer::PlayingState; }
  void play() override { player_->play(); }
  void pause() override { player_->pause(); }
  void stop() override { player_->stop(); }
  void setPosition(qint64 ms) override { player_->setPosition(ms); }

 private:
  std::unique_ptr<QMediaPlayer> player_;
  QVideoWidget* view_;
};
}  // namespace

// The module's entry points: C names, so that VQModule finds them by name.
extern "C" {
Q_DECL_EXPORT VQVideoPlayback* vqMultimediaNewVideoPlayback(QWidget* window, VQVideoPlayback::Handlers* handlers) {
  return new QtVideoPlayback(window, *handlers);
}

Q_DECL_EXPORT bool vqMultimediaHasMediaBackend() {
  QMediaPlayer probe;
  return probe.isAvailable();
}
}
