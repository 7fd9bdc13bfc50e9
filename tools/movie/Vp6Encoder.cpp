#include "tools/movie/Vp6Encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "vp6/Vp6.h"
#include "vp6/Vp6Format.h"

namespace corvalo::tools::movie {

namespace f = vp6::format;

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

// The boolean entropy coder the decoder reverses, with carries propagated into the bytes out.
class BoolEncoder {
public:
    void Write(uint8_t probability, bool bit) {
        const uint32_t split = 1 + (((mRange - 1) * probability) >> 8);
        if (bit) {
            mBottom += split;
            mRange -= split;
        } else {
            mRange = split;
        }
        while (mRange < 128) {
            mRange <<= 1;
            if (mBottom & (1u << 31)) Carry();
            mBottom <<= 1;
            if (!--mBitCount) {
                mOut.push_back(uint8_t(mBottom >> 24));
                mBottom &= (1u << 24) - 1;
                mBitCount = 8;
            }
        }
    }
    void WriteBits(uint32_t value, uint32_t n) {
        while (n--) Write(128, (value >> n) & 1);
    }
    std::vector<uint8_t> Finish() {
        for (int i = 0; i < 32; ++i) Write(128, false);
        return std::move(mOut);
    }

private:
    void Carry() {
        for (size_t i = mOut.size(); i-- > 0;) {
            if (mOut[i] != 255) {
                ++mOut[i];
                return;
            }
            mOut[i] = 0;
        }
    }
    std::vector<uint8_t> mOut;
    uint32_t mRange = 255;
    uint32_t mBottom = 0;
    int mBitCount = 24;
};

constexpr uint16_t kRaw = 0xFFFF;  // a bit at probability one half
struct Decision {
    uint16_t slot;
    bool bit;
};

class Tokens {
public:
    void Emit(uint16_t slot, bool bit) { mDecisions.push_back({slot, bit}); }
    void Raw(uint32_t value, uint32_t n) {
        while (n--) Emit(kRaw, (value >> n) & 1);
    }
    void End(uint32_t slot) { Emit(uint16_t(slot), false); }
    void Value(uint32_t s, int32_t v, bool noEnd) {
        if (!noEnd) Emit(uint16_t(s), true);
        if (v == 0) return Emit(uint16_t(s + 1), false);
        Emit(uint16_t(s + 1), true);
        const int32_t a = v < 0 ? -v : v;
        if (a == 1) {
            Emit(uint16_t(s + 2), false);
        } else {
            Emit(uint16_t(s + 2), true);
            if (a <= 4) {
                Emit(uint16_t(s + 3), false);
                Emit(uint16_t(s + 4), a != 2);
                if (a != 2) Emit(uint16_t(s + 5), a == 4);
            } else {
                Emit(uint16_t(s + 3), true);
                uint32_t c = 0;
                while (c + 1 < f::kCategories.size() && a >= f::kCategories[c + 1].base) ++c;
                if (c < 2) {
                    Emit(uint16_t(s + 6), false);
                    Emit(uint16_t(s + 7), c == 1);
                } else if (c < 4) {
                    Emit(uint16_t(s + 6), true);
                    Emit(uint16_t(s + 8), false);
                    Emit(uint16_t(s + 9), c == 3);
                } else {
                    Emit(uint16_t(s + 6), true);
                    Emit(uint16_t(s + 8), true);
                    Emit(uint16_t(s + 10), c == 5);
                }
                Raw(uint32_t(a - f::kCategories[c].base), f::kCategories[c].extraBits);
            }
        }
        Emit(kRaw, v < 0);
    }
    const std::vector<Decision>& Decisions() const { return mDecisions; }

private:
    std::vector<Decision> mDecisions;
};

uint32_t SizeContext(int32_t v) { return v == 0 ? 0 : (v == 1 || v == -1) ? 1 : 2; }

struct PlaneState {
    const std::vector<uint8_t>* pixels;
    uint32_t width, height;  // of the source plane
    uint32_t blocksX;
    std::vector<int32_t> dc;
    std::vector<uint8_t> coded;
};

std::array<std::array<double, 8>, 8> Basis() {
    std::array<std::array<double, 8>, 8> b{};
    for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 8; ++n)
            b[k][n] = (k == 0 ? std::sqrt(1.0 / 8) : std::sqrt(2.0 / 8)) * std::cos((2 * n + 1) * k * M_PI / 16);
    return b;
}

void EncodeBlock(Tokens& t, PlaneState& plane, uint32_t planeIndex, uint32_t bx, uint32_t by, uint32_t q) {
    static const auto basis = Basis();
    double block[64];
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // Past the picture the edge repeats.
            const uint32_t sx = std::min(bx * 8 + x, plane.width - 1), sy = std::min(by * 8 + y, plane.height - 1);
            block[y * 8 + x] = double((*plane.pixels)[size_t(sy) * plane.width + sx]) - 128.0;
        }
    int32_t levels[64];
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) sum += block[y * 8 + x] * basis[u][x] * basis[v][y];
            const double step = (u == 0 && v == 0) ? f::DcStep(q) : f::AcStep(q);
            levels[v * 8 + u] = int32_t(std::lround(4.0 * sum / step));
        }

    const uint32_t i = by * plane.blocksX + bx;
    const bool hasLeft = bx > 0, hasUp = by > 0;
    const uint32_t context = (hasLeft ? plane.coded[i - 1] : 0) + (hasUp ? plane.coded[i - plane.blocksX] : 0);
    const int32_t left = hasLeft ? plane.dc[i - 1] : 0, up = hasUp ? plane.dc[i - plane.blocksX] : 0;
    const int32_t predicted = hasLeft && hasUp ? (left + up) / 2 : hasLeft ? left : up;
    const int32_t residual = std::clamp(levels[0] - predicted, -f::kMaxTokenValue, f::kMaxTokenValue);
    levels[0] = predicted + residual;
    const uint32_t p = planeIndex == 0 ? 0 : 1;
    t.Value(f::DcSlot(p, context), residual, true);

    int last = 0;
    for (int pos = 1; pos < 64; ++pos) {
        int32_t& l = levels[f::kZigzag[pos]];
        l = std::clamp(l, -f::kMaxTokenValue, f::kMaxTokenValue);
        if (l) last = pos;
    }
    uint32_t previous = SizeContext(residual);
    bool any = levels[0] != 0;
    for (int pos = 1; pos <= last; ++pos) {
        const int32_t l = levels[f::kZigzag[pos]];
        t.Value(f::AcSlot(p, f::Band(uint32_t(pos)), previous), l, pos > 1 && previous == 0);
        any = any || l != 0;
        previous = SizeContext(l);
    }
    if (last < 63) t.End(f::AcSlot(p, f::Band(uint32_t(last + 1)), previous));
    plane.dc[i] = levels[0];
    plane.coded[i] = any ? 1 : 0;
}

}  // namespace

YuvPicture RgbToYuv(const tpl::Image& image) {
    YuvPicture p;
    p.width = image.width;
    p.height = image.height;
    const uint32_t w = image.width, h = image.height;
    p.y.resize(size_t(w) * h);
    p.u.resize(size_t(p.ChromaWidth()) * p.ChromaHeight());
    p.v.resize(p.u.size());
    auto rgb = [&](uint32_t x, uint32_t y, int c) {
        return double((image.rgba[size_t(std::min(y, h - 1)) * w + std::min(x, w - 1)] >> (24 - 8 * c)) & 0xFF);
    };
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            p.y[size_t(y) * w + x] = Clamp8(16 + 0.257 * rgb(x, y, 0) + 0.504 * rgb(x, y, 1) + 0.098 * rgb(x, y, 2));
    for (uint32_t y = 0; y < p.ChromaHeight(); ++y)
        for (uint32_t x = 0; x < p.ChromaWidth(); ++x) {
            double r = 0, g = 0, b = 0;
            for (uint32_t k = 0; k < 4; ++k) {
                r += rgb(2 * x + (k & 1), 2 * y + k / 2, 0) / 4;
                g += rgb(2 * x + (k & 1), 2 * y + k / 2, 1) / 4;
                b += rgb(2 * x + (k & 1), 2 * y + k / 2, 2) / 4;
            }
            p.u[size_t(y) * p.ChromaWidth() + x] = Clamp8(128 - 0.148 * r - 0.291 * g + 0.439 * b);
            p.v[size_t(y) * p.ChromaWidth() + x] = Clamp8(128 + 0.439 * r - 0.368 * g - 0.071 * b);
        }
    return p;
}

tpl::Image YuvToRgb(const YuvPicture& p) {
    tpl::Image image;
    image.width = p.width;
    image.height = p.height;
    image.rgba.resize(size_t(p.width) * p.height);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const double l = 1.164 * (p.y[size_t(y) * p.width + x] - 16.0);
            const size_t c = size_t(y / 2) * p.ChromaWidth() + x / 2;
            const double cb = p.u[c] - 128.0, cr = p.v[c] - 128.0;
            const uint32_t r = Clamp8(l + 1.596 * cr), g = Clamp8(l - 0.392 * cb - 0.813 * cr), b = Clamp8(l + 2.017 * cb);
            image.rgba[size_t(y) * p.width + x] = r << 24 | g << 16 | b << 8 | 0xFF;
        }
    return image;
}

tpl::Image ColourBars(uint32_t width, uint32_t height, uint32_t shift) {
    static constexpr uint32_t kBars[8] = {0xFFFFFFFF, 0xFFFF00FF, 0x00FFFFFF, 0x00FF00FF,
                                          0xFF00FFFF, 0xFF0000FF, 0x0000FFFF, 0x000000FF};
    tpl::Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.rgba[size_t(y) * width + x] = kBars[((x + width - shift % width) % width) * 8 / width];
    return image;
}

tpl::Image Gradient(uint32_t width, uint32_t height, uint32_t phase) {
    tpl::Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t grey = (x + y + phase) * 255 / (width + height) & 0xFF;
            const uint32_t red = x * 255 / width, blue = y * 255 / height;
            image.rgba[size_t(y) * width + x] = (red + grey) / 2 << 24 | grey << 16 | (blue + grey) / 2 << 8 | 0xFF;
        }
    return image;
}

tpl::Image MoviePicture(const std::string& pattern, uint32_t width, uint32_t height, uint32_t frame) {
    return pattern == "gradient" ? Gradient(width, height, frame * 4) : ColourBars(width, height, frame * 4);
}

std::vector<uint8_t> EncodeVp6KeyFrame(const YuvPicture& picture, uint32_t q) {
    const uint32_t w = picture.width, h = picture.height;
    if (w == 0 || h == 0 || w > vp6::kMaxSide || h > vp6::kMaxSide || q > f::kMaxQuantiser) return {};
    const uint32_t mbCols = (w + 15) / 16, mbRows = (h + 15) / 16;
    PlaneState planes[3] = {
        {&picture.y, w, h, mbCols * 2, std::vector<int32_t>(size_t(mbCols) * mbRows * 4), std::vector<uint8_t>(size_t(mbCols) * mbRows * 4)},
        {&picture.u, picture.ChromaWidth(), picture.ChromaHeight(), mbCols, std::vector<int32_t>(size_t(mbCols) * mbRows), std::vector<uint8_t>(size_t(mbCols) * mbRows)},
        {&picture.v, picture.ChromaWidth(), picture.ChromaHeight(), mbCols, std::vector<int32_t>(size_t(mbCols) * mbRows), std::vector<uint8_t>(size_t(mbCols) * mbRows)},
    };
    Tokens tokens;
    for (uint32_t my = 0; my < mbRows; ++my)
        for (uint32_t mx = 0; mx < mbCols; ++mx) {
            for (uint32_t b = 0; b < 4; ++b) EncodeBlock(tokens, planes[0], 0, mx * 2 + (b & 1), my * 2 + b / 2, q);
            EncodeBlock(tokens, planes[1], 1, mx, my, q);
            EncodeBlock(tokens, planes[2], 2, mx, my, q);
        }

    // Each slot's probability from how often its branch went to zero; 7 bits are sent.
    std::vector<uint32_t> zeros(f::kSlots), total(f::kSlots);
    for (const Decision& d : tokens.Decisions())
        if (d.slot != kRaw) {
            ++total[d.slot];
            zeros[d.slot] += d.bit ? 0 : 1;
        }
    std::vector<uint8_t> probability(f::kSlots, f::kDefaultProbability);
    BoolEncoder e;
    for (uint32_t s = 0; s < f::kSlots; ++s) {
        const bool update = total[s] >= 8;
        e.Write(f::kUpdateProbability, update);
        if (!update) continue;
        const uint32_t p = std::clamp<uint32_t>((zeros[s] * 256 + total[s] / 2) / total[s], 2, 255);
        e.WriteBits(p >> 1, 7);
        probability[s] = uint8_t((p >> 1) << 1);
    }
    for (const Decision& d : tokens.Decisions()) e.Write(d.slot == kRaw ? 128 : probability[d.slot], d.bit);

    std::vector<uint8_t> out{uint8_t(q << 1), uint8_t(f::kVersion << 3), uint8_t(mbRows), uint8_t(mbCols),
                             uint8_t(mbRows), uint8_t(mbCols)};
    const std::vector<uint8_t> coded = e.Finish();
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

}  // namespace corvalo::tools::movie
