// The game sound's front door over the demo disc's sound files (written onto a test disc by our
// own writers from the disc's sources): the interface files and the mix map at its start, the
// global bank and the front end's banks in their asset slots, its chiming class instance, and a
// front-end exit whose banks go once the runtime has let them go, the front end silent.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PatchTestSupport.h"
#include "audiocore/AudioCore.h"
#include "code/audio/AudioSingletons.h"
#include "code/audio/AudioSystem.h"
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
std::vector<double> gRight;
void Collect(const int16_t* samples, uint32_t frames, void*) {
    for (uint32_t i = 0; i < frames; ++i) gRight.push_back(samples[2 * i + 1] / 32768.0);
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
    for (const char* name : {"InGameSFX.csi", "CORVALO_FE.csi", "Common.abk", "fe.abk", "Fe_common.abk", "Fe_pause.abk"}) {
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

        for (int f = 0; f < 20; ++f) Frames(5), audio.UpdateFE(16);  // 0.3 s of front end
        EXPECT_NEAR(Peak(0), 0.5, 0.06) << "the chime at the sample's half scale";

        audio.ExitFE();
        EXPECT_FALSE(audio.IsStartUpSoundPlaying());
        EXPECT_EQ(LoadedBanks(), 1u);
        EXPECT_EQ(assets->NumPendingRemovals(), 3) << "no command pass has let the banks go yet";
        EXPECT_EQ(assets->GetAssetInfo(0, 4)->assetStatus, Vyk::Audio::eAssetStatus_Unloading) << "so their memory is held";
        const int held = heap.live.load();
        Frames(4);
        audio.UpdateFE(16);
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

}  // namespace
