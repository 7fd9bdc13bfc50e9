#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/lmc/LmcBuild.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcTool.h"

namespace {

namespace lmc = corvalo::tools::lmc;

std::string DumpText(const std::vector<uint8_t>& file, bool& ok) {
    std::FILE* f = std::tmpfile();
    ok = lmc::Dump(file, f);
    std::string text(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}

lmc::MotionDesc Motion(const char* name, bool embedded) {
    lmc::MotionDesc m;
    m.raw = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    m.processed = {{4, 5, 6}};
    m.proc2Raw = {2};
    m.md.name = name;
    m.embedded = embedded;
    return m;
}

std::vector<uint8_t> SetFile(uint32_t revision) {
    lmc::MotionSetDesc set;
    set.motions = {Motion("kick", false), Motion("heel", true)};
    set.raw.className = "flips";
    set.md.name = "session";
    set.controllerType = 0;
    lmc::LmcBytes bytes(revision);
    bytes.envelope().motionSet(set);
    return bytes.Finish();
}

TEST(LmcToolTest, DumpShowsEnvelopeTypesAndObjects) {
    std::vector<uint8_t> file = SetFile(45639);
    bool ok = false;
    std::string text = DumpText(file, ok);
    EXPECT_TRUE(ok) << text;
    uint32_t sum = lmc::Checksum(file.data() + 8, file.size() - 8);
    EXPECT_NE(text.find("serialSize " + std::to_string(file.size()) + ", checksum " + std::to_string(sum) +
                        " (computed " + std::to_string(sum) + ")"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("revision: 45639"), std::string::npos);
    EXPECT_NE(text.find("  0 readableHeader\n  1 motionSet\n  2 motion\n  3 metadata\n  4 embeddedMotion\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("motionSet: 2 motions, controller type 0"), std::string::npos) << text;
    EXPECT_NE(text.find("embeddedMotion: 3 raw, 1 processed, 1 map entries"), std::string::npos) << text;
    EXPECT_NE(text.find("md: metadata name \"heel\""), std::string::npos) << text;
    EXPECT_NE(text.find("gsRawSummary: class \"flips\""), std::string::npos) << text;

    std::vector<uint8_t> damaged = file;
    damaged[40] ^= 1;
    text = DumpText(damaged, ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("Data load error. Buffer data is corrupted (invalid checksum).\nrefused"), std::string::npos)
        << text;
}

TEST(LmcToolTest, CheckExitsWithTheRefusal) {
    const std::string path = ::testing::TempDir() + "lmc_tool_check.lmc";
    auto run = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        // As the tool hands a subcommand its arguments: from the subcommand name on.
        const char* argv[] = {"lmc", "check", path.c_str()};
        return lmc::RunLmc(3, argv);
    };
    EXPECT_EQ(run(SetFile(45639)), 0);
    EXPECT_EQ(run(SetFile(38000)), 0);  // old revisions load with the kit's warning
    std::vector<uint8_t> cut = SetFile(45639);
    cut.resize(cut.size() - 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(cut), 1);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Buffer size mismatch"), std::string::npos);
    const char* usage[] = {"lmc", "show", path.c_str()};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(lmc::RunLmc(3, usage), 2);
    ::testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
}

TEST(LmcToolTest, BuildWritesAClassifierThatChecks) {
    const std::string desc = ::testing::TempDir() + "lmc_tool_build.txt";
    const std::string out = ::testing::TempDir() + "lmc_tool_build.lmc";
    std::ofstream(desc) << "# two classes\n"
                           "policy fancyGaussianScore\n"
                           "classes up down\n"
                           "rejection on\n"
                           "diameter 0 0.3\n"
                           "array 0 0.6 0,0,0 0.5,0,0 1,0,0 1.5,0,0\n"
                           "array 1 0.6 1.5,0,0 1,0,0 0.5,0,0 0,0,0\n"
                           "user 1 0.5 1.4,0,0 1,0,0 0.4,0,0\n";
    const char* build[] = {"lmc", "build", desc.c_str(), out.c_str()};
    ASSERT_EQ(lmc::RunLmc(4, build), 0);
    std::ifstream in(out, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool ok = false;
    std::string text = DumpText(file, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(text.find("gaussianXMotionClassifierImpl<fancyGaussianScore>: 2 classes, 3 arrays (2 trained), "
                        "rejection on, consistent"),
              std::string::npos)
        << text;
    const char* check[] = {"lmc", "check", out.c_str()};
    EXPECT_EQ(lmc::RunLmc(3, check), 0);
    std::remove(desc.c_str());
    std::remove(out.c_str());
}

TEST(LmcToolTest, BuildAddsASegmenterThatChecks) {
    const std::string desc = ::testing::TempDir() + "lmc_tool_seg.txt";
    const std::string out = ::testing::TempDir() + "lmc_tool_seg.lmc";
    std::ofstream(desc) << "classes up down\n"
                           "array 0 0.6 0,0,0 0.5,0,0 1,0,0\n"
                           "array 1 0.6 1,0,0 0.5,0,0 0,0,0\n"
                           "segmenter 0.2\n"
                           "segclass 1 0.3 5 40\n";
    const char* build[] = {"lmc", "build", desc.c_str(), out.c_str()};
    ASSERT_EQ(lmc::RunLmc(4, build), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* type : {"alphaBetaSegmenter", "alphaBetaStopPredictor", "relativeConfidence"})
        EXPECT_NE(bytes.find(type), std::string::npos) << type;
    const char* check[] = {"lmc", "check", out.c_str()};
    EXPECT_EQ(lmc::RunLmc(3, check), 0);  // loads and validates, the segmenter too
    std::remove(desc.c_str());
    std::remove(out.c_str());
}

TEST(LmcToolTest, BuildNamesTheLineItCannotRead) {
    const struct {
        const char* text;
        const char* error;
    } table[] = {
        {"classes a\narray 1 0.5 0,0,0\n", "line 2: no such class: 1"},
        {"classes a\narray 0 -1 0,0,0\n", "line 2: bad threshold: -1"},
        {"classes a\narray 0 0.5 0,0\n", "line 2: bad sample: 0,0"},
        {"classes a\narray 0 0.5\n", "line 2: needs a class, a threshold and samples"},
        {"policy fast\n", "line 1: policy is fancyGaussianScore or scoreByValue"},
        {"classes a\nrejection maybe\n", "line 2: rejection is on or off"},
        {"classes a\nwobble 3\n", "line 2: unknown statement: wobble"},
        {"# nothing\n", "no classes"},
        {"classes a\nuser 0 nan 0,0,0\n", "line 2: bad threshold: nan"},
        {"classes a\nsegmenter -0.5\n", "line 2: segmenter needs a start threshold of 0 or more"},
        {"classes a\nsegmenter 0.2\nsegclass 1 0.2 4 10\n",
         "line 3: segclass needs a class, alpha, beta and a count threshold"},
        {"classes a\nsegclass 0 0.2 4\n", "line 2: segclass needs a class, alpha, beta and a count threshold"},
        {"classes a\nsegclass 0 0.2 4 10\narray 0 0.5 0,0,0\n", "segclass without a segmenter"},
    };
    for (const auto& row : table) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(lmc::BuildLmc(row.text, file, error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
    }
}

}  // namespace
