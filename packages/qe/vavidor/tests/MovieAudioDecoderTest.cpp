#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "thread/Thread.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/ContainerParser.h"
#include "zt/movie/MovieAudioDecoders.h"
#include "ztfilesystem/Stream.h"

namespace {

using namespace zt::movie;
using zt::core::filesys::ChunkInfo;
using zt::core::filesys::Stream;
using zt::core::filesys::TapStruct;
namespace mw = corvalo::tools::movieaudio;
namespace aw = corvalo::tools::audio;

[[maybe_unused]] ::testing::Environment* const gDisc =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// Records what the plug-ins ask for; can refuse from the n-th request on.
class TestAllocator : public Qe::Allocator::ICoreAllocator {
public:
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 8, 0); }
    void* Alloc(size_t size, const char* name, unsigned flags, unsigned align, unsigned offset) override {
        names.push_back(name ? name : "");
        if (flags != 1 || align != 4 || offset != 0) badArgs = true;
        if (failFrom >= 0 && int(names.size()) > failFrom) return nullptr;
        ++live;
        return std::malloc(size);
    }
    void Free(void* block, size_t size) override {
        if (size != 0) badArgs = true;
        --live;
        std::free(block);
    }
    int failFrom = -1;  // requests allowed before refusing
    int live = 0;
    bool badArgs = false;
    std::vector<std::string> names;
};

aw::SampleSource Tone(uint32_t channels, uint32_t rate, uint32_t frames, double hz = 440.0, double level = 0.5) {
    aw::SampleSource s;
    s.channels = uint8_t(channels);
    s.sampleRate = rate;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t c = 0; c < channels; ++c)
            s.interleaved.push_back(float(level * std::sin(2 * M_PI * hz * (c + 1) * i / rate + c)));
    return s;
}

// A stream over memory or disc sources of the container, with the audio tap and a discard tap.
struct TrackStream {
    explicit TrackStream(uint32_t bufferBytes = 1 << 20) : buffer(bufferBytes) {
        EXPECT_TRUE(corvalo::test::MountTestDisc("movieaudio", false));
        ctx.audioOnly = true;
        ctx.header = &header;
        tap = Stream::Create(8, buffer.data(), int32_t(buffer.size()), 0, &ContainerParser_QeChunk::ParseFunction, &ctx, 0);
        EXPECT_NE(tap, nullptr);
        discard = tap->CreateTap();
        tap->SetFilter(1, &ContainerParser_QeChunk::AudioFilterFunc, &filter);
        tap->SetFilter(2, &ContainerParser_QeChunk::NULLFilterFunc, &filter);
    }
    ~TrackStream() {
        Drain();
        if (tap) tap->Destroy();
    }
    int32_t Queue(const std::vector<uint8_t>& file) {
        ctx.fileLength = 0;  // more than one source: no end by length
        return tap->QueueMem(file.data(), int64_t(file.size()), &ContainerParser_QeChunk::ParseFunction, &ctx);
    }
    void Drain() {
        while (ChunkInfo* c = discard->GetChunk()) discard->ReleaseChunk(c);
    }
    std::vector<uint8_t> buffer;
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    TapStruct* tap = nullptr;
    TapStruct* discard = nullptr;
};

// The plug-in made as the movie player makes it: picked by format id from the two descriptors.
template <typename T = AudioDecoder_QEXA>
struct PluginOf {
    PluginOf(uint32_t rate, uint32_t channels) {
        const uint32_t id = std::is_same_v<T, AudioDecoder_QEXA> ? AUDIO_FORMAT_GUID_QEXA_BLK : AUDIO_FORMAT_GUID_QELAYER3;
        const AudioDecoderDesc* desc = nullptr;
        for (const AudioDecoderDesc* d : {&AudioDecoder_QEXA::GetDecoderDesc(), &AudioDecoder_QeLayer3::GetDecoderDesc()})
            if (d->IsFormatSupported(id)) desc = d;
        memory.resize(desc->GetSize());
        AudioDecoderInitParams p{&allocator, rate, channels, 16, 0};
        made = desc->CreateInstance(memory.data(), p) == 1;
    }
    ~PluginOf() {
        if (made) {
            d()->Shutdown();
            d()->~IAudioDecoder();
        }
        EXPECT_EQ(allocator.live, 0);
    }
    T* d() { return reinterpret_cast<T*>(memory.data()); }
    // Decodes up to `frames`; the 16-bit samples delivered.
    std::vector<int16_t> Decode(uint32_t frames, uint32_t channels, TrackStream* ts = nullptr) {
        std::vector<uint8_t> bytes(size_t(frames) * channels * 2 + 16, 0xAB);
        AudioRenderable r{bytes.data(), uint32_t(frames * channels * 2), channels, frames, AUDIOFORMAT_PCM16};
        AudioRenderable* rp = &r;
        d()->Decode(&rp);
        if (ts) ts->Drain();
        std::vector<int16_t> out(size_t(r.mNumSamples) * channels);
        for (size_t i = 0; i < out.size(); ++i) out[i] = int16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        EXPECT_EQ(bytes[size_t(frames) * channels * 2], 0xAB) << "nothing written past the block";
        return out;
    }
    TestAllocator allocator;
    std::vector<uint8_t> memory;
    bool made = false;
};
using Plugin = PluginOf<>;

// Each channel decoded on its own from the files' chunks (one decoder per channel through all
// files, as the plug-in's history carries on), converted as the plug-in converts.
std::vector<int16_t> ReferenceDecode(const std::vector<std::vector<uint8_t>>& files, uint32_t channels) {
    std::vector<std::vector<int16_t>> per(channels);
    std::vector<Snd::CQEXABLKDecf> dec(channels);
    for (const std::vector<uint8_t>& file : files)
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | file[at + 7] << 24);
        if (std::string(file.begin() + long(at), file.begin() + long(at) + 4) == "SCDl") {
            AudioChunkPayload p;
            EXPECT_TRUE(ParseAudioChunkPayload(file.data() + at + 8, size - 8, channels, p));
            for (uint32_t k = 0; k < channels; ++k) {
                std::vector<float> out(p.samples + 28);
                float* o = out.data();
                dec[k].Feed(p.data[k], int32_t(p.bytes[k]), int32_t(p.samples));
                out.resize(size_t(dec[k].Decode(&o, int32_t(p.samples))));
                for (float v : out) per[k].push_back(AudioSampleToPcm16(v));
            }
        }
        at += size;
    }
    std::vector<int16_t> inter;
    for (size_t i = 0; i < per[0].size(); ++i)
        for (uint32_t k = 0; k < channels; ++k) inter.push_back(per[k][i]);
    return inter;
}

TEST(MovieAudioPlugin, DescriptorAndRefusals) {
    const AudioDecoderDesc& desc = AudioDecoder_QEXA::GetDecoderDesc();
    EXPECT_TRUE(desc.IsFormatSupported(AUDIO_FORMAT_GUID_QEXA_BLK));
    EXPECT_FALSE(desc.IsFormatSupported(AUDIO_FORMAT_GUID_QELAYER3));
    EXPECT_EQ(AUDIO_FORMAT_GUID_QEXA_BLK, 0x51455841u);
    EXPECT_EQ(desc.GetSize(), sizeof(AudioDecoder_QEXA));
    struct Case {
        const char* what;
        uint32_t rate, channels;
        int failFrom;
        bool made;
    } cases[] = {
        {"mono", 32000, 1, -1, true},
        {"six channels", 48000, 6, -1, true},
        {"rate 16: buffers of one sample", 16, 2, -1, true},
        {"no channels", 32000, 0, -1, false},
        {"seven channels", 32000, 7, -1, false},
        {"rate below 16", 15, 1, -1, false},
        {"no decoder block", 32000, 2, 0, false},
        {"no buffer block", 32000, 2, 1, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> memory(desc.GetSize());
        TestAllocator a;
        a.failFrom = c.failFrom;
        AudioDecoderInitParams p{&a, c.rate, c.channels, 16, 0};
        EXPECT_EQ(desc.CreateInstance(memory.data(), p), c.made ? 1 : 0) << c.what;
        EXPECT_FALSE(a.badArgs) << c.what;
        if (c.made) {
            auto* d = reinterpret_cast<AudioDecoder_QEXA*>(memory.data());
            EXPECT_EQ(d->ChannelBufferSize(), c.rate / 16) << c.what;
            ASSERT_EQ(a.names.size(), 2u);
            EXPECT_EQ(a.names[0], "Snd::CQEXABLKDecf object");
            EXPECT_EQ(a.names[1], "Snd::CQEXABLKDecf decoder buffer");
            d->Shutdown();
            d->~AudioDecoder_QEXA();
        }
        EXPECT_EQ(a.live, 0) << c.what;
    }
}

TEST(MovieAudioPlugin, SamplesAreTruncatedAndClipped) {
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{40000.0f, 32767}, {-40000.0f, -32768}, {32767.9f, 32767}, {-32768.5f, -32768}, {1.9f, 1},
                 {-1.9f, -1},       {0.0f, 0},           {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(AudioSampleToPcm16(c.in), c.out) << c.in;
}

TEST(MovieAudioPlugin, ChunkPayloadTables) {
    auto table = [](std::vector<uint32_t> words, size_t extra) {
        std::vector<uint8_t> b;
        for (uint32_t w : words)
            for (int i = 3; i >= 0; --i) b.push_back(uint8_t(w >> (8 * i)));
        b.resize(b.size() + extra, 0);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        uint32_t channels;
        bool ok;
        uint32_t bytes0, bytes1;
    } cases[] = {
        {"two channels", table({56, 0, 30}, 60), 2, true, 30, 30},
        {"channels in reverse order", table({56, 30, 0}, 60), 2, true, 30, 30},
        {"an offset at the end: no bytes", table({28, 0, 15}, 15), 2, true, 15, 0},
        {"an offset past the chunk", table({28, 0, 16}, 15), 2, false, 0, 0},
        {"table cut short", table({28, 0}, 0), 2, false, 0, 0},
        {"g with the top bit", table({0x80000000u, 0}, 15), 1, false, 0, 0},
        {"no channels", table({28}, 15), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        AudioChunkPayload p;
        EXPECT_EQ(ParseAudioChunkPayload(c.chunk.data(), uint32_t(c.chunk.size()), c.channels, p), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(p.bytes[0], c.bytes0) << c.what;
            EXPECT_EQ(p.bytes[1], c.bytes1) << c.what;
        }
    }
}

TEST(MovieAudioPlugin, PassesOfABufferAndChunksRefilledMidRequest) {
    // 8000 Hz: buffers of 500 samples; chunks of 280, so every pass refills mid-way.
    mw::MovieAudioOptions o;
    o.chunkSamples = 280;
    o.rawPackets = {3, 17};
    const aw::SampleSource src = Tone(2, 8000, 3000);
    const std::vector<uint8_t> file = mw::WriteMovieAudio(src, o);
    ASSERT_FALSE(file.empty());
    const std::vector<int16_t> expected = ReferenceDecode({file}, 2);
    ASSERT_EQ(expected.size(), 6000u);

    TrackStream ts;
    const int32_t id = ts.Queue(file);
    ASSERT_NE(id, 0);
    ts.Drain();
    EXPECT_EQ(ts.header.audioHeaderParsed.load(), 1);
    EXPECT_TRUE(ts.header.hasAudio);
    EXPECT_EQ(ts.header.audioGUID, AUDIO_FORMAT_GUID_QEXA_BLK);
    EXPECT_EQ(ts.header.audioSamplesPerSecond, 8000u);
    EXPECT_EQ(ts.header.audioNumChannels, 2u);
    EXPECT_EQ(ts.header.audioNumFrames, 3000u);

    Plugin pl(8000, 2);
    ASSERT_TRUE(pl.made);
    pl.d()->SetStreamTapHandle(ts.tap, id);
    std::vector<int16_t> got = pl.Decode(1300, 2, &ts);
    EXPECT_EQ(got.size(), 2600u) << "passes of 500, 500, 300";
    for (uint32_t ask : {1u, 27u, 2000u}) {
        const std::vector<int16_t> more = pl.Decode(ask, 2, &ts);
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got.size(), 6000u) << "the last request ends short with the track";
    EXPECT_EQ(got, expected);
    EXPECT_EQ(pl.d()->TotalSamplesDecoded(), 3000u);
    EXPECT_TRUE(pl.Decode(100, 2, &ts).empty());
    AudioRenderable* none = nullptr;
    pl.d()->Decode(&none);
    pl.d()->Decode(nullptr);
}

TEST(MovieAudioPlugin, BadChunksFailAndLargeValuesClip) {
    // A chunk whose channel offset lies past it, then packets that overshoot the 16-bit range.
    std::vector<uint8_t> loud = {0x10};  // filter 1, shift 0
    for (int i = 0; i < 14; ++i) loud.push_back(0x77);  // code 7 each: 28672 + 0.9375 x previous
    std::vector<uint8_t> quiet = {0x0C};                // filter 0, shift 12
    for (int i = 0; i < 14; ++i) quiet.push_back(0x18);  // 1, -8
    std::vector<uint8_t> bad = mw::WriteAudioPayload(28, {quiet});
    bad[7] = 200;  // offset 200
    const std::vector<uint8_t> header =
        mw::WriteChunk("SCHl", mw::WriteAudioHeaderPayload({mw::ValueTag(0xA0, 10, 1), mw::ValueTag(0x84, 1600, 2)}));
    std::vector<uint8_t> file = header;
    for (const std::vector<uint8_t>& payload :
         {bad, mw::WriteAudioPayload(28, {loud}), std::vector<uint8_t>{0, 0}, mw::WriteAudioPayload(28, {quiet})}) {
        const std::vector<uint8_t> c = mw::WriteChunk("SCDl", payload);
        file.insert(file.end(), c.begin(), c.end());
    }
    const std::vector<uint8_t> unknown = mw::WriteChunk("XXXX", std::vector<uint8_t>(40, 0x55));
    file.insert(file.begin() + long(header.size()), unknown.begin(), unknown.end());

    TrackStream ts;
    const int32_t id = ts.Queue(file);
    Plugin pl(1600, 1);
    ASSERT_TRUE(pl.made);
    pl.d()->SetStreamTapHandle(ts.tap, id);
    const std::vector<int16_t> got = pl.Decode(100, 1, &ts);
    ASSERT_EQ(got.size(), 56u) << "the bad chunks are passed over";
    EXPECT_EQ(got[0], 28672);
    for (int i = 1; i < 28; ++i) EXPECT_EQ(got[size_t(i)], 32767) << i;
    EXPECT_EQ(got[28], 1);
    EXPECT_EQ(got[29], -8);
}

TEST(MovieAudioPlugin, TheNextRequestIdTakesOverOnTheSameTap) {
    mw::MovieAudioOptions o;
    o.chunkSamples = 560;
    const std::vector<uint8_t> first = mw::WriteMovieAudio(Tone(1, 16000, 1200, 300.0), o);
    const std::vector<uint8_t> second = mw::WriteMovieAudio(Tone(1, 16000, 900, 700.0), o);
    const std::vector<int16_t> expected = ReferenceDecode({first, second}, 1);

    for (bool announce : {false, true}) {
        TrackStream ts;
        const int32_t a = ts.Queue(first);
        const int32_t b = ts.Queue(second);
        ASSERT_NE(a, 0);
        ASSERT_NE(b, 0);
        Plugin pl(16000, 1);
        pl.d()->SetStreamTapHandle(ts.tap, a);
        if (announce) pl.d()->SetStreamTapHandle(nullptr, b);  // only the id counts now
        std::vector<int16_t> got;
        for (int i = 0; i < 5; ++i) {
            const std::vector<int16_t> more = pl.Decode(700, 1, &ts);
            got.insert(got.end(), more.begin(), more.end());
        }
        if (announce) {
            EXPECT_EQ(got, expected);
        } else {
            EXPECT_EQ(got.size(), 1200u) << "the next track's chunks are not taken";
            EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
        }
    }
}

TEST(MovieAudioPlugin, AFileOnTheDiscReadThroughATap) {
    const aw::SampleSource src = Tone(1, 32000, 32000, 1000.0, 0.5);
    const std::vector<uint8_t> file = mw::WriteMovieAudio(src, {});
    corvalo::test::WriteDiscFile("movieaudio/tone.vp6", file);
    TrackStream ts(64 * 1024);
    ts.ctx.fileLength = file.size();
    const int32_t id = ts.tap->QueueFile("tone.vp6", 0, &ContainerParser_QeChunk::ParseFunction, &ts.ctx);
    ASSERT_NE(id, 0);
    Plugin pl(32000, 1);
    pl.d()->SetStreamTapHandle(ts.tap, id);
    std::vector<int16_t> got;
    for (int i = 0; i < 20000 && got.size() < 32000; ++i) {
        const std::vector<int16_t> more = pl.Decode(1024, 1, &ts);
        got.insert(got.end(), more.begin(), more.end());
        if (more.empty()) Qe::Thread::ThreadSleep(1);
    }
    ASSERT_EQ(got.size(), 32000u);
    EXPECT_EQ(got, ReferenceDecode({file}, 1));
    // Heard as the source: level and frequency.
    double sig = 0, err = 0;
    int crossings = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const double x = src.interleaved[i] * 32767.0;
        sig += x * x;
        err += (x - got[i]) * (x - got[i]);
        if (i && (got[i - 1] < 0) != (got[i] < 0)) ++crossings;
    }
    EXPECT_GT(10 * std::log10(sig / err), 30.0);
    EXPECT_NEAR(crossings, 2000, 4) << "1 kHz for a second";
}

}  // namespace

namespace {

// A QEL3 track decoded chunk by chunk by one front end, as the plug-in feeds it.
std::vector<int16_t> Qel3Reference(const std::vector<uint8_t>& file, uint32_t channels) {
    TestAllocator heap;
    Snd::CQeLayer3DecF dec;
    EXPECT_TRUE(dec.Init(&heap, int32_t(channels)));
    std::vector<int16_t> inter;
    for (size_t at = 0; at + 8 <= file.size();) {
        const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | file[at + 7] << 24);
        if (std::string(file.begin() + long(at), file.begin() + long(at) + 4) == "SCDl") {
            AudioChunkPayload p;
            EXPECT_TRUE(ParseAudioChunkPayload(file.data() + at + 8, size - 8, channels, p));
            std::vector<float> a(p.samples + 8), b(p.samples + 8);
            float* planes[2] = {a.data(), b.data()};
            EXPECT_EQ(dec.Feed(p.data[0], int32_t(p.bytes[0]), int32_t(p.samples)), 0);
            const int32_t n = dec.Decode(planes, int32_t(p.samples));
            for (int32_t i = 0; i < n; ++i)
                for (uint32_t c = 0; c < channels; ++c) inter.push_back(AudioSampleToPcm16((c ? b : a)[size_t(i)]));
        }
        at += size;
    }
    return inter;
}

TEST(MovieAudioPlugin, Qel3TracksThroughTheTap) {
    struct Case {
        uint32_t channels, rate;
        double minSnr;
    } cases[] = {{2, 32000, 12.0}, {1, 22050, 12.0}};
    for (const Case& c : cases) {
        mw::MovieAudioOptions o;
        o.codec = mw::MovieCodec::QeLayer3;
        o.chunkSamples = 1700;  // whole granules: 2 a chunk, 3 in the first
        o.pcmGranules = {5};
        const aw::SampleSource src = Tone(c.channels, c.rate, 9000, 500.0, 0.4);
        const std::vector<uint8_t> file = mw::WriteMovieAudio(src, o);
        ASSERT_FALSE(file.empty());
        mw::MovieAudioInfo info;
        std::string reason;
        ASSERT_TRUE(mw::ReadMovieAudioInfo(file, &info, &reason)) << reason;
        EXPECT_EQ(info.codec, 23u);
        EXPECT_EQ(info.chunkSamples, 9000u);
        const std::vector<int16_t> expected = Qel3Reference(file, c.channels);
        ASSERT_EQ(expected.size(), 9000u * c.channels);

        TrackStream ts;
        const int32_t id = ts.Queue(file);
        EXPECT_EQ(ts.header.audioGUID, AUDIO_FORMAT_GUID_QELAYER3);
        PluginOf<AudioDecoder_QeLayer3> pl(c.rate, c.channels);
        ASSERT_TRUE(pl.made);
        EXPECT_EQ(pl.d()->NumCodecs(), 1u);
        EXPECT_EQ(pl.allocator.names[0], "Snd::CQeLayer3DecF object");
        EXPECT_EQ(pl.allocator.names[1], "Snd::CQeLayer3DecF decoder buffer");
        EXPECT_FALSE(pl.allocator.badArgs);
        pl.d()->SetStreamTapHandle(ts.tap, id);
        std::vector<int16_t> got;
        for (uint32_t ask : {3000u, 1u, 4000u, 5000u}) {
            const std::vector<int16_t> more = pl.Decode(ask, c.channels, &ts);
            got.insert(got.end(), more.begin(), more.end());
        }
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_EQ(got, expected);
        // In time with the source; granule 5 (samples 1775 to 2350) is the source itself.
        double sig = 0, err = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const double x = src.interleaved[i] * 32767.0;
            sig += x * x;
            err += (x - got[i]) * (x - got[i]);
        }
        EXPECT_GT(10 * std::log10(sig / err), c.minSnr) << c.channels;
        for (size_t i = 1775 * c.channels; i < 2351 * c.channels; ++i)
            EXPECT_NEAR(got[i], src.interleaved[i] * 32767.0, 1.0) << i;
    }
}

// Above two channels each channel is a mono stream of its own, found by its payload offset: every
// channel heard where it belongs (each has its own frequency), and a PCM granule exact in all.
TEST(MovieAudioPlugin, Qel3TracksOfManyChannelsThroughTheTap) {
    for (uint32_t channels : {3u, 6u}) {
        SCOPED_TRACE(channels);
        mw::MovieAudioOptions o;
        o.codec = mw::MovieCodec::QeLayer3;
        o.chunkSamples = 1700;
        o.pcmGranules = {5};
        const aw::SampleSource src = Tone(channels, 32000, 6000, 300.0, 0.4);
        const std::vector<uint8_t> file = mw::WriteMovieAudio(src, o);
        ASSERT_FALSE(file.empty());
        TrackStream ts;
        const int32_t id = ts.Queue(file);
        PluginOf<AudioDecoder_QeLayer3> pl(32000, channels);
        ASSERT_TRUE(pl.made);
        EXPECT_EQ(pl.d()->NumCodecs(), channels);
        pl.d()->SetStreamTapHandle(ts.tap, id);
        std::vector<int16_t> got;
        for (uint32_t ask : {2500u, 3500u}) {
            const std::vector<int16_t> more = pl.Decode(ask, channels, &ts);
            got.insert(got.end(), more.begin(), more.end());
        }
        ASSERT_EQ(got.size(), size_t(6000) * channels);
        for (uint32_t c = 0; c < channels; ++c) {
            double sig = 0, err = 0;
            for (size_t i = c; i < got.size(); i += channels) {
                const double x = src.interleaved[i] * 32767.0;
                sig += x * x;
                err += (x - got[i]) * (x - got[i]);
            }
            EXPECT_GT(10 * std::log10(sig / err), 12.0) << "channel " << c;
            for (size_t i = 1775; i < 2351; ++i)
                ASSERT_NEAR(got[i * channels + c], src.interleaved[i * channels + c] * 32767.0, 1.0) << c << " " << i;
        }
    }
}

TEST(MovieAudioPlugin, Qel3RefusalsAndManyChannels) {
    struct Case {
        uint32_t rate, channels;
        int failFrom;
        bool made;
        uint32_t codecs;
    } cases[] = {{32000, 2, -1, true, 1}, {48000, 3, -1, true, 3}, {32000, 6, -1, true, 6}, {32000, 7, -1, false, 0},
                 {8, 1, -1, false, 0},    {32000, 2, 0, false, 0},  {32000, 2, 1, false, 0}, {32000, 4, 3, false, 0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> memory(AudioDecoder_QeLayer3::GetSize());
        TestAllocator a;
        a.failFrom = c.failFrom;
        AudioDecoderInitParams p{&a, c.rate, c.channels, 16, 0};
        EXPECT_EQ(AudioDecoder_QeLayer3::CreateInstance(memory.data(), p), c.made ? 1 : 0) << c.channels;
        if (c.made) {
            auto* d = reinterpret_cast<AudioDecoder_QeLayer3*>(memory.data());
            EXPECT_EQ(d->NumCodecs(), c.codecs);
            d->Shutdown();
            d->~AudioDecoder_QeLayer3();
        }
        EXPECT_EQ(a.live, 0) << c.channels << " " << c.failFrom;
    }
}

}  // namespace
