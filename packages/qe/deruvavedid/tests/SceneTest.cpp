// A scripted scene: timed engine calls on the virtual clock drive two players through the small
// plug-ins into a "Master" sub-mix, a fader and the output in real time, heard as the dumped WAV.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "tools/audio/SampleWriter.h"
#include "tools/cli/HostFiles.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "platform/os/OSMemory.h"
#include "zt/audio/core/plugins/HwPlayer.h"
#include "zt/audio/core/plugins/Iir2PlugIns.h"
#include "zt/audio/core/plugins/PanPlugIns.h"
#include "zt/audio/core/plugins/ReverbPlugIns.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/audio/core/plugins/SndPlayer1.h"

namespace zt::audio::core::test {
namespace {

namespace writer = corvalo::tools::audio;

constexpr OSTime kAxFrameTicks = 182250;  // 96 samples at 32 kHz
constexpr double kRate = 32000.0;

// Plug-in positions in a player voice.
enum : uint32_t { kPlayer, kPause, kRechannel, kResample, kHighPass, kLowPass, kGain, kSend, kChain };

std::vector<uint8_t> LoopingTone() {
    // 440 Hz at 22050 Hz: 2205 samples hold 44 whole periods, so the loop seam is smooth.
    writer::SampleSource s;
    s.sampleRate = 22050;
    for (uint32_t k = 0; k < 2205; ++k) s.interleaved.push_back(float(0.8 * std::sin(2 * std::numbers::pi * 440 * k / 22050.0)));
    writer::SampleHeaderDesc h;
    h.loop = true;
    h.loopStart = 0;
    return writer::WriteSample(h, s, 4096).memory;
}

std::vector<uint8_t> ThousandHertz() {
    // 1 kHz at 32000 Hz: 32 samples a period, 100 periods a loop.
    writer::SampleSource s;
    s.sampleRate = 32000;
    for (uint32_t k = 0; k < 3200; ++k) s.interleaved.push_back(float(0.8 * std::sin(2 * std::numbers::pi * k / 32.0)));
    writer::SampleHeaderDesc h;
    h.loop = true;
    return writer::WriteSample(h, s, 4096).memory;
}

std::vector<uint8_t> XasOneShot() {
    writer::SampleSource s;
    s.sampleRate = 32000;
    for (uint32_t k = 0; k < 8000; ++k) s.interleaved.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 880 * k / 32000.0)));
    writer::SampleHeaderDesc h;
    h.codec = writer::kCodecXas1;
    return writer::WriteSample(h, s, 4096).memory;
}

class Scene {
public:
    Scene() {
        system = System::CreateInstance(&allocator, 16384);
        system->mCpuLoadLimit = 100.0f;
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(GainFader::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(Pause::GetPlugInDescRunTime());
        system->Unlock();
    }
    ~Scene() {
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
    }

    Voice* MakeMaster() {
        Param name[1];
        name[0].SetPString("Master");
        const PlugInConfig1 configs[3] = {{name, SubMix::GetPlugInDescRunTime(), 4},
                                          {nullptr, GainFader::GetPlugInDescRunTime(), 4},
                                          {nullptr, Dac::GetPlugInDescRunTime(), 0}};
        return Create(1, 3, configs);
    }
    Voice* MakePlayer() {
        Param requests[1];
        requests[0].SetFloat(1.0f);
        const PlugInConfig1 configs[kChain] = {
            {requests, SndPlayer1::GetPlugInDescRunTime(), 1}, {nullptr, Pause::GetPlugInDescRunTime(), 1},
            {nullptr, Rechannel::GetPlugInDescRunTime(), 1},   {nullptr, Resample::GetPlugInDescRunTime(), 1},
            {nullptr, HighPassIir2::GetPlugInDescRunTime(), 1}, {nullptr, LowPassIir2::GetPlugInDescRunTime(), 1},
            {nullptr, Gain::GetPlugInDescRunTime(), 1},        {nullptr, Send::GetPlugInDescRunTime(), 1}};
        return Create(0, kChain, configs);
    }
    Voice* Create(uint8_t stage, uint8_t n, const PlugInConfig1* configs) {
        system->Lock();
        Voice* v = Voice::CreateInstanceBody(system, stage, n, configs);
        system->Unlock();
        EXPECT_NE(v, nullptr);
        return v;
    }
    void Locked(const std::function<void()>& f) {
        system->Lock();
        f();
        system->Unlock();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::os::AdvanceClock(kAxFrameTicks);
    }

    CountingAllocator allocator;
    System* system = nullptr;
};

struct Step {
    int frame;
    std::function<void()> call;
};

// A dump's samples without its header and without the silence after the last sound: the output
// runs on until its thread sees the shutdown, which a loaded host can put off by whole frames,
// so only the length of that closing silence may differ from run to run.
std::vector<uint8_t> SoundOf(const std::vector<uint8_t>& wav) {
    const size_t start = std::min<size_t>(44, wav.size());
    size_t end = wav.size();
    while (end >= start + 4 && (wav[end - 1] | wav[end - 2] | wav[end - 3] | wav[end - 4]) == 0) end -= 4;
    return std::vector<uint8_t>(wav.begin() + start, wav.begin() + end);
}

// Runs the script and returns the WAV's left channel (Lt) as samples.
std::vector<int16_t> RunScene(const std::string& path, std::vector<uint8_t>* bytes) {
    const std::vector<uint8_t> tone = LoopingTone(), xas = XasOneShot(), khz = ThousandHertz();
    Scene s;
    Voice* master = s.MakeMaster();
    Voice* a = s.MakePlayer();
    Voice* b = s.MakePlayer();
    Voice* c = s.MakePlayer();
    if (!master || !a || !b || !c) return {};
    EXPECT_TRUE(platform::ax::StartAudioDump(path));
    auto connect = [&](Voice* v) {
        Param p[1];
        p[0].SetPString("Master");
        v->GetPlugIn(kSend)->Event1(1, p);
    };
    auto play = [&](Voice* v, const std::vector<uint8_t>& sample, double at) {
        Param p[7];
        SndPlayer1::SetPlayParams(p, sample.data(), at);
        v->GetPlugIn(kPlayer)->EventEvent(0, p);
    };
    const std::vector<Step> script = {
        {2, [&] { s.Locked([&] { static_cast<Dac*>(master->GetPlugIn(2))->EventEvent(3, nullptr); }); }},
        {4, [&] { s.Locked([&] { connect(a), connect(b), connect(c); }); }},
        {4, [&] { s.Locked([&] { a->GetPlugIn(kGain)->SetAttribute(0, 0.5f), c->GetPlugIn(kGain)->SetAttribute(0, 0.25f); }); }},
        {33, [&] { s.Locked([&] { play(a, tone, 0.0); }); }},  // about 0.1 s
        // The one-shot at an engine time 0.5 s ahead.
        {40, [&] { s.Locked([&] { play(b, xas, s.system->mSystemTime + 0.5); }); }},
        {150, [&] { s.Locked([&] { play(c, khz, 0.0); }); }},                                 // 0.45 s
        {230, [&] { s.Locked([&] { c->GetPlugIn(kResample)->SetAttribute(0, 2.0f); }); }},   // 0.69 s
        {290, [&] { s.Locked([&] { c->Release(); }); }},                                        // 0.87 s
        {333, [&] { s.Locked([&] { a->GetPlugIn(kPause)->SetAttribute(0, 1.0f); }); }},  // 1.0 s
        {433, [&] { s.Locked([&] { a->GetPlugIn(kPause)->SetAttribute(0, 0.0f); }); }},  // 1.3 s
        {500, [&] {
             s.Locked([&] {
                 Param p[4];
                 p[0].SetDouble(0.0), p[1].SetFloat(1.0f), p[2].SetFloat(0.0f), p[3].SetFloat(0.0f);
                 master->GetPlugIn(1)->Event1(0, p);  // 1 s fade to silence
             });
         }},
        {900, [&] { s.Locked([&] { a->Release(), b->Release(); }); }},
    };
    int frame = 0;
    for (const Step& step : script) {
        Scene::Frames(step.frame - frame);
        frame = step.frame;
        step.call();
    }
    Scene::Frames(960 - frame);
    s.Locked([&] { master->Release(); });
    for (int i = 0; i < 40 && AXIsInit(); ++i) Scene::Frames(1);
    EXPECT_FALSE(AXIsInit());
    platform::ax::StopAudioDump();
    corvalo::tools::ReadHostFile(path, *bytes);
    std::vector<int16_t> lt;
    for (size_t i = 44; i + 4 <= bytes->size(); i += 4) lt.push_back(int16_t(uint16_t((*bytes)[i] | (*bytes)[i + 1] << 8)));
    return lt;
}

double Rms(const std::vector<int16_t>& x, size_t from, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(x[from + i]) * x[from + i];
    return std::sqrt(sum / double(n));
}
bool AllZero(const std::vector<int16_t>& x, size_t from, size_t to) {
    for (size_t i = from; i < to && i < x.size(); ++i)
        if (x[i] != 0) return false;
    return true;
}
size_t At(double seconds) { return size_t(seconds * kRate); }

// sox's "stats" of the left channel of our own WAV: its figure on the line named `what`.
bool SoxStat(const std::string& path, const char* what, double* value) {
    if (path.find('\'') != std::string::npos) return false;  // the quoting below could not hold it
    const std::string command = "sox '" + path + "' -n remix 1 stats 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, pipe))
        if (std::strncmp(line, what, std::strlen(what)) == 0) found = std::sscanf(line + std::strlen(what), "%lf", value) == 1;
    pclose(pipe);
    return found;
}
double Db(double a, double b) { return 20 * std::log10(a / b); }

// A WAV path of this process: test binaries of other builds on the machine share the folder.
std::string TempWav(const char* name) {
    return ::testing::TempDir() + "/" + name + "-" + std::to_string(::getpid()) + ".wav";
}

TEST(Scene, AScriptedSceneIsHeardAsScriptedAndTheSameTwice) {
    const std::string first = TempWav("scene-1");
    const std::string second = TempWav("scene-2");
    std::vector<uint8_t> bytes, again;
    const std::vector<int16_t> lt = RunScene(first, &bytes);
    ASSERT_GT(lt.size(), At(2.8));

    // Where each call lands in the WAV: frame × 96 plus the output's latency (found from the
    // first sound, which starts at frame 33).
    size_t onset = 0;
    while (onset < lt.size() && lt[onset] == 0) ++onset;
    const double latency = double(onset) / kRate - 33 * 96 / kRate;
    ASSERT_GE(latency, 0.0);
    ASSERT_LT(latency, 0.05);
    auto T = [&](double s) { return At(s + latency); };
    EXPECT_GT(onset, At(0.09)) << "exact silence before the first play";

    // The loop at its level: 0.8 × gain 0.5 × the 0.707 mono fold, full scale 32767.
    const double expectedTone = 0.8 * 0.5 * 0.707 * 32767;
    const size_t window = 3200;  // 0.1 s: 44 whole periods of 440 Hz
    EXPECT_NEAR(Db(Amplitude(lt, T(0.3), window, 440), expectedTone), 0.0, 0.3);
    EXPECT_LT(Amplitude(lt, T(0.3), window, 880), expectedTone * 0.01) << "the one-shot has not started";
    // Only the loop sounds here, across several loop seams (one every 3200 output samples): no
    // step between neighbours above the tone's own largest, 2π f / rate × its amplitude.
    double largest = 0;
    for (size_t i = T(0.15); i < T(0.44); ++i) largest = std::max(largest, std::fabs(double(lt[i]) - lt[i - 1]));
    EXPECT_LE(largest, expectedTone * 2 * std::numbers::pi * 440 / kRate * 1.02 + 1);

    // The one-shot from its start time (frame 40 + 0.5 s): 0.5 × 0.707.
    const double startB = 40 * 96 / kRate + 0.5;
    EXPECT_NEAR(Db(Amplitude(lt, T(startB + 0.05), window, 880), 0.5 * 0.707 * 32767), 0.0, 0.3);
    EXPECT_NEAR(Db(Amplitude(lt, T(startB + 0.05), window, 440), expectedTone), 0.0, 0.3) << "both sum";

    // The pitch step: 1 kHz, then 2 kHz once the resampler's pitch is 2 (0.8 × 0.25 × 0.707).
    const double expectedKhz = 0.8 * 0.25 * 0.707 * 32767;
    EXPECT_NEAR(Db(Amplitude(lt, T(0.52), window, 1000), expectedKhz), 0.0, 0.3);
    EXPECT_LT(Amplitude(lt, T(0.52), window, 2000), expectedKhz * 0.01);
    EXPECT_NEAR(Db(Amplitude(lt, T(0.74), window, 2000), expectedKhz), 0.0, 0.3);
    EXPECT_LT(Amplitude(lt, T(0.74), window, 1000), expectedKhz * 0.01);

    // The pause: silence once the 64-sample fade has run, the tone again after the resume.
    const double pauseAt = 333 * 96 / kRate, resumeAt = 433 * 96 / kRate;
    // (The first sound's onset also holds the player's start-up block, about 256 samples, so
    // calls land up to that much earlier than T says.)
    EXPECT_TRUE(AllZero(lt, T(pauseAt) + 100, T(resumeAt) - 300)) << "exact zeros in the pause";
    EXPECT_FALSE(AllZero(lt, T(pauseAt) - 600, T(pauseAt) - 300));
    EXPECT_NEAR(Db(Amplitude(lt, T(resumeAt + 0.05), window, 440), expectedTone), 0.0, 0.3);

    // The fade follows its linear curve: half way, half the level.
    const double fadeAt = 500 * 96 / kRate;
    const double before = Rms(lt, T(fadeAt - 0.15), window);
    const double middle = Rms(lt, T(fadeAt + 0.5) - window / 2, window);
    EXPECT_NEAR(middle / before, 0.5, 0.03);
    EXPECT_TRUE(AllZero(lt, T(fadeAt + 1.0) + 300, lt.size())) << "silence after the fade and the stops";

    // The analysis against sox's own: peak and RMS of the whole left channel.
    double soxPeak = 0, soxRms = 0;
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        ASSERT_TRUE(SoxStat(first, "Pk lev dB", &soxPeak));
        ASSERT_TRUE(SoxStat(first, "RMS lev dB", &soxRms));
        double peak = 0;
        for (int16_t v : lt) peak = std::max(peak, std::fabs(double(v)));
        EXPECT_NEAR(20 * std::log10(peak / 32768.0), soxPeak, 0.05);
        EXPECT_NEAR(20 * std::log10(Rms(lt, 0, lt.size()) / 32768.0), soxRms, 0.05);
    }

    const std::vector<int16_t> second_lt = RunScene(second, &again);
    EXPECT_EQ(SoundOf(again), SoundOf(bytes)) << "a second run gives the same samples";
    // Printed so that builds (plain, sanitizer) can be compared by hand.
    uint64_t fnv = 1469598103934665603ull;
    for (uint8_t byte : bytes) fnv = (fnv ^ byte) * 1099511628211ull;
    std::printf("scene WAV: %zu bytes, FNV-1a %016llx\n", bytes.size(), static_cast<unsigned long long>(fnv));
    std::remove(first.c_str());
    std::remove(second.c_str());
}

// The scene grows: software voices panned by Pan2D1, a hardware voice panned by HwPan2D whose
// bus-A send comes back through HwFxReturn into ReverbModel1.

std::vector<uint8_t> Tone32k(double hz, uint32_t frames) {
    writer::SampleSource s;
    s.sampleRate = 32000;
    for (uint32_t k = 0; k < frames; ++k) s.interleaved.push_back(float(0.8 * std::sin(2 * std::numbers::pi * hz * k / 32000.0)));
    writer::SampleHeaderDesc h;
    h.loop = true;
    return writer::WriteSample(h, s, 4096).memory;
}

// 1 kHz at 22050 Hz in the DSP's ADPCM, 100 periods a loop; in console memory, where AX reads.
const uint8_t* HardwareTone() {
    static const uint8_t* placed = [] {
        writer::SampleSource s;
        s.sampleRate = 22050;
        for (uint32_t k = 0; k < 2205; ++k) s.interleaved.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * k / 22050.0)));
        writer::SampleHeaderDesc h;
        h.codec = writer::kCodecGcAdpcm;
        h.loop = true;
        const std::vector<uint8_t> bytes = writer::WriteSample(h, s, 0).memory;
        EXPECT_EQ(ValidateSampleFile(bytes.data(), uint32_t(bytes.size())), SampleFileCheck::kOk);
        auto* p = static_cast<uint8_t*>(OSAllocFromMEM2ArenaLo(uint32_t(bytes.size()), 32));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }();
    return placed;
}

// Frames of the script (96 samples each) and the times they stand for.
enum : int {
    kPlayFront = 33,    // 0.1 s: 500 Hz, front left
    kStopFront = 166,   // 0.5 s
    kPlayRear = 200,    // 0.6 s: 1 kHz, behind
    kStopRear = 333,    // 1.0 s
    kPlayHw = 366,      // 1.1 s: the hardware voice, front left
    kPanHwRight = 500,  // 1.5 s
    kWetHw = 633,       // 1.9 s: its bus-A send up
    kStopHw = 733,      // 2.2 s
    kSceneEnd = 1333,   // 4.0 s
};

struct StereoTrack {
    std::vector<int16_t> lt, rt;
};

StereoTrack RunPannedScene(const std::string& path, std::vector<uint8_t>* bytes) {
    const std::vector<uint8_t> front = Tone32k(500.0, 3200), rear = Tone32k(1000.0, 3200);
    const uint8_t* hwTone = HardwareTone();
    Scene s;
    s.Locked([&] { s.system->GetPlugInRegistry()->RegisterPlugInRunTime(ReverbModel1::GetPlugInDescRunTime()); });
    Voice* master = s.MakeMaster();
    auto softVoice = [&](float angle) {
        Param requests[1];
        requests[0].SetFloat(1.0f);
        const PlugInConfig1 configs[3] = {{requests, SndPlayer1::GetPlugInDescRunTime(), 1},
                                          {nullptr, Pan2D1::GetPlugInDescRunTime(), 4},
                                          {nullptr, Send::GetPlugInDescRunTime(), 4}};
        Voice* v = s.Create(0, 3, configs);
        if (v) v->GetPlugIn(1)->mpAttribute[Pan2D1::kAngle].SetFloat(angle);
        return v;
    };
    Voice* a = softVoice(-45.0f);
    Voice* b = softVoice(180.0f);
    Param one[1];
    one[0].SetFloat(1.0f);
    const PlugInConfig1 hwConfigs[2] = {{one, HwPlayer::GetPlugInDescRunTime(), 1}, {nullptr, HwPan2D::GetPlugInDescRunTime(), 4}};
    Voice* hw = s.Create(0, 2, hwConfigs);
    Param bus[1];
    bus[0].SetFloat(0.0f);  // bus A, left
    const PlugInConfig1 fxConfigs[3] = {{bus, HwFxReturn::GetPlugInDescRunTime(), 1},
                                        {nullptr, ReverbModel1::GetPlugInDescRunTime(), 2},
                                        {nullptr, Send::GetPlugInDescRunTime(), 2}};
    Voice* fx = s.Create(0, 3, fxConfigs);
    if (!master || !a || !b || !hw || !fx) return {};
    EXPECT_TRUE(platform::ax::StartAudioDump(path));
    auto connect = [&](Voice* v, uint32_t send) {
        Param p[1];
        p[0].SetPString("Master");
        v->GetPlugIn(send)->Event1(1, p);
    };
    auto play = [&](Voice* v, const std::vector<uint8_t>& sample) {
        Param p[7];
        SndPlayer1::SetPlayParams(p, sample.data());
        v->GetPlugIn(0)->EventEvent(0, p);
    };
    const std::vector<Step> script = {
        {2, [&] { s.Locked([&] { static_cast<Dac*>(master->GetPlugIn(2))->EventEvent(3, nullptr); }); }},
        {4, [&] { s.Locked([&] { connect(a, 2), connect(b, 2), connect(fx, 2); }); }},
        {4, [&] { s.Locked([&] { fx->GetPlugIn(1)->SetAttribute(0, 1.0f); }); }},  // a one-second reverb
        {kPlayFront, [&] { s.Locked([&] { play(a, front); }); }},
        {kStopFront, [&] { s.Locked([&] { a->Release(); }); }},
        {kPlayRear, [&] { s.Locked([&] { play(b, rear); }); }},
        {kStopRear, [&] { s.Locked([&] { b->Release(); }); }},
        {kPlayHw, [&] {
             s.Locked([&] {
                 hw->GetPlugIn(1)->SetAttribute(HwPan2D::kAngle, -45.0f);
                 Param p[3];
                 p[0].SetPointer(hwTone);
                 p[1].SetFloat(0.0f);
                 hw->GetPlugIn(0)->EventEvent(0, p);
             });
         }},
        {kPanHwRight, [&] { s.Locked([&] { hw->GetPlugIn(1)->SetAttribute(HwPan2D::kAngle, 45.0f); }); }},
        {kWetHw, [&] { s.Locked([&] { hw->GetPlugIn(0)->SetAttribute(4, 0.5f); }); }},
        {kStopHw, [&] { s.Locked([&] { hw->GetPlugIn(0)->EventEvent(1, nullptr); }); }},
    };
    int frame = 0;
    for (const Step& step : script) {
        Scene::Frames(step.frame - frame);
        frame = step.frame;
        step.call();
    }
    Scene::Frames(kSceneEnd - frame);
    s.Locked([&] { hw->Release(), fx->Release(), master->Release(); });
    for (int i = 0; i < 40 && AXIsInit(); ++i) Scene::Frames(1);
    EXPECT_FALSE(AXIsInit());
    platform::ax::StopAudioDump();
    corvalo::tools::ReadHostFile(path, *bytes);
    StereoTrack t;
    for (size_t i = 44; i + 4 <= bytes->size(); i += 4) {
        t.lt.push_back(int16_t(uint16_t((*bytes)[i] | (*bytes)[i + 1] << 8)));
        t.rt.push_back(int16_t(uint16_t((*bytes)[i + 2] | (*bytes)[i + 3] << 8)));
    }
    return t;
}

double Correlation(const std::vector<int16_t>& x, const std::vector<int16_t>& y, size_t from, size_t n) {
    double xy = 0, xx = 0, yy = 0;
    for (size_t i = from; i < from + n; ++i) {
        xy += double(x[i]) * y[i];
        xx += double(x[i]) * x[i];
        yy += double(y[i]) * y[i];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
}

TEST(Scene, PannedSoftwareAndHardwareVoicesAndTheReverbTail) {
    const std::string first = TempWav("panned-1");
    const std::string second = TempWav("panned-2");
    std::vector<uint8_t> bytes, again;
    const StereoTrack t = RunPannedScene(first, &bytes);
    ASSERT_GT(t.lt.size(), At(3.9));
    auto F = [](int frame) { return frame * 96 / kRate; };
    const size_t window = 3200;  // 0.1 s: whole periods of 500 Hz and 1 kHz

    // Front left: Lt only (L − Ls with nothing behind), at the sample's 0.8.
    const double front = 0.8 * 32767;
    EXPECT_NEAR(Db(Amplitude(t.lt, At(F(kPlayFront) + 0.15), window, 500), front), 0.0, 0.3);
    EXPECT_LT(Amplitude(t.rt, At(F(kPlayFront) + 0.15), window, 500), front * 0.01);

    // Behind: both surrounds at 0.707, each spread over both surround outputs (0.87 and 0.492)
    // by the output's fold, then matrixed into Lt and Rt in opposite phase.
    const size_t rearAt = At(F(kPlayRear) + 0.15);
    const double rearLevel = front * 0.70710678 * (0.87 + 0.492);
    EXPECT_NEAR(Db(Amplitude(t.lt, rearAt, window, 1000), rearLevel), 0.0, 0.3);
    EXPECT_NEAR(Db(Amplitude(t.rt, rearAt, window, 1000), rearLevel), 0.0, 0.3);
    EXPECT_LT(Correlation(t.lt, t.rt, rearAt, window), -0.999);

    // The hardware voice: 1 kHz at its 0.5 on the left, then on the right, seamless at its loop
    // (2205 samples, 3200 at the output).
    const double hw = 0.5 * 32767;
    const size_t leftAt = At(F(kPlayHw) + 0.15), rightAt = At(F(kPanHwRight) + 0.15);
    EXPECT_NEAR(Db(Amplitude(t.lt, leftAt, window, 1000), hw), 0.0, 0.3);
    EXPECT_LT(Amplitude(t.rt, leftAt, window, 1000), hw * 0.01);
    EXPECT_NEAR(Db(Amplitude(t.rt, rightAt, window, 1000), hw), 0.0, 0.3);
    EXPECT_LT(Amplitude(t.lt, rightAt, window, 1000), hw * 0.01);
    double largest = 0;
    for (size_t i = leftAt; i < leftAt + 4 * window; ++i) largest = std::max(largest, std::fabs(double(t.lt[i]) - t.lt[i - 1]));
    EXPECT_LE(largest, hw * 2 * std::numbers::pi * 1000 / kRate * 1.05 + 40) << "no step at the loop seams";

    // The reverb of the bus-A send goes on after the dry sound stops, then falls to exact zeros.
    const double stop = F(kStopHw);
    EXPECT_GT(Rms(t.lt, At(stop + 0.1), window), 20.0) << "the tail";
    size_t last = t.lt.size();
    while (last > 0 && t.lt[last - 1] == 0 && t.rt[last - 1] == 0) --last;
    EXPECT_LT(last, At(stop + 1.3)) << "exact zeros from 1.3 s after the stop to the end (1.8 s)";
    EXPECT_GT(last, At(stop + 0.2));

    RunPannedScene(second, &again);
    const std::vector<uint8_t> sound = SoundOf(bytes), soundAgain = SoundOf(again);
    size_t differ = 0;
    while (differ < std::min(sound.size(), soundAgain.size()) && sound[differ] == soundAgain[differ]) ++differ;
    EXPECT_EQ(soundAgain, sound) << "a second run gives the same samples; the first difference at "
                                 << double(differ) / 4 / kRate << " s";
    std::remove(first.c_str());
    std::remove(second.c_str());
}

}  // namespace
}  // namespace zt::audio::core::test
