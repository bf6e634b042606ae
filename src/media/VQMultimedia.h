#pragma once
// The entry points of the multimedia module "vqmultimedia" (VQModule): Qt Multimedia (audio
// output and input, the video player) and the opencore AMR-NB codec. A launch to the sign-in
// window needs none of them; they are loaded the first time a clip is played or recorded, a voice
// file converted or a video window opened. Each answers as "not possible here" when the module is
// missing.

#include <QByteArray>

#include <memory>

#include "VQVideoPlayback.h"

class QWidget;
class VQAudioCapture;
class VQAudioClip;

namespace VQMultimedia {
// A clip of integer PCM on the default output device; null when no output takes it.
std::unique_ptr<VQAudioClip> openClip(int sampleRate, int channels, int bitsPerSample, const QByteArray& pcm);
// Recording from the default input device in this form; null without the module.
std::unique_ptr<VQAudioCapture> newCapture(int sampleRate, int channels, int bitsPerSample);
// A player whose view is a child of window; null without the module.
std::unique_ptr<VQVideoPlayback> newVideoPlayback(QWidget* window, VQVideoPlayback::Handlers handlers);
bool hasMediaBackend();
// The AMR-NB codec (see VQAmrCodec); empty without the module.
QByteArray amrEncode(const QByteArray& pcm);
QByteArray amrDecode(const QByteArray& amr);
}  // namespace VQMultimedia
