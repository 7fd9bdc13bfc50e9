// The ambient emitter system over emitter data files our writer puts on a test disc and a swap
// bank whose slots the audio asset manager fills with small module banks in the background (the
// audio core runs, so the banks are added to and removed from the module runtime). A test game
// answers the content hooks from tables and hands out numbered stand-ins for sound states.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "PatchTestSupport.h"
#include "audioassetmanager/AudioAssetManager.h"
#include "audiocore/AudioCore.h"
#include "dizov/FileLoader.h"
#include "emittersystem/EmitterSystem.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "thread/ThreadTypes.h"
#include "tools/audio/EmsWriter.h"
#include "tools/audio/MivoAssembler.h"

namespace {

using namespace Vyk::Audio;

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Discard(const int16_t*, uint32_t, void*) {}

std::vector<uint8_t> Ems(const std::string& text) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(corvalo::tools::audio::BuildEms(text, &out, &error)) << error;
    return out;
}

// Keys of the test game: 0x10.. module-bank volumes (bank "k<key>.abk"), 0x20.. ambiences (no
// bank), 0x30 a key without a valid emitter; environments 0x100 (two random emitters 0x11 and
// 0x12) and 0x200 (none).
constexpr uint64_t kWind = 0x10, kRiver = 0x11, kBirds = 0x12, kInvalid = 0x30, kTown = 0x100;

bool WriteFiles() {
    const corvalo::tools::audio::Assembled bank = corvalo::tools::audio::BuildMivoBank(
        "interface class C 0x10 0x20\nmodule M class=C max=1\n  released classdestructor\n"
        "  n counter low=0 high=9 step=1 advance=1 override=-1\n  done destroy\n  route released -> done.triggered\nend\n",
        [](const std::string&, std::vector<uint8_t>*) { return false; });
    if (!bank.error.empty()) return false;
    for (uint64_t key : {kWind, kRiver, kBirds}) corvalo::test::WriteDiscFile("core/data/ems/k" + std::to_string(key) + ".abk", bank.image);
    corvalo::test::WriteDiscFile("core/data/ems/big.abk", std::vector<uint8_t>(4096, 0));
    // Two overlapping wind spheres, an ambience with an inner radius, a volume of a state bit, a
    // key-0 volume, an ellipsoid and an invalid key.
    corvalo::test::WriteDiscFile("core/data/ems/level.ems",
                                 Ems("sphere id=1 pos=0,0,0 radius=10 key=0x10\n"
                                     "sphere id=2 pos=4,0,0 radius=10 key=0x10\n"
                                     "sphere id=3 pos=100,0,0 radius=8 inner=0.5 key=0x20\n"
                                     "sphere id=4 pos=200,0,0 radius=5 states=2 key=0x20\n"
                                     "sphere id=5 pos=300,0,0 radius=5 key=0\n"
                                     "ellipsoid id=6 pos=400,0,0 size=10,2,4 forward=1,0,0 key=0x20\n"
                                     "sphere id=7 pos=500,0,0 radius=5 key=0x30\n"));
    // An ambience 1500 m out along x, in a world 4000 m across.
    corvalo::test::WriteDiscFile("core/data/ems/far.ems", Ems("sphere id=8 pos=1500,0,0 radius=10 key=0x20\n"));
    std::vector<uint8_t> wrongCount = Ems("sphere pos=0,0,0 radius=1 key=0x20\n");
    wrongCount[3] = 2;  // two volumes in the bytes of one
    corvalo::test::WriteDiscFile("core/data/ems/count.ems", wrongCount);
    std::string many;
    for (int i = 0; i < 513; ++i) many += "sphere id=" + std::to_string(i) + " pos=" + std::to_string(i * 3) + ",0,0 radius=1 key=0x20\n";
    corvalo::test::WriteDiscFile("core/data/ems/many.ems", Ems(many));
    std::vector<uint8_t> nan = Ems("sphere pos=0,0,0 radius=1 key=0x20\nsphere pos=0,0,0 radius=-1 key=0x20\nsphere pos=5,0,0 radius=1 key=0x20\n");
    nan[4 + 20] = 0x7F, nan[4 + 21] = 0xC0, nan[4 + 22] = 0, nan[4 + 23] = 0;  // the first record's size NaN
    corvalo::test::WriteDiscFile("core/data/ems/nan.ems", nan);
    return true;
}

class TestEmitters : public EmitterSystem {
public:
    using EmitterSystem::EmitterSystem;
    ~TestEmitters() override {
        if (IsInGamePlay()) ExitGamePlay();
    }
    eVolumeType GetVolumeType(uint64_t key) override { return key >= 0x20 && key < 0x30 ? eVolumeType_Ambiance : eVolumeType_MIVO; }
    int32_t GetNumEmitters(uint64_t environment) override { return environment == kTown ? 2 : 0; }
    uint64_t GetRandomEmitterKey(uint64_t, int32_t index) override { return index == 0 ? kRiver : kBirds; }
    int32_t GetEmitterWeight(uint64_t, int32_t index) override { return weights[index]; }
    bool GetEmitterFilename(uint64_t key, char* buffer, uint32_t size) override {
        const int n = key == kInvalid ? -1 : std::snprintf(buffer, size, "data\\ems\\%s.abk", bigBanks ? "big" : ("k" + std::to_string(key)).c_str());
        return n > 0 && uint32_t(n) < size;
    }
    float ChooseTimeForNextRandomEmitter(uint64_t) override { return 0.5f; }
    void PlayEmitter(tEmitterStatus& status) override {
        status.pState = NewState();
        played.push_back(status.key);
    }
    bool EmitterIsValid(uint64_t key) override { return key != kInvalid; }
    void PlayVolume(tEmitterVolumeStatus& status) override { status.pState = NewState(); }
    void UpdateVolume(tEmitterVolumeStatus&) override { ++volumeUpdates; }
    uint64_t GetEmitterKey() override { return environment; }
    bool IsStateAttached(const CSTATE_Base* state) override { return attached.count(state) != 0; }
    void DetachState(CSTATE_Base* state) override { attached.erase(state); }
    CSTATE_Base* NewState() {
        CSTATE_Base* state = reinterpret_cast<CSTATE_Base*>(uintptr_t(++states * 16));
        attached.insert(state);
        return state;
    }

    uint64_t environment = 0;
    int32_t weights[2] = {10, 10};
    bool bigBanks = false;
    std::vector<uint64_t> played;
    std::set<const CSTATE_Base*> attached;
    uintptr_t states = 0;
    int volumeUpdates = 0;
};

class EmitterSystemTest : public ::testing::Test {
protected:
    static constexpr int32_t kSlot = 1024;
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
        swap = static_cast<uint8_t*>(AudioCore::GetAudioAllocator()->Alloc(5 * kSlot, "swap", 0, 32, 0));
        ASSERT_NE(swap, nullptr);
        emitters = new TestEmitters(swap, 5 * kSlot, 0, kSlot, manager, *manager.mFileLoader, *AudioCore::GetAudioAllocator());
        ASSERT_GE(emitters->GetSwapBank(), 0);
        EXPECT_EQ(EmitterSystem::gEmitterSystem, emitters);
    }
    void TearDown() override {
        delete emitters;
        emitters = nullptr;
        EXPECT_EQ(EmitterSystem::gEmitterSystem, nullptr);
        UpdateUntil([&] { return manager.NumPendingRemovals() == 0 && manager.GetSwapBank(0)->status == eSwapBankStatus_Empty; });
        manager.ForceBanksUnload();
        Frames(8);
        AudioCore::GetAudioAllocator()->Free(swap, 0);
        AudioCore::ShutDownAudioCore();
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
    }
    // Game frames (asset manager and emitters, the listener at `at`) until `done`, bounded.
    template <class F> bool UpdateUntil(F done, const float* at = nullptr) {
        const float origin[3] = {0, 0, 0};
        for (int i = 0; i < 20000 && !done(); ++i) {
            manager.Update();
            if (emitters) emitters->Update(1.0f / 30.0f, at ? at : origin);
            Frames(1);
            Qe::Thread::ThreadSleep(1);
        }
        return done();
    }
    void Enter(const char* file = "data\\ems\\level.ems") {
        const float zero[3] = {0, 0, 0};
        const char* files[1] = {file};
        emitters->EnableEmitterSwap(true);
        emitters->EnterGamePlay(zero, zero, files, 1);
    }
    void At(float x, float y = 0.0f, float z = 0.0f) {
        const float p[3] = {x, y, z};
        manager.Update();
        emitters->Update(1.0f / 30.0f, p);
    }
    const tEmitterVolumeStatus* StatusOf(uint32_t identifier) const {
        for (uint32_t i = 0; i < emitters->GetNumVolumeStatus(); ++i)
            if (uint32_t(emitters->GetVolumeStatus(i).pVolume->identifier) == identifier) return &emitters->GetVolumeStatus(i);
        return nullptr;
    }
    corvalo::test::ConsoleCountingAllocator heap;
    AudioAssetManager manager;
    uint8_t* swap = nullptr;
    TestEmitters* emitters = nullptr;
};

TEST(EmitterSystemMath, DistanceToVolumeCurves) {
    const struct {
        int32_t type;
        float d, level;
    } cases[] = {{0, 0.5f, 0.25f}, {1, 0.5f, 0.75f}, {2, 0.5f, 0.125f}, {3, 0.5f, 0.875f}, {4, 0.25f, 0.75f}, {5, 0.5f, 0.25f},
                 {6, 0.5f, 0.75f}, {7, 0.5f, 0.125f}, {8, 0.5f, 0.875f}, {9, 0.3f, 0.3f},   {10, 0.5f, 1.0f}, {-1, 0.5f, 1.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(EmitterSystem::ConvertDistanceToVolume(c.d, c.type), c.level) << "type " << c.type;
}

TEST(EmitterSystemMath, SpheresAndEllipsoids) {
    auto volume = [](float s0, float s1, float s2, float fx, float fy, float fz) {
        tEmitterVolume v{};
        v.size[0] = s0, v.size[1] = s1, v.size[2] = s2;
        v.orientation[0] = fx, v.orientation[1] = fy, v.orientation[2] = fz;
        return v;
    };
    const struct {
        const char* what;
        tEmitterVolume v;
        float at[3];
        float d;  // negative: outside
    } cases[] = {
        {"sphere, half way", volume(4, 4, 4, 0, 0, 1), {0, 2, 0}, 0.5f},
        {"sphere, at the edge is outside", volume(4, 4, 4, 0, 0, 1), {4, 0, 0}, -1.0f},
        {"ellipsoid along forward", volume(10, 2, 4, 1, 0, 0), {5, 0, 0}, 0.5f},
        {"ellipsoid along up", volume(10, 2, 4, 1, 0, 0), {0, 1, 0}, 0.5f},
        {"ellipsoid along the side", volume(10, 2, 4, 1, 0, 0), {0, 0, 2}, 0.5f},
        {"ellipsoid: past the up radius", volume(10, 2, 4, 1, 0, 0), {0, 3, 0}, -1.0f},
        {"forward along up: a sphere of the first size", volume(10, 2, 4, 0, 1, 0), {0, 5, 0}, 0.5f},
        {"forward of no length: a sphere of the first size", volume(10, 2, 4, 0, 0, 0), {0, 0, 5}, 0.5f},
        {"a size of 0 adds nothing along its axis", volume(10, 0, 4, 1, 0, 0), {5, 7, 0}, 0.5f},
    };
    for (const auto& c : cases) {
        const float d = EmitterSystem::DistanceInVolume(c.v, c.at);
        if (c.d < 0.0f) EXPECT_LT(d, 0.0f) << c.what;
        else EXPECT_NEAR(d, c.d, 1e-5f) << c.what;
    }
}

TEST_F(EmitterSystemTest, DataFilesAreCheckedAndAnEmptyBoxIsTwoThousandWide) {
    const float zero[3] = {0, 0, 0};
    const char* files[11] = {"data\\ems\\count.ems", "data\\ems\\nan.ems", "data\\ems\\missing.ems", "data\\ems\\many.ems"};
    for (int i = 4; i < 11; ++i) files[i] = "data\\ems\\missing.ems";
    emitters->EnterGamePlay(zero, zero, files, 11);
    EXPECT_EQ(emitters->GetNumFiles(), 10) << "an 11th file is refused";
    EXPECT_NEAR(emitters->GetVolumeTree().GetBoundingBox().m_max.x - emitters->GetVolumeTree().GetBoundingBox().m_min.x,
                2000.0f, 1e-3f);
    // count.ems is refused whole; nan.ems keeps its one good volume; many.ems fills the rest.
    EXPECT_EQ(emitters->GetNumVolumes(), 512u) << "1 of nan.ems and 511 of many.ems: the 513th volume is dropped";
    emitters->ExitGamePlay();
    EXPECT_EQ(emitters->GetNumVolumes(), 0u);
    EXPECT_FALSE(emitters->IsInGamePlay());
}

// The loaded world's box holds the volume tree: a level larger than the 2000 m the tree takes
// without one hears its far emitters, and so does a volume past the tree's box (the tree keeps
// it at its top).
TEST_F(EmitterSystemTest, AnEmitter1500MetresOutInA4000MetreWorldIsHeard) {
    const struct {
        const char* what;
        float lo[3], hi[3];
    } cases[] = {
        {"the world's box", {-2000, -50, -2000}, {2000, 50, 2000}},
        {"a world reaching only past it on x", {-100, -50, -100}, {1600, 50, 100}},
        {"no box: 2000 m about the origin", {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const char* files[1] = {"data\\ems\\far.ems"};
        emitters->EnableEmitterSwap(true);
        emitters->EnterGamePlay(c.lo, c.hi, files, 1);
        ASSERT_EQ(emitters->GetNumVolumes(), 1u) << c.what;
        At(1500 + 2.0f);
        const tEmitterVolumeStatus* status = StatusOf(8);
        EXPECT_TRUE(status && status->pState) << c.what << ": heard";
        if (status) { EXPECT_NEAR(status->distance, 0.2f, 1e-4f) << c.what; }
        emitters->ExitGamePlay();
    }
}

TEST_F(EmitterSystemTest, InnerRadiusStatesAndKeyZero) {
    Enter();
    At(100 + 4.0f);  // half the radius of an inner radius of 0.5
    ASSERT_NE(StatusOf(3), nullptr);
    EXPECT_FLOAT_EQ(StatusOf(3)->distance, 0.0f);
    EXPECT_FLOAT_EQ(StatusOf(3)->distanceNoInner, 0.5f);
    EXPECT_NE(StatusOf(3)->pState, nullptr) << "an ambience plays without a bank";
    At(100 + 6.0f);
    EXPECT_FLOAT_EQ(StatusOf(3)->distance, 0.5f) << "0.75 of the radius";
    EXPECT_EQ(emitters->volumeUpdates, 1);
    At(200);
    EXPECT_EQ(StatusOf(4), nullptr) << "its state bit is not set";
    EXPECT_EQ(emitters->attached.size(), 0u) << "leaving the ambience detached its state";
    emitters->AddGameState(2 | 8);
    At(200);
    EXPECT_NE(StatusOf(4), nullptr);
    emitters->RemoveGameState(2);
    At(200);
    EXPECT_EQ(StatusOf(4), nullptr);
    At(300);
    EXPECT_EQ(emitters->GetNumVolumeStatus(), 0u) << "a key of 0 does nothing";
    At(405);
    ASSERT_NE(StatusOf(6), nullptr);
    EXPECT_NEAR(StatusOf(6)->distance, 0.5f, 1e-5f) << "the ellipsoid";
    At(500);
    EXPECT_EQ(emitters->GetNumVolumeStatus(), 0u) << "an invalid emitter loads nothing";
    emitters->ExitGamePlay();
}

TEST_F(EmitterSystemTest, TwoVolumesOfOneKeyShareASlotAndLeavingBothUnloadsItOnceLoaded) {
    Enter();
    const float both[3] = {2, 0, 0};
    At(2);
    ASSERT_EQ(emitters->GetNumVolumeStatus(), 2u);
    const int32_t slot = StatusOf(1)->slot;
    EXPECT_GE(slot, 0);
    EXPECT_EQ(StatusOf(2)->slot, slot) << "one slot for one key";
    ASSERT_TRUE(UpdateUntil([&] { return StatusOf(1)->pState != nullptr && StatusOf(2)->pState != nullptr; }, both)) << "both play once loaded";
    At(-7);  // in the first only
    ASSERT_NE(StatusOf(1), nullptr);
    EXPECT_EQ(StatusOf(2), nullptr);
    EXPECT_EQ(manager.AsyncToSwapSlotStatus(emitters->GetSwapBank(), slot), eAssetStatus_Loaded) << "the slot stays";
    At(-50);
    ASSERT_EQ(emitters->GetNumVolumeStatus(), 1u) << "the last one waits for its unload";
    EXPECT_EQ(emitters->GetVolumeStatus(0).loadStatus, eEmitterLoadStatus_Unloading);
    const float away[3] = {-50, 0, 0};
    ASSERT_TRUE(UpdateUntil([&] { return emitters->GetNumVolumeStatus() == 0; }, away));
    EXPECT_TRUE(emitters->attached.empty()) << "every state detached";
    emitters->ExitGamePlay();
}

TEST_F(EmitterSystemTest, LeavingAVolumeWhoseBankStillLoadsKeepsItUnloadingUntilTheUnloadIsDone) {
    Enter();
    At(-5);
    ASSERT_NE(StatusOf(1), nullptr);
    EXPECT_NE(manager.AsyncToSwapSlotStatus(emitters->GetSwapBank(), StatusOf(1)->slot), eAssetStatus_Loaded) << "still loading";
    At(-50);
    ASSERT_EQ(emitters->GetNumVolumeStatus(), 1u);
    EXPECT_EQ(emitters->GetVolumeStatus(0).loadStatus, eEmitterLoadStatus_Unloading);
    EXPECT_EQ(emitters->GetVolumeStatus(0).pState, nullptr) << "it never played";
    const float away[3] = {-50, 0, 0};
    ASSERT_TRUE(UpdateUntil([&] { return emitters->GetNumVolumeStatus() == 0; }, away)) << "dropped once the slot is empty";
    emitters->ExitGamePlay();
}

TEST_F(EmitterSystemTest, ABankLargerThanItsSlotIsRefusedAndNeverPlays) {
    emitters->bigBanks = true;
    Enter();
    const float at[3] = {-5, 0, 0};
    for (int i = 0; i < 200; ++i) manager.Update(), emitters->Update(1.0f / 30.0f, at), Frames(1);
    for (uint32_t i = 0; i < emitters->GetNumVolumeStatus(); ++i) EXPECT_EQ(emitters->GetVolumeStatus(i).pState, nullptr);
    emitters->ExitGamePlay();
}

TEST_F(EmitterSystemTest, RandomEmittersLoadTwoAtMostAndTheOldestPlaysFirst) {
    Enter();
    At(1000);
    EXPECT_EQ(emitters->GetNumRandomEmitters(), 0u) << "no environment, nothing random";
    const float far[3] = {1000, 0, 0};
    for (int i = 0; i < 30; ++i) manager.Update(), emitters->Update(1.0f / 30.0f, far);
    EXPECT_TRUE(emitters->played.empty());

    emitters->environment = kTown;
    At(1000);
    ASSERT_EQ(emitters->GetNumRandomEmitters(), 2u);
    EXPECT_EQ(emitters->GetNumRandomTriggersLoaded(), 1) << "one load a frame";
    const uint64_t first = emitters->GetRandomEmitter(0).loadStatus == eEmitterLoadStatus_Loaded ? kRiver : kBirds;
    At(1000);
    EXPECT_EQ(emitters->GetNumRandomTriggersLoaded(), 2);
    ASSERT_TRUE(UpdateUntil([&] { return !emitters->played.empty(); }, far));
    EXPECT_EQ(emitters->played[0], first) << "the one loaded earlier has the higher tick";
    emitters->attached.clear();  // its sound ended
    ASSERT_TRUE(UpdateUntil([&] { return emitters->played.size() >= 2; }, far));
    EXPECT_NE(emitters->played[1], first) << "then the other";

    emitters->attached.clear();  // the second's sound ended too
    emitters->environment = 0;
    At(1000);
    EXPECT_EQ(emitters->GetCurrentEmitterKey(), 0u);
    ASSERT_TRUE(UpdateUntil([&] { return emitters->GetNumRandomEmitters() == 0; }, far)) << "all dropped once unloaded";
    EXPECT_EQ(emitters->GetNumRandomTriggersLoaded(), 0);
    emitters->ExitGamePlay();
}

TEST_F(EmitterSystemTest, SwitchingTheSwapOffGoesThroughUnloadingAndUnresolving) {
    Enter();
    EXPECT_EQ(emitters->GetSwapStatus(), eEmitterSwapStatus_Enabled);
    emitters->EnableEmitterSwap(false);
    EXPECT_EQ(emitters->GetSwapStatus(), eEmitterSwapStatus_Unloading);
    EXPECT_TRUE(UpdateUntil([&] { return emitters->GetSwapStatus() == eEmitterSwapStatus_Disabled; }));
    const float at[3] = {-5, 0, 0};
    At(-5);
    EXPECT_EQ(StatusOf(1), nullptr) << "no bank volume while the swap is off";
    (void)at;
    emitters->ExitGamePlay();
}

}  // namespace
