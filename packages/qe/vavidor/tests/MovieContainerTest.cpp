#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "MovieStreamFixture.h"
#include "tools/movie/MovieWriter.h"
#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/MovieAudio.h"

namespace {

using namespace movietest;
using namespace zt::movie;
namespace mv = corvalo::tools::movie;
namespace ma = corvalo::tools::movieaudio;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

ma::MovieAudioOptions NoOptions() { return {}; }

std::vector<uint8_t> ToneTrack(uint32_t rate, uint32_t frames) {
    corvalo::tools::audio::SampleSource s;
    s.channels = 1;
    s.sampleRate = rate;
    for (uint32_t i = 0; i < frames; ++i) s.interleaved.push_back(float(0.3 * std::sin(i * 0.1)));
    return ma::WriteMovieAudio(s, NoOptions());
}

mv::MovieLayout Movie(uint32_t frames) {
    mv::MovieLayout l;
    l.header.width = 320;
    l.header.height = 240;
    l.header.frames = frames;
    for (uint32_t i = 0; i < frames; ++i) l.frames.push_back(Bytes("frame " + std::to_string(i)));
    return l;
}

TEST(ChunkedMovie, HeaderFramesDataAndAnUnknownChunkReachTheirTaps) {
    mv::MovieLayout l = Movie(3);
    l.header.fpsNumerator = 30000;
    l.header.fpsDenominator = 1001;
    l.keyFrames = {false, false, true};
    l.extra = {{{'D', 'A', 'T', '0'}, Bytes("user data"), 1}, {{'J', 'U', 'N', 'K'}, Bytes("skip me"), 2}};
    const std::vector<uint8_t> file = mv::WriteMovie(l);
    MovieStream s;
    std::memcpy(s.filter.dataFilterContext, "DAT0", 4);
    ASSERT_TRUE(s.Run(file));
    const IContainerParser::ContainerHeader& h = s.header;
    EXPECT_EQ(h.videoHeaderParsed.load(), 1);
    EXPECT_TRUE(h.hasVideo);
    EXPECT_FALSE(h.flipVideo);
    EXPECT_EQ(h.videoGUID, VIDEO_FORMAT_GUID_VP6);
    EXPECT_EQ(h.width, 320u);
    EXPECT_EQ(h.height, 240u);
    EXPECT_EQ(h.numFrames, 3);
    EXPECT_FLOAT_EQ(h.fps, 30000.0f / 1001.0f);
    ASSERT_EQ(s.got[kHeader].size(), 1u);
    EXPECT_EQ(s.got[kHeader][0].size(), 32u) << "MVhd whole";
    ASSERT_EQ(s.got[kVideo].size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.Text(kVideo, i), "frame " + std::to_string(i));
    ASSERT_EQ(s.got[kData].size(), 1u);
    EXPECT_EQ(s.Text(kData, 0), "user data");
    // The discard tap: each classified chunk's 8-byte header, and the unknown chunk whole.
    ASSERT_EQ(s.got[kDiscard].size(), 5u);
    EXPECT_EQ(s.Text(kDiscard, 0).substr(0, 4), "MV0K");
    EXPECT_EQ(s.Text(kDiscard, 1).substr(0, 4), "DAT0");
    EXPECT_EQ(s.Text(kDiscard, 3).substr(0, 4), "JUNK");
    EXPECT_EQ(s.got[kDiscard][3].size(), 15u);
    EXPECT_EQ(s.Text(kDiscard, 4).substr(0, 4), "MV0K") << "a later key frame";
    EXPECT_TRUE(s.got[kAudio].empty());
    EXPECT_EQ(s.ctx.bytesSoFar, file.size());
}

TEST(ChunkedMovie, CodecTagsAndAFrameRateWithoutDenominator) {
    struct Case {
        const char* codec;
        uint16_t denominator;
        uint32_t guid;
        float fps;
    } cases[] = {{"VP60", 1, VIDEO_FORMAT_GUID_VP6, 30.0f},  {"vp60", 2, VIDEO_FORMAT_GUID_VP6, 15.0f},
                 {"06pv", 1, VIDEO_FORMAT_GUID_VP6, 30.0f},  {"06PV", 1, VIDEO_FORMAT_GUID_VP6, 30.0f},
                 {"MPEG", 1, VIDEO_FORMAT_GUID_MPEG, 30.0f}, {"gepm", 1, VIDEO_FORMAT_GUID_MPEG, 30.0f},
                 {"VP61", 1, VIDEO_FORMAT_GUID_UNKNOWNFORMAT, 30.0f}, {"VP60", 0, VIDEO_FORMAT_GUID_VP6, 0.0f}};
    for (const Case& c : cases) {
        mv::MovieLayout l = Movie(1);
        std::memcpy(l.header.codec, c.codec, 4);
        l.header.fpsDenominator = c.denominator;
        MovieStream s;
        ASSERT_TRUE(s.Run(mv::WriteMovie(l)));
        EXPECT_EQ(s.header.videoGUID, c.guid) << c.codec;
        EXPECT_EQ(s.header.fps, c.fps) << c.codec << " / " << c.denominator;
    }
    uint8_t first[8] = {};
    struct Discover {
        const char* tag;
        int32_t result;
    } discover[] = {{"MVhd", 0}, {"SCHl", 0}, {"ST00", 0}, {"STen", 0}, {"SCDl", 1}, {"RIFF", 1}};
    for (const Discover& d : discover) {
        std::memcpy(first, d.tag, 4);
        EXPECT_EQ(ContainerParser_QeChunk::DiscoverFormat(first), d.result) << d.tag;
    }
}

// Offers each chunk to the parse function the way the stream does, with the discard filter,
// and reports the audio flags after each chunk header.
std::vector<int> AudioFlagsByChunk(const std::vector<uint8_t>& file, bool audioOnly) {
    StreamerContext ctx;
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filter;
    ctx.header = &header;
    ctx.audioOnly = audioOnly;
    std::vector<int> flags;
    for (size_t pos = 0; pos < file.size();) {
        uint32_t n = 0;
        const bool atHeader = filter.chunkInfo.chunkType == CHUNKTYPE_UNKNOWN;
        auto* p = const_cast<uint8_t*>(file.data() + pos);
        if (ContainerParser_QeChunk::ParseFunction(p, uint32_t(file.size() - pos), 1, &ctx,
                                                   &ContainerParser_QeChunk::NULLFilterFunc, &filter, &n) ==
                zt::core::filesys::PARSE_RETURN_MORE_DATA_NEEDED ||
            n == 0)
            break;
        if (atHeader) flags.push_back(header.audioHeaderParsed.load() + (header.hasAudio ? 2 : 0));
        pos += n;
    }
    return flags;
}

TEST(ChunkedMovie, NoAudioIsReportedAfterTheEleventhChunkOrTheFourthOfAnAudioFile) {
    const std::vector<int> movie = AudioFlagsByChunk(mv::WriteMovie(Movie(12)), false);
    ASSERT_EQ(movie.size(), 13u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(movie[i], 0) << "chunk " << i + 1;
    EXPECT_EQ(movie[10], 1) << "parsed, no audio, after the 11th chunk";

    std::vector<uint8_t> audioFile;
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> c = mv::WriteChunk("SCDl", Bytes("abcdefgh"));
        audioFile.insert(audioFile.end(), c.begin(), c.end());
    }
    const std::vector<int> audio = AudioFlagsByChunk(audioFile, true);
    ASSERT_EQ(audio.size(), 5u);
    EXPECT_EQ(audio[2], 0);
    EXPECT_EQ(audio[3], 1) << "after the 4th chunk of an audio-only file";

    mv::MovieLayout withAudio = Movie(12);
    withAudio.audioTrack = ToneTrack(32000, 8000);
    withAudio.audioSampleRate = 32000;
    const std::vector<int> heard = AudioFlagsByChunk(mv::WriteMovie(withAudio), false);
    EXPECT_EQ(heard[1], 3) << "the audio header right after MVhd";
}

TEST(ChunkedMovie, WithATrackCodeOnlyItsHeaderAndDataAreAudio) {
    mv::MovieLayout l = Movie(2);
    const std::vector<uint8_t> track = ToneTrack(22050, 4000);
    l.audioTrack = track;
    l.audioSampleRate = 22050;
    std::memcpy(l.audioTrackCode, "en", 2);
    const std::vector<uint8_t> coded = mv::WriteMovie(l);
    // The same track once more under the plain tags: never audio when a code is set.
    l.audioTrackCode[0] = 0;
    std::vector<uint8_t> file = coded;
    const std::vector<uint8_t> plain = mv::WriteMovie(l);
    file.insert(file.end(), plain.begin(), plain.end());

    MovieStream s;
    std::memcpy(s.filter.audioFilterContext, "en", 2);
    ASSERT_TRUE(s.Run(file));
    EXPECT_TRUE(s.header.hasAudio);
    EXPECT_EQ(s.header.audioSamplesPerSecond, 22050u);
    EXPECT_EQ(s.header.audioNumFrames, 4000u);
    EXPECT_EQ(s.header.audioGUID, AUDIO_FORMAT_GUID_QEXA_BLK);
    ma::MovieAudioInfo info;
    std::string reason;
    ASSERT_TRUE(ma::ReadMovieAudioInfo(track, &info, &reason)) << reason;
    EXPECT_EQ(s.got[kAudio].size(), info.audioChunks) << "only the SD en chunks";
    size_t schl = 0;
    for (size_t i = 0; i < s.got[kDiscard].size(); ++i) schl += s.Text(kDiscard, i).substr(0, 4) == "SCHl";
    EXPECT_EQ(schl, 1u) << "SCHl skipped whole as an unknown chunk";
}

std::vector<uint8_t> Chunk(const char* tag, uint32_t size, uint32_t payloadBytes) {
    std::vector<uint8_t> c(tag, tag + 4);
    for (int i = 0; i < 4; ++i) c.push_back(uint8_t(size >> (8 * i)));
    c.resize(8 + payloadBytes, 0x55);
    return c;
}

TEST(ChunkedMovie, ACorruptChunkEndsTheRequestWithTheHeaderFlagsSet) {
    struct Case {
        const char* what;
        std::vector<uint8_t> chunk;
        uint32_t buffer;
    } cases[] = {
        {"a size below its header", Chunk("MV0F", 5, 8), 1 << 20},
        {"a size of 0", Chunk("MV0K", 0, 8), 1 << 20},
        {"a subtitle entry shorter than its head", Chunk("ST00", 8 + 31, 31), 1 << 20},
        {"a chunk larger than the stream buffer", Chunk("MV0F", 70000, 70000 - 8), 64 * 1024},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = mv::WriteChunk("MV0K", Bytes("first"));
        file.insert(file.end(), c.chunk.begin(), c.chunk.end());
        const std::vector<uint8_t> after = mv::WriteChunk("MV0F", Bytes("never"));
        file.insert(file.end(), after.begin(), after.end());
        MovieStream s(c.buffer);
        std::memcpy(s.filter.subtitleFilterContext, "ST00", 4);
        ASSERT_TRUE(s.Run(file)) << c.what;
        EXPECT_EQ(s.header.videoHeaderParsed.load(), 1) << c.what;
        EXPECT_EQ(s.header.audioHeaderParsed.load(), 1) << c.what;
        ASSERT_EQ(s.got[kVideo].size(), 1u) << c.what << ": nothing after the corrupt chunk";
        EXPECT_EQ(s.Text(kVideo, 0), "first");
        EXPECT_TRUE(s.got[kSubtitle].empty());
    }
}

TEST(ChunkedMovie, TheLargestChunkTheStreamCanOfferParsesAndALargerOneEnds) {
    const uint32_t largest = Stream::LargestChunk(0x2000, 0);
    EXPECT_EQ(largest, 0x2000u - 2048 - 32) << "a sixth of the buffer in 2 KiB blocks, and the margins";
    for (uint32_t size : {largest, largest + 1, 0x2000u}) {
        std::vector<uint8_t> file = Chunk("MV0F", size, size - 8);
        const std::vector<uint8_t> after = mv::WriteChunk("MV0F", Bytes("next"));
        file.insert(file.end(), after.begin(), after.end());
        MovieStream s(0x2000);
        ASSERT_TRUE(s.Run(file)) << size;
        EXPECT_EQ(s.got[kVideo].size(), size == largest ? 2u : 0u) << size;
        EXPECT_EQ(s.header.videoHeaderParsed.load(), size == largest ? 0 : 1) << size;
    }
}

TEST(ChunkedMovie, AShortLastPayloadStillReachesItsTap) {
    const std::vector<uint8_t> file = mv::WriteChunk("MV0F", Bytes("abc"));
    MovieStream s;
    ASSERT_TRUE(s.Run(file));
    ASSERT_EQ(s.got[kVideo].size(), 1u);
    EXPECT_EQ(s.Text(kVideo, 0), "abc");
}

TEST(ChunkedMovie, WatermarksHoldDataBackUntilTheMarkOrTheFileEnd) {
    struct Case {
        bool filling;
        uint32_t low, high, available;
        uint64_t remaining;
        bool hold, fillingAfter;
    } cases[] = {
        {false, 0, 0, 0, 1000, false, false},       // the game's setting: never held
        {false, 100, 400, 99, 1000, true, true},    // below the low mark: start filling
        {false, 100, 400, 100, 1000, false, false},
        {true, 100, 400, 399, 1000, true, true},    // filling holds until the high mark
        {true, 100, 400, 400, 1000, false, false},
        {true, 100, 400, 50, 50, false, false},     // the rest of the file is there
        {false, 100, 400, 30, 40, true, true},
    };
    for (const Case& c : cases) {
        StreamerContext ctx;
        bool filling = c.filling;
        ctx.pBufferIsFilling = &filling;
        ctx.bufferLowWatermark = c.low;
        ctx.bufferHighWatermark = c.high;
        ctx.fileLength = 5000;
        ctx.bytesSoFar = 5000 - c.remaining;
        EXPECT_EQ(ContainerParser_QeChunk::NeedToBufferMoreData(ctx, c.available), c.hold)
            << c.filling << " " << c.available;
        EXPECT_EQ(filling, c.fillingAfter);
    }
}

TEST(ChunkedMovie, TheEndTagEndsTheRequest) {
    mv::MovieLayout l = Movie(4);
    l.extra = {{{'M', 'V', 'E', 'n'}, Bytes("end"), 2}};
    MovieStream s;
    s.ctx.streamEnd = "MVEn";
    s.fileLength = 1u << 30;  // no end by length
    ASSERT_TRUE(s.Run(mv::WriteMovie(l)));
    ASSERT_EQ(s.got[kVideo].size(), 2u) << "the frames after the end chunk are not parsed";
}

}  // namespace
