// Our speech writer: the demo disc's project builds into its four kinds of files whose blocks the
// library binds, the stream headers sit where the library's requests point, and faults in a
// description name their line.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <iterator>
#include <string>
#include <vector>

#include "speechsystem/SpeechSystem.h"
#include "tools/audio/SampleWriter.h"
#include "tools/speech/SpeechWriter.h"
#include "zt/audio/core/plugins/SndPlayer1.h"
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
                             "Main_37.dat", "Main_5.dat", "Main_15.dat", "Main_35.dat", "Main_9.dat", "Main_14.dat"})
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

// A sample line's codec and rate: the sample file (its header and memory part from the stream
// header file, then its stream) says them and decodes to the line's tone at its level.
TEST(SpeechTool, ASampleIsWrittenInTheCodecAndAtTheRateItsLineNames) {
    namespace audio = corvalo::tools::audio;
    const struct {
        const char* words;
        uint8_t codec;
        int32_t rate;
    } cases[] = {
        {"", audio::kCodecP6B0, 22050},
        {"codec l32p rate 8000", audio::kCodecL32P, 8000},
        {"rate 11025 codec l32s", audio::kCodecL32S, 11025},
        {"codec ql31", audio::kCodecQl31, 22050},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("bank 1 parms 0\n  sample tone 300 0.5 0.3 ") + c.words + " :\nend\n";
        std::vector<sw::ProjectFile> files;
        std::string error;
        ASSERT_TRUE(sw::BuildProject(text, ".", &files, &error)) << c.words << ": " << error;
        const sw::ProjectFile* sth = Find(files, "Mainsth.big");
        const sw::ProjectFile* dat = Find(files, "Main_1.dat");
        ASSERT_TRUE(sth && dat) << c.words;
        zt::core::Big big;
        big.SetFile(sth->bytes.data(), nullptr, uint32_t(sth->bytes.size()));
        uint64_t offset = 0, size = 0;
        const uint8_t* cursor = nullptr;
        int32_t index = -1;
        ASSERT_NE(big.LocateEntry("Main_1.sth", 0, &offset, &size, &cursor, &index), nullptr) << c.words;
        ASSERT_GT(size, 4u) << c.words;
        // The record of the sample at block 0: its stream offset, then the sample file's start.
        std::vector<uint8_t> file(sth->bytes.begin() + long(offset) + 4, sth->bytes.begin() + long(offset + size));
        zt::audio::core::SampleHeader h{};
        ASSERT_TRUE(zt::audio::core::SndPlayer1::UnpackHeader(file.data(), uint32_t(file.size()), &h)) << c.words;
        EXPECT_EQ(h.codec, c.codec) << c.words;
        EXPECT_EQ(h.sampleRate, c.rate) << c.words;
        file.insert(file.end(), dat->bytes.begin(), dat->bytes.end());
        audio::SampleSource decoded;
        std::string reason;
        ASSERT_TRUE(audio::DecodeSample(file, &decoded, &reason)) << c.words << ": " << reason;
        ASSERT_EQ(decoded.channels, 1u) << c.words;
        EXPECT_NEAR(double(decoded.interleaved.size()) / c.rate, 0.5, 0.01) << c.words;
        // The 300 Hz line over 0.1 s to 0.4 s.
        const size_t from = size_t(0.1 * c.rate), n = size_t(0.3 * c.rate);
        ASSERT_LE(from + n, decoded.interleaved.size()) << c.words;
        double re = 0.0, im = 0.0;
        for (size_t i = from; i < from + n; ++i) {
            const double a = 2.0 * std::numbers::pi * 300.0 * double(i) / c.rate;
            re += decoded.interleaved[i] * std::cos(a), im += decoded.interleaved[i] * std::sin(a);
        }
        const double amplitude = 2.0 * std::sqrt(re * re + im * im) / double(n);
        EXPECT_NEAR(20.0 * std::log10(amplitude / 0.3), 0.0, 1.0) << c.words;
    }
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
        {"bank 1\n  sample tone 440 0.1 0.5 codec mp3 :\nend\n", "line 2: sample codec mp3 (p6b0, ql31, l32p, l32s)"},
        {"bank 1\n  sample tone 440 0.1 0.5 rate 4000 :\nend\n", "line 2: unknown sample setting rate"},
        {"bank 1\n  sample tone 440 0.1 0.5 codec :\nend\n", "line 2: a sample setting without its value"},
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
