#include "zt/audio/core/decoders/mpegcommon/Layer3Core.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "zt/audio/core/decoders/mpegcommon/Layer3Tables.h"

namespace zt::audio::core::layer3 {

const int32_t kSampleRates[9] = {44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Scale-factor band boundaries per rate row. Rows 6 and 7 (11025, 12000 Hz) use the 16000 Hz row.
struct BandTable {
    int16_t l[23];
    int16_t s[14];
};
const BandTable kBands[9] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
};

// The movie decoder's rows 6 to 8 (11025, 12000, 8000 Hz). Rows 6 and 7 run to line 580 (long)
// and 3 x 194 = 582 (short): every loop over bands stops at line 575.
const BandTable kMovieBands25[3] = {
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 580},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 164, 194}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 580},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 164, 194}},
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 168}},
};

const BandTable& BandsFor(const GranuleFormat& format, const CoreOptions& options) {
    if (options.movieBandRows && format.rateRow >= 6) return kMovieBands25[format.rateRow - 6];
    return kBands[format.rateRow];
}

int32_t Line(int32_t i) { return std::min<int32_t>(i, kGranuleSamples); }

const uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
const uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                              {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// MPEG-2 scale-factor counts: [table][block kind: long, short, mixed][part].
const uint8_t kLsfBands[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},       {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
const float kAliasC[8] = {-0.6f, -0.535f, -0.33f, -0.185f, -0.095f, -0.041f, -0.0142f, -0.0037f};

// The 4/3 law fitted by a line per octave, rows from 8192-16383 down to 32-63.
const float kFitted[9][2] = {{-71694.5f, 28.9105f}, {-28452.0f, 22.9463f}, {-11291.2f, 18.2125f},
                             {-4480.91f, 14.4553f}, {-1778.25f, 11.4731f}, {-705.698f, 9.10624f},
                             {-334.532f, 7.65322f}, {-132.438f, 6.06935f}, {-52.3025f, 4.80926f}};

// Half the synthesis window's prototype (x 65536; it is symmetric about entry 256).
const int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   -213,   -218,   -222,   -225,   -227,   -228,
    -228,   -227,   -224,   -221,   -215,   -208,   -200,   -189,   -177,   -163,   -146,   -127,   -106,   -83,
    -57,    -29,    2,      36,     72,     111,    153,    197,    244,    294,    347,    401,    459,    519,
    581,    645,    711,    779,    848,    919,    991,    1064,   1137,   1210,   1283,   1356,   1428,   1498,
    1567,   1634,   1698,   1759,   1817,   1870,   1919,   1962,   2001,   2032,   2057,   2075,   2085,   2087,
    2080,   2063,   2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  -6574,  -5959,  -5288,  -4561,
    -3776,  -2935,  -2037,  -1082,  -70,    998,    2122,   3300,   4533,   5818,   7154,   8540,   9975,   11455,
    12980,  14548,  16155,  17799,  19478,  21189,  22929,  24694,  26482,  28289,  30112,  31947,  33791,  35640,
    37489,  39336,  41176,  43006,  44821,  46617,  48390,  50137,  51853,  53534,  55178,  56778,  58333,  59838,
    61289,  62684,  64019,  65290,  66494,  67629,  68692,  69679,  70590,  71420,  72169,  72835,  73415,  73908,
    74313,  74630,  74856,  74992,  75038};

// Decoding trees built once from the code tables: node pairs, a leaf holds value | 0x8000.
struct HuffTree {
    std::array<uint16_t, 1024> nodes{};  // [2 * node + bit]
    uint32_t used = 1;
    void Insert(uint32_t code, uint32_t len, uint16_t value) {
        uint32_t node = 0;
        for (uint32_t i = 0; i < len; ++i) {
            const uint32_t bit = (code >> (len - 1 - i)) & 1;
            uint16_t& next = nodes[2 * node + bit];
            if (i + 1 == len) {
                next = uint16_t(0x8000 | value);
            } else {
                if (next == 0) next = uint16_t(used++);
                node = next;
            }
        }
    }
};

struct Tables {
    HuffTree big[32];
    HuffTree count1[2];
    float pow43[8207];          // exact |v|^(4/3) for every magnitude a line can have
    float window[512];          // the synthesis window, x 32768 for output in the 16-bit range
    float synthCos[64][32];
    float imdctLong[4][36];     // window shapes by block type (2 holds the short window in 0-11)
    float imdctCos36[36][18];
    float imdctCos12[12][6];
    float aliasCs[8], aliasCa[8];
    float tan12[7][2];          // MPEG-1 intensity: left and right factors for positions 0-6
    float lsfIs[2][32][2];      // MPEG-2 intensity by scale bit and position

    Tables() {
        for (uint32_t t = 0; t < 32; ++t) {
            const HuffmanCodeTable& table = kBigValueTables[t];
            if (!table.width || (t > 16 && t != 24 && table.codes == kBigValueTables[t - 1].codes)) continue;
            for (uint32_t i = 0; i < uint32_t(table.width) * table.width; ++i)
                big[t].Insert(table.codes[i], table.lengths[i], uint16_t((i / table.width) << 4 | (i % table.width)));
        }
        for (uint32_t t = 17; t < 32; ++t)
            if (t != 24) big[t] = big[t < 24 ? 16 : 24];
        for (uint32_t t = 0; t < 2; ++t)
            for (uint32_t i = 0; i < 16; ++i) count1[t].Insert(kCount1Tables[t].codes[i], kCount1Tables[t].lengths[i], uint16_t(i));
        for (uint32_t v = 0; v < 8207; ++v) pow43[v] = float(std::pow(double(v), 4.0 / 3.0));
        for (uint32_t i = 0; i < 512; ++i) {
            const int32_t p = kWindowHalf[i <= 256 ? i : 512 - i];
            const double sign = ((i / 64) & 1) ? -1.0 : 1.0;
            window[i] = float(sign * p / 65536.0 * 32768.0);
        }
        for (uint32_t i = 0; i < 64; ++i)
            for (uint32_t k = 0; k < 32; ++k) synthCos[i][k] = float(std::cos((16.0 + i) * (2.0 * k + 1) * kPi / 64.0));
        for (uint32_t i = 0; i < 36; ++i) {
            const float sine = float(std::sin(kPi / 36.0 * (i + 0.5)));
            imdctLong[0][i] = sine;
            imdctLong[1][i] = i < 18 ? sine : i < 24 ? 1.0f : i < 30 ? float(std::sin(kPi / 12.0 * (i - 18 + 0.5))) : 0.0f;
            imdctLong[3][i] = i < 6 ? 0.0f : i < 12 ? float(std::sin(kPi / 12.0 * (i - 6 + 0.5))) : i < 18 ? 1.0f : sine;
            imdctLong[2][i] = i < 12 ? float(std::sin(kPi / 12.0 * (i + 0.5))) : 0.0f;
            for (uint32_t k = 0; k < 18; ++k)
                imdctCos36[i][k] = float(std::cos(kPi / 72.0 * (2.0 * i + 1 + 18) * (2.0 * k + 1)));
        }
        for (uint32_t i = 0; i < 12; ++i)
            for (uint32_t k = 0; k < 6; ++k) imdctCos12[i][k] = float(std::cos(kPi / 24.0 * (2.0 * i + 1 + 6) * (2.0 * k + 1)));
        for (uint32_t i = 0; i < 8; ++i) {
            const double c = kAliasC[i];
            aliasCs[i] = float(1.0 / std::sqrt(1.0 + c * c));
            aliasCa[i] = float(c / std::sqrt(1.0 + c * c));
        }
        for (uint32_t i = 0; i < 7; ++i) {
            if (i == 6) {
                tan12[i][0] = 1.0f;
                tan12[i][1] = 0.0f;
                continue;
            }
            const double r = std::tan(i * kPi / 12.0);
            tan12[i][0] = float(r / (1.0 + r));
            tan12[i][1] = float(1.0 / (1.0 + r));
        }
        for (uint32_t scale = 0; scale < 2; ++scale) {
            const double io = std::pow(2.0, -0.25 * (1.0 + scale));
            for (uint32_t pos = 0; pos < 32; ++pos) {
                if (pos == 0) {
                    lsfIs[scale][pos][0] = lsfIs[scale][pos][1] = 1.0f;
                } else if (pos & 1) {
                    lsfIs[scale][pos][0] = float(std::pow(io, (pos + 1) / 2.0));
                    lsfIs[scale][pos][1] = 1.0f;
                } else {
                    lsfIs[scale][pos][0] = 1.0f;
                    lsfIs[scale][pos][1] = float(std::pow(io, pos / 2.0));
                }
            }
        }
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

uint32_t DecodeTree(const HuffTree& tree, BitReader& bits) {
    uint32_t node = 0;
    for (uint32_t depth = 0; depth < 20; ++depth) {
        const uint16_t next = tree.nodes[2 * node + bits.Get1()];
        if (next & 0x8000) return next & 0x7FFF;
        if (next == 0) return 0;  // cannot happen for the complete codes; stops a broken walk
        node = next;
    }
    return 0;
}

}  // namespace

float PowerOfFourThirds(uint32_t mag, bool exact) {
    mag = std::min<uint32_t>(mag, 8206);  // 15 + the widest escape
    if (mag < 32 || exact) return T().pow43[mag];
    const uint32_t row = std::min<uint32_t>(uint32_t(std::countl_zero(mag)) - 18, 8);
    return std::fma(kFitted[row][1], float(mag), kFitted[row][0]);
}

float SynthesisWindow(uint32_t i) { return T().window[i & 511]; }

uint32_t BitReader::GetBits(uint32_t n) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < n;) {
        if (mPos >= mBits) {
            const uint32_t missing = n - i;
            mPos += missing;  // past the end: zero bits, and the reader knows it overran
            return missing >= 32 ? 0 : value << missing;
        }
        const uint32_t bitInByte = uint32_t(mPos & 7);
        const uint32_t take = std::min(n - i, 8 - bitInByte);
        const uint32_t byte = mData[mPos >> 3];
        value = (value << take) | ((byte >> (8 - bitInByte - take)) & ((1u << take) - 1));
        mPos += take;
        i += take;
    }
    return value;
}

bool UnpackGranuleHeader(uint8_t byte, GranuleFormat* out) {
    const uint32_t version = byte >> 6;
    const uint32_t rate = (byte >> 4) & 3;
    if (version == 1 || rate == 3) return false;
    out->lsf = version != 3;
    out->mpeg25 = version == 0;
    out->rateRow = uint8_t(rate + (version == 3 ? 0 : version == 2 ? 3 : 6));
    out->mode = (byte >> 2) & 3;
    out->modeExt = byte & 3;
    out->channels = out->mode == 3 ? 1 : 2;
    return true;
}

bool ReadChannelSideInfo(BitReader& bits, bool lsf, ChannelSideInfo* s) {
    *s = ChannelSideInfo{};
    s->part2And3Length = uint16_t(bits.GetBits(12));
    s->bigValues = uint16_t(bits.GetBits(9));
    s->globalGain = uint8_t(bits.GetBits(8));
    s->scaleFacCompress = uint16_t(bits.GetBits(lsf ? 9 : 4));
    s->windowSwitchingFlag = uint8_t(bits.Get1());
    if (s->windowSwitchingFlag) {
        s->blockType = uint8_t(bits.GetBits(2));
        s->mixedBlockFlag = uint8_t(bits.Get1());
        s->tableSelect[0] = uint8_t(bits.GetBits(5));
        s->tableSelect[1] = uint8_t(bits.GetBits(5));
        for (uint8_t& g : s->subBlockGain) g = uint8_t(bits.GetBits(3));
        if (s->blockType == 0) return false;
        s->region0Count = (s->blockType == 2 && !s->mixedBlockFlag) ? 8 : 7;
        s->region1Count = 20 - s->region0Count;
    } else {
        for (uint8_t& t : s->tableSelect) t = uint8_t(bits.GetBits(5));
        s->region0Count = uint8_t(bits.GetBits(4));
        s->region1Count = uint8_t(bits.GetBits(3));
    }
    if (!lsf) s->preFlag = uint8_t(bits.Get1());
    s->scaleFacScale = uint8_t(bits.Get1());
    s->count1TableSelect = uint8_t(bits.Get1());
    if (s->bigValues > 288) return false;
    for (uint8_t t : s->tableSelect)
        if (t == 4 || t == 14) return false;
    return !bits.Overrun();
}

void CMpegLayer3Base::ClearSynthesis() {
    std::memset(mSynth, 0, sizeof(mSynth));
    mSynthOffset[0] = mSynthOffset[1] = 0;
}

void CMpegLayer3Base::ClearAll() {
    ClearSynthesis();
    std::memset(mOverlap, 0, sizeof(mOverlap));
    std::memset(mScaleFactors, 0, sizeof(mScaleFactors));
}

bool CMpegLayer3Base::ReadScaleFactors(BitReader& bits, const GranuleFormat& format, const ChannelSideInfo& side,
                                       const uint8_t scfsi[4], int32_t granule, int32_t channel, ScaleFactors* sf) {
    const bool shortBlocks = side.windowSwitchingFlag && side.blockType == 2;
    if (!format.lsf) {
        const uint32_t slen1 = kSlen[0][side.scaleFacCompress & 15];
        const uint32_t slen2 = kSlen[1][side.scaleFacCompress & 15];
        if (shortBlocks) {
            uint32_t sfb = 0;
            if (side.mixedBlockFlag) {
                for (; sfb < 8; ++sfb) sf->longBlock[sfb] = uint8_t(bits.GetBits(slen1));
                sfb = 3;
            }
            for (; sfb < 12; ++sfb)
                for (uint32_t w = 0; w < 3; ++w) sf->shortBlock[sfb][w] = uint8_t(bits.GetBits(sfb < 6 ? slen1 : slen2));
            for (uint32_t w = 0; w < 3; ++w) sf->shortBlock[12][w] = 0;
        } else {
            static const uint8_t kGroups[5] = {0, 6, 11, 16, 21};
            for (uint32_t g = 0; g < 4; ++g) {
                if (granule == 1 && scfsi[g]) continue;  // kept from granule 0
                for (uint32_t sfb = kGroups[g]; sfb < kGroups[g + 1]; ++sfb)
                    sf->longBlock[sfb] = uint8_t(bits.GetBits(g < 2 ? slen1 : slen2));
            }
            sf->longBlock[21] = sf->longBlock[22] = 0;
        }
        return !bits.Overrun();
    }

    // MPEG-2: the counts and lengths come from the 9-bit compress value.
    uint32_t slen[4] = {};
    uint32_t table;
    const bool intensity = channel == 1 && format.mode == 1 && (format.modeExt & 1);
    uint32_t c = side.scaleFacCompress;
    if (!intensity) {
        if (c < 400) {
            slen[0] = (c >> 4) / 5, slen[1] = (c >> 4) % 5, slen[2] = (c & 15) >> 2, slen[3] = c & 3;
            table = 0;
        } else if (c < 500) {
            c -= 400;
            slen[0] = (c >> 2) / 5, slen[1] = (c >> 2) % 5, slen[2] = c & 3;
            table = 1;
        } else {
            c -= 500;
            slen[0] = c / 3, slen[1] = c % 3;
            table = 2;
        }
    } else {
        c >>= 1;
        if (c < 180) {
            slen[0] = c / 36, slen[1] = (c % 36) / 6, slen[2] = (c % 36) % 6;
            table = 3;
        } else if (c < 244) {
            c -= 180;
            slen[0] = (c % 64) >> 4, slen[1] = (c % 16) >> 2, slen[2] = c % 4;
            table = 4;
        } else {
            c -= 244;
            slen[0] = c / 3, slen[1] = c % 3;
            table = 5;
        }
    }
    const uint32_t kind = shortBlocks ? (side.mixedBlockFlag ? 2 : 1) : 0;
    // The values in reading order, then spread over long bands, or bands x windows.
    uint8_t values[45] = {};
    uint8_t maxima[45] = {};
    uint32_t n = 0;
    for (uint32_t part = 0; part < 4; ++part)
        for (uint32_t i = 0; i < kLsfBands[table][kind][part] && n < 45; ++i, ++n) {
            values[n] = uint8_t(bits.GetBits(slen[part]));
            maxima[n] = uint8_t((1u << slen[part]) - 1);
        }
    std::memset(sf, 0, sizeof(*sf));
    uint32_t k = 0;
    if (kind == 0) {
        for (uint32_t sfb = 0; sfb < 21; ++sfb, ++k) sf->longBlock[sfb] = values[k], sf->longMax[sfb] = maxima[k];
    } else {
        uint32_t sfb = 0;
        if (kind == 2) {
            for (; sfb < 6; ++sfb, ++k) sf->longBlock[sfb] = values[k], sf->longMax[sfb] = maxima[k];
            sfb = 3;
        }
        for (; sfb < 12; ++sfb)
            for (uint32_t w = 0; w < 3; ++w, ++k) sf->shortBlock[sfb][w] = values[k], sf->shortMax[sfb] = maxima[k];
    }
    return !bits.Overrun();
}

bool CMpegLayer3Base::DecodeSpectrum(BitReader& bits, uint64_t end, const GranuleFormat& format,
                                     const ChannelSideInfo& side, float* xr) {
    const Tables& t = T();
    const BandTable& bands = BandsFor(format, mOptions);
    uint32_t region1, region2;
    if (side.windowSwitchingFlag && side.blockType == 2) {
        // Line 36 for MPEG-1 and MPEG-2. MPEG-2.5 encoders start region 1 at long band 6 of the
        // rate's row (8 for a mixed block): lines 72 and 108 at 8000 Hz, 36 and 54 at 11025 and
        // 12000 Hz.
        region1 = format.mpeg25 ? uint32_t(bands.l[side.mixedBlockFlag ? 8 : 6]) : 36u;
        region2 = 576;
    } else {
        // Corrupt counts can point past the 23-entry table: clamp to the spectrum's end.
        region1 = bands.l[std::min<uint32_t>(side.region0Count + 1u, 22)];
        region2 = bands.l[std::min<uint32_t>(side.region0Count + side.region1Count + 2u, 22)];
    }
    const uint32_t bigEnd = std::min<uint32_t>(2u * side.bigValues, 576);
    region1 = std::min(region1, bigEnd);
    region2 = std::min(region2, bigEnd);
    const float gain = float(std::pow(2.0, 0.25 * (int32_t(side.globalGain) - 210)));
    const bool exact = mOptions.exactPowerLaw;
    auto power = [exact](uint32_t mag) { return PowerOfFourThirds(mag, exact); };

    uint32_t i = 0;
    for (uint32_t region = 0; region < 3; ++region) {
        const uint32_t stop = region == 0 ? region1 : region == 1 ? region2 : bigEnd;
        const uint32_t tableIndex = side.tableSelect[region];
        const HuffmanCodeTable& table = kBigValueTables[tableIndex];
        for (; i < stop; i += 2) {
            uint32_t x = 0, y = 0;
            if (table.width) {
                const uint32_t v = DecodeTree(t.big[tableIndex], bits);
                x = v >> 4, y = v & 15;
                if (x == 15 && table.linbits) x += bits.GetBits(table.linbits);
                float fx = x ? power(x) * gain : 0.0f;
                if (x && bits.Get1()) fx = -fx;
                if (y == 15 && table.linbits) y += bits.GetBits(table.linbits);
                float fy = y ? power(y) * gain : 0.0f;
                if (y && bits.Get1()) fy = -fy;
                xr[i] = fx;
                xr[i + 1] = fy;
            } else {
                xr[i] = xr[i + 1] = 0.0f;
            }
        }
    }
    // Count-1 quadruples while the channel's bits last.
    const HuffTree& quad = t.count1[side.count1TableSelect];
    while (i < 576 && bits.Position() < end) {
        const uint64_t before = bits.Position();
        const uint32_t v = DecodeTree(quad, bits);
        float q[4];
        for (uint32_t k = 0; k < 4; ++k) {
            const bool set = (v >> (3 - k)) & 1;
            q[k] = set ? (bits.Get1() ? -gain : gain) : 0.0f;
        }
        if (bits.Position() > end) {  // the last quadruple ran past the channel's end: dropped
            bits.SetPosition(std::max(before, end));
            break;
        }
        for (uint32_t k = 0; k < 4 && i < 576; ++k) xr[i++] = q[k];
    }
    for (; i < 576; ++i) xr[i] = 0.0f;
    if (bits.Position() > end || end > bits.Size()) return false;
    bits.SetPosition(end);
    return true;
}

void CMpegLayer3Base::ApplyScaleFactors(const GranuleFormat& format, const ChannelSideInfo& side,
                                        const ScaleFactors& sf, float* xr) const {
    const BandTable& bands = BandsFor(format, mOptions);
    const double shift = 0.5 * (1 + side.scaleFacScale);
    if (side.windowSwitchingFlag && side.blockType == 2) {
        uint32_t sfbStart = 0;
        if (side.mixedBlockFlag) {
            const uint32_t longBands = format.rateRow < 3 ? 8 : 6;
            for (uint32_t sfb = 0; sfb < longBands; ++sfb) {
                const float f = float(std::pow(2.0, -shift * (sf.longBlock[sfb] + side.preFlag * kPretab[sfb])));
                if (f != 1.0f)
                    for (int32_t i = bands.l[sfb]; i < Line(bands.l[sfb + 1]); ++i) xr[i] *= f;
            }
            sfbStart = 3;
        }
        for (uint32_t sfb = sfbStart; sfb < 13; ++sfb) {
            const int32_t width = bands.s[sfb + 1] - bands.s[sfb];
            for (uint32_t w = 0; w < 3; ++w) {
                const float f = float(std::pow(2.0, -2.0 * side.subBlockGain[w] - shift * sf.shortBlock[sfb][w]));
                if (f == 1.0f) continue;
                const int32_t start = 3 * bands.s[sfb] + int32_t(w) * width;
                for (int32_t i = start; i < Line(start + width); ++i) xr[i] *= f;
            }
        }
        return;
    }
    for (uint32_t sfb = 0; sfb < 22; ++sfb) {
        const float f = float(std::pow(2.0, -shift * (sf.longBlock[sfb] + side.preFlag * kPretab[sfb])));
        if (f != 1.0f)
            for (int32_t i = bands.l[sfb]; i < Line(bands.l[sfb + 1]); ++i) xr[i] *= f;
    }
}

void CMpegLayer3Base::Stereo(const GranuleFormat& format, const ChannelSideInfo side[2], float* l, float* r) const {
    const bool ms = format.mode == 1 && (format.modeExt & 2);
    const bool intensity = format.mode == 1 && (format.modeExt & 1);
    if (!ms && !intensity) return;
    const Tables& t = T();
    const BandTable& bands = BandsFor(format, mOptions);
    const ScaleFactors& sf = mScaleFactors[1];
    // Which lines intensity covers, and the position that applies to each (-1: not intensity).
    int8_t position[576];
    std::fill(position, position + 576, int8_t(-1));
    if (intensity) {
        auto legal = [&](uint32_t value, uint32_t max) { return format.lsf ? value != max : value != 7; };
        const ChannelSideInfo& s = side[1];
        if (s.windowSwitchingFlag && s.blockType == 2) {
            const uint32_t firstShort = s.mixedBlockFlag ? 3 : 0;
            bool anyShortNonZero = false;
            for (uint32_t w = 0; w < 3; ++w) {
                // Bands of this window above its last band holding a non-zero right value.
                int32_t lastNonZero = -1;
                for (uint32_t sfb = firstShort; sfb < 13; ++sfb) {
                    const int32_t width = bands.s[sfb + 1] - bands.s[sfb];
                    const int32_t start = 3 * bands.s[sfb] + int32_t(w) * width;
                    for (int32_t i = start; i < Line(start + width); ++i)
                        if (r[i] != 0.0f) lastNonZero = int32_t(sfb);
                }
                if (lastNonZero >= 0) anyShortNonZero = true;
                for (uint32_t sfb = uint32_t(std::max<int32_t>(lastNonZero + 1, int32_t(firstShort))); sfb < 13; ++sfb) {
                    const uint32_t src = sfb == 12 ? 11 : sfb;  // the last band takes the one below's position
                    const uint32_t value = sf.shortBlock[src][w];
                    if (!legal(value, sf.shortMax[src])) continue;
                    const int32_t width = bands.s[sfb + 1] - bands.s[sfb];
                    const int32_t start = 3 * bands.s[sfb] + int32_t(w) * width;
                    for (int32_t i = start; i < Line(start + width); ++i) position[i] = int8_t(value);
                }
            }
            if (s.mixedBlockFlag && !anyShortNonZero) {
                const uint32_t longBands = format.rateRow < 3 ? 8 : 6;
                int32_t last = -1;
                for (int32_t i = 0; i < Line(bands.l[longBands]); ++i)
                    if (r[i] != 0.0f) last = i;
                for (uint32_t sfb = 0; sfb < longBands; ++sfb) {
                    if (bands.l[sfb] <= last) continue;
                    const uint32_t value = sf.longBlock[sfb];
                    if (!legal(value, sf.longMax[sfb])) continue;
                    for (int32_t i = bands.l[sfb]; i < Line(bands.l[sfb + 1]); ++i) position[i] = int8_t(value);
                }
            }
        } else {
            int32_t last = -1;
            for (int32_t i = 0; i < 576; ++i)
                if (r[i] != 0.0f) last = i;
            for (uint32_t sfb = 0; sfb < 22; ++sfb) {
                if (bands.l[sfb] <= last) continue;
                const uint32_t src = sfb == 21 ? 20 : sfb;
                const uint32_t value = sf.longBlock[src];
                if (!legal(value, sf.longMax[src])) continue;
                for (int32_t i = bands.l[sfb]; i < Line(bands.l[sfb + 1]); ++i) position[i] = int8_t(value);
            }
        }
    }
    constexpr float kInvSqrt2 = 0.70710677f;
    const uint32_t scaleBit = side[1].scaleFacCompress & 1;
    for (uint32_t i = 0; i < 576; ++i) {
        if (position[i] >= 0) {
            const float* k = format.lsf ? t.lsfIs[scaleBit][position[i] & 31] : t.tan12[std::min<int32_t>(position[i], 6)];
            const float v = l[i];
            l[i] = v * k[0];
            r[i] = v * k[1];
        } else if (ms) {
            const float m = l[i], s = r[i];
            l[i] = (m + s) * kInvSqrt2;
            r[i] = (m - s) * kInvSqrt2;
        }
    }
}

void CMpegLayer3Base::Hybrid(const ChannelSideInfo& side, int32_t channel, float* xr) {
    const Tables& t = T();
    const bool shortBlocks = side.windowSwitchingFlag && side.blockType == 2;
    // Alias reduction between long subbands (only the first boundary for mixed blocks).
    const uint32_t aliasBands = shortBlocks ? (side.mixedBlockFlag ? 1 : 0) : 31;
    for (uint32_t sb = 1; sb <= aliasBands; ++sb)
        for (uint32_t i = 0; i < 8; ++i) {
            float& a = xr[18 * sb - 1 - i];
            float& b = xr[18 * sb + i];
            const float lo = a, hi = b;
            a = lo * t.aliasCs[i] - hi * t.aliasCa[i];
            b = hi * t.aliasCs[i] + lo * t.aliasCa[i];
        }
    float* overlap = mOverlap[channel];
    for (uint32_t sb = 0; sb < 32; ++sb) {
        float* in = xr + 18 * sb;
        float out[36];
        const bool longHere = !shortBlocks || (side.mixedBlockFlag && sb < 2);
        if (longHere) {
            const uint32_t type = shortBlocks ? 0 : side.blockType;
            // The transform's symmetries: x[17 - i] = -x[i] and x[53 - i] = x[i].
            float x[36];
            for (uint32_t i : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 25u, 26u}) {
                float sum = 0.0f;
                for (uint32_t k = 0; k < 18; ++k) sum = std::fma(in[k], t.imdctCos36[i][k], sum);
                x[i] = sum;
            }
            for (uint32_t i = 0; i < 9; ++i) {
                x[17 - i] = -x[i];
                x[53 - (18 + i)] = x[18 + i];
            }
            for (uint32_t i = 0; i < 36; ++i) out[i] = x[i] * t.imdctLong[type][i];
        } else {
            std::fill(out, out + 36, 0.0f);
            for (uint32_t w = 0; w < 3; ++w)
                for (uint32_t i = 0; i < 12; ++i) {
                    float sum = 0.0f;
                    for (uint32_t k = 0; k < 6; ++k) sum = std::fma(in[3 * k + w], t.imdctCos12[i][k], sum);
                    out[6 + 6 * w + i] += sum * t.imdctLong[2][i];
                }
        }
        float* prev = overlap + 18 * sb;
        for (uint32_t i = 0; i < 18; ++i) {
            in[i] = out[i] + prev[i];
            prev[i] = out[i + 18];
        }
        if (sb & 1)
            for (uint32_t i = 1; i < 18; i += 2) in[i] = -in[i];
    }
}

void CMpegLayer3Base::Synthesize(int32_t channel, const float* xr, float* out) {
    const Tables& t = T();
    float* v = mSynth[channel];
    int32_t& offset = mSynthOffset[channel];
    for (uint32_t slot = 0; slot < 18; ++slot) {
        offset = (offset - 64) & 1023;
        float s[32];
        for (uint32_t sb = 0; sb < 32; ++sb) s[sb] = xr[18 * sb + slot];
        // The matrix's symmetries: row 16 is zero, rows 17-32 are rows 15-0 negated, rows 49-63
        // are rows 47-33; so only rows 0-15 and 33-48 are computed.
        auto row = [&](uint32_t i) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 32; ++k) sum = std::fma(t.synthCos[i][k], s[k], sum);
            return sum;
        };
        float* vv = v + offset;
        for (uint32_t i = 0; i < 16; ++i) {
            vv[i] = row(i);
            vv[32 - i] = -vv[i];
        }
        vv[16] = 0.0f;
        for (uint32_t i = 33; i <= 48; ++i) vv[i] = row(i);
        for (uint32_t i = 49; i < 64; ++i) vv[i] = vv[96 - i];
        for (uint32_t j = 0; j < 32; ++j) {
            float sum = 0.0f;
            for (uint32_t i = 0; i < 8; ++i) {
                sum = std::fma(v[(offset + 128 * i + j) & 1023], t.window[64 * i + j], sum);
                sum = std::fma(v[(offset + 128 * i + 96 + j) & 1023], t.window[64 * i + 32 + j], sum);
            }
            out[32 * slot + j] = sum;
        }
    }
}

bool CMpegLayer3Base::DecodeGranule(const GranuleFormat& format, const ChannelSideInfo side[2],
                                    const uint8_t scfsi[2][4], int32_t granule, BitReader& main, float* const out[2]) {
    const int32_t channels = format.channels;
    auto silence = [&] {
        for (int32_t c = 0; c < channels; ++c) std::fill(out[c], out[c] + kGranuleSamples, 0.0f);
        return false;
    };
    if (format.mpeg25 && !mOptions.allowMpeg25) return silence();
    if (format.rateRow > 8) return silence();
    float xr[2][576];
    ScaleFactors kept[2] = {mScaleFactors[0], mScaleFactors[1]};
    for (int32_t c = 0; c < channels; ++c) {
        const uint64_t start = main.Position();
        const uint64_t end = start + side[c].part2And3Length;
        if (!ReadScaleFactors(main, format, side[c], scfsi[c], granule, c, &mScaleFactors[c]) ||
            main.Position() > end || !DecodeSpectrum(main, end, format, side[c], xr[c])) {
            mScaleFactors[0] = kept[0];
            mScaleFactors[1] = kept[1];
            return silence();
        }
        ApplyScaleFactors(format, side[c], mScaleFactors[c], xr[c]);
    }
    if (channels == 2) Stereo(format, side, xr[0], xr[1]);
    for (int32_t c = 0; c < channels; ++c) {
        const ChannelSideInfo& s = side[c];
        if (s.windowSwitchingFlag && s.blockType == 2) {
            // Short bands go from band, window, line order to line-interleaved windows.
            const BandTable& bands = BandsFor(format, mOptions);
            float tmp[576];
            std::memcpy(tmp, xr[c], sizeof(tmp));
            for (uint32_t sfb = s.mixedBlockFlag ? 3 : 0; sfb < 13; ++sfb) {
                const int32_t width = bands.s[sfb + 1] - bands.s[sfb];
                for (int32_t w = 0; w < 3; ++w)
                    for (int32_t j = 0; j < width; ++j) {
                        const int32_t to = 3 * (bands.s[sfb] + j) + w, from = 3 * bands.s[sfb] + w * width + j;
                        if (to < kGranuleSamples && from < kGranuleSamples) xr[c][to] = tmp[from];
                    }
            }
        }
        Hybrid(s, c, xr[c]);
        Synthesize(c, xr[c], out[c]);
    }
    return true;
}

bool CMpegLayer3Base::DecodeQeGranule(const uint8_t* data, uint32_t bytes, float* const out[2], GranuleFormat* format,
                                      uint32_t* size) {
    if (bytes == 0) return false;
    GranuleFormat f;
    if (!UnpackGranuleHeader(data[0], &f)) return false;
    BitReader bits(data, bytes);
    bits.GetBits(8);
    const int32_t granule = int32_t(bits.Get1());
    if (f.lsf && granule != 0) return false;
    uint8_t scfsi[2][4] = {};
    if (!f.lsf && granule == 1)
        for (int32_t c = 0; c < f.channels; ++c)
            for (uint8_t& s : scfsi[c]) s = uint8_t(bits.Get1());
    ChannelSideInfo side[2];
    bool ok = true;
    for (int32_t c = 0; c < f.channels; ++c) {
        const uint64_t start = bits.Position();
        if (!ReadChannelSideInfo(bits, f.lsf, &side[c])) ok = false;
        bits.SetPosition(start + 12 + 9 + 8 + (f.lsf ? 9 : 4) + 1 + 22 + (f.lsf ? 0 : 1) + 2);
    }
    if (!ok || bits.Overrun()) return false;
    float scratch[kGranuleSamples];
    float* const targets[2] = {out[0], out[1] ? out[1] : scratch};
    if (!DecodeGranule(f, side, scfsi, granule, bits, targets)) return false;
    bits.AlignToByte();
    if (bits.Overrun()) return false;
    *format = f;
    *size = uint32_t(bits.Position() / 8);
    return true;
}

}  // namespace zt::audio::core::layer3
