#include <gtest/gtest.h>

#include <vector>

#include "tools/movieaudio/MovieAudioWriter.h"
#include "zt/movie/SndTags.h"

namespace {

using namespace zt::movie;
namespace mw = corvalo::tools::movieaudio;

TEST(SndTags, IntegersOfOneToFourBytes) {
    const uint8_t b[] = {0xC8, 0x12, 0x34, 0x56};
    EXPECT_EQ(SNDI_getb(b, 1), -56);
    EXPECT_EQ(SNDI_getb(b, 2), int32_t(0xFFFFC812));
    EXPECT_EQ(SNDI_getb(b + 1, 2), 0x1234);
    EXPECT_EQ(SNDI_getb(b, 3), int32_t(0xFFC81234));
    EXPECT_EQ(SNDI_getb(b, 4), int32_t(0xC8123456u));
    EXPECT_EQ(SNDI_getb(b, 0), 0);
}

struct Parsed {
    bool ok;
    SNDSAMPLEFORMAT f;
    SNDSAMPLEATTR a;
    SNDSAMPLEDESC d;
};
Parsed Parse(const std::vector<uint8_t>& header) {
    Parsed p{};
    p.ok = SNDI_patchtohdrgen(nullptr, header.data(), uint32_t(header.size()), p.f, p.a, p.d);
    return p;
}
std::vector<uint8_t> Header(const std::vector<uint8_t>& tags) {
    std::vector<uint8_t> h(8 + tags.size());
    const uint8_t patch[8] = {'P', 'T', 0, 0, 1, 0, 0, 0};
    std::copy(patch, patch + 8, h.begin());
    std::copy(tags.begin(), tags.end(), h.begin() + 8);
    return h;
}

TEST(SndTags, HeadersToRecords) {
    std::vector<uint8_t> big = {0x90, 0xFF, 0, 0, 0x01, 0x2C};  // a 300-byte tag
    big.resize(big.size() + 300, 0x84);                         // its data looks like tags but is skipped
    big.insert(big.end(), {0x82, 1, 2, 0xFF});
    struct Case {
        const char* what;
        std::vector<uint8_t> tags;
        uint32_t rate, channels, rep, frames;
    } cases[] = {
        {"only the end", {0xFF}, 48000, 1, 10, 0},
        {"nothing at all", {}, 48000, 1, 10, 0},
        {"all four", mw::WriteTagStream({mw::ValueTag(0x82, 2, 1), mw::ValueTag(0x84, 32000, 4), mw::ValueTag(0xA0, 23, 1),
                                         mw::ValueTag(0x85, 123456, 4)}),
         32000, 2, 23, 123456},
        {"padding between tags", mw::WriteTagStream({mw::ValueTag(0x82, 6, 1), mw::ValueTag(0x84, 22050, 2)}, true),
         22050, 6, 10, 0},
        {"a 4-byte size of 300", big, 48000, 2, 10, 0},
        {"0xFE ends the header", {0x82, 1, 2, 0xFE, 0x84, 2, 0x3E, 0x80, 0xFF}, 48000, 2, 10, 0},
        {"0xFD is a bare marker", {0xFD, 0x82, 1, 4, 0xFF}, 48000, 4, 10, 0},
        {"other tags skipped", {0x10, 2, 0x82, 3, 0xA7, 1, 9, 0x82, 1, 3, 0xFF}, 48000, 3, 10, 0},
        {"a tag cut by the header's end", {0x84, 4, 0x00, 0x00}, 48000, 1, 10, 0},
        {"a 4-byte size past the end", {0x82, 1, 2, 0x90, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 1}, 48000, 2, 10, 0},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(Header(c.tags));
        EXPECT_TRUE(p.ok) << c.what;
        EXPECT_EQ(p.f.samplerate, c.rate) << c.what;
        EXPECT_EQ(p.f.channels, c.channels) << c.what;
        EXPECT_EQ(p.f.samplerep, c.rep) << c.what;
        EXPECT_EQ(p.d.totalframes, c.frames) << c.what;
        EXPECT_EQ(p.a.vol, 127) << c.what;
        EXPECT_EQ(p.a.pan, 64) << c.what;
        EXPECT_EQ(p.a.platformver, 2) << c.what;
    }
    EXPECT_FALSE(Parse({'P', 'T', 0}).ok) << "shorter than the patch record";
}

TEST(SndTags, UserDataTagsAndTheCursor) {
    std::vector<mw::Tag> tags;
    for (uint8_t i = 0; i < 5; ++i) tags.push_back({0x14, std::vector<uint8_t>(size_t(i) + 1, uint8_t(0x30 + i))});
    const std::vector<uint8_t> h = Header(mw::WriteTagStream(tags));
    const Parsed p = Parse(h);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.a.userdatasize[i], i + 1);
        ASSERT_NE(p.a.puserdata[i], nullptr);
        EXPECT_EQ(*static_cast<const uint8_t*>(p.a.puserdata[i]), 0x30 + i);
    }
    // The fifth is ignored, and nothing past the four slots was written.
    EXPECT_EQ(p.a.puserdata[3], h.data() + 8 + (3 + 4 + 5) + 2);

    const uint8_t stream[] = {0xFC, 0xFC, 0xC0, 1, 0xC8, 0xFC, 0xFF};
    SNDTAGINFO c;
    c.ptag = stream;
    c.pend = stream + sizeof stream;
    ASSERT_EQ(SNDI_gettag(c), 1);
    EXPECT_EQ(c.tagtype, 0xC0u);
    EXPECT_EQ(c.tagval, -56);
    EXPECT_EQ(c.tagsize, 1u);
    EXPECT_EQ(c.tagptr, stream + 4);
    EXPECT_EQ(SNDI_gettag(c), 0);
    EXPECT_EQ(SNDI_gettag(c), 0) << "stays at the end";
}

}  // namespace
