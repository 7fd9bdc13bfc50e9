// The mix-map writer: ids by name across states, computed counts and offsets, the listing, and
// sources it refuses with the line that is wrong.

#include <gtest/gtest.h>

#include "tools/audio/MxbWriter.h"

namespace {

using corvalo::tools::audio::BuildMxb;
using corvalo::tools::audio::DumpMxb;

uint32_t Word(const std::vector<uint8_t>& f, size_t i) {
    return (uint32_t(f[4 * i]) << 24) | (uint32_t(f[4 * i + 1]) << 16) | (uint32_t(f[4 * i + 2]) << 8) | f[4 * i + 3];
}

TEST(MxbWriter, NamesBecomeIdsAndCountsAreComputed) {
    const char* source =
        "map 5\n"
        "state 2\n"
        "master a target=obj:1 inputs=m type=volume   # two channels on one object, one on another\n"
        " out slot=0\n"
        "master b target=obj:1 inputs=obj:0:4:3 type=pitch\n"
        " out slot=1 offset=-100\n"
        "master c target=obj:2 inputs=none type=level\n"
        " out slot=2\n"
        "state 0\n"
        "mix m input=ctl:7:2 shape=DWN_LINEAR swing=-300\n";
    std::vector<uint8_t> f;
    std::string error;
    ASSERT_TRUE(BuildMxb(source, f, error)) << error;
    EXPECT_EQ(Word(f, 0), 5u);
    EXPECT_EQ(Word(f, 1), 3u) << "states 0 to 2 in the table";
    EXPECT_EQ(Word(f, 2), 16u);
    EXPECT_EQ(Word(f, 4 + 1), 0xFFFFFFFFu) << "state 1 is absent";
    std::string text;
    ASSERT_TRUE(DumpMxb(f, text));
    for (const char* line : {"3 master channel(s) over 2 sound object(s)", "master 0: base 0 target obj(2:1:0) inputs mix(0:0)",
                             "master 1: base 0 target obj(2:1:0) inputs obj(0:4:3)", "pitch: slot 1 -100",
                             "mix 0: input ctl(0:7:2) shape DWN_LINEAR swing -300"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(MxbWriter, ABadSourceNamesItsLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    const Case cases[] = {
        {"mix a input=obj:1:0\n", "line 1: an object before any state"},
        {"state 0\nmix a input=nobody\n", "line 2: unknown name nobody"},
        {"state 0\nmix a input=obj:1:0\nmix a input=obj:1:0\n", "line 3: name a used twice"},
        {"state 0\nmix a input=obj:1:0 shape=SIDEWAYS\n", "line 2: unknown shape SIDEWAYS"},
        {"state 0\n3d p input=ctl:3\n set cam=1\n", "line 2: 3d control without a set for camera state 0"},
        {"state 0\nmaster m target=obj:1 inputs=none\n out slot=30\n", "line 3: slot must be a number from 0 to 29"},
        {"state 0\nmix a input=obj:1:16\n", "line 2: slot must be a number from 0 to 15"},
        {"state 0\nmix a input=obj:1:0 volume=3\n", "line 2: unknown key volume"},
        {"state 25\n", "line 1: state must be a number from 0 to 24"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f;
        std::string error;
        EXPECT_FALSE(BuildMxb(c.source, f, error)) << c.source;
        EXPECT_EQ(error, c.error) << c.source;
    }
}

TEST(MxbWriter, TheListingStopsWhereAFileEnds) {
    std::vector<uint8_t> f;
    std::string error, text;
    ASSERT_TRUE(BuildMxb("state 0\nsub s inputs=obj:1:0,obj:1:1\n", f, error)) << error;
    f.resize(f.size() - 4);
    EXPECT_FALSE(DumpMxb(f, text));
    EXPECT_NE(text.find("the file ends inside a record"), std::string::npos) << text;
    EXPECT_FALSE(DumpMxb({1, 2, 3}, text));
}

}  // namespace
