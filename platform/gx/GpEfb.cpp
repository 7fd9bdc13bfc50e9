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

void CopyDestination(const GpState& state, uint32_t value, uint64_t* offset, uint64_t* length) {
    uint32_t sx = bp::kCopyX.Get(state.bp[bp::kCopySrcTL]), sy = bp::kCopyY.Get(state.bp[bp::kCopySrcTL]);
    uint32_t w = std::min(bp::kCopyWMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbWidth - std::min(sx, kEfbWidth));
    uint32_t h = std::min(bp::kCopyHMinus1.Get(state.bp[bp::kCopySrcWH]) + 1, kEfbHeight - std::min(sy, kEfbHeight));
    *offset = uint64_t(state.bp[bp::kCopyDstAddr]) << 5;
    if (bp::kCopyToXfb.Get(value)) {
        uint32_t scaleReg = bp::kCopyYScaleOn.Get(value) ? std::max<uint32_t>(1, state.bp[bp::kCopyYScale] & 0x1FF) : 256;
        *length = (uint64_t(state.bp[bp::kCopyDstStride]) << 5) * (h * 256 / scaleReg);
    } else {
        bool half = bp::kCopyMip.Get(value);
        *length = TextureSize(TexelFormatOfCopy(bp::kCopyTexFmt.Get(value)), half ? std::max(1u, w / 2) : w,
                              half ? std::max(1u, h / 2) : h);
    }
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
            // The vertical filter weighs the line above, the line itself and the line below
            // (coefficients 0-1, 2-4 and 5-6, in 64ths); the clamp bits keep it inside the
            // rectangle at the top and bottom, the frame buffer's edges always do.
            uint32_t f0 = state.bp[bp::kCopyFilter0], f1 = state.bp[bp::kCopyFilter1];
            auto coef = [](uint32_t reg, int i) { return (reg >> (6 * i)) & 63; };
            uint32_t wAbove = coef(f0, 0) + coef(f0, 1), wLine = coef(f0, 2) + coef(f0, 3) + coef(f1, 0),
                     wBelow = coef(f1, 1) + coef(f1, 2);
            if (wAbove + wLine + wBelow == 0) wLine = 64;  // never set: the line as it is
            uint32_t clamp = bp::kCopyClamp.Get(value);
            // Gamma 1.0, 1.7 or 2.2 on each channel after filtering.
            static const double kGammas[4] = {1.0, 1.7, 2.2, 1.0};
            double gamma = kGammas[bp::kCopyGamma.Get(value)];
            uint8_t curve[256];
            for (int i = 0; i < 256; ++i) curve[i] = Clamp8(255.0 * std::pow(i / 255.0, 1.0 / gamma));
            std::vector<uint32_t> line(w);
            for (uint32_t j = 0; j < lines; ++j) {
                uint32_t srcY = sy + std::min(h - 1, j * scaleReg / 256);
                uint32_t above = srcY == 0 || ((clamp & GX_CLAMP_TOP) && srcY == sy) ? srcY : srcY - 1;
                uint32_t below = srcY + 1 >= kEfbHeight || ((clamp & GX_CLAMP_BOTTOM) && srcY + 1 >= sy + h) ? srcY : srcY + 1;
                const uint32_t* rowA = efb.color.data() + size_t(above) * kEfbWidth + sx;
                const uint32_t* row = efb.color.data() + size_t(srcY) * kEfbWidth + sx;
                const uint32_t* rowB = efb.color.data() + size_t(below) * kEfbWidth + sx;
                for (uint32_t x = 0; x < w; ++x) {
                    uint32_t p = 0;
                    for (int sh = 8; sh < 32; sh += 8) {
                        uint32_t v = ((rowA[x] >> sh & 255) * wAbove + (row[x] >> sh & 255) * wLine +
                                      (rowB[x] >> sh & 255) * wBelow + 32) >> 6;
                        p |= uint32_t(curve[std::min(v, 255u)]) << sh;
                    }
                    line[x] = p | (row[x] & 255);
                }
                uint8_t* out = memory + dest + stride * j;
                for (uint32_t x = 0; x < w; x += 2) RgbPairToYCbCr(line[x], line[std::min(x + 1, w - 1)], out + x * 2);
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
            // Single-channel copies keep their channel, handed to the I8 encoder as grey.
            if (copyFormat == GX_CTF_A8)
                for (uint32_t& p : pixels) p = PackRgba(p & 255, p & 255, p & 255, 255);
            if (copyFormat == GX_CTF_R8)
                for (uint32_t& p : pixels) p = PackRgba(p >> 24, p >> 24, p >> 24, 255);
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
