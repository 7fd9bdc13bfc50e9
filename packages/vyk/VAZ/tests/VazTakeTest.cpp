// The element table, decoding and take evaluation, on takes written by the take writer.
#include <cmath>
#include <limits>

#include "packages/vyk/VAZ/tests/VazFixtures.h"

namespace {

using namespace VAZ;
using vaztest::File;
using vaztest::Take;

class VazTake : public vaztest::Runtime {
protected:
    // The first take of the first group of `context` after loading `description`.
    const VARAravIdud* LoadTake(const std::string& channels, float length = 2.0f, int number = 0) {
        Load(File("Generic", {{"t", {Take(channels, length)}}}));
        const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(2, StringHash("t"));
        return g ? g->GetTake(number) : nullptr;
    }
};

TEST_F(VazTake, TheRegistryHoldsTheTableOf92Elements) {
    const DAVAvidivuZozudev& r = *TheDAVAvidivuZozudev;
    EXPECT_EQ(r.mNumElements, 92u);
    EXPECT_EQ(r.mNumKeyElements, 53u);
    EXPECT_EQ(r.mNumIntervalElements, 39u);
    struct Case {
        uint32_t element, channel, kind, type, bits;
    };
    const Case cases[] = {{EYE_X, MAIN, 0, 4, 32}, {DUTCH, MAIN, 0, 3, 10},           {NEAR_CLIP, LENS, 0, 3, 12},
                          {APERTURE, FOCUS, 0, 1, 6}, {TIME_SCALE, TIME, 0, 1, 7},    {SHAKE_POS_Z, SHAKE_DATA, 0, 3, 16},
                          {CUBIC_EYE, MAIN, 1, 1, 1}, {EVENT_TAG, TAG, 1, 2, 32},     {TAKE_START, ASSEMBLY, 1, 3, 16},
                          {FREEZE_FRAME, FREEZE, 1, 1, 32}, {AUDIO_POST_ID, AUDIO_POST, 1, 1, 32}};
    for (const Case& c : cases) {
        const RARAredezoZuda* d = r.GetElementDescByID(c.element);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->nChannelNumber, c.channel) << d->sTag;
        EXPECT_EQ(d->nElementType, c.kind) << d->sTag;
        EXPECT_EQ(d->nDataType, c.type) << d->sTag;
        EXPECT_EQ(d->nDataBits, c.bits) << d->sTag;
    }
    EXPECT_STREQ(r.GetElementDescByID(GRAD_RADIUS_X)->sDisplayName, "Grad radius Y");
    EXPECT_EQ(r.GetElementDescByID(COLOUR_OVERRIDE)->vMaxValue.i, 0);
    EXPECT_EQ(r.GetElementDescByID(EYE_X)->nCubicLinear, CUBIC_EYE);
    EXPECT_EQ(r.GetElementDescByID(EYE_X)->nTangentScale, TANGENT_EYE);
    EXPECT_EQ(r.GetElementDescByID(SHAKE_TYPE)->nTokens, 5);
    EXPECT_STREQ(r.GetElementDescByID(SPACE_EYE)->pTokens[3], "Scene");
    EXPECT_EQ(r.GetElementDescByIndex(92), nullptr);
    const RIVErivedaDescription& main = RIVErivedaDescriptions[MAIN];
    EXPECT_STREQ(main.sTag, "MAIN");
    EXPECT_EQ(main.NumKeyElements, 10);
    EXPECT_EQ(main.NumIntervalElements, 12);
    EXPECT_EQ(RIVErivedaDescriptions[ASSEMBLY].NumKeyElements, 0);
    EXPECT_EQ(RIVErivedaDescriptions[ASSEMBLY].IntervalElements[2], CONTAINS_SUBTAKE);
    EXPECT_EQ(RIVErivedaDescriptions[SHAKE_DATA].KeyElements[5], SHAKE_POS_Z);
}

TEST_F(VazTake, QuantisedAndIntegerFieldsDecode) {
    const RARAredezoZuda& nearClip = *TheDAVAvidivuZozudev->GetElementDescByID(NEAR_CLIP);
    EXPECT_EQ(nearClip.fQuantSlotsLo, 0.0f);  // default = minimum
    EXPECT_FLOAT_EQ(nearClip.GetValue(0).f, 0.05f);
    EXPECT_FLOAT_EQ(nearClip.GetValue(4095).f, 100.0f);
    EXPECT_GT(nearClip.GetValue(1).f, 0.05f);
    const RARAredezoZuda& lens = *TheDAVAvidivuZozudev->GetElementDescByID(LENS_LENGTH);
    EXPECT_EQ(lens.GetValue(uint32_t(lens.fQuantSlotsLo)).f, 24.0f);
    EXPECT_FLOAT_EQ(lens.GetValue(0).f, 10.0f);
    EXPECT_FLOAT_EQ(lens.GetValue(511).f, 500.0f);

    RARAredezoZuda flat = nearClip;  // no range: every code is the default
    flat.vMaxValue = flat.vMinValue = flat.vDefaultValue;
    flat.Init();
    EXPECT_EQ(flat.GetValue(7).f, flat.vDefaultValue.f);

    RARAredezoZuda wide = *TheDAVAvidivuZozudev->GetElementDescByID(EVENT_TAG);
    const uint8_t ones[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(wide.Decode(ones, 0).u, 0xFFFFFFFFu);
    wide.nDataType = 0;  // signed at full width
    EXPECT_EQ(wide.Decode(ones, 0).i, -1);
    RARAredezoZuda nibble = wide;
    nibble.nDataBits = 4;
    const uint8_t signs[1] = {0x87};  // fields 1000 and 0111
    EXPECT_EQ(nibble.Decode(signs, 0).i, -8);
    EXPECT_EQ(nibble.Decode(signs, 1).i, 7);

    VAZValue v;
    EXPECT_TRUE(lens.GetValueVariable(2, v));
    EXPECT_EQ(v.f, 24.0f);
    EXPECT_FALSE(lens.GetValueVariable(3, v));
    EXPECT_EQ(lens.GetValueFloat(3), 0.0f);
    EXPECT_EQ(TheDAVAvidivuZozudev->GetElementDescByID(AUDIO_POST_ID)->GetValueUnsignedInt(0), 5000u);
}

TEST_F(VazTake, StoredValuesComeBackWithinAQuantum) {
    const VARAravIdud* block = LoadTake(
        "<channel name=\"MAIN\"><interval SPACE_EYE=\"Hybrid\" AVATAR_LOOK=\"17\"/>"
        "<key EYE_X=\"1.25\" DUTCH=\"-0.2\" LENS_LENGTH=\"35\" TANGENT_EYE=\"2.5\"/>"
        "<key EYE_X=\"-3\" DUTCH=\"0.1\" LENS_LENGTH=\"213\" TANGENT_EYE=\"0\"/></channel>");
    ASSERT_NE(block, nullptr);
    ZUZAruz take;
    take.SetData(block, 0.0f);
    struct Case {
        uint32_t element, key;
        float value, quantum;
    };
    const Case cases[] = {{EYE_X, 0, 1.25f, 0.0f},        {EYE_X, 1, -3.0f, 0.0f},          {DUTCH, 0, -0.2f, 0.5f / 1023},
                          {DUTCH, 1, 0.1f, 0.5f / 1023},   {LENS_LENGTH, 0, 35.0f, 490.0f / 511}, {LENS_LENGTH, 1, 213.0f, 490.0f / 511},
                          {TANGENT_EYE, 0, 2.5f, 8.0f / 63}, {TANGENT_EYE, 1, 0.0f, 0.0f},    {EYE_Z, 1, 1.6f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(take.GetValueFloat(c.element, c.key), c.value, c.quantum) << c.element;
    EXPECT_EQ(take.GetValueInt(SPACE_EYE), 2);
    EXPECT_EQ(take.GetValueInt(AVATAR_LOOK), 17);
    EXPECT_EQ(take.GetValueFloat(EYE_X), 1.25f);  // t = 0: the first key
}

TEST_F(VazTake, IntervalSearchUsesSixteenBitCodes) {
    const VARAravIdud* block =
        LoadTake("<channel name=\"MAIN\"><interval/><interval start=\"0.25\"/><interval start=\"0.75\" key=\"1\"/>"
                 "<interval start=\"0.75\"/><key/><key/><key/><key/></channel>");
    ASSERT_NE(block, nullptr);
    ZUZAruz take;
    take.SetData(block, 0.0f);
    RIVEriveda& c = take.Channels[MAIN];
    struct Case {
        float t;
        uint16_t interval;
    };
    const Case cases[] = {{0.0f, 0}, {0.2f, 0}, {16384.0f / 65535, 1}, {0.5f, 1}, {0.75f, 3}, {1.0f, 3}, {0.99999f, 3}};
    for (const Case& k : cases) {
        float start, end;
        c.SetParameter(k.t, start, end);
        EXPECT_EQ(c.nCurrentInterval, k.interval) << k.t;
        EXPECT_LE(start, k.t);
    }
    float start, end;
    EXPECT_FALSE(c.SetParameter(1.5f, start, end));  // its code is the last interval's end: it stays
    EXPECT_EQ(c.nCurrentInterval, 3);
    c.SetParameter(0.5f, start, end);
    EXPECT_TRUE(c.SetParameter(1.5f, start, end));  // otherwise outside: no interval, the whole take
    EXPECT_EQ(c.nCurrentInterval, RIVEriveda::kNoInterval);
    EXPECT_EQ(start, 0.0f);
    EXPECT_EQ(end, 1.0f);
    EXPECT_EQ(c.GetIntervalSize(RIVEriveda::kNoInterval), 1.0f);
    c.SetParameter(std::numeric_limits<float>::quiet_NaN(), start, end);  // reads as 0
    EXPECT_EQ(c.nCurrentInterval, 0);
    EXPECT_EQ(c.GetKeyIndex(0), 0);
    EXPECT_EQ(c.GetKeyIndex(2), 1);
    EXPECT_EQ(c.GetKeyIndex(3), 2);  // the last runs from nKeys − 2
}

TEST_F(VazTake, KeysTwoApartCutHardAndJoinedIntervalsShareTangents) {
    // Intervals 0 and 1 share key 1; interval 2 starts at key 3, two on from interval 1's key 1.
    const VARAravIdud* block = LoadTake(
        "<channel name=\"MAIN\"><interval/><interval start=\"0.4\" key=\"1\"/><interval start=\"0.6\"/>"
        "<key EYE_X=\"0\"/><key EYE_X=\"4\"/><key EYE_X=\"6\"/><key EYE_X=\"20\"/><key EYE_X=\"30\"/></channel>");
    ASSERT_NE(block, nullptr);
    ZUZAruz take;
    take.SetData(block, 0.0f);
    const RIVEriveda& c = take.Channels[MAIN];
    EXPECT_TRUE(c.IsHardCut(0, 0));   // nothing before the first
    EXPECT_FALSE(c.IsHardCut(0, 1));  // keys 0 and 1
    EXPECT_TRUE(c.IsHardCut(1, 1));   // key 1 to key 3
    EXPECT_TRUE(c.IsHardCut(2, 0));
    EXPECT_TRUE(c.IsHardCut(2, 1));   // nothing after the last
    // Across the cut each side keeps its own chord.
    EXPECT_FLOAT_EQ(take.GetSlope(EYE_X, MAIN, 1, 1), 2.0f);
    EXPECT_FLOAT_EQ(take.GetSlope(EYE_X, MAIN, 2, 0), 10.0f);
    // Joined: interval 1 (size 0.2) blends with interval 0's chord 4 (size 0.4): u = 2/3, v = 1/3 · 0.2/0.4.
    EXPECT_NEAR(take.GetSlope(EYE_X, MAIN, 1, 0), 2.0f * (0.4f / 0.6f) + (1.0f / 3.0f) * 0.5f * 4.0f, 1e-4f);
}

TEST_F(VazTake, LinearSegmentsAndRoundedIntegers) {
    const VARAravIdud* block = LoadTake(
        "<channel name=\"MAIN\"><interval CUBIC_EYE=\"No\"/><key EYE_X=\"0\"/><key EYE_X=\"10\"/></channel>"
        "<channel name=\"TIME\"><interval/><key TIME_SCALE=\"0\"/><key TIME_SCALE=\"7\"/></channel>"
        "<channel name=\"LETTERBOX\"><interval/><key LETTERBOX=\"0\"/><key LETTERBOX=\"5\"/></channel>"
        "<channel name=\"FADE\"><interval/><key FADE=\"100\"/><key FADE=\"0\"/></channel>");
    ASSERT_NE(block, nullptr);
    ZUZAruz take;
    take.SetData(block, 0.5f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_X), 5.0f);
    EXPECT_EQ(take.Values[TIME_SCALE].i, 4);  // 3.5 rounds up
    EXPECT_EQ(take.Values[LETTERBOX].i, 3);   // 2.5
    EXPECT_EQ(take.Values[FADE].i, 50);
    take.SetParameter(std::numeric_limits<float>::quiet_NaN(), false, false);
    EXPECT_EQ(take.fParameter, 0.0f);
    EXPECT_EQ(take.Values[FADE].i, 100);
    take.SetParameter(7.0f, false, false);  // clamped to the end
    EXPECT_EQ(take.fParameter, 1.0f);
    EXPECT_EQ(take.Values[TIME_SCALE].i, 7);
}

TEST_F(VazTake, ChannelsWithoutIntervalsShowTheirDefaults) {
    const VARAravIdud* block = LoadTake("");
    ASSERT_NE(block, nullptr);
    ZUZAruz take;
    take.SetData(block, 0.3f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_X), -4.7f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_Z), 1.6f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(LENS_LENGTH), 24.0f);
    EXPECT_EQ(take.GetValueInt(TIME_SCALE), 100);
    EXPECT_EQ(take.GetValueInt(CUBIC_EYE), 1);
    EXPECT_EQ(take.GetValueInt(AUDIO_SPEECH_SPEECHID), 30);
    EXPECT_EQ(take.GetValueInt(AUDIO_POST_ID), 5000);
    EXPECT_EQ(take.GetValueInt(LENS_LENGTH), 24);
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_X, 9), -4.7f);  // any index of an empty channel
}

// An assembly in group "a": take 0 and 1 are sub-takes, the assembly switches from take 1 (from
// its middle) to take 0, then an interval with no sub-take.
std::string AssemblyGroup(float subLength0 = 2.0f) {
    return File("Generic",
                {{"a",
                  {Take("<channel name=\"MAIN\"><interval CUBIC_EYE=\"No\"/><key EYE_X=\"0\"/><key EYE_X=\"10\"/></channel>"
                        "<channel name=\"SHAKE\"><interval/><key SHAKE_AMPLITUDE=\"1\" SHAKE_FREQUENCY=\"1\"/><key SHAKE_AMPLITUDE=\"1\" SHAKE_FREQUENCY=\"1\"/></channel>",
                        subLength0),
                   Take("<channel name=\"MAIN\"><interval CUBIC_EYE=\"No\"/><key EYE_X=\"100\"/><key EYE_X=\"200\"/></channel>", 4.0f),
                   Take("<channel name=\"ASSEMBLY\"><interval TAKE_NUMBER=\"1\" TAKE_START=\"0.5\" CONTAINS_SUBTAKE=\"Yes\"/>"
                        "<interval start=\"0.5\" TAKE_NUMBER=\"0\" CONTAINS_SUBTAKE=\"Yes\"/>"
                        "<interval start=\"0.75\"/><key/><key/><key/><key/></channel>",
                        4.0f)}}});
}

TEST_F(VazTake, AnAssemblyPlaysItsSubTakesAndStopsShakeWithoutOne) {
    Load(AssemblyGroup());
    const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(2, StringHash("a"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->NumTakes, 2u);
    EXPECT_EQ(g->NumAssemblyTakes, 1u);
    ZUZAruz take;
    take.SetData(g->GetAssembly(0), 0.0f);
    EXPECT_EQ(take.pSubTakeData, g->GetTake(1));
    EXPECT_NEAR(take.fSubParameter, 0.5f, 1e-4f);  // TAKE_START
    EXPECT_NEAR(take.GetValueFloat(EYE_X), 150.0f, 1e-2f);
    // 0.25 of the 4 s assembly is 1 s: a quarter of the 4 s sub-take further.
    EXPECT_FALSE(take.SetParameter(0.25f, false, false));
    EXPECT_NEAR(take.fSubParameter, 0.75f, 1e-4f);
    EXPECT_NEAR(take.GetValueFloat(EYE_X), 175.0f, 1e-2f);
    EXPECT_TRUE(take.SetParameter(0.5f, false, false));  // the next assembly interval: take 0
    EXPECT_EQ(take.pSubTakeData, g->GetTake(0));
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_X), 0.0f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(SHAKE_AMPLITUDE), 1.0f);
    EXPECT_TRUE(take.SetParameter(0.8f, false, false));  // no sub-take: shake stops, the rest holds
    EXPECT_EQ(take.GetValueFloat(SHAKE_AMPLITUDE), 0.0f);
    EXPECT_EQ(take.GetValueFloat(SHAKE_FREQUENCY), 0.0f);
    EXPECT_EQ(take.pSubTakeData, g->GetTake(0));
    const float eye = take.GetValueFloat(EYE_X);
    take.SetParameter(0.9f, false, false);
    EXPECT_EQ(take.GetValueFloat(EYE_X), eye);
}

TEST_F(VazTake, SubTakeNumbersTheGroupLacksKeepTheLastAndEmptySubTakesEndTheirInterval) {
    Load(AssemblyGroup(0.0f));
    const ZADOvodo* g = TheDUREvovoriVodurad->GetCameraGroup(2, StringHash("a"));
    ASSERT_NE(g, nullptr);
    ZUZAruz take;
    take.SetData(g->GetAssembly(0), 0.0f);
    take.SetSubTake(9, true);
    EXPECT_EQ(take.pSubTakeData, g->GetTake(1));
    take.SetParameter(0.6f, false, false);  // sub-take 0 has no length: it stands at its end
    EXPECT_EQ(take.pSubTakeData, g->GetTake(0));
    EXPECT_EQ(take.fSubParameter, 1.0f);
    EXPECT_FLOAT_EQ(take.GetValueFloat(EYE_X), 10.0f);
}

}  // namespace
