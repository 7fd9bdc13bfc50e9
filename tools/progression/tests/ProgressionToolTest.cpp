#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code/wii/challenge/ProgressionTables.h"
#include "tools/progression/ProgressionTool.h"

namespace {

namespace pt = corvalo::tools::progression;

std::string ReadSource(const char* name) {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/progression/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<uint8_t> BuildOk(const std::string& source, std::vector<std::string>* warnings = nullptr) {
    std::vector<uint8_t> out;
    std::vector<std::string> w;
    std::string error;
    EXPECT_TRUE(pt::Build(source, out, w, error)) << error;
    if (warnings) *warnings = w;
    return out;
}

std::string Record(const std::string& fields) { return "table career\nrecord\n" + fields + "end\n"; }

TEST(ProgressionTool, DemoSourcesDumpBackToTheSameBytes) {
    struct Case {
        const char* file;
        pt::TableKind kind;
        size_t recordSize;
    };
    const Case cases[] = {{"wii_progress.txt", pt::TableKind::Career, 288},
                          {"wii_tutorials.txt", pt::TableKind::Tutorial, 288},
                          {"wii_unlocks.txt", pt::TableKind::Unlock, 40}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = BuildOk(ReadSource(c.file));
        ASSERT_GE(bytes.size(), 8u) << c.file;
        const uint32_t count = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
        EXPECT_EQ(bytes.size(), 8 + count * c.recordSize) << c.file;
        std::string text, error;
        ASSERT_TRUE(pt::Dump(bytes, c.kind, text, error)) << error;
        EXPECT_EQ(BuildOk(text), bytes) << c.file << "\n" << text;
        EXPECT_EQ(pt::GuessKind(std::string("data/progression/") + c.file, bytes.size()), c.kind) << c.file;
    }
}

TEST(ProgressionTool, WritesEveryFieldAtItsOffset) {
    const std::vector<uint8_t> bytes = BuildOk(Record(
        "  name = \"a\\\"b\"\n  chapter = \"23\"\n  onopen = \"p=reward_x\"\n  action = \"u:u=p:reward_x\"\n  action = \"r:1\"\n"
        "  rank = 2\n  required_hero = 150\n  reward_hero = -5\n  reward_antihero = 7\n  type = 44\n  key = 0xFEDCBA9876543210\n"));
    ASSERT_EQ(bytes.size(), 8u + 288u);
    const auto& r = *reinterpret_cast<const Vyk::Challenge::cImportedChallengeWrapper*>(bytes.data() + 8);
    EXPECT_EQ(Vyk::Challenge::SlotText(r.mName), "a\"b");
    EXPECT_EQ(Vyk::Challenge::SlotText(r.mChapter), "23");
    EXPECT_EQ(Vyk::Challenge::SlotText(r.mOnOpenAction), "p=reward_x");
    EXPECT_EQ(Vyk::Challenge::SlotText(r.mActions[1]), "r:1");
    EXPECT_EQ(r.mActions[2][0], '\0');
    EXPECT_EQ(int32_t(r.mRank), 2);
    EXPECT_EQ(int32_t(r.mRequiredHeroPoints), 150);
    EXPECT_EQ(int32_t(r.mRewardHeroPoints), -5);
    EXPECT_EQ(int32_t(r.mRewardAntiHeroPoints), 7);
    EXPECT_EQ(int32_t(r.mType), 44);
    EXPECT_EQ(uint64_t(r.mKey), 0xFEDCBA9876543210ull);
    EXPECT_EQ(bytes[8 + 256 + 3], 2) << "big-endian";
}

TEST(ProgressionTool, RefusesWhatDoesNotFit) {
    const std::string name31(31, 'n'), name32(32, 'n'), onopen64(64, 'o'), action32 = "u:" + std::string(30, 'x');
    std::string career181 = "table career\n", tutorial33 = "table tutorial\n";
    for (int i = 0; i < 181; ++i) career181 += "record\nend\n";
    for (int i = 0; i < 33; ++i) tutorial33 += "record\nend\n";
    struct Case {
        const char* what;
        std::string source;
        bool ok;
    };
    const Case cases[] = {
        {"31-character name", Record("  name = \"" + name31 + "\"\n"), true},
        {"32-character name", Record("  name = \"" + name32 + "\"\n"), false},
        {"64-character on-open", Record("  onopen = \"" + onopen64 + "\"\n"), false},
        {"32-character action", Record("  action = \"" + action32 + "\"\n"), false},
        {"fifth action", Record("  action = \"h:1\"\n  action = \"h:1\"\n  action = \"h:1\"\n  action = \"h:1\"\n  action = \"h:1\"\n"), false},
        {"181 career records", career181, false},
        {"33 tutorial records", tutorial33, false},
        {"unknown field", Record("  colour = 3\n"), false},
        {"unquoted text", Record("  name = demo\n"), false},
        {"no end", "table career\nrecord\n", false},
        {"no table", "record\nend\n", false},
        {"number out of range", Record("  rank = 4294967296\n"), false},
        {"unlock record field", "table unlock\nrecord\n  package = \"p\"\n  points = -1\nend\n", false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_EQ(pt::Build(c.source, out, warnings, error), c.ok) << c.what << ": " << error;
    }
}

TEST(ProgressionTool, WarnsOnLettersTheGameIgnores) {
    struct Case {
        const char* what;
        std::string fields;
        size_t warnings;
    };
    const Case cases[] = {
        {"known actions", "  action = \"u:u=c:x;u=s:Board\"\n  action = \"m:2917\"\n  onopen = \"c=12;s=101:3\"\n", 0},
        {"unknown action letter", "  action = \"z:1\"\n", 1},
        {"unknown unlock category", "  action = \"u:u=q:x\"\n", 1},
        {"unknown on-open token", "  onopen = \"p=a;x=b\"\n", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> warnings;
        BuildOk(Record(c.fields), &warnings);
        EXPECT_EQ(warnings.size(), c.warnings) << c.what;
    }
    std::vector<std::string> warnings;
    BuildOk("table unlock\nrecord\n  points_type = 2\nend\n", &warnings);
    EXPECT_EQ(warnings.size(), 1u) << "points type 2";
}

TEST(ProgressionTool, TheDemoDiscCarriesTheTablesOfItsSources) {
    const char* names[] = {"wii_progress", "wii_tutorials", "wii_unlocks"};
    for (const char* name : names) {
        std::ifstream in(std::string(CORVALO_DEMO_DISC) + "/data/progression/" + name + ".sp", std::ios::binary);
        const std::vector<uint8_t> disc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(disc, BuildOk(ReadSource((std::string(name) + ".txt").c_str()))) << name;
    }
}

TEST(ProgressionTool, TheCommandBuildsAndDumpsFiles) {
    const std::string dir = testing::TempDir();
    const std::string src = dir + "/career_src.txt", out = dir + "/career.sp";
    {
        std::ofstream f(src, std::ios::binary);
        f << Record("  name = \"demo\"\n  action = \"q:1\"\n");
    }
    const char* build[] = {"progression", "build", src.c_str(), out.c_str()};
    EXPECT_EQ(pt::RunProgression(4, build), 0) << "a warning is no failure";
    const char* dump[] = {"progression", "dump", out.c_str()};
    testing::internal::CaptureStdout();
    EXPECT_EQ(pt::RunProgression(3, dump), 0);
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("name = \"demo\""), std::string::npos) << text;
    EXPECT_NE(text.find("action = \"q:1\""), std::string::npos) << text;
    const char* wrongKind[] = {"progression", "dump", out.c_str(), "--table", "unlock"};
    EXPECT_EQ(pt::RunProgression(5, wrongKind), 1) << "296 bytes are no unlock table";
    const std::string none = dir + "/none.txt";  // kept: the argument array only points at it
    const char* missing[] = {"progression", "build", none.c_str(), out.c_str()};
    EXPECT_EQ(pt::RunProgression(4, missing), 1);
    const char* usage[] = {"progression", "frobnicate", "x"};
    EXPECT_EQ(pt::RunProgression(3, usage), 2);
}

TEST(ProgressionTool, DumpRefusesACountTheFileCannotHold) {
    std::vector<uint8_t> bytes = BuildOk(Record("  name = \"x\"\n"));
    bytes[3] = 2;
    std::string text, error;
    EXPECT_FALSE(pt::Dump(bytes, pt::TableKind::Career, text, error));
    EXPECT_FALSE(pt::Dump({0, 0, 0}, pt::TableKind::Unlock, text, error));
}

}  // namespace
