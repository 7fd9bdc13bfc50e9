#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <cstring>
#include <algorithm>
#include <vector>

#include "AudioTestSupport.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/Iir2PlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/audio/core/plugins/VuMeter.h"

namespace zt::audio::core::test {
namespace {

// A source of `channels` channels whose sample t of channel c is wave(c, t); it may claim to
// deliver more channels than it was created with, as a player reporting a sample's own count.
struct WaveSource : PlugIn {
    explicit WaveSource(const PlugIn& base) : PlugIn(base) {}
    std::function<float(uint32_t, uint32_t)> wave = [](uint32_t, uint32_t t) { return float(t % 100) / 100.0f; };
    std::vector<int32_t> requests;
    int32_t asked = 256;
    uint32_t time = 0;
    uint8_t reportedChannels = 0;  // 0: its own count
    float rate = 32000.0f;
};
uint32_t WaveSize(const PlugInConfig1*) { return sizeof(WaveSource); }
bool WaveCreate(void* memory, const Param*) {
    PlugIn::Initialize<WaveSource>(memory, -1);
    return true;
}
int32_t WavePreProcess(PlugIn* plugIn, Mixer*, bool, int32_t n) {
    auto* s = static_cast<WaveSource*>(plugIn);
    s->requests.push_back(n);
    s->asked = n;
    return n;
}
BufferStatus WaveProcess(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* s = static_cast<WaveSource*>(plugIn);
    const uint8_t channels = s->reportedChannels ? s->reportedChannels : s->mOutputChannels;
    for (uint32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < s->asked; ++i) mixer->mpSampleBuffer[0]->Channel(c)[i] = s->wave(c, s->time + uint32_t(i));
    s->time += uint32_t(s->asked);
    mixer->mSrcNumSamples = s->asked;
    mixer->mSrcNumChannels = channels;
    mixer->mSrcSampleRate = s->rate;
    return BUFFERSTATUS_AVAILABLE;
}

// Keeps every delivered channel of every pass.
struct Tape : PlugIn {
    explicit Tape(const PlugIn& base) : PlugIn(base) {}
    std::vector<std::vector<float>> channels;
};
uint32_t TapeSize(const PlugInConfig1*) { return sizeof(Tape); }
bool TapeCreate(void* memory, const Param*) {
    PlugIn::Initialize<Tape>(memory, -1);
    return true;
}
BufferStatus TapeProcess(PlugIn* plugIn, Mixer* mixer, bool) {
    auto* t = static_cast<Tape*>(plugIn);
    t->channels.resize(std::max<size_t>(t->channels.size(), mixer->mSrcNumChannels));
    for (uint32_t c = 0; c < mixer->mSrcNumChannels; ++c) {
        const float* in = mixer->mpSampleBuffer[0]->Channel(c);
        t->channels[c].insert(t->channels[c].end(), in, in + 256);
    }
    return BUFFERSTATUS_AVAILABLE;
}

class PlugInsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        system->SetSampleRate(32000.0f);
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(GainFader::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(Pause::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(VuMeter::GetPlugInDescRunTime());
        system->Unlock();
        sourceDesc = MakeDesc(FourCC('W', 'a', 'v', '0'), 0, &WaveProcess, &WavePreProcess, &WaveCreate);
        sourceDesc.GetSize = &WaveSize;
        tapeDesc = MakeDesc(FourCC('T', 'a', 'p', '0'), 4, &TapeProcess, nullptr, &TapeCreate);
        tapeDesc.GetSize = &TapeSize;
    }
    void TearDown() override {
        if (voice) ReleaseVoice(system, mixer, voice);
        EngineTest::TearDown();
    }
    // Source, the plug-ins under test, a tape; the creation pass is run.
    Voice* Make(uint8_t channels, std::vector<PlugInDescRunTime*> chain, uint8_t outChannels = 0) {
        std::vector<PlugInConfig1> configs = {{nullptr, &sourceDesc, channels}};
        for (PlugInDescRunTime* d : chain) configs.push_back({nullptr, d, outChannels ? outChannels : channels});
        configs.push_back({nullptr, &tapeDesc, 0});
        system->Lock();
        voice = Voice::CreateInstanceBody(system, 0, uint8_t(configs.size()), configs.data());
        system->Unlock();
        if (voice) RunPass(system, mixer);
        return voice;
    }
    WaveSource* source() const { return static_cast<WaveSource*>(voice->GetPlugIn(0)); }
    Tape* tape() const { return static_cast<Tape*>(voice->GetPlugIn(voice->mNumPlugIns - 1)); }
    template <class T>
    T* at(uint32_t i) const {
        return static_cast<T*>(voice->GetPlugIn(i));
    }
    void Set(uint32_t plugIn, int32_t attribute, float value) {
        system->Lock();
        EXPECT_TRUE(voice->GetPlugIn(plugIn)->SetAttribute(attribute, value));
        system->Unlock();
    }
    void Passes(int n) {
        for (int i = 0; i < n; ++i) RunPass(system, mixer);
    }
    float Wave(uint32_t c, uint32_t t) const { return source()->wave(c, t); }

    PlugInDescRunTime sourceDesc{}, tapeDesc{};
    Voice* voice = nullptr;
};

TEST_F(PlugInsTest, GainRampsOverOneBlockAndANewSoundTakesItAtOnce) {
    ASSERT_NE(Make(2, {Gain::GetPlugInDescRunTime()}), nullptr);
    const std::vector<float>& out = tape()->channels[1];
    ASSERT_EQ(out.size(), 256u);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(out[i], Wave(1, i)) << "gain 1";
    Set(1, 0, 0.0f);
    Passes(2);
    for (uint32_t i = 0; i < 256; ++i) {
        const float expected = i < 64 ? Wave(1, 256 + i) * (1.0f - float(i) / 64.0f) : 0.0f;
        ASSERT_NEAR(out[256 + i], expected, 1e-6f) << i;
        ASSERT_EQ(out[512 + i], 0.0f);
    }
    voice->mDiscontinuityPlugIn = 0;  // a new sound on the voice
    Set(1, 0, 0.5f);
    Passes(1);
    for (uint32_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(out[768 + i], 0.5f * Wave(1, 768 + i)) << "no ramp";
}

TEST_F(PlugInsTest, GainFaderJumpsAndFadesOverItsLength) {
    ASSERT_NE(Make(1, {GainFader::GetPlugInDescRunTime()}), nullptr);
    source()->wave = [](uint32_t, uint32_t) { return 1.0f; };
    auto fade = [&](double start, float seconds, float end, float type) {
        Param p[4];
        p[0].SetDouble(start);
        p[1].SetFloat(seconds);
        p[2].SetFloat(end);
        p[3].SetFloat(type);
        system->Lock();
        voice->GetPlugIn(1)->Event1(0, p);
        system->Unlock();
    };
    const std::vector<float>& out = tape()->channels[0];
    fade(0.0, 0.0f, 0.25f, 0);
    Passes(1);
    EXPECT_EQ(out.back(), 0.25f) << "start 0 and length 0: a jump";
    EXPECT_EQ(out[256], 0.25f);

    fade(0.0, 1.0f, 0.75f, 0);  // 32000 samples from 0.25 to 0.75
    const size_t from = out.size();
    Passes(130);
    EXPECT_FLOAT_EQ(out[from], 0.25f);
    EXPECT_NEAR(out[from + 16000], 0.5f, 1e-4f);
    EXPECT_LT(out[from + 31998], 0.75f);
    EXPECT_EQ(out[from + 31999], 0.75f) << "the block ending the fade ends on its gain";
    EXPECT_EQ(out[from + 32000], 0.75f);
    float attribute;
    voice->GetPlugIn(1)->GetAttribute(0, &attribute);
    EXPECT_EQ(attribute, 0.75f);

    // A fade at an engine time: the gain holds until then, to the sample.
    const double start = system->mSystemTime + 1000.0 / 32000.0;
    fade(start, 0.01f, 0.0f, 2);
    const size_t at = out.size();
    Passes(8);
    EXPECT_EQ(out[at + 999], 0.75f);
    EXPECT_LT(out[at + 1010], 0.75f);
    EXPECT_EQ(out[at + 1000 + 320], 0.0f) << "sine fade of 320 samples ended";
}

TEST_F(PlugInsTest, FiltersBypassBitIdenticalAtTheirRangeEnds) {
    for (PlugInDescRunTime* desc : {HighPassIir2::GetPlugInDescRunTime(), LowPassIir2::GetPlugInDescRunTime()}) {
        SCOPED_TRACE(desc->name);
        ASSERT_NE(Make(2, {desc}), nullptr);
        source()->wave = [](uint32_t c, uint32_t t) { return std::sin(0.37f * float(t) + float(c)) * 0.8f; };
        Passes(3);
        EXPECT_FLOAT_EQ(voice->mDecaySamples, 450.0f);
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t i = 256; i < tape()->channels[c].size(); ++i)
                ASSERT_EQ(std::bit_cast<uint32_t>(tape()->channels[c][i]), std::bit_cast<uint32_t>(Wave(c, i))) << i;
        system->Lock();
        voice->Release();
        system->Unlock();
        RunPass(system, mixer);
        voice = nullptr;
    }
}

// The level of a tone after a filter set to a cutoff, against the cookbook's response.
TEST_F(PlugInsTest, FiltersShapeATone) {
    struct Case {
        PlugInDescRunTime* desc;
        float cutoff, tone;
        bool passes;
    } cases[] = {
        {LowPassIir2::GetPlugInDescRunTime(), 500.0f, 8000.0f, false},
        {LowPassIir2::GetPlugInDescRunTime(), 8000.0f, 200.0f, true},
        {HighPassIir2::GetPlugInDescRunTime(), 4000.0f, 200.0f, false},
        {HighPassIir2::GetPlugInDescRunTime(), 200.0f, 8000.0f, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.desc->name << " " << k.cutoff);
        ASSERT_NE(Make(1, {k.desc}), nullptr);
        const float tone = k.tone;
        source()->wave = [tone](uint32_t, uint32_t t) { return std::sin(2 * std::numbers::pi_v<float> * tone * float(t) / 32000.0f); };
        Set(1, 0, k.cutoff);
        Passes(20);
        double power = 0;
        const std::vector<float>& out = tape()->channels[0];
        for (size_t i = out.size() - 2048; i < out.size(); ++i) power += double(out[i]) * out[i];
        const double level = std::sqrt(power / 2048 * 2);
        if (k.passes) EXPECT_NEAR(level, 1.0, 0.05);
        else EXPECT_LT(level, 0.1);
        system->Lock();
        voice->Release();
        system->Unlock();
        RunPass(system, mixer);
        voice = nullptr;
    }
}

TEST_F(PlugInsTest, StatefulPlugInsRefuseMoreChannelsThanTheirStateAndPassExtrasThrough) {
    EXPECT_EQ(Make(8, {LowPassIir2::GetPlugInDescRunTime()}), nullptr) << "8 input channels, 6 histories";
    ASSERT_NE(Make(2, {LowPassIir2::GetPlugInDescRunTime()}), nullptr);
    source()->reportedChannels = 8;  // the player reports the sample's own count
    Set(1, 0, 1000.0f);
    tape()->channels.clear();
    const uint32_t start = source()->time;
    Passes(2);
    ASSERT_EQ(tape()->channels.size(), 8u);
    for (uint32_t c = 0; c < 8; ++c) {
        const std::vector<float>& out = tape()->channels[c];
        ASSERT_EQ(out.size(), 512u);
        bool same = true;
        for (size_t i = 0; i < out.size(); ++i) same = same && out[i] == Wave(c, start + uint32_t(i));
        EXPECT_EQ(same, c >= 6) << c;
    }
}

TEST_F(PlugInsTest, PauseFadesOutThenAsksItsSourceForNothing) {
    ASSERT_NE(Make(1, {Pause::GetPlugInDescRunTime()}), nullptr);
    source()->wave = [](uint32_t, uint32_t) { return 1.0f; };
    Set(1, 0, 1.0f);
    Passes(3);
    const std::vector<float>& out = tape()->channels[0];
    // The fade: 64 samples to 0, then silence without pulling the source.
    for (uint32_t i = 0; i < 64; ++i) ASSERT_NEAR(out[256 + i], 1.0f - float(i + 1) / 64.0f, 1e-6f) << i;
    for (size_t i = 256 + 64; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    const std::vector<int32_t>& asked = source()->requests;
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked[asked.size() - 2], 0);
    EXPECT_EQ(asked.back(), 0);
    const uint32_t timeWhilePaused = source()->time;
    Passes(2);
    EXPECT_EQ(source()->time, timeWhilePaused) << "the source stands still";

    Set(1, 0, 0.0f);
    const size_t resumed = out.size();
    Passes(1);
    for (uint32_t i = 0; i < 64; ++i) ASSERT_NEAR(out[resumed + i], float(i + 1) / 64.0f, 1e-6f) << i;
    EXPECT_EQ(out[resumed + 100], 1.0f);
}

TEST_F(PlugInsTest, ResampleRatiosAndPitchLimits) {
    ASSERT_NE(Make(1, {Resample::GetPlugInDescRunTime()}), nullptr);
    auto* resample = at<Resample>(1);
    struct Case {
        float pitch, sourceRate;
        uint32_t increment;
        float ratio;
    } cases[] = {
        {1.0f, 32000.0f, 0x10000, 1.0f}, {2.0f, 32000.0f, 0x20000, 2.0f},  {8.0f, 32000.0f, 0x40000, 4.0f},
        {1.0f, 16000.0f, 0x8000, 0.5f},  {-3.0f, 32000.0f, 0, 0.0f},       {100.0f, 32000.0f, 0x40000, 4.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.pitch << " at " << k.sourceRate);
        source()->rate = k.sourceRate;
        Set(1, 0, k.pitch);
        Passes(3);
        EXPECT_EQ(resample->mIncr16_16, k.increment);
        EXPECT_EQ(resample->mActualResampleRatio, k.ratio);
    }
}

TEST_F(PlugInsTest, ResampleInterpolatesAcrossBlocks) {
    ASSERT_NE(Make(2, {Resample::GetPlugInDescRunTime()}), nullptr);
    source()->wave = [](uint32_t c, uint32_t t) { return float(t) / 4096.0f + float(c); };
    Set(1, 0, 1.5f);
    Passes(12);
    // A ramp stays a ramp: consecutive outputs step by the ratio, across every block seam.
    for (uint32_t c = 0; c < 2; ++c) {
        const std::vector<float>& out = tape()->channels[c];
        for (size_t i = 1024 + 1; i < out.size(); ++i) ASSERT_NEAR(out[i] - out[i - 1], 1.5f / 4096.0f, 1e-5f) << c << "," << i;
    }
    EXPECT_EQ(at<Resample>(1)->mIncr16_16, 0x18000u);
}

TEST_F(PlugInsTest, RechannelConvertsTheDeliveredCount) {
    ASSERT_NE(Make(1, {Rechannel::GetPlugInDescRunTime()}, 2), nullptr);
    Passes(2);
    ASSERT_EQ(tape()->channels.size(), 2u);
    const std::vector<float>& left = tape()->channels[0];
    const std::vector<float>& right = tape()->channels[1];
    ASSERT_EQ(left.size(), right.size());
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(left[i], right[i]) << i;
        ASSERT_NE(left[i] == 0.0f && i % 100 != 0, true) << i;
    }
}


TEST_F(PlugInsTest, VuMeterSlotsAndLevels) {
    struct Case {
        uint8_t channels;
        std::vector<uint32_t> slots;
    } cases[] = {{1, {1}}, {2, {0, 2}}, {4, {0, 2, 3, 4}}, {6, {0, 1, 2, 3, 4, 5}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.channels));
        ASSERT_NE(Make(k.channels, {VuMeter::GetPlugInDescRunTime()}), nullptr);
        // Channel c: a square wave of amplitude (c + 1) / 8, one block of the meter (320) each way.
        source()->wave = [](uint32_t c, uint32_t t) { return (t / 320 % 2 ? -1.0f : 1.0f) * float(c + 1) / 8.0f; };
        auto* meter = at<VuMeter>(1);
        system->Lock();
        meter->EventEvent(0, nullptr);  // reset: the creation pass metered another wave
        system->Unlock();
        Passes(6);
        EXPECT_EQ(meter->mBlockSamples, 320);
        for (uint32_t c = 0; c < k.channels; ++c) {
            float rms, peak, max;
            meter->GetAttribute(int32_t(k.slots[c]), &rms);
            meter->GetAttribute(int32_t(6 + k.slots[c]), &peak);
            meter->GetAttribute(int32_t(12 + k.slots[c]), &max);
            EXPECT_FLOAT_EQ(rms, float(c + 1) / 8.0f) << c;
            EXPECT_FLOAT_EQ(peak, float(c + 1) / 8.0f) << c;
            EXPECT_FLOAT_EQ(max, float(c + 1) / 8.0f) << c;
        }
        system->Lock();
        voice->Release();
        system->Unlock();
        RunPass(system, mixer);
        voice = nullptr;
    }
}

TEST_F(PlugInsTest, VuMeterWaitsForARateAndMetersOnlyItsChannels) {
    system->SetSampleRate(0.0f);  // before the output starts
    ASSERT_NE(Make(2, {VuMeter::GetPlugInDescRunTime()}), nullptr);
    auto* meter = at<VuMeter>(1);
    EXPECT_EQ(meter->mBlockSamples, 0);
    Passes(2);  // no division by the missing length
    float level;
    meter->GetAttribute(0, &level);
    EXPECT_EQ(level, 0.0f);
    system->SetSampleRate(32000.0f);
    source()->reportedChannels = 8;
    Passes(3);
    EXPECT_EQ(meter->mBlockSamples, 320) << "the timer found the length";
    meter->GetAttribute(12, &level);
    EXPECT_GT(level, 0.0f);
    EXPECT_EQ(meter->mMeteredChannels, 6);
    for (uint32_t c = 6; c < 8; ++c) EXPECT_EQ(tape()->channels[c].back(), Wave(c, source()->time - 1)) << "passed through";
    EXPECT_EQ(Make(8, {VuMeter::GetPlugInDescRunTime()}), nullptr);
}

class RoutingTest : public PlugInsTest {
protected:
    void TearDown() override {
        system->Lock();
        for (Voice* v : voices) v->Release();
        system->Unlock();
        RunPass(system, mixer);
        EXPECT_EQ(SubMix::sSubMixList.Head(), nullptr);
        PlugInsTest::TearDown();
    }
    Voice* MakeSender(float level) {
        const PlugInConfig1 configs[3] = {{nullptr, &sourceDesc, 1}, {nullptr, Send::GetPlugInDescRunTime(), 1},
                                          {nullptr, &tapeDesc, 0}};
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 0, 3, configs);
        system->Unlock();
        EXPECT_NE(v, nullptr);
        voices.push_back(v);
        RunPass(system, mixer);
        static_cast<WaveSource*>(v->GetPlugIn(0))->wave = [level](uint32_t, uint32_t) { return level; };
        return v;
    }
    Voice* MakeBus(const char* name, uint8_t channels) {
        Param ctor[1];
        ctor[0].SetPString(name);
        const PlugInConfig1 configs[2] = {{ctor, SubMix::GetPlugInDescRunTime(), channels}, {nullptr, &tapeDesc, 0}};
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, 1, 2, configs);  // after the senders
        system->Unlock();
        EXPECT_NE(v, nullptr);
        voices.push_back(v);
        RunPass(system, mixer);
        return v;
    }
    void ConnectByName(Voice* sender, const std::string& name) {
        Param p[1];
        p[0].SetPString(name.c_str());
        system->Lock();
        sender->GetPlugIn(1)->Event1(1, p);
        system->Unlock();
    }
    void ConnectTo(Voice* sender, PlugIn* subMix) {
        Param p[1];
        p[0].SetPointer(subMix);
        system->Lock();
        sender->GetPlugIn(1)->Event1(0, p);
        system->Unlock();
    }
    static const std::vector<float>& Heard(Voice* bus, uint32_t c = 0) {
        return static_cast<Tape*>(bus->GetPlugIn(1))->channels[c];
    }
    std::vector<Voice*> voices;
};

TEST_F(RoutingTest, TwoSendsSumAndOneLeavingDeclicks) {
    Voice* bus = MakeBus("Master", 2);
    Voice* a = MakeSender(0.25f);
    Voice* b = MakeSender(0.125f);
    ConnectByName(a, "Master");
    ConnectTo(b, bus->GetPlugIn(0));
    Passes(2);
    const std::vector<float>& left = Heard(bus);
    EXPECT_FLOAT_EQ(left.back(), 0.375f * 0.707f) << "mono into stereo, both sends";
    EXPECT_EQ(Heard(bus, 1).back(), left.back());

    ConnectTo(a, nullptr);  // disconnect: its last value fades out on the bus
    const size_t at = left.size();
    Passes(1);
    const float rest = 0.125f * 0.707f, gone = 0.25f * 0.707f;
    EXPECT_NEAR(left[at], rest + gone * 16.0f / 17.0f, 1e-6f);
    EXPECT_NEAR(left[at + 15], rest + gone * 1.0f / 17.0f, 1e-6f);
    EXPECT_FLOAT_EQ(left[at + 16], rest);
    for (size_t i = at + 1; i < at + 16; ++i) EXPECT_LE(left[i - 1] - left[i], gone / 16.0f + 1e-6f) << "no step above 1/16";
}

TEST_F(RoutingTest, LongNamesAreCutTheSameWayOnBothSides) {
    const std::string longName(70, 'x');
    Voice* bus = MakeBus(longName.c_str(), 1);
    EXPECT_EQ(std::strlen(static_cast<SubMix*>(bus->GetPlugIn(0))->mName), 63u);
    Voice* a = MakeSender(0.5f);
    ConnectByName(a, longName + "yyy");  // differs only past the 63rd character
    Passes(1);
    EXPECT_EQ(Heard(bus).back(), 0.5f);
    Voice* b = MakeSender(0.25f);
    ConnectByName(b, "nothing");
    Passes(1);
    EXPECT_EQ(static_cast<Send*>(b->GetPlugIn(1))->mSubMixConnector.mpSubMix, nullptr) << "no such bus";
    EXPECT_EQ(Heard(bus).back(), 0.5f);
}

TEST_F(RoutingTest, ABusLeavingDisconnectsItsSends) {
    Voice* bus = MakeBus("Fx", 1);
    Voice* a = MakeSender(0.5f);
    ConnectByName(a, "Fx");
    Passes(1);
    system->Lock();
    bus->Release();
    system->Unlock();
    voices.erase(std::find(voices.begin(), voices.end(), bus));
    Passes(2);
    EXPECT_EQ(static_cast<Send*>(a->GetPlugIn(1))->mSubMixConnector.mpSubMix, nullptr);
    EXPECT_EQ(SubMix::FindByName("Fx"), nullptr);
}

}  // namespace
}  // namespace zt::audio::core::test
