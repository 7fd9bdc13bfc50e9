// Our ".ptc" writer: its layout, its dump read back by the builder, and its refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TestPaths.h"
#include "tools/audio/PtcWriter.h"

namespace {

using corvalo::tools::audio::Assembled;
using corvalo::tools::audio::BuildPtc;
using corvalo::tools::audio::DumpPtc;

uint32_t Be(const std::vector<uint8_t>& d, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | d[at + size_t(i)];
    return v;
}

TEST(PtcTool, TheImageHasItsHeaderInterfaceAndRecordsWithComputedOffsets) {
    const Assembled a = BuildPtc(R"(
patch "P"
param f "F" 1.5
param d "D" 2
param s "S" "text"
voice "V" stage 3 priority 2 "F"
  plugin Sub0 param "I"
  plugin Gai0 keep
    input "F" 0
snapshots "S" max 4
  snapshot "A" "F"
    map f 1 "F" "F"
param i "I" 7
)");
    ASSERT_EQ(a.error, "");
    const std::vector<uint8_t>& d = a.image;
    // Storage: F at 0, D on 8, S at 16, I at 48.
    const uint32_t interfaceSize = Be(d, 6, 2);
    EXPECT_EQ(interfaceSize, 4u + 4 * 36 + 52);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[28])), "P");
    EXPECT_EQ(Be(d, 60, 2), 4u);
    EXPECT_EQ(Be(d, 62, 2), 52u);
    const size_t params = 64, storage = params + 4 * 36;
    const uint32_t offsets[] = {0, 8, 16, 48}, sizes[] = {4, 8, 32, 4}, types[] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Be(d, params + 36 * size_t(i) + 32, 2), offsets[i]) << i;
        EXPECT_EQ(d[params + 36 * size_t(i) + 34], sizes[i]) << i;
        EXPECT_EQ(d[params + 36 * size_t(i) + 35], types[i]) << i;
    }
    EXPECT_EQ(Be(d, storage, 4), 0x3FC00000u) << "1.5 big-endian";
    EXPECT_EQ(Be(d, storage + 48, 4), 7u);
    const size_t voice = 60 + interfaceSize;
    EXPECT_EQ(Be(d, voice, 4), 0x41435630u) << "ACV0";
    const uint32_t voiceSize = Be(d, voice + 4, 4);
    EXPECT_EQ(voiceSize, 8u + 44 + 2 * 16 + 3 * 40) << "priority, channel and input entries";
    EXPECT_EQ(d[voice + 8 + 1], 3) << "stage";
    EXPECT_EQ(d[voice + 8 + 10], 2) << "priority level";
    EXPECT_EQ(d[voice + 8 + 11], 1) << "channel parameters";
    EXPECT_EQ(d[voice + 8 + 44 + 8], 254);
    EXPECT_EQ(d[voice + 8 + 44 + 16 + 8], 255);
    const size_t snapshots = voice + voiceSize;
    EXPECT_EQ(Be(d, snapshots, 4), 0x536E6130u) << "Sna0";
    EXPECT_EQ(Be(d, snapshots + 4, 4), 8u + 44 + 72 + 76);
    EXPECT_EQ(Be(d, snapshots + 8 + 6, 2), 4u) << "the maximum";
    EXPECT_EQ(Be(d, snapshots + Be(d, snapshots + 4, 4), 4), 0u) << "the end of the records";
    EXPECT_EQ(d.size(), snapshots + Be(d, snapshots + 4, 4) + 4);
}

TEST(PtcTool, EveryDemoDiscPatchDumpsToTextThatBuildsTheSameBytes) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(corvalo::test::SourcePath("tools/disc/audio/VoiceBuilder"))) {
        std::ifstream in(e.path());
        std::ostringstream text;
        text << in.rdbuf();
        const Assembled a = BuildPtc(text.str());
        ASSERT_EQ(a.error, "") << e.path();
        const Assembled again = BuildPtc(DumpPtc(a.image));
        ASSERT_EQ(again.error, "") << e.path();
        EXPECT_EQ(again.image, a.image) << e.path();
        ++files;
    }
    EXPECT_EQ(files, 13);
}

TEST(PtcTool, FaultsInTheTextNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"param f \"A\" 1\n", "line 1: no patch line"},
        {"patch \"P\"\nparam f \"A\" 1\nparam i \"A\" 2\n", "line 3: parameter \"A\" twice"},
        {"patch \"P\"\n  plugin Gai0 keep\n", "line 2: cannot read \"  plugin Gai0 keep\""},
        {"patch \"P\"\nvoice \"V\"\n  plugin Gai0 300\n", "line 3: plugin FOURCC COUNT|keep|param \"PARAMETER\""},
        {"patch \"P\"\nparam s \"T\" \"0123456789012345678901234567890123\"\nparam f \"U\" 1\n", "line 2: bad value \"0123456789012345678901234567890123\" of \"T\""},
        {"patch \"a name of more than thirty-one characters\"\n", "line 1: cannot read \"patch \"a name of more than thirty-one characters\"\""},
        {"patch \"P\nparam", "line 1: an unclosed quote"},
    };
    for (const auto& c : cases) {
        const Assembled a = BuildPtc(c.text);
        EXPECT_EQ(a.error, c.error) << c.text;
        EXPECT_TRUE(a.image.empty());
    }
}

TEST(PtcTool, TheDumpOfAShortFileSaysItEndsEarly) {
    Assembled a = BuildPtc("patch \"P\"\nparam f \"A\" 1\nvoice \"V\"\n  plugin Gai0 1\n");
    ASSERT_EQ(a.error, "");
    a.image.resize(a.image.size() - 30);
    EXPECT_NE(DumpPtc(a.image).find("# the file ends early"), std::string::npos);
    EXPECT_NE(DumpPtc({}).find("# the file ends early"), std::string::npos);
}

}  // namespace
