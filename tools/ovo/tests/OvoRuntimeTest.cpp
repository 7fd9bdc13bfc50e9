// The public entry points end to end: movies assembled here, read by the recording host,
// loaded into levels and clips, driven by OvoUpdate and OvoRender, shut down in either order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderList.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoSafeQueue.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using corvalo::tools::ovo::BuildError;
using corvalo::tools::ovo::OvoAssembler;
using corvalo::tools::ovo::OvoFiles;
using corvalo::tools::ovo::OvoRecordingHost;

// A movie of `frames` frames importing export "X" of each name in `imports`, exporting a bitmap as "X".
std::string Movie(const std::string& name, const std::vector<std::string>& imports, int frames = 3, int frameMs = 33) {
    std::string s = "movie " + name + " version 7 frametime " + std::to_string(frameMs) + " stage 1280 720\n";
    for (size_t i = 0; i < imports.size(); ++i) s += "import in" + std::to_string(i) + " \"" + imports[i] + "\" \"X\"\n";
    s += "bitmap pic\nexport \"X\" pic\n";
    for (int f = 0; f < frames; ++f) s += "frame\n  label \"f" + std::to_string(f) + "\"\nend\n";
    return s;
}

// Names the test's stand-in for the interpreter's variable lookup resolves.
OvoCIH* gChild = nullptr;
OvoValue* gShow = nullptr;
OvoValue* LookupForTest(OvoValue*, const QeStringC& name) {
    if (std::strcmp(name.c_str(), "child") == 0) return gChild;
    if (std::strcmp(name.c_str(), "Show") == 0) return gShow;
    return nullptr;
}

OvoValue* Show(OvoValue*, int argCount) {
    std::string text = "Show";
    for (int i = 0; i < argCount; ++i) {
        QeStringC arg;
        if (OvoValue* v = OvoInterp::Peek(i)) v->toString(arg);
        text += std::string(" ") + arg.c_str();
    }
    return OvoValueFactory::CreateString(text.c_str());
}

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ovotest::InstallHost();
        ovotest::FailHostAfter(-1);
        mHostBlocksBefore = ovotest::LiveHostBlocks();
        host.Install();
        gOvoFuncs.pfnMemFreeSize = nullptr;  // update initialisation fills it in
        gnCurTick = 0;
        ASSERT_TRUE(OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000));
        ASSERT_TRUE(OvoUpdateInitialize(nullptr, true));
        ASSERT_TRUE(OvoRenderInitialize());
        OvoInterp::gpfnGetVariable = LookupForTest;
    }
    void TearDown() override {
        if (!mShutDown) Shutdown(true);
    }
    // Update side first or render side first; afterwards no pool block and no host block is left.
    void Shutdown(bool updateFirst) {
        mShutDown = true;
        OvoInterp::gpfnGetVariable = nullptr;
        if (gChild) gChild->Release();
        gChild = nullptr;
        if (gShow) gShow->Release();
        gShow = nullptr;
        host.DropPending();
        if (updateFirst) {
            OvoUpdateShutdown(0);
            EXPECT_EQ(gbCommonInitialized, 1);
            OvoRenderShutdown();
        } else {
            OvoRenderShutdown();
            EXPECT_EQ(gbCommonInitialized, 1);
            OvoUpdateShutdown(0);
        }
        EXPECT_EQ(gbCommonInitialized, 0);
        EXPECT_EQ(gpDefaultTarget, nullptr);
        ASSERT_NE(gpNonGCPoolManager, nullptr);
        EXPECT_EQ(gpNonGCPoolManager->GetItemsAllocated(), 0) << "a non-collected block outlived shutdown";
        EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), 0) << "a collected value outlived shutdown";
        OvoAllocatorShutdown();
        EXPECT_EQ(host.LiveBlocks(), 0) << "movie data never handed back";
        EXPECT_EQ(ovotest::LiveHostBlocks(), mHostBlocksBefore);
        gOvoFuncs.pfnMemFreeSize = nullptr;
    }
    void Provide(const std::string& name, const std::string& source) {
        OvoFiles f;
        BuildError error;
        ASSERT_TRUE(OvoAssembler::Build(source, f, error)) << error.line << ": " << error.message;
        host.Provide(name, f.ovo, f.constants);
    }
    // Updates (with the host completing reads between them) until the clip shows an animation.
    OvoCharacterAnimationInst* UpdateUntilShown(OvoCIH* clip, int most = 10, unsigned ms = 0) {
        for (int i = 0; i < most; ++i) {
            if (OvoCharacterAnimationInst* inst = OvoAnimationInstOf(clip->mpCharacterInst)) return inst;
            EXPECT_EQ(OvoUpdate(ms, OvoAnimLevel_ALL), 1);
            host.Tick();
        }
        return OvoAnimationInstOf(clip->mpCharacterInst);
    }
    int Count(const std::string& line) const { return int(std::count(host.log.begin(), host.log.end(), line)); }
    int CountPrefix(const std::string& prefix) const {
        return int(std::count_if(host.log.begin(), host.log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    OvoLinker* Linker() const { return GetTargetSim()->GetLinker(); }
    OvoLoader* Loader() const { return GetTargetSim()->GetLoader(); }
    OvoCIH* MakeChild() {
        void* memory = OvoValueGC::NewOfKind(OvoVFT_CharacterInstHandle, sizeof(OvoCIH));
        EXPECT_NE(memory, nullptr);
        auto* child = ::new (memory) OvoCIH();
        child->mMyName = QeStringC("child");
        child->mpParent = _OvoGetAnimationAtLevel(0);
        child->setIsDefined(true);
        child->AddRef();
        return child;
    }

    OvoRecordingHost host;
    int mHostBlocksBefore = 0;
    bool mShutDown = false;
};

TEST_F(RuntimeTest, InitialisationFillsTheSizedFreeAndMakesOneTarget) {
    EXPECT_EQ(gOvoFuncs.pfnMemFreeSize, &OvoMemFreeIgnoringSize);
    ASSERT_NE(gpDefaultTarget, nullptr);
    EXPECT_EQ(GetTargetSim(), gpDefaultTarget);
    EXPECT_EQ(GetTargetRender(), gpDefaultTarget);
    EXPECT_NE(gpDefaultTarget->GetLoader(), nullptr);
    EXPECT_NE(gpDefaultTarget->GetLinker(), nullptr);
    EXPECT_EQ(gpDefaultTarget->mInitParms.iActionPoolSize, 256);
    EXPECT_EQ(gpZombieVector != nullptr, gOvoInitParms.iZombieVectorSize > 0);
}

TEST_F(RuntimeTest, ImportChainLoadsIntoALevelOverSeveralUpdates) {
    Provide("A", Movie("A", {"B"}));
    Provide("B", Movie("B", {"C"}));
    Provide("C", Movie("C", {}));
    OvoLoadAnimation("A.SWF", "_level0");
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    EXPECT_EQ(level0->GetCIHState(), 3);  // waiting for its movie
    OvoCharacterAnimationInst* inst = UpdateUntilShown(level0);
    ASSERT_NE(inst, nullptr);
    for (const char* line : {"load A", "load B", "load C", "completed A _level0"}) EXPECT_EQ(Count(line), 1) << line;
    EXPECT_EQ(Count("load A.SWF"), 0);
    EXPECT_EQ(inst->mnFrame, 0);
    EXPECT_FALSE(inst->mbJustLoaded);  // cleared by the tick that entered frame 0
    EXPECT_EQ(inst->GetSwfVersion(), 7);
    EXPECT_EQ(OvoGetSwfVersion(), 7);
    EXPECT_EQ(level0->GetCIHState(), 0);
    for (const char* name : {"A", "B", "C"}) {
        OvoSharedPtr<OvoFile> f = Loader()->findFile(name);
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->GetState(), OvoFile::Resolved) << name;
    }
    EXPECT_EQ(Linker()->WaitingCount(), 0);
    EXPECT_GE(GetTargetSim()->mpPool->mnActionRuns, 1u);  // the attach pass ends with the action queue
}

TEST_F(RuntimeTest, AResolvedMovieAttachesElsewhereWithoutASecondRead) {
    Provide("menu", Movie("menu", {}));
    OvoLoadAnimation("menu", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    OvoLoadAnimation("Menu.swf", "_level3");
    OvoCIH* level3 = _OvoGetAnimationAtLevel(3);
    EXPECT_EQ(OvoUpdate(0, OvoAnimLevel_ALL), 1);
    EXPECT_EQ(level3->mpCharacterInst, nullptr) << "the linker runs with a frame of the playing movie";
    EXPECT_EQ(OvoUpdate(33, OvoAnimLevel_ALL), 1);
    OvoCharacterAnimationInst* inst = OvoAnimationInstOf(level3->mpCharacterInst);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(Count("load menu"), 1);
    EXPECT_EQ(Count("completed menu _level3"), 1);
    EXPECT_EQ(inst->mFile.get(), OvoAnimationInstOf(_OvoGetAnimationAtLevel(0)->mpCharacterInst)->mFile.get());
}

TEST_F(RuntimeTest, MutualImportsNeverShowAndFailCleanly) {
    Provide("P", Movie("P", {"Q"}));
    Provide("Q", Movie("Q", {"P"}));
    OvoLoadAnimation("P", "_level0");
    EXPECT_EQ(UpdateUntilShown(_OvoGetAnimationAtLevel(0), 8), nullptr);
    EXPECT_EQ(Count("completed P _level0"), 0);
    EXPECT_GE(Count("print Ovo: movie \"P\": imports never resolve (mutual imports or a failed import)"), 1);
}

TEST_F(RuntimeTest, UnloadingALevelLeavesItAndUnloadingAClipEmptiesIt) {
    Provide("A", Movie("A", {}));
    gChild = MakeChild();
    OvoLoadAnimation("A", "_level0");
    OvoLoadAnimation("A", "child");
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    ASSERT_NE(UpdateUntilShown(level0), nullptr);
    ASSERT_NE(OvoAnimationInstOf(gChild->mpCharacterInst), nullptr);
    EXPECT_EQ(Count("completed A child"), 1);

    OvoLoadAnimation("", "_level0");
    OvoLoadAnimation("", "child");
    EXPECT_EQ(OvoUpdate(33, OvoAnimLevel_ALL), 1);
    EXPECT_NE(OvoAnimationInstOf(level0->mpCharacterInst), nullptr) << "a level stays";
    ASSERT_NE(gChild->mpCharacterInst, nullptr);
    EXPECT_EQ(gChild->mpCharacterInst->GetType(), OvoCharacterInstType_Level);
    EXPECT_EQ(Linker()->findThingy(gChild), nullptr);
    OvoLoadAnimation("A", "nowhere");  // no such clip: nothing happens
    EXPECT_EQ(Linker()->ThingyCount(), 0);
}

TEST_F(RuntimeTest, FrameStepRunsWholeFramesAndKeepsTheRest) {
    Provide("A", Movie("A", {}, 3, 33));
    OvoLoadAnimation("A", "_level0");
    OvoCharacterAnimationInst* inst = UpdateUntilShown(_OvoGetAnimationAtLevel(0));
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->mnLeftoverTime, 0u);
    struct Case {
        unsigned elapsed;
        uint32_t frames, leftover;
    };
    const Case cases[] = {{40, 1, 7}, {30, 1, 4}, {10, 0, 14}, {100, 3, 15}, {0, 0, 15}};
    for (const Case& c : cases) {
        const uint32_t ticked = inst->mnFramesTicked, tick = gnCurTick;
        ASSERT_NE(OvoValueFactory::CreateString("fresh"), nullptr);
        ASSERT_GT(gpValuesToRelease->GetNumValues(), 0);
        ASSERT_EQ(OvoUpdate(c.elapsed, OvoAnimLevel_ALL), 1);
        EXPECT_EQ(gpValuesToRelease->GetNumValues(), 0) << "emptied with or without a frame";
        ASSERT_EQ(OvoAnimationInstOf(_OvoGetAnimationAtLevel(0)->mpCharacterInst), inst);
        EXPECT_EQ(inst->mnFramesTicked - ticked, c.frames) << c.elapsed;
        EXPECT_EQ(inst->mnLeftoverTime, c.leftover) << c.elapsed;
        EXPECT_EQ(gnCurTick - tick, 33 * c.frames) << c.elapsed;
    }
    EXPECT_EQ(inst->mnFrame, (1 + 1 + 3) % 3);  // frames wrap after the last
}

TEST_F(RuntimeTest, WithoutAMovieAnUpdateIsOneTickAndDropsInput) {
    OvoAnimationTarget* pool = GetTargetSim()->mpPool;
    OvoAddToInputQueue(302, 0, 2);
    OvoAddToInputQueue(302, 0, 2);  // the same word again is not queued
    OvoAddToInputQueue(302, 1, 2);
    OvoSetDPDPosition(10, 20, 10);
    ASSERT_EQ(pool->mnQueuedInputs, 3);
    EXPECT_EQ(pool->maQueuedInputs[0].word, (0u << 10) + 2 * 4 + 1 + (302u << 17));
    EXPECT_EQ(OvoWordX(pool->maQueuedInputs[2].word), 10);
    EXPECT_EQ(OvoWordY(pool->maQueuedInputs[2].word), 20);
    const uint32_t tick = gnCurTick;
    EXPECT_EQ(OvoUpdate(500, OvoAnimLevel_ALL), 1);
    EXPECT_EQ(gnCurTick, tick + 1);
    EXPECT_EQ(pool->mnQueuedInputs, 0);

    OvoAddToInputQueue(303, 0, 2);
    OvoFlushInputQueue();
    EXPECT_EQ(pool->mnQueuedInputs, 0);
    const uint8_t recorded[4] = {};
    gSIPlayback.pSavedInputs = recorded;  // input is ignored while recorded input plays
    OvoAddToInputQueue(303, 0, 2);
    EXPECT_EQ(pool->mnQueuedInputs, 0);
    EXPECT_EQ(OvoUpdate(1, OvoAnimLevel_ALL), 1);  // an empty stream ends at its first millisecond
    EXPECT_EQ(gSIPlayback.pSavedInputs, nullptr);
    EXPECT_EQ(Count("playback-done 1 0"), 1);
}

TEST_F(RuntimeTest, AFlaggedCollectionRunsAtTheEndOfTheUpdate) {
    OvoValue* lost = OvoExtObject::CreateNewOvoObject(4);
    ASSERT_NE(lost, nullptr);
    lost->AddRef();  // counted, but reachable from no root
    const int before = gpGCPoolManager->GetItemsAllocated();
    EXPECT_EQ(OvoUpdate(0, OvoAnimLevel_ALL), 1);
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), before) << "no collection unless asked";
    OvoPartialGarbageCollection();
    EXPECT_EQ(OvoUpdate(0, OvoAnimLevel_ALL), 1);
    EXPECT_FALSE(gbGarbageCollectThisFrame);
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), before - 1);
}

TEST_F(RuntimeTest, AnotherThreadGetsZeroWhileTheLockIsHeld) {
    gOvoSimThreadMutex.Lock();
    std::atomic<int> other{-1};
    const uint32_t tick = gnCurTick;
    std::thread([&] { other = OvoUpdate(0, OvoAnimLevel_ALL); }).join();
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(gnCurTick, tick);
    EXPECT_EQ(OvoUpdate(0, OvoAnimLevel_ALL), 1);  // the holder itself goes in
    gOvoSimThreadMutex.Unlock();
    EXPECT_EQ(gnCurTick, tick + 1);
}

TEST_F(RuntimeTest, AnUpdateClosesARenderListAndTheRenderSideDrawsAndFrees) {
    Provide("A", Movie("A", {}));
    OvoLoadAnimation("A", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    OvoRenderListSet* set = OvoRenderList::GetSet();
    ASSERT_NE(set, nullptr);
    const uint32_t closed = set->muComplete;
    EXPECT_EQ(OvoUpdate(0, OvoAnimLevel_0), 1);
    EXPECT_EQ(set->muComplete, closed + 1);
    EXPECT_TRUE(set->mLists[set->muComplete % 3].mbClosed);

    ASSERT_TRUE(OvoFreeCustomControlQueue()->Enqueue(reinterpret_cast<void*>(uintptr_t(0x55))));
    ASSERT_TRUE(OvoQueueTextureFree(0x77));
    std::thread([] { OvoRender(0, OvoAnimLevel_ALL); }).join();  // may come from another thread
    EXPECT_FALSE(set->mLists[set->muComplete % 3].IsRendering()) << "drawing ended with the render call";
    EXPECT_EQ(Count("destroy-control 0x55"), 1);
    EXPECT_EQ(Count("free-texture 0x77"), 1);
    EXPECT_EQ(OvoFreeCustomControlQueue()->Count(), 0);
    EXPECT_EQ(OvoOutstandingTextureCount(), 0);
}

TEST_F(RuntimeTest, LevelFiveIsMadeOnce) {
    EXPECT_EQ(OvoFindLevel(5), nullptr);
    OvoCIH* five = _OvoGetAnimationAtLevel(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetDepth(), 5);
    EXPECT_EQ(five->mpCharacterInst, nullptr);
    EXPECT_EQ(_OvoGetAnimationAtLevel(5), five);
}

TEST_F(RuntimeTest, CallFunctionPassesTextsAndFillsTheBufferToItsSize) {
    gShow = OvoNativeFunction::Create(Show);
    ASSERT_NE(gShow, nullptr);
    gShow->AddRef();
    char result[32];
    ASSERT_TRUE(OvoCallFunction("Show", result, sizeof(result), nullptr, 2, "a", "b"));
    EXPECT_STREQ(result, "Show a b");
    char small[6];
    ASSERT_TRUE(OvoCallFunction("Show", small, sizeof(small), nullptr, 2, "a", "b"));
    EXPECT_STREQ(small, "Show ");
    EXPECT_TRUE(OvoCallFunction("Show", nullptr, 0, nullptr, 0));
    EXPECT_FALSE(OvoCallFunction("Missing", result, sizeof(result), nullptr, 0));
    EXPECT_FALSE(OvoCallFunction("Show", result, sizeof(result), nullptr, -1));
    EXPECT_FALSE(OvoCallFunction("Show", result, sizeof(result), nullptr, kOvoMaxCallArguments + 1));
    EXPECT_EQ(OvoInterp::Depth(), 0);
}

TEST_F(RuntimeTest, RecordingWritesALinkedRecordForEachAttachedMovie) {
    Provide("Abc", Movie("Abc", {}));
    gbSavedInputsEnabled = 1;
    gnCurTick = 0x01020304;
    OvoLoadAnimation("Abc", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0), 10, 0), nullptr);
    gbSavedInputsEnabled = 0;
    ASSERT_EQ(host.mSavedInputs.size(), 1u);
    const std::vector<uint8_t>& r = host.mSavedInputs[0];
    ASSERT_EQ(r.size(), 12u);  // 4 + 1 + "Abc" + NUL, rounded up to 4
    EXPECT_EQ(r[4], 6);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data() + 5), "Abc");
    uint32_t tick;
    std::memcpy(&tick, r.data(), 4);
    EXPECT_GE(tick, 0x01020304u);
}

TEST_F(RuntimeTest, ALingeringLevelBecomesAZombieInItsPlace) {
    Provide("A", Movie("A", {}));
    OvoLoadAnimation("A", "_level0");
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    ASSERT_NE(UpdateUntilShown(level0), nullptr);
    EXPECT_EQ(Linker()->ConvertToZombie(level0), level0) << "not lingering: only marked";
    EXPECT_EQ(level0->GetCIHState(), 3);
    level0->SetCIHState(1);
    OvoCIH* zombie = Linker()->ConvertToZombie(level0);
    ASSERT_NE(zombie, nullptr);
    EXPECT_NE(zombie, level0);
    EXPECT_EQ(OvoFindLevel(0), zombie);
    EXPECT_EQ(zombie->GetDepth(), 0);
    EXPECT_EQ(Linker()->findThingy(level0), nullptr);
    OvoSharedPtr<OvoFile> f = Loader()->findFile("A");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->GetState(), OvoFile::Zombie);
    EXPECT_EQ(f->GetPrevState(), OvoFile::Resolved);
}

// A host that starts the next movie from its completion call, as front ends do.
// Loading A into level 1 from A's own completion there asks again each time it attaches: the
// request waits for the next notify of A instead of attaching for ever.
void LoadNextOnCompletion(const char* movie, const char*) {
    if (std::strcmp(movie, "A") == 0) {
        OvoLoadAnimation("", "_level0");  // an unload of a level: left alone
        OvoLoadAnimation("A", "_level1");
        OvoLoadAnimation("B", "_level2");
    }
}

TEST_F(RuntimeTest, TheCompletionCallMayLoadAgain) {
    Provide("A", Movie("A", {}));
    Provide("B", Movie("B", {}));
    gOvoFuncs.pfnLoadAnimationCompleted = LoadNextOnCompletion;
    OvoLoadAnimation("A", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(1), 10, 33), nullptr);
    gOvoFuncs.pfnLoadAnimationCompleted = nullptr;
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(2), 10, 33), nullptr);
    EXPECT_EQ(OvoUpdate(33, OvoAnimLevel_ALL), 1);  // the last request from a completion attaches
    OvoCharacterAnimationInst* one = OvoAnimationInstOf(_OvoGetAnimationAtLevel(1)->mpCharacterInst);
    OvoCharacterAnimationInst* two = OvoAnimationInstOf(_OvoGetAnimationAtLevel(2)->mpCharacterInst);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_STREQ(one->mFile->mName.c_str(), "A");
    EXPECT_STREQ(two->mFile->mName.c_str(), "B");
    EXPECT_EQ(Linker()->ThingyCount(), 2);  // the unload of level 0 dropped its entry
    for (OvoLinkerThingy* t = Linker()->mThingys; t; t = t->mpNextThingy) EXPECT_EQ(t->mAttachedToMovie, 1);
    EXPECT_EQ(Count("load A"), 1);
    EXPECT_NE(OvoAnimationInstOf(_OvoGetAnimationAtLevel(0)->mpCharacterInst), nullptr);
}

class ShutdownOrderTest : public RuntimeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShutdownOrderTest, LeavesNoBlockWithMoviesShown) {
    Provide("A", Movie("A", {"B"}));
    Provide("B", Movie("B", {}));
    gChild = MakeChild();
    OvoLoadAnimation("A", "_level0");
    OvoLoadAnimation("B", "child");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    OvoLoadAnimation("A", "_level2");  // still waiting to attach at shutdown
    Shutdown(GetParam());
    EXPECT_EQ(Count("free-animation A"), 1);
    EXPECT_EQ(Count("free-animation B"), 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, ShutdownOrderTest, ::testing::Bool());

TEST(SavedInputCheckpointsTest, StatesFollowLoadsAndCheckpoints) {
    ovotest::InstallHost();
    ASSERT_TRUE(OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000));
    {
        auto* c = new OvoSavedInputCheckpoints;
        ASSERT_NE(c, nullptr);
        c->Checkpoint("early", false);  // met before its movie linked
        c->FileLoaded("late");          // linked before its checkpoint
        c->Checkpoint("there", true);   // met with its movie already loaded
        EXPECT_EQ(c->StateOf("early"), 1);
        EXPECT_EQ(c->StateOf("late"), 2);
        EXPECT_EQ(c->StateOf("there"), 3);
        EXPECT_FALSE(c->CanContinueSavedInputs());
        c->FileLoaded("EARLY");
        EXPECT_EQ(c->StateOf("early"), 3);
        EXPECT_TRUE(c->CanContinueSavedInputs()) << "states 2 and 3 let playback go on";
        c->Checkpoint("late", false);
        EXPECT_EQ(c->StateOf("late"), 3);
        for (int i = 0; i < 20; ++i) c->FileLoaded(("m" + std::to_string(i)).c_str());
        EXPECT_EQ(c->Count(), 23);
        c->AllLinked();
        EXPECT_EQ(c->Count(), 0);
        delete c;
    }
    EXPECT_EQ(gpNonGCPoolManager->GetItemsAllocated(), 0);
    OvoAllocatorShutdown();
}

TEST(LinkedRecordTest, SizeIsRoundedAndShortBuffersRefused) {
    struct Case {
        const char* name;
        int size;
    };
    for (const Case& c : {Case{"", 8}, Case{"A", 8}, Case{"Ab", 8}, Case{"Abc", 12}, Case{"menu_main", 16}}) {
        uint8_t out[32];
        std::memset(out, 0xEE, sizeof(out));
        EXPECT_EQ(OvoWriteLinkedRecord(out, int(sizeof(out)), 9, c.name), c.size) << c.name;
        EXPECT_EQ(out[4], 6);
        EXPECT_EQ(out[c.size - 1], 0);
        EXPECT_EQ(out[c.size], 0xEE) << "nothing past the record";
        EXPECT_EQ(OvoWriteLinkedRecord(out, c.size - 1, 9, c.name), 0);
    }
}

// A bound field laid out by the recording host: script writes its text and reads the measured
// width; the host text goes back when the tree lets go of its texts, and nothing outlives
// shutdown (the fixture's pool checks).
TEST_F(RuntimeTest, TextFieldsAreLaidOutByTheHostAndHandedBack) {
    Provide("t", "movie t version 7\nfont f\n  name \"Sans\"\nend\n"
                 "text t\n  bounds 0 0 100 20\n  font f\n  initial \"hi\"\n  variable \"label\"\nend\n"
                 "frame\n  place depth 1 char t name \"f\"\n  action\n"
                 "    PushStringGetVar \"f\"\n    PushString \"text\"\n    PushString \"hello\"\n    SetMember\n"
                 "    PushString \"w\"\n    PushStringGetVar \"f\"\n    PushString \"textWidth\"\n    GetMember\n"
                 "    SetVariable\n  end\nend\n");
    OvoLoadAnimation("t", "_level0");
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    ASSERT_NE(UpdateUntilShown(level0), nullptr);
    OvoUpdate(0, OvoAnimLevel_ALL);
    EXPECT_EQ(Count("allocate-string \"hello\" font Sans flags 0x206 -> 0x7E000001"), 1);
    OvoNativeHash* vars = level0->GetNativeHashVirtual();
    ASSERT_NE(vars, nullptr);
    OvoValue* w = vars->Lookup(QeStringC("w"));
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->toFloat(), 50.0f);
    EXPECT_EQ(ovotest::TextOf(vars->Lookup(QeStringC("label"))), "hello") << "the text went to its variable";
    OvoRender(0, OvoAnimLevel_ALL);
    EXPECT_GE(CountPrefix("draw-string 0x7E000001 "), 1);
    level0->DeallocAssetStringRecursive();
    EXPECT_EQ(Count("free-string 0x7E000001"), 0) << "the closed list still draws it";
    for (int i = 0; i < 3; ++i) OvoUpdate(0, OvoAnimLevel_ALL);  // the list holding it is opened again
    EXPECT_EQ(Count("free-string 0x7E000001"), 1);
}

}  // namespace

// --- drawing: assembled movies walked into the render list and replayed through the host ------

namespace {

// A 10 x 10 box; sprites around it for the transform, mask and colour cases.
const char* const kDrawShapes = R"(shape box
  bounds 0 0 10 10
  solid 1 0 0 1
    vertex 0 0
    vertex 10 0
    vertex 10 10
  end
end
sprite holder
  frame
    place depth 1 char box
  end
end
sprite tinted
  frame
    place depth 1 char box cxform 0xFF80FFFF 0x000A0000
  end
end
shape other
  bounds 0 0 4 4
  solid 0 1 0 1
    vertex 0 0
    vertex 4 0
    vertex 4 4
  end
end
font sans
  name "Sans"
  glyphs box other
end
statictext title
  bounds 0 0 300 40
  matrix 1 0 0 1 20 30
  record font sans offset 10 24 scale 0.5
    glyph 0 200
    glyph 1 100
  end
  record font sans offset 10 24 scale 0.5
    glyph 1 200
  end
  record font sans offset 50 30 scale 1
    glyph 0 200
    glyph 5 200
    glyph 1 200
  end
  record font box offset 0 0 scale 1
    glyph 0 200
  end
end
text literal
  bounds 0 0 100 20
  font sans
  variable "$TITLE"
end
text unset
  bounds 0 0 100 20
  font sans
  initial "7"
  variable "score"
end
text blank
  bounds 0 0 100 20
  font sans
end
morph grow box other
button press
  hitrect 0 0 10 10
  record up|over box depth 1
end
)";

std::string DrawMovie(const std::string& name, const std::string& frame) {
    return "movie " + name + " version 7 frametime 33 stage 1280 720\n" + kDrawShapes + "frame\n" + frame + "end\n";
}

class DrawTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        if (HasFatalFailure()) return;
        gOvoOptFlags = kOvoOptClipStack;
    }
    // Loads the movie into an unused level and updates until it shows.
    OvoCIH* Load(const std::string& name, const std::string& frame, int level = 0) {
        Provide(name, DrawMovie(name, frame));
        _OvoGetAnimationAtLevel(level);  // a load names an existing level
        OvoLoadAnimation(name.c_str(), ("_level" + std::to_string(level)).c_str());
        for (int i = 0; i < 10; ++i) {
            OvoCIH* clip = OvoFindLevel(level);
            if (clip && OvoAnimationInstOf(clip->mpCharacterInst)) return clip;
            EXPECT_EQ(OvoUpdate(33, OvoAnimLevel_ALL), 1);  // the linker advances with the frames
            host.Tick();
        }
        ADD_FAILURE() << name << " never showed";
        return nullptr;
    }
    // One update with the level mask, then the host draws it; the draws of that render.
    std::vector<OvoRecordingHost::Draw> Frame(uint32_t levels = OvoAnimLevel_ALL) {
        EXPECT_EQ(OvoUpdate(0, levels), 1);
        host.draws.clear();
        OvoRender(0, OvoAnimLevel_ALL);
        return host.draws;
    }
    // "op depth tx": the mask operation and depth and the x position of each draw.
    static std::vector<std::string> Masks(const std::vector<OvoRecordingHost::Draw>& draws) {
        std::vector<std::string> out;
        for (const auto& d : draws) {
            const char* op = d.info.meMaskOper > 0 ? "add" : d.info.meMaskOper < 0 ? "subtract" : "none";
            out.push_back(std::string(op) + " " + std::to_string(d.info.mnMaskDepth) + " x" +
                          std::to_string(int(d.info.mTransform.Pos44.m[3][0])));
        }
        return out;
    }
    static OvoCIH* Named(OvoCIH* parent, const char* name) {
        for (OvoCIH* h = parent ? parent->GetFirstChild() : nullptr; h; h = h->mpNext)
            if (std::strcmp(h->mMyName.c_str(), name) == 0) return h;
        return nullptr;
    }
};

TEST_F(DrawTest, LevelsAreWalkedByTheUpdatesLevelMaskAndElementsKeepTheirLevel) {
    Load("low", "  place depth 1 char box matrix 1 0 0 1 7 0\n");
    Load("high", "  place depth 1 char box matrix 1 0 0 1 9 0\n", 2);
    struct Case {
        uint32_t levels;
        std::vector<std::string> drawn;  // level and x
    } cases[] = {{0b101, {"0 x7", "2 x9"}}, {0b001, {"0 x7"}}, {0b100, {"2 x9"}}};
    for (const Case& c : cases) {
        std::vector<std::string> drawn;
        for (const auto& d : Frame(c.levels))
            drawn.push_back(std::to_string(d.info.mnLevel) + " x" + std::to_string(int(d.info.mTransform.Pos44.m[3][0])));
        EXPECT_EQ(drawn, c.drawn) << c.levels;
    }
}

TEST_F(DrawTest, AClipLayerDrawsIntoTheMaskAroundItsContentAndNotAfterItsClipDepth) {
    struct Case {
        const char* frame;
        std::vector<std::string> masks;
    } cases[] = {
        {"  place depth 1 char box name \"layer\" clipdepth 3\n"
         "  place depth 2 char box matrix 1 0 0 1 2 0\n  place depth 3 char box matrix 1 0 0 1 3 0\n"
         "  place depth 5 char box matrix 1 0 0 1 5 0\n",
         {"add 0 x0", "none 1 x2", "none 1 x3", "subtract 0 x0", "none 0 x5"}},
        // Nothing inside its clip depth: the layer alone goes into the mask, what follows is content.
        {"  place depth 1 char box name \"layer\" clipdepth 3\n  place depth 5 char box matrix 1 0 0 1 5 0\n"
         "  place depth 6 char box matrix 1 0 0 1 6 0\n",
         {"add 0 x0", "subtract 0 x0", "none 0 x5", "none 0 x6"}},
        // A layer at the end is closed after the walk.
        {"  place depth 1 char box matrix 1 0 0 1 1 0\n  place depth 2 char box name \"layer\" clipdepth 9\n"
         "  place depth 3 char box matrix 1 0 0 1 3 0\n",
         {"none 0 x1", "add 0 x0", "none 1 x3", "subtract 0 x0"}},
    };
    int level = 0;
    for (const Case& c : cases) {
        Load("clip" + std::to_string(level), c.frame, level);
        EXPECT_EQ(Masks(Frame(1u << level)), c.masks) << c.frame;
        ++level;
    }
}

TEST_F(DrawTest, AMaskedClipDrawsItsMaskAroundItselfAndATransparentMaskKeepsAlphaFiftyOne) {
    OvoCIH* level = Load("masked", "  place depth 1 char holder name \"shown\" matrix 1 0 0 1 4 0\n"
                                   "  place depth 2 char holder name \"mask\" matrix 1 0 0 1 8 0 cxform 0x00FFFFFF 0\n"
                                   "  place depth 3 char box matrix 1 0 0 1 12 0\n");
    OvoCIH* shown = Named(level, "shown");
    OvoCIH* mask = Named(level, "mask");
    ASSERT_TRUE(shown && mask);
    shown->SetMask(mask);
    const auto draws = Frame();
    EXPECT_EQ(Masks(draws), (std::vector<std::string>{"add 0 x8", "none 1 x4", "subtract 0 x8", "none 0 x12"}))
        << "the mask itself is not drawn in the walk";
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].info.mTransform.vColorMul4, 0x33FFFFFFu) << "a mask's alpha is raised to 51";
    EXPECT_EQ(draws[1].info.mTransform.vColorMul4, 0xFFFFFFFFu);
}

TEST_F(DrawTest, InvisibleClipsAddNothingNorDoTheirChildren) {
    OvoCIH* level = Load("hidden", "  place depth 1 char holder name \"a\"\n"
                                   "  place depth 2 char holder name \"b\" matrix 1 0 0 1 6 0\n");
    ASSERT_EQ(Frame().size(), 2u);
    Named(level, "a")->SetProceduralProperty(OvoCIH::kProp_Visible, 0.0f, true);
    EXPECT_EQ(Masks(Frame()), (std::vector<std::string>{"none 0 x6"}));
}

TEST_F(DrawTest, RotationsZAndColoursComposeDownTheTree) {
    OvoCIH* level = Load("turned", "  place depth 1 char holder name \"turn\" matrix 1 0 0 1 100 50\n"
                                   "  place depth 2 char tinted name \"tint\" cxform 0x80FFFFFF 0x00FA0000\n");
    OvoCIH* turn = Named(level, "turn");
    ASSERT_NE(turn, nullptr);
    turn->SetProceduralProperty(OvoCIH::kProp_YRot, 90.0f, true);
    turn->SetProceduralProperty(OvoCIH::kProp_Z, 30.0f, true);
    const auto draws = Frame();
    ASSERT_EQ(draws.size(), 2u);
    const auto& m = draws[0].info.mTransform.Pos44.m;
    EXPECT_NEAR(m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(m[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(m[0][2], -1.0f, 1e-5f) << "(1, 0, 0) goes to (0, 0, -1)";
    EXPECT_FLOAT_EQ(m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(m[3][1], 50.0f);
    EXPECT_FLOAT_EQ(m[3][2], 30.0f);
    EXPECT_EQ(draws[1].info.mTransform.vColorMul4, 0x8080FFFFu);
    EXPECT_EQ(draws[1].info.mTransform.vColorAdd4, 0x00FF0000u);
}

TEST_F(DrawTest, BlendModesBecomeEffectElementsOnlyWhenTheHostMakesEffects) {
    for (bool effects : {false, true}) {
        host.effects = effects;
        host.Install();
        OvoCIH* level = Load(effects ? "fx1" : "fx0", "  place depth 1 char holder name \"a\"\n", effects);
        OvoCIH* a = Named(level, "a");
        ASSERT_NE(a, nullptr);
        const QeStringC key("blendMode");
        OvoValue* mode = OvoValueFactory::CreateString("multiply");
        a->objectMemberSet(a, &key, mode);
        mode->Release();
        Frame(1u << int(effects));
        std::vector<std::string> lines;
        for (const std::string& l : host.Drawn()) lines.push_back(l.substr(0, l.find(' ', l.find(' ') + 1)));
        if (effects) {
            // The walk asks for the effect each update; the one drawn is pushed and popped around the clip.
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0].substr(0, 14), "push-effect 0x");
            EXPECT_EQ(lines[1], "draw-unit 0x7D000001");
            EXPECT_EQ(lines[2], "pop-effect " + lines[0].substr(12));
            EXPECT_GE(CountPrefix("create-effect mode 3 filters no -> 0x7C"), 1);
        } else
            EXPECT_EQ(lines, (std::vector<std::string>{"draw-unit 0x7D000001"}));
        host.log.clear();
    }
}

TEST_F(DrawTest, AClipWithATypeBecomesACustomControlOnceAndTheHostDrawsItOnItsShape) {
    OvoCIH* level = Load("ctl", "  place depth 1 char holder name \"photo\" matrix 1 0 0 1 20 0\n"
                                "  action\n    PushStringGetVar \"photo\"\n    PushString \"_type\"\n"
                                "    PushString \"Photo\"\n    SetMember\n    PushStringGetVar \"photo\"\n"
                                "    PushString \"_look\"\n    PushString \"wide\"\n    SetMember\n  end\n");
    OvoCIH* photo = Named(level, "photo");
    ASSERT_NE(photo, nullptr);
    auto draws = Frame();
    OvoRenderItem* item = photo->GetRenderItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetCharacterType(), uint32_t(OvoCharacterType_CustomControl));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].what, "control Photo");
    EXPECT_FLOAT_EQ(draws[0].info.mTransform.Pos44.m[3][0], 20.0f);
    EXPECT_EQ(CountPrefix("draw-control \"Photo\" target \"/photo\" properties \"_look=wide\" unit 0x7D000001 "), 1);
    Frame();
    EXPECT_EQ(photo->GetRenderItem(), item) << "made once";
}

TEST_F(DrawTest, StaticTextIsDrawnGlyphByGlyphAndThePenContinuesAcrossEqualOffsets) {
    Load("glyphs", "  place depth 1 char title matrix 1 0 0 1 100 0\n");
    std::vector<std::string> drawn;
    for (const auto& d : Frame()) {
        const auto& m = d.info.mTransform.Pos44.m;
        char b[96];
        std::snprintf(b, sizeof(b), "%s at %g %g scale %g", d.what.c_str(), double(m[3][0]), double(m[3][1]), double(m[0][0]));
        drawn.push_back(b);
    }
    // The font's glyphs are "box" (character 1) and "other" (character 4); the text's own matrix
    // is not applied.
    EXPECT_EQ(drawn, (std::vector<std::string>{
                         "unit 0x7D000001 at 110 24 scale 0.5", "unit 0x7D000004 at 120 24 scale 0.5",
                         "unit 0x7D000004 at 125 24 scale 0.5",  // same offsets: the pen went on
                         "unit 0x7D000001 at 150 30 scale 1",    // new offsets: from 0 again
                         "unit 0x7D000004 at 170 30 scale 1",    // the glyph past the font drew nothing
                     }))
        << "a record whose font is a shape draws nothing";
}

TEST_F(DrawTest, TextFieldsShowLiteralNamesDefineMissingVariablesAndEmptyOnesNeverReachTheHost) {
    OvoCIH* level = Load("fields", "  place depth 1 char literal name \"a\"\n  place depth 2 char unset name \"b\"\n"
                                   "  place depth 3 char blank name \"c\" matrix 1 0 0 1 40 0\n");
    Frame();
    EXPECT_EQ(CountPrefix("allocate-string \"$TITLE\" "), 1);
    EXPECT_EQ(CountPrefix("allocate-string \"7\" "), 1);
    EXPECT_EQ(CountPrefix("allocate-string "), 2) << "the empty field asks for nothing";
    std::vector<std::string> drawn;
    for (const auto& d : Frame()) drawn.push_back(d.what);
    EXPECT_EQ(drawn, (std::vector<std::string>{"string 0x7E000001", "string 0x7E000002"}));
    OvoNativeHash* vars = level->GetNativeHashVirtual();
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(ovotest::TextOf(vars->Lookup(QeStringC("score"))), "7") << "defined with the initial text";
    EXPECT_EQ(vars->Lookup(QeStringC("TITLE")), nullptr) << "a $ name is never read nor made";
}

TEST_F(DrawTest, AMorphDrawsBothEndsUnderItsPlacementFadedByTheRatio) {
    Load("morphs", "  place depth 1 char grow matrix 1 0 0 1 30 0 ratio 0.25\n");
    const size_t before = host.log.size();
    const auto draws = Frame();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[0].info.mTransform.Pos44.m[3][0], 30.0f);
    EXPECT_EQ(draws[0].info.mTransform.vColorMul4, 0xBFFFFFFFu);  // 255 - 63.75
    EXPECT_EQ(draws[1].info.mTransform.vColorMul4, 0x3FFFFFFFu);
    EXPECT_FLOAT_EQ(draws[1].info.mTransform.Pos44.m[3][0], 30.0f);
    for (size_t i = before; i < host.log.size(); ++i) EXPECT_EQ(host.log[i].rfind("colour", 0), std::string::npos);
}

TEST_F(DrawTest, ASubtreeDeeperThanTheClipStackIsSkippedWithOneReport) {
    Load("deep", "  place depth 1 char holder\n  place depth 2 char box matrix 1 0 0 1 9 0\n");
    // Unit, level and holder fill a four-entry stack: the box inside the holder has no room.
    OvoMath::ClipStackShutdown();
    ASSERT_TRUE(OvoMath::ClipStackInit(4));
    const uint32_t skipped = gnOvoSkippedSubtrees;
    EXPECT_EQ(Masks(Frame()), (std::vector<std::string>{"none 0 x9"}));
    EXPECT_EQ(Masks(Frame()), (std::vector<std::string>{"none 0 x9"}));
    EXPECT_EQ(gnOvoSkippedSubtrees, skipped + 2);
    EXPECT_LE(CountPrefix("print Ovo: clips nested deeper than the clip stack"), 1);
    EXPECT_EQ(OvoMath::m_nStackCount, 0) << "every push was popped";
    OvoMath::ClipStackShutdown();
    ASSERT_TRUE(OvoMath::ClipStackInit(kOvoMaxClipNesting));
}

TEST_F(DrawTest, ButtonsOnTheStageAreListedWithTheirStageMatricesEachUpdate) {
    OvoCIH* level = Load("buttons", "  place depth 1 char holder name \"panel\" matrix 1 0 0 1 100 0\n"
                                    "  place depth 2 char press name \"b\" matrix 2 0 0 2 5 7\n");
    Frame();
    OvoAnimationTarget* pool = GetTargetSim()->mpPool;
    ASSERT_EQ(pool->mnBILCount, 1);
    EXPECT_EQ(pool->maButtonInstances[0].clip, Named(level, "b"));
    EXPECT_EQ(pool->maButtonInstances[0].matrix, (OvoMatrix{2, 0, 0, 2, 5, 7}));
    Frame();
    EXPECT_EQ(pool->mnBILCount, 1) << "rebuilt, not appended to";
    Named(level, "b")->SetProceduralProperty(OvoCIH::kProp_Visible, 0.0f, true);
    Frame();
    EXPECT_EQ(pool->mnBILCount, 0) << "a hidden button is not listed";
}

}  // namespace

namespace {

// What the level showed when the host got its image back.
bool gLevelShowedAtFree = false;
void (*gRecordedFree)(void*) = nullptr;
void FreeAnimationWatching(void* userData) {
    OvoCIH* level = OvoFindLevel(0);
    if (level && level->mpCharacterInst) gLevelShowedAtFree = true;
    gRecordedFree(userData);
}

TEST_F(RuntimeTest, AtShutdownLevelInstancesGoBeforeTheirImagesAreHandedBack) {
    Provide("A", Movie("A", {}));
    OvoLoadAnimation("A", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    gRecordedFree = gOvoFuncs.pfnFreeAnimation;
    gOvoFuncs.pfnFreeAnimation = FreeAnimationWatching;
    gLevelShowedAtFree = false;
    Shutdown(true);
    EXPECT_EQ(Count("free-animation A"), 1);
    EXPECT_FALSE(gLevelShowedAtFree) << "an instance still reading the image when it went back";
}

}  // namespace

namespace {

// A shape of a movie shown in a level asks for its textures with that movie's host data: the
// level's instance gives the movie's characters their owning file while it shows them.
TEST_F(DrawTest, AShownShapesTextureIsAskedOfItsOwnMovie) {
    const std::string source = "movie T version 7 frametime 33 stage 1280 720\nbitmap pic\n"
                               "shape logo\n  bounds 0 0 8 8\n  flags 1\nend\n"
                               "frame\n  place depth 1 char logo\nend\n";
    Provide("T", source);
    _OvoGetAnimationAtLevel(0);
    OvoLoadAnimation("T", "_level0");
    ASSERT_NE(UpdateUntilShown(_OvoGetAnimationAtLevel(0)), nullptr);
    Frame();
    EXPECT_EQ(Count("load-texture T 2"), 0) << "the shape is no bitmap";
    EXPECT_EQ(Count("load-texture T 1"), 1);
    EXPECT_EQ(Count("load-texture (none) 1"), 0);
}

}  // namespace
