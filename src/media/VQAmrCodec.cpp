/*
 * Hands both conversions straight to the multimedia module and keeps no state.
 */
#include "VQAmrCodec.h"

#include "VQMultimedia.h"

QByteArray VQAmrCodec::encode(const QByteArray& pcm) { return VQMultimedia::amrEncode(pcm); }

QByteArray VQAmrCodec::decode(const QByteArray& amr) { return VQMultimedia::amrDecode(amr); }
