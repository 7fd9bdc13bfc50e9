#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SndPlayer1TestSupport.h"

namespace zt::audio::core::test {
namespace {

TEST_F(SndPlayer1Test, MemorySamplesPlayTheSourceTimesTheDecodersScale) {
    struct Case {
        uint8_t format;
        uint32_t chunk;
        bool unused;
    } cases[] = {{0, 100000, false}, {1, 100000, false}, {1, 333, true}, {0, 250, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << " chunk " << c.chunk);
        writer::SampleHeaderDesc h;
        h.formatVersion = c.format;
        const writer::SampleFile file = writer::WriteSample(h, Ramp(2, 1000), c.chunk, c.unused);
        ASSERT_EQ(ValidateSampleFile(file.memory.data(), uint32_t(file.memory.size())), SampleFileCheck::kOk);
        MakeVoice(2);
        const float handle = Play(file.memory.data());
        Passes(5);
        const auto& out = recorder()->channels;
        ASSERT_EQ(out.size(), 2u);
        for (uint32_t c2 = 0; c2 < 2; ++c2)
            for (uint32_t k = 0; k < 1280; ++k) ASSERT_EQ(out[c2][k], k < 1000 ? RampAt(c2, k) : 0.0f) << c2 << "," << k;
        EXPECT_TRUE(Over(handle));
        ReleaseVoice(system, mixer, voice);
        voice = nullptr;
    }
}

TEST_F(SndPlayer1Test, LoopsAreExactAtTheSeam) {
    writer::SampleHeaderDesc h;
    h.loop = true;
    h.loopStart = 300;
    const writer::SampleFile file = writer::WriteSample(h, Ramp(1, 1000), 256);
    MakeVoice(1);
    const float handle = Play(file.memory.data());
    Passes(12);  // 3072 samples: the sample, then the loop four times over
    const std::vector<float>& out = recorder()->channels[0];
    uint32_t expected = 0;
    for (uint32_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], RampAt(0, expected)) << i;
        expected = expected + 1 == 1000 ? 300 : expected + 1;
    }
    EXPECT_FALSE(Over(handle));
}

TEST_F(SndPlayer1Test, AStartTimeDelaysTheFirstSampleExactly) {
    const writer::SampleFile file = writer::WriteSample({}, Ramp(1, 400), 4096);
    MakeVoice(1);
    const double start = system->mSystemTime + 2 * 256.0 / 32000.0 + 100.0 / 32000.0;
    Play(file.memory.data(), start);
    Passes(5);
    const std::vector<float>& out = recorder()->channels[0];
    for (uint32_t i = 0; i < 612; ++i) ASSERT_EQ(out[i], 0.0f) << i;
    for (uint32_t i = 0; i < 400; ++i) ASSERT_EQ(out[612 + i], RampAt(0, i)) << i;
}

TEST_F(SndPlayer1Test, PlayWithSeekLandsOnItsSampleAfterTheLatency) {
    writer::SampleHeaderDesc h;
    h.formatVersion = 1;
    const writer::SampleFile file = writer::WriteSample(h, Ramp(1, 5000), 1000);
    const int32_t chunkBytes = 8 + 2 * 1000;
    std::vector<writer::SeekChunk> chunks;
    for (int i = 0; i < 5; ++i) chunks.push_back({chunkBytes, 0, 1000, i == 0 ? 1 : 0});
    for (bool packed : {false, true}) {
        SCOPED_TRACE(packed);
        const std::vector<uint8_t> table = writer::WriteSeekTable(0, packed, 1000, chunks, {});
        MakeVoice(1);
        PlayWithSeek(file.memory.data(), 2500.0 / 32000.0, table);
        Passes(3);
        const std::vector<float>& out = recorder()->channels[0];
        for (uint32_t i = 0; i < 768; ++i) ASSERT_EQ(out[i], RampAt(0, 2500 + i)) << i;
        ReleaseVoice(system, mixer, voice);
        voice = nullptr;
    }
}

TEST_F(SndPlayer1Test, ASeekTableThatDisagreesWithTheMemoryChunksStaysInsideTheSample) {
    // Five chunks of 1000 samples (2008 bytes each), format 0: nothing marks the end but the
    // chunks' own count. Each table points the seek at 2500 elsewhere than the third chunk.
    const writer::SampleFile file = writer::WriteSample({}, Ramp(1, 5000), 1000);
    const int32_t chunkBytes = 8 + 2 * 1000;
    struct Case {
        const char* what;
        int32_t firstRowBytes;
        bool dropped;  // else the last chunk plays from its 500th sample, and the play ends there
    } cases[] = {
        {"an offset far past the sample", 0x7000000, true},
        {"an offset inside a chunk", chunkBytes - 2, true},
        {"a first row of three chunks' bytes: the last chunk, counted as the third", 3 * chunkBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<writer::SeekChunk> rows;
        rows.push_back({c.firstRowBytes, 0, 1000, 1});
        for (int i = 1; i < 5; ++i) rows.push_back({chunkBytes, 0, 1000, 0});
        const std::vector<uint8_t> table = writer::WriteSeekTable(0, false, 0, rows, {});
        MakeVoice(1);
        const float handle = PlayWithSeek(file.memory.data(), 2500.0 / 32000.0, table);
        Passes(4);
        EXPECT_TRUE(Over(handle));
        const std::vector<float>& out = recorder()->channels[0];
        const uint32_t heard = c.dropped ? 0 : 500;
        for (uint32_t i = 0; i < heard; ++i) ASSERT_EQ(out[i], RampAt(0, 4500 + i)) << i;
        for (uint32_t i = heard; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
        ReleaseVoice(system, mixer, voice);
        voice = nullptr;
    }
}

TEST_F(SndPlayer1Test, AStopFadesEachChannelFromItsLastValueInSixteenSteps) {
    writer::SampleSource source;
    source.channels = 2;
    for (int i = 0; i < 20000; ++i) source.interleaved.insert(source.interleaved.end(), {0.5f, -0.25f});
    const writer::SampleFile file = writer::WriteSample({}, source, 4096);
    MakeVoice(2);
    const float handle = Play(file.memory.data());
    Passes(2);
    system->Lock();
    player()->EventEvent(1, nullptr);
    system->Unlock();
    Passes(1);
    const float last[2] = {0.5f, -0.25f};
    for (uint32_t c = 0; c < 2; ++c) {
        const std::vector<float>& out = recorder()->channels[c];
        for (uint32_t i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(out[512 + i], last[c] / 16.0f * float(15 - i)) << i;
        for (uint32_t i = 16; i < 256; ++i) ASSERT_EQ(out[512 + i], 0.0f);
    }
    Passes(1);
    EXPECT_TRUE(Over(handle));
}

TEST_F(SndPlayer1Test, RequestsQueueInOrderAndAFullRingDropsThePlay) {
    const writer::SampleFile file = writer::WriteSample({}, Ramp(1, 300), 4096);
    MakeVoice(1, 2.0f);
    const float first = Play(file.memory.data());
    const float second = Play(file.memory.data());
    const float third = Play(file.memory.data());
    EXPECT_EQ(second, first + 1.0f);
    Passes(1);
    EXPECT_TRUE(Over(third)) << "dropped: the ring holds two";
    EXPECT_FALSE(Over(first));
    EXPECT_FALSE(Over(second));
    Passes(3);
    const std::vector<float>& out = recorder()->channels[0];
    for (uint32_t i = 0; i < 600; ++i) ASSERT_EQ(out[i], RampAt(0, i % 300)) << "back to back, " << i;
    for (uint32_t i = 600; i < 1024; ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_TRUE(Over(first));
    EXPECT_TRUE(Over(second));
}

TEST_F(SndPlayer1Test, HandlesWrapAfterTheLargest) {
    MakeVoice(1);
    const writer::SampleFile file = writer::WriteSample({}, Ramp(1, 10), 4096);
    *player()->mpRequestHandle = 4194304.0f;
    EXPECT_EQ(Play(file.memory.data()), 1.0f);
    Passes(1);  // while the sample lives
}

TEST_F(SndPlayer1Test, RequestsThatCanNeverSoundAreOverAtOnce) {
    writer::SampleHeaderDesc h;
    const writer::SampleFile good = writer::WriteSample(h, Ramp(1, 100), 4096);
    struct Case {
        const char* what;
        uint8_t codec;
        uint8_t playType;
    } cases[] = {{"codec 1 has no decoder", 1, 0}, {"codec 3 is not registered", 3, 0}, {"play type 3", 2, 3}};
    MakeVoice(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writer::SampleHeaderDesc bad = good.header;
        bad.codec = c.codec;
        bad.playType = c.playType;
        std::vector<uint8_t> bytes = writer::WriteSampleHeader(bad);
        bytes.insert(bytes.end(), good.memory.begin() + long(writer::WriteSampleHeader(good.header).size()), good.memory.end());
        const float handle = Play(bytes.data());
        Passes(1);
        EXPECT_TRUE(Over(handle));
    }
}

TEST_F(SndPlayer1Test, ChecksOfSampleFiles) {
    writer::SampleHeaderDesc h;
    h.formatVersion = 1;
    const writer::SampleFile file = writer::WriteSample(h, Ramp(1, 100), 40);
    const std::vector<uint8_t>& good = file.memory;
    const uint32_t headerSize = uint32_t(writer::WriteSampleHeader(file.header).size());
    auto with = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    auto header = [&](auto edit) {
        writer::SampleHeaderDesc d = file.header;
        edit(d);
        std::vector<uint8_t> b = writer::WriteSampleHeader(d);
        b.insert(b.end(), good.begin() + headerSize, good.end());
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        SampleFileCheck expected;
    } cases[] = {
        {"good", good, SampleFileCheck::kOk},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 7), SampleFileCheck::kTruncatedHeader},
        {"format 2", header([](auto& d) { d.formatVersion = 2; }), SampleFileCheck::kBadFormat},
        {"rate 0", header([](auto& d) { d.sampleRate = 0; }), SampleFileCheck::kNoChannels},
        {"play type 3", header([](auto& d) { d.playType = 3; }), SampleFileCheck::kBadPlayType},
        {"codec 0", header([](auto& d) { d.codec = 0; }), SampleFileCheck::kNoDecoder},
        {"codec 8 over chunks, not a data block", header([](auto& d) { d.codec = 8; }), SampleFileCheck::kBadAdpcmBlock},
        {"count beyond the chunks", header([](auto& d) { d.numSamples = 101; }), SampleFileCheck::kCountMismatch},
        {"chunk smaller than its header", with([&](auto& b) { b[headerSize + 3] = 6; }), SampleFileCheck::kBadChunk},
        {"chunk past the data", with([&](auto& b) { b[headerSize + 2] = 0x7F; }), SampleFileCheck::kBadChunk},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5), SampleFileCheck::kBadChunk},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidateSampleFile(c.bytes.data(), uint32_t(c.bytes.size())), c.expected) << c.what;
}

TEST(SampleHeaders, FieldsAndOptionalWords) {
    writer::SampleHeaderDesc d;
    d.channels = 6;
    d.sampleRate = 44100;
    d.numSamples = 123456;
    const std::vector<uint8_t> plain = writer::WriteSampleHeader(d);
    EXPECT_EQ(plain.size(), 8u) << "no loop: no loop-start word";
    d.prefix = true;
    const std::vector<uint8_t> prefixed = writer::WriteSampleHeader(d);
    FileInfo a{}, b{};
    SndPlayer1::GetFileInfo(plain.data(), &a);
    SndPlayer1::GetFileInfo(prefixed.data(), &b);
    EXPECT_EQ(a.numChannels, 6);
    EXPECT_EQ(a.sampleRate, 44100);
    EXPECT_EQ(a.numSamples, 123456);
    EXPECT_EQ(a.codec, SNDPLAYER_CODEC_SIGN16BIG_INT);
    EXPECT_EQ(b.numChannels, a.numChannels);
    EXPECT_EQ(b.sampleRate, a.sampleRate);
    EXPECT_EQ(b.numSamples, a.numSamples);

    writer::SampleHeaderDesc head;
    head.playType = 2;
    head.loop = true;
    head.loopStart = 10;
    head.samplesInMemory = 50;
    EXPECT_EQ(writer::WriteSampleHeader(head).size(), 16u) << "loop in the head: no stream offset word";
    head.loopStart = 60;
    EXPECT_EQ(writer::WriteSampleHeader(head).size(), 20u);
    SampleHeader h{};
    const std::vector<uint8_t> bytes = writer::WriteSampleHeader(head);
    ASSERT_TRUE(SndPlayer1::UnpackHeader(bytes.data(), uint32_t(bytes.size()), &h));
    EXPECT_EQ(h.loopStart, 60);
    EXPECT_EQ(h.samplesInMemory, 50);
    EXPECT_FALSE(SndPlayer1::UnpackHeader(bytes.data(), uint32_t(bytes.size() - 1), &h));
}

TEST(SampleChunks, ParsersFindTheLastChunk) {
    uint8_t format0[16] = {0x80, 0x00, 0x00, 0x10, 0, 0, 0, 4};
    uint32_t size = 0;
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(format0, 7, &size), PARSE_RETURN_MORE_DATA_NEEDED);
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(format0, 12, &size), PARSE_RETURN_MORE_DATA_NEEDED);
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(format0, 16, &size), PARSE_RETURN_CHUNK_END_REQ);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(format0[0], 0x00) << "the last-chunk bit is cleared: the word reads 0x00000010";
    uint8_t tiny[8] = {0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(tiny, 8, &size), PARSE_RETURN_CHUNK_END_REQ) << "smaller than its header";
    uint8_t format1[8] = {'E', 0, 0, 4};
    EXPECT_EQ(SndPlayer1::Format1ChunkParser(format1, 4, &size), PARSE_RETURN_MORE_DATA_NEEDED);
    EXPECT_EQ(SndPlayer1::Format1ChunkParser(format1, 8, &size), PARSE_RETURN_CHUNK_END_REQ);
    format1[0] = 'D';
    EXPECT_EQ(SndPlayer1::Format1ChunkParser(format1, 8, &size), PARSE_RETURN_CHUNK);
}

}  // namespace
}  // namespace zt::audio::core::test
