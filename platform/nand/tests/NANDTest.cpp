#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nand/NAND.h"
#include "platform/nand/NANDHost.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using platform::nand::kHomeDir;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + (i >> 9));
    return bytes;
}

class Flash : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "corvalo-nand-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(platform::nand::Mount(folder_));
    }
    void TearDown() override {
        platform::nand::Unmount();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    // A fresh boot of the same flash.
    void Remount() { ASSERT_TRUE(platform::nand::Mount(folder_)); }

    std::string HostFile(const std::string& name) const { return folder_ + std::string(kHomeDir) + "/" + name; }

    // Rewrites a home file through one handle; the result of the first failing call, else of the close.
    int32_t Store(const char* name, const std::vector<uint8_t>& bytes) {
        uint8_t type = 0;
        if (NANDGetType(name, &type) == NAND_RESULT_NOEXISTS) {
            if (int32_t r = NANDCreate(name, NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE | NAND_PERM_GROUP_READ, 0)) return r;
        }
        NANDFileInfo info;
        if (int32_t r = NANDOpen(name, &info, NAND_ACCESS_RW)) return r;
        int32_t written = NANDWrite(&info, bytes.data(), uint32_t(bytes.size()));
        int32_t closed = NANDClose(&info);
        if (written != int32_t(bytes.size())) return written < 0 ? written : -1000 - written;
        return closed;
    }

    std::vector<uint8_t> Load(const char* name, int32_t* result = nullptr) {
        std::vector<uint8_t> bytes;
        NANDFileInfo info;
        int32_t r = NANDOpen(name, &info, NAND_ACCESS_READ);
        if (r == NAND_RESULT_OK) {
            uint32_t length = 0;
            NANDGetLength(&info, &length);
            bytes.resize(length);
            int32_t n = NANDRead(&info, bytes.data(), length);
            r = n < 0 ? n : NAND_RESULT_OK;
            bytes.resize(n < 0 ? 0 : size_t(n));
            NANDClose(&info);
        }
        if (result) *result = r;
        return bytes;
    }

    bool LeftoversExist() const {
        for (auto& entry : fs::recursive_directory_iterator(folder_))
            if (entry.path().filename().string()[0] == '.') return true;
        return false;
    }

    std::string folder_;
};

TEST_F(Flash, HomeFolderIsAbsoluteAndIsTheCurrentFolder) {
    char home[NAND_MAX_PATH];
    ASSERT_EQ(NANDGetHomeDir(home), NAND_RESULT_OK);
    EXPECT_EQ(std::string(home), kHomeDir);
    EXPECT_EQ(home[0], '/');
    uint8_t type = 0;
    ASSERT_EQ(NANDGetType(home, &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_DIR);
    ASSERT_EQ(NANDCreate("profiles", 0x34, 0), NAND_RESULT_OK);
    ASSERT_EQ(NANDGetType((std::string(home) + "/profiles").c_str(), &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_FILE);
    EXPECT_TRUE(fs::is_regular_file(HostFile("profiles")));
}

TEST_F(Flash, FilesSurviveARemountWithTheirBlockAccounting) {
    const std::vector<uint8_t> replay = Pattern(3 * NAND_BLOCK_SIZE + 100, 3);  // 4 blocks
    const std::vector<uint8_t> banner = Pattern(0x72A0, 9);                     // 2 blocks
    ASSERT_EQ(Store("replay0", replay), NAND_RESULT_OK);
    ASSERT_EQ(Store("banner.bin", banner), NAND_RESULT_OK);
    platform::nand::Usage before = platform::nand::HomeUsage();
    EXPECT_EQ(before.blocks, 6u);
    EXPECT_EQ(before.inodes, 2u);

    platform::nand::Unmount();
    Remount();
    platform::nand::Usage after = platform::nand::HomeUsage();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.inodes, before.inodes);
    EXPECT_EQ(Load("replay0"), replay);
    EXPECT_EQ(Load("banner.bin"), banner);

    // The budget answers count what is stored: 6 of a 10-block quota are used.
    platform::nand::Limits limits;
    limits.homeBlocks = 10;
    limits.homeInodes = 4;
    platform::nand::SetLimits(limits);
    uint32_t answer = 99;
    ASSERT_EQ(NANDCheck(4, 2, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
    ASSERT_EQ(NANDCheck(5, 3, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, uint32_t(NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_HOME_NO_INODE));
}

TEST_F(Flash, CheckAnswersEachShortageWithItsBit) {
    ASSERT_EQ(Store("a", Pattern(NAND_BLOCK_SIZE, 1)), NAND_RESULT_OK);  // 1 block, 1 inode in home
    platform::nand::Usage system = platform::nand::SystemUsage();       // also counts the home's folders
    struct Case {
        uint32_t blocks, inodes, expected;
    };
    platform::nand::Limits limits;
    limits.homeBlocks = 10;
    limits.homeInodes = 3;
    limits.systemBlocks = 20;
    limits.systemInodes = system.inodes + 5;
    platform::nand::SetLimits(limits);
    const Case cases[] = {
        {9, 2, 0},
        {10, 2, NAND_CHECK_HOME_NO_SPACE},
        {9, 3, NAND_CHECK_HOME_NO_INODE},
        {20, 2, NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE},
        {1, 6, NAND_CHECK_HOME_NO_INODE | NAND_CHECK_SYS_NO_INODE},
        {19, 5, NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_HOME_NO_INODE},
    };
    for (const Case& c : cases) {
        uint32_t answer = 0;
        ASSERT_EQ(NANDCheck(c.blocks, c.inodes, &answer), NAND_RESULT_OK);
        EXPECT_EQ(answer, c.expected) << c.blocks << " blocks, " << c.inodes << " inodes";
    }
}

TEST_F(Flash, DefaultLimitsHoldTheGamesFourSaveFiles) {
    uint32_t answer = 0;
    ASSERT_EQ(NANDCheck(2 + 38 + 726 + 211, 4, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, 0u);
}

TEST_F(Flash, MissingFilesAnswerNotFound) {
    uint8_t type = 0;
    NANDFileInfo info;
    EXPECT_EQ(NANDGetType("replay0", &type), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDOpen("replay0", &info, NAND_ACCESS_READ), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDDelete("replay0"), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDCreate("nofolder/replay0", 0x34, 0), NAND_RESULT_NOEXISTS);
}

TEST_F(Flash, CreateRefusesAnExistingNameAndDeleteRemovesIt) {
    ASSERT_EQ(NANDCreate("screenshots", 0x34, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("screenshots", 0x34, 0), NAND_RESULT_EXISTS);
    ASSERT_EQ(NANDCreateDir("sub", 0x34, 0), NAND_RESULT_OK);
    uint8_t type = 0;
    ASSERT_EQ(NANDGetType("sub", &type), NAND_RESULT_OK);
    EXPECT_EQ(type, NAND_TYPE_DIR);
    ASSERT_EQ(NANDCreate("sub/inner", 0x34, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete("screenshots"), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete("sub"), NAND_RESULT_OK);
    EXPECT_EQ(NANDGetType("screenshots", &type), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(NANDGetType("sub/inner", &type), NAND_RESULT_NOEXISTS);
    EXPECT_EQ(platform::nand::HomeUsage().inodes, 0u);
}

TEST_F(Flash, AnOpenFileCannotBeDeleted) {
    ASSERT_EQ(NANDCreate("profiles", 0x34, 0), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("profiles", &info, NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete("profiles"), NAND_RESULT_OPENFD);
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(NANDDelete("profiles"), NAND_RESULT_OK);
}

TEST_F(Flash, PathsThatCouldLeaveTheFlashAreRefused) {
    const char* bad[] = {
        "../escape", "/../escape", "a/../../escape", "/title/..", "./profiles", ".hidden", "a//b", "profiles/",
        "thirteenchars", "back\\slash", "",
        "/title/00010000/434f5256/data/aaaaaaaaaaa/bbbbbbbbbbbb/cccccccccccc",  // 64 characters or more
    };
    for (const char* path : bad) {
        uint8_t type = 0;
        EXPECT_EQ(NANDCreate(path, 0x34, 0), NAND_RESULT_INVALID) << path;
        EXPECT_EQ(NANDGetType(path, &type), NAND_RESULT_INVALID) << path;
        EXPECT_EQ(NANDDelete(path), NAND_RESULT_INVALID) << path;
    }
    EXPECT_FALSE(fs::exists(fs::path(folder_).parent_path() / "escape"));
    EXPECT_EQ(NANDDelete("/"), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDDelete(std::string(kHomeDir).c_str()), NAND_RESULT_INVALID);
}

TEST_F(Flash, SeekReadAndWriteFollowThePosition) {
    ASSERT_EQ(Store("profiles", Pattern(1000, 0)), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("profiles", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    EXPECT_EQ(NANDSeek(&info, 444, NAND_SEEK_SET), 444);
    EXPECT_EQ(NANDSeek(&info, 6, NAND_SEEK_CUR), 450);
    EXPECT_EQ(NANDSeek(&info, -100, NAND_SEEK_END), 900);
    EXPECT_EQ(NANDSeek(&info, 1001, NAND_SEEK_SET), NAND_RESULT_INVALID);
    EXPECT_EQ(NANDSeek(&info, -1, NAND_SEEK_SET), NAND_RESULT_INVALID);
    uint8_t buffer[256];
    EXPECT_EQ(NANDRead(&info, buffer, sizeof buffer), 100) << "a read stops at the end";
    EXPECT_EQ(NANDRead(&info, buffer, sizeof buffer), 0);
    // Writing past the end grows the file; the handle reads its own writes back.
    const uint8_t tail[4] = {1, 2, 3, 4};
    EXPECT_EQ(NANDWrite(&info, tail, 4), 4);
    uint32_t length = 0;
    ASSERT_EQ(NANDGetLength(&info, &length), NAND_RESULT_OK);
    EXPECT_EQ(length, 1004u);
    EXPECT_EQ(NANDSeek(&info, 998, NAND_SEEK_SET), 998);
    ASSERT_EQ(NANDRead(&info, buffer, 6), 6);
    EXPECT_EQ(buffer[2], 1);
    EXPECT_EQ(buffer[5], 4);
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(fs::file_size(HostFile("profiles")), 1004u);
    EXPECT_EQ(NANDRead(&info, buffer, 4), NAND_RESULT_INVALID) << "closed";
}

TEST_F(Flash, AccessModesAreEnforced) {
    ASSERT_EQ(Store("profiles", Pattern(64, 0)), NAND_RESULT_OK);
    NANDFileInfo reader, writer;
    ASSERT_EQ(NANDOpen("profiles", &reader, NAND_ACCESS_READ), NAND_RESULT_OK);
    ASSERT_EQ(NANDOpen("profiles", &writer, NAND_ACCESS_WRITE), NAND_RESULT_OK);
    uint8_t b[8] = {};
    EXPECT_EQ(NANDWrite(&reader, b, 8), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDRead(&writer, b, 8), NAND_RESULT_ACCESS);
    EXPECT_EQ(NANDOpen("profiles", &reader, 0), NAND_RESULT_INVALID);
    NANDClose(&reader);
    NANDClose(&writer);
    EXPECT_EQ(NANDOpen(std::string(kHomeDir).c_str(), &reader, NAND_ACCESS_READ), NAND_RESULT_ACCESS) << "a folder";
}

TEST_F(Flash, WritesReachTheMediumOnlyAtClose) {
    const std::vector<uint8_t> old = Pattern(5000, 1);
    ASSERT_EQ(Store("profiles", old), NAND_RESULT_OK);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("profiles", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    const std::vector<uint8_t> fresh = Pattern(5000, 2);
    ASSERT_EQ(NANDWrite(&info, fresh.data(), 5000), 5000);
    auto asText = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    EXPECT_EQ(corvalo::test::ReadHostFile(HostFile("profiles")), asText(old));
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(corvalo::test::ReadHostFile(HostFile("profiles")), asText(fresh));
}

TEST_F(Flash, TransientAnswersComeFirstAndThenTheCallWorks) {
    ASSERT_EQ(NANDCreate("banner.bin", 0x34, 0), NAND_RESULT_OK);
    for (int32_t transient : {NAND_RESULT_BUSY, NAND_RESULT_ALLOC_FAILED}) {
        platform::nand::InjectTransient(2, transient);
        uint8_t type = 0;
        EXPECT_EQ(NANDGetType("banner.bin", &type), transient);
        EXPECT_EQ(NANDGetType("banner.bin", &type), transient);
        EXPECT_EQ(NANDGetType("banner.bin", &type), NAND_RESULT_OK);
        EXPECT_EQ(type, NAND_TYPE_FILE);
    }
}

// Each way a rewrite can fail part-way leaves the previous content whole.
struct WriteFault {
    const char* name;
    uint64_t afterBytes;
    int32_t result;          // what the injected fault answers; 0 for a short count
    int32_t expectedWrite;   // what NANDWrite answers
};

class FailedRewrites : public Flash, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(FailedRewrites, LeaveThePreviousContent) {
    const WriteFault& f = GetParam();
    const std::vector<uint8_t> old = Pattern(40000, 1);
    ASSERT_EQ(Store("replay0", old), NAND_RESULT_OK);
    const std::vector<uint8_t> fresh = Pattern(40000, 2);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("replay0", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    ASSERT_EQ(NANDWrite(&info, fresh.data(), 8192), 8192);
    platform::nand::InjectWriteFailure(f.afterBytes, f.result);
    EXPECT_EQ(NANDWrite(&info, fresh.data() + 8192, 30000), f.expectedWrite);
    EXPECT_EQ(NANDWrite(&info, fresh.data(), 16), NAND_RESULT_ECC_CRIT) << "the handle stays failed";
    EXPECT_EQ(NANDClose(&info), NAND_RESULT_OK);
    EXPECT_EQ(Load("replay0"), old);
    EXPECT_FALSE(LeftoversExist());
    // The next rewrite, with the fault spent, goes through.
    EXPECT_EQ(Store("replay0", fresh), NAND_RESULT_OK);
    EXPECT_EQ(Load("replay0"), fresh);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedRewrites,
                         ::testing::Values(WriteFault{"ShortCount", 1000, 0, 1000},
                                           WriteFault{"NothingWritten", 0, 0, 0},
                                           WriteFault{"VerifyError", 12345, NAND_RESULT_ECC_CRIT, NAND_RESULT_ECC_CRIT},
                                           WriteFault{"FatalError", 5, NAND_RESULT_FATAL_ERROR, NAND_RESULT_FATAL_ERROR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Flash, PowerCutMidWriteKeepsThePreviousContentAfterReboot) {
    const std::vector<uint8_t> old = Pattern(3 * NAND_BLOCK_SIZE, 5);
    ASSERT_EQ(Store("profiles", old), NAND_RESULT_OK);
    for (uint64_t cutAfter : {uint64_t(0), uint64_t(1), uint64_t(NAND_BLOCK_SIZE + 17), uint64_t(2 * NAND_BLOCK_SIZE)}) {
        const std::vector<uint8_t> fresh = Pattern(3 * NAND_BLOCK_SIZE, uint8_t(6 + cutAfter));
        NANDFileInfo info;
        ASSERT_EQ(NANDOpen("profiles", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
        platform::nand::InjectPowerCut(cutAfter);
        // The save layer writes in pieces; the cut lands in whichever piece crosses the mark.
        int32_t last = 0;
        for (uint32_t at = 0; at < fresh.size() && last >= 0; at += NAND_BLOCK_SIZE)
            last = NANDWrite(&info, fresh.data() + at, NAND_BLOCK_SIZE);
        EXPECT_EQ(last, NAND_RESULT_FATAL_ERROR) << cutAfter;
        EXPECT_TRUE(platform::nand::PowerIsCut());
        EXPECT_EQ(NANDClose(&info), NAND_RESULT_FATAL_ERROR) << "nothing runs after the cut";
        EXPECT_TRUE(LeftoversExist()) << "the interrupted rewrite is still on the host";
        Remount();
        EXPECT_FALSE(LeftoversExist()) << cutAfter;
        EXPECT_EQ(Load("profiles"), old) << cutAfter;
        EXPECT_EQ(platform::nand::HomeUsage().blocks, 3u);
    }
}

TEST_F(Flash, PowerCutBetweenTwoFilesKeepsTheFirstWhole) {
    const std::vector<uint8_t> a = Pattern(20000, 1), b = Pattern(20000, 2);
    ASSERT_EQ(Store("profiles", a), NAND_RESULT_OK);
    platform::nand::InjectPowerCut(20000 + 100);
    ASSERT_EQ(Store("screenshots", a), NAND_RESULT_OK) << "the first rewrite is within the budget";
    EXPECT_EQ(Store("profiles", b), NAND_RESULT_FATAL_ERROR);
    Remount();
    EXPECT_EQ(Load("screenshots"), a);
    EXPECT_EQ(Load("profiles"), a);
}

TEST_F(Flash, CallsAreCountedAndAPowerCutCanLandBeforeAnyOfThem) {
    const std::vector<uint8_t> a = Pattern(5000, 1), b = Pattern(5000, 2);
    ASSERT_EQ(Store("profiles", a), NAND_RESULT_OK);
    platform::nand::ResetCallCount();
    ASSERT_EQ(Store("profiles", b), NAND_RESULT_OK);
    const uint64_t calls = platform::nand::CallCount();
    ASSERT_GE(calls, 3u) << "open, write, close at least";
    for (uint64_t n = 1; n <= calls; ++n) {
        ASSERT_EQ(Store("profiles", a), NAND_RESULT_OK);
        platform::nand::InjectPowerCutAtCall(n);
        EXPECT_EQ(Store("profiles", b), NAND_RESULT_FATAL_ERROR) << n;
        EXPECT_TRUE(platform::nand::PowerIsCut());
        Remount();
        EXPECT_EQ(platform::nand::CallCount(), 0u) << "a mount starts the count afresh";
        EXPECT_EQ(Load("profiles"), a) << "cut before call " << n << " of " << calls;
    }
    platform::nand::InjectPowerCutAtCall(calls + 1);
    EXPECT_EQ(Store("profiles", b), NAND_RESULT_OK) << "a cut past the operation's calls never fires within it";
    EXPECT_FALSE(platform::nand::PowerIsCut());
    platform::nand::ClearFaults();
}

TEST_F(Flash, ZeroBlocksAndPartialRewritesKeepEveryByteAndTheBlockCount) {
    // A created file of zero blocks, then data in its middle, then a rewrite of one part only.
    ASSERT_EQ(NANDCreate("replay0", NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE, 0), NAND_RESULT_OK);
    const std::vector<uint8_t> zeros(NAND_BLOCK_SIZE, 0);
    NANDFileInfo info;
    ASSERT_EQ(NANDOpen("replay0", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    platform::nand::ResetCallCount();
    for (int i = 0; i < 40; ++i) ASSERT_EQ(NANDWrite(&info, zeros.data(), NAND_BLOCK_SIZE), int32_t(NAND_BLOCK_SIZE));
    EXPECT_EQ(platform::nand::WriteSizes().size(), 40u);
    EXPECT_EQ(platform::nand::WriteCalls().front(), 1u);
    EXPECT_EQ(platform::nand::WriteCalls().back(), 40u);
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    std::vector<uint8_t> expected(40 * NAND_BLOCK_SIZE, 0);
    EXPECT_EQ(Load("replay0"), expected);
    EXPECT_EQ(platform::nand::HomeUsage().blocks, 40u);
    const std::vector<uint8_t> middle = Pattern(3 * NAND_BLOCK_SIZE + 5, 9);
    ASSERT_EQ(NANDOpen("replay0", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    ASSERT_EQ(NANDSeek(&info, 17 * int32_t(NAND_BLOCK_SIZE) + 3, NAND_SEEK_SET), 17 * int32_t(NAND_BLOCK_SIZE) + 3);
    ASSERT_EQ(NANDWrite(&info, middle.data(), uint32_t(middle.size())), int32_t(middle.size()));
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    std::copy(middle.begin(), middle.end(), expected.begin() + 17 * NAND_BLOCK_SIZE + 3);
    EXPECT_EQ(Load("replay0"), expected);
    // Zeros written over data replace it; zeros past the end lengthen the file.
    ASSERT_EQ(NANDOpen("replay0", &info, NAND_ACCESS_RW), NAND_RESULT_OK);
    ASSERT_EQ(NANDSeek(&info, 18 * int32_t(NAND_BLOCK_SIZE), NAND_SEEK_SET), 18 * int32_t(NAND_BLOCK_SIZE));
    ASSERT_EQ(NANDWrite(&info, zeros.data(), NAND_BLOCK_SIZE), int32_t(NAND_BLOCK_SIZE));
    ASSERT_EQ(NANDSeek(&info, 0, NAND_SEEK_END), 40 * int32_t(NAND_BLOCK_SIZE));
    ASSERT_EQ(NANDWrite(&info, zeros.data(), 100), 100);
    ASSERT_EQ(NANDClose(&info), NAND_RESULT_OK);
    std::fill(expected.begin() + 18 * NAND_BLOCK_SIZE, expected.begin() + 19 * NAND_BLOCK_SIZE, 0);
    expected.resize(expected.size() + 100, 0);
    EXPECT_EQ(Load("replay0"), expected);
    EXPECT_EQ(platform::nand::HomeUsage().blocks, 41u);
}

TEST_F(Flash, NoFreeBlocksFailsTheWriteAndKeepsTheFile) {
    const std::vector<uint8_t> old = Pattern(NAND_BLOCK_SIZE, 1);
    ASSERT_EQ(Store("replay0", old), NAND_RESULT_OK);
    platform::nand::Limits limits;
    limits.homeBlocks = 2;
    platform::nand::SetLimits(limits);
    // Rewriting within the file's own blocks needs nothing more.
    const std::vector<uint8_t> same = Pattern(NAND_BLOCK_SIZE, 2);
    ASSERT_EQ(Store("replay0", same), NAND_RESULT_OK);
    const std::vector<uint8_t> big = Pattern(2 * NAND_BLOCK_SIZE + 1, 3);
    EXPECT_EQ(Store("replay0", big), NAND_RESULT_MAXBLOCKS);
    EXPECT_EQ(Load("replay0"), same);
    EXPECT_FALSE(LeftoversExist());
    // The whole medium's budget counts too, for files outside the home as well.
    limits = {};
    limits.systemBlocks = platform::nand::SystemUsage().blocks;
    platform::nand::SetLimits(limits);
    EXPECT_EQ(Store("/tmpfile", Pattern(10, 1)), NAND_RESULT_MAXBLOCKS);
}

TEST_F(Flash, NoFreeInodesFailsCreate) {
    platform::nand::Limits limits;
    limits.homeInodes = 2;
    platform::nand::SetLimits(limits);
    EXPECT_EQ(NANDCreate("a", 0x34, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("b", 0x34, 0), NAND_RESULT_OK);
    EXPECT_EQ(NANDCreate("c", 0x34, 0), NAND_RESULT_MAXFILES);
    uint8_t type = 0;
    EXPECT_EQ(NANDGetType("c", &type), NAND_RESULT_NOEXISTS);
}

TEST_F(Flash, CorruptFileAnswersOnReadUntilRewritten) {
    const std::vector<uint8_t> old = Pattern(1000, 1);
    ASSERT_EQ(Store("profiles", old), NAND_RESULT_OK);
    platform::nand::MarkCorrupt(std::string(kHomeDir) + "/profiles");
    int32_t result = 0;
    Load("profiles", &result);
    EXPECT_EQ(result, NAND_RESULT_CORRUPT);
    EXPECT_EQ(Load("profiles", &result), std::vector<uint8_t>()) << "no data comes back";
    const std::vector<uint8_t> fresh = Pattern(1000, 2);
    ASSERT_EQ(Store("profiles", fresh), NAND_RESULT_OK);
    EXPECT_EQ(Load("profiles", &result), fresh);
    EXPECT_EQ(result, NAND_RESULT_OK);
}

TEST_F(Flash, OpenHandlesAreLimited) {
    ASSERT_EQ(NANDCreate("f", 0x34, 0), NAND_RESULT_OK);
    std::vector<NANDFileInfo> infos(NAND_MAX_OPEN_FILES + 1);
    for (uint32_t i = 0; i < NAND_MAX_OPEN_FILES; ++i) ASSERT_EQ(NANDOpen("f", &infos[i], NAND_ACCESS_READ), NAND_RESULT_OK);
    EXPECT_EQ(NANDOpen("f", &infos.back(), NAND_ACCESS_READ), NAND_RESULT_MAXFD);
    for (uint32_t i = 0; i < NAND_MAX_OPEN_FILES; ++i) EXPECT_EQ(NANDClose(&infos[i]), NAND_RESULT_OK);
}

TEST_F(Flash, UnmountedFlashIsFatal) {
    platform::nand::Unmount();
    char home[NAND_MAX_PATH];
    EXPECT_EQ(NANDInit(), NAND_RESULT_FATAL_ERROR);
    EXPECT_EQ(NANDGetHomeDir(home), NAND_RESULT_FATAL_ERROR);
    Remount();
    EXPECT_EQ(NANDInit(), NAND_RESULT_OK);
}

TEST(FlashBanner, InitBannerFillsTheStoredHeader) {
    static NANDBanner banner;
    std::memset(static_cast<void*>(&banner), 0xAB, sizeof banner);
    NANDInitBanner(&banner, NAND_BANNER_FLAG_NOCOPY, u"Corvalo", u"");
    NANDSetIconSpeed(&banner, 0, NAND_BANNER_SPEED_SLOW);
    NANDSetIconSpeed(&banner, 1, NAND_BANNER_SPEED_END);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&banner);
    const uint8_t header[10] = {'W', 'I', 'B', 'N', 0, 0, 0, 0x10, 0, 3};
    EXPECT_EQ(std::memcmp(bytes, header, sizeof header), 0);
    // Title at 0x20, big-endian UTF-16, terminated; subtitle at 0x60 empty.
    const uint8_t title[16] = {0, 'C', 0, 'o', 0, 'r', 0, 'v', 0, 'a', 0, 'l', 0, 'o', 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 0x20, title, sizeof title), 0);
    EXPECT_EQ(bytes[0x60], 0);
    EXPECT_EQ(bytes[0x61], 0);
    EXPECT_EQ(bytes[0xA0 + 0x6000 + 0x1200 - 1], 0) << "the images are cleared";
    EXPECT_EQ(NANDGetIconSpeed(&banner, 0), NAND_BANNER_SPEED_SLOW);
    // Long titles are cut so the terminator still fits.
    NANDInitBanner(&banner, 0, u"A title that is much longer than thirty-one characters", nullptr);
    EXPECT_EQ(uint16_t(banner.comment[0][30]), uint16_t(u'a'));
    EXPECT_EQ(uint16_t(banner.comment[0][31]), 0);
}

}  // namespace
