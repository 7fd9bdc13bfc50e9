#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/ax/AI.h"
#include "platform/ax/AX.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "tests/support/TestPlatform.h"
#include "tools/adpcm/AdpcmEncoder.h"

namespace {

namespace adpcm = corvalo::tools::adpcm;

constexpr OSTime kFrameTicks = 182250;  // 96 samples at 32 kHz: 3 ms of 60.75 MHz ticks
constexpr size_t kLatency = 2 * AX_SAMPLES_PER_FRAME;  // a voice started now is heard two DMA blocks later
constexpr size_t kLinearDelay = 1;  // the linear converter at ratio 1 lags one sample

std::vector<int16_t> gOut;  // stereo, left then right
int gFrames = 0;

void Collect(const int16_t* samples, uint32_t frames, void*) { gOut.insert(gOut.end(), samples, samples + 2 * frames); }
void CountFrame() { ++gFrames; }

std::vector<int16_t> Sine(uint32_t count, double hz, double amplitude, double rate = 32000.0) {
    std::vector<int16_t> s(count);
    for (uint32_t i = 0; i < count; ++i) s[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return s;
}

// Frequency from the rising zero crossings of a stretch of samples.
double FrequencyOf(const std::vector<int16_t>& mono, double rate = 32000.0) {
    int first = -1, last = -1, crossings = 0;
    for (size_t i = 1; i < mono.size(); ++i)
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            if (first < 0) first = int(i);
            last = int(i);
            ++crossings;
        }
    return crossings < 2 ? 0.0 : (crossings - 1) * rate / double(last - first);
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        gOut.clear();
        gFrames = 0;
        platform::ax::SetOutputSink(Collect, nullptr);
        AXInit();
        AXRegisterCallback(CountFrame);
        platform::os::AdvanceClock(0);  // the first frame, raised when the DMA starts
    }
    void TearDown() override {
        AXQuit();
        AIReset();
        platform::ax::SetOutputSink(nullptr, nullptr);
    }

    void Step(int frames) { platform::os::AdvanceClock(frames * kFrameTicks); }

    // Copies bytes into console memory, where voices read from.
    uint32_t Place(const std::vector<uint8_t>& bytes) {
        void* p = OSAllocFromMEM2ArenaLo(uint32_t(bytes.size()) + 32, 32);
        EXPECT_NE(p, nullptr);
        std::memcpy(p, bytes.data(), bytes.size());
        return uint32_t(static_cast<uint8_t*>(p) - platform::os::MemoryBase());
    }

    static std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& s) {
        std::vector<uint8_t> b(s.size() * 2);
        for (size_t i = 0; i < s.size(); ++i) {
            b[2 * i] = uint8_t(uint16_t(s[i]) >> 8);
            b[2 * i + 1] = uint8_t(uint16_t(s[i]));
        }
        return b;
    }

    // A voice at unity volume on the main left and right channels.
    static AXVPB* Voice(uint16_t format, uint32_t current, uint32_t end, bool loop = false, uint32_t loopAddr = 0) {
        AXVPB* v = AXAcquireVoice(15, nullptr, nullptr);
        EXPECT_NE(v, nullptr);
        AXPBADDR addr{};
        addr.loopFlag = loop;
        addr.format = format;
        addr.loopAddressHi = uint16_t(loopAddr >> 16);
        addr.loopAddressLo = uint16_t(loopAddr);
        addr.endAddressHi = uint16_t(end >> 16);
        addr.endAddressLo = uint16_t(end);
        addr.currentAddressHi = uint16_t(current >> 16);
        addr.currentAddressLo = uint16_t(current);
        AXSetVoiceAddr(v, &addr);
        AXSetVoiceSrcType(v, AX_SRC_TYPE_LINEAR);
        AXSetVoiceSrcRatio(v, 1.0f);
        AXPBVE ve{0x8000, 0};
        AXSetVoiceVe(v, &ve);
        AXPBMIX mix{};
        mix.vL = mix.vR = 0x8000;
        AXSetVoiceMix(v, &mix);
        AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_L | AX_MIXER_CTRL_R);
        return v;
    }

    static AXVPB* AdpcmVoice(uint32_t dataAddr, const adpcm::Encoded& e, int32_t loopStart = -1) {
        uint32_t a = dataAddr * 2;
        bool loop = loopStart >= 0;
        AXVPB* v = Voice(AX_PB_FORMAT_ADPCM, a + 2, a + adpcm::NibbleOfSample(e.sampleCount - 1), loop,
                         loop ? a + adpcm::NibbleOfSample(uint32_t(loopStart)) : a + 2);
        AXPBADPCM d{};
        for (int p = 0; p < 8; ++p) {
            d.a[p][0] = e.coefs[size_t(p)][0];
            d.a[p][1] = e.coefs[size_t(p)][1];
        }
        d.pred_scale = e.initialPredScale;
        AXSetVoiceAdpcm(v, &d);
        AXPBADPCMLOOP l{e.loopPredScale, e.loopYn1, e.loopYn2};
        AXSetVoiceAdpcmLoop(v, &l);
        return v;
    }

    static std::vector<int16_t> Left(size_t from, size_t count) {
        std::vector<int16_t> l;
        for (size_t i = from; i < from + count && 2 * i < gOut.size(); ++i) l.push_back(gOut[2 * i]);
        return l;
    }
};

TEST_F(Mixer, EachDmaBlockIsOneFrameOnThePlatformClock) {
    int before = gFrames;
    for (int i = 1; i <= 5; ++i) {
        Step(1);
        EXPECT_EQ(gFrames - before, i);
        EXPECT_EQ(gOut.size(), size_t(i) * 2 * AX_SAMPLES_PER_FRAME);
    }
    // A second of console time holds 333 whole frames of 96 samples.
    uint64_t played = platform::ax::SamplesPlayed();
    platform::os::AdvanceClock(OSSecondsToTicks(1));
    EXPECT_EQ(platform::ax::SamplesPlayed() - played, 333u * AX_SAMPLES_PER_FRAME);
}

TEST_F(Mixer, FramesFollowTheRealClockToo) {
    // Under the wall clock the blocks never come faster than 32000 samples a second.
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    uint64_t played = platform::ax::SamplesPlayed();
    OSTime start = OSGetTime();
    while (platform::ax::SamplesPlayed() - played < 10 * AX_SAMPLES_PER_FRAME &&
           OSGetTime() - start < OSSecondsToTicks(10))
        OSSleepTicks(OSMillisecondsToTicks(3));
    uint64_t frames = (platform::ax::SamplesPlayed() - played) / AX_SAMPLES_PER_FRAME;
    OSTime elapsed = OSGetTime() - start;
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    EXPECT_GE(frames, 10u);
    EXPECT_GE(elapsed, OSTime(frames - 1) * kFrameTicks);
}

TEST_F(Mixer, AdpcmVoiceMatchesTheReference) {
    // 1 kHz at 32 kHz: the mix at unity is the decoder's output exactly, and within 1% RMS of
    // the signal that was encoded.
    const std::vector<int16_t> pcm = Sine(4200, 1000, 16000);
    adpcm::Encoded e = adpcm::Encode(pcm);
    uint32_t data = Place(e.data);
    AXVPB* v = AdpcmVoice(data, e);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(4200 / 96 + 4);
    std::vector<int16_t> decoded = adpcm::Decode(e);
    std::vector<int16_t> got = Left(kLatency + kLinearDelay, pcm.size());
    ASSERT_EQ(got.size(), pcm.size());
    EXPECT_EQ(got, decoded);
    double error = 0, signal = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        error += (double(got[i]) - pcm[i]) * (double(got[i]) - pcm[i]);
        signal += double(pcm[i]) * pcm[i];
    }
    EXPECT_LT(std::sqrt(error / signal), 0.01);
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(gOut[2 * (kLatency + kLinearDelay + i) + 1], got[i]) << "right = left";
    // The voice stopped on its last sample and is silent after it.
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
    EXPECT_EQ(AXGetVoiceCurrentAddr(v), data * 2 + adpcm::NibbleOfSample(e.sampleCount - 1));
    for (int16_t s : Left(kLatency + kLinearDelay + pcm.size() + 1, 96)) EXPECT_EQ(s, 0);
}

TEST_F(Mixer, AdpcmLoopResumesWithTheLoopContext) {
    // A loop that starts mid-frame: the loop predictor, scale and history carry the decoder on,
    // so every pass decodes exactly as the first one did.
    const uint32_t loopStart = 20, period = 32;
    const std::vector<int16_t> pcm = Sine(loopStart + 13 * period, 1000, 12000);
    adpcm::Encoded e = adpcm::Encode(pcm, int32_t(loopStart));
    AXVPB* v = AdpcmVoice(Place(e.data), e, int32_t(loopStart));
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(30);
    std::vector<int16_t> decoded = adpcm::Decode(e);
    std::vector<int16_t> expected(decoded);
    while (expected.size() < 2000) expected.insert(expected.end(), decoded.begin() + loopStart, decoded.end());
    expected.resize(2000);
    EXPECT_EQ(Left(kLatency + kLinearDelay, 2000), expected);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_RUN);
}

TEST_F(Mixer, PcmFormatsPlayTheirSamples) {
    struct Case {
        uint16_t format;
        int shift;  // to 16 bits
    };
    for (Case c : {Case{AX_PB_FORMAT_PCM16, 0}, Case{AX_PB_FORMAT_PCM8, 8}}) {
        SCOPED_TRACE(c.format);
        gOut.clear();
        std::vector<int16_t> values(300);
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < values.size(); ++i) {
            int v = int((i * 37) % 255) - 127;
            values[i] = int16_t(c.shift ? v * 256 : v * 200);
            if (c.shift) bytes.push_back(uint8_t(int8_t(v)));
        }
        if (!c.shift) bytes = Pcm16Bytes(values);
        uint32_t byteAddr = Place(bytes);
        uint32_t start = c.shift ? byteAddr : byteAddr / 2;  // PCM16 addresses count 16-bit words
        AXVPB* v = Voice(c.format, start, start + uint32_t(values.size()) - 1);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
        Step(6);
        EXPECT_EQ(Left(kLatency + kLinearDelay, values.size()), values);
        AXFreeVoice(v);
        Step(1);
    }
}

TEST_F(Mixer, SampleRateConversionKeepsThePitch) {
    // A 16 kHz recording of 1 kHz played at ratio 0.5 is still 1 kHz at 32 kHz; a 64 kHz one at
    // ratio 2 reads two samples per output sample.
    struct Case {
        double rate;
        float ratio;
        uint32_t srcType;
    };
    const Case cases[] = {{16000, 0.5f, AX_SRC_TYPE_LINEAR}, {16000, 0.5f, AX_SRC_TYPE_4TAP_16K},
                          {22050, 22050.0f / 32000.0f, AX_SRC_TYPE_4TAP_12K}, {64000, 2.0f, AX_SRC_TYPE_4TAP_8K}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        gOut.clear();
        std::vector<int16_t> pcm = Sine(uint32_t(c.rate / 4), 1000, 10000, c.rate);  // a quarter second
        uint32_t word = Place(Pcm16Bytes(pcm)) / 2;
        AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + uint32_t(pcm.size()) - 1);
        AXSetVoiceSrcType(v, c.srcType);
        AXSetVoiceSrcRatio(v, c.ratio);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
        Step(40);
        std::vector<int16_t> got = Left(kLatency + 100, 3000);
        EXPECT_NEAR(FrequencyOf(got), 1000.0, 2.0);
        int16_t peak = *std::max_element(got.begin(), got.end());
        EXPECT_NEAR(peak, 10000, 800);
        if (c.ratio == 2.0f) {
            EXPECT_EQ(AXGetVoiceCurrentAddr(v) - word, 2u * 40 * AX_SAMPLES_PER_FRAME);
        }
        AXFreeVoice(v);
        Step(1);
    }
}

TEST_F(Mixer, VolumeAndMixLevelsRampBySampleDeltas) {
    std::vector<int16_t> dc(2000, 16384);
    uint32_t word = Place(Pcm16Bytes(dc)) / 2;
    AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + 1999);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_NONE);  // no lag: the ramp starts on the first sample
    AXPBVE ve{0, 64};
    AXSetVoiceVe(v, &ve);
    AXPBMIX mix{};
    mix.vL = 0x8000;
    mix.vR = 0x8000;
    mix.vDeltaR = -100;
    AXSetVoiceMix(v, &mix);
    // The right channel's delta counts only with the ramp bit.
    AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_L | AX_MIXER_CTRL_R);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(3);
    for (size_t i = 0; i < 96; ++i) {
        int32_t volume = int32_t(64 * i);
        int32_t sample = (16384 * volume) >> 15;
        ASSERT_EQ(gOut[2 * (kLatency + i)], sample) << i;
        ASSERT_EQ(gOut[2 * (kLatency + i) + 1], sample) << i;
    }
    EXPECT_EQ(v->pb.ve.currentVolume, 64 * 96 * 3) << "the ramp went on through the three frames mixed so far";
    AXSetVoiceVeDelta(v, 0);
    AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_L | AX_MIXER_CTRL_R | AX_MIXER_CTRL_DELTA);
    Step(1);
    EXPECT_EQ(v->pb.mix.vR, 0x8000 - 100 * 96) << "the level ramped and was written back";
    // A level without its enable bit is not heard.
    gOut.clear();
    AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_R);
    Step(3);
    for (size_t i = 2 * AX_SAMPLES_PER_FRAME; i < 3 * AX_SAMPLES_PER_FRAME; ++i) EXPECT_EQ(gOut[2 * i], 0);
}

struct AuxCapture {
    std::vector<int32_t> seen;
    int calls = 0;
};

void HalveAux(int32_t* block, void* context) {
    auto* c = static_cast<AuxCapture*>(context);
    ++c->calls;
    c->seen.assign(block, block + 4 * AX_SAMPLES_PER_FRAME);
    for (uint32_t i = 0; i < 4 * AX_SAMPLES_PER_FRAME; ++i) block[i] /= 2;
}

TEST_F(Mixer, AuxiliaryBusesGoThroughTheirCallbacksIntoTheMainBus) {
    AXSetMode(AX_MODE_DPL2);
    std::vector<int16_t> dc(4000, 8000);
    uint32_t word = Place(Pcm16Bytes(dc)) / 2;
    AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + 3999);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_NONE);
    AXPBMIX mix{};
    mix.vAuxAL = 0x8000;  // bus A left
    mix.vAuxCR = 0x4000;  // bus A right surround, in this mode
    AXSetVoiceMix(v, &mix);
    AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_A_L | AX_MIXER_CTRL_C_R | AX_MIXER_CTRL_DPL2);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(3);
    EXPECT_TRUE(std::all_of(gOut.begin(), gOut.end(), [](int16_t s) { return s == 0; })) << "a bus without a callback is not heard";

    AuxCapture capture;
    AXRegisterAuxCallback(AX_AUX_A, HalveAux, &capture);
    AXAuxCallback cb = nullptr;
    void* ctx = nullptr;
    AXGetAuxCallback(AX_AUX_A, &cb, &ctx);
    EXPECT_EQ(cb, &HalveAux);
    EXPECT_EQ(ctx, &capture);
    gOut.clear();
    Step(3);
    EXPECT_EQ(capture.calls, 3);
    ASSERT_EQ(capture.seen.size(), 4 * AX_SAMPLES_PER_FRAME);
    EXPECT_EQ(capture.seen[0], 8000) << "left";
    EXPECT_EQ(capture.seen[AX_SAMPLES_PER_FRAME], 0) << "right";
    EXPECT_EQ(capture.seen[2 * AX_SAMPLES_PER_FRAME], 0) << "left surround";
    EXPECT_EQ(capture.seen[3 * AX_SAMPLES_PER_FRAME], 4000) << "right surround";
    // What the callback left comes back on the main bus and is encoded: Lt = L - Ls, Rt = R + Rs.
    size_t i = 2 * AX_SAMPLES_PER_FRAME;
    EXPECT_EQ(gOut[2 * i], 4000);
    EXPECT_EQ(gOut[2 * i + 1], 2000);
    AXRegisterAuxCallback(AX_AUX_A, nullptr, nullptr);
}

TEST_F(Mixer, ProLogicModeEncodesTheSurroundChannels) {
    AXSetMode(AX_MODE_DPL2);
    std::vector<int16_t> dc(4000, 10000);
    uint32_t word = Place(Pcm16Bytes(dc)) / 2;
    AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + 3999);
    AXSetVoiceSrcType(v, AX_SRC_TYPE_NONE);
    AXPBMIX mix{};
    mix.vS = 0x4000;     // left surround
    mix.vAuxCL = 0x2000; // right surround
    AXSetVoiceMix(v, &mix);
    AXSetVoiceMixerCtrl(v, AX_MIXER_CTRL_S | AX_MIXER_CTRL_C_L | AX_MIXER_CTRL_DPL2);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(3);
    size_t i = 2 * AX_SAMPLES_PER_FRAME + 5;
    EXPECT_EQ(gOut[2 * i], -5000);
    EXPECT_EQ(gOut[2 * i + 1], 2500);
}

TEST_F(Mixer, LoudMixesClipUnlessTheCompressorIsOn) {
    std::vector<int16_t> dc(4000, 30000);
    uint32_t word = Place(Pcm16Bytes(dc)) / 2;
    for (int i = 0; i < 2; ++i) {
        AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + 3999);
        AXSetVoiceSrcType(v, AX_SRC_TYPE_NONE);
        AXSetVoiceState(v, AX_PB_STATE_RUN);
    }
    Step(3);
    EXPECT_EQ(gOut[2 * (kLatency + 10)], 32767);
    AXSetCompressor(1);
    gOut.clear();
    Step(3);
    EXPECT_LE(gOut[2 * (kLatency + 10)], 32767);
    EXPECT_NEAR(gOut[2 * (kLatency + 10)], 32767, 2) << "limited to full scale, not clipped";
    AXSetCompressor(0);
}

struct Dropped {
    int count = 0;
    void* last = nullptr;
};

void OnDrop(void* vpb) {
    auto* v = static_cast<AXVPB*>(vpb);
    auto* d = static_cast<Dropped*>(v->userContext);
    ++d->count;
    d->last = vpb;
}

TEST_F(Mixer, VoicesAreAcquiredByPriority) {
    Dropped dropped;
    std::vector<AXVPB*> voices;
    for (uint32_t i = 0; i < AX_MAX_VOICES; ++i) {
        AXVPB* v = AXAcquireVoice(i == 40 ? 5 : 10, OnDrop, &dropped);
        ASSERT_NE(v, nullptr);
        voices.push_back(v);
    }
    EXPECT_EQ(AXAcquireVoice(5, nullptr, nullptr), nullptr) << "nothing below priority 5";
    // A higher priority takes the lowest-priority voice first, then the oldest of the rest.
    AXVPB* a = AXAcquireVoice(11, nullptr, nullptr);
    EXPECT_EQ(a, voices[40]);
    EXPECT_EQ(dropped.count, 1);
    EXPECT_EQ(dropped.last, voices[40]);
    AXVPB* b = AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, nullptr);
    EXPECT_EQ(b, voices[0]);
    EXPECT_EQ(dropped.count, 2);
    EXPECT_EQ(b->priority, AX_PRIORITY_NODROP);
    EXPECT_EQ(b->callback, nullptr) << "the voice is handed over cleared";
    for (uint32_t i = 1; i < AX_MAX_VOICES; ++i)
        if (i != 40) AXSetVoicePriority(voices[i], AX_PRIORITY_NODROP);
    AXSetVoicePriority(a, AX_PRIORITY_NODROP);
    EXPECT_EQ(AXAcquireVoice(AX_PRIORITY_NODROP, nullptr, nullptr), nullptr) << "top-priority voices are never taken";
    AXFreeVoice(voices[7]);
    EXPECT_EQ(AXAcquireVoice(1, nullptr, nullptr), voices[7]) << "a freed voice is free for anyone";
    for (AXVPB* v : voices) AXFreeVoice(v);
}

TEST_F(Mixer, AVoiceReadingPastConsoleMemoryStops) {
    uint32_t beyond = platform::os::MemorySize() / 2 - 4;  // PCM16 words near the end
    AXVPB* v = Voice(AX_PB_FORMAT_PCM16, beyond, beyond + 1000);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    Step(2);
    EXPECT_EQ(v->pb.state, AX_PB_STATE_STOP);
}

TEST_F(Mixer, DmaCallbackCanPlayItsOwnBlocks) {
    // The interface plays whatever block was programmed last, big-endian left then right.
    AXQuit();
    AIReset();
    gOut.clear();
    AIInit(nullptr);
    std::vector<int16_t> frames(2 * 64);
    for (size_t i = 0; i < 64; ++i) {
        frames[2 * i] = int16_t(i * 100);
        frames[2 * i + 1] = int16_t(-int(i));
    }
    uint32_t address = Place(Pcm16Bytes(frames));
    AIInitDMA(address, 64 * 4);
    EXPECT_EQ(AIGetDMAStartAddr(), address);
    EXPECT_EQ(AIGetDMALength(), 256u);
    AIStartDMA();
    platform::os::AdvanceClock(OSSecondsToTicks(64) / 32000);
    ASSERT_EQ(gOut.size(), frames.size());
    EXPECT_EQ(gOut, frames);
    AIStopDMA();
    platform::os::AdvanceClock(OSMillisecondsToTicks(10));
    EXPECT_EQ(gOut.size(), frames.size()) << "stopped";
    AXInit();
}

// The Remotes' speakers join the device's copy of each block only: the sink keeps the TV's
// sound, the device gets the sum (clipped at full scale), and the source hears each block's start.
std::vector<int16_t> gDevice;
std::vector<int64_t> gSpeakerStarts;
void CollectDevice(const int16_t* samples, uint32_t frames, void*) { gDevice.insert(gDevice.end(), samples, samples + 2 * frames); }
void Speakers(int64_t blockStart, int16_t* stereo, uint32_t frames) {
    gSpeakerStarts.push_back(blockStart);
    for (uint32_t i = 0; i < 2 * frames; ++i) stereo[i] = 30000;
}

TEST_F(Mixer, TheSpeakersAreMixedIntoTheDevicesCopyAlone) {
    AXQuit();
    AIReset();
    gOut.clear();
    gDevice.clear();
    gSpeakerStarts.clear();
    AIInit(nullptr);
    std::vector<int16_t> frames(2 * 64);
    for (size_t i = 0; i < 64; ++i) frames[2 * i] = int16_t(i * 1000), frames[2 * i + 1] = int16_t(-int(i) * 1000);
    AIInitDMA(Place(Pcm16Bytes(frames)), 64 * 4);
    platform::ax::SetDeviceSink(CollectDevice, nullptr);
    platform::ax::SetSpeakerSource(Speakers);
    const OSTime start = OSGetTime();
    AIStartDMA();
    platform::os::AdvanceClock(2 * OSSecondsToTicks(64) / 32000);
    AIStopDMA();
    platform::ax::SetSpeakerSource(nullptr);
    platform::ax::SetDeviceSink(nullptr, nullptr);
    ASSERT_EQ(gOut.size(), 2 * frames.size());
    ASSERT_EQ(gDevice.size(), gOut.size());
    for (size_t i = 0; i < gOut.size(); ++i) {
        ASSERT_EQ(gOut[i], frames[i % frames.size()]) << i;
        ASSERT_EQ(gDevice[i], int16_t(std::min(32767, gOut[i] + 30000))) << i;
    }
    ASSERT_EQ(gSpeakerStarts.size(), 2u);
    EXPECT_EQ(gSpeakerStarts[0], start);
    EXPECT_EQ(gSpeakerStarts[1], start + OSSecondsToTicks(64) / 32000);
    AXInit();
}

TEST_F(Mixer, WavDumpOfAOneSecondToneHasItsLengthAndFrequency) {
    // A one-second loop of 440 Hz, dumped for 334 frames (the first two blocks are the latency).
    const std::filesystem::path path = corvalo::test::DiscPath() / "tone-440.wav";
    ASSERT_TRUE(platform::ax::StartAudioDump(path.string()));
    std::vector<int16_t> tone = Sine(32000, 440, 20000);
    uint32_t word = Place(Pcm16Bytes(tone)) / 2;
    AXVPB* v = Voice(AX_PB_FORMAT_PCM16, word, word + 31999, true, word);
    AXSetVoiceState(v, AX_PB_STATE_RUN);
    const int frames = 2 + 334;
    Step(frames);
    platform::ax::StopAudioDump();
    std::string wav = corvalo::test::ReadHostFile(path);
    ASSERT_EQ(wav.size(), 44u + size_t(frames) * AX_SAMPLES_PER_FRAME * 4);
    auto le32 = [&](size_t at) {
        return uint32_t(uint8_t(wav[at])) | uint32_t(uint8_t(wav[at + 1])) << 8 | uint32_t(uint8_t(wav[at + 2])) << 16 |
               uint32_t(uint8_t(wav[at + 3])) << 24;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(20), 1u | 2u << 16) << "PCM, stereo";
    EXPECT_EQ(le32(24), 32000u);
    EXPECT_EQ(le32(34) & 0xFFFF, 16u);
    EXPECT_EQ(le32(40), wav.size() - 44);
    std::vector<int16_t> left;
    for (size_t i = 44 + kLatency * 4; i + 3 < wav.size(); i += 4)
        left.push_back(int16_t(uint16_t(uint8_t(wav[i]) | uint8_t(wav[i + 1]) << 8)));
    EXPECT_EQ(left.size(), 334u * AX_SAMPLES_PER_FRAME);
    EXPECT_NEAR(FrequencyOf(left), 440.0, 0.5);
    EXPECT_EQ(*std::max_element(left.begin(), left.end()), 20000);
}

TEST(AudioDump, UnwritablePathFails) {
    EXPECT_FALSE(platform::ax::StartAudioDump((corvalo::test::DiscPath() / "no-folder" / "out.wav").string()));
}

}  // namespace
