#pragma once
// The real audio device: each clip gets a QAudioOutput on the default output device, fed from the
// clip's samples in memory. Qt Multimedia lives in the multimedia module (VQMultimedia), loaded
// when the first clip is opened.

#include "VQAudioDevice.h"

class VQQtAudioDevice : public VQAudioDevice {
 public:
  std::unique_ptr<VQAudioClip> open(const VQWavFile& clip) override;
};
