// Our speech writer: the demo disc's project builds into its four kinds of files whose blocks the
// library binds, the stream headers sit where the library's requests point, and faults in a
// description name their line.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "speechsystem/SpeechSystem.h"
#include "tools/speech/SpeechWriter.h"
#include "ztbigfile/Big.h"

namespace {

namespace sw = corvalo::tools::speech;

std::string DemoProject() {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/audio/speech/Main.speech.txt");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const sw::ProjectFile* Find(const std::vector<sw::ProjectFile>& files, const std::string& name) {
    for (const sw::ProjectFile& f : files)
        if (f.name == name) return &f;
    return nullptr;
}

TEST(SpeechTool, TheDemoProjectBuildsAndItsStreamHeadersLieWhereRequestsPoint) {
    std::vector<sw::ProjectFile> files;
    std::string error;
    ASSERT_TRUE(sw::BuildProject(DemoProject(), CORVALO_DISC_SOURCES, &files, &error)) << error;
    for (const char* name : {"MainEvents.evt", "Mainhdr.big", "Mainsth.big", "Main_13.dat", "Main_10.dat", "Main_20.dat", "Main_42.dat",
                             "Main_37.dat", "Main_5.dat", "Main_15.dat", "Main_35.dat"})
        EXPECT_NE(Find(files, name), nullptr) << name;
    const sw::ProjectFile* events = Find(files, "MainEvents.evt");
    ASSERT_NE(events, nullptr);
    const std::string dump = sw::DumpDatabase(events->bytes);
    EXPECT_NE(dump.find("version 3.21 project 0 database 0 events 30"), std::string::npos) << dump;
    EXPECT_NE(dump.find("event 13 expiry 0 priority 3 sentences 1"), std::string::npos) << "the idle lines under the others\n" << dump;

    // Bank 13's first sample (0.6 s at 22050 Hz, 16 bits: 26460 bytes and its chunk's header)
    // takes 104 blocks of 256 bytes, so the second starts at block 104; each record lies at its
    // sample's block number in the entry and names the sample's offset in the stream file.
    const sw::ProjectFile* sth = Find(files, "Mainsth.big");
    ASSERT_NE(sth, nullptr);
    zt::core::Big big;
    big.SetFile(sth->bytes.data(), nullptr, uint32_t(sth->bytes.size()));
    ASSERT_EQ(big.Check(sth->bytes.size()), zt::core::Big::eCheck::kOk);
    uint64_t offset = 0, size = 0;
    const uint8_t* cursor = nullptr;
    int32_t index = -1;
    ASSERT_NE(big.LocateEntry("Main_13.sth", 0, &offset, &size, &cursor, &index), nullptr);
    const uint8_t* entry = sth->bytes.data() + offset;
    const uint32_t firstBlocks = (26460 + 8 + 255) / 256;  // its stream bytes rounded up to blocks
    for (uint32_t block : {0u, firstBlocks}) {
        uint32_t streamOffset = 0;
        EXPECT_NE(Vyk::Audio::SpeechInstance::StreamRecord(entry, uint32_t(size), int32_t(block * 256), &streamOffset), nullptr) << block;
        EXPECT_EQ(streamOffset, block * 256);
    }
    EXPECT_EQ(Vyk::Audio::SpeechInstance::StreamRecord(entry, uint32_t(size), int32_t(size * 256), nullptr), nullptr) << "past the entry";
}

TEST(SpeechTool, FaultsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"bank 1 parms 1\n  sample tone 440 0.1 0.5 :\nend\n", "line 2: the sample needs one value per bank parameter"},
        {"event 1\n  sentence\n    phrase 1 filter x 1\n  end\nend\n", "line 3: unknown phrase setting filter"},
        {"event 1\n  sentence\n", "line 2: a block is not ended"},
        {"end\n", "line 1: end without a block"},
        {"speak 1\n", "line 1: unknown statement speak"},
        {"bank 1\n  sample wav missing.wav :\nend\n", "line 2: cannot read missing.wav"},
    };
    for (const Case& c : cases) {
        std::vector<sw::ProjectFile> files;
        std::string error;
        EXPECT_FALSE(sw::BuildProject(c.text, ".", &files, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(SpeechTool, StreamFileNamesFromDataAreRefusedUnlessShortRelativeAndInside) {
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        {"ENGLISH/Main/Main_13.dat", true},
        {"abc", true},
        {"ab", false},
        {std::string(49, 'a'), true},
        {std::string(50, 'a'), false},
        {"ENGLISH/../secret.dat", false},
        {"..\\secret.dat", false},
        {"dvd:Main_13.dat", false},
        {"/Main_13.dat", false},
        {"\\Main_13.dat", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Vyk::Audio::IsSafeSpeechFileName(c.name.c_str()), c.safe) << c.name;
    EXPECT_FALSE(Vyk::Audio::IsSafeSpeechFileName(nullptr));
}

}  // namespace
