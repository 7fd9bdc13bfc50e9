#pragma once
// The embedded frame buffer and the copies out of it, as the processor executes them.

#include <cstdint>
#include <vector>

#include "platform/gx/GXHost.h"

namespace platform::gx {

struct GpState;
class IGpBackend;

struct Efb {
    std::vector<uint32_t> color = std::vector<uint32_t>(size_t(kEfbWidth) * kEfbHeight, 0);  // 0xRRGGBBAA
    std::vector<uint32_t> depth = std::vector<uint32_t>(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF);
};

// Runs the copy whose execute register holds `value`, with the source, destination and clear
// registers of `state`: into an external frame buffer (4:2:2 YCbCr, scaled vertically) or into a
// texture, then clears the source rectangle when asked. Returns false (nothing written) when the
// destination does not lie in console memory.
bool ExecuteCopy(const GpState& state, uint32_t value, Efb& efb);
// The same, the clear offered first to `clearer` (the back end drawing into `efb`, or null).
bool ExecuteCopy(const GpState& state, uint32_t value, Efb& efb, IGpBackend* clearer);
// The bytes of console memory (offset and length) the copy `value` would write.
void CopyDestination(const GpState& state, uint32_t value, uint64_t* offset, uint64_t* length);

// BT.601 studio-range conversion of two neighbouring pixels to Y0 Cb Y1 Cr.
void RgbPairToYCbCr(uint32_t left, uint32_t right, uint8_t out[4]);
// The same for `pairs` pairs in a row (pixels 2k and 2k + 1 to out[4k..4k + 3]), as the display
// copy converts its lines.
void RgbPairsToYCbCr(const uint32_t* pixels, uint32_t pairs, uint8_t* out);

}  // namespace platform::gx
