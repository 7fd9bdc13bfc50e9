// End to end: movie audio files on the disc, read through a chunk stream tap by the QEXA and QEL3
// plug-ins, are played as the movie audio renderer plays them: their PCM submitted as packets to
// a voice [PacketPlayer, Resample, GainFader, Send] into the "Master" sub-mix, heard in the WAV the
// output dumps, at the source's frequency and level.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "AudioTestSupport.h"
#include "platform/ax/AX.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"
#include "tools/cli/HostFiles.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/audio/core/Decoder.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/System.h"
#include "zt/audio/core/Voice.h"
#include "zt/audio/core/plugins/ChannelRatePlugIns.h"
#include "zt/audio/core/plugins/Dac.h"
#include "zt/audio/core/plugins/GainPlugIns.h"
#include "zt/audio/core/plugins/PacketPlayer.h"
#include "zt/audio/core/plugins/RoutingPlugIns.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "ztfilesystem/Stream.h"

namespace {

using namespace zt::movie;
namespace core = zt::audio::core;
namespace mw = corvalo::tools::movieaudio;
namespace aw = corvalo::tools::audio;
using zt::core::filesys::ChunkInfo;
using zt::core::filesys::Stream;
using zt::core::filesys::TapStruct;

constexpr OSTime kAxFrameTicks = 182250;  // 96 samples at 32 kHz
constexpr double kOutRate = 32000.0;

// A tone a channel: channel c at hz × (c + 1).
aw::SampleSource Tone(uint32_t channels, uint32_t rate, uint32_t frames, double hz, double level) {
    aw::SampleSource s;
    s.channels = uint8_t(channels);
    s.sampleRate = rate;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            s.interleaved.push_back(float(level * std::sin(2 * std::numbers::pi * hz * (c + 1) * i / rate)));
    return s;
}

// The file on the disc read through the container's audio tap by the plug-in its format names:
// interleaved 16-bit PCM, as the movie player's audio renderer takes it.
template <typename Plugin>
std::vector<int16_t> DecodeFromDisc(const char* name, const std::vector<uint8_t>& file, uint32_t rate, uint32_t channels,
                                    uint32_t frames) {
    std::vector<uint8_t> buffer(64 * 1024);
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    ctx.audioOnly = true;
    ctx.header = &header;
    ctx.fileLength = file.size();
    TapStruct* tap = Stream::Create(8, buffer.data(), int32_t(buffer.size()), 0, &ContainerParser_QeChunk::ParseFunction, &ctx, 0);
    if (!tap) return {};
    TapStruct* discard = tap->CreateTap();
    tap->SetFilter(1, &ContainerParser_QeChunk::AudioFilterFunc, &filter);
    tap->SetFilter(2, &ContainerParser_QeChunk::NULLFilterFunc, &filter);
    const int32_t id = tap->QueueFile(name, 0, &ContainerParser_QeChunk::ParseFunction, &ctx);
    std::vector<int16_t> pcm;
    core::test::CountingAllocator heap;
    {
        const AudioDecoderDesc& desc = Plugin::GetDecoderDesc();
        std::vector<uint8_t> memory(desc.GetSize());
        const AudioDecoderInitParams params{&heap, rate, channels, 16, 0};
        if (id != 0 && desc.CreateInstance(memory.data(), params) == 1) {
            auto* plugin = reinterpret_cast<Plugin*>(memory.data());
            plugin->SetStreamTapHandle(tap, id);
            std::vector<uint8_t> bytes(1024 * channels * 2);
            for (int i = 0; i < 20000 && pcm.size() < size_t(frames) * channels; ++i) {
                AudioRenderable r{bytes.data(), uint32_t(bytes.size()), channels, 1024, AUDIOFORMAT_PCM16};
                AudioRenderable* rp = &r;
                plugin->Decode(&rp);
                while (ChunkInfo* c = discard->GetChunk()) discard->ReleaseChunk(c);
                for (uint32_t k = 0; k < r.mNumSamples * channels; ++k)
                    pcm.push_back(int16_t(bytes[2 * k] | bytes[2 * k + 1] << 8));
                if (r.mNumSamples == 0) Qe::Thread::ThreadSleep(1);
            }
            plugin->Shutdown();
            plugin->~Plugin();
        }
    }
    while (ChunkInfo* c = discard->GetChunk()) discard->ReleaseChunk(c);
    tap->Destroy();
    EXPECT_EQ(heap.live.load(), 0);
    return pcm;
}

// The renderer's side of one voice: packets of decoded PCM kept queued, each refilled with the
// next PCM once the player is done with it. A submit is a command, and the player reports a
// packet it has not seen yet as done: a packet is free again only after it was seen in use.
struct Feeder {
    static constexpr uint32_t kPacketFrames = 1024, kPackets = 6;
    enum State : uint8_t { kFree, kSubmitted, kInUse };
    Feeder(const std::vector<int16_t>* source, uint32_t sourceChannels) : pcm(source), channels(sourceChannels) {}
    const std::vector<int16_t>* pcm;
    uint32_t channels;
    size_t next = 0;  // frames handed out
    std::vector<std::vector<int16_t>> buffers = std::vector<std::vector<int16_t>>(kPackets);
    core::Packet packets[kPackets];
    State state[kPackets] = {};

    // Under the system lock.
    void TopUp(core::PacketPlayer* player) {
        for (uint32_t i = 0; i < kPackets; ++i) {
            if (state[i] != kFree) {
                core::Param p[2];
                p[0].SetPointer(&packets[i]);
                player->EventEvent(3, p);
                const bool done = p[1].GetFloat() == 1.0f;
                if (!done) state[i] = kInUse;
                if (!done || state[i] == kSubmitted) continue;
                state[i] = kFree;
            }
            const size_t frames = std::min<size_t>(kPacketFrames, pcm->size() / channels - next);
            if (frames == 0) continue;
            buffers[i].assign(pcm->begin() + long(next * channels), pcm->begin() + long((next + frames) * channels));
            next += frames;
            packets[i] = core::Packet{};
            packets[i].mNumSamples = uint32_t(frames);
            packets[i].mpData = buffers[i].data();  // 16-bit little-endian on this host
            core::Param p[1];
            p[0].SetPointer(&packets[i]);
            player->EventEvent(2, p);
            state[i] = kSubmitted;
        }
    }
};

using core::test::Amplitude;
double Db(double a, double b) { return 20 * std::log10(a / b); }

TEST(MovieAudioScene, TracksFromTheDiscAreHeardThroughPacketPlayerVoicesAtTheirFrequencyAndLevel) {
    // A stereo QEXA track at 48 kHz (1 kHz left, 2 kHz right) and a mono QEL3 track at 22.05 kHz
    // (440 Hz): both rates differ from the output's, so the resamplers work.
    constexpr uint32_t kSeconds = 2;
    const aw::SampleSource qexaSource = Tone(2, 48000, 48000 * kSeconds, 1000.0, 0.5);
    const aw::SampleSource qel3Source = Tone(1, 22050, 22050 * kSeconds, 440.0, 0.6);
    mw::MovieAudioOptions qel3Options;
    qel3Options.codec = mw::MovieCodec::QeLayer3;
    const std::vector<uint8_t> qexaFile = mw::WriteMovieAudio(qexaSource, {});
    const std::vector<uint8_t> qel3File = mw::WriteMovieAudio(qel3Source, qel3Options);
    ASSERT_FALSE(qexaFile.empty());
    ASSERT_FALSE(qel3File.empty());
    // The disc folder the other movie audio tests use (the drive is brought up once a process).
    corvalo::test::WriteDiscFile("movieaudio/scene.qexa", qexaFile);
    corvalo::test::WriteDiscFile("movieaudio/scene.qel3", qel3File);
    ASSERT_TRUE(corvalo::test::MountTestDisc("movieaudio", false));
    const std::vector<int16_t> qexaPcm =
        DecodeFromDisc<AudioDecoder_QEXA>("scene.qexa", qexaFile, 48000, 2, 48000 * kSeconds);
    const std::vector<int16_t> qel3Pcm =
        DecodeFromDisc<AudioDecoder_QeLayer3>("scene.qel3", qel3File, 22050, 1, 22050 * kSeconds);
    ASSERT_EQ(qexaPcm.size(), size_t(2 * 48000 * kSeconds));
    ASSERT_EQ(qel3Pcm.size(), size_t(22050 * kSeconds));

    const std::string path = ::testing::TempDir() + "/moviescene-" + std::to_string(::getpid()) + ".wav";
    std::vector<int16_t> lt, rt;
    {
        core::test::CountingAllocator allocator;
        core::System* system = core::System::CreateInstance(&allocator, 16384);
        ASSERT_NE(system, nullptr);
        system->mCpuLoadLimit = 100.0f;
        system->Lock();
        system->RegisterStandardRunTime();
        system->GetDecoderRegistry()->RegisterAllDecoders();
        system->GetPlugInRegistry()->RegisterPlugInRunTime(core::GainFader::GetPlugInDescRunTime());
        system->GetPlugInRegistry()->RegisterPlugInRunTime(core::PacketPlayer::GetPlugInDescRunTime());
        core::Param name[1];
        name[0].SetPString("Master");
        const core::PlugInConfig1 masterChain[3] = {{name, core::SubMix::GetPlugInDescRunTime(), 4},
                                                    {nullptr, core::GainFader::GetPlugInDescRunTime(), 4},
                                                    {nullptr, core::Dac::GetPlugInDescRunTime(), 0}};
        core::Voice* master = core::Voice::CreateInstanceBody(system, 1, 3, masterChain);
        auto makeVoice = [&](uint8_t channels) {
            const core::PlugInConfig1 chain[4] = {{nullptr, core::PacketPlayer::GetPlugInDescRunTime(), channels},
                                                  {nullptr, core::Resample::GetPlugInDescRunTime(), channels},
                                                  {nullptr, core::GainFader::GetPlugInDescRunTime(), channels},
                                                  {nullptr, core::Send::GetPlugInDescRunTime(), channels}};
            return core::Voice::CreateInstanceBody(system, 0, 4, chain);
        };
        core::Voice* qexaVoice = makeVoice(2);
        core::Voice* qel3Voice = makeVoice(1);
        system->Unlock();
        ASSERT_NE(master, nullptr);
        ASSERT_NE(qexaVoice, nullptr);
        ASSERT_NE(qel3Voice, nullptr);
        ASSERT_TRUE(platform::ax::StartAudioDump(path));
        auto frames = [](int n) {
            for (int i = 0; i < n; ++i) platform::os::AdvanceClock(kAxFrameTicks);
        };
        auto player = [](core::Voice* v) { return static_cast<core::PacketPlayer*>(v->GetPlugIn(0)); };

        Feeder qexaFeed{&qexaPcm, 2}, qel3Feed{&qel3Pcm, 1};
        system->Lock();
        static_cast<core::Dac*>(master->GetPlugIn(2))->EventEvent(3, nullptr);
        for (core::Voice* v : {qexaVoice, qel3Voice}) {
            core::Param p[1];
            p[0].SetPString("Master");
            v->GetPlugIn(3)->Event1(1, p);
        }
        {
            core::Param p[4];  // the QEXA voice at half gain, at once
            p[0].SetDouble(0.0), p[1].SetFloat(0.0f), p[2].SetFloat(0.5f), p[3].SetFloat(0.0f);
            qexaVoice->GetPlugIn(2)->Event1(0, p);
        }
        // The renderer queues its first packets, then starts each player: format 0, rate, channels.
        qexaFeed.TopUp(player(qexaVoice));
        qel3Feed.TopUp(player(qel3Voice));
        for (auto [v, rate, channels] : {std::tuple{qexaVoice, 48000.0f, 2.0f}, std::tuple{qel3Voice, 22050.0f, 1.0f}}) {
            core::Param p[3];
            p[0].SetFloat(0.0f), p[1].SetFloat(rate), p[2].SetFloat(channels);
            player(v)->EventEvent(0, p);
        }
        system->Unlock();
        // About 2.3 s of output: the tracks play through, then silence.
        for (int frame = 0; frame < 770; ++frame) {
            frames(1);
            system->Lock();
            qexaFeed.TopUp(player(qexaVoice));
            qel3Feed.TopUp(player(qel3Voice));
            system->Unlock();
        }
        EXPECT_EQ(qexaFeed.next, qexaPcm.size() / 2) << "every frame was submitted";
        EXPECT_EQ(qel3Feed.next, qel3Pcm.size());
        system->Lock();
        qexaVoice->Release();
        qel3Voice->Release();
        master->Release();
        system->Unlock();
        for (int i = 0; i < 40 && AXIsInit(); ++i) frames(1);
        EXPECT_FALSE(AXIsInit());
        platform::ax::StopAudioDump();
        system->Release();
        EXPECT_EQ(allocator.live.load(), 0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(corvalo::tools::ReadHostFile(path, bytes));
        for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
            lt.push_back(int16_t(uint16_t(bytes[i] | bytes[i + 1] << 8)));
            rt.push_back(int16_t(uint16_t(bytes[i + 2] | bytes[i + 3] << 8)));
        }
        std::remove(path.c_str());
    }
    ASSERT_GT(lt.size(), size_t(2.2 * kOutRate));

    size_t onset = 0;
    while (onset < lt.size() && lt[onset] == 0) ++onset;
    ASSERT_LT(onset, size_t(0.1 * kOutRate)) << "sound from the first frames";
    // Levels, in windows of 0.1 s across the whole play (a packet that came late would dip one):
    // QEXA stereo goes left to left and right to right at its half gain; the mono QEL3 track is
    // folded to both sides at 0.707.
    const double qexaLevel = 0.5 * 0.5 * 32767, qel3Level = 0.6 * 0.707 * 32767;
    const size_t window = 3200;  // 100 periods of 1 kHz, 44 of 440 Hz
    for (size_t from = onset + 800; from + window < onset + size_t(1.9 * kOutRate); from += window) {
        SCOPED_TRACE(double(from) / kOutRate);
        EXPECT_NEAR(Db(Amplitude(lt, from, window, 1000), qexaLevel), 0.0, 0.1);
        EXPECT_NEAR(Db(Amplitude(rt, from, window, 2000), qexaLevel), 0.0, 0.1);
        EXPECT_LT(Amplitude(lt, from, window, 2000), qexaLevel * 0.02) << "right stays right";
        EXPECT_LT(Amplitude(rt, from, window, 1000), qexaLevel * 0.02) << "left stays left";
        EXPECT_NEAR(Db(Amplitude(lt, from, window, 440), qel3Level), 0.0, 0.1);
        EXPECT_NEAR(Db(Amplitude(rt, from, window, 440), qel3Level), 0.0, 0.1);
    }
    // Both tracks end after their two seconds: silence in the WAV after them.
    size_t last = lt.size();
    while (last > 0 && lt[last - 1] == 0 && rt[last - 1] == 0) --last;
    EXPECT_NEAR(double(last - onset) / kOutRate, double(kSeconds), 0.03);
}

}  // namespace
