#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AssetTestSupport.h"
#include "assman/ArenaAssetInfo.h"
#include "assman/AssetWait.h"
#include "ztarena_base/Arena.h"
#include "ztfilesystem/AsyncOp.h"

namespace assman::test {
namespace {

using zt::core::arena::Arena;
using zt::core::filesys::AsyncOp;

// An info no success would leave behind, to see that a failure fills nothing.
cAssetInfo Sentinel() { return cAssetInfo(cAssetType(0x5EA1u), zt::ResourceDescriptor(77, 8)); }
bool IsSentinel(const cAssetInfo& info) {
    return uint32_t(info.mAssetType) == 0x5EA1u && info.mAssetResourceDescriptor == Sentinel().mAssetResourceDescriptor;
}

Bytes Truncated(size_t n) { return Bytes(LevelArena().begin(), LevelArena().begin() + n); }
Bytes Flipped(size_t at) {
    Bytes b = LevelArena();
    b[at] ^= 0x40;
    return b;
}

class ArenaAssetInfo : public ::testing::Test {
protected:
    void SetUp() override { Files(); }
};

TEST_F(ArenaAssetInfo, BothFormsReadTheStoredDescriptor) {
    const zt::ResourceDescriptor expected(Block0Size(LevelArena()), 32);
    for (const char* name : {"assets/level.arena", "dvd:assets/level.arena", "big:raw.big|level.arena", "big:packed.big|level.arena"}) {
        cAssetInfo sync = Sentinel();
        ASSERT_TRUE(SyncCreateArenaAssetInfo(name, sync)) << name;
        EXPECT_EQ(uint32_t(sync.mAssetType), uint32_t(kAssetType_Arena));
        EXPECT_EQ(sync.mAssetResourceDescriptor.GetSize(), Block0Size(LevelArena())) << name;
        EXPECT_EQ(sync.mAssetResourceDescriptor.m_baseResourceDescriptors[1].m_size, Block1Size(LevelArena()));
        EXPECT_EQ(sync.AssetSize(), LevelArena().size());

        cAssetInfo async = Sentinel();
        const AsyncOutcome o = RunSteps(name, async);
        EXPECT_EQ(o.result, kArenaInfoStep_Done) << name;
        EXPECT_EQ(uint32_t(async.mAssetType), uint32_t(kAssetType_Arena));
        EXPECT_EQ(async.mAssetResourceDescriptor, sync.mAssetResourceDescriptor) << name;
    }
}

// Files that are missing, too short, mis-sized or not arenas: refused, nothing filled, the file
// closed exactly once when it was opened.
TEST_F(ArenaAssetInfo, RefusesFilesTheHeaderDoesNotDescribe) {
    const struct {
        const char* name;
        Bytes bytes;
        uint64_t claimed;
        bool exists;
    } cases[] = {
        {"none.arena", {}, MemoryDriver::kTrueSize, false},
        {"empty.arena", {}, MemoryDriver::kTrueSize, true},
        {"short.arena", Truncated(151), MemoryDriver::kTrueSize, true},
        {"record-only.arena", Truncated(152), MemoryDriver::kTrueSize, true},
        {"cut.arena", Truncated(LevelArena().size() - 1), MemoryDriver::kTrueSize, true},
        {"long.arena", [] { Bytes b = LevelArena(); b.push_back(0); return b; }(), MemoryDriver::kTrueSize, true},
        {"prefix.arena", Flipped(3), MemoryDriver::kTrueSize, true},
        {"block0.arena", Flipped(68 + 2), MemoryDriver::kTrueSize, true},
        {"block1.arena", Flipped(68 + 8 + 3), MemoryDriver::kTrueSize, true},
        {"unsized.arena", LevelArena(), ~uint64_t(0), true},
        {"huge.arena", LevelArena(), 0x100000000ull + LevelArena().size(), true},
        {"claims-more.arena", Truncated(100), LevelArena().size(), true},
    };
    for (const auto& c : cases) {
        const std::string path = std::string("mem:") + c.name;
        if (c.exists) Files().Put(c.name, c.bytes, c.claimed);
        int closes = Files().Closes();
        cAssetInfo sync = Sentinel();
        EXPECT_FALSE(SyncCreateArenaAssetInfo(path.c_str(), sync)) << c.name;
        EXPECT_TRUE(IsSentinel(sync)) << c.name;
        EXPECT_EQ(Files().Closes() - closes, c.exists ? 1 : 0) << c.name;

        closes = Files().Closes();
        cAssetInfo async = Sentinel();
        EXPECT_EQ(RunSteps(path.c_str(), async).result, kArenaInfoStep_Failed) << c.name;
        EXPECT_TRUE(IsSentinel(async)) << c.name;
        EXPECT_EQ(Files().Closes() - closes, c.exists ? 1 : 0) << c.name;
    }
}

// The error path waits in its own closing step; the terminal and unknown steps do nothing.
TEST_F(ArenaAssetInfo, AnUnsizableFileIsClosedOnceAndTheEndStepsFillNothing) {
    Files().Put("nosize.arena", LevelArena(), ~uint64_t(0));
    AsyncOp op;
    op.Open("mem:nosize.arena", 0);
    zt::core::filesys::Handle* handle = op.GetResultHandle();
    ASSERT_NE(handle, nullptr);
    Arena record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    cAssetInfo info = Sentinel();
    const int closes = Files().Closes();
    int32_t step = AsyncCreateArenaAssetInfo("mem:nosize.arena", info, kArenaInfoStep_Size, &op, handle, &record);
    EXPECT_TRUE(step == kArenaInfoStep_CloseAfterError || step == kArenaInfoStep_Failed) << step;
    ASSERT_TRUE(WaitUntil([&] {
        step = AsyncCreateArenaAssetInfo("mem:nosize.arena", info, step, &op, handle, &record);
        return step != kArenaInfoStep_CloseAfterError;
    }));
    EXPECT_EQ(step, kArenaInfoStep_Failed);
    EXPECT_EQ(Files().Closes() - closes, 1);
    EXPECT_TRUE(IsSentinel(info));

    // A caller that keeps calling with -1, 0 or a step of its own gets nothing filled or closed.
    for (int32_t s : {int32_t(kArenaInfoStep_Failed), 7, -3}) {
        EXPECT_EQ(AsyncCreateArenaAssetInfo("mem:nosize.arena", info, s, &op, handle, &record), kArenaInfoStep_Failed) << s;
    }
    EXPECT_EQ(AsyncCreateArenaAssetInfo("mem:nosize.arena", info, kArenaInfoStep_Done, &op, handle, &record), kArenaInfoStep_Done);
    EXPECT_TRUE(IsSentinel(info));
    EXPECT_EQ(Files().Closes() - closes, 1);
    EXPECT_EQ(AsyncCreateArenaAssetInfo("x", info, kArenaInfoStep_Size, &op, nullptr, &record), kArenaInfoStep_Failed)
        << "no handle: nothing to read or close";
}

}  // namespace
}  // namespace assman::test
