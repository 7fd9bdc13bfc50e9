#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Layer3TestSupport.h"
#include "SndPlayer1TestSupport.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "zt/audio/core/StreamPool.h"
#include "ztfilesystem/Stream.h"

namespace zt::audio::core::test {
namespace {

constexpr uint32_t kPoolId = 0x534E4453;
constexpr uint32_t kJunk = 100;  // bytes ahead of each sample's stream in its file: the stream file offset

// The disc's files, written by our writer; each sample's header stays in memory as a loader keeps it.
struct Fixture {
    writer::SampleFile file;
    std::string name;
};
struct Disc {
    Fixture plain0, plain1, looped, headTail, headTailLoopInTail, headTailLoopInHead, shortFile, layer3;
};

// A stereo tone mix in layer 3 ("QL31"), streamed.
writer::SampleSource Layer3Tones() {
    writer::SampleSource s;
    s.channels = 2;
    for (uint32_t k = 0; k < 8000; ++k)
        for (uint32_t c = 0; c < 2; ++c)
            s.interleaved.push_back(float(0.4 * std::sin(2 * M_PI * 500.0 * k / 32000 + 1.0 + c) +
                                          0.2 * std::sin(2 * M_PI * 2100.0 * k / 32000)));
    return s;
}

Fixture Put(const char* name, writer::SampleHeaderDesc h, const writer::SampleSource& source, uint32_t chunk,
            size_t cutTo = 0) {
    Fixture f{writer::WriteSample(h, source, chunk), std::string("audio/") + name};
    std::vector<uint8_t> bytes(kJunk + f.file.stream.size(), 0xA5);
    std::copy(f.file.stream.begin(), f.file.stream.end(), bytes.begin() + kJunk);
    if (cutTo) bytes.resize(kJunk + cutTo);
    corvalo::test::WriteDiscFile(std::string("sndstream/") + f.name, bytes);
    return f;
}

const Disc& TheDisc() {
    static const Disc disc = [] {
        Disc d;
        writer::SampleHeaderDesc h;
        h.playType = 1;
        h.formatVersion = 0;
        d.plain0 = Put("plain0.snd", h, Ramp(2, 3000), 500);
        h.formatVersion = 1;
        d.plain1 = Put("plain1.snd", h, Ramp(2, 3000), 500);
        h.loop = true;
        h.loopStart = 700;
        d.looped = Put("looped.snd", h, Ramp(1, 2000), 512);
        writer::SampleHeaderDesc t;
        t.playType = 2;
        t.samplesInMemory = 1000;
        d.headTail = Put("headtail.snd", t, Ramp(1, 3000), 400);
        t.loop = true;
        t.loopStart = 1500;
        d.headTailLoopInTail = Put("tailloop.snd", t, Ramp(1, 3000), 400);
        t.loopStart = 300;
        d.headTailLoopInHead = Put("headloop.snd", t, Ramp(1, 3000), 400);
        // Cut in the middle of the fourth chunk (each 8 + 2 x 500 bytes, after the 12-byte 'H' chunk).
        h.loop = false;
        d.shortFile = Put("short.snd", h, Ramp(1, 3000), 500, 12 + 3 * 1008 + 300);
        writer::SampleHeaderDesc l3;
        l3.playType = 1;
        l3.codec = writer::kCodecQl31;
        d.layer3 = Put("layer3.snd", l3, Layer3Tones(), 2304);
        EXPECT_TRUE(corvalo::test::MountTestDisc("sndstream", false));
        return d;
    }();
    return disc;
}

[[maybe_unused]] ::testing::Environment* const gDisc = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

class SndPlayer1StreamTest : public SndPlayer1Test {
protected:
    void SetUp() override {
        TheDisc();
        SndPlayer1Test::SetUp();
        pool = StreamPool::CreateInstance(kPoolId, 2, 32 * 1024, 4, system, &allocator);
        ASSERT_NE(pool, nullptr);
    }
    void TearDown() override {
        if (voice) Release();
        if (pool) {
            for (uint32_t i = 0; i < pool->mNumStreams; ++i) pool->mpStreamDesc[i].pStreamLostCallback = nullptr;
            ASSERT_TRUE(pool->Release());
            for (int i = 0; i < 100 && StreamPool::GetInstance(kPoolId); ++i) {
                Qe::Thread::ThreadSleep(1);
                RunPass(system, mixer);
            }
            EXPECT_EQ(StreamPool::GetInstance(kPoolId), nullptr);
        }
        SndPlayer1Test::TearDown();
    }
    // The disc answers between passes: each pass begins once no stream is in the middle of a read,
    // so what a pass finds does not depend on the host's speed.
    void BeforePass() override {
        if (!StreamPool::GetInstance(kPoolId)) return;
        for (int guard = 0; guard < 20000; ++guard) {
            bool reading = false;
            for (uint32_t i = 0; i < pool->mNumStreams; ++i) reading |= pool->mpStreamDesc[i].pZtCoreStream->GetState() == 1;
            if (!reading) return;
            Qe::Thread::ThreadSleep(1);
        }
    }
    float PlayStream(const void* header, const std::string& name, double offset = kJunk) {
        Param p[7];
        SndPlayer1::SetPlayParams(p, header, 0.0, name.c_str(), offset, kPoolId);
        system->Lock();
        player()->EventEvent(0, p);
        system->Unlock();
        return p[6].GetFloat();
    }
    float PlayStream(const Fixture& f) { return PlayStream(f.file.memory.data(), f.name); }
    // Event 5 on a stream with the memory header: the handle.
    float PlayStreamWithSeek(const Fixture& f, double streamOffset, double seconds, const std::vector<uint8_t>& table) {
        Param p[10];
        p[0].SetDouble(0.0);
        p[1].SetDouble(streamOffset);
        p[2].SetDouble(seconds);
        p[3].SetPString(f.name.c_str());
        p[4].SetPointer(f.file.memory.data());
        p[5].SetPointer(table.data());
        p[6].SetGuid(uint32_t(table.size()));
        p[7].SetGuid(kPoolId);
        p[8].SetFloat(0.0f);
        system->Lock();
        player()->EventEvent(5, p);
        system->Unlock();
        return p[9].GetFloat();
    }
    void Buffering(float handle, float* bytes, float* ready) {
        Param p[3];
        p[0].SetFloat(handle);
        player()->EventEvent(3, p);
        *bytes = p[1].GetFloat();
        *ready = p[2].GetFloat();
    }
    // Reads the stream still knows: waiting, running, or read and not yet given back.
    int LiveReads(const StreamDesc& desc) {
        int n = 0;
        for (auto* r = desc.pZtCoreStream->stream->firstreq; r; r = r->next)
            n += r->state != zt::core::filesys::REQUESTSTATE_FREE && r->state != zt::core::filesys::REQUESTSTATE_CANCELLED;
        return n;
    }
    StreamPool* pool = nullptr;
};

// Where sample k of the heard output comes from in a looping sample.
uint32_t Looped(uint32_t k, uint32_t length, uint32_t loopStart) {
    return k < length ? k : loopStart + (k - length) % (length - loopStart);
}

// The first pass that sounds: a stream's first chunks arrive while a pass runs or after it, so a
// streamed sample starts in the first or second pass, and always at a pass's first sample.
uint32_t StartOf(const std::vector<float>& ramp0) {
    uint32_t k = 0;
    while (k < ramp0.size() && ramp0[k] == 0.0f) ++k;
    const uint32_t start = k == 0 ? 0 : k - 1;  // the ramp's first sample is 0
    EXPECT_EQ(start % 256, 0u);
    EXPECT_LE(start, 256u);
    return start;
}

TEST_F(SndPlayer1StreamTest, StreamedSamplesPlayTheSourceInBothFormats) {
    struct Case {
        const Fixture* f;
        bool withHeader;
    } cases[] = {{&TheDisc().plain0, true}, {&TheDisc().plain1, true}, {&TheDisc().plain1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f->name << (c.withHeader ? "" : ", the header from the stream"));
        MakeVoice(2);
        const float handle = c.withHeader ? PlayStream(*c.f) : PlayStream(nullptr, c.f->name);
        Passes(14);  // 3584 samples: the sound, then silence
        const auto& out = recorder()->channels;
        ASSERT_EQ(out.size(), 2u);
        const uint32_t late = StartOf(out[0]);
        for (uint32_t ch = 0; ch < 2; ++ch)
            for (uint32_t k = 0; k < 3000; ++k) ASSERT_EQ(out[ch][late + k], RampAt(ch, k)) << ch << "," << k;
        for (uint32_t k = late + 3000; k < out[0].size(); ++k) ASSERT_EQ(out[0][k], 0.0f) << k;
        EXPECT_TRUE(Over(handle));
        EXPECT_EQ(pool->mpStreamDesc[0].allocated + pool->mpStreamDesc[1].allocated, 0) << "the stream went back";
        Release();
    }
}

TEST_F(SndPlayer1StreamTest, PlayWithSeekReadsTheStreamFromItsChunk) {
    const Fixture& f = TheDisc().plain1;
    // The stream: the 'H' chunk (no samples), then six chunks of 500 stereo samples.
    std::vector<writer::SeekChunk> chunks = {{12, 0, 0, 0}};
    for (int i = 0; i < 6; ++i) chunks.push_back({8 + 2000, 0, 500, i == 0 ? 1 : 0});
    const std::vector<uint8_t> table = writer::WriteSeekTable(0, false, 0, chunks, {});
    MakeVoice(2);
    const float handle = PlayStreamWithSeek(f, kJunk, 1700.0 / 32000.0, table);
    Passes(8);
    const auto& out = recorder()->channels;
    // Sample 1700 of channel 1 is not 0, so the first sound shows where playback began.
    uint32_t late = 0;
    while (late < out[1].size() && out[1][late] == 0.0f) ++late;
    ASSERT_LE(late, 256u);
    for (uint32_t ch = 0; ch < 2; ++ch)
        for (uint32_t k = 0; k < 1300; ++k) ASSERT_EQ(out[ch][late + k], RampAt(ch, 1700 + k)) << ch << "," << k;
    EXPECT_EQ(out[0][late + 1300], 0.0f);
    EXPECT_TRUE(Over(handle));
}

TEST_F(SndPlayer1StreamTest, AStreamedLoopRepeatsExactlyWithTwoPassesWaiting) {
    const Fixture& f = TheDisc().looped;
    MakeVoice(1);
    const float handle = PlayStream(f);
    for (int pass = 0; pass < 24; ++pass) {
        Passes(1);
        const StreamDesc& desc = pool->mpStreamDesc[0];
        ASSERT_TRUE(desc.allocated) << "pass " << pass;
        ASSERT_GE(LiveReads(desc), 3) << "the pass playing and two waiting, pass " << pass;
    }
    const std::vector<float>& out = recorder()->channels[0];
    const uint32_t late = StartOf(out);
    for (uint32_t k = late; k < out.size(); ++k) ASSERT_EQ(out[k], RampAt(0, Looped(k - late, 2000, 700))) << k;
    EXPECT_FALSE(Over(handle));
    system->Lock();
    player()->EventEvent(1, nullptr);  // stop
    system->Unlock();
    Passes(2);
    EXPECT_TRUE(Over(handle));
    EXPECT_EQ(pool->mpStreamDesc[0].allocated, 0);
}

TEST_F(SndPlayer1StreamTest, AMemoryHeadGoesOnInTheStreamedTail) {
    struct Case {
        const Fixture* f;
        int32_t loopStart;  // -1: no loop
    } cases[] = {{&TheDisc().headTail, -1}, {&TheDisc().headTailLoopInTail, 1500}, {&TheDisc().headTailLoopInHead, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f->name);
        ASSERT_EQ(ValidateSampleFile(c.f->file.memory.data(), uint32_t(c.f->file.memory.size())), SampleFileCheck::kOk);
        MakeVoice(1);
        const float handle = PlayStream(*c.f);
        Passes(36);  // 9216 samples: three passes of the sample
        const std::vector<float>& out = recorder()->channels[0];
        ASSERT_EQ(StartOf(out), 0u) << "the head plays at once";
        for (uint32_t k = 0; k < out.size(); ++k) {
            const float expected = c.loopStart < 0 ? (k < 3000 ? RampAt(0, k) : 0.0f)
                                                   : RampAt(0, Looped(k, 3000, uint32_t(c.loopStart)));
            ASSERT_EQ(out[k], expected) << k;
        }
        EXPECT_EQ(Over(handle), c.loopStart < 0);
        Release();
    }
}

TEST_F(SndPlayer1StreamTest, PlaysThatCannotReadTheirStreamAreOver) {
    const Fixture& good = TheDisc().plain1;
    struct Case {
        const char* what;
        std::string name;
        uint32_t poolId;
        bool noHeader = false;  // the stream must bring it
    } cases[] = {
        {"missing file", "audio/none.snd", kPoolId},
        {"climbs out", "../sndstream/audio/plain1.snd", kPoolId},
        {"climbs and comes back", "audio/../audio/plain1.snd", kPoolId},
        {"backslash climb", "audio\\..\\audio\\plain1.snd", kPoolId},
        {"absolute", "/audio/plain1.snd", kPoolId},
        {"device prefix", "dvd:audio/plain1.snd", kPoolId},
        {"no name", "", kPoolId},
        {"too long", std::string(300, 'a'), kPoolId},
        {"unknown pool", good.name, kPoolId + 1},
        {"a stream without its 'H' chunk", TheDisc().plain0.name, kPoolId, true},
    };
    MakeVoice(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Param p[7];
        SndPlayer1::SetPlayParams(p, c.noHeader ? nullptr : good.file.memory.data(), 0.0, c.name.c_str(), kJunk, c.poolId);
        system->Lock();
        player()->EventEvent(0, p);
        system->Unlock();
        const float handle = p[6].GetFloat();
        Passes(3);
        EXPECT_TRUE(Over(handle));
        for (float v : recorder()->channels[0]) ASSERT_EQ(v, 0.0f);
        EXPECT_EQ(pool->mpStreamDesc[0].allocated + pool->mpStreamDesc[1].allocated, 0);
    }
    EXPECT_TRUE(SndPlayer1::IsSafeStreamName("audio/x..y.snd")) << "dots inside a name are no climb";
    EXPECT_TRUE(SndPlayer1::IsSafeStreamName(".../x.snd"));
}

TEST_F(SndPlayer1StreamTest, AFileCutShortPlaysWhatItHoldsAndEnds) {
    const Fixture& f = TheDisc().shortFile;
    MakeVoice(1);
    const float handle = PlayStream(f);
    Passes(20);
    const std::vector<float>& out = recorder()->channels[0];
    const uint32_t late = StartOf(out);
    for (uint32_t k = late; k < out.size(); ++k)
        ASSERT_EQ(out[k], k - late < 1500 ? RampAt(0, k - late) : 0.0f) << "three whole chunks, " << k;
    EXPECT_TRUE(Over(handle));
    EXPECT_EQ(pool->mpStreamDesc[0].allocated, 0);
}

TEST_F(SndPlayer1StreamTest, BufferingStatusOfStreamsAndMemory) {
    MakeVoice(2, 3.0f);
    const writer::SampleFile memory = writer::WriteSample({}, Ramp(2, 100000), 4096);
    const float streamed = PlayStream(TheDisc().plain1);
    float bytes = -1.0f, ready = -1.0f;
    Buffering(streamed, &bytes, &ready);
    EXPECT_EQ(bytes, 0.0f) << "the play has not run";
    EXPECT_EQ(ready, 0.0f);
    Passes(2);
    BeforePass();
    Buffering(streamed, &bytes, &ready);
    // The whole stream is read: what the decoder holds and what waits in the stream add up to
    // every data chunk (the 'H' and 'E' chunks are given back once read).
    const float total = float(TheDisc().plain1.file.stream.size() - 12 - 4);
    EXPECT_EQ(bytes, total);
    EXPECT_EQ(ready, 1.0f);
    Buffering(streamed + 7.0f, &bytes, &ready);
    EXPECT_EQ(bytes, 0.0f) << "no such request";
    EXPECT_EQ(ready, 0.0f);
    const float inMemory = Play(memory.memory.data());
    Passes(1);
    Buffering(inMemory, &bytes, &ready);
    EXPECT_EQ(bytes, 0.0f);
    EXPECT_EQ(ready, 1.0f);
}

// Another holder of the stream, on the test's stack.
int gLost = 0;
void CountLoss(void*) { ++gLost; }

TEST_F(SndPlayer1StreamTest, ALostStreamEndsEveryRequestAndIsNotTouchedAgain) {
    const Fixture& f = TheDisc().looped;
    MakeVoice(1, 2.0f);
    voice->mPriority = 10.0f;  // robbable
    const float first = PlayStream(f);
    const float second = PlayStream(f);  // the same player shares its stream
    Passes(3);
    ASSERT_EQ(pool->mpStreamDesc[0].refCount, 2);
    int other = 0;
    system->Lock();
    StreamDesc* mine = pool->AcquireStream(50.0f, &CountLoss, &other);  // the free one
    StreamDesc* robbed = pool->AcquireStream(60.0f, &CountLoss, &gLost);
    system->Unlock();
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(robbed, &pool->mpStreamDesc[0]) << "the voice's stream had the lowest priority";
    EXPECT_EQ(player()->mStreamLost.load(), 1) << "the callback only marks";
    EXPECT_FALSE(Over(first));
    Passes(1);
    EXPECT_TRUE(Over(first));
    EXPECT_TRUE(Over(second));
    const std::vector<float>& out = recorder()->channels[0];
    const size_t fade = out.size() - 256;
    ASSERT_NE(out[fade - 1], 0.0f);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[fade + i], out[fade - 1] / 16.0f * float(15 - i)) << i;
    EXPECT_EQ(robbed->refCount, 1) << "the new holder's count is left alone";
    EXPECT_EQ(robbed->pStreamLostContext, &gLost);
    EXPECT_EQ(gLost, 0);
    system->Lock();
    pool->ReleaseStream(mine);
    pool->ReleaseStream(robbed);
    system->Unlock();
}

TEST_F(SndPlayer1StreamTest, APoolReleasedWhilePlayingEndsTheRequests) {
    MakeVoice(1);
    const float handle = PlayStream(TheDisc().looped);
    Passes(2);
    system->Lock();
    ASSERT_TRUE(pool->Release());
    system->Unlock();
    for (int i = 0; i < 100 && StreamPool::GetInstance(kPoolId); ++i) Passes(1);
    EXPECT_EQ(StreamPool::GetInstance(kPoolId), nullptr);
    pool = nullptr;
    EXPECT_TRUE(Over(handle));
    Passes(2);  // nothing of the pool is read again (the sanitizer build would see it)
}

// A layer-3 sample ("QL31") streams in chunks of whole granule groups and plays in time with its
// source from the pass it starts in.
TEST_F(SndPlayer1StreamTest, Layer3SamplesStreamInTimeWithTheSource) {
    const Fixture& f = TheDisc().layer3;
    ASSERT_FALSE(f.file.stream.empty());
    MakeVoice(2);
    const float handle = PlayStream(f);
    Passes(40);
    const auto& out = recorder()->channels;
    ASSERT_EQ(out.size(), 2u);
    // Channel 0 starts at sin(1) x 0.4: the first pass with sound is where the sample starts.
    uint32_t start = 0;
    while (start < out[0].size() && std::abs(out[0][start]) < 1e-3f) ++start;
    start = start / 256 * 256;
    ASSERT_LE(start, 512u);
    const writer::SampleSource source = Layer3Tones();
    for (uint32_t c = 0; c < 2; ++c) {
        std::vector<float> want(8000);
        for (uint32_t k = 0; k < 8000; ++k) want[k] = source.interleaved[2 * k + c];
        ASSERT_GE(out[c].size(), start + 8000);
        EXPECT_GE(Snr(out[c], start + 100, want, 100, 7800), 20.0);
    }
    EXPECT_TRUE(Over(handle));
}

// Play with seek on the streamed "QL31" sample: its seek table (offsets from the first data chunk,
// so the stream file offset points past the 'H' chunk) gives, sample for sample, what a whole
// streamed play gives from the point on, to the end.
TEST_F(SndPlayer1StreamTest, Layer3PlayWithSeekFromTheStreamMatchesAWholePlay) {
    const Fixture& f = TheDisc().layer3;
    ASSERT_FALSE(f.file.seekTable.empty());
    ASSERT_EQ(f.file.stream[0], 'H');
    const uint32_t headerChunk = uint32_t(f.file.stream[1] << 16 | f.file.stream[2] << 8 | f.file.stream[3]);
    auto firstSound = [](const std::vector<float>& x) {
        uint32_t k = 0;
        while (k < x.size() && x[k] == 0.0f) ++k;
        return k;
    };
    MakeVoice(2);
    PlayStream(f);
    Passes(40);
    const std::vector<std::vector<float>> whole = recorder()->channels;
    Release();
    const uint32_t start = firstSound(whole[0]);
    ASSERT_LE(start + 8000, whole[0].size());
    for (uint32_t at : {700u, 2303u, 2304u, 3500u, 5000u, 7999u}) {
        SCOPED_TRACE(at);
        MakeVoice(2);
        const float handle = PlayStreamWithSeek(f, kJunk + headerChunk, (at + 0.5) / 32000.0, f.file.seekTable);
        Passes(40);
        const auto& out = recorder()->channels;
        const uint32_t late = firstSound(out[0]);
        ASSERT_LE(late, 512u);
        for (uint32_t ch = 0; ch < 2; ++ch) {
            ASSERT_GE(out[ch].size(), late + 8000 - at);
            for (uint32_t k = 0; k < 8000 - at; ++k)
                ASSERT_EQ(out[ch][late + k], whole[ch][start + at + k]) << ch << "," << k;
            for (uint32_t k = late + 8000 - at; k < out[ch].size(); ++k) ASSERT_EQ(out[ch][k], 0.0f) << ch << "," << k;
        }
        EXPECT_TRUE(Over(handle));
        Release();
    }
}

}  // namespace
}  // namespace zt::audio::core::test
