#include "tools/movie/Vp6Encoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "tools/movie/Vp6Tables.h"
#include "vp6/Vp6.h"

namespace corvalo::tools::movie {

namespace b = vp6bits;

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }
uint8_t Clamp8(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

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

// Bits of one decision with probability p (of a zero) out of 256.
double Bits(uint32_t p, bool bit) { return -std::log2((bit ? 256.0 - p : double(p)) / 256.0); }

// The value a 7-bit model update carries.
uint8_t SevenBitValue(uint32_t v) { return uint8_t(v ? 2 * v : 1); }

// Probability slots of the coefficient partition: the DC models by plane and node, the DC
// context models they derive (nodes 0 to 4), the AC models by plane, previous token, band and
// node, and the zero-run models by group and node. Fixed probabilities follow them.
constexpr uint32_t kDcSlots = 0, kDcContextSlots = 22, kAcSlots = 52, kRunSlots = 448, kSlots = 476;
constexpr uint32_t kFixed = 512;  // kFixed + p: probability p
constexpr uint32_t DcSlot(uint32_t pt, uint32_t node) { return kDcSlots + pt * 11 + node; }
constexpr uint32_t DcContextSlot(uint32_t pt, uint32_t ctx, uint32_t node) {
    return kDcContextSlots + (pt * 3 + ctx) * 5 + node;
}
constexpr uint32_t AcSlot(uint32_t pt, uint32_t ct, uint32_t band, uint32_t node) {
    return kAcSlots + ((pt * 3 + ct) * 6 + band) * 11 + node;
}
constexpr uint32_t RunSlot(uint32_t group, uint32_t node) { return kRunSlots + group * 14 + node; }

uint8_t DcContextProbability(uint8_t dc, uint32_t ctx, uint32_t node) {
    const b::DcWeight& w = b::kDcContextWeights[ctx][node];
    return uint8_t(std::clamp(((dc * w.weight + 128) >> 8) + w.offset, 1, 255));
}

struct Decision {
    uint16_t slot;
    bool bit;
};

// The decisions that code `value` with a tree, each slot turned into a decision slot.
template <typename SlotOf>
bool TreePath(const b::TreeEntry* tree, uint32_t at, uint32_t value, SlotOf slotOf, std::vector<Decision>& out) {
    const b::TreeEntry& e = tree[at];
    if (e.jump == 0) return e.slotOrValue == value;
    out.push_back({uint16_t(slotOf(e.slotOrValue)), false});
    if (TreePath(tree, at + 1, value, slotOf, out)) return true;
    out.back().bit = true;
    if (TreePath(tree, at + e.jump, value, slotOf, out)) return true;
    out.pop_back();
    return false;
}

// One block's tokens: `scan` holds its levels in scan order, the DC already less its prediction.
void TokeniseBlock(std::vector<Decision>& out, const int32_t scan[64], uint32_t pt, uint32_t ctx) {
    int last = -1;
    for (int i = 0; i < 64; ++i)
        if (scan[i]) last = i;
    uint32_t ct = 1;  // the kind of the previous token: 0 a zero, 1 a one, 2 larger
    auto slotA = [&](uint32_t i, uint32_t node) {
        return i == 0 ? (node < 5 ? DcContextSlot(pt, ctx, node) : DcSlot(pt, node))
                      : AcSlot(pt, ct, b::kBandOfIndex[i], node);
    };
    auto slotB = [&](uint32_t i, uint32_t node) { return i == 0 ? DcSlot(pt, node) : AcSlot(pt, ct, b::kBandOfIndex[i], node); };
    auto emit = [&](uint32_t slot, bool bit) { out.push_back({uint16_t(slot), bit}); };
    uint32_t i = 0;
    while (i < 64) {
        const bool noEndCheck = i > 1 && ct == 0;  // a zero run always ends at a coefficient
        if (i > 0 && int(i) > last) {
            emit(slotA(i, 0), false);
            emit(slotA(i, 1), false);  // end of block
            break;
        }
        const int32_t v = scan[i];
        uint32_t run = 1;
        if (v != 0) {
            if (!noEndCheck) emit(slotA(i, 0), true);
            const int32_t a = std::abs(v);
            if (a == 1) {
                emit(slotA(i, 2), false);
            } else {
                emit(slotA(i, 2), true);
                if (a <= 4) {
                    emit(slotA(i, 3), false);
                    emit(slotA(i, 4), a > 2);
                    if (a > 2) emit(slotB(i, 5), a == 4);
                } else {
                    emit(slotA(i, 3), true);
                    uint32_t c = 0;
                    while (c + 1 < 6 && a >= b::kCategoryBase[c + 1]) ++c;
                    TreePath(b::kCategoryTree, 0, c, [&](uint32_t s) { return slotB(i, s); }, out);
                    const uint32_t extra = uint32_t(a - b::kCategoryBase[c]);
                    for (int bit = b::kCategoryBits[c] - 1; bit >= 0; --bit)
                        emit(kFixed + b::kCategoryBitProbability[c][bit], (extra >> bit) & 1);
                }
            }
            emit(kFixed + 128, v < 0);
            ct = a == 1 ? 1 : 2;
        } else {
            if (!noEndCheck) emit(slotA(i, 0), false);
            if (i > 0) {
                emit(slotA(i, 1), true);  // not the end: a run of zeros up to the next coefficient
                while (scan[i + run] == 0) ++run;
                const uint32_t group = i >= 6 ? 1 : 0;
                auto runSlot = [&](uint32_t s) { return RunSlot(group, s); };
                if (run <= 8) {
                    TreePath(b::kRunTree, 0, run, runSlot, out);
                } else {
                    TreePath(b::kRunTree, 0, 0, runSlot, out);
                    for (uint32_t bit = 0; bit < 6; ++bit) emit(RunSlot(group, 8 + bit), ((run - 9) >> bit) & 1);
                }
            }
            ct = 0;
        }
        i += run;
    }
}

// The orthonormal 8x8 transform's basis.
const std::array<std::array<double, 8>, 8>& Basis() {
    static const auto basis = [] {
        std::array<std::array<double, 8>, 8> m{};
        for (int k = 0; k < 8; ++k)
            for (int n = 0; n < 8; ++n)
                m[k][n] = (k == 0 ? std::sqrt(1.0 / 8) : std::sqrt(2.0 / 8)) * std::cos((2 * n + 1) * k * M_PI / 16);
        return m;
    }();
    return basis;
}

void ForwardTransform(const int32_t in[64], double out[64]) {
    const auto& m = Basis();
    double rows[64];
    for (int y = 0; y < 8; ++y)
        for (int u = 0; u < 8; ++u) {
            double s = 0;
            for (int x = 0; x < 8; ++x) s += in[y * 8 + x] * m[u][x];
            rows[y * 8 + u] = s;
        }
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double s = 0;
            for (int y = 0; y < 8; ++y) s += rows[y * 8 + u] * m[v][y];
            out[v * 8 + u] = s;
        }
}

// The macroblock-type probabilities of the context in which no neighbour has a non-zero vector
// (context 1, as in every frame we write), after the last type: [last][0] that the type repeats,
// [last][1..9] the tree's.
struct TypeModel {
    uint8_t p[10][10];
};
TypeModel MakeTypeModel() {
    TypeModel m{};
    const auto& s = b::kDefaultTypeStatistics[1];
    int weight[10];
    for (int t = 0; t < 10; ++t) weight[t] = 100 * s[t][1];
    for (int last = 0; last < 10; ++last) {
        int w[10];
        std::copy(weight, weight + 10, w);
        w[last] = 0;  // the same type is coded by the first decision
        m.p[last][0] = uint8_t(255 - 255 * s[last][0] / (1 + s[last][0] + s[last][1]));
        const int w02 = w[0] + w[2], w34 = w[3] + w[4], w0234 = w02 + w34, w17 = w[1] + w[7];
        const int w56 = w[5] + w[6], w89 = w[8] + w[9], w5689 = w56 + w89, w156789 = w17 + w5689;
        m.p[last][1] = uint8_t(1 + 255 * w0234 / (1 + w0234 + w156789));
        m.p[last][2] = uint8_t(1 + 255 * w02 / (1 + w0234));
        m.p[last][3] = uint8_t(1 + 255 * w17 / (1 + w156789));
        m.p[last][4] = uint8_t(1 + 255 * w[0] / (1 + w02));
        m.p[last][5] = uint8_t(1 + 255 * w[3] / (1 + w34));
        m.p[last][6] = uint8_t(1 + 255 * w[1] / (1 + w17));
        m.p[last][7] = uint8_t(1 + 255 * w56 / (1 + w5689));
        m.p[last][8] = uint8_t(1 + 255 * w[5] / (1 + w56));
        m.p[last][9] = uint8_t(1 + 255 * w[8] / (1 + w89));
    }
    return m;
}

constexpr uint32_t kTypeInterZero = 0, kTypeIntra = 1, kTypeGoldenZero = 5;
constexpr int kRefCurrent = 0, kRefPrevious = 1, kRefGolden = 2;

struct BlockDc {
    int ref = -1;  // none
    int32_t dc = 0;
    bool coded = false;  // a non-zero DC residual
};

}  // namespace

Vp6Encoder::Vp6Encoder(uint32_t width, uint32_t height, uint32_t quantiser) {
    if (width == 0 || height == 0 || width > vp6::kMaxSide || height > vp6::kMaxSide || quantiser > kMaxQuantiser)
        return;
    mValid = true;
    mWidth = width;
    mHeight = height;
    mIndex = kMaxQuantiser - quantiser;
    mMbCols = (width + 15) / 16;
    mMbRows = (height + 15) / 16;
    mPlanes[0].assign(size_t(mMbCols) * mMbRows * 256, 0);
    mPlanes[1].assign(size_t(mMbCols) * mMbRows * 64, 0);
    mPlanes[2].assign(size_t(mMbCols) * mMbRows * 64, 0);
    for (int p = 0; p < 3; ++p) mGolden[p] = mPlanes[p];
}

bool Vp6Encoder::SetFormat(uint32_t version, bool advanced) {
    if (mStarted || version < 6 || version > 8) return false;
    mVersion = version;
    mAdvanced = advanced;
    return true;
}

YuvPicture Vp6Encoder::Reconstruction() const {
    YuvPicture p;
    if (!mValid) return p;
    p.width = mWidth;
    p.height = mHeight;
    const uint32_t w16 = mMbCols * 16, h16 = mMbRows * 16, cw = p.ChromaWidth(), ch = p.ChromaHeight();
    for (uint32_t y = 0; y < mHeight; ++y) {
        const uint8_t* row = mPlanes[0].data() + size_t(h16 - 1 - y) * w16;
        p.y.insert(p.y.end(), row, row + mWidth);
    }
    for (uint32_t y = 0; y < ch; ++y) {
        const size_t at = size_t(h16 / 2 - 1 - y) * (w16 / 2);
        p.u.insert(p.u.end(), mPlanes[1].begin() + long(at), mPlanes[1].begin() + long(at + cw));
        p.v.insert(p.v.end(), mPlanes[2].begin() + long(at), mPlanes[2].begin() + long(at + cw));
    }
    return p;
}

std::vector<uint8_t> Vp6Encoder::Encode(const YuvPicture& picture, bool keyFrame, bool refreshGolden) {
    const uint32_t w = mWidth, h = mHeight, cw = picture.ChromaWidth(), ch = picture.ChromaHeight();
    if (!mValid || picture.width != w || picture.height != h || picture.y.size() != size_t(w) * h ||
        picture.u.size() != size_t(cw) * ch || picture.v.size() != picture.u.size())
        return {};
    const bool key = keyFrame || !mStarted;
    mStarted = true;
    const uint32_t w16 = mMbCols * 16, h16 = mMbRows * 16;
    const uint32_t planeWidth[3] = {w16, w16 / 2, w16 / 2};

    // The source in coding order: bottom row first, the edges repeated past the picture.
    std::vector<uint8_t> source[3];
    source[0].resize(mPlanes[0].size());
    for (uint32_t r = 0; r < h16; ++r)
        for (uint32_t x = 0; x < w16; ++x)
            source[0][size_t(r) * w16 + x] = picture.y[size_t(std::min(h16 - 1 - r, h - 1)) * w + std::min(x, w - 1)];
    for (int p = 1; p < 3; ++p) {
        const std::vector<uint8_t>& from = p == 1 ? picture.u : picture.v;
        source[p].resize(mPlanes[p].size());
        for (uint32_t r = 0; r < h16 / 2; ++r)
            for (uint32_t x = 0; x < w16 / 2; ++x)
                source[p][size_t(r) * (w16 / 2) + x] =
                    from[size_t(std::min(h16 / 2 - 1 - r, ch - 1)) * cw + std::min(x, cw - 1)];
    }
    const std::vector<uint8_t> previous[3] = {mPlanes[0], mPlanes[1], mPlanes[2]};

    if (key) std::copy(&b::kDefaultZeroRun[0][0], &b::kDefaultZeroRun[0][0] + 28, &mRunModel[0][0]);
    // The scan: index 0 the DC, then the positions of each band in turn.
    uint8_t scanPosition[64];
    {
        uint32_t n = 1;
        scanPosition[0] = 0;
        for (uint32_t band = 0; band < 16; ++band)
            for (uint32_t pos = 1; pos < 64; ++pos)
                if (b::kDefaultScanBand[pos] == band) scanPosition[n++] = uint8_t(pos);
    }
    const int32_t dcStep = b::kDcStep[mIndex], acStep = b::kAcStep[mIndex];

    struct {
        std::vector<Decision> coefficients;  // the second partition's decisions
        std::vector<uint8_t> types;          // of each macroblock of an inter frame
    } coder;
    std::vector<BlockDc> above[3] = {std::vector<BlockDc>(mMbCols * 2), std::vector<BlockDc>(mMbCols),
                                     std::vector<BlockDc>(mMbCols)};
    int32_t lastDc[3][3] = {{0, 0, 0}, {128, 0, 0}, {128, 0, 0}};  // by plane and reference
    mIntraCount = 0;
    mGoldenCount = 0;
    for (uint32_t my = 0; my < mMbRows; ++my) {
        BlockDc left[4];  // luma top and bottom, U, V
        for (uint32_t mx = 0; mx < mMbCols; ++mx) {
            // Prediction at a zero vector from the previous or the golden picture against a fresh
            // picture, by the luma's absolute error.
            uint32_t type = kTypeIntra;
            if (!key) {
                int64_t previousCost = 0, goldenCost = 256, intraCost = 512;
                for (uint32_t blk = 0; blk < 4; ++blk) {
                    const uint32_t x0 = mx * 16 + (blk & 1) * 8, y0 = my * 16 + (blk >> 1) * 8;
                    int32_t sum = 0;
                    for (uint32_t y = 0; y < 8; ++y)
                        for (uint32_t x = 0; x < 8; ++x) sum += source[0][size_t(y0 + y) * w16 + x0 + x];
                    const int32_t mean = (sum + 32) / 64;
                    for (uint32_t y = 0; y < 8; ++y)
                        for (uint32_t x = 0; x < 8; ++x) {
                            const size_t at = size_t(y0 + y) * w16 + x0 + x;
                            previousCost += std::abs(int(source[0][at]) - int(previous[0][at]));
                            goldenCost += std::abs(int(source[0][at]) - int(mGolden[0][at]));
                            intraCost += std::abs(int(source[0][at]) - mean);
                        }
                }
                type = previousCost <= goldenCost && previousCost <= intraCost ? kTypeInterZero
                       : goldenCost <= intraCost                               ? kTypeGoldenZero
                                                                               : kTypeIntra;
                coder.types.push_back(uint8_t(type));
            }
            const bool intra = type == kTypeIntra;
            mIntraCount += intra ? 1 : 0;
            mGoldenCount += type == kTypeGoldenZero ? 1 : 0;
            const int ref = intra ? kRefCurrent : type == kTypeGoldenZero ? kRefGolden : kRefPrevious;
            const std::vector<uint8_t>* reference = type == kTypeGoldenZero ? mGolden : previous;
            for (uint32_t blk = 0; blk < 6; ++blk) {
                const uint32_t p = blk < 4 ? 0 : blk - 3;
                const uint32_t x0 = blk < 4 ? mx * 16 + (blk & 1) * 8 : mx * 8;
                const uint32_t y0 = blk < 4 ? my * 16 + (blk >> 1) * 8 : my * 8;
                const uint32_t stride = planeWidth[p];
                int32_t residual[64];
                for (uint32_t y = 0; y < 8; ++y)
                    for (uint32_t x = 0; x < 8; ++x) {
                        const size_t at = size_t(y0 + y) * stride + x0 + x;
                        residual[y * 8 + x] = int32_t(source[p][at]) - (intra ? 128 : int32_t(reference[p][at]));
                    }
                double transformed[64];
                ForwardTransform(residual, transformed);
                int32_t levels[64];
                const int32_t dcLimit = std::min<int32_t>(b::kLargestMagnitude, 32767 / (4 * dcStep));
                const int32_t acLimit = std::min<int32_t>(b::kLargestMagnitude, 32767 / (4 * acStep));
                for (int k = 0; k < 64; ++k) {
                    const int32_t step = k == 0 ? dcStep : acStep, limit = k == 0 ? dcLimit : acLimit;
                    levels[k] = std::clamp(int32_t(std::lround(transformed[k] / step)), -limit, limit);
                }

                // The DC against its neighbours' of the same reference.
                BlockDc& l = left[blk < 4 ? blk >> 1 : blk - 2];
                BlockDc& a = above[p][blk < 4 ? mx * 2 + (blk & 1) : mx];
                int32_t predicted = 0, count = 0;
                if (l.ref == ref) predicted += l.dc, ++count;
                if (a.ref == ref) predicted += a.dc, ++count;
                if (count == 0) predicted = lastDc[p][ref];
                if (count == 2) predicted /= 2;
                const int32_t dcResidual = std::clamp(levels[0] - predicted, -b::kLargestMagnitude, b::kLargestMagnitude);
                levels[0] = std::clamp(predicted + dcResidual, -dcLimit, dcLimit);
                const int32_t codedResidual = levels[0] - predicted;
                const uint32_t ctx = uint32_t(l.coded) + uint32_t(a.coded);

                int32_t scan[64];
                scan[0] = codedResidual;
                bool acOnly = true;
                for (int i = 1; i < 64; ++i) {
                    scan[i] = levels[b::kZigzag[scanPosition[i]]];
                    if (scan[i]) acOnly = false;
                }
                TokeniseBlock(coder.coefficients, scan, p == 0 ? 0 : 1, ctx);
                l = a = BlockDc{ref, levels[0], codedResidual != 0};
                lastDc[p][ref] = levels[0];

                // What the decoder puts back.
                int32_t coefficients[64], pixels[64];
                for (int k = 0; k < 64; ++k) coefficients[k] = levels[k] * 4 * (k == 0 ? dcStep : acStep);
                const bool dcOnly = acOnly && !intra;
                if (!dcOnly) b::InverseTransform(coefficients, pixels);
                for (uint32_t y = 0; y < 8; ++y)
                    for (uint32_t x = 0; x < 8; ++x) {
                        const size_t at = size_t(y0 + y) * stride + x0 + x;
                        const int32_t change = dcOnly ? (coefficients[0] + 15) >> 5 : pixels[y * 8 + x];
                        mPlanes[p][at] = Clamp8((intra ? 128 : int32_t(reference[p][at])) + change);
                    }
            }
        }
    }

    if (key || refreshGolden)
        for (int p = 0; p < 3; ++p) mGolden[p] = mPlanes[p];

    // The models: each entry sent when that saves more than it costs.
    std::vector<uint32_t> zeros(kSlots), ones(kSlots);
    for (const Decision& d : coder.coefficients)
        if (d.slot < kSlots) ++(d.bit ? ones : zeros)[d.slot];
    auto directCost = [&](uint32_t slot, uint8_t prob) {
        return zeros[slot] * Bits(prob, false) + ones[slot] * Bits(prob, true);
    };
    BoolEncoder head;
    uint8_t lastSent[11];
    std::fill(lastSent, lastSent + 11, b::kNotSentYet);
    // Sends entry `value` (kept as it is, or as the last sent for its node in a key frame) when an
    // update pays, by the cost of the entry over its decisions.
    auto choose = [&](uint8_t& value, uint8_t updateProbability, bool keyRule, uint32_t node, auto cost) {
        const uint8_t kept = keyRule ? lastSent[node] : value;
        uint32_t best = 0;
        double bestCost = std::numeric_limits<double>::infinity();
        for (uint32_t v = 0; v < 128; ++v) {
            const double c = cost(SevenBitValue(v));
            if (c < bestCost) bestCost = c, best = v;
        }
        const double keepBits = Bits(updateProbability, false) + cost(kept);
        const double sendBits = Bits(updateProbability, true) + 7 + bestCost;
        if (sendBits < keepBits) {
            head.Write(updateProbability, true);
            head.WriteBits(best, 7);
            value = SevenBitValue(best);
            if (node < 11) lastSent[node] = value;
        } else {
            head.Write(updateProbability, false);
            value = kept;
        }
    };

    if (key) {
        head.WriteBits(0, 2);  // scaling mode
        if (mAdvanced) {
            head.Write(128, false);  // no filter of block copies: neither the adaptive one
            head.Write(128, false);  // nor the bicubic one
            if (mVersion > 7) head.WriteBits(0, 4);  // the filter selection
        }
        head.Write(128, false);  // boolean-coded coefficients
    } else {
        head.Write(128, refreshGolden);  // whether this picture becomes the golden one
        if (mAdvanced) {
            head.Write(128, false);                    // no deblocking of block copies
            if (mVersion > 7) head.Write(128, false);  // the key frame's filter information holds
        }
        head.Write(128, false);  // boolean-coded coefficients
        for (int ctx = 0; ctx < 3; ++ctx) {
            head.Write(b::kTypePresetFlag, false);
            head.Write(b::kTypeChangesFlag, false);
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 2; ++k) head.Write(b::kVectorFlagUpdate[c][k], false);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 7; ++k) head.Write(b::kShortVectorUpdate[c][k], false);
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 8; ++k) head.Write(b::kLongVectorUpdate[c][k], false);
    }
    for (uint32_t pt = 0; pt < 2; ++pt)
        for (uint32_t node = 0; node < 11; ++node)
            choose(mDcModel[pt][node], b::kDcUpdate[pt][node], key, node, [&](uint8_t prob) {
                double c = directCost(DcSlot(pt, node), prob);
                if (node < 5)
                    for (uint32_t ctx = 0; ctx < 3; ++ctx)
                        c += directCost(DcContextSlot(pt, ctx, node), DcContextProbability(prob, ctx, node));
                return c;
            });
    head.Write(128, false);  // the scan stays
    for (uint32_t g = 0; g < 2; ++g)
        for (uint32_t node = 0; node < 14; ++node)
            choose(mRunModel[g][node], b::kZeroRunUpdate[g][node], false, 11,
                   [&](uint8_t prob) { return directCost(RunSlot(g, node), prob); });
    for (uint32_t ct = 0; ct < 3; ++ct)
        for (uint32_t pt = 0; pt < 2; ++pt)
            for (uint32_t band = 0; band < 6; ++band)
                for (uint32_t node = 0; node < 11; ++node)
                    choose(mAcModel[pt][ct][band][node], b::kAcUpdate[ct][pt][band][node], key, node,
                           [&](uint8_t prob) { return directCost(AcSlot(pt, ct, band, node), prob); });

    if (!key) {
        static const TypeModel types = MakeTypeModel();
        uint32_t last = kTypeInterZero;
        std::vector<Decision> path;
        for (uint8_t t : coder.types) {
            const uint8_t* p = types.p[last];
            head.Write(p[0], t == last);
            if (t != last) {
                path.clear();
                TreePath(b::kTypeTree, 0, t, [](uint32_t s) { return s; }, path);
                for (const Decision& d : path) head.Write(p[d.slot], d.bit);
            }
            last = t;
        }
    }

    uint8_t probability[kSlots];
    for (uint32_t pt = 0; pt < 2; ++pt) {
        for (uint32_t node = 0; node < 11; ++node) probability[DcSlot(pt, node)] = mDcModel[pt][node];
        for (uint32_t ctx = 0; ctx < 3; ++ctx)
            for (uint32_t node = 0; node < 5; ++node)
                probability[DcContextSlot(pt, ctx, node)] = DcContextProbability(mDcModel[pt][node], ctx, node);
        for (uint32_t ct = 0; ct < 3; ++ct)
            for (uint32_t band = 0; band < 6; ++band)
                for (uint32_t node = 0; node < 11; ++node)
                    probability[AcSlot(pt, ct, band, node)] = mAcModel[pt][ct][band][node];
    }
    for (uint32_t g = 0; g < 2; ++g)
        for (uint32_t node = 0; node < 14; ++node) probability[RunSlot(g, node)] = mRunModel[g][node];
    BoolEncoder body;
    for (const Decision& d : coder.coefficients)
        body.Write(d.slot < kSlots ? probability[d.slot] : uint8_t(d.slot - kFixed), d.bit);

    const std::vector<uint8_t> first = head.Finish(), second = body.Finish();
    std::vector<uint8_t> out;
    // The frame type, the quantiser and the second partition's flag; a key frame's version and
    // profile; the second partition's offset; a key frame's size in macroblocks.
    out.push_back(uint8_t((key ? 0 : 0x80) | mIndex << 1 | 1));
    if (key) out.push_back(uint8_t(mVersion << 3 | (mAdvanced ? 6 : 0)));
    const size_t offset = out.size() + 2 + (key ? 4 : 0) + first.size();
    if (offset > 0xFFFF) return {};
    out.push_back(uint8_t(offset >> 8));
    out.push_back(uint8_t(offset));
    if (key) out.insert(out.end(), {uint8_t(mMbRows), uint8_t(mMbCols), uint8_t(mMbRows), uint8_t(mMbCols)});
    out.insert(out.end(), first.begin(), first.end());
    out.insert(out.end(), second.begin(), second.end());
    return out;
}

std::vector<uint8_t> EncodeVp6KeyFrame(const YuvPicture& picture, uint32_t quantiser) {
    Vp6Encoder encoder(picture.width, picture.height, quantiser);
    return encoder.Valid() ? encoder.Encode(picture, true) : std::vector<uint8_t>{};
}

EncodedMovie EncodeVp6Movie(const std::vector<YuvPicture>& pictures, uint32_t quantiser, uint32_t keyInterval) {
    EncodedMovie movie;
    if (pictures.empty()) return movie;
    Vp6Encoder encoder(pictures[0].width, pictures[0].height, quantiser);
    for (size_t n = 0; n < pictures.size(); ++n) {
        const bool key = n == 0 || (keyInterval && n % keyInterval == 0);
        movie.frames.push_back(encoder.Valid() ? encoder.Encode(pictures[n], key) : std::vector<uint8_t>{});
        movie.keyFrames.push_back(key);
    }
    return movie;
}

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


tpl::Image MovingSquare(uint32_t width, uint32_t height, uint32_t frame, uint32_t step) {
    tpl::Image image{width, height, std::vector<uint32_t>(size_t(width) * height)};
    const uint32_t side = std::max(1u, height / 4);
    const uint32_t spanX = width > side ? width - side : 1, spanY = height > side ? height - side : 1;
    const uint32_t left = (20 + frame * step) % spanX, top = (10 + frame * step / 2) % spanY;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool inside = x >= left && x < left + side && y >= top && y < top + side;
            const uint32_t grey = 60 + x * 120 / width;
            image.rgba[size_t(y) * width + x] = inside ? 0xF0A020FF : grey << 24 | grey << 16 | (grey + 20) << 8 | 0xFF;
        }
    return image;
}

tpl::Image MoviePicture(const std::string& pattern, uint32_t width, uint32_t height, uint32_t frame) {
    if (pattern == "square") return MovingSquare(width, height, frame);
    return pattern == "gradient" ? Gradient(width, height, frame * 4) : ColourBars(width, height, frame * 4);
}

double Psnr(const uint8_t* a, const uint8_t* b, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; ++i) sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    if (sum == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

namespace vp6bits {

namespace {
constexpr int64_t kC1 = 64277, kC2 = 60547, kC3 = 54491, kC4 = 46341, kC5 = 36410, kC6 = 25080, kC7 = 12785;

int32_t Mul(int64_t c, int32_t x) { return int32_t((c * x) >> 16); }

// One 8-point pass over in[0], in[step], ... into out likewise; the first pass's values are
// kept in 16 bits between the passes.
void Pass(const int32_t* in, int32_t* out, int step, bool narrow) {
    const int32_t x0 = in[0], x1 = in[step], x2 = in[2 * step], x3 = in[3 * step];
    const int32_t x4 = in[4 * step], x5 = in[5 * step], x6 = in[6 * step], x7 = in[7 * step];
    const int32_t even0 = Mul(kC4, x0 + x4), even1 = Mul(kC4, x0 - x4);
    const int32_t even2 = Mul(kC2, x2) + Mul(kC6, x6), even3 = Mul(kC6, x2) - Mul(kC2, x6);
    const int32_t odd0 = Mul(kC1, x1) + Mul(kC7, x7), odd1 = Mul(kC7, x1) - Mul(kC1, x7);
    const int32_t odd2 = Mul(kC3, x3) + Mul(kC5, x5), odd3 = Mul(kC3, x5) - Mul(kC5, x3);
    const int32_t oddSum = odd0 + odd2, oddDiff = Mul(kC4, odd0 - odd2);
    const int32_t oddSum2 = odd1 + odd3, oddDiff2 = Mul(kC4, odd1 - odd3);
    const int32_t a = even0 + even2, d = even0 - even2;
    const int32_t bPlus = even1 + oddDiff, bMinus = even1 - oddDiff;
    const int32_t c1 = oddDiff2 + even3, c2 = oddDiff2 - even3;
    auto s16 = [narrow](int32_t v) { return narrow ? int32_t(int16_t(v)) : v; };
    out[0] = s16(a + oddSum);
    out[7 * step] = s16(a - oddSum);
    out[step] = s16(bPlus + c1);
    out[2 * step] = s16(bPlus - c1);
    out[3 * step] = s16(d + oddSum2);
    out[4 * step] = s16(d - oddSum2);
    out[5 * step] = s16(bMinus + c2);
    out[6 * step] = s16(bMinus - c2);
}
}  // namespace

void InverseTransform(const int32_t in[64], int32_t out[64]) {
    int32_t rows[64], columns[64];
    for (int r = 0; r < 8; ++r) Pass(in + 8 * r, rows + 8 * r, 1, true);
    for (int c = 0; c < 8; ++c) Pass(rows + c, columns + c, 8, false);
    for (int i = 0; i < 64; ++i) out[i] = (columns[i] + 8) >> 4;
}

}  // namespace vp6bits

}  // namespace corvalo::tools::movie
