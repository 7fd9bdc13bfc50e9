#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MovieStreamFixture.h"
#include "tools/movie/MovieWriter.h"
#include "zt/movie/AviUtils.h"
#include "zt/movie/MovieAudio.h"

namespace {

using namespace movietest;
using namespace zt::movie;
namespace mv = corvalo::tools::movie;

mv::AviLayout Layout() {
    mv::AviLayout l;
    l.width = 320;
    l.height = 240;
    l.frames = {{1, 2, 3}, {4, 5, 6, 7}, {8}};  // odd sizes carry a padding byte
    l.audioChannels = 1;
    l.audioRate = 300;
    l.pcm.assign(30, 1000);  // 0.1 s: 10 samples a frame at 30 fps
    return l;
}

// Offset of the first occurrence of a four-character code.
size_t Find(const std::vector<uint8_t>& file, const char* code) {
    for (size_t i = 0; i + 4 <= file.size(); ++i)
        if (std::memcmp(&file[i], code, 4) == 0) return i;
    return std::string::npos;
}

TEST(AviMovie, TheHeaderPartIsOneChunkAndStreamDataFollowsPadded) {
    const std::vector<uint8_t> file = mv::WriteAvi(Layout());
    MovieStream s(1 << 20, true);
    ASSERT_TRUE(s.Run(file));
    const IContainerParser::ContainerHeader& h = s.header;
    EXPECT_EQ(h.videoHeaderParsed.load(), 1);
    EXPECT_EQ(h.audioHeaderParsed.load(), 1);
    EXPECT_EQ(h.width, 320u);
    EXPECT_EQ(h.height, 240u);
    EXPECT_EQ(h.numFrames, 3);
    EXPECT_FLOAT_EQ(h.fps, 30.0f);
    EXPECT_TRUE(h.hasVideo);
    EXPECT_EQ(h.videoGUID, VIDEO_FORMAT_GUID_VP6);
    EXPECT_TRUE(h.hasAudio);
    EXPECT_EQ(h.audioGUID, AUDIO_FORMAT_GUID_PCM);
    EXPECT_EQ(h.audioSamplesPerSecond, 300u);
    EXPECT_EQ(h.audioNumChannels, 1u);
    EXPECT_EQ(h.audioBitsPerSample, 16u);
    EXPECT_FLOAT_EQ(h.audioLength, 0.1f);

    const size_t movi = Find(file, "movi");
    ASSERT_NE(movi, std::string::npos);
    ASSERT_GE(s.got[kHeader].size(), 1u);
    EXPECT_EQ(s.got[kHeader][0].size(), movi + 4) << "RIFF through the movi list's type";
    ASSERT_EQ(s.got[kVideo].size(), 3u);
    EXPECT_EQ(s.got[kVideo][0], (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(s.got[kVideo][1], (std::vector<uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(s.got[kVideo][2], (std::vector<uint8_t>{8, 0}));
    ASSERT_EQ(s.got[kAudio].size(), 3u);
    EXPECT_EQ(s.got[kAudio][0].size(), 20u);
    // The chunk headers go to the header tap; the idx1 header ends the request, its entries
    // are never delivered.
    EXPECT_EQ(s.got[kHeader].size(), 7u);
    size_t delivered = 0;
    for (const auto* t : {&s.got[kHeader], &s.got[kVideo], &s.got[kAudio], &s.got[kDiscard]})
        for (const auto& c : *t) delivered += c.size();
    EXPECT_EQ(delivered, Find(file, "idx1") + 8);
}

TEST(AviMovie, CompressionCodesAndAZeroRate) {
    struct Case {
        const char* code;
        uint32_t scale, rate;
        uint32_t guid;
        float fps;
    } cases[] = {{"MJPG", 1, 25, VIDEO_FORMAT_GUID_MJPG, 25.0f},   {"gpjm", 1, 25, VIDEO_FORMAT_GUID_MJPG, 25.0f},
                 {"06PV", 1001, 30000, VIDEO_FORMAT_GUID_VP6, 30000.0f / 1001.0f},
                 {"mpeg", 2, 30, VIDEO_FORMAT_GUID_MPEG, 15.0f}, {"H264", 1, 30, VIDEO_FORMAT_GUID_UNKNOWNFORMAT, 30.0f},
                 {"VP60", 0, 30, VIDEO_FORMAT_GUID_VP6, 0.0f},   {"VP60", 1, 0, VIDEO_FORMAT_GUID_VP6, 0.0f}};
    for (const Case& c : cases) {
        mv::AviLayout l = Layout();
        l.audioChannels = 0;
        std::memcpy(l.compression, c.code, 4);
        l.scale = c.scale;
        l.rate = c.rate;
        MovieStream s(1 << 20, true);
        ASSERT_TRUE(s.Run(mv::WriteAvi(l)));
        EXPECT_EQ(s.header.videoGUID, c.guid) << c.code;
        EXPECT_EQ(s.header.fps, c.fps) << c.code << " " << c.scale << "/" << c.rate;
        EXPECT_FALSE(s.header.hasAudio);
    }
    uint8_t first[8] = {'R', 'I', 'F', 'F'};
    EXPECT_EQ(ContainerParser_AVI::DiscoverFormat(first), 0);
    std::memcpy(first, "MVhd", 4);
    EXPECT_EQ(ContainerParser_AVI::DiscoverFormat(first), 1);
}

// The file with the chunk `code` (the n-th occurrence) cut to `keep` bytes of its payload.
std::vector<uint8_t> Shortened(std::vector<uint8_t> file, const char* code, uint32_t keep) {
    const size_t at = Find(file, code);
    const uint32_t size = uint32_t(file[at + 4] | file[at + 5] << 8);
    file.erase(file.begin() + long(at + 8 + keep), file.begin() + long(at + 8 + size));
    for (int i = 0; i < 4; ++i) file[at + 4 + i] = uint8_t(keep >> (8 * i));
    return file;
}

TEST(AviMovie, AShortStreamHeaderOrFormatEndsTheRequest) {
    for (const char* code : {"strh", "strf", "avih"}) {
        MovieStream s(1 << 20, true);
        ASSERT_TRUE(s.Run(Shortened(mv::WriteAvi(Layout()), code, 40 - 2))) << code;
        EXPECT_EQ(s.header.videoHeaderParsed.load(), 1) << code;
        EXPECT_EQ(s.header.audioHeaderParsed.load(), 1) << code;
        EXPECT_TRUE(s.got[kVideo].empty()) << code << ": no frame after the corrupt header";
    }
}

TEST(AviMovie, AChunkLargerThanTheBufferEndsTheRequest) {
    mv::AviLayout l = Layout();
    l.frames = {std::vector<uint8_t>(70000, 9)};
    MovieStream s(64 * 1024, true);
    ASSERT_TRUE(s.Run(mv::WriteAvi(l)));
    EXPECT_EQ(s.header.videoHeaderParsed.load(), 1);
    EXPECT_TRUE(s.got[kVideo].empty());
}

TEST(AviUtils, ReadersRefuseShortDataAndKeepAtMost64ExtraBytes) {
    std::vector<uint8_t> wave = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 100, 0};
    for (int i = 0; i < 100; ++i) wave.push_back(uint8_t(i));
    const uint8_t* p = wave.data();
    uint32_t remaining = uint32_t(wave.size());
    AVIUtils::WaveFormatEx w;
    ASSERT_TRUE(AVIUtils::ReadWaveFormatEx(p, remaining, uint32_t(wave.size()), w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.samplesPerSec, 44100u);
    EXPECT_EQ(w.extendedSize, 100);
    EXPECT_EQ(w.extra[63], 63);
    EXPECT_EQ(remaining, 0u);
    p = wave.data();
    remaining = 16;
    ASSERT_TRUE(AVIUtils::ReadWaveFormatEx(p, remaining, 16, w));
    EXPECT_EQ(w.extendedSize, 0) << "no size field in a 16-byte format";
    p = wave.data();
    remaining = 15;
    EXPECT_FALSE(AVIUtils::ReadWaveFormatEx(p, remaining, 16, w));
    EXPECT_EQ(remaining, 15u) << "nothing consumed";
    AVIUtils::AVIStreamHeader sh;
    EXPECT_FALSE(AVIUtils::ReadAVIStreamHeader(p, remaining, sh));
    RIFFUtils::RIFFChunkHeader ch;
    remaining = 8;
    p = wave.data();
    ASSERT_TRUE(RIFFUtils::ReadRIFFChunkHeader(p, remaining, ch));
    EXPECT_EQ(ch.id, 0x00020001u);
    EXPECT_EQ(AVIUtils::FCC_movi, 0x69766F6Du);
}

}  // namespace
