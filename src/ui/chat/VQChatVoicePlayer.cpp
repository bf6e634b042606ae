/*
 * Builds voice players through one replaceable process-wide maker, with VQChatAudioPlayer as the
 * fallback.
 */
#include "VQChatVoicePlayer.h"

#include "VQChatAudioPlayer.h"

namespace {
VQChatVoicePlayer::Maker& maker() {
  static VQChatVoicePlayer::Maker m;
  return m;
}
}  // namespace

void VQChatVoicePlayer::setMaker(Maker m) { maker() = std::move(m); }

std::unique_ptr<VQChatVoicePlayer> VQChatVoicePlayer::make(QWidget* parent) {
  if (maker()) {
    // A maker that returns null falls through to the fallback.
    if (auto player = maker()(parent)) return player;
  }
  return std::make_unique<VQChatAudioPlayer>(parent);
}
