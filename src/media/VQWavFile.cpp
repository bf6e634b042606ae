/*
 * Builds and parses WAV files in memory, with a thin layer around that for the disk. header lays
 * out the fixed 44 bytes that toBytes puts before the samples, and fromBytes walks the chunks
 * until it meets "data", which must come after a valid "fmt ". The numbers go through
 * little-endian helpers, so the result does not depend on the host's byte order.
 */
#include "VQWavFile.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace {
void put32(QByteArray& out, quint32 v) {
  char b[4];
  qToLittleEndian<quint32>(v, b);
  out.append(b, 4);
}
void put16(QByteArray& out, quint16 v) {
  char b[2];
  qToLittleEndian<quint16>(v, b);
  out.append(b, 2);
}
quint32 get32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint16 get16(const char* p) { return qFromLittleEndian<quint16>(p); }
}  // namespace

QByteArray VQWavFile::header(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes) {
  QByteArray out;
  out.reserve(kHeaderBytes);
  // Bytes per frame: one 16-bit channel gives 1 * 16 / 8 = 2, and the byte rate below is then 8000
  // * 2 = 16000.
  const quint16 blockAlign = quint16(channels * bitsPerSample / 8);
  out.append("RIFF", 4);
  // The RIFF size leaves out the first 8 bytes of the file, hence 44 - 8 = 36; 320 data bytes give
  // 356.
  put32(out, 36 + dataBytes);
  out.append("WAVE", 4);
  out.append("fmt ", 4);
  put32(out, 16);
  put16(out, 1);  // integer PCM
  put16(out, quint16(channels));
  put32(out, quint32(sampleRate));
  put32(out, quint32(sampleRate) * blockAlign);
  put16(out, blockAlign);
  put16(out, quint16(bitsPerSample));
  out.append("data", 4);
  put32(out, dataBytes);
  return out;
}

QByteArray VQWavFile::toBytes() const {
  return header(sampleRate, channels, bitsPerSample, quint32(pcm.size())) + pcm;
}

std::optional<VQWavFile> VQWavFile::fromBytes(const QByteArray& bytes) {
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return std::nullopt;
  VQWavFile wav;
  bool haveFormat = false;
  qsizetype pos = 12;
  while (pos + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(pos, 4);
    const quint32 size = get32(bytes.constData() + pos + 4);
    const qsizetype body = pos + 8;
    const qsizetype available = bytes.size() - body;
    if (id == "fmt ") {
      if (size < 16 || available < 16) return std::nullopt;
      const char* f = bytes.constData() + body;
      const quint16 format = get16(f);
      // 0xFFFE (extensible) carries integer PCM too when its sub-format says so; voice clips
      // never use it, and anything but plain PCM is refused.
      if (format != 1) return std::nullopt;
      wav.channels = get16(f + 2);
      wav.sampleRate = int(get32(f + 4));
      wav.bitsPerSample = get16(f + 14);
      if (wav.channels < 1 || wav.channels > 8 || wav.sampleRate <= 0 ||
          (wav.bitsPerSample != 8 && wav.bitsPerSample != 16 && wav.bitsPerSample != 24 && wav.bitsPerSample != 32))
        return std::nullopt;
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return std::nullopt;
      const qsizetype take = qMin<qsizetype>(available, qsizetype(size));
      const int frame = wav.channels * wav.bitsPerSample / 8;
      // Only whole frames are kept: 16-bit stereo has a frame of 4 bytes, so 10 bytes become 8.
      wav.pcm = bytes.mid(body, take - take % frame);
      return wav;
    }
    // Chunks are padded to an even length.
    const qsizetype next = body + qsizetype(size) + (size & 1);
    // Each step must move forward; a size that overflows qsizetype could otherwise turn the walk
    // back and keep it from ending.
    if (next <= pos) return std::nullopt;
    pos = next;
  }
  return std::nullopt;
}

std::optional<VQWavFile> VQWavFile::read(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return fromBytes(file.readAll());
}

bool VQWavFile::write(const QString& path) const { return writeWhole(path, toBytes()); }

bool VQWavFile::writeWhole(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // A short write is cancelled. The target is replaced only by commit, so a failure leaves an
  // existing file as it was.
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
