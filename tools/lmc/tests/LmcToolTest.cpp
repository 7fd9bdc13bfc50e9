#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace
