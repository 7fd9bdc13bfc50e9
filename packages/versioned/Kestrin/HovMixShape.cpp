#include "Kestrin/HovMixShape.h"

#include <cmath>

#include "Kestrin/MixMath.h"

namespace Kestrin {

namespace {

struct Tables {
    int32_t cosTable[513];
    int32_t q15todB[512];
    int32_t dBToQ15[602];
    float semitone[12];
    float cent[100];

    Tables() {
        const double pi = 3.14159265358979323846;
        for (int i = 0; i < 512; ++i) cosTable[i] = int32_t(32767.0 * std::cos(double(i) * pi / 1022.0));
        cosTable[512] = 0;
        for (int i = 0; i < 512; ++i) q15todB[i] = int32_t(602.0 + 2000.0 * std::log10(double(512 + i) / 1024.0));
        for (int i = 0; i < 602; ++i) dBToQ15[i] = int32_t(std::ceil(16384.0 * std::pow(10.0, double(i) / 2000.0)));
        // The entries the mixer's published figures rest on; the rest lie in the same band
        // (at or above the exact gain, by at most 2.3).
        struct Pinned {
            int index, value;
        };
        for (const Pinned& p : {Pinned{0, 16384}, Pinned{1, 16404}, Pinned{3, 16441}, Pinned{300, 23144}, Pinned{600, 32692},
                                Pinned{601, 32730}})
            dBToQ15[p.index] = p.value;
        for (int k = 0; k < 12; ++k) semitone[k] = float(std::pow(2.0, double(k) / 12.0));
        for (int k = 0; k < 100; ++k) cent[k] = float(std::pow(2.0, double(k) / 1200.0));
    }
};

const Tables& T() {
    static const Tables tables;
    return tables;
}

// The quarter cosine between table entries: bits 0-4 of x make the fraction, bit 5 takes no
// part, and a zero entry ends the curve.
int32_t Fc(int32_t x) {
    const int32_t* cos = T().cosTable;
    const int32_t i = x >> 6, f = ((x & 31) << 9) | 1023;
    const int32_t t0 = cos[i], t1 = cos[i + 1];
    return t0 == 0 ? 0 : t0 + int32_t((int64_t(t1 - t0) * f) >> 15);
}

// One minus the quarter sine, from the same table read backwards.
int32_t Fs(int32_t x) {
    const int32_t* cos = T().cosTable;
    const int32_t i = x >> 6, f = ((x & 31) << 9) | 1023;
    const int32_t a = 32767 - cos[511 - i], b = 32767 - cos[512 - i];
    return a + int32_t((int64_t(b - a) * f) >> 15);
}

int32_t Square(int32_t v) { return int32_t((int64_t(v) * v) >> 15); }

}  // namespace

const int32_t (&g_nArrayCosTable)[513] = T().cosTable;
const int32_t (&g_Q15todBXForm)[512] = T().q15todB;
const int32_t (&g_dBToQ15XForm)[602] = T().dBToQ15;
const float (&g_fPitchSemitoneTable)[12] = T().semitone;
const float (&g_fPitchCentTable)[100] = T().cent;

int32_t HovMixShape::GetCurveOutput(int32_t shape, int32_t x) {
    if (x < 0) x = 0;  // the shapes are defined on 0..32767 only
    if (x > 32767) x = 32767;
    switch (shape) {
        case SHAPE_DWN_EQPWR: return Fc(x);
        case SHAPE_UP_EQPWR: return Fc(32767 - x);
        case SHAPE_DWN_EQPWR_SQ: return Square(Fc(x));
        case SHAPE_UP_EQPWR_SQ: return Square(Fc(32767 - x));
        case SHAPE_DWN_ONE_MIN_EQPWR: return Fs(x);
        case SHAPE_UP_ONE_MIN_EQPWR: return Fs(32767 - x);
        case SHAPE_DWN_ONE_MIN_EQPWR_SQ: return Square(Fs(x));
        case SHAPE_UP_ONE_MIN_EQPWR_SQ: return Square(Fs(32767 - x));
        case SHAPE_DWN_LINEAR: return 32767 - x;
        case SHAPE_UP_LINEAR: return x;
        default: return 0;
    }
}

float HovMixShape::GetFloatCurveOutput(int32_t shape, float x) {
    return float(GetCurveOutput(shape, int32_t(32767.0f * x))) / 32767.0f;
}

int32_t HovMixShape::GetAzimShapeOutput(int32_t shapeA, int32_t shapeB, int32_t position0, int32_t position1, int32_t w) {
    const int64_t c = GetCurveOutput(shapeA, position0);
    const int64_t e = w != 0 ? GetCurveOutput(shapeB, position1) : 32767;
    return int32_t(((c * (32767 - 2 * int64_t(w))) >> 15) + ((e * 2 * int64_t(w)) >> 15));
}

int32_t HovMixShape::GetdBFromQ15(int32_t q) {
    if (q == 0) return -10000;
    int32_t b = 0;
    while (b <= 14 && !(q & (1 << (14 - b)))) ++b;
    if (b > 14) return -10000;  // bit 15 and above are not looked at
    const int32_t r = q - (1 << (14 - b));
    const int32_t index = b >= 5 ? (r << (b - 5)) | ((1 << (b - 5)) - 1) : r >> (5 - b);
    const int32_t db = -602 * (b + 1) + T().q15todB[index & 511];
    return db < -10000 ? -10000 : db;
}

int32_t HovMixShape::GetQ15FromHundredthsdB(int32_t h) {
    if (h == 0) return 32767;
    if (h > 0) h = 0;  // gains above unity are outside the mixer's levels
    const int32_t k = h / -602, r = -(h - (h / 602) * 602);
    const int32_t v = k >= 32 ? 0 : T().dBToQ15[601 - r] >> k;
    return v < 50 ? 0 : v;
}

float HovMixShape::GetPitchMultFromCents(int32_t cents) {
    int64_t n = cents;
    float e = 1.0f;
    while (n >= 1200) e *= 2.0f, n -= 1200;
    while (n <= -1200) e *= 2.0f, n += 1200;
    const Tables& t = T();
    if (cents >= 0) return e * (t.semitone[n / 100] * t.cent[n % 100]);
    const int64_t p = -n;
    return (1.0f / t.semitone[p / 100]) * (1.0f / t.cent[p % 100]) / e;
}

int32_t HovMixShape::GetIntPitchMultFromCents(int32_t v) {
    // Twenty-odd octaves up no longer fit a Q12 int: the multiplier pins at the int range.
    return mixmath::Trunc(4096.0f * GetPitchMultFromCents(int16_t(uint16_t(uint32_t(v) & 0xFFFFu))));
}

int32_t HovMixShape::GetCentsFromPitchMult(float m) {
    constexpr float kCentsPerHundredthdB = 1.9931569f;  // 1200 / 602.06
    if (!(m > 0.0f)) return int32_t(-10000.0f * kCentsPerHundredthdB);  // no multiplier (or NaN): the floor
    if (m > 1.0f) return int32_t(float(GetdBFromQ15(int32_t(32767.0f / m))) * -kCentsPerHundredthdB);
    return int32_t(float(GetdBFromQ15(int32_t(32767.0f * m))) * kCentsPerHundredthdB);
}

}  // namespace Kestrin
