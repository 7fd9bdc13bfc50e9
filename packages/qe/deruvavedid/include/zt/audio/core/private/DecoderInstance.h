#pragma once
// What the codecs' descriptors share: a fixed instance size and construction over the filled base.

#include <cstdint>
#include <new>

#include "zt/audio/core/Decoder.h"

namespace zt::audio::core::detail {

constexpr uint32_t DecoderFourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint8_t(s[3]);
}

template <class T, uint32_t kAlignment = 16>
uint32_t DecoderGetSize(uint32_t, uint32_t* alignment) {
    if (alignment) *alignment = kAlignment;
    return uint32_t(sizeof(T));
}

template <class T>
bool DecoderCreateInstanceEvent(Decoder* decoder) {
    const Decoder base = *decoder;
    new (decoder) T(base);
    return true;
}

}  // namespace zt::audio::core::detail
