#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "dataman/DataMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "tools/cli/Subcommands.h"
#include "tools/replay/ByteMutation.h"
#include "tools/replay/ReplayFile.h"

namespace corvalo::tools::replay {

namespace {

class Writes : public DataSystem::IProvideable {
public:
    Writes(DataSystem::DataMan& store, uint32_t id, uint32_t size) : mSize(size), mProvider(store.RequestProvider(id, this, size)) {}
    void SubmitNow() override {
        std::vector<uint8_t> bytes(mSize, uint8_t(mSize));
        mProvider->BeginSubmissions();
        mProvider->SubmitData(bytes.data(), int32_t(mSize));
        mProvider->EndSubmissions();
    }
    uint32_t mSize;
    DataSystem::DataProvider* mProvider;
};

std::vector<uint8_t> SmallReplay() {
    DataSystem::DataSys_SetCoreAllocator(dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_DataMan));
    DataSystem::DataMan store{DataSystem::DataManInitialization{}};
    store.Ready();
    Writes sim(store, 1, 24), audio(store, 4, 440);
    for (int i = 0; i < 6; ++i) store.GatherAllData();
    return PackFile(WriteBlocks(store, 2, 5));
}

std::string DumpText(const std::vector<uint8_t>& file, bool* ok) {
    std::vector<Block> blocks;
    std::string error;
    if (!UnpackFile(file, blocks, error)) return "unpack: " + error;
    std::FILE* out = std::tmpfile();
    *ok = Dump(blocks, out);
    std::rewind(out);
    std::string text;
    char line[512];
    while (std::fgets(line, sizeof(line), out)) text += line;
    std::fclose(out);
    return text;
}

TEST(ReplayToolTest, DumpShowsRangeStateHeadersAndSubframes) {
    bool ok = false;
    const std::string text = DumpText(SmallReplay(), &ok);
    EXPECT_TRUE(ok) << text;
    EXPECT_NE(text.find("replay version 1, frames 2 to 5, 1 blocks"), std::string::npos) << text;
    EXPECT_NE(text.find("state: 2688 headers, 0 pinned bytes, head 6, tail 2, newest 5"), std::string::npos) << text;
    EXPECT_NE(text.find("  slot 3: frame 3, 2 subframes, 472 bytes in buffer 0 at 1416, prev 2, next 4, pins 0x0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  frame 4: 472 bytes in buffer 0 at 1888\n    provider 1: 24 bytes\n    provider 4: 440 bytes\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("5 records"), std::string::npos) << text;
}

TEST(ReplayToolTest, DamagedFilesAreReportedNotDumped) {
    const std::vector<uint8_t> good = SmallReplay();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* expected;
    };
    std::vector<uint8_t> longBlock = good;
    longBlock[4] = 0x7F;
    std::vector<Case> cases = {
        {"flipped bit", FlipBits(good, 3, 1), "unpack: block 0 fails its checksum"},
        {"no end mark", Cut(good, good.size() - 8), "unpack: the file ends without its end mark"},
        {"cut block", Cut(good, 100), "unpack: a block is cut short"},
        {"block too long", longBlock, "unpack: a block is longer than 262144 bytes"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_EQ(DumpText(c.file, &ok), c.expected) << c.what;
    }
}

TEST(ReplayToolTest, SubcommandDumpsAFileAndRefusesBadUse) {
    const std::string path = std::string(::testing::TempDir()) + "replay_tool_test.bin";
    const std::vector<uint8_t> file = SmallReplay();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    const char* dump[] = {"corvalo-tool", "replay", "dump", path.c_str()};
    EXPECT_EQ(RunTool(4, dump), 0);
    const char* missing[] = {"corvalo-tool", "replay", "dump", "/nonexistent/replay"};
    EXPECT_EQ(RunTool(4, missing), 1);
    const char* usage[] = {"corvalo-tool", "replay", "show", path.c_str()};
    EXPECT_EQ(RunTool(4, usage), 2);
    std::remove(path.c_str());
}

}  // namespace

}  // namespace corvalo::tools::replay
