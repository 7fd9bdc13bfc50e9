#pragma once
// Whether a Coilpack stream read into the end of its own destination can be decoded there by the
// whole-buffer decoder without its output overtaking input it has still to read.

#include <cstdint>

namespace zt::core::codec::coilpack {

// Room kept between the byte being written and the next unread input byte, for the decoder's
// wide moves, which read and write a little past the bytes they need.
constexpr int64_t kInPlaceMargin = 32;

// The stream's n bytes start `gap` bytes after the destination's first byte. False also for a
// stream that does not parse (the caller then decodes from a copy and gets the decoder's verdict).
bool CanDecodeInPlace(const uint8_t* stream, uint32_t n, uint32_t gap);

}  // namespace zt::core::codec::coilpack
