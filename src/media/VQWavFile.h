#pragma once
// The WAV form of voice clips: a RIFF file with one "fmt " chunk of integer PCM and one "data"
// chunk. Recordings are written as 8000 Hz, one channel, 16-bit little-endian, and the AMR
// decoder produces the same form for playback.

#include <QByteArray>
#include <QString>

#include <optional>

struct VQWavFile {
  static constexpr int kVoiceSampleRate = 8000;
  static constexpr int kVoiceChannels = 1;
  static constexpr int kVoiceBitsPerSample = 16;
  static constexpr int kHeaderBytes = 44;

  int sampleRate = kVoiceSampleRate;
  int channels = kVoiceChannels;
  int bitsPerSample = kVoiceBitsPerSample;
  QByteArray pcm;  // the samples, little-endian, interleaved

  bool isVoiceForm() const {
    return sampleRate == kVoiceSampleRate && channels == kVoiceChannels && bitsPerSample == kVoiceBitsPerSample;
  }
  int sampleCount() const { return channels > 0 && bitsPerSample > 0 ? pcm.size() / (channels * bitsPerSample / 8) : 0; }

  // The 44-byte header of a file whose data chunk holds dataBytes.
  static QByteArray header(int sampleRate, int channels, int bitsPerSample, quint32 dataBytes);
  QByteArray toBytes() const;

  // Parses integer PCM; nothing for anything else (compressed forms, truncated chunks). A data
  // chunk that claims more bytes than the file holds keeps what is there.
  static std::optional<VQWavFile> fromBytes(const QByteArray& bytes);
  static std::optional<VQWavFile> read(const QString& path);
  // Writes the whole file at once, replacing an existing one; false when it cannot be written.
  bool write(const QString& path) const;
  // Writes bytes as the whole file at path through a temporary file, replacing an existing one.
  static bool writeWhole(const QString& path, const QByteArray& bytes);
};
