// The DXT block encoder. The endpoint search is bounded by the quality level: below 20 only pairs
// of the block's own colours are tried, and below 70 at most (q + 1) * 2 pairs; partial error sums
// stop as soon as they pass the best so far.

#include "wiidxt/wiidxt.h"

#include <cstddef>
#include <cstring>

namespace qe::dxt {
namespace {

constexpr int32_t kNoError = 0x7FFFFFFF;
constexpr int32_t kMaxPairs = 20;
constexpr uint8_t kBitmapper[8] = {1, 7, 6, 5, 4, 3, 2, 0};

struct TRYLIST {
    int32_t trylistlen = 0;
    int32_t trycount = 0;
    uint32_t trylist[kMaxPairs] = {};
};

inline uint32_t A(uint32_t p) { return p >> 24; }
inline uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t B(uint32_t p) { return p & 0xFF; }

inline uint32_t c8to5(uint32_t p) { return ((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F); }
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
inline uint32_t c5to8(uint32_t c) {
    return 0xFF000000u | Expand5(c >> 11) << 16 | Expand6((c >> 5) & 63) << 8 | Expand5(c & 31);
}
inline uint32_t Rgb565(uint32_t r, uint32_t g, uint32_t b) { return r << 11 | g << 5 | b; }

uint32_t interpolate_channel(uint32_t c0, uint32_t c1, bool fourColour, int shift) {
    uint32_t a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
    return fourColour ? (43691 * a + 21845 * b) / 65536 : (a + b) / 2;
}

// Palette entries as opaque ARGB words; entry 3 of the 3-colour mode is transparent black.
void BuildPalette(uint32_t c0, uint32_t c1, bool fourColour, uint32_t pal[4]) {
    uint32_t e0 = c5to8(c0), e1 = c5to8(c1);
    pal[0] = e0;
    pal[1] = e1;
    uint32_t m0 = 0xFF000000u, m1 = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        m0 |= interpolate_channel(e0, e1, fourColour, shift) << shift;
        m1 |= interpolate_channel(e1, e0, fourColour, shift) << shift;
    }
    pal[2] = m0;
    pal[3] = fourColour ? m1 : 0;
}

inline int32_t RgbDistance(uint32_t p, uint32_t q) {
    int32_t dr = int32_t(R(p)) - int32_t(R(q)), dg = int32_t(G(p)) - int32_t(G(q)),
            db = int32_t(B(p)) - int32_t(B(q));
    return dr * dr + dg * dg + db * db;
}
inline int32_t ArgbDistance(uint32_t p, uint32_t q) {
    int32_t da = int32_t(A(p)) - int32_t(A(q));
    return RgbDistance(p, q) + da * da;
}

int32_t trymapblock(const uint32_t* pixels, TRYLIST* tries, uint32_t c0, uint32_t c1, int32_t limit) {
    uint32_t pair = c0 << 16 | c1;
    for (int32_t i = 0; i < tries->trylistlen; ++i)
        if (tries->trylist[i] == pair) return kNoError;
    if (tries->trylistlen < kMaxPairs) tries->trylist[tries->trylistlen++] = pair;
    ++tries->trycount;
    uint32_t pal[4];
    BuildPalette(c0, c1, c0 > c1, pal);
    int32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        int32_t best = kNoError;
        for (uint32_t e : pal) {
            int32_t d = RgbDistance(pixels[i], e);
            if (d < best) best = d;
        }
        sum += best;  // at most 16 * 3 * 255^2, far below overflow
        if (sum > limit) return sum;
    }
    return sum;
}

// The error of one channel (byte at `shift`) for endpoints a and b already expanded to 8 bits.
int32_t trymapchannel(const uint32_t* pixels, int shift, uint32_t a8, uint32_t b8) {
    int32_t pal[4] = {int32_t(a8), int32_t(b8), int32_t((43691 * a8 + 21845 * b8) >> 16),
                      int32_t((43691 * b8 + 21845 * a8) >> 16)};
    int32_t sum = 0;
    for (int i = 0; i < 16; ++i) {
        int32_t v = int32_t((pixels[i] >> shift) & 0xFF), best = kNoError;
        for (int32_t e : pal) {
            int32_t d = (v - e) * (v - e);
            if (d < best) best = d;
        }
        sum += best;
    }
    return sum;
}
int32_t trymapchannel5(const uint32_t* pixels, int shift, uint32_t a, uint32_t b) {
    return trymapchannel(pixels, shift, Expand5(a), Expand5(b));
}
int32_t trymapchannel6(const uint32_t* pixels, int shift, uint32_t a, uint32_t b) {
    return trymapchannel(pixels, shift, Expand6(a), Expand6(b));
}

struct Range {
    int32_t lo, hi;
};
inline int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// The box of endpoint values worth trying, per channel (red, green, blue).
void SearchBox(const uint32_t* pixels, Range box[3]) {
    const int shifts[3] = {16, 8, 0};
    for (int c = 0; c < 3; ++c) {
        int32_t mn = 255, mx = 0;
        for (int i = 0; i < 16; ++i) {
            int32_t v = int32_t((pixels[i] >> shifts[c]) & 0xFF);
            mn = Min(mn, v);
            mx = Max(mx, v);
        }
        int32_t lo = Max(2 * mn - mx, 0), hi = Min(2 * mx - mn, 255);
        if (c == 1) box[c] = {Max(lo / 4 - 1, 0), Min(hi / 4 + 2, 63)};
        else box[c] = {Max(lo / 8 - 1, 0), Min(hi / 8 + 2, 31)};
    }
}

void EndpointRanges(uint32_t e, const Range box[3], int32_t q, Range out[3]) {
    const int32_t ch[3] = {int32_t(e >> 11), int32_t((e >> 5) & 63), int32_t(e & 31)};
    int32_t k = q / 50, j = q / 40 + 1;
    for (int c = 0; c < 3; ++c)
        out[c] = q >= 100 ? box[c] : Range{Max(box[c].lo, ch[c] - k), Min(box[c].hi, ch[c] + j)};
}

// Byte pairs swapped in place, for consumers that read 16-bit words the other way round.
void Swap16(uint8_t* p, int bytes) {
    for (int i = 0; i + 1 < bytes; i += 2) {
        uint8_t t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
    }
}

void ExpliciteAlphaBlock(const uint32_t* pixels, uint8_t* out) {
    for (int i = 0; i < 8; ++i)
        out[i] = uint8_t((A(pixels[2 * i]) >> 4) | (A(pixels[2 * i + 1]) >> 4) << 4);
}

// Interpolated alpha of the byte at `shift` (24 for alpha; 16 and 8 for the two DXN channels).
void InterpolatedAlphaBlock(const uint32_t* pixels, uint8_t* out, int shift) {
    uint32_t mn = 255, mx = 0;
    for (int i = 0; i < 16; ++i) {
        uint32_t v = (pixels[i] >> shift) & 0xFF;
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
    out[0] = uint8_t(mx);
    out[1] = uint8_t(mn);
    uint64_t bits = 0;
    if (mx != mn) {
        uint32_t range = mx - mn;
        for (int i = 0; i < 16; ++i) {
            uint32_t v = (pixels[i] >> shift) & 0xFF;
            uint32_t index = v == mx ? 0 : v == mn ? 1 : kBitmapper[((v - mn) * 7 + range / 2) / range];
            bits |= uint64_t(index) << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

void LoadBlock(const uint8_t* src, int32_t stride, uint32_t pixels[16]) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = src + std::ptrdiff_t(y) * stride + x * 4;
            pixels[y * 4 + x] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        }
}

inline void AddError(int64_t* total, int32_t e) { *total += e; }
inline int32_t Saturate(int64_t total) { return total > kNoError ? kNoError : int32_t(total); }

int32_t EncodeColour(const uint32_t* pixels, uint8_t* out, uint32_t flags, int32_t quality) {
    uint32_t c0 = 0, c1 = 0;
    int32_t n = 0;
    int32_t err = findendpoints(pixels, &c0, &c1, &n, flags, quality);
    mapblock(pixels, out, c0, c1, n, flags);
    if (flags & kSwap16) Swap16(out, 8);
    return err;
}

enum class Alpha { None, Explicit, Interpolated };

// The strip loop shared by every format: a block equal to the previous one copies its output.
int32_t EncodeStrip(uint8_t* dest, const uint8_t* src, int32_t stride, int32_t count, uint32_t flags,
                    int32_t quality, Alpha alpha, bool colour, bool dxn) {
    const int blockBytes = (alpha != Alpha::None && colour) || dxn ? 16 : 8;
    uint32_t block[16] = {};
    uint32_t pixels[16];
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        LoadBlock(src + std::ptrdiff_t(i) * 16, stride, pixels);
        uint8_t* out = dest + std::ptrdiff_t(i) * blockBytes;
        if (i > 0 && std::memcmp(pixels, block, sizeof block) == 0) {
            std::memcpy(out, out - blockBytes, size_t(blockBytes));
            continue;
        }
        std::memcpy(block, pixels, sizeof block);
        uint8_t* part = out;
        if (dxn) {
            InterpolatedAlphaBlock(pixels, part, 16);
            InterpolatedAlphaBlock(pixels, part + 8, 8);
            if (flags & kSwap16) Swap16(part, 16);
            continue;
        }
        if (alpha != Alpha::None) {
            if (alpha == Alpha::Explicit) ExpliciteAlphaBlock(pixels, part);
            else InterpolatedAlphaBlock(pixels, part, 24);
            if (flags & kSwap16) Swap16(part, 8);
            part += 8;
        }
        if (colour) AddError(&total, EncodeColour(pixels, part, flags, quality));
    }
    return Saturate(total);
}

}  // namespace

int32_t findendpoints(const uint32_t* pixels, uint32_t* c0, uint32_t* c1, int32_t* colourCount, uint32_t flags,
                      int32_t q) {
    uint32_t colours[16];
    int32_t n = 0;
    uint32_t smallest = 0xFFFFFFFFu;
    for (int i = 0; i < 16; ++i) {
        smallest = pixels[i] < smallest ? pixels[i] : smallest;
        uint32_t c = c8to5(pixels[i]);
        int32_t at = 0;
        while (at < n && colours[at] < c) ++at;
        if (at < n && colours[at] == c) continue;
        for (int32_t k = n; k > at; --k) colours[k] = colours[k - 1];
        colours[at] = c;
        ++n;
    }
    uint32_t u = colours[0], t = colours[n - 1];
    int32_t w = 0;

    // Every early finish jumps to the end, where the endpoints are ordered for the block's mode.
    do {
        if (q == 0) break;
        if (n == 1 && (colours[0] == 0 || colours[0] == 0xFFFF || q <= 40)) break;
        const int32_t v = q < 40 ? 64 : q < 60 ? 32 : q < 70 ? 16 : 0;
        w = kNoError;
        TRYLIST tries;
        bool done = false;
        for (int32_t m = 0; m < n && !done; ++m)
            for (int32_t d = n - 1; d > m; --d) {
                int32_t e = trymapblock(pixels, &tries, colours[d], colours[m], w);
                if (e < w) {
                    w = e;
                    t = colours[d];
                    u = colours[m];
                    if (w <= v) { done = true; break; }
                }
                if (q < 70 && tries.trycount >= (q + 1) * 2) { done = true; break; }
            }
        if (done || q < 20 || w == 0) break;

        Range box[3], tr[3], ur[3];
        SearchBox(pixels, box);
        EndpointRanges(t, box, q, tr);
        EndpointRanges(u, box, q, ur);

        // One endpoint moves through its range while the other stays: `high` says which one.
        auto searchOne = [&](const Range* range, bool high) {
            for (int32_t r = range[0].lo; r <= range[0].hi; ++r)
                for (int32_t b = range[2].lo; b <= range[2].hi; ++b)
                    for (int32_t g = range[1].lo; g <= range[1].hi; ++g) {
                        uint32_t c = Rgb565(uint32_t(r), uint32_t(g), uint32_t(b));
                        if (high ? c <= u : c >= t) continue;
                        int32_t e = high ? trymapblock(pixels, &tries, c, u, w) : trymapblock(pixels, &tries, t, c, w);
                        if (e < w) {
                            w = e;
                            (high ? t : u) = c;
                            if (w <= v) return true;
                        }
                    }
            return false;
        };
        if (searchOne(tr, true) || q < 25) break;
        if (searchOne(ur, false)) break;
        if (q < 30) break;

        // Joint search, pruned by the channel errors, which never exceed the whole block's.
        for (int32_t g1 = ur[1].lo; g1 <= ur[1].hi && !done; ++g1)
            for (int32_t g0 = tr[1].hi; g0 >= tr[1].lo && !done; --g0) {
                int32_t ge = trymapchannel6(pixels, 8, uint32_t(g0), uint32_t(g1));
                if (ge >= w) continue;
                for (int32_t r1 = ur[0].lo; r1 <= ur[0].hi && !done; ++r1)
                    for (int32_t r0 = tr[0].hi; r0 >= tr[0].lo && r0 > r1 && !done; --r0) {
                        int32_t re = trymapchannel5(pixels, 16, uint32_t(r0), uint32_t(r1));
                        if (re + ge >= w) continue;
                        for (int32_t b1 = ur[2].lo; b1 <= ur[2].hi && !done; ++b1)
                            for (int32_t b0 = tr[2].hi; b0 >= tr[2].lo; --b0) {
                                uint32_t cand0 = Rgb565(uint32_t(r0), uint32_t(g0), uint32_t(b0));
                                uint32_t cand1 = Rgb565(uint32_t(r1), uint32_t(g1), uint32_t(b1));
                                if (cand0 <= cand1) continue;
                                int32_t e = trymapblock(pixels, &tries, cand0, cand1, w);
                                if (e < w) {
                                    w = e;
                                    t = cand0;
                                    u = cand1;
                                    if (w <= v) { done = true; break; }
                                } else if (int64_t(e) > int64_t(w) + 16) {
                                    --b0;
                                }
                            }
                    }
            }
    } while (false);

    if (flags & kForce4Colour) {
        if (t <= u) { uint32_t x = t; t = u; u = x; }
    } else if (t > u && smallest < 0x80000000u) {
        uint32_t x = t; t = u; u = x;
    }
    *c0 = t;
    *c1 = u;
    *colourCount = n;
    return w;
}

void mapblock(const uint32_t* pixels, uint8_t* out, uint32_t c0, uint32_t c1, int32_t, uint32_t flags) {
    const bool fourColour = c1 < c0 || (flags & kForce4Colour);
    uint32_t pal[4];
    BuildPalette(c0, c1, fourColour, pal);
    uint32_t index[16];
    for (int i = 0; i < 16; ++i) {
        uint32_t p = pixels[i];
        if (fourColour) {  // mappixel
            int32_t best = kNoError;
            for (uint32_t e = 0; e < 4; ++e) {
                int32_t d = RgbDistance(p, pal[e]);
                if (d < best) best = d, index[i] = e;
            }
        } else if (A(p) < 128) {  // mappixeltransparent
            index[i] = 3;
        } else {
            int32_t best = ArgbDistance(p, pal[3]);
            index[i] = 3;
            for (uint32_t e = 0; e < 3; ++e) {
                int32_t d = ArgbDistance(p, pal[e]);
                if (d < best) best = d, index[i] = e;
            }
        }
    }
    const bool cmpr = flags & kCmpr;
    if (cmpr) {
        out[0] = uint8_t(c0 >> 8), out[1] = uint8_t(c0), out[2] = uint8_t(c1 >> 8), out[3] = uint8_t(c1);
    } else {
        out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
    }
    for (int y = 0; y < 4; ++y) {
        uint32_t row = 0;
        for (int x = 0; x < 4; ++x) row |= index[y * 4 + x] << (cmpr ? 6 - 2 * x : 2 * x);
        out[4 + y] = uint8_t(row);
    }
}

int32_t qe_dxt1(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality) {
    return EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags,
                       quality, Alpha::None, true, false);
}
int32_t qe_dxt3(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality) {
    return EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags,
                       quality, Alpha::Explicit, true, false);
}
int32_t qe_dxt5(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality) {
    return EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags,
                       quality, Alpha::Interpolated, true, false);
}
void qe_dxt3a(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags) {
    EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags, 0,
                Alpha::Explicit, false, false);
}
void qe_dxt5a(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags) {
    EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags, 0,
                Alpha::Interpolated, false, false);
}
void qe_dxn(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags) {
    EncodeStrip(static_cast<uint8_t*>(dest), static_cast<const uint8_t*>(source), stride, count, flags, 0,
                Alpha::None, false, true);
}

int32_t wii_dxt1(void* dest, const void* source, int32_t stride, int32_t count, int32_t quality) {
    // 2 x 2 blocks make one 32-byte CMPR tile, so the image must be a whole number of tiles wide.
    if (stride <= 0 || stride % 32 != 0) return -1;
    const int32_t e = stride / 16;
    uint8_t* out = static_cast<uint8_t*>(dest);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint32_t block[16] = {};
    uint32_t pixels[16];
    uint8_t* last = nullptr;
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* tile = src + std::ptrdiff_t(i) * 64;
        for (int p = 0; p < 16; ++p)
            pixels[p] = uint32_t(tile[2 * p]) << 24 | uint32_t(tile[2 * p + 1]) << 16 |
                        uint32_t(tile[32 + 2 * p]) << 8 | tile[33 + 2 * p];
        uint8_t* at = out + std::ptrdiff_t((i / 2) % (e / 2)) * 32 + (i % 2) * 8 + ((i / e) % 2) * 16 +
                      std::ptrdiff_t(i / (2 * e)) * e * 16;
        if (last && std::memcmp(pixels, block, sizeof block) == 0) {
            std::memcpy(at, last, 8);
        } else {
            std::memcpy(block, pixels, sizeof block);
            uint32_t c0 = 0, c1 = 0;
            int32_t n = 0;
            AddError(&total, findendpoints(pixels, &c0, &c1, &n, kCmpr, quality));
            mapblock(pixels, at, c0, c1, n, kCmpr);
        }
        last = at;
    }
    return Saturate(total);
}

int32_t wiidxt(void* dest, const void* source, int32_t stride, int32_t count, uint32_t flags, int32_t quality) {
    const uint32_t selector = flags & kSelectorMask;
    if (selector == kDxt1 && (flags & kCmpr)) return wii_dxt1(dest, source, stride, count, quality);
    const uint32_t f = flags & ~kCmpr;  // CMPR order only exists for the DXT1 form
    switch (selector) {
    case kDxt1: return qe_dxt1(dest, source, stride, count, f, quality);
    case kDxt3: return qe_dxt3(dest, source, stride, count, f, quality);
    case kDxt5: return qe_dxt5(dest, source, stride, count, f, quality);
    case kDxt3Alpha: qe_dxt3a(dest, source, stride, count, f); return 0;
    case kDxt5Alpha: qe_dxt5a(dest, source, stride, count, f); return 0;
    case kDxn: qe_dxn(dest, source, stride, count, f); return 0;
    default: return -1;
    }
}

}  // namespace qe::dxt
