/*
 * Converts voice clips between WAV and AMR files lying side by side. Each conversion first derives
 * the target path, so a name of the wrong kind is turned away before the source is opened, then
 * reads, converts and writes. A null string is the answer to a failure at each step.
 */
#include "VQVoicePathSwap.h"

#include <QFile>
#include <QFileInfo>

#include "VQAmrCodec.h"
#include "VQWavFile.h"

namespace {
QString swapped(const QString& path, const QString& from, const QString& to) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  // For "wav" the extension takes 4 characters, so ".wav" alone is refused and "a.wav" is
  // accepted.
  if (name.size() <= from.size() + 1) return QString();  // nothing before the extension
  const QString ext = name.right(from.size() + 1);
  if (ext.compare(QLatin1Char('.') + from, Qt::CaseInsensitive) != 0) return QString();
  // "/v/Clip.WAV" has 11 characters; the first 7 are kept, giving "/v/Clip.amr".
  return path.left(path.size() - ext.size()) + QLatin1Char('.') + to;
}
}  // namespace

QString VQVoicePathSwap::amrPathFor(const QString& wavPath) {
  return swapped(wavPath, QStringLiteral("wav"), QStringLiteral("amr"));
}

QString VQVoicePathSwap::wavPathFor(const QString& amrPath) {
  return swapped(amrPath, QStringLiteral("amr"), QStringLiteral("wav"));
}

QString VQVoicePathSwap::wavToAmr(const QString& wavPath) {
  const QString target = amrPathFor(wavPath);
  if (target.isNull()) return QString();
  const auto wav = VQWavFile::read(wavPath);
  // The encoder gets bare samples without their format, so another rate or width has to be refused
  // here.
  if (!wav || !wav->isVoiceForm()) return QString();
  const QByteArray amr = VQAmrCodec::encode(wav->pcm);
  if (amr.isEmpty() || !VQWavFile::writeWhole(target, amr)) return QString();
  return target;
}

QString VQVoicePathSwap::amrToWav(const QString& amrPath) {
  const QString target = wavPathFor(amrPath);
  if (target.isNull()) return QString();
  QFile source(amrPath);
  if (!source.open(QIODevice::ReadOnly)) return QString();
  // Only pcm is filled in; the format fields keep the defaults VQWavFile gives them.
  VQWavFile wav;
  wav.pcm = VQAmrCodec::decode(source.readAll());
  if (wav.pcm.isEmpty() || !wav.write(target)) return QString();
  return target;
}
