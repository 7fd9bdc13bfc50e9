#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FsTestSupport.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "ztfilesystem/AsyncOp.h"
#include "ztfilesystem/DvdDriver.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace zt::core::filesys;
using fstest::Fs;
using fstest::PatternByte;

constexpr size_t kGuard = 64;
constexpr uint8_t kUntouched = 0xEE;

// A 32-byte-aligned destination with guard bytes around the part a read may write.
struct Destination {
    explicit Destination(size_t size, size_t misalign) : storage(size + 2 * kGuard + 64, kUntouched) {
        auto base = reinterpret_cast<uintptr_t>(storage.data());
        uintptr_t aligned = (base + kGuard + 31) & ~uintptr_t(31);
        start = reinterpret_cast<uint8_t*>(aligned + misalign);
        this->size = size;
    }
    bool Inside(uintptr_t address) const {
        auto s = reinterpret_cast<uintptr_t>(start);
        return address >= s && address < s + size;
    }
    std::vector<uint8_t> storage;
    uint8_t* start;
    size_t size;
};

class DiscDriver : public ::testing::Test {
protected:
    void SetUp() override {
        Fs();
        ASSERT_TRUE(Fs().SetSearchPath("dvd:"));
        op.Open("dvd:/data/big.bin", 0);
        file = op.GetResultHandle();
        ASSERT_NE(file, nullptr);
        platform::dvd::ClearTransfers();
    }
    void TearDown() override {
        platform::dvd::InjectDriveStatus(DVD_STATE_END, 0);
        if (file) {
            op.Close(file);
            op.GetStatus(Qe::Thread::kTimeoutNone);
        }
    }

    // Reads through an asynchronous request and checks the bytes and the guard around them.
    void ReadAndCheck(Destination& dest, uint64_t position, uint64_t size, uint64_t expected) {
        op.Read(file, dest.start, position, size);
        ASSERT_EQ(op.GetResultSize(), expected);
        for (uint64_t i = 0; i < expected; ++i)
            ASSERT_EQ(dest.start[i], PatternByte(position + i)) << "byte " << i;
        for (uint8_t* p = dest.storage.data(); p < dest.start; ++p) ASSERT_EQ(*p, kUntouched) << "before the destination";
        for (uint8_t* p = dest.start + expected; p < dest.storage.data() + dest.storage.size(); ++p)
            ASSERT_EQ(*p, kUntouched) << "after the destination";
    }

    AsyncOp op;
    Handle* file = nullptr;
};

struct Expected {
    uint32_t offset;
    uint32_t length;
    int64_t into;  // offset in the destination of a transfer straight into it; -1: the bounce buffer
};

struct TransferCase {
    const char* name;
    uint32_t position;
    uint32_t size;
    size_t misalign;
    std::vector<Expected> transfers;
};

TEST_F(DiscDriver, TransfersFollowTheDrivesAlignmentRules) {
    const TransferCase cases[] = {
        {"small read into the bounce buffer", 5, 10, 0, {{0, 32, -1}}},
        {"head, then the rest bounced", 40, 100, 4, {{32, 32, -1}, {64, 96, -1}}},
        {"head, direct middle, bounced tail", 40, 100, 8, {{32, 32, -1}, {64, 64, 24}, {128, 32, -1}}},
        {"direct blocks and a bounced tail", 0, 70000, 0, {{0, 69984, 0}, {69984, 32, -1}}},
        {"unaligned destination in 16 KiB pieces", 0, 20000, 3, {{0, 16384, -1}, {16384, 3616, -1}}},
        {"unaligned destination, blocks straight into place", 0, 40010, 3, {{0, 40000, 0}, {40000, 32, -1}}},
        // Cut at 32 KiB: the first step is too short to go straight into place, the second is not.
        {"head, bounced pieces, then blocks straight into place",
         40,
         100000,
         4,
         {{32, 32, -1}, {64, 16384, -1}, {16448, 16320, -1}, {32768, 67264, 32728}, {100032, 32, -1}}},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::dvd::ClearTransfers();
        Destination dest(c.size, c.misalign);
        ReadAndCheck(dest, c.position, c.size, c.size);
        ASSERT_EQ(platform::dvd::TransferCount(), int32_t(c.transfers.size()));
        for (size_t i = 0; i < c.transfers.size(); ++i) {
            platform::dvd::TransferRecord t = platform::dvd::Transfer(int32_t(i));
            EXPECT_EQ(t.offset, c.transfers[i].offset) << i;
            EXPECT_EQ(t.length, c.transfers[i].length) << i;
            EXPECT_EQ(t.length % 32, 0u) << i;
            EXPECT_EQ(t.offset % 32, 0u) << i;
            if (c.transfers[i].into < 0) {
                EXPECT_FALSE(dest.Inside(t.address)) << i << " should go through the bounce buffer";
                EXPECT_EQ(t.address % 32, 0u) << i;
            } else {
                EXPECT_EQ(t.address, reinterpret_cast<uintptr_t>(dest.start) + uint64_t(c.transfers[i].into)) << i;
            }
        }
        EXPECT_EQ(platform::dvd::RefusedTransferCount(), 0);
    }
}

TEST_F(DiscDriver, LongMisalignedReadsLandInPlace) {
    // Megabytes at every kind of misalignment, with nothing touched around them.
    AsyncOp longOp;
    longOp.Open("dvd:/long/long.bin", 0);
    Handle* longFile = longOp.GetResultHandle();
    ASSERT_NE(longFile, nullptr);
    const uint32_t size = fstest::kLongFileSize;
    for (size_t misalign : {1u, 16u, 31u}) {
        SCOPED_TRACE(misalign);
        platform::dvd::ClearTransfers();
        Destination dest(size, misalign);
        longOp.Read(longFile, dest.start, 0, size);
        ASSERT_EQ(longOp.GetResultSize(), size);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(dest.start[i], PatternByte(i)) << "byte " << i;
        for (uint8_t* p = dest.storage.data(); p < dest.start; ++p) ASSERT_EQ(*p, kUntouched) << "before the destination";
        for (uint8_t* p = dest.start + size; p < dest.storage.data() + dest.storage.size(); ++p)
            ASSERT_EQ(*p, kUntouched) << "after the destination";

        static_assert(fstest::kLongFileSize % 32 != 0, "the file ends in a partial block");
        const uint32_t blocks = size & ~31u;
        ASSERT_EQ(platform::dvd::TransferCount(), 2);
        platform::dvd::TransferRecord bulk = platform::dvd::Transfer(0), tail = platform::dvd::Transfer(1);
        EXPECT_EQ(bulk.offset, 0u);
        EXPECT_EQ(bulk.length, blocks);
        EXPECT_EQ(bulk.address, reinterpret_cast<uintptr_t>(dest.start));
        EXPECT_EQ(tail.offset, blocks);
        EXPECT_FALSE(dest.Inside(tail.address));
        EXPECT_EQ(platform::dvd::RefusedTransferCount(), 0);
    }
    longOp.Close(longFile);
    longOp.GetStatus(Qe::Thread::kTimeoutNone);
}

TEST_F(DiscDriver, ReadsAreCutAtTheFirst32KiBBoundary) {
    struct Case {
        uint32_t position;
        std::vector<std::pair<uint32_t, uint32_t>> transfers;
    };
    const Case cases[] = {
        {40000, {{40000, 25536}, {65536, 74464}}},
        {32768, {{32768, 100000}}},
    };
    for (const Case& c : cases) {
        platform::dvd::ClearTransfers();
        Destination dest(100000, 0);
        ReadAndCheck(dest, c.position, 100000, 100000);
        ASSERT_EQ(platform::dvd::TransferCount(), int32_t(c.transfers.size())) << c.position;
        for (size_t i = 0; i < c.transfers.size(); ++i) {
            EXPECT_EQ(platform::dvd::Transfer(int32_t(i)).offset, c.transfers[i].first);
            EXPECT_EQ(platform::dvd::Transfer(int32_t(i)).length, c.transfers[i].second);
        }
    }
}

TEST_F(DiscDriver, ReadsStopAtTheEndOfTheFile) {
    Destination tail(5000, 1);
    ReadAndCheck(tail, fstest::kBigFileSize - 1000, 5000, 1000);
    Destination past(64, 0);
    ReadAndCheck(past, fstest::kBigFileSize + 10, 64, 0);
    EXPECT_EQ(GetSize(file), fstest::kBigFileSize);
    EXPECT_EQ(GetSize("dvd:/data/big.bin"), fstest::kBigFileSize);
    EXPECT_TRUE(Exists("dvd:\\DATA\\Big.bin")) << "backslashes and any letter case";
    EXPECT_FALSE(Exists("dvd:/data/../data/big.bin"));
}

TEST_F(DiscDriver, AnUnusableDriveIsWaitedOutThenTheReadCompletes) {
    struct Case {
        int32_t status;
        int32_t polls;
        uint64_t waitMs;
    };
    const Case cases[] = {
        {DVD_STATE_COVER_OPEN, 4, 400},
        {DVD_STATE_WRONG_DISK, 2, 200},
        {DVD_STATE_RETRY, 3, 300},
        {DVD_STATE_PAUSING, 1, 0},  // pausing counts as usable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Destination dest(70000, 0);
        // The fault appears as the second (last) transfer of the read completes.
        platform::dvd::InjectDriveStatusAfterTransfers(2, c.status, c.polls);
        uint64_t before = Qe::Thread::GetThreadTime();
        ReadAndCheck(dest, 0, 70000, 70000);
        uint64_t waited = Qe::Thread::GetThreadTime() - before;
        EXPECT_GE(waited, c.waitMs);
        EXPECT_LT(waited, c.waitMs + 100);
        EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END) << "the driver polled the fault away";
    }
}

TEST_F(DiscDriver, TheNullDeviceOpensNothing) {
    EXPECT_FALSE(Exists("null:/data/big.bin"));
    EXPECT_FALSE(Exists("null:"));
    EXPECT_EQ(GetSize("null:/x"), 0u);
}

std::vector<std::string> Find(const char* pattern) {
    std::vector<std::string> found;
    DeviceDriver::FindData data;
    void* find = gDeviceDriverImpl.FindBegin(pattern, &data);
    if (!find) return found;
    do {
        found.push_back(std::string(data.mName) + (data.mFlags == 3 ? "/" : "") + ":" + std::to_string(data.mSize));
        EXPECT_EQ(data.mCreationTime, 0u);
    } while (gDeviceDriverImpl.FindNext(find, &data));
    EXPECT_TRUE(gDeviceDriverImpl.FindEnd(find));
    return found;
}

TEST_F(DiscDriver, DirectorySearchMatchesNamesInOneFolder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Find("dvd:/data/*.abin"), V({"anim.abin:4", "walk.abin:7"})) << "not the sub-folder's";
    EXPECT_EQ(Find("dvd:/data/w*"), V({"walk.abin:7"}));
    EXPECT_EQ(Find("dvd:/data/"), V({"anim.abin:4", "big.bin:150000", "notes.txt:5", "sub/:0", "walk.abin:7"}));
    EXPECT_EQ(Find("/data/s?b"), V({"sub/:0"}));
    EXPECT_EQ(Find("dvd:/data/*.wav"), V()) << "no match ends the search";
    EXPECT_EQ(Find("dvd:/nowhere/*"), V());
    EXPECT_EQ(Find(("dvd:/data/" + std::string(130, '*')).c_str()), V()) << "pattern longer than its buffer";
    EXPECT_EQ(Find(("dvd:/" + std::string(300, 'd')).c_str()), V());
}

TEST(WildMatch, Cases) {
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"*.abin", "anim.abin", true}, {"a?c", "ac", false},      {"*", "", true},
        {"", "", true},                {"", "a", false},           {"abc", "abc", true},
        {"abc", "ABC", false},         {"a?c", "abc", true},       {"a*", "a", true},
        {"*.abin", "anim.abi", false}, {"*b*n", "abin", true},     {"*?", "", false},
        {"*?", "x", true},             {"*.a", "x.b.a", true},     {"*a", "bab", false},
        {"?*", "", false},             {"**x", "x", false},        {"**x", "ax", true},
    };
    for (const Case& c : cases) EXPECT_EQ(WildMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

}  // namespace
