// The game sound's front door over the demo disc's sound files (written onto a test disc by our
// own writers from the disc's sources): the interface files and the mix map at its start, the
// global bank and the front end's banks in their asset slots, its chiming class instance, and a
// front-end exit whose banks go once the runtime has let them go, the front end silent.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "PatchTestSupport.h"
#include "tests/support/AudioBands.h"
#include "SoundTestTypes.h"
#include "audiocore/AudioCore.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "code/audio/Reverb.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataSys.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
#include "code/audio/Music/MusicVoices.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "platform/ax/AXHost.h"
#include "platform/os/Host.h"
#include "tools/audio/MivoAssembler.h"
#include "tools/audio/MxbWriter.h"

namespace {

namespace fs = std::filesystem;
using Vyk::Audio::AudioCore;
using Vyk::Audio::AudioSystem;

[[maybe_unused]] ::testing::Environment* const gDiscEnvironment =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// The right channel of what the output played, in full scale.
std::vector<double> gRight, gLeft;
void Collect(const int16_t* samples, uint32_t frames, void*) {
    for (uint32_t i = 0; i < frames; ++i) gRight.push_back(samples[2 * i + 1] / 32768.0), gLeft.push_back(samples[2 * i] / 32768.0);
}

// Output frames of 3 ms on the virtual clock; the output thread runs the queued commands and the
// module ticks with its mix.
void Frames(int n) {
    for (int i = 0; i < n; ++i) platform::os::AdvanceClock(182250);
}

double Peak(size_t from) {
    double p = 0.0;
    for (size_t i = from; i < gRight.size(); ++i) p = std::max(p, std::fabs(gRight[i]));
    return p;
}

// The demo disc's interface files, banks and mix map, as mkdisc writes them, on the test disc.
bool WriteDemoSoundFiles() {
    namespace audio = corvalo::tools::audio;
    const fs::path from = corvalo::test::SourcePath("tools/disc/audio");
    for (const char* name : {"InGameSFX.csi", "CORVALO_FE.csi", "Common.abk", "fe.abk", "Fe_common.abk", "Fe_pause.abk",
                             "Fe_in_game.abk", "All_coll_test.abk", "all_vyk_sfx_test.abk", "all_vyk_test.abk", "NIS.abk"}) {
        const bool csi = std::string(name).ends_with(".csi");
        // The interface sources are generated with the game's bindings.
        const std::string text =
            corvalo::test::ReadSource((csi ? fs::path(CORVALO_INTERFACE_SOURCES) : from) / (std::string(name) + ".txt"));
        const audio::Assembled a = csi ? audio::BuildCsi(text)
                                       : audio::BuildMivoBank(text, [&](const std::string& path, std::vector<uint8_t>* out) {
                                             return audio::LoadBankSample(from.string(), path, out);
                                         });
        if (!a.error.empty() || a.image.empty()) return false;
        corvalo::test::WriteDiscFile(std::string("core/data/audio/MIVO/") + name, a.image);
    }
    // The crowds' builds of two common banks, from the plain ones' source; the third is left off
    // the disc, so that a missing bank shows.
    for (const char* name : {"all_coll_opt.abk", "all_vyk_sfx_test_opt.abk"}) {
        const audio::Assembled a = audio::BuildMivoBank(corvalo::test::ReadSource(from / "All_coll_test.abk.txt"),
                                                        [&](const std::string& path, std::vector<uint8_t>* out) {
                                                            return audio::LoadBankSample(from.string(), path, out);
                                                        });
        if (!a.error.empty() || a.image.empty()) return false;
        corvalo::test::WriteDiscFile(std::string("core/data/audio/MIVO/") + name, a.image);
    }
    // The front end's sound maps, as the disc carries them.
    for (const char* name : {"fe_single_map.txt", "fe_persistent_map.txt"})
        corvalo::test::WriteDiscFile(std::string("core/data/audio/fe/") + name,
                                     corvalo::test::ReadSource(corvalo::test::SourcePath("tools/disc/data/audio/fe") / fs::path(name)));
    std::vector<uint8_t> map;
    std::string error;
    if (!audio::BuildMxb(corvalo::test::ReadSource(from / "MixMapVYK.mxb.txt"), map, error)) return false;
    corvalo::test::WriteDiscFile("core/data/audio/MixMapVYK.mxb", map);
    return true;
}

constexpr int kInterfaceFiles = 2;

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool written = WriteDemoSoundFiles();
        ASSERT_TRUE(written);
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        gRight.clear();
        gLeft.clear();
        platform::ax::SetOutputSink(&Collect, nullptr);
        AudioCore::SetBaseAllocator(&heap);
        AudioCore::InitializeAudioCore(Vyk::Audio::GetGameSamplePlayerFactory());
        ASSERT_TRUE(AudioCore::IsOutputEnabled());
        assets = dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::Create(dizov::kMemCategory_Audio);
        ASSERT_NE(assets, nullptr);
        assets->mFileLoader = dizov::FileLoaderHolder::Get();
        assets->mAllocator = AudioCore::GetAudioAllocator();
    }
    void TearDown() override {
        dizov::SingletonHolder<Vyk::Audio::AudioAssetManager>::Destroy();
        AudioCore::ShutDownAudioCore();
        AudioCore::SetBaseAllocator(nullptr);
        platform::ax::SetOutputSink(nullptr, nullptr);
        // The interface files stay loaded for the process's life: the broker's handles point into
        // them. Every bank, instance and the mix map's file went back.
        EXPECT_EQ(heap.live.load(), kInterfaceFiles);
    }
    // The asset slots the audio system's banks take: the global bank, then the front end's.
    uint32_t LoadedBanks() const {
        uint32_t n = 0;
        for (int32_t sound : {0, 4, 5, 7}) {
            const Vyk::Audio::tAudioAssetInfo* a = assets->GetAssetInfo(0, sound);
            n += a->assetStatus == Vyk::Audio::eAssetStatus_Loaded && a->resolved;
        }
        return n;
    }
    corvalo::test::ConsoleCountingAllocator heap;
    Vyk::Audio::AudioAssetManager* assets = nullptr;
};

TEST_F(AudioSystemTest, TheFrontEndChimesFromItsAssetSlotsAndIsSilentOnceItsBanksHaveGone) {
    {
        AudioSystem audio;
        audio.Initialize();
        EXPECT_TRUE(audio.HasMixMapFile());
        EXPECT_TRUE(audio.IsMapReady()) << "the demo disc's mix map is built";
        audio.LoadGlobalData();
        EXPECT_EQ(LoadedBanks(), 1u) << "Common.abk in (0, 0)";
        EXPECT_EQ(assets->GetAssetInfo(0, 0)->assetType, Vyk::Audio::eAssetType_MIVOBank);
        audio.EnterFE();
        EXPECT_EQ(LoadedBanks(), 4u) << "(0, 4), (0, 5) and (0, 7) too";
        EXPECT_STREQ(assets->GetAssetInfo(0, 4)->filename, "data\\audio/MIVO/fe.abk");
        EXPECT_TRUE(audio.IsStartUpSoundPlaying());

        for (int f = 0; f < 20; ++f) Frames(5), audio.UpdateFE(0.016f);  // 0.3 s of front end
        EXPECT_NEAR(Peak(0), 0.5, 0.06) << "the chime at the sample's half scale";

        audio.ExitFE();
        EXPECT_FALSE(audio.IsStartUpSoundPlaying());
        EXPECT_EQ(LoadedBanks(), 1u);
        EXPECT_EQ(assets->NumPendingRemovals(), 3) << "no command pass has let the banks go yet";
        EXPECT_EQ(assets->GetAssetInfo(0, 4)->assetStatus, Vyk::Audio::eAssetStatus_Unloading) << "so their memory is held";
        const int held = heap.live.load();
        Frames(4);
        audio.UpdateFE(0.016f);
        EXPECT_EQ(assets->NumPendingRemovals(), 0) << "the update after the pass finished them";
        EXPECT_EQ(heap.live.load(), held - 3) << "the three banks' memory";
        const size_t after = gRight.size();
        Frames(40);
        EXPECT_LT(Peak(after), 0.001) << "the front end is silent once it has gone";

        audio.EnterFE();
        EXPECT_EQ(LoadedBanks(), 4u) << "a second visit loads the banks again";
        EXPECT_TRUE(audio.IsStartUpSoundPlaying());
        audio.ExitFE();
        audio.UnloadGlobalData();
        EXPECT_EQ(LoadedBanks(), 0u);
        audio.Shutdown();
        EXPECT_FALSE(audio.HasMixMapFile());
        EXPECT_FALSE(audio.IsMapReady());
        audio.LoadGlobalData();
        audio.EnterFE();  // left to the destructor
    }
    EXPECT_EQ(LoadedBanks(), 0u) << "the destructor unloads what is still loaded";
}

// The power at `hz` of 0.1 s from `from` (Goertzel).
double Power(size_t from, double hz) { return corvalo::test::Goertzel(gRight, from, 3200, 32000, hz); }

TEST_F(AudioSystemTest, TheGateSoundIsOneFeSingleAndA1320HertzChimeWithin60Milliseconds) {
    AudioSystem audio;
    audio.Initialize();
    ASSERT_EQ(audio.GetFESingleSoundMap()->GetNumSounds(), 16) << "the disc's one-shot map";
    ASSERT_EQ(audio.GetFEPersistentSoundMap()->GetNumSounds(), 2);
    audio.LoadGlobalData();
    audio.EnterFE();
    for (int f = 0; f < 25; ++f) Frames(5), audio.UpdateFE(0.016f);  // 0.375 s: the start-up chime is over
    const size_t before = gRight.size();
    ASSERT_LT(Peak(before - 3200), 0.01) << "quiet between two start-up chimes";
    audio.GetFESingleSoundMap()->play("ui_gate_pass");
    EXPECT_EQ(audio.GetFESingleSoundMap()->GetCreatedInstances(), 1u) << "one Fe_single with a module behind it";
    for (int f = 0; f < 30; ++f) Frames(1);
    size_t onset = 0;
    for (size_t i = before; i < gRight.size() && !onset; ++i)
        if (std::fabs(gRight[i]) > 0.05) onset = i;
    double leftPeak = 0.0;
    for (size_t i = before; i < gLeft.size(); ++i) leftPeak = std::max(leftPeak, std::fabs(gLeft[i]));
    ASSERT_NE(onset, 0u) << "the chime is heard; left peak " << leftPeak;
    EXPECT_LT(double(onset - before) / 32000.0, 0.060) << "within 60 ms of the call";
    for (int f = 0; f < 60; ++f) Frames(1);
    const size_t from = onset + 160;
    const double at = Power(from, 1320.0);
    EXPECT_GT(at, 10.0 * Power(from, 1315.0 - 60.0)) << "1320 Hz, not below";
    EXPECT_GT(at, 10.0 * Power(from, 1325.0 + 60.0)) << "1320 Hz, not above";
    EXPECT_GT(at, Power(from, 1315.0)) << "within 5 Hz";
    EXPECT_GT(at, Power(from, 1325.0));

    audio.GetFEPersistentSoundMap()->startPersistentSound("ui_x_sec_left_loop", 0, 0);
    EXPECT_TRUE(audio.GetFEPersistentSoundMap()->IsPlaying("ui_x_sec_left_loop"));
    EXPECT_EQ(audio.GetFEPersistentSoundMap()->GetCreatedInstances(), 1u);
    for (int f = 0; f < 40; ++f) Frames(1);
    audio.ExitFE();
    audio.Shutdown();
    EXPECT_EQ(audio.GetFEPersistentSoundMap()->GetPlayingCount(), 0) << "the loops end with the sound";
    audio.UnloadGlobalData();
}

// ---- the game's phases, its update and the mixer's call-backs, over a test main state ----

namespace sound = corvalo::test::sound;

constexpr int kMain = Vyk::Audio::eMM_MAIN;
constexpr sound::TestType kMaster = {{Vyk::Audio::SoundTypeId::Make(2, kMain), "master", nullptr, &sound::MakeTestSound<&kMaster>}, {-1}};
constexpr sound::TestType kPause = {{Vyk::Audio::SoundTypeId::Make(6, kMain), "pause", nullptr, &sound::MakeTestSound<&kPause>}, {-1}};
constexpr sound::CSTATE_Base::StateInfo kMainState = {kMain << 16, "main", &sound::CSTATE_Base::s_StateInfo,
                                                       &sound::MakeTestState<&kMainState>};

// The main manager makes its one state, with the master and pause objects, when it is set up.
class TestMainManager : public sound::CSTATEMGR_Base {
public:
    void Initialize(int32_t kind) override {
        CSTATEMGR_Base::Initialize(kind);
        if (sound::CSTATE_Base* s = CreateState(0)) s->Setup(0x44), s->Attach(this);
    }
};
constexpr sound::CSTATEMGR_Base::StateInfo kMainManager = {kMain, "main manager", &sound::MakeManager<TestMainManager>};

std::vector<std::string> gReports;
void CollectReport(std::string_view text, void*) { gReports.emplace_back(text); }
size_t Reports(const std::string& part) {
    size_t n = 0;
    for (const std::string& r : gReports) n += r.find(part) != std::string::npos;
    return n;
}

class AudioPhasesTest : public AudioSystemTest {
protected:
    void SetUp() override {
        AudioSystemTest::SetUp();
        sound::CSTATEMGR_Base::ClearRegistries();
        sound::CSTATEMGR_Base::RegisterSFX(&kMaster.info);
        sound::CSTATEMGR_Base::RegisterSFX(&kPause.info);
        sound::CSTATEMGR_Base::RegisterSTATE(&kMainState);
        sound::CSTATEMGR_Base::RegisterSTATEMANAGERS(&kMainManager);
        microphones = dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::Create(dizov::kMemCategory_Audio);
        dizov::SingletonHolder<Vyk::Audio::AudioNIS>::Create(dizov::kMemCategory_Audio);
        gReports.clear();
        platform::os::SetReportSink(&CollectReport, nullptr);
        savedLevel = Vyk::BE::GameBackEnd::sGameInfo.gameLevel;
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_London;
    }
    void TearDown() override {
        platform::os::SetReportSink(nullptr, nullptr);
        Vyk::BE::GameBackEnd::sGameInfo.gameLevel = savedLevel;
        dizov::SingletonHolder<Vyk::Audio::MicrophoneMan>::Destroy();
        dizov::SingletonHolder<Vyk::Audio::AudioNIS>::Destroy();
        sound::CSTATEMGR_Base::ClearRegistries();
        AudioSystemTest::TearDown();
    }
    const Vyk::Audio::tAudioAssetInfo& Slot(int32_t list, int32_t slot) const { return *assets->GetAssetInfo(list, slot); }
    bool Loaded(int32_t list, int32_t slot) const { return Slot(list, slot).assetStatus == Vyk::Audio::eAssetStatus_Loaded; }
    sound::TestSound* MainObject(AudioSystem& audio, int32_t number) {
        sound::CSTATEMGR_Base* main = audio.GetMainStateMgr();
        sound::CSTATE_Base* s = main ? main->GetStateObj(0) : nullptr;
        return s ? static_cast<sound::TestSound*>(s->GetSFXObject(number)) : nullptr;
    }
    Vyk::Audio::MicrophoneMan* microphones = nullptr;
    int32_t savedLevel = 0;
};

TEST_F(AudioPhasesTest, TheBankSlotsFollowEachPhaseAndTheCrowdsLevelTakesTheOptBuilds) {
    AudioSystem audio;
    audio.Initialize();
    audio.LoadGlobalData();
    audio.EnterFE();
    EXPECT_TRUE(audio.IsInFE());
    for (int32_t slot : {0, 4, 5, 7}) EXPECT_TRUE(Loaded(0, slot)) << slot;

    // While the front end and the game both hold slots 5 and 7, leaving the front end keeps them.
    audio.EnterWorld();
    for (int32_t slot : {1, 2, 3, 5, 6, 7}) EXPECT_TRUE(Loaded(0, slot)) << slot;
    EXPECT_EQ(Slot(0, 5).refCount, 2);
    EXPECT_EQ(Slot(0, 7).refCount, 2);
    EXPECT_STREQ(Slot(0, 6).filename, "data\\audio\\MIVO\\Fe_in_game.abk");
    EXPECT_EQ(Slot(1, 0).assetType, Vyk::Audio::eAssetType_MIVOStream);
    EXPECT_TRUE(Loaded(1, 0)) << "NIS.abk as a module stream";
    EXPECT_TRUE(audio.HasUtilityCtl());
    audio.ExitFE();
    EXPECT_TRUE(Loaded(0, 5) && Loaded(0, 7)) << "the game still holds them";
    EXPECT_FALSE(Loaded(0, 4));
    EXPECT_FALSE(audio.HasUtilityCtlFe()) << "the front end's instance went with it";
    audio.ExitWorld();
    for (int32_t slot : {1, 2, 3, 5, 6, 7}) EXPECT_FALSE(Loaded(0, slot)) << slot;
    EXPECT_FALSE(Loaded(1, 0));
    EXPECT_FALSE(audio.HasUtilityCtl());
    audio.ExitWorld();  // again, on empty slots: nothing
    EXPECT_EQ(Slot(0, 5).refCount, 0);

    // Level 14 has crowds: its common banks are the "_opt" builds, loaded into 3, 2 and 1.
    Vyk::BE::GameBackEnd::sGameInfo.gameLevel = Vyk::BE::eLevel_Ferro;
    for (int trip = 0; trip < 2; ++trip) {
        audio.EnterWorld();
        for (int i = 0; i < 3; ++i) {
            const AudioSystem::BankSlot& b = AudioSystem::CommonBanks(true)[i];
            EXPECT_EQ(b.slot, 3 - i);
            EXPECT_TRUE(std::string(b.file).find("_opt.abk") != std::string::npos) << b.file;
            if (b.slot == 1) continue;  // left off the test disc
            EXPECT_TRUE(Loaded(0, b.slot)) << b.file;
            EXPECT_EQ(std::string(Slot(0, b.slot).filename), std::string(b.file).substr(0, 31));
        }
        EXPECT_FALSE(Loaded(0, 1));
        audio.ExitWorld();
    }
    EXPECT_EQ(Reports("all_vyk_test_opt.abk did not load into (0, 1)"), 1u) << "a missing bank is named once; the game goes on";
    EXPECT_STREQ(AudioSystem::CommonBanks(false)[0].file, "data\\audio\\MIVO\\All_coll_test.abk");
    audio.UnloadGlobalData();
    audio.Shutdown();
    audio.Shutdown();  // twice at exit: harmless
    EXPECT_FALSE(audio.HasMixMapFile());
    EXPECT_EQ(audio.GetReverb(), nullptr);
    EXPECT_EQ(audio.GetMainStateMgr(), nullptr);
}

// A trip from the front end into a level and back in the order the modules make it: the loading
// screen's module loads before the front end's purge, the game's load runs on the load thread.
TEST_F(AudioPhasesTest, AFrontEndToLevelToFrontEndTripSwitchesGamePlayOnTheMainThread) {
    AudioSystem audio;
    audio.Initialize();
    ASSERT_NE(audio.GetMainStateMgr(), nullptr);
    for (int32_t kind : {1, 2, 6, 7}) EXPECT_NE(audio.GetStateManager(kind), nullptr) << "the game's managers, kind " << kind;
    for (int32_t kind : {3, 4, 5}) EXPECT_EQ(audio.GetStateManager(kind), nullptr) << "no manager of kind " << kind;
    audio.LoadGlobalData();
    audio.EnterFE();
    audio.EnterLoadLoop();
    EXPECT_NE(audio.mpLoadLoop, nullptr) << "the loading sound's instance";
    audio.ExitFE();
    EXPECT_FALSE(audio.HasUtilityCtlFe());
    audio.UpdateLoadLoop();
    audio.EnterWorld();
    EXPECT_TRUE(audio.HasUtilityCtlFe() && audio.HasUtilityCtl());
    audio.EnterGamePlay();
    EXPECT_TRUE(audio.HasDeferredGamePlaySwitch());
    EXPECT_FALSE(audio.IsStateManagerInitialized()) << "the switch waits for the main thread";
    EXPECT_EQ(audio.mGameState, Vyk::Audio::eGameState_None);
    audio.ExitLoadLoop();
    EXPECT_EQ(audio.mpLoadLoop, nullptr);
    const uint32_t rebuilds = audio.GetMixMapRebuilds();
    audio.Update(1.0f / 30.0f, {});
    EXPECT_TRUE(audio.IsStateManagerInitialized());
    EXPECT_EQ(audio.mGameState, Vyk::Audio::eGameState_InGame);
    EXPECT_EQ(audio.GetMixMapRebuilds(), rebuilds + 1) << "ReinitKestrin on the first update";
    EXPECT_TRUE(audio.GetReverb()->IsOn());
    EXPECT_EQ(Reports("ReinitKestrin on the main thread's update after EnterGamePlay"), 1u);
    audio.Update(1.0f / 30.0f, {});
    EXPECT_EQ(audio.GetMixMapRebuilds(), rebuilds + 1) << "once";

    audio.EnterLoadLoop();
    audio.ExitGamePlay();
    EXPECT_FALSE(audio.GetReverb()->IsOn());
    audio.ExitWorld();
    audio.EnterFE();
    EXPECT_TRUE(audio.IsStartUpSoundPlaying());
    audio.ExitLoadLoop();
    audio.UpdateFE(0.016f);
    EXPECT_FALSE(audio.IsStateManagerInitialized());
    EXPECT_EQ(audio.GetMixMapRebuilds(), rebuilds + 2);
    EXPECT_EQ(audio.mGameState, Vyk::Audio::eGameState_Fe);
    ASSERT_NE(dizov::SingletonHolder<Vyk::Audio::AudioNIS>::Get(), nullptr);
    EXPECT_EQ(dizov::SingletonHolder<Vyk::Audio::AudioNIS>::Get()->GetStops(), 1u);
    audio.ExitFE();
    audio.UnloadGlobalData();
}

TEST_F(AudioPhasesTest, TheUpdateRunsTheListenersOnlyForARecordedFrame) {
    AudioSystem audio;
    audio.Initialize();
    sound::TestSound* master = MainObject(audio, 2);
    ASSERT_NE(master, nullptr);
    EXPECT_NE(master->GetDMixIOPtr(), nullptr) << "the mix map's block for the master object";
    EXPECT_NE(MainObject(audio, 6)->GetDMixIOPtr(), nullptr);
    EXPECT_EQ(audio.GetStateCount(kMain), 1);
    EXPECT_EQ(Reports("mix map built: 1 state instance(s), 6 mix control(s), 0 3D and 0 event control(s), 0 sub and 6 master "
                      "channel(s), 2 DMixIO block(s)"),
              1u)
        << "the demo map's main state, instanced for the one main state";
    for (int32_t empty : {1, 3, 7, 8, -1}) EXPECT_EQ(audio.GetStateCount(empty), 0) << empty;

    zt::math::fpu::Matrix44AffineTemplate<float> camera = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    camera.wAxis = {3, 0, 0};
    const std::vector<uint8_t> skater(432, 0);
    Vyk::Audio::PresentedAudioFrame frame;
    frame.skaterCount = 1;
    frame.localSkater = skater.data();
    frame.camera = &camera;

    // Out of game play: the listeners, not the managers.
    frame.frame = 4;
    audio.Update(0.5f, frame);
    EXPECT_EQ(microphones->GetLastFrame(), 4u);
    EXPECT_EQ(master->mSeconds, 0.0f);

    audio.EnterGamePlay();
    audio.Update(0.0f, {});  // applies the switch
    camera.wAxis = {5, 0, 0};
    frame.frame = DataSystem::kInvalidFrameNumber;
    const float before = master->mSeconds;
    audio.Update(0.25f, frame);
    EXPECT_EQ(microphones->GetLastFrame(), 4u) << "no recorded frame: the listeners wait";
    EXPECT_EQ(microphones->GetMicrophone(0).v3CurPosition[0], 3.0f);
    EXPECT_EQ(master->mSeconds, before + 0.25f) << "the main manager still runs";
    frame.frame = 5;
    audio.Update(0.25f, frame);
    EXPECT_EQ(microphones->GetMicrophone(0).v3CurPosition[0], 5.0f);
    EXPECT_EQ(master->mSeconds, before + 0.5f);

    // A block for a state nobody holds is switched off.
    int32_t in[16] = {}, out[16] = {};
    out[15] = 1;
    Kestrin::DMixIO stray;
    stray.SetDMixInputPtr(in);
    stray.SetDMixOutputPtr(out);
    for (uint32_t id : {(2u << 29) | (3u << 16), (2u << 29) | (9u << 16), (2u << 29) | (5u << 4)}) {
        stray.SetDMixID(id);
        out[15] = 1;
        EXPECT_FALSE(audio.ConnectDMixIO(&stray)) << std::hex << id;
        EXPECT_EQ(out[15], 0) << std::hex << id;
    }
    audio.ForceUpdate();
    EXPECT_FLOAT_EQ(master->mSeconds, before + 0.5f + AudioSystem::kForceUpdateSeconds);
}

// The load thread enters game play while the main thread's loading screen runs the main manager
// over its mixer blocks: the map is rebuilt only by the next main-thread update. Under the thread
// sanitizer (make test-tsan) a rebuild on the load thread shows as a race with the block reads.
TEST_F(AudioPhasesTest, TheLoadThreadsEnterGamePlayLeavesTheMixMapToTheMainThread) {
    AudioSystem audio;
    audio.Initialize();
    ASSERT_TRUE(audio.IsMapReady());
    ASSERT_NE(MainObject(audio, 2)->GetDMixIOPtr(), nullptr);
    constexpr int kRounds = 200;
    std::atomic<bool> entered{false};
    std::thread load([&] {
        for (int i = 0; i < kRounds; ++i) audio.EnterGamePlay();
        entered = true;
    });
    for (int i = 0; i < kRounds; ++i) audio.UpdateLoadLoop();
    // The ambience reads its banks on the load thread, and a read waits on the virtual clock.
    while (!entered) Frames(1);
    load.join();
    EXPECT_FALSE(audio.IsStateManagerInitialized());
    const uint32_t rebuilds = audio.GetMixMapRebuilds();
    audio.UpdateFE(0.016f);
    EXPECT_TRUE(audio.IsStateManagerInitialized());
    EXPECT_EQ(audio.GetMixMapRebuilds(), rebuilds + 1) << "however often it was asked, one rebuild";
    EXPECT_NE(MainObject(audio, 2)->GetDMixIOPtr(), nullptr) << "connected to the rebuilt map";
}

// Game play leaves the music's sends as its music object tuned them; the front end sends the
// music dry, whatever they were, and switches the reverb off.
TEST_F(AudioPhasesTest, TheFrontEndSendsTheMusicDryAndSwitchesTheReverbOff) {
    AudioSystem audio;
    audio.Initialize();
    audio.LoadGlobalData();
    Vyk::Audio::VykMelvaneVoiceFactory& music = Vyk::Audio::VykMelvaneVoiceFactory::Instance();
    Vyk::Audio::Reverb* reverb = audio.GetReverb();
    ASSERT_NE(reverb, nullptr);
    reverb->SetGlobalReverbParams({true, 1.2f, 20.0f, 0.6f, 0.3f, 0.5f});
    for (const auto& [dry, wet] : {std::pair{1.0f, 0.2f}, std::pair{0.5f, 0.4f}, std::pair{0.0f, 1.0f}}) {
        music.SetDryWetVolumes(dry, wet);
        reverb->SetActive(true);
        ASSERT_GT(reverb->GetGlobalInGain(), 0.0f);
        audio.EnterFE();
        EXPECT_EQ(music.GetDryVolume(), 1.0f) << dry << " " << wet;
        EXPECT_EQ(music.GetWetVolume(), 0.0f) << dry << " " << wet;
        EXPECT_EQ(reverb->GetGlobalInGain(), 0.0f) << "the reverb takes nothing in the front end";
        audio.ExitFE();
    }
    music.SetDryWetVolumes(1.0f, 1.0f);  // the factory's own start
}

TEST_F(AudioPhasesTest, TheReverbWritesBothReverbsAndCrossFadesTheirInputs) {
    AudioSystem audio;
    audio.Initialize();
    Vyk::Audio::Reverb* reverb = audio.GetReverb();
    ASSERT_NE(reverb, nullptr);
    Vyk::Audio::VoiceBuilder::Global_Patch* patch = AudioCore::GetMasterPatch();
    ASSERT_TRUE(patch && patch->mZtPatch);
    const auto globalTime = [&] { return patch->mZtPatch->GetFloat(patch->Reverb_time_817508B3_Handle); };
    const auto localTime = [&] { return patch->mZtPatch->GetFloat(patch->Reverb_time_1DE9B450_Handle); };
    EXPECT_EQ(globalTime(), 0.0f) << "off from construction";
    EXPECT_EQ(localTime(), 0.0f);

    Vyk::Audio::ReverbInfo global{true, 2.5f, 30.0f, 0.8f, 0.6f, 0.5f}, local{true, 1.2f, 12.0f, 1.0f, 0.4f, 0.7f};
    reverb->SetGlobalReverbParams(global);
    reverb->SetLocalReverbParams(local, 0.25f);
    EXPECT_EQ(globalTime(), 0.0f) << "nothing written before Update";
    reverb->SetActive(true);
    EXPECT_EQ(globalTime(), 2.5f);
    EXPECT_EQ(localTime(), 1.2f);
    EXPECT_EQ(patch->mZtPatch->GetFloat(patch->Gain_294F6145_Handle), 0.5f) << "the global send";
    EXPECT_EQ(patch->mZtPatch->GetFloat(patch->Gain_D1EC6335_Handle), 0.7f) << "the local send";
    EXPECT_FLOAT_EQ(reverb->GetGlobalInGain(), 0.6f * 0.75f);
    EXPECT_FLOAT_EQ(reverb->GetLocalInGain(), 0.4f * 0.25f);
    // The gains into the reverbs, on the effects' reverb send.
    const auto globalIn = [&] { return patch->mZtPatch->GetFloat(patch->Gain_6A1F03B2_Handle); };
    const auto localIn = [&] { return patch->mZtPatch->GetFloat(patch->Gain_9C47D2E5_Handle); };
    EXPECT_FLOAT_EQ(globalIn(), 0.6f * 0.75f);
    EXPECT_FLOAT_EQ(localIn(), 0.4f * 0.25f);

    // At -0.2 the local reverb is off; its first update out still rings (its tail leaves through
    // the send, see below).
    const struct {
        float influence, stored, localTime;
    } cases[] = {{1.5f, 1.0f, 1.2f}, {-0.2f, 0.0f, 1.2f}, {0.5f, 0.5f, 1.2f}};
    for (const auto& c : cases) {
        reverb->SetLocalReverbParams(local, c.influence);
        reverb->Update();
        EXPECT_EQ(reverb->GetLocalInfluence(), c.stored) << c.influence;
        EXPECT_EQ(localTime(), c.localTime) << c.influence;
        EXPECT_FLOAT_EQ(globalIn(), 0.6f * (1.0f - c.stored)) << c.influence;
        EXPECT_FLOAT_EQ(localIn(), 0.4f * c.stored) << c.influence;
    }
    reverb->SetActive(false);
    EXPECT_EQ(globalTime(), 0.0f) << "off sets both times to 0";
    EXPECT_EQ(localTime(), 0.0f);
    EXPECT_EQ(globalIn(), 0.0f) << "and takes nothing into either";
    EXPECT_EQ(localIn(), 0.0f);
}

// Leaving the ambience zone stops the local reverb. Its model silences within a block once its
// time is 0, cutting the tail; the send's gain ramps over a block. So the first update out sets
// the send to 0 with the model still running, and only the next one stops it. Leaving game play
// stops both at once.
TEST_F(AudioPhasesTest, LeavingTheZoneTakesTheLocalTailOutThroughTheSendBeforeTheReverbStops) {
    AudioSystem audio;
    audio.Initialize();
    Vyk::Audio::Reverb* reverb = audio.GetReverb();
    ASSERT_NE(reverb, nullptr);
    Vyk::Audio::VoiceBuilder::Global_Patch* patch = AudioCore::GetMasterPatch();
    ASSERT_TRUE(patch && patch->mZtPatch);
    const auto localTime = [&] { return patch->mZtPatch->GetFloat(patch->Reverb_time_1DE9B450_Handle); };
    const auto localSend = [&] { return patch->mZtPatch->GetFloat(patch->Gain_D1EC6335_Handle); };
    const Vyk::Audio::ReverbInfo global{true, 2.5f, 30.0f, 0.8f, 0.6f, 0.5f}, local{true, 1.2f, 12.0f, 1.0f, 0.4f, 0.7f};
    Vyk::Audio::ReverbInfo none;
    none.Reset();
    reverb->SetGlobalReverbParams(global);

    const struct {
        const char* name;
        Vyk::Audio::ReverbInfo info;
        float influence;
        bool leaveGamePlay;
        float timeFirst;  // local reverb time after the first update out
    } exits[] = {
        {"the zone's edge", local, 0.0f, false, 1.2f},
        {"no zone any more", none, 0.0f, false, 1.2f},
        {"a zone whose reverb is off", {false, 1.2f, 12.0f, 1.0f, 0.4f, 0.7f}, 0.8f, false, 1.2f},
        {"game play left", local, 1.0f, true, 0.0f},
    };
    for (const auto& e : exits) {
        reverb->SetActive(true);
        reverb->SetLocalReverbParams(local, 1.0f);
        reverb->Update();
        ASSERT_EQ(localTime(), 1.2f) << e.name;
        ASSERT_EQ(localSend(), 0.7f) << e.name;
        reverb->SetLocalReverbParams(e.info, e.influence);
        if (e.leaveGamePlay) reverb->SetActive(false);
        else reverb->Update();
        EXPECT_EQ(localTime(), e.timeFirst) << e.name;
        if (e.timeFirst > 0.0f) { EXPECT_EQ(localSend(), 0.0f) << e.name << ": the tail goes out through the send"; }
        EXPECT_EQ(reverb->GetLocalInGain(), 0.0f) << e.name << ": nothing more goes in";
        reverb->Update();
        EXPECT_EQ(localTime(), 0.0f) << e.name << ": then the reverb stops";
        reverb->Update();
        EXPECT_EQ(localTime(), 0.0f) << e.name;
    }
    // Back in a zone after that: the reverb and its send come back together.
    reverb->SetActive(true);
    reverb->SetLocalReverbParams(local, 0.5f);
    reverb->Update();
    EXPECT_EQ(localTime(), 1.2f);
    EXPECT_EQ(localSend(), 0.7f);
}

TEST_F(AudioPhasesTest, AfterTheMasteringVoiceIsGoneTheReverbWritesNothing) {
    // The application's purge: the mastering voice goes first, then the sound singletons leave
    // game play and switch the reverb off on their way out.
    AudioSystem audio;
    audio.Initialize();
    Vyk::Audio::Reverb* reverb = audio.GetReverb();
    ASSERT_NE(reverb, nullptr);
    reverb->SetGlobalReverbParams({true, 2.5f, 30.0f, 0.8f, 0.6f, 0.5f});
    reverb->SetActive(true);
    AudioCore::DisableAudio();
    ASSERT_EQ(AudioCore::GetMasterPatch(), nullptr);
    audio.ExitGamePlay();
    EXPECT_FALSE(reverb->IsOn());
    EXPECT_EQ(reverb->GetGlobalInGain(), 0.0f) << "its own settings still follow";
    reverb->SetActive(true);
    EXPECT_FLOAT_EQ(reverb->GetGlobalInGain(), 0.6f);
    audio.ExitWorld(false);
    audio.Shutdown();
}

}  // namespace
