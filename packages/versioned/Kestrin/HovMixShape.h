#pragma once
// Fixed-point level conversions of the dynamic mixer: ten fade shapes over a Q15 input, Q15
// gains to and from hundredths of a decibel (0 unity, -10000 the silence floor) and cents to and
// from pitch multipliers. Table lookups and integer arithmetic only; no state.

#include <cstdint>

namespace Kestrin {

enum eMIXTABLEID : int32_t {
    SHAPE_DWN_EQPWR = 0,
    SHAPE_UP_EQPWR,
    SHAPE_DWN_EQPWR_SQ,
    SHAPE_UP_EQPWR_SQ,
    SHAPE_DWN_ONE_MIN_EQPWR,
    SHAPE_UP_ONE_MIN_EQPWR,
    SHAPE_DWN_ONE_MIN_EQPWR_SQ,
    SHAPE_UP_ONE_MIN_EQPWR_SQ,
    SHAPE_DWN_LINEAR,
    SHAPE_UP_LINEAR,
    MAX_SHAPE_TYPES
};

// The five constant tables.
extern const int32_t (&g_nArrayCosTable)[513];   // 32767 cos(i pi / 1022), entry 512 = 0
extern const int32_t (&g_Q15todBXForm)[512];     // 602 + 2000 log10((512 + i) / 1024)
extern const int32_t (&g_dBToQ15XForm)[602];     // at or just above 16384 * 10^(i / 2000)
extern const float (&g_fPitchSemitoneTable)[12];  // 2^(k / 12)
extern const float (&g_fPitchCentTable)[100];     // 2^(k / 1200)

class HovMixShape {
public:
    // The shape's Q15 value at x (0..32767); 0 for a shape number above 9.
    static int32_t GetCurveOutput(int32_t shape, int32_t x);
    static float GetFloatCurveOutput(int32_t shape, float x);  // x in 0..1
    // The 3D controls' crossfade: shape A at position 0 against shape B at position 1 (32767
    // when w is 0), w running 0..16383 across a quarter turn.
    static int32_t GetAzimShapeOutput(int32_t shapeA, int32_t shapeB, int32_t position0, int32_t position1, int32_t w);
    // Hundredths of dB of a Q15 gain: at most -1, floor -10000.
    static int32_t GetdBFromQ15(int32_t q);
    // The Q15 gain of h <= 0 hundredths of dB; below 50 it is 0.
    static int32_t GetQ15FromHundredthsdB(int32_t h);
    static float GetPitchMultFromCents(int32_t cents);
    // The low 16 bits of v as signed cents; the multiplier times 4096, truncated.
    static int32_t GetIntPitchMultFromCents(int32_t v);
    // Cents of a multiplier m > 0, through the dB table (1.0 gives -1).
    static int32_t GetCentsFromPitchMult(float m);
};

}  // namespace Kestrin
