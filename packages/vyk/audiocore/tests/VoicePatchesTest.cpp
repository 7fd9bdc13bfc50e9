// The generated voice-patch classes and the patch manager over the demo disc's thirteen patches.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "AudioTestSupport.h"
#include "PatchTestSupport.h"
#include "audiocore/VoiceBuilder/VoicePatches.h"
#include "audiocore/ZtPatchManager.h"
#include "audiocore/ztaudiocontroller/System.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "zt/audio/core/PlugInRegistry.h"
#include "zt/audio/core/Voice.h"

namespace {

namespace core = zt::audio::core;
namespace vb = Vyk::Audio::VoiceBuilder;

class VoicePatchesTest : public core::test::EngineTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvalo::test::MountPatchDisc());
        EngineTest::SetUp();
        core::test::UseStandardPlugIns(system);
        ASSERT_TRUE(manager.Init(&heap));
        manager.RegisterPatches();
        system->Lock();
        const bool registered = manager.RegisterPlugins(system->GetPlugInRegistry());
        system->Unlock();
        ASSERT_TRUE(registered);
    }
    void TearDown() override {
        core::test::RunPass(system, mixer);
        manager.ReleasePatchData();
        manager.Deinit();
        EXPECT_EQ(heap.live.load(), 0);
        EngineTest::TearDown();
    }
    corvalo::test::ConsoleCountingAllocator heap;
    Vyk::Audio::ZtPatchManager manager;
};

TEST_F(VoicePatchesTest, EveryClassBindsEachOfItsParametersAgainstTheDemoDiscWithResultZero) {
    ASSERT_TRUE(manager.LoadPatchData(&heap));
    const vb::VoicePatchClass* classes = vb::GetVoicePatchClasses();
    for (uint32_t c = 0; c < vb::kNumVoicePatchClasses; ++c) {
        vb::PatchInterface* patch = classes[c].create();
        ASSERT_NE(patch, nullptr);
        EXPECT_EQ(patch->getNumVoices(), std::strcmp(classes[c].name, "Global") == 0 ? 6u : 1u) << classes[c].name;
        manager.InitializePatch(patch);
        ASSERT_NE(patch->getZtPatch(), nullptr) << classes[c].name;
        const vb::BoundParameter* params = classes[c].parameters();
        for (uint32_t i = 0; i < classes[c].numParameters; ++i) {
            zt::audio::controller::ParameterHandle h{};
            EXPECT_EQ(patch->getZtPatch()->GetParameterHandle(params[i].text, params[i].type, &h), 0)
                << classes[c].name << ": " << params[i].text;
            const zt::audio::controller::ParameterHandle bound = params[i].handle(patch);
            EXPECT_EQ(std::memcmp(&h, &bound, sizeof h), 0) << params[i].text << " is bound";
            EXPECT_NE(bound.storageSize, 0) << params[i].text;
        }
        patch->Release();
    }
    EXPECT_EQ(manager.GetControllerSystem()->GetFirstInstance(), nullptr);
}

TEST_F(VoicePatchesTest, ImagesRegisterInTheManagersOrderWithTheGlobalPatchFirst) {
    ASSERT_TRUE(manager.LoadPatchData(&heap));
    ASSERT_EQ(manager.GetNumPatches(), 13u);
    EXPECT_STREQ(manager.GetPatch(0)->getPatchName(), "Global");
    uint32_t i = 0;
    for (auto* h = manager.GetControllerSystem()->mPatchRegistry; h; h = h->next.get(), ++i) {
        ASSERT_LT(i, 13u);
        EXPECT_STREQ(h->name, manager.GetPatch(i)->getPatchName());
        EXPECT_EQ(static_cast<void*>(h), manager.GetPatch(i)->getPatchData());
    }
    EXPECT_EQ(i, 13u);
}

TEST_F(VoicePatchesTest, ConstructionBindsTheWrappersAndDestroyingALivePatchUnbindsThemFirst) {
    ASSERT_TRUE(manager.LoadPatchData(&heap));
    auto* board = new (dizov::kMemCategory_Audio, "Patch", 0) vb::BoardSubmix_Patch();
    manager.InitializePatch(board);
    ASSERT_TRUE(manager.ConstructPatch(board));
    core::test::RunPass(system, mixer);
    vb::BoardSubmixVoiceWrapper* wrapper = board->GetVoice(0);
    ASSERT_NE(wrapper->getZtVoice(), nullptr);
    EXPECT_STREQ(wrapper->getZtVoice()->mpName, "BoardSubmix");
    EXPECT_STREQ(wrapper->GetSubMixPlugin()->mpPlugInDescRunTime->name, "SubMix");
    const char* chain[] = {"SubMix", "HighPassIir2", "LowPassIir2", "Hilbert", "ComplexRingMod", "Gain", "Send", "Pan2D1", "Send"};
    ASSERT_EQ(wrapper->getZtVoice()->mNumPlugIns, 9);
    for (uint32_t i = 0; i < 9; ++i) EXPECT_STREQ(wrapper->mppPluginPtrs[i]->mpPlugInDescRunTime->name, chain[i]);
    EXPECT_EQ(wrapper->getZtVoice()->GetPlugIn(3)->mOutputChannels, 2) << "the Hilbert pair";
    EXPECT_EQ(system->mNumActiveVoices, 1u);
    dizov::Delete(board);  // still live: the engine patch goes first, then the wrappers
    EXPECT_EQ(manager.GetControllerSystem()->GetFirstInstance(), nullptr);
    core::test::RunPass(system, mixer);
    EXPECT_EQ(system->mNumActiveVoices, 0u);
    // A patch never initialised is only destroyed.
    (new (dizov::kMemCategory_Audio, "Patch", 0) vb::Speech_Patch())->Release();
}

TEST_F(VoicePatchesTest, AVoiceNameThePatchLacksLeavesItsWrapperUnbound) {
    ASSERT_TRUE(manager.LoadPatchData(&heap));
    auto* global = new (dizov::kMemCategory_Audio, "Patch", 0) vb::Global_Patch();
    manager.InitializePatch(global);
    ASSERT_TRUE(manager.ConstructPatch(global));
    EXPECT_NE(manager.LocateVoice(global, "ReverbLocal"), nullptr);
    EXPECT_EQ(manager.LocateVoice(global, "Nowhere"), nullptr);
    vb::MasterVoiceWrapper missing("Nowhere");
    missing.SetVoiceData(manager.LocateVoice(global, missing.mVoiceName));
    EXPECT_EQ(missing.getZtVoice(), nullptr);
    EXPECT_EQ(missing.mppPluginPtrs, nullptr);
    EXPECT_EQ(missing.GetDacPlugin(), nullptr);
    global->Release();
}

TEST_F(VoicePatchesTest, AMissingOrShortFileIsLeftOutAndItsPatchBindsAndBuildsNothing) {
    const std::filesystem::path folder = corvalo::test::DiscPath() / "core/data/audio/VoiceBuilder";
    const std::string music = corvalo::test::ReadSource(folder / "Music.ptc");
    const std::string speech = corvalo::test::ReadSource(folder / "Speech.ptc");
    corvalo::test::WriteDiscFile("core/data/audio/VoiceBuilder/Music.ptc", std::string_view(music).substr(0, 100));
    std::filesystem::remove(folder / "Speech.ptc");
    const bool all = manager.LoadPatchData(&heap);
    corvalo::test::WriteDiscFile("core/data/audio/VoiceBuilder/Music.ptc", music);
    corvalo::test::WriteDiscFile("core/data/audio/VoiceBuilder/Speech.ptc", speech);
    EXPECT_FALSE(all);
    uint32_t loaded = 0;
    for (uint32_t i = 0; i < manager.GetNumPatches(); ++i) loaded += manager.GetPatch(i)->getPatchData() != nullptr;
    EXPECT_EQ(loaded, 11u);
    auto* patch = new (dizov::kMemCategory_Audio, "Patch", 0) vb::Music_Patch();
    manager.InitializePatch(patch);
    EXPECT_EQ(patch->getZtPatch(), nullptr);
    EXPECT_EQ(patch->Gain_525D341D_Handle.storageSize, 0) << "nothing bound";
    EXPECT_FALSE(manager.ConstructPatch(patch));
    EXPECT_EQ(patch->GetVoice(0)->getZtVoice(), nullptr);
    patch->Release();
}

}  // namespace
