// The audio asset manager over banks our writer puts on a test disc, with the audio core running
// so that banks are added to and removed from the module runtime: shared loads, removals finished
// by the update, background loads, swap slots reused without a read, and what callers may get
// wrong.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PatchTestSupport.h"
#include "audioassetmanager/AudioAssetManager.h"
#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "rod9/Mivo.h"
#include "thread/ThreadTypes.h"
#include "tools/audio/MivoAssembler.h"

namespace {

using namespace Vyk::Audio;
using Vyk::Audio::AudioCore;

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Discard(const int16_t*, uint32_t, void*) {}

// A one-module bank (the front end's interface class) that the runtime takes.
std::vector<uint8_t> OneBank() {
    const corvalo::tools::audio::Assembled a = corvalo::tools::audio::BuildMivoBank(
        "interface class C 0x10 0x20\nmodule M class=C max=1\n  released classdestructor\n"
        "  n counter low=0 high=9 step=1 advance=1 override=-1\n  done destroy\n  route released -> done.triggered\nend\n",
        [](const std::string&, std::vector<uint8_t>*) { return false; });
    EXPECT_EQ(a.error, "");
    return a.image;
}

bool WriteFiles() {
    const std::vector<uint8_t> bank = OneBank();
    for (const char* name : {"one.abk", "two.abk", "three.abk", "wind.abk"}) corvalo::test::WriteDiscFile(std::string("core/data/aam/") + name, bank);
    corvalo::test::WriteDiscFile("core/data/aam/bad.abk", std::vector<uint8_t>(300, 0x5A));
    corvalo::test::WriteDiscFile("core/data/aam/table.dat", std::vector<uint8_t>(5000, 7));
    corvalo::test::WriteDiscFile("core/data/aam/other.dat", std::vector<uint8_t>(3000, 9));
    return !bank.empty();
}

class AudioAssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool written = WriteFiles();
        ASSERT_TRUE(written);
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        platform::ax::SetOutputSink(&Discard, nullptr);
        AudioCore::SetBaseAllocator(&heap);
        AudioCore::InitializeAudioCore(GetGameSamplePlayerFactory());
        ASSERT_TRUE(AudioCore::IsInitialized());
        manager.mFileLoader = dizov::FileLoaderHolder::Get();
        manager.mAllocator = AudioCore::GetAudioAllocator();
        ASSERT_NE(manager.mFileLoader, nullptr);
        // The engine's first passes and the runtime's first bank make what they keep until the
        // engine goes.
        Frames(8);
        ASSERT_NE(manager.SyncLoad("data\\aam\\one.abk", 0, 0, eAssetType_MIVOBank, 0, 1), nullptr);
        manager.UnLoad(0, 0);
        Frames(4);
        manager.Update();
        Frames(8);
        base = heap.live.load();
    }
    void TearDown() override {
        manager.ForceBanksUnload();
        Frames(8);  // the module timer goes with the last bank, on a later pass
        EXPECT_EQ(heap.live.load(), base) << "everything the manager took went back";
        AudioCore::ShutDownAudioCore();
        EXPECT_EQ(heap.live.load(), 0);
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
    }
    // Output frames of 3 ms: the audio thread's command passes finish bank removals.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
    }
    // The game loop's update until `done`, bounded.
    template <class F> bool UpdateUntil(F done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            manager.Update();
            Qe::Thread::ThreadSleep(1);
        }
        return done();
    }
    const tAudioAssetInfo& Info(int32_t b, int32_t s) { return *manager.GetAssetInfo(b, s); }
    corvalo::test::ConsoleCountingAllocator heap;
    AudioAssetManager manager;
    int base = 0;
};

TEST_F(AudioAssetManagerTest, TwoLoadsShareOneReadAndTheBankGoesAfterTheRuntimeLetItGo) {
    void* first = manager.SyncLoad("data\\aam\\one.abk", 0, 4, eAssetType_MIVOBank, 0, 1);
    ASSERT_NE(first, nullptr);
    const int afterOne = heap.live.load();
    EXPECT_EQ(manager.SyncLoad("data\\aam\\one.abk", 0, 4, eAssetType_MIVOBank, 0, 1), first);
    EXPECT_EQ(heap.live.load(), afterOne) << "read once";
    EXPECT_TRUE(Info(0, 4).resolved);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 32, 0u) << "banks are 32-byte aligned";
    const int32_t handle = Info(0, 4).assetHandle;
    manager.UnLoad(0, 4);
    EXPECT_EQ(Info(0, 4).refCount, 1);
    EXPECT_EQ(Info(0, 4).assetStatus, eAssetStatus_Loaded);
    manager.UnLoad(0, 4);
    EXPECT_EQ(Info(0, 4).assetStatus, eAssetStatus_Unloading);
    manager.Update();
    EXPECT_EQ(Info(0, 4).assetStatus, eAssetStatus_Unloading) << "no command pass yet";
    EXPECT_EQ(heap.live.load(), afterOne);
    Frames(4);
    EXPECT_EQ(Rod9::Mivo::IsModuleBankRemoved(handle), 1);
    manager.Update();
    EXPECT_EQ(Info(0, 4).assetStatus, eAssetStatus_Empty);
    EXPECT_EQ(Info(0, 4).assetType, eAssetType_Max);
    EXPECT_EQ(heap.live.load(), base) << "freed on the update after the removal";
}

TEST_F(AudioAssetManagerTest, AStreamBankStreamsFromItsAstAndDataIsSixteenByteAligned) {
    ASSERT_NE(manager.SyncLoad("data\\aam\\two.abk", 1, 0, eAssetType_MIVOStream, 0, 1), nullptr);
    EXPECT_TRUE(Info(1, 0).resolved);
    void* data = manager.SyncLoad("data\\aam\\table.dat", 2, 0, eAssetType_Data, 0, 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(Info(2, 0).dataSize, 5000u);
    EXPECT_FALSE(Info(2, 0).resolved) << "data is not added to the runtime";
    manager.UnLoad(2, 0);
    EXPECT_EQ(Info(2, 0).assetStatus, eAssetStatus_Empty) << "data goes at once";
    manager.UnLoad(1, 0);
}

TEST_F(AudioAssetManagerTest, AnUnloadDuringABackgroundLoadEmptiesTheSlotAndTheReadIsDropped) {
    ASSERT_TRUE(manager.AsyncLoad("data\\aam\\table.dat", 3, 1, eAssetType_Data, 0));
    EXPECT_EQ(Info(3, 1).assetStatus, eAssetStatus_Loading);
    manager.Update();  // the read starts
    EXPECT_EQ(manager.GetAsyncStatus(), eAsyncStatus_Loading);
    manager.UnLoad(3, 1);
    EXPECT_EQ(Info(3, 1).assetStatus, eAssetStatus_Empty);
    ASSERT_TRUE(UpdateUntil([&] { return manager.GetAsyncStatus() == eAsyncStatus_Idle; }));
    EXPECT_EQ(Info(3, 1).assetStatus, eAssetStatus_Empty) << "the finished read found the slot emptied";
    EXPECT_EQ(Info(3, 1).pData, nullptr);
    EXPECT_EQ(heap.live.load(), base) << "its data dropped";
}

TEST_F(AudioAssetManagerTest, DisablingDuringALoadLetsItFinishAndStartsNoMoreUntilEnabled) {
    ASSERT_TRUE(manager.AsyncLoad("data\\aam\\table.dat", 3, 2, eAssetType_Data, 0));
    ASSERT_TRUE(manager.AsyncLoad("data\\aam\\other.dat", 3, 3, eAssetType_Data, 0));
    manager.Update();
    manager.DisableAysncLoads();
    ASSERT_TRUE(UpdateUntil([&] { return manager.GetAsyncStatus() != eAsyncStatus_Loading; }));
    EXPECT_EQ(manager.GetAsyncStatus(), eAsyncStatus_Disabled);
    EXPECT_EQ(Info(3, 2).assetStatus, eAssetStatus_Loaded);
    EXPECT_EQ(Info(3, 2).dataSize, 5000u);
    for (int i = 0; i < 20; ++i) manager.Update();
    EXPECT_EQ(Info(3, 3).assetStatus, eAssetStatus_Loading) << "not started while disabled";
    EXPECT_EQ(manager.NumQueuedLoads(), 1);
    manager.EnableAsyncLoads();
    ASSERT_TRUE(UpdateUntil([&] { return Info(3, 3).assetStatus == eAssetStatus_Loaded; }));
    EXPECT_EQ(Info(3, 3).dataSize, 3000u);
    manager.UnLoad(3, 2);
    manager.UnLoad(3, 3);
}

TEST_F(AudioAssetManagerTest, ASlotThatLastHeldAFileIsFoundByNameAndUsedAgainWithoutARead) {
    void* buffer = heap.Alloc(3 * 4096, "swap", 0, 32, 0);
    const int32_t bank = manager.CreateSwapBank(buffer, 0, 4096, 3, true);
    ASSERT_EQ(bank, 0);
    EXPECT_EQ(manager.FindFreeSlot(bank, eSearchDirection_Backwards, nullptr), 2);
    ASSERT_TRUE(manager.AsyncLoadToSwapSlot("data\\aam\\wind.abk", bank, 2, eAssetType_MIVOBank, 0));
    EXPECT_EQ(manager.FindFreeSlot(bank, eSearchDirection_Backwards, nullptr), 1);
    ASSERT_TRUE(UpdateUntil([&] { return manager.AsyncToSwapSlotStatus(bank, 2) == eAssetStatus_Loaded; }));
    const tAudioAssetInfo& slot = Info(AudioAssetManager::kFirstSwapRow + bank, 2);
    EXPECT_TRUE(slot.resolved);
    EXPECT_EQ(slot.pData, static_cast<uint8_t*>(buffer) + 2 * 4096) << "read into the slot's memory";
    EXPECT_TRUE(slot.preAllocated);

    manager.UnloadFromSwapSlot(bank, 2, false);
    EXPECT_TRUE(manager.AllSwapSlotsUnloaded(bank));
    EXPECT_TRUE(slot.resolved) << "the contents stay added, for the same file again";
    EXPECT_EQ(manager.FindFreeSlot(bank, eSearchDirection_Forwards, "data\\aam\\wind.abk"), 2) << "even with slot 0 free";
    EXPECT_EQ(manager.FindFreeSlot(bank, eSearchDirection_Forwards, nullptr), 0);
    ASSERT_TRUE(manager.AsyncLoadToSwapSlot("data\\aam\\wind.abk", bank, 2, eAssetType_MIVOBank, 0));
    EXPECT_EQ(manager.AsyncToSwapSlotStatus(bank, 2), eAssetStatus_Loaded) << "at once";
    EXPECT_EQ(manager.NumQueuedLoads(), 0) << "without a read";

    // Another file into that slot: the old contents are removed before the read lands on them.
    manager.UnloadFromSwapSlot(bank, 2, false);
    ASSERT_TRUE(manager.AsyncLoadToSwapSlot("data\\aam\\three.abk", bank, 2, eAssetType_MIVOBank, 0));
    ASSERT_TRUE(UpdateUntil([&] { return manager.AsyncToSwapSlotStatus(bank, 2) == eAssetStatus_Loaded; }));
    EXPECT_STREQ(slot.filename, "data\\aam\\three.abk");
    manager.UnloadAllSwapSlots(bank);
    manager.FreeSwapBank(bank);
    ASSERT_TRUE(UpdateUntil([&] { return manager.GetSwapBank(bank)->status == eSwapBankStatus_Empty; }));
}

TEST_F(AudioAssetManagerTest, FreeingASwapBankWhoseSlotIsStillBeingRemovedWaitsForAnUpdate) {
    void* buffer = heap.Alloc(2 * 4096, "swap", 0, 32, 0);
    const int32_t bank = manager.CreateSwapBank(buffer, 0, 4096, 2, true);
    ASSERT_TRUE(manager.AsyncLoadToSwapSlot("data\\aam\\wind.abk", bank, 0, eAssetType_MIVOBank, 0));
    ASSERT_TRUE(UpdateUntil([&] { return manager.AsyncToSwapSlotStatus(bank, 0) == eAssetStatus_Loaded; }));
    manager.UnloadAllSwapSlots(bank);
    EXPECT_EQ(manager.AsyncToSwapSlotStatus(bank, 0), eAssetStatus_Unloading);
    const int live = heap.live.load();
    manager.FreeSwapBank(bank);
    EXPECT_EQ(manager.GetSwapBank(bank)->status, eSwapBankStatus_Used) << "its bank is still in the runtime";
    EXPECT_EQ(heap.live.load(), live);
    Frames(4);
    manager.Update();
    EXPECT_EQ(manager.GetSwapBank(bank)->status, eSwapBankStatus_Empty);
    EXPECT_EQ(heap.live.load(), live - 1) << "the buffer went with it";
}

TEST_F(AudioAssetManagerTest, WhatCallersGetWrongIsRefusedAndWritesNothing) {
    struct Case {
        const char* what;
        const char* name;
        int32_t bank, sound;
        eAssetType type;
    };
    const Case cases[] = {
        {"bank 37", "data\\aam\\one.abk", 37, 0, eAssetType_MIVOBank},
        {"bank -1", "data\\aam\\one.abk", -1, 0, eAssetType_MIVOBank},
        {"sound 36", "data\\aam\\one.abk", 0, 36, eAssetType_MIVOBank},
        {"a swap bank's row", "data\\aam\\one.abk", 33, 0, eAssetType_MIVOBank},
        {"a stream bank without .abk", "data\\aam\\table.dat", 0, 1, eAssetType_MIVOStream},
        {"a path leaving the disc", "..\\one.abk", 0, 1, eAssetType_MIVOBank},
        {"no file", "data\\aam\\missing.abk", 0, 1, eAssetType_MIVOBank},
        {"a bank the runtime refuses", "data\\aam\\bad.abk", 0, 1, eAssetType_MIVOBank},
        {"no type", "data\\aam\\one.abk", 0, 1, eAssetType_Max},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.SyncLoad(c.name, c.bank, c.sound, c.type, 0, 1), nullptr) << c.what;
        EXPECT_EQ(heap.live.load(), base) << c.what;
        if (const tAudioAssetInfo* a = manager.GetAssetInfo(c.bank, c.sound)) { EXPECT_EQ(a->assetStatus, eAssetStatus_Empty) << c.what; }
    }
    EXPECT_EQ(manager.GetAssetInfo(37, 0), nullptr);

    // The queue holds 40 background loads.
    for (int32_t i = 0; i < AudioAssetManager::kNumAsyncRecords; ++i)
        EXPECT_TRUE(manager.AsyncLoad("data\\aam\\other.dat", 4 + i / 36, i % 36, eAssetType_Data, 0)) << i;
    EXPECT_FALSE(manager.AsyncLoad("data\\aam\\other.dat", 10, 0, eAssetType_Data, 0)) << "a 41st";
    EXPECT_EQ(Info(10, 0).assetStatus, eAssetStatus_Empty);
    EXPECT_FALSE(manager.AsyncLoad("data\\aam\\other.dat", 4, 0, eAssetType_Data, 0)) << "a slot already loading";

    // Five swap banks; slots inside their bank.
    std::vector<void*> buffers;
    for (int32_t k = 0; k < AudioAssetManager::kNumSwapBanks; ++k) {
        buffers.push_back(heap.Alloc(1024, "swap", 0, 32, 0));
        EXPECT_EQ(manager.CreateSwapBank(buffers.back(), 0, 512, 2, true), k);
    }
    void* sixth = heap.Alloc(1024, "swap", 0, 32, 0);
    EXPECT_EQ(manager.CreateSwapBank(sixth, 0, 512, 2, true), -1);
    heap.Free(sixth, 0);
    EXPECT_EQ(manager.CreateSwapBank(buffers[0], 0, 512, 6, false), -1) << "six slots";
    EXPECT_FALSE(manager.AsyncLoadToSwapSlot("data\\aam\\wind.abk", 0, 2, eAssetType_MIVOBank, 0)) << "slot 2 of two";
    EXPECT_FALSE(manager.AsyncLoadToSwapSlot("data\\aam\\wind.abk", 5, 0, eAssetType_MIVOBank, 0)) << "swap bank 5";
    EXPECT_EQ(manager.FindFreeSlot(7, eSearchDirection_Forwards, nullptr), -1);

    ASSERT_TRUE(UpdateUntil([&] { return manager.NumQueuedLoads() == 0 && manager.GetAsyncStatus() == eAsyncStatus_Idle; }));
    for (int32_t i = 0; i < AudioAssetManager::kNumAsyncRecords; ++i) manager.UnLoad(4 + i / 36, i % 36);
    for (int32_t k = 0; k < AudioAssetManager::kNumSwapBanks; ++k) manager.FreeSwapBank(k);
}

TEST_F(AudioAssetManagerTest, ALoadOfAnAssetStillBeingRemovedLeavesTheOldRemovalToFreeOnlyItsOwn) {
    void* old = manager.SyncLoad("data\\aam\\one.abk", 0, 9, eAssetType_MIVOBank, 0, 1);
    ASSERT_NE(old, nullptr);
    manager.UnLoad(0, 9);
    ASSERT_EQ(Info(0, 9).assetStatus, eAssetStatus_Unloading);
    void* fresh = manager.SyncLoad("data\\aam\\one.abk", 0, 9, eAssetType_MIVOBank, 0, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Info(0, 9).assetStatus, eAssetStatus_Loaded);
    Frames(4);
    manager.Update();
    EXPECT_EQ(Info(0, 9).assetStatus, eAssetStatus_Loaded) << "the old removal freed the old memory only";
    EXPECT_EQ(Info(0, 9).pData, fresh);
    EXPECT_TRUE(Info(0, 9).resolved);
    manager.UnLoad(0, 9);
}

}  // namespace
