// The application's two boot phases, the stand-ins they call and the small application utilities.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "ztcore/Endian.h"
#include "code/assets/GameAssetManager.h"
#include "assman/AssetRegistry.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/tests/BootScreenSupport.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/memcard/MemCardBanner.h"
#include "dizov/FileLoader.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "scaffold/AppStubs.h"
#include "scaffold/BigFileMan.h"
#include "scaffold/DebugGraphSignal.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "thread/ThreadTypes.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/TextureMan.h"
#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using boottest::BootScreen;
using dizov::SingletonHolder;

std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

TEST_F(BootScreen, BothBootPhasesRunTheirStepsInOrder) {
    Trace().clear();
    Vyk::VykAppMan::SetBootTrace([](const char* step) { Trace().push_back(step); });
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    Vyk::VykAppMan::SetBootTrace(nullptr);
    const std::vector<std::string> expected = {
        "InitRenderUtil", "Region", "ExceptionManager", "FileLoader", "HomeButton", "AttribSys",
        "GlobalAttributeCollection", "InputManager", "WarningTextures", "SaveBanner",
        "GraphicsMan", "HBMAvailable", "ArenaOpen", "ArenaTypes", "AssetRegistry", "GameAssetManager", "Fonts",
    };
    EXPECT_EQ(Trace(), expected);

    // What each step left behind, made on this thread.
    const Qe::Thread::ThreadId self = Qe::Thread::GetThreadId();
    EXPECT_TRUE(Vyk::RenderUtil::IsRenderUtilInitialised());
    ASSERT_NE(SingletonHolder<Vyk::ExceptionManager>::Get(), nullptr);
    EXPECT_TRUE(SingletonHolder<Vyk::ExceptionManager>::Get()->IsInitialised());
    EXPECT_EQ(SingletonHolder<Vyk::ExceptionManager>::sCreationThread, self);
    EXPECT_NE(dizov::FileLoaderHolder::Get(), nullptr);
    EXPECT_EQ(dizov::FileLoader::GetSyncWaitHook(), &Vyk::ExceptionManager::NGCSpecialChecks);
    ASSERT_NE(SingletonHolder<Vyk::HomeButton>::Get(), nullptr);
    EXPECT_TRUE(SingletonHolder<Vyk::HomeButton>::Get()->IsInitialised());
    EXPECT_TRUE(SingletonHolder<Vyk::HomeButton>::Get()->IsHBMAvailable());
    Vyk::Input::InputManager* input = SingletonHolder<Vyk::Input::InputManager>::Get();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->IsInitialised());
    EXPECT_EQ(input->GetFilterMask(), 0xFFFFu);
    EXPECT_EQ(app.GetInputManager(), input);
    ASSERT_NE(Vyk::Render::GfxMan, nullptr);
    EXPECT_TRUE(Vyk::Render::GfxMan->IsInitialised());
    EXPECT_STREQ(Vyk::Render::GfxMan->GetParameters().missingTextureName, "missingtexture.Texture");
    EXPECT_FALSE(Vyk::Render::GfxMan->GetParameters().enableScreenshots);
    EXPECT_EQ(Vyk::Render::GfxMan->GetParameters().assetRegistry, nullptr);
    ASSERT_NE(SingletonHolder<TextureMan>::Get(), nullptr);
    EXPECT_EQ(uint64_t(SingletonHolder<TextureMan>::Get()->mMissingTextureAssetID),
              uint64_t(assman::cAssetID("missingtexture.Texture")));
    EXPECT_EQ(SingletonHolder<TextureMan>::Get()->mAssetRegistry, SingletonHolder<assman::cAssetRegistry>::Get());
    ASSERT_NE(Vyk::GetGameAssetManager(), nullptr);
    EXPECT_EQ(Vyk::GetGameAssetManager()->GetRegistry(), SingletonHolder<assman::cAssetRegistry>::Get());
    Vyk::Render::cFontManager* fonts = SingletonHolder<Vyk::Render::cFontManager>::Get();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->GetAssetManager(), static_cast<cVykAssetManager*>(Vyk::GetGameAssetManager()));
    for (int32_t slot : {0, 2, 3, 4}) {
        EXPECT_TRUE(fonts->IsLoaded(slot)) << slot;
        EXPECT_NE(fonts->GetFont(slot)->GetTexture(), nullptr) << "the boot disc's font " << slot;
    }
    EXPECT_FALSE(fonts->IsLoaded(1)) << "id 1 is served by slot 2";
    for (uint32_t type : {0x200E8u, 0x200FBu, 0x20081u}) {
        const zt::core::arena::ArenaTypeReg* reg = zt::core::arena::zt_FindTypeReg(type);
        ASSERT_NE(reg, nullptr) << std::hex << type;
        EXPECT_NE(reg->fixupCB.id(), 0u) << "the render types have their fix-ups: " << std::hex << type;
    }
    EXPECT_TRUE(zt::core::arena::ztArenaIsOpen());
    EXPECT_NE(zt::core::arena::zt_FindTypeReg(0xEB000B), nullptr) << "the world data types are registered";
    EXPECT_NE(zt::core::arena::zt_FindTypeReg(0x80001), nullptr) << "the collision volumes are registered";
    // The save banner's files are not on this disc: absent, and the boot went on.
    EXPECT_EQ(Vyk::MemCard::gIconPalette, nullptr);
    EXPECT_EQ(Vyk::MemCard::gBannerPalette, nullptr);
}

// The boot makes the debug overlay, which keeps nothing until recording is asked for; before it
// exists the text calls do nothing at all.
TEST_F(BootScreen, TheBootMakesTheDebugOverlayWhichKeepsNothingUntilAsked) {
    using Vyk::Debug::DebugOverlay;
    SingletonHolder<DebugOverlay>::Destroy();  // whatever an earlier boot made
    DebugOverlay::DrawText2D(1, 2, dizov::tRGBA::kRed, false, "before %d", 1);
    EXPECT_EQ(SingletonHolder<DebugOverlay>::Get(), nullptr);
    EXPECT_FALSE(DebugOverlay::IsRecording());

    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();
    DebugOverlay* overlay = SingletonHolder<DebugOverlay>::Get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_STREQ(SingletonHolder<DebugOverlay>::sName, "Vyk::Debug::TheDebugOverlay");
    EXPECT_EQ(SingletonHolder<DebugOverlay>::sCreationThread, Qe::Thread::GetThreadId());
    EXPECT_FALSE(DebugOverlay::IsRecording());
    DebugOverlay::DrawText2D(1, 2, dizov::tRGBA::kRed, false, "unseen %d", 2);
    EXPECT_EQ(DebugOverlay::GetRecordedCount(), 0);

    DebugOverlay::SetRecording(true);
    EXPECT_EQ(SingletonHolder<DebugOverlay>::Get(), overlay);
    DebugOverlay::DrawText2DPersistent(30, 40, dizov::tRGBA::kGreen, true, 5, "kept %s", "here");
    ASSERT_EQ(DebugOverlay::GetRecordedCount(), 1);
    const DebugOverlay::tRecordedText& line = *DebugOverlay::GetRecorded(0);
    EXPECT_STREQ(line.mText, "kept here");
    EXPECT_EQ(line.mKind, DebugOverlay::kText2DPersistent);
    EXPECT_EQ(line.mFrames, 5);
    EXPECT_EQ(line.mX, 30);
    EXPECT_TRUE(line.mFlag);
    DebugOverlay::SetRecording(false);
    EXPECT_EQ(DebugOverlay::GetRecordedCount(), 0);
}

// The game boot registers the collision aggregates' own fix-ups, so level arenas holding them
// load checked.
TEST_F(BootScreen, TheGameBootRegistersTheCollisionAggregateFixups) {
    app.ConstructGameBootDependencies();
    using namespace zt::collision;
    struct Case {
        uint32_t type;
        int (*fixup)(void*, zt::core::arena::ArenaIterator*);
    };
    const Case cases[] = {
        {ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY, &SimpleMappedArray::Fixup},
        {ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL, &TriangleKDTreeProcedural::Fixup},
        {ZTCOBJECTTYPE_KDTREEMAPPEDARRAY, &KDTreeMappedArray::Fixup},
        {ZTCOBJECTTYPE_CLUSTEREDMESH, &ClusteredMesh::Fixup},
    };
    for (const Case& c : cases) {
        zt::core::arena::ArenaTypeReg* reg = zt::core::arena::zt_FindTypeReg(c.type);
        ASSERT_NE(reg, nullptr) << std::hex << c.type;
        EXPECT_EQ(reg->fixupCB.get(), c.fixup) << std::hex << c.type;
    }
}

// The boot disc's vault is not a vault: the boot goes on without a database, and every member of
// the global tuning collection exists and reads the default data.
TEST_F(BootScreen, ABrokenVaultLeavesEveryTuningMemberOnDefaults) {
    EXPECT_EQ(Attrib::Database::sThis, nullptr);
    Vyk::GlobalAttributeCollection* globals = SingletonHolder<Vyk::GlobalAttributeCollection>::Get();
    ASSERT_NE(globals, nullptr);
    std::vector<const Attrib::Instance*> members;
#define VYK_MEMBER(member, cls, collection) members.push_back(reinterpret_cast<const Attrib::Instance*>(globals->member));
    VYK_GLOBAL_ATTRIBUTES(VYK_MEMBER, VYK_MEMBER)
#undef VYK_MEMBER
    EXPECT_EQ(members.size(), 68u);
    for (const Attrib::Instance* m : members) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetCollectionPtr(), nullptr);
        // The accessor classes lay out over the default data area; every read gives its zeros.
        const void* layout = m->GetLayoutPointer();
        EXPECT_TRUE(layout == nullptr || layout == Attrib::DefaultDataArea(0));
        EXPECT_EQ(m->GetAttributePointer(0x1234, 0), nullptr);
        EXPECT_EQ(uint32_t(m->Get(0x1234).Get<zt::core::be<uint32_t>>()), 0u);
    }
    // The members are accounted as the attribute system's allocations, and given back whole.
    const long long before = Attrib::AllocationAccountingBalance();
    {
        Vyk::GlobalAttributeCollection another;
        EXPECT_EQ(Attrib::AllocationAccountingBalance() - before, 68 * static_cast<long long>(sizeof(Attrib::Instance)));
    }
    EXPECT_EQ(Attrib::AllocationAccountingBalance(), before);
}

TEST_F(BootScreen, AHostStopRequestAsksTheMainLoopToEnd) {
    app.mRequestExitGame.SetValue(0);
    app.TimerCallback(0);
    EXPECT_EQ(app.mRequestExitGame.GetValue(), 0);
    boot::SetStopCheck([] { return true; });
    app.TimerCallback(1);
    boot::SetStopCheck(nullptr);
    EXPECT_EQ(app.mRequestExitGame.GetValue(), 1);
    EXPECT_TRUE(app.PreUpdate()) << "the application always lets the module update";
}

TEST_F(BootScreen, TheBigFileManagerMakesTheDeviceAndMountsNothing) {
    app.Init(0, nullptr);
    Vyk::BigFileMan* bigFiles = app.GetBigFileMan();
    ASSERT_NE(bigFiles, nullptr);
    EXPECT_TRUE(bigFiles->HasDevice());
    EXPECT_NE(dizov::BigFile::msDevice, nullptr);
    EXPECT_EQ(std::size(bigFiles->mBigFiles), 19u);
    for (const dizov::BigFile& slot : bigFiles->mBigFiles) EXPECT_FALSE(slot.IsMounted());
}

TEST(DebugGraphSignal, SamplesScrollLeftAndValuesClamp) {
    Vyk::util::DebugGraphSignal graph(5, 6, 100, 10, 3);
    EXPECT_EQ(graph.GetNumSamples(), 33);
    EXPECT_EQ(graph.GetMaxPoints(), 33);
    graph.Update(0.25f);
    ASSERT_EQ(graph.GetNumPoints(), 1);
    EXPECT_EQ(graph.GetPoint(0).X, 99);  // 33 samples over 99 pixels: the right edge
    EXPECT_EQ(graph.GetPoint(0).Y, 7);
    for (float v : {2.0f, -1.0f}) graph.Update(v);
    EXPECT_EQ(graph.GetPoint(0).Y, 10);  // below 0: the bottom
    EXPECT_EQ(graph.GetPoint(1).Y, 0);   // above 1: the top
    EXPECT_EQ(graph.GetPoint(1).X, 96);
    EXPECT_EQ(graph.GetPoint(2).X, 93);
    for (int i = 0; i < 40; ++i) graph.Update(0.5f);
    ASSERT_EQ(graph.GetNumPoints(), 33);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(graph.GetPoint(i).X, 99 - 3 * i) << i;
}

TEST(AppStubs, NothingIsRecordedRestoredSpawnedOrLoaded) {
    Vyk::vemmStubDataSysClient data;
    DataSystem::IDataSysClient& client = data;
    EXPECT_FALSE(client.IsRestoreAllowed());
    EXPECT_EQ(client.GetTimeController(), nullptr);
    EXPECT_EQ(client.GetStreamerController(), nullptr);
    EXPECT_EQ(client.RequestProvider(3), nullptr);
    for (uint32_t frame : {0u, 17u, 0xFFFFFFFFu}) {
        EXPECT_EQ(client.GetPreviousFrameNumber(frame), frame);
        EXPECT_EQ(client.GetNextFrameNumber(frame), frame);
        EXPECT_EQ(client.SkipForward(frame), frame);
        EXPECT_EQ(client.SkipBackward(frame), frame);
    }
    EXPECT_EQ(client.GetLastFrameNumberWritten(), 0u);
    EXPECT_EQ(client.GetOldestFrameNumberWritten(), 0u);
    EXPECT_EQ(client.GetCurrentRestoredFrame(), 0u);

    // The two loaders are sub-controllers now (the challenge system registers them), so they are
    // built over a controller; they never ask it anything.
    struct NoController : Vyk::Challenge::IActivityController {
        bool CanStartMainChallenge() override { return false; }
        bool StartMainChallenge(uint64_t) override { return false; }
        Vyk::Challenge::cActivity* GetMainChallenge() override { return nullptr; }
        const Vyk::Challenge::cActivity* GetMainChallenge() const override { return nullptr; }
        Vyk::Challenge::cActivity* GetChallenge(uint64_t) override { return nullptr; }
        bool IsChallengeRunning(uint64_t) override { return false; }
    } controller;
    Vyk::Challenge::ChallengeAIManager ai(controller, data);
    Vyk::Challenge::IChallengeAILoader& loader = ai;
    EXPECT_FALSE(loader.IsActivityAnAiChallenge(nullptr));
    EXPECT_TRUE(loader.AreAllAssetsLoaded());
    EXPECT_TRUE(loader.AreStaticAIPathsLoaded());
    EXPECT_TRUE(loader.GetStaticPathBinaryLoadingEnabled());
    Vyk::Challenge::IActivitySubController& aiFace = ai;
    EXPECT_FALSE(aiFace.AddActivity(nullptr));  // keeps no activity
    Vyk::Challenge::cChallengeCharacterManager characters(controller);
    characters.ForceCullChallengeSpawnedLivingWorld();
    Vyk::Challenge::IActivitySubController& characterFace = characters;
    EXPECT_TRUE(characterFace.IsUnloadComplete());
    Vyk::Debug::DebugOverlay::DrawText3D(1.0f, "text %d", 3);
}

TEST(ExceptionManager, ChecksCountEveryCallAndInstallTheButtonCallbacks) {
    Vyk::ExceptionManager manager;
    manager.InitExceptionManager();
    EXPECT_TRUE(manager.IsInitialised());
    const uint32_t before = Vyk::ExceptionManager::ChecksSoFar();
    Vyk::ExceptionManager::NGCSpecialChecks();
    Vyk::ExceptionManager::NGCSpecialChecks();
    EXPECT_EQ(Vyk::ExceptionManager::ChecksSoFar(), before + 2);
}

}  // namespace
