#include <gtest/gtest.h>

#include <cstring>

#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "platform/nand/NANDHost.h"
#include "platform/os/OSTime.h"
#include "scaffold/Crc.h"

namespace {

using namespace Vyk::MemCard;
namespace nand = platform::nand;

// A plain file of the layer, for the primitive operations.
class PlainFile : public FileNand {
public:
    explicit PlainFile(const char* name, int32_t blocks = 2) : FileNand(blocks) { SetFileName(name); }
    bool WriteDefaultDataToDisk() override {
        const NandFileHeader header{kMemCardVersion, 8};
        if (!Open()) return false;
        const bool written = WriteInternal(&header, sizeof header, 0);
        return Close() && written;
    }
};

class FileNandTest : public savetest::SaveTest {};

TEST_F(FileNandTest, AMissingFileIsNotThereWithoutAnError) {
    PlainFile file("profiles");
    EXPECT_STREQ(file.GetFileFullPath(), "/title/00010000/434f5256/data/profiles");
    EXPECT_FALSE(file.FileExist());
    EXPECT_EQ(file.GetError(), 0);
    ASSERT_EQ(NANDCreateDir("profiles", 0x34, 0), NAND_RESULT_OK);
    EXPECT_FALSE(file.FileExist()) << "a folder of that name is not the file";
    EXPECT_EQ(file.GetError(), 0);
}

TEST_F(FileNandTest, CreateWritesEveryBlockAndTheVersionIsChecked) {
    PlainFile file("replay0", 3);
    ASSERT_TRUE(file.Create());
    EXPECT_EQ(ReadFile("replay0"), std::vector<uint8_t>(3 * kNandBlockSize, 0));
    EXPECT_FALSE(file.IsCorrectVersion()) << "a zero header";
    ASSERT_TRUE(file.WriteDefaultDataToDisk());
    EXPECT_TRUE(file.IsCorrectVersion());
    std::vector<uint8_t> bytes = ReadFile("replay0");
    bytes[3] = 53;
    WriteFile("replay0", bytes);
    EXPECT_FALSE(file.IsCorrectVersion());
}

TEST_F(FileNandTest, TransientAnswersAreTriedThreeTimes100msApart) {
    PlainFile file("profiles");
    ASSERT_TRUE(file.Create());
    nand::InjectTransient(2, NAND_RESULT_BUSY);
    const OSTime start = OSGetTime();
    EXPECT_TRUE(file.Open());
    const int64_t ms = OSTicksToMilliseconds(OSGetTime() - start);
    EXPECT_GE(ms, 200);
    EXPECT_LT(ms, 260);
    EXPECT_TRUE(file.Close());

    nand::InjectTransient(3, NAND_RESULT_ALLOC_FAILED);
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.GetError(), NAND_RESULT_ALLOC_FAILED);
}

TEST_F(FileNandTest, ReadsFailOnAShortCountAndOnANegativeResult) {
    PlainFile file("profiles");
    ASSERT_TRUE(NANDCreate("profiles", 0x34, 0) == NAND_RESULT_OK);
    WriteFile("profiles", {1, 2, 3, 4, 5});
    uint8_t buf[32];
    ASSERT_TRUE(file.Open());
    EXPECT_FALSE(file.ReadInternal(buf, sizeof buf, 8, 0));
    EXPECT_EQ(file.GetError(), 0) << "a short file is refused, not a storage failure";
    EXPECT_TRUE(file.ReadInternal(buf, sizeof buf, 5, 0));
    EXPECT_TRUE(file.Close());
    nand::MarkCorrupt(file.GetFileFullPath());
    ASSERT_TRUE(file.Open());
    EXPECT_FALSE(file.ReadInternal(buf, sizeof buf, 5, 0)) << "a negative answer is not a large count";
    EXPECT_EQ(file.GetError(), NAND_RESULT_CORRUPT);
    file.Close();
}

TEST_F(FileNandTest, AShortWriteFailsTheCloseAndCommitsNothing) {
    PlainFile file("profiles", 2);
    ASSERT_TRUE(file.Create());
    const std::vector<uint8_t> before = ReadFile("profiles");
    nand::InjectWriteFailure(1, 0);
    const uint8_t data[16] = {9, 9, 9};
    ASSERT_TRUE(file.Open());
    EXPECT_FALSE(file.WriteInternal(data, sizeof data, 0));
    EXPECT_EQ(file.GetError(), 1) << "the count written";
    EXPECT_FALSE(file.Close()) << "the close of a failed write is no success";
    EXPECT_EQ(file.GetError(), 1);
    EXPECT_EQ(ReadFile("profiles"), before);

    PlainFile fresh("screenshots", 2);
    nand::InjectWriteFailure(kNandBlockSize + 3, 0);
    EXPECT_FALSE(fresh.Create()) << "a creation whose zeros did not all land";
    EXPECT_EQ(fresh.GetError(), 3);
}

TEST_F(FileNandTest, AShortageOfSpaceOrEntriesHasItsOwnResult) {
    PlainFile file("replay0", 726);
    nand::Limits limits;
    limits.homeBlocks = 700;
    nand::SetLimits(limits);
    EXPECT_FALSE(file.CheckFreeSpace());
    EXPECT_EQ(file.GetError(), kMCResult_NoSpace);
    EXPECT_FALSE(file.Create());
    EXPECT_FALSE(file.FileExist()) << "nothing was created";
    limits.homeBlocks = 4096;
    limits.homeInodes = 0;
    nand::SetLimits(limits);
    file.ClearError();
    EXPECT_FALSE(file.CheckFreeSpace());
    EXPECT_EQ(file.GetError(), kMCResult_NoFileEntries);
}

TEST_F(FileNandTest, ANameThatMakesTooLongAPathIsRefused) {
    PlainFile file("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_STREQ(file.GetFileFullPath(), "");
    EXPECT_EQ(file.GetError(), NAND_RESULT_INVALID);
}

TEST_F(FileNandTest, TheBannerIsWrittenAndAChangedByteFailsItsCheck) {
    FileBanner banner;
    ASSERT_TRUE(banner.CreateAndWriteToDisk());
    std::vector<uint8_t> bytes = ReadFile("banner.bin");
    ASSERT_EQ(bytes.size(), FileBanner::kUsedBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), "WIBN", 4), 0);
    EXPECT_EQ(bytes[7], 0x10) << "the flag";
    EXPECT_EQ(bytes[0x20], 0) ;
    EXPECT_EQ(bytes[0x21], 'C') << "the title, UTF-16";
    EXPECT_EQ(uint32_t(bytes[8]) << 8 | bytes[9], 3u) << "one icon frame, slow";
    EXPECT_EQ(Vyk::GetCRC(bytes.data(), FileBanner::kUsedBytes), FileBanner::ExpectedCRC());
    EXPECT_TRUE(banner.ValidateFile());
    bytes[0x3000] ^= 1;
    WriteFile("banner.bin", bytes);
    EXPECT_FALSE(banner.ValidateFile());
    EXPECT_EQ(banner.GetError(), 0) << "damage, not a storage failure";
}

}  // namespace
