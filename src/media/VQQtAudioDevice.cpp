/*
 * Opens clips through the multimedia module, and hands out either that device or an installed
 * replacement, which is held as a plain pointer and not owned.
 */
#include "VQQtAudioDevice.h"

#include "VQMultimedia.h"

std::unique_ptr<VQAudioClip> VQQtAudioDevice::open(const VQWavFile& clip) {
  return VQMultimedia::openClip(clip.sampleRate, clip.channels, clip.bitsPerSample, clip.pcm);
}

namespace {
VQQtAudioDevice qtDevice;
VQAudioDevice* installed = nullptr;
}  // namespace

VQAudioDevice& VQAudioDevice::current() { return installed ? *installed : qtDevice; }
void VQAudioDevice::setCurrent(VQAudioDevice* device) { installed = device; }
