/*
 * Puts test doubles and a local fake server behind the media code's global services before each
 * test, and makes the sounds and pictures that tests feed through them. SetUp registers the
 * fixture's members as the current services, so code under test reaches them without being handed
 * anything. Generated bytes go to the fake server through serve(), which returns the address to
 * load them from.
 */
#include "MediaFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <QtMath>

#include "VQAlertService.h"
#include "VQImageCache.h"
#include "VQPaths.h"
#include "VQUrlOpener.h"
#include "VQUserDefaults.h"
#include "VQWavFile.h"
#include "versionManage.h"

// The device lists its open clips by raw pointer, so a clip takes itself out when its owner
// destroys it; otherwise last() could return a dead clip.
FakeAudioDevice::Clip::~Clip() {
  auto& list = device->clips;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void MediaFixture::SetUp() {
  VQClock::setCurrent(&clock);
  VQScheduler::setCurrent(&scheduler);
  VQAudioDevice::setCurrent(&device);
  VQAudioCapture::setCurrent(&capture);
  VQSavePanel::setCurrent(&savePanel);
  VQUrlOpener::setCurrent(&opener);
  VQAlertService::setCurrent(&alerts);
  imageCache = std::make_unique<VQImageDownloadCache>();
  VQImageCache::setCurrent(imageCache.get());
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, kMe);
  // The server has to listen before its address is passed on below. A failure here is fatal, so
  // the test body doesn't run.
  ASSERT_TRUE(api.listen());
  versionManage::current().setDownloadUrl(api.mediaUrl());
}

void MediaFixture::TearDown() {
  // Unregistered before it is destroyed, so the global pointer never refers to a dead cache.
  VQImageCache::setCurrent(nullptr);
  imageCache.reset();
  VQAudioDevice::setCurrent(nullptr);
  VQAudioCapture::setCurrent(nullptr);
  VQSavePanel::setCurrent(nullptr);
}

QByteArray MediaFixture::tonePcm(int samples, double hz) {
  QByteArray pcm(samples * 2, Qt::Uninitialized);
  for (int i = 0; i < samples; ++i) {
    // Samples are 16-bit little-endian, two bytes each, with a peak of 8000. A tone at a quarter
    // of the sample rate gives 0, 8000, 0, -8000.
    const auto v = qint16(qRound(8000.0 * qSin(2 * M_PI * hz * i / VQWavFile::kVoiceSampleRate)));
    qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
  }
  return pcm;
}

QString MediaFixture::writeToneWav(const QString& path, int samples, double hz) {
  VQWavFile wav;
  wav.pcm = tonePcm(samples, hz);
  // A null string tells the caller that writing failed.
  return wav.write(path) ? path : QString();
}

QByteArray MediaFixture::png(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QByteArray MediaFixture::picture(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, colour.lighter(160));
  sky.setColorAt(1, colour);
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 90));
  p.drawEllipse(QPointF(width * 0.72, height * 0.28), width * 0.09, width * 0.09);
  p.setBrush(colour.darker(180));
  QPainterPath hills;
  hills.moveTo(0, height);
  hills.cubicTo(width * 0.3, height * 0.45, width * 0.6, height * 0.95, width, height * 0.6);
  hills.lineTo(width, height);
  p.drawPath(hills);
  // Painting must end before the image is saved.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QString MediaFixture::serve(const QString& name, const QByteArray& data, const QString& contentType) {
  return api.mediaUrl() + api.model().storeFile(name, data, contentType);
}

QString MediaFixture::home() const { return VQPaths::home(); }
