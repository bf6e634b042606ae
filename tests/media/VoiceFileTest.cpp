// Voice clip forms and conversions: WAV <-> AMR-NB through opencore-amr, and the naming rule.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QtMath>

#include <gtest/gtest.h>

#include "MediaFixture.h"
#include "VQAmrCodec.h"
#include "VQPaths.h"
#include "VQVoicePathSwap.h"
#include "VQWavFile.h"

namespace {
// Works on real files in the fixture's home folder, because the conversions take a path and write
// their result beside the source.
class VoiceFileTest : public MediaFixture {
 protected:
  void SetUp() override {
    MediaFixture::SetUp();
    QDir().mkpath(home());
  }
  QString path(const QString& name) const { return home() + QLatin1Char('/') + name; }
};

// Reads 16 bit little-endian samples whatever the machine's byte order. An odd last byte is left
// out by the division.
std::vector<qint16> samplesOf(const QByteArray& pcm) {
  std::vector<qint16> out(size_t(pcm.size() / 2));
  for (size_t i = 0; i < out.size(); ++i) out[i] = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
  return out;
}

// Loudness as the root of the mean square from index from on. from must be smaller than the number
// of samples, or the division has no valid count. Summing as double keeps long clips from
// overflowing.
double rms(const std::vector<qint16>& s, size_t from) {
  double sum = 0;
  for (size_t i = from; i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(s.size() - from));
}

// Counts changes of sign as a measure of pitch, two for a full wave. Zero counts as positive: -3,
// 0, 5 is one crossing, while 5, 0, 5 has none.
int zeroCrossings(const std::vector<qint16>& s, size_t from) {
  int n = 0;
  for (size_t i = from + 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
  return n;
}
}  // namespace

TEST_F(VoiceFileTest, OneSecondToneRoundTripsThroughAmrAsFiftyFramesAndEightThousandSamples) {
  ASSERT_FALSE(writeToneWav(path("tone.wav"), 8000).isNull());

  const QString amr = VQVoicePathSwap::wavToAmr(path("tone.wav"));
  ASSERT_EQ(amr, path("tone.amr"));
  QFile amrFile(amr);
  ASSERT_TRUE(amrFile.open(QIODevice::ReadOnly));
  const QByteArray bytes = amrFile.readAll();
  // 8000 samples make 50 frames of 160. Each is stored in 32 bytes after the 6 byte file header,
  // 1606 bytes in all.
  EXPECT_EQ(bytes.size(), 6 + 50 * 32);
  EXPECT_TRUE(bytes.startsWith("#!AMR\n"));

  const QString wavBack = VQVoicePathSwap::amrToWav(amr);
  // The result takes the name of the original WAV and replaces it.
  ASSERT_EQ(wavBack, path("tone.wav"));
  const auto decoded = VQWavFile::read(wavBack);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(decoded->isVoiceForm());
  EXPECT_EQ(decoded->sampleCount(), 8000);

  // The codec delays and shapes the signal; its loudness and pitch survive. Two frames are skipped
  // while the decoder settles.
  const auto in = samplesOf(MediaFixture::tonePcm(8000));
  const auto out = samplesOf(decoded->pcm);
  // 320 samples, left out of both signals so that the same stretch is compared.
  const size_t settle = 2 * VQAmrCodec::kSamplesPerFrame;
  EXPECT_NEAR(rms(out, settle) / rms(in, settle), 1.0, 0.35);
  const int expected = zeroCrossings(in, settle);
  // The codec is lossy, so sample values cannot be compared; the crossings may differ by 5 percent
  // and the loudness above by 35.
  EXPECT_NEAR(zeroCrossings(out, settle), expected, expected * 0.05);
}

// Every refusal gives a null path, and where the target is looked for, no file has been left
// behind.
TEST_F(VoiceFileTest, ConversionsWithoutAWholeFrameOrOfTheWrongFormGiveNoResult) {
  // 159 samples do not fill one frame.
  ASSERT_FALSE(writeToneWav(path("short.wav"), 159).isNull());
  EXPECT_TRUE(VQVoicePathSwap::wavToAmr(path("short.wav")).isNull());
  EXPECT_FALSE(QFileInfo::exists(path("short.amr")));
  // 160 samples do.
  ASSERT_FALSE(writeToneWav(path("one.wav"), 160).isNull());
  EXPECT_EQ(VQVoicePathSwap::wavToAmr(path("one.wav")), path("one.amr"));

  // A file named .amr that is no AMR file.
  QFile fake(path("fake.amr"));
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  // The content decides, not the extension: these bytes lack the AMR header.
  fake.write("RIFF....WAVEfmt this is not speech");
  fake.close();
  EXPECT_TRUE(VQVoicePathSwap::amrToWav(path("fake.amr")).isNull());
  EXPECT_FALSE(QFileInfo::exists(path("fake.wav")));

  // The AMR header alone holds no frame.
  QFile empty(path("empty.amr"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.write("#!AMR\n");
  empty.close();
  EXPECT_TRUE(VQVoicePathSwap::amrToWav(path("empty.amr")).isNull());

  // A WAV of another form is not encoded as a voice clip.
  VQWavFile stereo;
  stereo.channels = 2;
  // 8000 samples for two channels at two bytes each. That is plenty for many frames, so the length
  // cannot be the reason for the refusal.
  stereo.pcm = QByteArray(8000 * 4, '\0');
  ASSERT_TRUE(stereo.write(path("stereo.wav")));
  EXPECT_TRUE(VQVoicePathSwap::wavToAmr(path("stereo.wav")).isNull());

  // A missing source.
  EXPECT_TRUE(VQVoicePathSwap::amrToWav(path("missing.amr")).isNull());
}

// The extension is matched without regard to case and replaced by a lower case one, while the name
// before it keeps its capitals. 1600 samples are exactly ten frames, so the count comes back
// unchanged.
TEST_F(VoiceFileTest, AnAmrNameInCapitalsIsDecodedBesideIt) {
  ASSERT_FALSE(writeToneWav(path("loud.wav"), 1600).isNull());
  const QString amr = VQVoicePathSwap::wavToAmr(path("loud.wav"));
  ASSERT_FALSE(amr.isNull());
  ASSERT_TRUE(QFile::rename(amr, path("CAPS.AMR")));
  EXPECT_EQ(VQVoicePathSwap::amrToWav(path("CAPS.AMR")), path("CAPS.wav"));
  const auto wav = VQWavFile::read(path("CAPS.wav"));
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->sampleCount(), 1600);
}

TEST_F(VoiceFileTest, AnExistingTargetIsReplaced) {
  ASSERT_FALSE(writeToneWav(path("again.wav"), 320).isNull());
  QFile old(path("again.amr"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Much longer than the new file. If it were overwritten in place and not cut, the old tail would
  // show in the size.
  old.write(QByteArray(5000, 'x'));
  old.close();
  ASSERT_FALSE(VQVoicePathSwap::wavToAmr(path("again.wav")).isNull());
  // 320 samples give two frames, so 70 bytes are expected.
  EXPECT_EQ(QFileInfo(path("again.amr")).size(), 6 + 2 * 32);
}

// Folder names and inner extensions stay as they are, and the swap ignores case. A path gives no
// result if it has another extension or none, ends in a slash, or has nothing before the
// extension.
TEST(VoicePathSwap, OnlyTheFinalExtensionIsSwappedAndEmptyNamesGiveNoPath) {
  struct Case {
    const char* wav;
    const char* amr;  // expected amrPathFor, "" for none
  };
  const Case cases[] = {
      {"/u/tmp/1/clip.wav", "/u/tmp/1/clip.amr"},
      {"/u/a.wav.wav", "/u/a.wav.amr"},
      {"/u/x.wav.d/clip.wav", "/u/x.wav.d/clip.amr"},
      {"/u/CLIP.WAV", "/u/CLIP.amr"},
      {"/u/clip.amr", ""},
      {"/u/clip", ""},
      {"/u/.wav", ""},
      {"/u/dir.wav/", ""},
      {"", ""},
      {".", ""},
      {"..", ""},
  };
  for (const Case& c : cases) {
    const QString got = VQVoicePathSwap::amrPathFor(QString::fromUtf8(c.wav));
    if (*c.amr)
      EXPECT_EQ(got, QString::fromUtf8(c.amr)) << c.wav;
    else
      EXPECT_TRUE(got.isNull()) << c.wav << " gave " << got.toStdString();
  }
  EXPECT_EQ(VQVoicePathSwap::wavPathFor(QStringLiteral("/u/m.amr.amr")), QStringLiteral("/u/m.amr.wav"));
  EXPECT_EQ(VQVoicePathSwap::wavPathFor(QStringLiteral("/u/m.Amr")), QStringLiteral("/u/m.wav"));
  EXPECT_TRUE(VQVoicePathSwap::wavPathFor(QStringLiteral("/u/m.wav")).isNull());
}

TEST(WavFile, TruncatedAndCompressedFilesAreRefusedAndAShortDataChunkKeepsWhatIsThere) {
  VQWavFile wav;
  // 100 bytes are 50 samples; with the 44 byte header the whole file has 144.
  wav.pcm = QByteArray(100, '\x01');
  const QByteArray whole = wav.toBytes();
  ASSERT_TRUE(VQWavFile::fromBytes(whole).has_value());
  EXPECT_EQ(VQWavFile::fromBytes(whole)->pcm.size(), 100);
  // Fewer bytes than the data chunk claims: whole samples only.
  const auto cut = VQWavFile::fromBytes(whole.left(whole.size() - 33));
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(cut->pcm.size(), 66);
  // A header without its data chunk, a compressed format, bytes that are no WAV.
  EXPECT_FALSE(VQWavFile::fromBytes(whole.left(30)).has_value());
  QByteArray alaw = whole;
  // The format tag starts at byte 20 of the file. 1 means plain PCM and 6 means A-law, so this one
  // byte makes the same file a compressed one.
  alaw[20] = 6;
  EXPECT_FALSE(VQWavFile::fromBytes(alaw).has_value());
  EXPECT_FALSE(VQWavFile::fromBytes(QByteArray("#!AMR\n")).has_value());
}
