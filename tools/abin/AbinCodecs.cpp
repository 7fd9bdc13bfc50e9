#include "tools/abin/AbinCodecs.h"

#include <algorithm>
#include <cmath>

#include "tools/abin/AbinBytes.h"

namespace corvalo::tools::abin {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr float kPi = 3.14159265358979323846f;
using namespace bytes;

// The part's body after its first word: data size, codec header and stream offsets (from the
// part's start), the weights, then the codec header and the stream.
Part Assemble(const KeyedPart& p, const Bytes& header, const Bytes& stream) {
    Part part;
    part.hierarchyPart = p.hierarchyPart;
    part.nbBones = p.nbBones;
    Bytes& b = part.body;
    Put32(b, uint32_t(stream.size()));
    Put32(b, 0), Put32(b, 0);
    for (float w : p.weights) PutF(b, w);
    PadTo(b, 4);
    Set32(b, 4, uint32_t(b.size() + 4));
    b.insert(b.end(), header.begin(), header.end());
    PadTo(b, 4);
    Set32(b, 8, uint32_t(b.size() + 4));
    b.insert(b.end(), stream.begin(), stream.end());
    PadTo(b, 4);
    return part;
}

const KeyBone& Key(const KeyedPart& p, uint32_t frame, uint32_t bone) {
    return p.keys[size_t(std::min(frame, p.nbFrames - 1)) * p.nbBones + bone];
}

}  // namespace

uint32_t PackRotation32(const float in[4]) {
    float q[4] = {in[0], in[1], in[2], in[3]};
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (n > 0.0f)
        for (float& c : q) c /= n;
    if (q[3] < 0.0f)
        for (float& c : q) c = -c;
    const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (len <= 0.0f) return 0;
    const float phi = std::atan2(q[1], q[0]);
    const float theta = std::asin(std::clamp(q[2] / len, -1.0f, 1.0f));
    const uint32_t a = uint32_t(std::lround((phi + kPi) * 2047.0f / (2.0f * kPi))) & 0x7FF;
    const uint32_t b = uint32_t(std::clamp(std::lround((theta + 0.5f * kPi) * 1023.0f / kPi), 0l, 1023l));
    const uint32_t c = uint32_t(std::clamp(std::lround(len * 2047.0f), 0l, 2047l));
    return (a << 21) | (b << 11) | c;
}

KeyedPart FromSparseKeys(uint32_t hierarchyPart, uint32_t firstBone, uint32_t nbBones, uint32_t nbFrames,
                         const std::vector<SparseKey>& keys) {
    KeyedPart p;
    p.hierarchyPart = hierarchyPart, p.firstBone = firstBone, p.nbBones = nbBones, p.nbFrames = nbFrames;
    p.keys.assign(size_t(nbBones) * nbFrames, KeyBone());
    for (uint32_t b = 0; b < nbBones; ++b) {
        std::vector<SparseKey> own;
        for (const SparseKey& k : keys)
            if (k.bone == b) own.push_back(k);
        std::stable_sort(own.begin(), own.end(), [](const SparseKey& x, const SparseKey& y) { return x.frame < y.frame; });
        if (own.empty()) continue;
        for (uint32_t f = 0; f < nbFrames; ++f) {
            size_t next = 0;
            while (next < own.size() && own[next].frame < f) ++next;
            KeyBone& out = p.keys[size_t(f) * nbBones + b];
            if (next == 0 || next == own.size() || own[next].frame == f) {
                out = own[std::min(next, own.size() - 1)].value;
                continue;
            }
            const KeyBone &a = own[next - 1].value, &z = own[next].value;
            const float t = float(f - own[next - 1].frame) / float(own[next].frame - own[next - 1].frame);
            float dot = 0.0f;
            for (int i = 0; i < 4; ++i) dot += a.quat[i] * z.quat[i];
            const float sign = dot < 0.0f ? -1.0f : 1.0f;
            float len = 0.0f;
            for (int i = 0; i < 4; ++i) {
                out.quat[i] = a.quat[i] + (sign * z.quat[i] - a.quat[i]) * t;
                len += out.quat[i] * out.quat[i];
            }
            len = std::sqrt(len);
            for (int i = 0; i < 4; ++i) out.quat[i] = len > 0.0f ? out.quat[i] / len : (i == 3 ? 1.0f : 0.0f);
            for (int i = 0; i < 3; ++i) {
                out.scale[i] = a.scale[i] + (z.scale[i] - a.scale[i]) * t;
                out.trans[i] = a.trans[i] + (z.trans[i] - a.trans[i]) * t;
            }
        }
    }
    return p;
}

Part EncodeRD(const KeyedPart& p, const RDOptions& o) {
    Bytes header;
    const uint32_t maskWords = 2;
    const uint32_t n = std::min(p.nbBones, 64u);
    const uint32_t all[2] = {n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u, n > 32 ? (n >= 64 ? 0xFFFFFFFFu : (1u << (n - 32)) - 1u) : 0u};
    for (int channel = 0; channel < 3; ++channel)
        for (uint32_t w = 0; w < maskWords; ++w) Put32(header, channel == 0 && !o.withScale ? 0u : all[w]);
    uint32_t stride = 0;
    for (uint32_t l = 0; l < n; ++l) {
        stride += o.withScale ? 12 : 0;
        stride += o.packedRotations ? 4 : 16;
        stride += o.packedTranslations && p.firstBone + l != 0 ? 6 : 12;
    }
    Put16(header, uint16_t(stride));
    header.push_back(uint8_t(n - 1));
    header.push_back(o.packedTranslations ? 1 : 0);
    header.push_back(o.packedRotations ? 1 : 0);

    Bytes stream;
    for (uint32_t f = 0; f < p.nbFrames; ++f) {
        for (uint32_t l = 0; l < n; ++l) {
            const KeyBone& k = Key(p, f, l);
            if (o.withScale)
                for (float v : k.scale) PutF(stream, v);
            if (o.packedRotations) Put32(stream, PackRotation32(k.quat));
            else
                for (float v : k.quat) PutF(stream, v);
            if (o.packedTranslations && p.firstBone + l != 0) {
                for (float v : k.trans) Put16(stream, uint16_t(int16_t(std::clamp(std::lround(v * 8191.0f), -32767l, 32767l))));
            } else {
                for (float v : k.trans) PutF(stream, v);
            }
        }
    }
    return Assemble(p, header, stream);
}

namespace {

// The decoder's quantisation step for table q, coefficient k, part range m (same float order).
float QuantStep(uint32_t q, uint32_t k, float m) {
    float s = 1.0f;
    for (uint32_t i = 0; i < q; ++i) s += 0.2f;
    const float q0 = s * std::log(float(k + 2)) / 32768.0f;
    return q0 * (m * m) + m / 32768.0f;
}

class BitWriter {
public:
    explicit BitWriter(Bytes& out) : mOut(out) {}
    void Put(uint32_t value, uint32_t bits) {
        for (uint32_t i = 0; i < bits; ++i) {
            if (mBit == 0) mOut.push_back(0);
            if ((value >> i) & 1) mOut.back() |= uint8_t(1u << mBit);
            mBit = (mBit + 1) & 7;
        }
    }

private:
    Bytes& mOut;
    uint32_t mBit = 0;
};

constexpr uint32_t kMaxMagnitudeBits = 14;  // keeps every read inside the reader's refilled bits

uint32_t BitsFor(uint32_t v) {
    uint32_t b = 0;
    while (v >> b) ++b;
    return b;
}

}  // namespace

Part EncodeVBR(const KeyedPart& p) {
    struct Type {
        uint32_t size;
        std::vector<std::vector<float>> values;  // per entry: frames x size
        std::vector<bool> constant;
        float min = 0.0f, max = 1.0f;
    };
    const uint32_t frames = p.nbFrames, bones = p.nbBones;
    Type types[3] = {{3, {}, {}}, {4, {}, {}}, {3, {}, {}}};
    for (uint32_t t = 0; t < 3; ++t) {
        Type& ty = types[t];
        ty.values.assign(bones, {});
        float lo = INFINITY, hi = -INFINITY;
        for (uint32_t b = 0; b < bones; ++b) {
            for (uint32_t f = 0; f < frames; ++f) {
                const KeyBone& k = Key(p, f, b);
                const float* src = t == 0 ? k.scale : t == 1 ? k.quat : k.trans;
                for (uint32_t c = 0; c < ty.size; ++c) {
                    ty.values[b].push_back(src[c]);
                    lo = std::min(lo, src[c]), hi = std::max(hi, src[c]);
                }
            }
        }
        ty.min = lo, ty.max = hi > lo ? hi : lo + 1.0f;
    }

    // Constant entries go to the palette (normalised values), at most 255 of them.
    std::vector<float> palette;
    auto paletteIndex = [&](float v) -> int {
        for (size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == v) return int(i);
        if (palette.size() == 255) return -1;
        palette.push_back(v);
        return int(palette.size() - 1);
    };
    Bytes constBytes;
    for (Type& ty : types) {
        ty.constant.assign(bones, false);
        for (uint32_t b = 0; b < bones; ++b) {
            const std::vector<float>& v = ty.values[b];
            bool same = true;
            for (uint32_t f = 1; f < frames && same; ++f)
                for (uint32_t c = 0; c < ty.size; ++c) same = same && v[f * ty.size + c] == v[c];
            if (!same) continue;
            Bytes indices;
            for (uint32_t c = 0; c < ty.size && same; ++c) {
                const int i = paletteIndex((v[c] - ty.min) / (ty.max - ty.min));
                same = i >= 0;
                indices.push_back(uint8_t(i));
            }
            if (!same) continue;
            ty.constant[b] = true;
            constBytes.insert(constBytes.end(), indices.begin(), indices.end());
        }
    }

    // The entry map: alternating runs, varying first, over all types in order.
    Bytes map;
    bool anyConstant = false, state = false;
    uint32_t run = 0;
    for (const Type& ty : types)
        for (uint32_t b = 0; b < bones; ++b) {
            anyConstant = anyConstant || ty.constant[b];
            if (ty.constant[b] != state) {
                map.push_back(uint8_t(run)), state = !state, run = 0;
            }
            if (run == 255) map.push_back(255), map.push_back(0), run = 0;
            ++run;
        }
    map.push_back(uint8_t(run));
    if (!anyConstant) map.clear();

    // Varying scalar tracks, normalised and centred, and their per-block transforms.
    struct Track {
        uint32_t type;
        std::vector<float> x;
    };
    std::vector<Track> tracks;
    for (uint32_t t = 0; t < 3; ++t)
        for (uint32_t b = 0; b < bones; ++b) {
            if (types[t].constant[b]) continue;
            for (uint32_t c = 0; c < types[t].size; ++c) {
                Track tr{t, {}};
                for (uint32_t f = 0; f < frames; ++f)
                    tr.x.push_back((types[t].values[b][f * types[t].size + c] - types[t].min) / (types[t].max - types[t].min) - 0.5f);
                tracks.push_back(std::move(tr));
            }
        }
    const uint32_t blocks = (frames + 7) / 8, F = uint32_t(tracks.size());
    std::vector<float> dct(size_t(blocks) * F * 8);
    float dmin = 0.0f, dmax = 0.0f;
    for (uint32_t blk = 0; blk < blocks; ++blk)
        for (uint32_t s = 0; s < F; ++s)
            for (uint32_t k = 0; k < 8; ++k) {
                double sum = 0.0;
                for (uint32_t pos = 0; pos < 8; ++pos) {
                    const uint32_t f = std::min(blk * 8 + pos, frames - 1);
                    sum += double(tracks[s].x[f]) * std::cos(double(kPi) * k * (pos + 0.5) / 8.0);
                }
                const float c = float(sum);
                dct[(size_t(blk) * F + s) * 8 + k] = c;
                dmin = std::min(dmin, c), dmax = std::max(dmax, c);
            }
    if (dmax - dmin == 0.0f) dmax = 1.0f;
    const float m = std::max(std::fabs(dmin), std::fabs(dmax));

    // Per block and type the finest table whose coefficients fit; widths from the largest.
    std::vector<uint8_t> tableIds(size_t(blocks) * 3, 0);
    std::vector<int32_t> coefs(dct.size());
    for (uint32_t blk = 0; blk < blocks; ++blk)
        for (uint32_t t = 0; t < 3; ++t)
            for (uint32_t q = 0; q < 256; ++q) {
                bool fits = true;
                for (uint32_t s = 0; s < F; ++s) {
                    if (tracks[s].type != t) continue;
                    for (uint32_t k = 0; k < 8; ++k) {
                        const size_t i = (size_t(blk) * F + s) * 8 + k;
                        coefs[i] = int32_t(std::lround(dct[i] / QuantStep(q, k, m)));
                        fits = fits && uint32_t(std::abs(coefs[i])) < (1u << kMaxMagnitudeBits);
                    }
                }
                tableIds[blk * 3 + t] = uint8_t(q);
                if (fits) break;
            }
    Bytes widths(size_t(F) * 4, 0);
    std::vector<uint32_t> width(size_t(F) * 8, 0);
    for (uint32_t s = 0; s < F; ++s)
        for (uint32_t k = 0; k < 8; ++k) {
            uint32_t bits = 0;
            for (uint32_t blk = 0; blk < blocks; ++blk)
                bits = std::max(bits, BitsFor(uint32_t(std::abs(coefs[(size_t(blk) * F + s) * 8 + k]))));
            width[s * 8 + k] = std::min(bits, kMaxMagnitudeBits);
            widths[4 * s + k / 2] |= uint8_t(width[s * 8 + k] << (4 * (k & 1)));
        }

    Bytes stream = constBytes;
    stream.insert(stream.end(), map.begin(), map.end());
    stream.insert(stream.end(), widths.begin(), widths.end());
    std::vector<uint16_t> blockSizes;
    for (uint32_t blk = 0; blk < blocks; ++blk) {
        Bytes block(tableIds.begin() + blk * 3, tableIds.begin() + blk * 3 + 3);
        if (F > 0) {
            BitWriter bw(block);
            for (uint32_t s = 0; s < F; ++s)
                for (uint32_t k = 0; k < 8; ++k) {
                    const uint32_t w = width[s * 8 + k];
                    if (w == 0) continue;
                    const int32_t c = coefs[(size_t(blk) * F + s) * 8 + k];
                    if (c == 0) {
                        bw.Put(0, 1);
                        continue;
                    }
                    bw.Put(1, 1);
                    bw.Put(c > 0 ? 1 : 0, 1);
                    bw.Put(uint32_t(std::abs(c)), w);
                }
        }
        blockSizes.push_back(uint16_t(block.size()));
        stream.insert(stream.end(), block.begin(), block.end());
    }

    Bytes header;
    Put16(header, uint16_t(map.size()));
    Put16(header, uint16_t(frames));
    PutF(header, dmin), PutF(header, dmax);
    header.push_back(3), header.push_back(uint8_t(palette.size())), header.push_back(0), header.push_back(0);
    for (float v : palette) PutF(header, v);
    for (uint16_t s : blockSizes) Put16(header, s);
    PadTo(header, 16);
    for (const Type& ty : types) {
        uint16_t varying = 0, constant = 0;
        for (uint32_t b = 0; b < bones; ++b) ty.constant[b] ? ++constant : ++varying;
        Put16(header, varying), Put16(header, constant);
        PutF(header, ty.min), PutF(header, ty.max);
        header.push_back(uint8_t(ty.size)), header.push_back(0), header.push_back(0), header.push_back(0);
    }
    return Assemble(p, header, stream);
}

}  // namespace corvalo::tools::abin
