#include "platform/gx/GpEfb.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"

namespace platform::gx {

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// The copy-texture formats map onto the texel formats that hold them.
uint32_t TexelFormatOfCopy(uint32_t format) {
    switch (format) {
    case GX_CTF_R8: case GX_CTF_A8: case GX_TF_Z8: case GX_CTF_Z8M: case GX_CTF_Z8L: return GX_TF_I8;
    case GX_TF_Z16: case GX_CTF_Z16L: return GX_TF_IA8;
    case GX_TF_Z24X8: return GX_TF_RGBA8;
    default: return format;
    }
}

// A depth copy's texel for 24-bit depth `z`, as the pixel the texel encoder takes: one byte as
// grey, two bytes as grey (low) and alpha (high), or all three bytes.
bool DepthTexel(uint32_t format, uint32_t z, uint32_t* pixel) {
    auto grey = [](uint32_t v) { return PackRgba(v, v, v, 255); };
    switch (format) {
    case GX_TF_Z8: *pixel = grey(z >> 16); return true;
    case GX_CTF_Z8M: *pixel = grey((z >> 8) & 255); return true;
    case GX_CTF_Z8L: *pixel = grey(z & 255); return true;
    case GX_TF_Z16: *pixel = PackRgba((z >> 8) & 255, (z >> 8) & 255, (z >> 8) & 255, z >> 16); return true;
    case GX_CTF_Z16L: *pixel = PackRgba(z & 255, z & 255, z & 255, (z >> 8) & 255); return true;
    case GX_TF_Z24X8: *pixel = PackRgba(z >> 16, (z >> 8) & 255, z & 255, 255); return true;
    default: return false;
    }
}

}  // namespace

void RgbPairToYCbCr(uint32_t left, uint32_t right, uint8_t out[4]) {
    auto y = [](uint32_t p) {
        return 16.0 + (65.738 * (p >> 24) + 129.057 * ((p >> 16) & 255) + 25.064 * ((p >> 8) & 255)) / 256.0;
    };
    double r = ((left >> 24) + (right >> 24)) / 2.0, g = (((left >> 16) & 255) + ((right >> 16) & 255)) / 2.0,
           b = (((left >> 8) & 255) + ((right >> 8) & 255)) / 2.0;
    out[0] = Clamp8(y(left));
    out[1] = Clamp8(128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0);
    out[2] = Clamp8(y(right));
    out[3] = Clamp8(128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0);
}

bool ExecuteCopy(const GpState& state, uint32_t value, Efb& efb) {
    uint32_t sx = bp::kCopyX.Get(state.bp[bp::kCopySrcTL]), sy = bp::kCopyY.Get(state.bp[bp::kCopySrcTL]);
    uint32_t w = bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH]) + 1;
    uint32_t h = bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 1;
    w = std::min(w, kEfbWidth - std::min(sx, kEfbWidth));
    h = std::min(h, kEfbHeight - std::min(sy, kEfbHeight));
    uint64_t dest = uint64_t(state.bp[bp::kCopyDstAddr]) << 5;
    uint64_t stride = uint64_t(state.bp[bp::kCopyDstStride]) << 5;
    uint8_t* memory = platform::os::MemoryBase();
    uint64_t memorySize = platform::os::MemorySize();
    bool ok = true;
    if (bp::kCopyToXfb.Get(value)) {
        uint32_t scaleReg = bp::kCopyYScaleOn.Get(value) ? std::max<uint32_t>(1, state.bp[bp::kCopyYScale] & 0x1FF) : 256;
        uint32_t lines = h * 256 / scaleReg;
        if (dest == 0 || dest + stride * lines > memorySize || stride < uint64_t(w) * 2) {
            ok = false;
        } else {
            for (uint32_t j = 0; j < lines; ++j) {
                uint32_t srcY = sy + std::min(h - 1, j * scaleReg / 256);
                const uint32_t* row = efb.color.data() + size_t(srcY) * kEfbWidth + sx;
                uint8_t* out = memory + dest + stride * j;
                for (uint32_t x = 0; x < w; x += 2) RgbPairToYCbCr(row[x], row[std::min(x + 1, w - 1)], out + x * 2);
            }
        }
    } else {
        uint32_t format = TexelFormatOfCopy(bp::kCopyTexFmt.Get(value));
        // A mipmap copy halves the rectangle with a 2 x 2 box filter.
        bool half = bp::kCopyMip.Get(value);
        uint32_t ow = half ? std::max(1u, w / 2) : w, oh = half ? std::max(1u, h / 2) : h;
        uint32_t size = TextureSize(format, ow, oh);
        if (dest == 0 || size == 0 || dest + size > memorySize) {
            ok = false;
        } else {
            std::vector<uint32_t> pixels(size_t(w) * h);
            uint32_t copyFormat = bp::kCopyTexFmt.Get(value), unused;
            bool depth = DepthTexel(copyFormat, 0, &unused);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    size_t at = size_t(sy + y) * kEfbWidth + sx + x;
                    uint32_t& p = pixels[size_t(y) * w + x];
                    if (!depth) p = efb.color[at];
                    else DepthTexel(copyFormat, efb.depth[at] & 0xFFFFFF, &p);
                }
            if (format == GX_TF_I8 && bp::kCopyTexFmt.Get(value) == GX_CTF_A8)
                for (uint32_t& p : pixels) p = PackRgba(p & 255, p & 255, p & 255, 255);
            if (half) {
                std::vector<uint32_t> halved(size_t(ow) * oh);
                for (uint32_t y = 0; y < oh; ++y)
                    for (uint32_t x = 0; x < ow; ++x) {
                        uint32_t x1 = std::min(2 * x + 1, w - 1), y1 = std::min(2 * y + 1, h - 1);
                        const uint32_t q[4] = {pixels[size_t(2 * y) * w + 2 * x], pixels[size_t(2 * y) * w + x1],
                                               pixels[size_t(y1) * w + 2 * x], pixels[size_t(y1) * w + x1]};
                        uint32_t out = 0;
                        for (int sh = 0; sh < 32; sh += 8)
                            out |= (((q[0] >> sh & 255) + (q[1] >> sh & 255) + (q[2] >> sh & 255) + (q[3] >> sh & 255) + 2) / 4) << sh;
                        halved[size_t(y) * ow + x] = out;
                    }
                pixels.swap(halved);
            }
            ok = EncodeTexture(format, pixels, ow, oh, std::span<uint8_t>(memory + dest, size));
        }
    }
    if (bp::kCopyClear.Get(value)) {
        uint32_t ar = state.bp[bp::kClearAR], gb = state.bp[bp::kClearGB];
        uint32_t color = PackRgba(bp::kClearLo.Get(ar), bp::kClearHi.Get(gb), bp::kClearLo.Get(gb), bp::kClearHi.Get(ar));
        uint32_t z = state.bp[bp::kClearZ] & 0xFFFFFF;
        for (uint32_t y = sy; y < sy + h; ++y) {
            std::fill_n(efb.color.begin() + size_t(y) * kEfbWidth + sx, w, color);
            std::fill_n(efb.depth.begin() + size_t(y) * kEfbWidth + sx, w, z);
        }
    }
    return ok;
}

}  // namespace platform::gx
