// The mixer's level conversions: the tables' fixed entries, the shapes, dB and Q15 both ways,
// and cents and pitch multipliers, against the figures the mix maps are authored with.

#include <gtest/gtest.h>

#include <cmath>

#include "Kestrin/HovMixShape.h"

namespace {

using Kestrin::HovMixShape;

TEST(HovMixShape, TheTablesHoldTheirFixedEntries) {
    struct Entry {
        const int32_t* table;
        int index, value;
    };
    const Entry entries[] = {
        {Kestrin::g_nArrayCosTable, 0, 32767}, {Kestrin::g_nArrayCosTable, 256, 23134}, {Kestrin::g_nArrayCosTable, 511, 0},
        {Kestrin::g_nArrayCosTable, 512, 0},   {Kestrin::g_Q15todBXForm, 0, 0},         {Kestrin::g_Q15todBXForm, 18, 29},
        {Kestrin::g_Q15todBXForm, 256, 352},   {Kestrin::g_Q15todBXForm, 511, 601},     {Kestrin::g_dBToQ15XForm, 0, 16384},
        {Kestrin::g_dBToQ15XForm, 1, 16404},   {Kestrin::g_dBToQ15XForm, 3, 16441},     {Kestrin::g_dBToQ15XForm, 300, 23144},
        {Kestrin::g_dBToQ15XForm, 600, 32692}, {Kestrin::g_dBToQ15XForm, 601, 32730},
    };
    for (const Entry& e : entries) EXPECT_EQ(e.table[e.index], e.value) << e.index;
    // Every gain entry lies at or just above the exact value.
    for (int i = 0; i < 602; ++i) {
        const double exact = 16384.0 * std::pow(10.0, i / 2000.0);
        EXPECT_GE(Kestrin::g_dBToQ15XForm[i], exact) << i;
        EXPECT_LE(Kestrin::g_dBToQ15XForm[i], exact + 2.3) << i;
    }
    EXPECT_FLOAT_EQ(Kestrin::g_fPitchSemitoneTable[0], 1.0f);
    EXPECT_FLOAT_EQ(Kestrin::g_fPitchSemitoneTable[6], std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(Kestrin::g_fPitchCentTable[99], std::pow(2.0f, 99.0f / 1200.0f));
}

TEST(HovMixShape, ShapesAtTheirEndsAndBetween) {
    struct Case {
        int32_t shape, x, value;
    };
    // The cosine's first step is 32767 to 32766 (entries truncate), and the fraction at x = 0 is
    // already 1023/32768 of it: the arithmetic shift takes one unit off the top.
    const Case cases[] = {
        {Kestrin::SHAPE_DWN_EQPWR, 0, 32766},  {Kestrin::SHAPE_DWN_EQPWR, 32767, 0},  {Kestrin::SHAPE_UP_EQPWR, 0, 0},
        {Kestrin::SHAPE_UP_EQPWR, 32767, 32766}, {Kestrin::SHAPE_DWN_LINEAR, 0, 32767}, {Kestrin::SHAPE_UP_LINEAR, 12345, 12345},
        {Kestrin::SHAPE_DWN_LINEAR, 32767, 0},   {10, 5000, 0},                       {-1, 5000, 0},
        {Kestrin::SHAPE_DWN_ONE_MIN_EQPWR, 0, 32767}, {Kestrin::SHAPE_DWN_ONE_MIN_EQPWR, 32767, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(HovMixShape::GetCurveOutput(c.shape, c.x), c.value) << c.shape << " at " << c.x;
    // Bit 5 of the input takes no part in the fraction.
    EXPECT_EQ(HovMixShape::GetCurveOutput(0, 63), HovMixShape::GetCurveOutput(0, 31));
    // Falling shapes fall, their rising twins mirror them, and the squares stay below.
    for (int32_t shape : {0, 2, 4, 6}) {
        int32_t previous = 32768;
        for (int32_t x = 0; x <= 32767; x += 97) {
            const int32_t v = HovMixShape::GetCurveOutput(shape, x);
            EXPECT_LE(v, previous) << shape << " at " << x;
            EXPECT_EQ(HovMixShape::GetCurveOutput(shape + 1, 32767 - x), v) << shape << " at " << x;
            previous = v;
        }
    }
    const int32_t half = HovMixShape::GetCurveOutput(0, 16384);
    EXPECT_NEAR(half, 23170, 40) << "an equal-power crossfade at its middle";
    EXPECT_EQ(HovMixShape::GetCurveOutput(2, 16384), (half * half) >> 15);
    EXPECT_FLOAT_EQ(HovMixShape::GetFloatCurveOutput(9, 0.5f), float(int32_t(32767 * 0.5f)) / 32767.0f);
}

TEST(HovMixShape, AzimuthCrossfadesBetweenTwoShapes) {
    EXPECT_EQ(HovMixShape::GetAzimShapeOutput(8, 9, 0, 20000, 0), (32767 * 32767) >> 15) << "w 0: shape A alone";
    const int32_t c = HovMixShape::GetCurveOutput(8, 1000), e = HovMixShape::GetCurveOutput(9, 20000);
    EXPECT_EQ(HovMixShape::GetAzimShapeOutput(8, 9, 1000, 20000, 8000), ((c * (32767 - 16000)) >> 15) + ((e * 16000) >> 15));
}

TEST(HovMixShape, GainsAndDecibelsBothWays) {
    struct ToDb {
        int32_t q, hundredths;
    };
    for (const ToDb& c : {ToDb{32767, -1}, ToDb{16384, -602}, ToDb{8192, -1204}, ToDb{23170, -302}, ToDb{100, -5023}, ToDb{1, -8429},
                          ToDb{0, -10000}, ToDb{32768, -10000}})
        EXPECT_EQ(HovMixShape::GetdBFromQ15(c.q), c.hundredths) << c.q;
    struct ToQ15 {
        int32_t hundredths, q;
    };
    for (const ToQ15& c : {ToQ15{0, 32767}, ToQ15{-1, 32692}, ToQ15{-600, 16404}, ToQ15{-602, 16365}, ToQ15{-1200, 8220},
                           ToQ15{-5800, 0}, ToQ15{-10000, 0}, ToQ15{-2000000000, 0}})
        EXPECT_EQ(HovMixShape::GetQ15FromHundredthsdB(c.hundredths), c.q) << c.hundredths;
    // Round trips stay within the tables' steps.
    for (int32_t h = 0; h >= -4000; h -= 37) EXPECT_NEAR(HovMixShape::GetdBFromQ15(HovMixShape::GetQ15FromHundredthsdB(h)), h, 6) << h;
}

TEST(HovMixShape, CentsAndPitchMultipliers) {
    struct Case {
        int32_t cents;
        float multiplier;
    };
    for (const Case& c : {Case{0, 1.0f}, Case{1200, 2.0f}, Case{-1200, 0.5f}, Case{100, 1.0594631f}, Case{2450, 4.0f * 1.0293022f},
                          Case{-2450, 1.0f / (4.0f * 1.0293022f)}})
        EXPECT_NEAR(HovMixShape::GetPitchMultFromCents(c.cents), c.multiplier, 1e-5f * c.multiplier) << c.cents;
    struct IntCase {
        int32_t v, q12;
    };
    for (const IntCase& c : {IntCase{-1200, 2048}, IntCase{0, 4096}, IntCase{1200, 8192}, IntCase{int32_t(0x7FFFFB50), 2048},
                             IntCase{32767, INT32_MAX}, IntCase{-32768, 0}})
        EXPECT_EQ(HovMixShape::GetIntPitchMultFromCents(c.v), c.q12) << std::hex << c.v;
    EXPECT_EQ(HovMixShape::GetCentsFromPitchMult(1.0f), -1) << "quantised by the dB table";
    EXPECT_NEAR(HovMixShape::GetCentsFromPitchMult(2.0f), 1200, 4);
    EXPECT_NEAR(HovMixShape::GetCentsFromPitchMult(0.5f), -1200, 4);
    EXPECT_EQ(HovMixShape::GetCentsFromPitchMult(0.0f), -19931);
}

}  // namespace
