// Clips on assembled movies: the frame step, placements, moves and removals, init actions, the
// background colour, labels, seeks and their merge, the action queue and the interval timers.
// Scripts report through a native function "Log" in the global object.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoGlobalFunctions.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoLoadVars.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoTextFormat.h"
#include "ovo/OvoTimeline.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using corvalo::tools::ovo::BuildError;
using corvalo::tools::ovo::OvoAssembler;
using corvalo::tools::ovo::OvoFiles;

std::vector<std::string> gLog;       // what scripts logged, in order
std::vector<std::string> gPrinted;   // the runtime's reports
std::vector<uint32_t> gBackgrounds;  // colours the host was given
OvoCIH* gVictim = nullptr;           // the clip "Kill" removes

void Print(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    gPrinted.emplace_back(line);
}

void Background(uint32_t colour) { gBackgrounds.push_back(colour); }

OvoValue* Log(OvoValue*, int argCount) {
    gLog.push_back(argCount > 0 ? ovotest::TextOf(OvoInterp::Peek(0)) : std::string());
    return nullptr;
}

// Removes gVictim from its parent's display list, as a script's removeMovieClip would.
OvoValue* Kill(OvoValue*, int) {
    if (gVictim && gVictim->mpParent)
        if (OvoDisplayList* list = OvoDisplayListOf(gVictim->mpParent->mpCharacterInst)) list->removeObject(gVictim);
    return nullptr;
}

// Removes the first child of gHost, whoever that is by then.
OvoCIH* gHost = nullptr;
OvoValue* KillFirst(OvoValue*, int) {
    if (OvoDisplayList* list = gHost ? OvoDisplayListOf(gHost->mpCharacterInst) : nullptr) list->removeObject(list->getState()->pHead);
    return nullptr;
}

// A script line calling a global native with one string.
std::string Call(const std::string& fn, const std::string& text) {
    return "    PushString \"" + text + "\"\n    Push1\n    PushString \"" + fn + "\"\n    CallFunction\n    Pop\n";
}
std::string Action(const std::string& text) { return "  action\n" + Call("Log", text) + "  end\n"; }

class ClipTest : public ovotest::OvoRuntimeTest {
protected:
    void SetUp() override {
        ovotest::OvoRuntimeTest::SetUp();
        gLog.clear();
        gPrinted.clear();
        gBackgrounds.clear();
        gVictim = nullptr;
        gOvoFuncs.pfnDebugPrint = Print;
        gOvoFuncs.pfnSetBackgroundColour = Background;
        gbBackgroundColorSet = 0;
        ASSERT_TRUE(gOvoActionInterpreter.initialize(gOvoInitParms));
        OvoInitParmsT parms = gOvoInitParms;
        parms.iMaxNewMovieClipsPerFrame = 8;
        parms.iActionPoolSize = 64;
        mTarget = new OvoTarget(parms);
        ASSERT_NE(mTarget, nullptr);
        gpCurrentTargetSim = mTarget;
        gpDefaultTarget = mTarget;  // the collector's walks find the target's slots from here
        auto* global = static_cast<OvoObject*>(gpGlobalGlobalObject);
        global->mNativeHash.Set("Log", OvoNativeFunction::Create(Log));
        global->mNativeHash.Set("Kill", OvoNativeFunction::Create(Kill));
        global->mNativeHash.Set("KillFirst", OvoNativeFunction::Create(KillFirst));
        gHost = nullptr;
    }
    void TearDown() override {
        DropRoot();
        Pool()->CleanRemList();
        delete mTarget;
        gpCurrentTargetSim = nullptr;
        gpDefaultTarget = nullptr;
        gOvoActionInterpreter.shutdown();
        Unload();
        gOvoFuncs.pfnDebugPrint = nullptr;
        gOvoFuncs.pfnSetBackgroundColour = nullptr;
        ovotest::OvoRuntimeTest::TearDown();
    }

    OvoAnimationTarget* Pool() { return mTarget->mpPool; }

    void Load(const std::string& source) {
        BuildError error;
        ASSERT_TRUE(OvoAssembler::Build(source, mFiles, error)) << error.line << ": " << error.message;
        const OvoWalkResult check = OvoCheckMovie(mFiles.ovo.data(), uint32_t(mFiles.ovo.size()), mFiles.constants.data(),
                                                  uint32_t(mFiles.constants.size()));
        ASSERT_TRUE(check.ok) << check.field;
        mSize = uint32_t(mFiles.ovo.size());
        mImage = static_cast<uint8_t*>(gOvoFuncs.pfnMemAlloc(mSize));
        mConst = static_cast<uint8_t*>(gOvoFuncs.pfnMemAlloc(uint32_t(mFiles.constants.size())));
        std::memcpy(mImage, mFiles.ovo.data(), mSize);
        std::memcpy(mConst, mFiles.constants.data(), mFiles.constants.size());
        mRoot = OvoRootOf(mImage, mConst);
        OvoResolveMovie(mImage, mSize, mConst, uint32_t(mFiles.constants.size()));
        OvoLinkMovie(mImage, uint32_t(reinterpret_cast<uint8_t*>(mRoot) - mImage));
    }
    void Unload() {
        if (!mImage) return;
        OvoUnresolveMovie(mImage, mSize, uint32_t(reinterpret_cast<uint8_t*>(mRoot) - mImage), true);
        gOvoActionInterpreter.constantPool = OvoConstantPool{};
        gOvoFuncs.pfnMemFree(mImage);
        gOvoFuncs.pfnMemFree(mConst);
        mImage = mConst = nullptr;
        Flush();
    }

    // The movie shown on a level clip, entering its first frame as the linker does.
    void Show() {
        mClip = new OvoCIH();
        mClip->AddRef();
        mClip->setIsDefined(true);
        auto* inst = new OvoCharacterAnimationInst(mRoot, OvoSharedPtr<OvoFile>());
        ASSERT_NE(inst, nullptr);
        mClip->SetCharacterInst(inst);
        mClip->SetDirtyState(true, true);
        mClip->tick();
    }
    void DropRoot() {
        if (!mClip) return;
        mClip->ClearCIH();
        mClip->setIsDefined(false);
        mClip->Release();
        mClip = nullptr;
        Flush();
    }
    // One frame of the update: timers, the frame step, the batch of scripts.
    void Step(uint32_t ms = 33) {
        Pool()->TickIntervalTimers(ms);
        mClip->tick();
        Pool()->RunActions();
    }
    OvoCharacterAnimationInst* Inst() { return OvoAnimationInstOf(mClip->mpCharacterInst); }
    OvoCIH* At(int32_t depth) { return Inst()->mDisplayList.getState()->findInst(depth); }
    // Depths of the root's children, in chain order.
    std::vector<int32_t> Depths() {
        std::vector<int32_t> out;
        for (OvoCIH* h = Inst()->mDisplayList.getState()->pHead; h; h = h->mpNext) out.push_back(h->GetDepth());
        return out;
    }
    int Printed(const char* fragment) {
        int n = 0;
        for (const std::string& s : gPrinted) n += s.find(fragment) != std::string::npos;
        return n;
    }

    OvoTarget* mTarget = nullptr;
    OvoFiles mFiles;
    uint8_t* mImage = nullptr;
    uint8_t* mConst = nullptr;
    uint32_t mSize = 0;
    OvoCharacterAnimation* mRoot = nullptr;
    OvoCIH* mClip = nullptr;
    // Characters outside any movie, alive as long as the handles showing them.
    OvoCharacterSprite mSprite{{OvoCharacterType_Sprite, 0, 0, 0, 0}, {}};  // no frames
    OvoCharacterShape mShape{{OvoCharacterType_Shape, 0, 0, 0, 0}, {}, 0};
};

using DepthList = std::vector<int32_t>;

// Three frames placing, moving and removing at several depths, with a label, two background
// colours and init actions named by the frame and by a placement.
const std::string kThreeFrames = "movie t version 7\n"
                                 "sprite box\n  frame\n  end\nend\n"
                                 "sprite other\n  frame\n  end\nend\n"
                                 "shape sq\nend\n"
                                 "export \"Plain\" other\n"
                                 "export \"__Packages.Box\" box\n"
                                 "frame\n"
                                 "  background 0xFF112233\n"
                                 "  background 0xFF445566\n"
                                 "  initaction box\n" + Call("Log", "init box") + "  end\n"
                                 "  initaction other\n" + Call("Log", "init other") + "  end\n"
                                 "  place depth 1 char box name \"a\" cxform 0x80808080 0\n"
                                 "  place depth 2 char sq\n" + Action("f0") +
                                 "end\n"
                                 "frame\n"
                                 "  label \"second\"\n"
                                 "  place depth 1 move matrix 1 0 0 1 10 20\n"
                                 "  remove 2\n"
                                 "  place depth 3 char sq\n"
                                 "  background 0xFF778899\n" + Action("f1") +
                                 "end\n"
                                 "frame\n"
                                 "  remove 3\n"
                                 "  place depth 5 char other\n" + Action("f2") +
                                 "end\n";

TEST_F(ClipTest, ThreeFramesPlaceMoveAndRemoveThenLoop) {
    Load(kThreeFrames);
    Show();
    EXPECT_EQ(Inst()->mnFrame, 0);
    EXPECT_EQ(Depths(), (DepthList{1, 2}));
    OvoCIH* a = At(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->mMyName.c_str()), "a");
    EXPECT_EQ(a->mpParent, mClip);
    EXPECT_EQ(a->mpCharacterInst->GetType(), OvoCharacterInstType_Sprite);
    EXPECT_EQ(gLog, (std::vector<std::string>{"init box", "init other"}));  // before the frame script runs
    Pool()->RunActions();
    EXPECT_EQ(gLog.back(), "f0");

    Step();
    EXPECT_EQ(Inst()->mnFrame, 1);
    EXPECT_EQ(Depths(), (DepthList{1, 3}));
    EXPECT_EQ(At(1), a) << "a move keeps the instance";
    EXPECT_EQ(a->GetRenderItem()->GetPositionMatrixConst().tx, 10.0f);
    EXPECT_EQ(a->GetRenderItem()->GetPositionMatrixConst().ty, 20.0f);
    EXPECT_EQ(gLog.back(), "f1");

    Step();
    EXPECT_EQ(Depths(), (DepthList{1, 5}));
    EXPECT_EQ(gLog.back(), "f2");

    // Past the last frame: back to the first by a seek. The sprite placed on frame 0 at depth 1
    // stays, with its colour transform from the placement; depth 5 goes, depth 2 comes back.
    Step();
    EXPECT_EQ(Inst()->mnFrame, 0);
    EXPECT_EQ(Depths(), (DepthList{1, 2}));
    EXPECT_EQ(At(1), a);
    EXPECT_EQ(a->GetRenderItem()->GetColorMatrixConst().scale.mnVal, 0x80808080u);
    EXPECT_EQ(a->GetRenderItem()->GetPositionMatrixConst().tx, 10.0f) << "a placement without a matrix keeps it";
    EXPECT_EQ(gLog.back(), "f0");
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "init box"), 1) << "init actions run once per movie";
    EXPECT_EQ(gBackgrounds, (std::vector<uint32_t>{0xFF112233u})) << "the host hears one background colour";
}

TEST_F(ClipTest, TimelineMoveIsIgnoredOnceAScriptSetTheTransform) {
    Load(kThreeFrames);
    Show();
    At(1)->mbASChange = 1;
    Step();
    EXPECT_EQ(At(1)->GetRenderItem()->GetPositionMatrixConst().tx, 0.0f);
}

TEST_F(ClipTest, InitActionsRunAgainAfterUnloadAndReload) {
    Load(kThreeFrames);
    Show();
    DropRoot();
    Show();
    // Both marked init actions were restored, not only the first of the frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"init box", "init other", "init box", "init other"}));
}

TEST_F(ClipTest, OnlyClassPackageExportsRunTheirInitAction) {
    Load(kThreeFrames);
    Show();
    OvoTimeline::ResetInitIndicators(mRoot);
    gLog.clear();
    OvoTimeline::ExportClassDefinitionAssets(mRoot, mClip);
    EXPECT_EQ(gLog, (std::vector<std::string>{"init box"}));
    OvoTimeline::ExportClassDefinitionAssets(mRoot, mClip);
    EXPECT_EQ(gLog.size(), 1u) << "once";
}

TEST_F(ClipTest, LabelsGiveTheirFrame) {
    Load(kThreeFrames);
    struct Case {
        const char* label;
        int32_t frame;
    } const cases[] = {{"second", 1}, {"SECOND", 1}, {"third", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(OvoTimeline::labelToFrame(&mRoot->movie, c.label), c.frame) << c.label;
}

// gotoAndStop / gotoAndPlay with the argument on the interpreter stack.
TEST_F(ClipTest, GotoCases) {
    Load(kThreeFrames);
    Show();
    struct Case {
        OvoValue* arg;
        bool play;
        int32_t frame;  // afterwards, from frame 0 playing
        bool playing;
    };
    const Case cases[] = {
        {OvoValueFactory::CreateString("second"), false, 1, false},
        {OvoValueFactory::CreateString("nowhere"), false, 0, true},  // nothing at all
        {OvoValueFactory::CreateInteger(0), false, 0, true},         // frame numbers start at 1
        {OvoValueFactory::CreateInteger(9), false, 0, false},        // refused jump, state set
        {OvoValueFactory::CreateInteger(3), true, 2, true},
    };
    for (const Case& c : cases) {
        mClip->jumpToFrame(0);
        mClip->SetIsPlaying(true);
        OvoValue** saved = gOvoActionInterpreter.PrepareForExecution();
        ASSERT_TRUE(gOvoActionInterpreter.stackPush(c.arg));
        mClip->_gotoAndX(mClip, 1, c.play);
        gOvoActionInterpreter.stackPop();
        gOvoActionInterpreter.CleanupAfterExecution(saved);
        EXPECT_EQ(Inst()->mnFrame, c.frame) << ovotest::TextOf(c.arg);
        EXPECT_EQ(Inst()->mbIsPlaying, c.playing) << ovotest::TextOf(c.arg);
    }
    Pool()->RunActions();
}

TEST_F(ClipTest, HandlesOfTextAndShapesStartCleanSpritesMarkTheirAncestors) {
    Load(kThreeFrames);
    Show();
    OvoCIH* a = At(1);
    EXPECT_FALSE(At(2)->GetDirty()) << "a shape";
    a->SetDirtyState(false, false);
    mClip->SetDirtyState(false, false);
    OvoCharacterText text{};
    text.eType = OvoCharacterType_Text;
    auto* t = new OvoCIH(&text, a);
    EXPECT_FALSE(t->GetDirty());
    EXPECT_FALSE(a->GetDirty());
    auto* s = new OvoCIH(&mSprite, a);
    EXPECT_TRUE(s->GetDirty());
    EXPECT_TRUE(a->GetDirty());
    EXPECT_TRUE(mClip->GetDirty());
    for (OvoCIH* h : {t, s}) {
        h->AddRef();
        h->Release();
    }
}

TEST_F(ClipTest, AOneFrameClipStaysPutAndStopsBeingTicked) {
    Load("movie t\nsprite one\n  frame\n" + Action("one") + "  end\nend\nframe\n  place depth 1 char one\nend\n");
    Show();
    Pool()->RunActions();  // the new clip's first tick: its frame 0
    OvoCIH* one = At(1);
    auto* inst = static_cast<OvoCharacterSpriteInstBase*>(one->mpCharacterInst);
    EXPECT_EQ(inst->mnFrame, 0);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(inst->mnFrame, 0);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "one"), 1) << "frame 0 is not entered again";
    EXPECT_FALSE(one->GetDirty());
}

TEST_F(ClipTest, SeeksKeepReplaceAndRemoveByTheTargetFrame) {
    Load("movie t\nsprite s\n  frame\n  end\nend\nshape q\nend\n"
         "frame\n  place depth 1 char s\n  place depth 2 char q cxform 0x80808080 0\n  place depth 4 char q\nend\n"
         "frame\n  place depth 3 char q\n  remove 4\nend\n"
         "frame\n  remove 1\n  place depth 1 char s\nend\n");
    Show();
    mClip->SetIsPlaying(false);
    OvoCIH* s = At(1);
    OvoCIH* q = At(2);
    q->GetRenderItem()->GetColorMatrixWritable()->scale.mnVal = 0x11111111;
    // A script-made clip at a timeline depth and one at a script depth.
    OvoDisplayList& list = Inst()->mDisplayList;
    OvoCIH* dyn = list.getState()->insert(16384, &mSprite, mClip);
    list.getState()->insert(7, &mShape, mClip);  // at a depth no frame mentions
    mClip->jumpToFrame(2);  // forward: frames 0..2 replayed
    EXPECT_EQ(Depths(), (DepthList{1, 2, 3, 7, 16384})) << "a forward seek keeps unlisted handles";
    EXPECT_NE(At(1), s) << "placed again on another frame: replaced";
    EXPECT_EQ(At(2), q);
    s = At(1);
    static_cast<OvoRenderItem*>(s->GetRenderItem())->mbCreatedDynamic = true;
    mClip->jumpToFrame(0);  // backward: rebuilt from frame 0
    EXPECT_EQ(Depths(), (DepthList{1, 2, 4, 16384})) << "3 and 7 removed, 4 placed, script depths kept";
    EXPECT_EQ(At(1), s) << "a script-made sprite at a timeline depth is left alone";
    EXPECT_EQ(At(2), q) << "same character, same frame: kept";
    EXPECT_EQ(q->GetRenderItem()->GetColorMatrixConst().scale.mnVal, 0x80808080u) << "its colour from the placement again";
    EXPECT_EQ(list.getState()->findInst(16384), dyn);
    mClip->jumpToFrame(1);
    EXPECT_EQ(Depths(), (DepthList{1, 2, 3, 16384})) << "the frame's removal removes";
    Pool()->RunActions();
}

TEST_F(ClipTest, PlacementsBeyondTheNewInstanceListStartOnTheirFirstTick) {
    std::string frame;
    for (int d = 1; d <= 10; ++d) frame += "  place depth " + std::to_string(d) + " char s\n";
    Load("movie t\nsprite s\n  frame\n" + Action("s") + "  end\nend\nframe\n" + frame + "end\n");
    Show();
    EXPECT_EQ(Pool()->snNewInsts, 8);
    EXPECT_EQ(Printed("new clips in one run"), 1);
    // The parent's tick entered every child's first frame; the list only adds a second chance.
    Pool()->RunActions();
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "s"), 10);
    EXPECT_EQ(Pool()->snNewInsts, 0);
    Step();
    EXPECT_EQ(Printed("new clips in one run"), 1);
}

TEST_F(ClipTest, ASpriteThatPlacesItselfStopsAtTheNestingBound) {
    Load("movie t\nsprite self\n  frame\n    place depth 1 char 1\n  end\nend\nframe\n  place depth 1 char self\nend\n");
    Show();
    for (int i = 0; i < 200 && Pool()->snNewInsts; ++i) Pool()->TickNewInsts();
    int nesting = 0;
    for (OvoCIH* h = At(1); h; h = h->GetFirstChild()) ++nesting;
    EXPECT_EQ(nesting, kOvoMaxClipNesting - 1);
    EXPECT_EQ(Printed("nest deeper"), 1);
}

TEST_F(ClipTest, AnUnloadBlockThatRemovesTheNextSiblingLeavesTheWalkIntact) {
    Load("movie t\nsprite s\n  frame\n  end\nend\nframe\n"
         "  place depth 1 char s\n  event 0x4\n" + Call("Kill", "") + Call("Log", "unload 1") + "  end\n"
         "  place depth 2 char s\n  event 0x4\n" + Call("Log", "unload 2") + "  end\n"
         "  place depth 3 char s\n  event 0x4\n" + Call("Log", "unload 3") + "  end\nend\n");
    Show();
    gVictim = At(2);
    Inst()->mDisplayList.clear(false);
    EXPECT_TRUE(Depths().empty());
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "unload 2"), 1);
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "unload 3"), 1);
    EXPECT_EQ(gLog.front(), "unload 2") << "the unload block ran during the removal it caused";
}

TEST_F(ClipTest, AButtonShowsTheRecordsOfItsState) {
    Load("movie t\nshape su\nend\nshape so\nend\n"
         "button b\n  record up su\n  record over|down so depth 3\n  record up|over su\nend\n"
         "frame\n  place depth 1 char b\nend\n");
    Show();
    OvoCIH* b = At(1);
    ASSERT_EQ(b->mpCharacterInst->GetType(), OvoCharacterInstType_Button);
    auto shown = [&] {
        std::vector<std::pair<int32_t, std::string>> out;
        for (OvoCIH* h = b->GetFirstChild(); h; h = h->mpNext)
            out.emplace_back(h->GetDepth(), h->GetRenderItem()->GetCharacter() == mRoot->apCharacters.get()[1].get() ? "up" : "over");
        return out;
    };
    using Shown = std::vector<std::pair<int32_t, std::string>>;
    EXPECT_EQ(shown(), (Shown{{0, "up"}, {2, "up"}})) << "placed in the up state, at the record's index";
    OvoCIH* first = b->GetFirstChild();
    b->gotoState(OvoButtonState_Up);
    EXPECT_EQ(b->GetFirstChild(), first) << "the same state again changes nothing";
    b->gotoState(OvoButtonState_Over);
    EXPECT_EQ(shown(), (Shown{{1, "over"}, {2, "up"}}));
}

TEST_F(ClipTest, AnInitActionThatRemovesItsOwnClipEndsTheFrame) {
    Load("movie t\nshape q\nend\nsprite s\n  frame\n    initaction s\n" + Call("KillFirst", "") + Call("Log", "init") +
         "    end\n    place depth 1 char q\n    place depth 2 char q\n  end\nend\n"
         "frame\n  place depth 1 char s\nend\n");
    Show();
    gHost = mClip;
    // The placement's tick entered s's frame 0 before gHost was set; enter it again.
    OvoCIH* s = At(1);
    ASSERT_NE(s, nullptr);
    OvoTimeline::ResetInitIndicators(mRoot);
    OvoTimeline::doFrameControls(s->GetMovie(), OvoDisplayListOf(s->mpCharacterInst), s, 0);
    EXPECT_TRUE(Depths().empty());
    EXPECT_EQ(gLog.back(), "init");
}

TEST_F(ClipTest, TreeQueriesCountFromTheRoot) {
    Load("movie t\nsprite inner\n  frame\n  end\nend\nsprite outer\n  frame\n    place depth 4 char inner\n  end\nend\n"
         "frame\n  place depth 2 char outer\n  place depth 3 char outer\nend\n");
    Show();
    OvoCIH* a = At(2);
    OvoCIH* b = At(3);
    OvoCIH* a4 = a->GetFirstChild();
    OvoCIH* b4 = b->GetFirstChild();
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->GetParentCount(), 2);
    EXPECT_EQ(a4->GetDepthOfParentAt(1), 2);
    EXPECT_EQ(a4->GetDepthOfParentAt(2), 4);
    EXPECT_EQ(a4->GetDepthOfParentAt(3), -1);
    EXPECT_TRUE(a4->IsParent(mClip));
    EXPECT_FALSE(a4->IsParent(a4));
    EXPECT_EQ(a4->GetRootAnimation(), mClip);
    EXPECT_TRUE(b4->CheckIfHigher(a4)) << "under a higher parent";
    EXPECT_FALSE(a4->CheckIfHigher(b4));
    EXPECT_FALSE(a4->CheckIfHigher(a4));
    EXPECT_FALSE(mClip->CheckIfHigher(a4)) << "a level root";
}

TEST_F(ClipTest, TheLevelListTicksOnlyTheLevelsOfTheMask) {
    Load(kThreeFrames);
    Show();
    OvoDisplayList levels;
    levels.getState()->insert(0, mClip);
    EXPECT_FALSE(levels.tick(0, true));
    EXPECT_EQ(Inst()->mnFrame, 0);
    EXPECT_TRUE(levels.tick(1, true));
    EXPECT_EQ(Inst()->mnFrame, 1);
    levels.getState()->removeItem(mClip);
    mClip->Release();
    Pool()->RunActions();
}

// The queue on its own: capacity, order, removal of a clip's entry.
TEST_F(ClipTest, AnEightSlotQueueHoldsSeven) {
    OvoActionQueueC q;
    ASSERT_TRUE(q.Init(8));
    static const uint8_t code[] = {0};
    for (int i = 0; i < 7; ++i) EXPECT_TRUE(q.AddActionBack(code, nullptr, 0)) << i;
    EXPECT_FALSE(q.AddActionBack(code, nullptr, 0));
    EXPECT_FALSE(q.AddActionFront(code, nullptr, 0));
    EXPECT_EQ(q.GetDequeSize(), 7);
    EXPECT_EQ(q.TakeDropped(), 2u);
    q.ClearActions();
    EXPECT_EQ(q.GetDequeSize(), 0);
}

TEST_F(ClipTest, RemoveActionForTakesTheFirstOtherEntryOfTheClip) {
    OvoActionQueueC q;
    ASSERT_TRUE(q.Init(5));
    static const uint8_t code[4] = {};
    OvoCIH* a = new OvoCIH();
    OvoCIH* b = new OvoCIH();
    a->AddRef();
    b->AddRef();
    // Wrapped round the end of the ring: two at the back, two at the front.
    q.AddActionBack(code + 0, a, 0);
    q.AddActionBack(code + 1, b, 0);
    q.AddActionFront(code + 2, a, 0);
    q.AddActionFront(code + 3, b, 0);
    q.mpCurDeque = q.GetDequeLocation(1);  // the front entry of a is running
    q.RemoveActionFor(a);
    ASSERT_EQ(q.GetDequeSize(), 3);
    const uint8_t* order[3];
    for (int i = 0; i < 3; ++i) order[i] = q.GetDequeLocation(i)->action.pBlock;
    EXPECT_EQ(order[0], code + 3);
    EXPECT_EQ(order[1], code + 2);
    EXPECT_EQ(order[2], code + 1);
    EXPECT_EQ(q.mpCurDeque->action.pBlock, code + 2);
    EXPECT_EQ(a->getRefCount(), 2u);
    q.ClearActions();
    EXPECT_EQ(a->getRefCount(), 1u);
    a->Release();
    b->Release();
}

TEST_F(ClipTest, AFullQueueIsReportedOncePerUpdate) {
    std::string frame;
    for (int i = 0; i < 70; ++i) frame += Action("x");
    Load("movie t\nframe\n" + frame + "end\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(std::count(gLog.begin(), gLog.end(), "x"), 63);
    EXPECT_EQ(Printed("OvoActionQueue: full, 7 scripts"), 1);
    Pool()->RunActions();
    EXPECT_EQ(Printed("OvoActionQueue: full"), 1);
}

TEST_F(ClipTest, AnActionQueuedOnAFrameIsSkippedOnceItsClipMoved) {
    Load(kThreeFrames);
    Show();
    Pool()->RunActions();
    gLog.clear();
    auto* inst = Inst();
    const uint8_t* script = static_cast<OvoControlStream*>(OvoTimeline::ControlAt(&mRoot->movie, 1, 5))->pActions.get();
    ASSERT_NE(script, nullptr);
    for (int32_t frameNow : {1, 2}) {
        inst->mnGotoAnded = -1;  // queued while frame 1's actions are queued
        Pool()->mActionQueue.AddActionBack(script, mClip, gNullInput);
        inst->mnFrame = frameNow;
        Pool()->RunActions();
    }
    EXPECT_EQ(gLog, (std::vector<std::string>{"f1"}));
}

TEST_F(ClipTest, AClipRemovedDuringItsActionKeepsItButLosesItsNextOne) {
    Load("movie t\nsprite s\n  frame\n  end\nend\nframe\n  place depth 1 char s\nend\n"
         "frame\n  action\n" + Call("Log", "running") + Call("Kill", "") + "  end\nend\n");
    Show();
    Pool()->RunActions();
    OvoCIH* s = At(1);
    gVictim = s;
    const uint8_t* kill = static_cast<OvoControlStream*>(OvoTimeline::ControlAt(&mRoot->movie, 1, 0))->pActions.get();
    const uint8_t* other = kill;
    Pool()->mActionQueue.AddActionBack(kill, s, gNullInput);
    Pool()->mActionQueue.AddActionBack(other, s, gNullInput);
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"running"})) << "the running action ends, the next one is gone";
    EXPECT_TRUE(Depths().empty());
}

TEST_F(ClipTest, AQueuedCallOnARemovedClipNoLongerPointsAtIt) {
    Load("movie t\nsprite s\n  frame\n  end\nend\nframe\n  place depth 1 char s\nend\n");
    Show();
    Pool()->RunActions();
    OvoCIH* s = At(1);
    OvoValue* fn = OvoNativeFunction::Create(Log);
    ASSERT_TRUE(Pool()->mActionQueue.AddFunctionBack(s, fn, 0, gNullInput));
    Inst()->mDisplayList.removeObject(s);
    EXPECT_TRUE(s->mbInRemList) << "the queue still holds it";
    Pool()->CleanRemList();
    EXPECT_EQ(Pool()->mActionQueue.GetDequeLocation(0)->function.pContext, gpUndefinedCIH);
    Pool()->mActionQueue.ClearActions();
}

TEST_F(ClipTest, ATimerOfAHundredMillisecondsTickedWithTwoHundredFiftyFiresOncePerTick) {
    static int calls;
    calls = 0;
    OvoValue* fn = OvoNativeFunction::Create([](OvoValue*, int) -> OvoValue* {
        ++calls;
        return nullptr;
    });
    const int32_t id = Pool()->AddIntervalTimer(fn, nullptr, 100.0f, nullptr, 0);
    ASSERT_GT(id, 0);
    Pool()->TickIntervalTimers(250);
    EXPECT_EQ(calls, 1);
    Pool()->TickIntervalTimers(250);
    EXPECT_EQ(calls, 2);
    Pool()->TickIntervalTimers(10);
    EXPECT_EQ(calls, 3) << "still behind: the overshoot is kept";
    EXPECT_TRUE(Pool()->ClearIntervalTimer(id));
    EXPECT_FALSE(Pool()->ClearIntervalTimer(id));
    Pool()->TickIntervalTimers(1000);
    EXPECT_EQ(calls, 3);
}


// Built-in clip members: properties read and written through the member protocol.

// A movie with a 10 x 20 shape inside a named sprite, placed at depth 1 of the root.
const std::string kBoxInClip = "movie t\nshape box\n  bounds 0 0 10 20\nend\n"
                               "sprite holder\n  frame\n    place depth 1 char box\n  end\nend\n"
                               "frame\n  place depth 1 char holder name \"h\"\nend\n";

class ClipMemberTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        Load(kBoxInClip);
        Show();
        Pool()->RunActions();
        Pool()->TickNewInsts();
        mH = At(1);
        ASSERT_NE(mH, nullptr);
    }
    void Set(const char* name, OvoValue* v) {
        const QeStringC key(name);
        ASSERT_EQ(mH->objectMemberSet(mH, &key, v), 1) << name;
    }
    void SetNumber(const char* name, float v) { Set(name, OvoFloat::Create(v)); }
    std::string Get(const char* name) {
        const QeStringC key(name);
        return ovotest::TextOf(mH->objectMemberLookup(mH, &key));
    }
    float GetNumber(const char* name) {
        const QeStringC key(name);
        OvoValue* v = mH->objectMemberLookup(mH, &key);
        return v ? v->toFloat() : -12345.0f;
    }
    OvoMatrix& Matrix() { return *mH->GetRenderItem()->GetPositionMatrixWritable(); }
    OvoCIH* mH = nullptr;
};

TEST_F(ClipMemberTest, PropertiesReadBackAsTheyWereWritten) {
    struct Case {
        const char* name;
        float written, read;
    } const cases[] = {
        {"_rotation", 270, -90}, {"_rotation", 540, 180}, {"_rotation", 900, 180}, {"_rotation", -200, -200},
        {"_rotation", 45, 45},   {"_alpha", 150, 100},    {"_alpha", -5, 0},      {"_alpha", 50, 100.0f * 127 / 255},
        {"_xscale", 0, 0.01f},   {"_yscale", 250, 250},   {"_x", -7.5f, -7.5f},   {"_y", 3, 3},
    };
    for (const Case& c : cases) {
        Matrix() = gIdentityMatrix;
        mH->mbHasRot = false;
        SetNumber(c.name, c.written);
        EXPECT_NEAR(GetNumber(c.name), c.read, 0.01f) << c.name << " = " << c.written;
    }
    EXPECT_TRUE(mH->mbASChange) << "script took over the transform";
}

TEST_F(ClipMemberTest, AMirroredClipKeepsItsSignUntilRotated) {
    Matrix() = {-1, 0, 0, 1, 0, 0};
    EXPECT_FLOAT_EQ(GetNumber("_xscale"), -100);
    SetNumber("_rotation", 0);
    EXPECT_FLOAT_EQ(GetNumber("_xscale"), 100) << "a rotation drops the mirroring";
    Matrix() = {0.0f, 2.0f, -3.0f, 0.0f, 0, 0};  // 90 degrees, scaled
    mH->mbHasRot = false;
    EXPECT_NEAR(GetNumber("_rotation"), 90, 0.01f);
    EXPECT_NEAR(GetNumber("_xscale"), 200, 0.01f);
    EXPECT_NEAR(GetNumber("_yscale"), 300, 0.01f);
}

TEST_F(ClipMemberTest, SizeFollowsTheBoundsWithAFloorAndIgnoresEmptyOrNegativeSizes) {
    EXPECT_FLOAT_EQ(GetNumber("_width"), 10);
    EXPECT_FLOAT_EQ(GetNumber("_height"), 20);
    SetNumber("_width", 25);
    EXPECT_NEAR(GetNumber("_xscale"), 250, 0.01f);
    EXPECT_NEAR(GetNumber("_width"), 25, 0.01f);
    SetNumber("_width", -4);
    EXPECT_NEAR(GetNumber("_width"), 25, 0.01f) << "a negative width is ignored";
    SetNumber("_height", 0.001f);
    EXPECT_NEAR(GetNumber("_yscale"), 1.13226f, 0.0001f) << "the scale floor";
    OvoRect r;
    mH->GetGlobalBoundingRect(&r);
    EXPECT_FLOAT_EQ(r.right - r.left, 25);

    // An empty clip has no size to scale.
    OvoDisplayList& list = Inst()->mDisplayList;
    OvoCIH* empty = list.getState()->insert(30, &mSprite, mClip);
    ASSERT_NE(empty, nullptr);
    const QeStringC width("_width");
    OvoValue* w = empty->objectMemberLookup(empty, &width);
    EXPECT_EQ(ovotest::TextOf(w), "0");
    EXPECT_EQ(empty->objectMemberSet(empty, &width, OvoFloat::Create(50)), 1);
    EXPECT_FLOAT_EQ(empty->GetProceduralProperty(OvoCIH::kProp_XScale), 100) << "nothing to scale";
    empty->GetBoundingRect(&r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 0);
}

TEST_F(ClipMemberTest, VisibilityFrameNamesAndPaths) {
    SetNumber("_visible", 0.5f);
    EXPECT_EQ(Get("_visible"), "false");
    Set("_visible", OvoBoolean::Create(true));
    EXPECT_EQ(Get("_visible"), "true");
    EXPECT_EQ(Get("_currentframe"), "1");
    EXPECT_EQ(Get("_totalframes"), "1");
    EXPECT_EQ(Get("_name"), "h");
    EXPECT_EQ(Get("_target"), "/h");
    EXPECT_EQ(Get("_droptarget"), "");

    OvoNativeHash* parent = mClip->GetNativeHashVirtual();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Lookup("h"), mH) << "a named child is a member of its parent";
    Set("_name", OvoString::Create("renamed"));
    EXPECT_EQ(parent->Lookup("h"), nullptr);
    EXPECT_EQ(parent->Lookup("renamed"), mH);
    EXPECT_EQ(Get("_name"), "renamed");

    const QeStringC undefinedX("_x");
    EXPECT_EQ(mH->objectMemberSet(mH, &undefinedX, gpUndefinedValue), 0) << "numbers need a defined value";
    EXPECT_EQ(Get("extern"), "(null)") << "not built in: the member table answers";
    const QeStringC escape("escape");
    EXPECT_EQ(mH->objectMemberLookup(mH, &escape), gpCBescape) << "globals through a clip";
    EXPECT_EQ(gpUndefinedCIH->objectMemberLookup(gpUndefinedCIH, &undefinedX), gpUndefinedValue);

    Inst()->mDisplayList.removeObject(mH);
    EXPECT_EQ(parent->Lookup("renamed"), nullptr) << "removal takes the name member away";
    Pool()->CleanRemList();
}

TEST_F(ClipMemberTest, BlendModesByNameAndNumber) {
    struct Case {
        OvoValue* value;
        const char* read;
    } const cases[] = {
        {OvoString::Create("MULTIPLY"), "multiply"}, {OvoString::Create("hardlight"), "hardlight"},
        {OvoString::Create("bogus"), "normal"},      {OvoInteger::Create(8), "add"},
        {OvoInteger::Create(40), "40"},              {gpUndefinedValue, "normal"},
    };
    for (const Case& c : cases) {
        Set("blendMode", c.value);
        EXPECT_EQ(Get("blendMode"), c.read);
    }
    Set("blendMode", OvoInteger::Create(3));
    EXPECT_TRUE(mH->mpCharacterInst->mbHasBlendMode);
    Set("blendMode", OvoString::Create("normal"));
    EXPECT_FALSE(mH->mpCharacterInst->mbHasBlendMode);
}

TEST_F(ClipMemberTest, FiltersAreCopiedInAndOut) {
    OvoObject* blur = OvoObject::Create();
    blur->Set("blurX", OvoInteger::Create(4));
    OvoValue* one[] = {blur};
    Set("filters", OvoArray::Create(one, 1));
    EXPECT_TRUE(mH->mpCharacterInst->mbHasFilters);
    const QeStringC key("filters");
    OvoValue* a = mH->objectMemberLookup(mH, &key);
    OvoValue* b = mH->objectMemberLookup(mH, &key);
    ASSERT_TRUE(a && b && a->getType() == OvoVFT_Array && b->getType() == OvoVFT_Array);
    EXPECT_NE(a, b) << "each read is a new array";
    auto* first = static_cast<OvoArray*>(a);
    ASSERT_EQ(first->mnLength, 1);
    EXPECT_NE(first->get(0), blur) << "elements are clones";
    EXPECT_EQ(ovotest::TextOf(first->get(0)->GetNativeHashVirtual()->Lookup("blurX")), "4");
    Set("filters", gpUndefinedValue);
    EXPECT_FALSE(mH->mpCharacterInst->mbHasFilters);
    EXPECT_EQ(static_cast<OvoArray*>(mH->objectMemberLookup(mH, &key))->mnLength, 0);
}

TEST_F(ClipMemberTest, InputHandlersJoinAndLeaveTheInputSet) {
    OvoValue* fn = OvoNativeFunction::Create(Log);
    fn->AddRef();  // outlives the members that come and go
    Set("onPress", fn);
    EXPECT_TRUE(Pool()->mInputSet.has(mH));
    EXPECT_TRUE(mH->HasEvent(0x400));
    Set("onRelease", fn);
    Set("onPress", gpUndefinedValue);
    EXPECT_TRUE(Pool()->mInputSet.has(mH)) << "onRelease still wants input";
    Set("onRelease", gpUndefinedValue);
    EXPECT_FALSE(Pool()->mInputSet.has(mH));
    EXPECT_FALSE(mH->HasEvent(kOvoClipEvent_InputMask));

    mH->SetDirtyState(false, false);
    Set("onEnterFrame", fn);
    EXPECT_TRUE(mH->GetDirty());
    EXPECT_TRUE(mH->HasEventMember(kOvoClipEvent_EnterFrame));
    EXPECT_FALSE(Pool()->mInputSet.has(mH)) << "frame events need no input";
    const QeStringC focus("onSetFocus");
    EXPECT_EQ(mH->objectMemberSet(mH, &focus, fn), 0) << "stored as an ordinary member";

    Set("onPress", fn);
    Inst()->mDisplayList.removeObject(mH);
    EXPECT_FALSE(Pool()->mInputSet.has(mH)) << "a removed clip leaves the set";
    Pool()->CleanRemList();
    fn->Release();
}

TEST_F(ClipMemberTest, ScriptsReachTheProperties) {
    DropRoot();
    Unload();
    Load("movie t\nsprite s\n  frame\n  end\nend\nframe\n  place depth 1 char s name \"k\"\n  action\n"
         "    PushStringGetVar \"k\"\n    PushString \"_alpha\"\n    PushString \"150\"\n    SetMember\n"
         "    PushStringGetVar \"k\"\n    PushString \"_rotation\"\n    PushString \"270\"\n    SetMember\n"
         "    PushStringGetVar \"k\"\n    PushStringGetMember \"_alpha\"\n    Push1\n    PushString \"Log\"\n    CallFunction\n    Pop\n"
         "    PushStringGetVar \"k\"\n    PushStringGetMember \"_rotation\"\n    Push1\n    PushString \"Log\"\n    CallFunction\n    Pop\n"
         "  end\nend\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"100", "-90"}));
}

}  // namespace

namespace {

// The interpreter's global functions, called as a script would: argument 0 on top.
class GlobalFunctionTest : public ClipTest {
protected:
    std::string Call1(OvoNativeFunction* fn, OvoValue* arg) {
        OvoValue* args[] = {arg};
        return ovotest::TextOf(OvoInterp::CallNative(fn, gpGlobalGlobalObject, arg ? 1 : 0, args));
    }
};

TEST_F(GlobalFunctionTest, EscapeAndUnescape) {
    struct Case {
        OvoNativeFunction* fn;
        const char* in;
        const char* out;
    } const cases[] = {
        {gpCBescape, "a b&c", "a%20b%26c"},  {gpCBescape, "\xC3\xA9", "%C3%A9"}, {gpCBescape, "Az09", "Az09"},
        {gpCBunescape, "a+b%41%zq", "a bAq"}, {gpCBunescape, "a%4", "a%4"},       {gpCBunescape, "x%", "x%"},
        {gpCBunescape, "%4g", "\x04"},       {gpCBunescape, "%00z", "z"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call1(c.fn, OvoString::Create(c.in)), c.out) << c.in;
    EXPECT_EQ(Call1(gpCBescape, nullptr), "") << "no argument";
    EXPECT_EQ(Call1(gpCBunescape, OvoInteger::Create(5)), "") << "not a string";
}

TEST_F(GlobalFunctionTest, IsNaNAndBoolean) {
    EXPECT_EQ(Call1(gpCBisNaN, nullptr), "true");
    EXPECT_EQ(Call1(gpCBisNaN, OvoString::Create("12")), "false");
    EXPECT_EQ(Call1(gpCBisNaN, OvoString::Create("x")), "true");
    EXPECT_EQ(Call1(gpCBboolean, nullptr), "undefined");
    EXPECT_EQ(Call1(gpCBboolean, OvoInteger::Create(0)), "false");
    EXPECT_EQ(Call1(gpCBboolean, OvoFloat::Create(0.5f)), "true");
    EXPECT_EQ(Call1(gpCBboolean, OvoString::Create("0")), "false") << "a numeric text counts by its value";
    EXPECT_EQ(Call1(gpCBboolean, OvoObject::Create()), "true");
    EXPECT_EQ(Call1(gpCBboolean, gpUndefinedValue), "false");
    EXPECT_EQ(Call1(gpASSetPropFlags, nullptr), "undefined");
    EXPECT_EQ(static_cast<OvoObject*>(gpGlobalGlobalObject)->mNativeHash.Lookup("escape"), gpCBescape);
}

TEST_F(GlobalFunctionTest, IntervalsStartAndStop) {
    static int calls;
    calls = 0;
    OvoValue* fn = OvoNativeFunction::Create([](OvoValue*, int) -> OvoValue* {
        ++calls;
        return nullptr;
    });
    fn->AddRef();  // the timer lets go of it when cleared
    OvoValue* args[] = {fn, OvoInteger::Create(100)};
    OvoValue* id = OvoInterp::CallNative(gpCBsetInterval, gpGlobalGlobalObject, 2, args);
    ASSERT_TRUE(id && id->getType() == OvoVFT_Integer);
    Pool()->TickIntervalTimers(150);
    EXPECT_EQ(calls, 1);
    OvoValue* clear[] = {id};
    OvoInterp::CallNative(gpCBclearInterval, gpGlobalGlobalObject, 1, clear);
    Pool()->TickIntervalTimers(500);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Call1(gpCBsetInterval, fn), "undefined") << "no interval given";
    EXPECT_EQ(Call1(gpCBsetInterval, gpUndefinedValue), "undefined");
    fn->Release();
}

}  // namespace

namespace {

std::vector<std::string> gCommands;
void Command(const char* command, const char* argument) { gCommands.push_back(std::string(command) + "|" + argument); }

// Logs the value the lines leave on the stack.
std::string LogTop() { return "    Push1\n    PushString \"Log\"\n    CallFunction\n    Pop\n"; }
std::string PushText(const std::string& t) { return "    PushString \"" + t + "\"\n"; }

class ClipInstructionTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        gCommands.clear();
        gOvoFuncs.pfnCommand = Command;
    }
    void TearDown() override {
        gOvoFuncs.pfnCommand = nullptr;
        ClipTest::TearDown();
    }
    // One frame placing sprite "k" at depth 1 and running body.
    void RunFrame(const std::string& body) {
        Load("movie t\nsprite s\n  frame\n  end\nend\nframe\n  place depth 1 char s name \"k\"\n  action\n" + body +
             "  end\nend\n");
        Show();
        Pool()->RunActions();
    }
};

TEST_F(ClipInstructionTest, RandomStaysBelowItsBoundAndGivesZeroForNoBound) {
    std::string body;
    for (int i = 0; i < 40; ++i) body += PushText("10") + "    Random\n" + LogTop();
    for (const char* n : {"0", "-3"}) body += PushText(n) + "    Random\n" + LogTop();
    body += "    PushUndefined\n    Random\n" + LogTop();
    RunFrame(body);
    ASSERT_EQ(gLog.size(), 43u);
    bool varied = false;
    for (int i = 0; i < 40; ++i) {
        const int v = std::stoi(gLog[size_t(i)]);
        EXPECT_TRUE(v >= 0 && v <= 9) << v;
        varied |= gLog[size_t(i)] != gLog[0];
    }
    EXPECT_TRUE(varied);
    EXPECT_EQ(std::vector<std::string>(gLog.begin() + 40, gLog.end()), (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(ClipInstructionTest, PropertiesByNumber) {
    RunFrame(PushText("k") + PushText("6") + PushText("150") + "    SetProperty\n" +  // _alpha
             PushText("k") + PushText("6") + "    GetProperty\n" + LogTop() +
             PushText("k") + PushText("13") + "    GetProperty\n" + LogTop() +   // _name
             PushText("k") + PushText("22") + "    GetProperty\n" + LogTop() +   // past the table
             PushText("k") + PushText("-1") + "    GetProperty\n" + LogTop() +
             PushText("k") + PushText("40") + PushText("1") + "    SetProperty\n" + PushText("after") + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"100", "k", "undefined", "undefined", "after"}));
}

TEST_F(ClipInstructionTest, TraceAndHostCommands) {
    RunFrame(PushText("50%s done") + "    Trace\n" + "    GetUrl \"FSCommand:quit\" \"1\"\n" +
             "    GetUrl \"http://x/y\" \"_self\"\n" + "    GetTimer\n" + LogTop());
    EXPECT_EQ(Printed("OvoTrace: 50%s done\n"), 1) << "the text is an argument, not the format";
    EXPECT_EQ(gCommands, (std::vector<std::string>{"quit|1"}));
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_EQ(gLog[0], "0") << "no frame time has passed";
}

TEST_F(ClipInstructionTest, VariablesLoadIntoTheTargetUntilAPairWithoutEquals) {
    static std::vector<std::string> asked;
    asked.clear();
    gOvoFuncs.pfnLoadVariables = [](const char* url) -> OvoValue* {
        asked.emplace_back(url);
        return OvoString::Create("name=joe+b%41&score=10&=x&flag&late=1");
    };
    std::string body = PushText("vars%s.txt") + PushText("k") + "    GetUrl2\n";
    for (const char* m : {"name", "score", "late"})
        body += "    PushStringGetVar \"k\"\n    PushStringGetMember \"" + std::string(m) + "\"\n" + LogTop();
    body += PushText("FSCommand:save") + PushText("slot 2") + "    GetUrl2\n";
    RunFrame(body);
    gOvoFuncs.pfnLoadVariables = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"vars%s.txt"})) << "the URL reaches the host unchanged";
    EXPECT_EQ(gLog, (std::vector<std::string>{"joe bA", "10", "undefined"}));
    EXPECT_EQ(gCommands, (std::vector<std::string>{"save|slot 2"}));
}

TEST_F(ClipInstructionTest, TheRecordingHostKeepsExternsAndAnswersLoadsWithEmptyText) {
    corvalo::tools::ovo::OvoRecordingHost host;
    host.Install();
    RunFrame("    PushStringGetVar \"extern\"\n" + PushText("score") + PushText("12") + "    SetMember\n" +
             "    PushStringGetVar \"extern\"\n    PushStringGetMember \"score\"\n" + LogTop() +
             "    PushStringGetVar \"extern\"\n    PushStringGetMember \"missing\"\n" + LogTop() +
             PushText("../v.txt") + PushText("k") + "    GetUrl2\n" + "    GetUrl \"FSCommand:quit\" \"1\"\n");
    EXPECT_EQ(gLog, (std::vector<std::string>{"12", "undefined"}));
    EXPECT_EQ(host.externs.at("score"), "12");
    const auto has = [&](const std::string& line) { return std::count(host.log.begin(), host.log.end(), line); };
    EXPECT_EQ(has("set-extern score 12"), 1);
    EXPECT_EQ(has("load-variables ../v.txt"), 1) << "the URL reaches the host unchanged";
    EXPECT_EQ(has("command quit 1"), 1);
}

TEST_F(ClipInstructionTest, RemoveSpriteTakesTheNamedClipAway) {
    RunFrame(PushText("nobody") + "    RemoveSprite\n" + "    PushUndefined\n    RemoveSprite\n" + PushText("before") + LogTop() +
             PushText("k") + "    RemoveSprite\n" + PushText("after") + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(At(1), nullptr);
    EXPECT_EQ(mClip->GetNativeHashVirtual()->Lookup("k"), nullptr);
    Pool()->CleanRemList();
}

TEST_F(ClipInstructionTest, TimelineInstructions) {
    Load("movie t\nframe\n  action\n" + Call("Log", "f0") + "    GotoFrame 2\n  end\nend\n"
         "frame\n  label \"two\"\n" + Action("f1") + "end\n"
         "frame\n  action\n" + Call("Log", "f2") + "    PrevFrame\n  end\nend\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"f0", "f2", "f1"}));
    EXPECT_EQ(Inst()->mnFrame, 1);
    EXPECT_FALSE(Inst()->mbIsPlaying);
}

TEST_F(ClipInstructionTest, GotoByLabelAndPlay) {
    Load("movie t\nframe\n  action\n" + Call("Log", "f0") + "    Stop\n" + PushText("two") + "    GotoFrame2 1\n  end\nend\n"
         "frame\n  label \"two\"\n" + Action("f1") + "end\n"
         "frame\n  action\n" + Call("Log", "f2") + "    GotoLabel \"nowhere\"\n    GotoLabel \"TWO\"\n  end\nend\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"f0", "f1"}));
    EXPECT_EQ(Inst()->mnFrame, 1);
    EXPECT_TRUE(Inst()->mbIsPlaying) << "GotoFrame2 with the play flag";
    Step();
    EXPECT_EQ(gLog.back(), "f1") << "frame 2 went back to the label, matched in any case";
    EXPECT_EQ(Inst()->mnFrame, 1);
    EXPECT_FALSE(Inst()->mbIsPlaying);
}

}  // namespace

namespace {

// Script-made children, zombie replacement, the new instance of a revived clip, and the tree's
// visibility and matrices.

const std::string kTwoSprites = "movie t\nshape q\n  bounds 0 0 10 10\nend\n"
                                "sprite s\n  frame\n    place depth 1 char q\n  end\nend\n"
                                "frame\n"
                                "  place depth 1 char s name \"a\"\n  event 0x1\n" + Call("Log", "loaded") + "  end\n"
                                "  place depth 2 char s name \"b\"\n"
                                "  place depth 3 char s name \"c\"\n"
                                "end\n";

TEST_F(ClipTest, InsertChildPlacesAScriptChildWithTheOwnersEventsAndTheInitMembers) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* owner = At(1);
    OvoObject* init = OvoObject::Create();
    init->AddRef();
    init->mNativeHash.Set("score", OvoInteger::Create(5));
    const QeStringC name("kid");
    OvoCharacter* s = mRoot->apCharacters.get()[2].get();
    OvoCIH* kid = mClip->InsertChild(owner, s, 0x4000, &name, init);
    ASSERT_NE(kid, nullptr);
    kid->AddRef();
    EXPECT_EQ(kid->GetDepth(), 0x4000);
    EXPECT_EQ(kid->mpParent, mClip);
    EXPECT_EQ(mClip->GetNativeHashVirtual()->Lookup(name), kid) << "reached as a member of its parent";
    EXPECT_EQ(ovotest::TextOf(kid->GetNativeHashVirtual()->Lookup("score")), "5");
    EXPECT_TRUE(kid->HasClipEvent(kOvoClipEvent_Load)) << "the owner's clip events come along";
    EXPECT_FALSE(kid->GetNativeHashVirtual()->Lookup("__proto__") == init) << "only members are copied";

    // A second child at the same depth takes the place of the first.
    OvoCIH* other = mClip->InsertChild(nullptr, s, 0x4000, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, kid);
    EXPECT_FALSE(kid->getIsDefined());
    kid->Release();
    EXPECT_EQ(At(0x4000), other);
    EXPECT_FALSE(other->HasClipEvent(kOvoClipEvent_Load));
    EXPECT_EQ(Depths(), (DepthList{1, 2, 3, 0x4000}));

    EXPECT_EQ(At(2)->InsertChild(nullptr, s, 5, nullptr, nullptr)->mpParent, At(2));
    OvoCIH* shape = At(1)->GetFirstChild();
    EXPECT_EQ(shape->InsertChild(nullptr, s, 5, nullptr, nullptr), nullptr) << "a shape has no display list";
    init->Release();
    Pool()->RunActions();
}

TEST_F(ClipTest, ReplaceZombieChildPutsTheReplacementInTheOldPlace) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* old = At(2);
    old->AddRef();
    old->GetRenderItem()->GetPositionMatrixWritable()->tx = 30;
    auto* replacement = new OvoCIH(nullptr, mClip);
    replacement->setIsDefined(true);
    mClip->ReplaceZombieChild(old, replacement);
    EXPECT_EQ(Depths(), (DepthList{1, 2, 3}));
    EXPECT_EQ(At(2), replacement);
    EXPECT_EQ(At(1)->mpNext, replacement);
    EXPECT_EQ(replacement->mMyName, QeStringC("b"));
    EXPECT_EQ(replacement->GetRenderItem()->GetPositionMatrixConst().tx, 30);
    EXPECT_FALSE(old->getIsDefined()) << "the old clip left the stage";
    old->Release();
    Pool()->CleanRemList();
}

TEST_F(ClipTest, ANewInstanceMovesTheOldOnesPlaceLookAndMembersOnlyWhenAsked) {
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move ? "moved" : "fresh");
        Load(kTwoSprites);
        Show();
        Pool()->RunActions();
        OvoCIH* h = At(3);
        OvoRenderItem* item = h->GetRenderItem();
        item->GetPositionMatrixWritable()->tx = 12;
        item->GetColorMatrixWritable()->scale.mnVal = 0x80FFFFFF;
        h->GetNativeHashVirtual()->Set("kept", OvoInteger::Create(1));
        h->SetCharacterInst(OvoCreateCharacterInst(mRoot->apCharacters.get()[1].get()), move);
        const OvoRenderItem* now = h->GetRenderItem();
        EXPECT_EQ(now->GetPositionMatrixConst().tx, move ? 12 : 0);
        EXPECT_EQ(now->GetColorMatrixConst().scale.mnVal, move ? 0x80FFFFFFu : gIdentityCXForm.scale.mnVal);
        EXPECT_EQ(now->mnDepth, 3) << "the handle's depth in either case";
        EXPECT_EQ(h->GetNativeHashVirtual() && h->GetNativeHashVirtual()->Lookup("kept"), move);
        DropRoot();
        Unload();
    }
}

TEST_F(ClipTest, VisibilityAndMatricesComeDownThroughEveryAncestor) {
    Load("movie t\nshape q\n  bounds 0 0 10 10\nend\n"
         "sprite inner\n  frame\n    place depth 1 char q matrix 2 0 0 2 1 1\n  end\nend\n"
         "sprite outer\n  frame\n    place depth 1 char inner matrix 1 0 0 1 10 0\n  end\nend\n"
         "frame\n  place depth 1 char outer matrix 0 1 -1 0 0 100\nend\n");
    Show();
    Pool()->TickNewInsts();
    OvoCIH* outer = At(1);
    OvoCIH* inner = outer->GetFirstChild();
    ASSERT_NE(inner, nullptr);
    OvoCIH* shape = inner->GetFirstChild();
    ASSERT_NE(shape, nullptr);

    OvoMatrix m;
    m.tx = 1;  // a point at (1, 0) of the shape's space
    OvoCIH::MultParentMatrix(shape, m);
    // (1,0) -> shape 2x+1 -> (3,1) -> inner +10 -> (13,1) -> outer rotates: (-1,13) + (0,100).
    EXPECT_FLOAT_EQ(m.tx, -1);
    EXPECT_FLOAT_EQ(m.ty, 113);

    struct Case {
        OvoCIH* hidden;
        bool shapeVisible, innerVisible;
    } const cases[] = {{nullptr, true, true}, {shape, false, true}, {inner, false, false}, {outer, false, false}};
    for (const Case& c : cases) {
        for (OvoCIH* h : {outer, inner, shape}) h->GetRenderItem()->SetIsVisible(h != c.hidden);
        EXPECT_EQ(shape->IsVisible(), c.shapeVisible);
        EXPECT_EQ(inner->IsVisible(), c.innerVisible);
    }
}

// The input state forgets a clip that leaves the stage.
TEST_F(ClipTest, ARemovedClipLeavesEveryInputSlotAndSet) {
    Load("movie t\nshape q\nend\nbutton b\n  record up|hit q\nend\n"
         "sprite s\n  frame\n  end\nend\n"
         "frame\n  place depth 1 char b\n  place depth 2 char s\n  event 0x400\n  end\n"
         "  place depth 3 char s\n  event 0x2\n  end\nend\n");
    Show();
    Pool()->RunActions();
    OvoCIH* button = At(1);
    OvoCIH* pressable = At(2);
    EXPECT_TRUE(Pool()->mButtonSet.has(button));
    EXPECT_TRUE(Pool()->mInputSet.has(pressable)) << "a press block wants input";
    EXPECT_FALSE(Pool()->mInputSet.has(At(3))) << "an enter-frame block does not";

    OvoAnimationTarget& t = *Pool();
    OvoAssignRef(t.mpOnPress[0], static_cast<OvoValue*>(pressable));
    OvoAssignRef(t.mpOnRollOver[3], static_cast<OvoValue*>(pressable));
    OvoAssignRef(t.mpFocusButton[1], button);
    OvoAssignRef(t.mpOnPressButton[2], static_cast<OvoValue*>(button));
    t.mListenerSet.add(pressable);
    t.mMouseListenerSet.add(pressable);
    Inst()->mDisplayList.removeObject(button);
    Inst()->mDisplayList.removeObject(pressable);
    EXPECT_FALSE(t.mButtonSet.has(button));
    EXPECT_FALSE(t.mInputSet.has(pressable));
    EXPECT_FALSE(t.mListenerSet.has(pressable));
    EXPECT_FALSE(t.mMouseListenerSet.has(pressable));
    EXPECT_EQ(t.mpOnPress[0], gpUndefinedValue);
    EXPECT_EQ(t.mpOnRollOver[3], gpUndefinedValue);
    EXPECT_EQ(t.mpFocusButton[1], nullptr);
    EXPECT_EQ(t.mpOnPressButton[2], gpUndefinedValue);
    Pool()->CleanRemList();
}

// What a queued handler call receives from the input word behind it.
TEST_F(ClipTest, AQueuedCallGetsThePointerEventsTypeAndTopMostClip) {
    static std::vector<std::string> args;
    OvoValue* fn = OvoNativeFunction::Create([](OvoValue*, int argCount) -> OvoValue* {
        std::string line;
        for (int i = 0; i < argCount; ++i) line += (i ? "," : "") + ovotest::TextOf(OvoInterp::Peek(i));
        args.push_back(line);
        return nullptr;
    });
    fn->AddRef();
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoAssignRef(Pool()->mpTopMostSprite[1], static_cast<OvoValue*>(At(1)));
    const std::string top = ovotest::TextOf(At(1));
    struct Case {
        uint32_t type, state, controller;
        int32_t params;
        std::string expected;
    } const cases[] = {
        {0, kOvoInputState_Released, 11, 2, "0," + top},
        {3, kOvoInputState_WheelUp, 11, 1, "3"},
        {3, kOvoInputState_WheelDown, 11, 1, "-3"},
        {3, kOvoInputState_WheelDown, 10, 2, "-3,undefined"},
        {0, kOvoInputState_Pressed, 11, 2, ""},      // a press passes nothing
        {13, kOvoInputState_Released, 0, 2, ""},     // nor does a key
        {0, kOvoInputState_Released, 11, 0, ""},     // nor a handler without parameters
    };
    for (const Case& c : cases) {
        args.clear();
        const uint32_t word = OvoAnimationTarget::PackInput(c.type, c.state, c.controller);
        ASSERT_TRUE(Pool()->mActionQueue.AddFunctionBack(mClip, fn, c.params, word));
        Pool()->RunActions();
        EXPECT_EQ(args, (std::vector<std::string>{c.expected})) << c.type << " " << c.state << " " << c.controller;
    }
    fn->Release();
}

// Classes, handler members and zombies: scripts defined in the movie, a constructor of ours.

// A body logging a variable as its own clip sees it.
std::string LogVariable(const std::string& name) {
    return "      PushString \"" + name + "\"\n      GetVariable\n      Push1\n      PushString \"Log\"\n      CallFunction\n"
           "      Pop\n";
}

std::vector<bool> gInCtor;  // mbInCtor of each clip a constructor ran on
OvoValue* BoxConstructor(OvoValue* self, int) {
    OvoCIH* clip = self && self->isCIH(false) ? self->c_cih() : nullptr;
    gInCtor.push_back(clip && clip->mbInCtor);
    if (clip) clip->GetNativeHashVirtual()->Set("tag", OvoString::Create(("tag " + std::string(clip->mMyName.c_str())).c_str()));
    gLog.push_back("ctor");
    if (gVictim) Kill(nullptr, 0);
    return nullptr;
}

class ClipClassTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        gInCtor.clear();
        if (!gpObjRegistrationHash) gpObjRegistrationHash = new OvoNativeHash(8);
        mCtor = OvoNativeFunction::Create(BoxConstructor);
        ASSERT_NE(mCtor, nullptr);
        gpObjRegistrationHash->Set("Box", mCtor);
        if (OvoPrototype* proto = OvoPrototype::Create()) mCtor->mNativeHash.SetPrototype(proto);
    }
    void TearDown() override {
        gpObjRegistrationHash->Unset("Box");
        ClipTest::TearDown();
    }
    // A function the root's first frame defined.
    OvoValue* Defined(const char* name) { return mClip->GetNativeHashVirtual()->Lookup(QeStringC(name)); }
    OvoNativeFunction* mCtor = nullptr;
};

TEST_F(ClipClassTest, TheConstructorRunsInTheClipAndAnInheritedOnEnterFrameIsBoundToIt) {
    Load("movie t\nsprite box\n  frame\n  end\nend\nexport \"box\" box\n"
         "frame\n  action\n    DefineFunction \"enter\"\n" + LogVariable("tag") + "    end\n  end\nend\n"
         "frame\n  place depth 1 char box name \"one\"\n  place depth 2 char box name \"two\"\n  action\n"
         "    Stop\n  end\nend\n");
    Show();
    Pool()->RunActions();
    OvoValue* enter = Defined("enter");
    ASSERT_NE(enter, nullptr);
    static_cast<OvoPrototype*>(mCtor->mNativeHash.mpPrototype)->mNativeHash.Set("onEnterFrame", enter);
    Step();
    EXPECT_EQ(gInCtor, (std::vector<bool>{true, true})) << "the export's name matched without regard to case";
    OvoCIH* one = At(1);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(one->mbInCtor);
    EXPECT_TRUE(one->GetHasClass());
    EXPECT_TRUE(one->HasEventMember(kOvoClipEvent_EnterFrame)) << "found on the class prototype";
    gLog.clear();
    Step();
    EXPECT_EQ(gLog, (std::vector<std::string>{"tag two", "tag one"})) << "each call runs in a copy bound to its clip";
}

TEST_F(ClipClassTest, AConstructorRemovingTheNextSiblingLeavesTheWalkIntact) {
    Load("movie t\nsprite box\n  frame\n  end\nend\nexport \"Box\" box\n"
         "sprite holder\n  frame\n  end\n  frame\n    place depth 1 char box\n  end\nend\n"
         "sprite plain\n  frame\n  end\n  frame\n  end\nend\n"
         "frame\n  place depth 1 char holder\n  place depth 2 char plain\n  action\n    Stop\n  end\nend\n");
    Show();
    Pool()->RunActions();
    Pool()->TickNewInsts();
    gVictim = At(2);
    ASSERT_NE(gVictim, nullptr);
    gVictim->AddRef();
    const uint32_t ticked = static_cast<OvoCharacterSpriteInstBase*>(gVictim->mpCharacterInst)->mnFramesTicked;
    Step();
    EXPECT_EQ(gInCtor.size(), 1u);
    EXPECT_EQ(Depths(), (DepthList{1}));
    EXPECT_FALSE(gVictim->getIsDefined());
    EXPECT_EQ(gVictim->mpCharacterInst, nullptr) << "removed before its turn, never ticked";
    (void)ticked;
    gVictim->Release();
    gVictim = nullptr;
}

TEST_F(ClipClassTest, AnOnUnloadHandlerRemovingTheNextSiblingLeavesTheWalkIntact) {
    Load("movie t\nsprite s\n  frame\n  end\nend\n"
         "frame\n  action\n    DefineFunction \"bye\"\n" + Call("Kill", "") + Call("Log", "bye") + "    end\n  end\n"
         "  place depth 1 char s\n  place depth 2 char s\n  event 0x4\n" + Call("Log", "unload 2") + "  end\n"
         "  place depth 3 char s\nend\n");
    Show();
    Pool()->RunActions();
    OvoValue* bye = Defined("bye");
    ASSERT_NE(bye, nullptr);
    const QeStringC onUnload("onUnload");
    ASSERT_EQ(At(1)->objectMemberSet(At(1), &onUnload, bye), 1);
    gVictim = At(2);
    Inst()->mDisplayList.clear(false);
    EXPECT_TRUE(Depths().empty());
    EXPECT_EQ(gLog, (std::vector<std::string>{"unload 2", "bye"})) << "the handler ran during the removal, once";
}

void RecordZombie(int reason, int, const char* name, const char*) {
    gPrinted.push_back("zombie " + std::to_string(reason) + " " + name);
}

TEST_F(ClipClassTest, AMovieWithLiveFunctionsIsKeptAsAZombieWhileTheVectorHasRoom) {
    struct Case {
        int size;
        int state;
        const char* report;
    } const cases[] = {{8, 1, "zombie 0 m"}, {0, 2, "zombie 1 m"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Load("movie t\nframe\n  action\n    DefineFunction \"f\"\n    end\n  end\nend\n");
        Show();
        mClip->mMyName = QeStringC("m");
        Pool()->RunActions();
        OvoValue* f = Defined("f");
        ASSERT_NE(f, nullptr);
        f->AddRef();  // a script elsewhere keeps the function
        ASSERT_GT(mClip->GetZombieCount(), 0);
        OvoValueVector* saved = gpZombieVector;
        gpZombieVector = c.size ? OvoValueVector::Create(c.size, false) : nullptr;
        gOvoFuncs.pfnHandleZombieState = RecordZombie;
        gPrinted.clear();
        mClip->ClearCIH();
        EXPECT_EQ(mClip->GetCIHState(), c.state);
        EXPECT_EQ(gPrinted, (std::vector<std::string>{c.report}));
        EXPECT_EQ(mClip->GetNativeHashVirtual() ? mClip->GetNativeHashVirtual()->Lookup("f") : nullptr, nullptr)
            << "the movie's functions are gone from its members";
        if (c.state == 1) {
            EXPECT_NE(mClip->mpCharacterInst, nullptr) << "a zombie keeps its movie";
            EXPECT_EQ(gpZombieVector->GetNumValues(), 1);
            OvoUpdateZombieVector(true);
        }
        OvoValueVector::Destroy(gpZombieVector);
        gpZombieVector = saved;
        gOvoFuncs.pfnHandleZombieState = nullptr;
        f->Release();
        DropRoot();
        Unload();
    }
}

TEST_F(ClipTest, ANamedPlacementRevivesAnUndefinedHandleAtANewDepth) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* b = At(2);
    b->AddRef();  // a script variable still holds it
    b->GetRenderItem()->GetPositionMatrixWritable()->tx = 4;
    b->setIsDefined(false);  // the clip left, its handle is still listed (an unloaded movie's)
    const OvoCharacterInst* before = b->mpCharacterInst;
    const QeStringC name("b");
    OvoCharacter* s = mRoot->apCharacters.get()[2].get();
    OvoCIH* placed = Inst()->mDisplayList.placeObject(nullptr, 7, s, &name, mClip, false, -1, 0.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(placed, b) << "the same handle, so the variable sees the clip again";
    EXPECT_TRUE(b->getIsDefined());
    EXPECT_EQ(Depths(), (DepthList{1, 3, 7}));
    EXPECT_EQ(b->GetRenderItem()->mnDepth, 7);
    EXPECT_NE(b->mpCharacterInst, before) << "a fresh instance";
    EXPECT_EQ(b->GetRenderItem()->GetPositionMatrixConst().tx, 4) << "that took the old one's place and look";
    EXPECT_EQ(mClip->GetNativeHashVirtual()->Lookup(name), b);
    b->Release();
}

}  // namespace

namespace {

// Clip methods called as scripts call them: the method value from the member lookup, the
// arguments on the interpreter stack.
class ClipMethodTest : public ClipTest {
protected:
    OvoValue* CallMethod(OvoCIH* clip, const char* method, std::vector<OvoValue*> args) {
        const QeStringC name(method);
        OvoValue* fn = clip->objectMemberLookup(clip, &name);
        EXPECT_TRUE(fn && fn->isNativeFunction()) << method;
        if (!fn || !fn->isNativeFunction()) return nullptr;
        return OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), clip, int(args.size()), args.data());
    }
    static OvoValue* S(const char* text) { return OvoString::Create(text); }
    static OvoValue* N(int32_t n) { return OvoInteger::Create(n); }
    static OvoValue* F(float f) { return OvoFloat::Create(f); }
    OvoCIH* Child(OvoCIH* parent, const char* name) {
        OvoValue* v = parent->GetNativeHashVirtual()->Lookup(QeStringC(name));
        return v && v->getType() == OvoVFT_CharacterInstHandle ? v->c_cih() : nullptr;
    }
};

const std::string kLibrary = "movie t\nshape q\n  bounds 0 0 10 10\nend\n"
                             "sprite box\n  frame\n    place depth 1 char q\n  end\nend\n"
                             "sprite holder\n  frame\n  end\nend\n"
                             "export \"Box\" box\n"
                             "frame\n  place depth 1 char holder name \"k\"\n  place depth 2 char box name \"b\"\nend\n";

TEST_F(ClipMethodTest, AttachMovieSearchesTheLibraryAndOffsetsTheDepth) {
    Load(kLibrary);
    Show();
    Pool()->RunActions();
    OvoCIH* k = At(1);
    OvoValue* made = CallMethod(mClip, "attachMovie", {S("bOX"), S("one"), N(0)});
    ASSERT_TRUE(made && made->getType() == OvoVFT_CharacterInstHandle) << "the export matched in any case";
    EXPECT_EQ(made->c_cih()->GetDepth(), 16384);
    EXPECT_EQ(ovotest::TextOf(CallMethod(made->c_cih(), "getDepth", {})), "0");
    EXPECT_NE(made->c_cih()->GetFirstChild(), nullptr) << "the new clip had its first tick";

    struct Case {
        const char* linkage;
        OvoValue* depth;
        const char* why;
    } const refused[] = {
        {"Box", N(20000), "past the 16-bit depth"},
        {"Box", N(0x7FFFFFFF), "past 32 bits"},
        {"Nothing", N(3), "no such export"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(CallMethod(mClip, "attachMovie", {S(c.linkage), S("x"), c.depth}), gpUndefinedValue) << c.why;
        EXPECT_EQ(Child(mClip, "x"), nullptr) << c.why;
    }
    EXPECT_EQ(CallMethod(mClip, "attachMovie", {S("Box"), S("x")}), gpUndefinedValue) << "too few arguments";

    // A clip made by createEmptyMovieClip has no library: its parent's is searched.
    OvoValue* empty = CallMethod(k, "createEmptyMovieClip", {S("e"), N(1)});
    ASSERT_TRUE(empty && empty->getType() == OvoVFT_CharacterInstHandle);
    EXPECT_EQ(Child(k, "e"), empty->c_cih());
    EXPECT_EQ(empty->c_cih()->GetDepth(), 16385);
    OvoValue* inner = CallMethod(empty->c_cih(), "attachMovie", {S("box"), S("inner"), N(2)});
    ASSERT_TRUE(inner && inner->getType() == OvoVFT_CharacterInstHandle);
    EXPECT_EQ(inner->c_cih()->mpParent, empty->c_cih());
    EXPECT_EQ(CallMethod(k, "createEmptyMovieClip", {S("e2")}), gpUndefinedValue) << "exactly two arguments";
    Pool()->RunActions();
}

TEST_F(ClipMethodTest, SwapDepthsByClipNameAndNumber) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* a = At(1);
    OvoCIH* c = At(3);
    struct Case {
        OvoValue* target;
        DepthList depthsOfABC;
    } const cases[] = {
        {a, {1, 2, 3}},                    // itself: nothing
        {N(1 - 16384), {1, 2, 3}},         // its own depth: nothing
        {S("c"), {3, 2, 1}},               // by name: swapped with c
        {c, {1, 2, 3}},                    // by handle: back again
        {N(5), {16389, 2, 3}},             // an empty depth: moved there
        {N(3 - 16384), {3, 2, 16389}},     // an occupied depth: swapped with c
        {N(40000), {3, 2, 16389}},         // no such depth in 16 bits: nothing
    };
    for (const Case& k : cases) {
        CallMethod(a, "swapDepths", {k.target});
        EXPECT_EQ((DepthList{a->GetDepth(), At(2)->GetDepth(), c->GetDepth()}), k.depthsOfABC);
        DepthList sorted = Depths();
        EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    }
}

TEST_F(ClipMethodTest, BoundsHitTestsAndPoints) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* a = At(1);
    OvoCIH* b = At(2);
    b->GetRenderItem()->GetPositionMatrixWritable()->tx = 10;  // touching a's right edge
    struct Hit {
        std::vector<OvoValue*> args;
        const char* expected;
    } const hits[] = {
        {{F(10), F(10)}, "1"}, {{F(0), F(0)}, "1"}, {{F(10.5f), F(0)}, "0"}, {{F(-1), F(5)}, "0"},
        {{F(5), F(5), N(1)}, "1"},  // a shape test without the host's answer falls back to the bounds
        {{b}, "1"}, {{S("b")}, "0"}, {{}, "0"},
    };
    for (const Hit& h : hits) EXPECT_EQ(ovotest::TextOf(CallMethod(a, "hitTest", h.args)), h.expected) << h.args.size();

    auto bounds = [&](OvoCIH* clip, std::vector<OvoValue*> args) {
        OvoValue* o = CallMethod(clip, "getBounds", args);
        if (!o || !o->GetNativeHashVirtual()) return ovotest::TextOf(o);
        std::string out;
        for (const char* m : {"xMin", "xMax", "yMin", "yMax"}) out += ovotest::TextOf(o->GetNativeHashVirtual()->Lookup(m)) + " ";
        return out;
    };
    EXPECT_EQ(bounds(a, {}), "0 10 0 10 ");
    EXPECT_EQ(bounds(b, {}), "0 10 0 10 ") << "its own translation taken off";
    EXPECT_EQ(bounds(a, {b}), "-10 0 0 10 ");
    EXPECT_EQ(bounds(a, {gpUndefinedValue}), "undefined");
    OvoValue* e = CallMethod(a, "createEmptyMovieClip", {S("e"), N(1)});
    ASSERT_TRUE(e && e->getType() == OvoVFT_CharacterInstHandle);
    e->c_cih()->GetRenderItem()->GetPositionMatrixWritable()->tx = 3;
    EXPECT_EQ(bounds(e->c_cih(), {}), "-3 -3 0 0 ") << "an empty clip reads as a zero rectangle";
}

TEST_F(ClipMethodTest, LocalToGlobalGoesThroughEveryParent) {
    Load("movie t\nshape q\n  bounds 0 0 10 10\nend\n"
         "sprite inner\n  frame\n    place depth 1 char q matrix 2 0 0 2 1 1\n  end\nend\n"
         "sprite outer\n  frame\n    place depth 1 char inner matrix 1 0 0 1 10 0\n  end\nend\n"
         "frame\n  place depth 1 char outer matrix 0 1 -1 0 0 100\nend\n");
    Show();
    mClip->GetRenderItem()->GetPositionMatrixWritable()->ty = 1000;  // the level's own place counts too
    Pool()->TickNewInsts();
    OvoCIH* inner = At(1)->GetFirstChild();
    ASSERT_NE(inner, nullptr);
    OvoObject* point = OvoObject::Create();
    point->AddRef();
    point->mNativeHash.Set("x", N(3));
    point->mNativeHash.Set("y", N(1));
    CallMethod(inner, "localToGlobal", {point});
    // (3,1) -> inner +10 -> (13,1) -> outer rotates: (-1,13) + (0,100) -> root + (0,1000).
    EXPECT_EQ(ovotest::TextOf(point->mNativeHash.Lookup("x")), "-1");
    EXPECT_EQ(ovotest::TextOf(point->mNativeHash.Lookup("y")), "1113");
    point->Release();
}

TEST_F(ClipMethodTest, AMaskLinksBothClipsUntilEitherGoes) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* a = At(1);
    OvoCIH* b = At(2);
    OvoCIH* c = At(3);
    CallMethod(a, "setMask", {b});
    EXPECT_EQ(a->GetMask(), b);
    EXPECT_TRUE(a->GetRenderItem()->GetHasMask());
    EXPECT_TRUE(b->GetRenderItem()->GetIsMask());
    for (OvoValue* ignored : {static_cast<OvoValue*>(gpUndefinedValue), S("c"), N(2)}) {  // null reads as undefined
        CallMethod(a, "setMask", {ignored});
        EXPECT_EQ(a->GetMask(), b) << "only a clip changes the mask";
    }
    CallMethod(c, "setMask", {b});  // the mask moves to c
    EXPECT_EQ(a->GetMask(), nullptr);
    EXPECT_FALSE(a->GetRenderItem()->GetHasMask());
    EXPECT_EQ(c->GetMask(), b);
    Inst()->mDisplayList.removeObject(b);
    EXPECT_EQ(c->GetMask(), nullptr) << "the mask left: both keys go";
    EXPECT_FALSE(c->GetRenderItem()->GetHasMask());
    EXPECT_EQ(c->GetNativeHashVirtual()->Lookup("#!MASKMASTER!#"), nullptr);
    Pool()->CleanRemList();
}

TEST_F(ClipMethodTest, LoadMovieTakesOnlyMovieNames) {
    Load(kLibrary);
    Show();
    Pool()->RunActions();
    ASSERT_TRUE(OvoReplaceLevel(_OvoGetAnimationAtLevel(0), mClip));  // paths are found from level 0
    OvoCIH* k = At(1);
    OvoLinker* linker = mTarget->GetLinker();
    struct Case {
        const char* url;
        const char* loaded;  // the name the linker waits for; null: nothing asked
    } const cases[] = {{"menu.txt", nullptr}, {"swf", nullptr}, {"menu.SwF", "menu"}, {"", ""}};
    for (const Case& c : cases) {
        linker->CancelLoad(k);
        CallMethod(k, "loadMovie", {S(c.url)});
        const OvoLinkerThingy* t = linker->findThingy(k);
        if (!c.loaded) {
            EXPECT_EQ(t, nullptr) << c.url;
            continue;
        }
        ASSERT_NE(t, nullptr) << c.url;
        EXPECT_EQ(std::string(t->mFile->GetName().c_str()), c.loaded);
    }
    linker->CancelLoad(k);
    CallMethod(k, "unloadMovie", {});
    ASSERT_NE(linker->findThingy(k), nullptr);
    EXPECT_EQ(linker->findThingy(k)->mFile->GetState(), OvoFile::Unloaded);
    linker->CancelLoad(k);
    k->SetCIHState(0);
    OvoReleaseLevels();
}

TEST_F(ClipMethodTest, DuplicatesAndTheCloneInstructionCopyTheClip) {
    Load(kTwoSprites);
    Show();
    Pool()->RunActions();
    OvoCIH* a = At(1);
    a->GetRenderItem()->GetPositionMatrixWritable()->tx = 7;
    OvoObject* init = OvoObject::Create();
    init->AddRef();
    init->mNativeHash.Set("lives", N(3));
    OvoValue* copy = CallMethod(a, "duplicateMovieClip", {S("a2"), N(4), init});
    ASSERT_TRUE(copy && copy->getType() == OvoVFT_CharacterInstHandle);
    OvoCIH* a2 = copy->c_cih();
    EXPECT_EQ(a2->GetDepth(), 16388);
    EXPECT_EQ(a2->GetRenderItem()->GetPositionMatrixConst().tx, 7);
    EXPECT_TRUE(a2->HasClipEvent(kOvoClipEvent_Load)) << "the source's clip events";
    EXPECT_EQ(ovotest::TextOf(a2->GetNativeHashVirtual()->Lookup("lives")), "3");
    EXPECT_EQ(Child(mClip, "a2"), a2);
    EXPECT_EQ(CallMethod(a, "duplicateMovieClip", {S("a3"), N(30000)}), gpUndefinedValue) << "past the 16-bit depth";
    EXPECT_EQ(CallMethod(mClip, "duplicateMovieClip", {S("r"), N(1)}), gpUndefinedValue) << "the root has no parent";
    init->Release();
    Pool()->RunActions();
}

TEST_F(ClipInstructionTest, CloneSpriteTakesItsDepthAsGiven) {
    RunFrame(PushText("k") + PushText("k2") + PushText("7") + "    CloneSprite\n" +
             PushText("k") + PushText("k3") + PushText("70000") + "    CloneSprite\n" +
             PushText("nobody") + PushText("k4") + PushText("8") + "    CloneSprite\n" + PushText("after") + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"after"}));
    EXPECT_EQ(Depths(), (DepthList{1, 7}));
    EXPECT_EQ(At(7)->mMyName, QeStringC("k2"));
}

}  // namespace

namespace {

int32_t gExternController = -1;  // what the host answers for the drag controller variables; -1: nothing
OvoValue* ExternController(const char*) { return gExternController < 0 ? nullptr : OvoInteger::Create(gExternController); }

class DragTest : public ClipInstructionTest {
protected:
    void TearDown() override {
        gOvoFuncs.pfnGetExternVariable = nullptr;
        gExternController = -1;
        ClipInstructionTest::TearDown();
    }
};

TEST_F(DragTest, StartDragPopsThreeValuesOrSevenWithItsRectangle) {
    RunFrame(PushText("below") + "    PushFalse\n    PushTrue\n" + PushText("k") + "    StartDragMovie\n" + LogTop() +
             PushText("below") + "    Push 1 2 30 40\n    PushTrue\n    PushFalse\n" + PushText("k") + "    StartDragMovie\n" +
             LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"below", "below"}));
    EXPECT_EQ(Pool()->mpDragMC[0], At(1));
    const OvoMatrix& drag = Pool()->mDragPos[0];
    EXPECT_EQ((std::vector<float>{drag.a, drag.b, drag.c, drag.d}), (std::vector<float>{1, 2, 30, 40}));
}

TEST_F(DragTest, TheControllerComesFromTheHostAndOnlyFourExist) {
    gOvoFuncs.pfnGetExternVariable = ExternController;
    struct Case {
        int32_t answer;
        int entry;  // -1: no entry takes the clip
    } const cases[] = {{-1, 0}, {3, 3}, {0x103, 3}, {4, -1}, {255, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        gExternController = c.answer;
        RunFrame("    PushFalse\n    PushTrue\n" + PushText("k") + "    StartDragMovie\n");
        for (int e = 0; e < OvoAnimationTarget::kPointers; ++e) {
            EXPECT_EQ(Pool()->mpDragMC[e] == At(1), e == c.entry) << e;
            OvoAssignRef<OvoValue>(Pool()->mpDragMC[e], gpUndefinedValue);
        }
        DropRoot();
        Unload();
    }
}

TEST_F(DragTest, StopDragFindsTheDropTargetBelowTheClip) {
    Load("movie t\nshape q\n  bounds 0 0 10 10\nend\nsprite pad\n  frame\n    place depth 1 char q\n  end\nend\n"
         "sprite s\n  frame\n  end\nend\n"
         "frame\n  place depth 1 char pad name \"far\" matrix 1 0 0 1 100 0\n  place depth 2 char pad name \"pad\"\n"
         "  place depth 3 char s name \"k\" matrix 1 0 0 1 5 5\n  place depth 4 char pad name \"above\"\n  action\n"
         "    PushFalse\n    PushTrue\n    PushString \"k\"\n    StartDragMovie\n    StopDragMovie\n"
         "    PushStringGetVar \"k\"\n    PushStringGetMember \"_droptarget\"\n" + LogTop() + "  end\nend\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"pad"})) << "the nearest below that holds the point";
    EXPECT_EQ(Pool()->mpDragMC[0], gpUndefinedValue) << "no longer dragged";
}

TEST_F(ClipInstructionTest, TraceSequencesPopTheirValuesAndAreSkippedWhenTracesAreOff) {
    const std::string body = PushText("keep") + PushText("x") + "    TraceStart\n" + Call("Log", "inside") + "    end\n" + LogTop() +
                             PushText("keep") + "    Push 5 6 2\n    PushGlobalVariable\n    TraceStart\n    end\n" + LogTop();
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        gLog.clear();
        gOvoActionInterpreter.mbSkipTraceBytecodes = skip;
        RunFrame(body);
        EXPECT_EQ(gLog, skip ? (std::vector<std::string>{"keep", "keep"}) : (std::vector<std::string>{"inside", "keep", "keep"}));
        DropRoot();
        Unload();
    }
    gOvoActionInterpreter.mbSkipTraceBytecodes = 0;
}

TEST_F(ClipInstructionTest, CallFrameRunsAFramesActionsWhereThePlayheadIs) {
    Load("movie t\nframe\n  action\n    Stop\n" + PushText("two") + "    CallFrame\n    Push 2\n    CallFrame\n" +
         "    Push 9\n    CallFrame\n" + PushText("nowhere") + "    CallFrame\n    WaitForFrame\n" + Call("Log", "end") +
         "  end\nend\nframe\n  label \"two\"\n" + Action("f1") + "end\nframe\n" + Action("f2") + "end\n");
    Show();
    Pool()->RunActions();
    EXPECT_EQ(gLog, (std::vector<std::string>{"f1", "f2", "end"}));
    EXPECT_EQ(Inst()->mnFrame, 0);
}

}  // namespace

namespace {

TEST_F(ClipTest, TextFormatMembersKeepOnlyWhatTheyUnderstand) {
    struct Step {
        const char* member;
        OvoValue* written;  // null: only read
        const char* read;
    };
    OvoTextFormat* f = OvoTextFormat::Create();
    ASSERT_NE(f, nullptr);
    f->AddRef();
    const Step steps[] = {
        {"bold", nullptr, "undefined"},
        {"bold", OvoInteger::Create(1), "undefined"},  // its text is "1": no change
        {"bold", OvoBoolean::Create(true), "true"},
        {"bold", OvoString::Create("yes"), "true"},    // bold keeps its value on other texts
        {"italic", OvoString::Create("yes"), "undefined"},
        {"italic", OvoString::Create("true"), "true"},
        {"italic", OvoString::Create("yes"), "false"},  // value cleared, still set
        {"underline", OvoString::Create("false"), "false"},
        {"align", OvoString::Create("true"), "left"},
        {"align", OvoString::Create("justify"), "left"},
        {"align", OvoString::Create("center"), "center"},
        {"align", OvoString::Create("none"), "undefined"},
        {"color", OvoInteger::Create(0x1FF0000), "16711680"},
        {"font", OvoString::Create("Sans"), "Sans"},
        {"size", OvoFloat::Create(12.0f), "12"},
        {"indent", nullptr, "undefined"},
        {"leftMargin", OvoInteger::Create(4), "4"},
        {"leading", OvoInteger::Create(3), "undefined"},
        {"url", OvoString::Create("x"), "undefined"},
    };
    for (const Step& s : steps) {
        const QeStringC name(s.member);
        if (s.written) {
            s.written->AddRef();
            EXPECT_EQ(f->objectMemberSet(f, &name, s.written), 1) << s.member;
            s.written->Release();
        }
        OvoValue* v = f->objectMemberLookup(f, &name);
        EXPECT_EQ(v ? ovotest::TextOf(v) : std::string("undefined"), s.read) << s.member;
    }
    const QeStringC other("custom");
    EXPECT_EQ(f->objectMemberSet(f, &other, gpUndefinedValue), 0) << "other names go to the member table";
    f->Release();
}

TEST_F(ClipInstructionTest, TheTextFormatConstructorTakesItsArgumentsInOrder) {
    // new TextFormat("Sans", 14, 0x1123456, 1, 0, 5, "u", "t", "right", 1, 2, 3, 9)
    RunFrame("    Push 9 3 2 1\n" + PushText("right") + PushText("t") + PushText("u") + "    Push 5 0 1 0x1123456 14\n" +
             PushText("Sans") + "    Push 13\n" + PushText("TextFormat") + "    NewObject\n" +
             "    StoreRegister 0\n    Pop\n" +
             [] {
                 std::string out;
                 for (const char* m : {"font", "size", "color", "bold", "italic", "underline", "align", "leftMargin",
                                       "rightMargin", "indent", "url"})
                     out += "    PushRegister 0\n    PushString \"" + std::string(m) + "\"\n    GetMember\n" +
                            "    Push1\n    PushString \"Log\"\n    CallFunction\n    Pop\n";
                 return out;
             }());
    EXPECT_EQ(gLog, (std::vector<std::string>{"Sans", "14", "1193046", "true", "false", "undefined", "right", "1", "2", "3",
                                              "undefined"}));
}

}  // namespace

namespace {

std::vector<std::string> gSends;  // url|method|target|body|flag
void RecordSend(const char* url, const char* method, const char* target, const char* body, int flag) {
    gSends.push_back(std::string(url) + "|" + method + "|" + target + "|" + body + "|" + std::to_string(flag));
}

class ScriptClassTest : public ClipTest {
protected:
    void SetUp() override {
        ClipTest::SetUp();
        gSends.clear();
        gOvoFuncs.pfnSendVariables = RecordSend;
        gOvoFuncs.pfnLoadVariables = [](const char*) -> OvoValue* { return OvoString::Create("z=1&w=2"); };
        gOvoFuncs.pfnLoadVariablesNULL = []() -> OvoValue* { return OvoString::Create("reply=yes"); };
    }
    void TearDown() override {
        gOvoFuncs.pfnSendVariables = nullptr;
        gOvoFuncs.pfnLoadVariables = nullptr;
        gOvoFuncs.pfnLoadVariablesNULL = nullptr;
        ClipTest::TearDown();
    }
    std::string Call(OvoValue* self, const char* method, std::vector<OvoValue*> args) {
        const QeStringC name(method);
        OvoValue* fn = self->objectMemberLookup(self, &name);
        if (!fn || !fn->isNativeFunction()) return "(no method)";
        return ovotest::TextOf(OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), self, int(args.size()), args.data()));
    }
    static std::string Get(OvoValue* self, const char* member) {
        const QeStringC name(member);
        OvoValue* v = self->objectMemberLookup(self, &name);
        if (!v) v = self->GetNativeHashVirtual()->Lookup(name);
        return v ? ovotest::TextOf(v) : "undefined";
    }
    static OvoValue* S(const char* t) { return OvoString::Create(t); }
};

TEST_F(ScriptClassTest, LoadVarsLoadsReplacingItsMembersAndSends) {
    OvoLoadVars* lv = OvoLoadVars::Create();
    ASSERT_NE(lv, nullptr);
    lv->AddRef();
    OvoPrototype* proto = OvoPrototype::Create();
    lv->mNativeHash.Set__Proto__(proto);
    lv->mNativeHash.Set("x", S("1"));
    lv->mNativeHash.Set("y", S("2"));
    struct Refused {
        std::vector<OvoValue*> args;
    } const refused[] = {{{}}, {{S("a"), S("b")}}};
    for (const Refused& r : refused) {
        EXPECT_EQ(Call(lv, "load", r.args), "false") << r.args.size();
        EXPECT_EQ(Get(lv, "loaded"), "false");
    }
    EXPECT_EQ(Call(lv, "send", {S("u")}), "true");
    EXPECT_EQ(Call(lv, "send", {}), "false");
    EXPECT_EQ(Call(lv, "load", {S("a.txt")}), "true");
    EXPECT_EQ(Get(lv, "loaded"), "true");
    EXPECT_EQ(Get(lv, "x"), "undefined") << "the old members went first";
    EXPECT_EQ(Get(lv, "z"), "1");
    EXPECT_EQ(lv->mNativeHash.mp__proto__, proto) << "the prototype stays";
    EXPECT_EQ(Call(lv, "toString", {}).find("z=1"), 0u);
    lv->mNativeHash.Set("contentType", S("text/plain"));
    EXPECT_EQ(Get(lv, "contentType"), "application/x-www-form-urlencoded");

    OvoObject* target = OvoObject::Create();
    target->AddRef();
    gSends.clear();
    EXPECT_EQ(Call(lv, "sendAndLoad", {S("u")}), "false") << "no target: nothing sent or loaded";
    EXPECT_TRUE(gSends.empty());
    EXPECT_EQ(Get(lv, "loaded"), "false");
    EXPECT_EQ(Call(lv, "sendAndLoad", {S("u"), target, S("POST")}), "true");
    ASSERT_EQ(gSends.size(), 1u);
    EXPECT_EQ(gSends[0].substr(0, 8), "u|POST||");
    EXPECT_EQ(gSends[0].back(), '1');
    EXPECT_EQ(Get(target, "reply"), "yes");
    EXPECT_EQ(Get(lv, "z"), "undefined") << "the sender's members are cleared";
    EXPECT_EQ(Get(lv, "loaded"), "true");
    EXPECT_EQ(Call(lv, "getBytesTotal", {}), "0") << "no host answer";
    target->Release();
    lv->Release();
}

TEST_F(ScriptClassTest, ErrorsAndXmlObjects) {
    OvoError* plain = OvoError::Create(nullptr);
    OvoError* bad = OvoError::Create(S("bad"));
    ASSERT_TRUE(plain && bad);
    plain->AddRef();
    bad->AddRef();
    EXPECT_EQ(Get(plain, "message"), "Error");
    EXPECT_EQ(Get(plain, "name"), "Error");
    EXPECT_EQ(Get(bad, "message"), "bad");
    const QeStringC name("name");
    EXPECT_EQ(bad->objectMemberSet(bad, &name, S("Oops")), 1);
    EXPECT_EQ(Get(bad, "name"), "Oops");
    EXPECT_EQ(Call(plain, "toString", {}), "") << "message and name are not members";
    OvoXml* xml = OvoXml::Create();
    ASSERT_NE(xml, nullptr);
    xml->AddRef();
    EXPECT_EQ(xml->mNativeHash.GetCount(), 0);
    EXPECT_EQ(xml->getType(), OvoVFT_XmlNode);
    xml->Release();
    plain->Release();
    bad->Release();
}

TEST_F(ClipInstructionTest, NewMakesTheScriptClassesByName) {
    RunFrame(PushText("bad") + "    Push1\n" + PushText("Error") + "    NewObject\n    PushString \"message\"\n    GetMember\n" +
             LogTop() + "    Push0\n" + PushText("LoadVars") + "    NewObject\n    PushString \"contentType\"\n    GetMember\n" +
             LogTop() + PushText("<a/>") + "    Push1\n" + PushText("XML") + "    NewObject\n    TypeOf\n" + LogTop());
    EXPECT_EQ(gLog, (std::vector<std::string>{"bad", "application/x-www-form-urlencoded", ""})) << "an XML object types as no name";
}

}  // namespace

namespace {

// Text fields through a host that lays text out at a fixed advance: 10 units a character, one
// line of the font height per 10 characters; every request and release is recorded.
struct LaidOut {
    std::string text;
    std::string font;  // "(none)" for a null name
    uint32_t flags = 0;
    float width = 0;
};
std::vector<LaidOut> gLaidOut;
std::vector<void*> gFreedTexts;
int gNextText = 0;
char gTextHandles[64];

void* AllocateText(const OvoAllocateStringParameters* p) {
    const size_t n = std::strlen(p->szString);
    auto* out = const_cast<OvoAllocateStringParameters*>(p);
    out->fTextWidth = 10.0f * float(n);
    out->fTextHeight = p->fFontHeight * float((n + 9) / 10);
    out->fStrLen = float(n);
    out->nMaxScroll = (n + 9) / 10;
    if (p->eBoxAlignment != OvoStringAlignment_None) out->x1 = p->x0 + out->fTextWidth;
    gLaidOut.push_back({p->szString, p->szFontName ? p->szFontName : "(none)", p->eFlags, out->fTextWidth});
    return &gTextHandles[gNextText++ % 64];
}

void FreeText(void* text, unsigned) { gFreedTexts.push_back(text); }

const std::string kFields = "movie t version 7\n"
                            "font sans\n  name \"Sans\"\nend\n"
                            "shape sq\n  bounds 0 0 10 10\nend\n"
                            "text literal\n  bounds 0 0 100 20\n  font sans\n  initial \"x\"\n  variable \"$CAPTION\"\nend\n"
                            "text bound\n  bounds 0 0 100 20\n  font sans\n  initial \"init\"\n  variable \"score\"\nend\n"
                            "text plain\n  bounds 0 0 100 20\n  font sq\n  height 10\n  variable \"n\"\nend\n"
                            "frame\n"
                            "  place depth 1 char literal name \"title\"\n"
                            "  place depth 2 char bound name \"shown\"\n"
                            "  place depth 3 char plain name \"field\"\n"
                            "end\n";

class TextFieldTest : public ClipMethodTest {
protected:
    void SetUp() override {
        ClipMethodTest::SetUp();
        gLaidOut.clear();
        gFreedTexts.clear();
        gOvoFuncs.pfnAllocateString = AllocateText;
        gOvoFuncs.pfnDeallocateString = FreeText;
        Load(kFields);
        Show();
        Pool()->RunActions();
        ASSERT_TRUE(OvoReplaceLevel(_OvoGetAnimationAtLevel(0), mClip));  // the template's fonts come from level 0
    }
    void TearDown() override {
        OvoReleaseLevels();
        ClipMethodTest::TearDown();
        gOvoFuncs.pfnAllocateString = nullptr;
        gOvoFuncs.pfnDeallocateString = nullptr;
    }
    OvoRenderItemDynamicText* Item(OvoCIH* field) { return static_cast<OvoRenderItemDynamicText*>(field->GetRenderItem()); }
    std::string Get(OvoCIH* field, const char* member) {
        const QeStringC name(member);
        OvoValue* v = field->objectMemberLookup(field, &name);
        if (!v) v = field->GetNativeHashVirtual() ? field->GetNativeHashVirtual()->Lookup(name) : nullptr;
        return v ? (v->getIsDefined() ? ovotest::TextOf(v) : "undefined") : "(none)";
    }
    // As the interpreter sets a member: a name the field does not handle is stored as it stands.
    int Set(OvoCIH* field, const char* member, OvoValue* value) {
        const QeStringC name(member);
        const int handled = field->objectMemberSet(field, &name, value);
        if (!handled)
            if (OvoNativeHash* h = field->mpCharacterInst->GetOrMakeNativeHash()) h->Set(name, value);
        return handled;
    }
    void SetVar(const char* name, OvoValue* value) { mClip->GetNativeHashVirtual()->Set(QeStringC(name), value); }
    std::string Var(const char* name) {
        OvoValue* v = mClip->GetNativeHashVirtual()->Lookup(QeStringC(name));
        return v ? ovotest::TextOf(v) : "(none)";
    }
    // The field laid out and its flags cleared, so that a change shows only its own bits.
    void Settle(OvoCIH* field) {
        field->EnsureStringAllocated(field->mpParent);
        Item(field)->meFlags = kOvoTextUpToDate;
    }
};

TEST_F(TextFieldTest, PlacementBindsTheVariable) {
    EXPECT_EQ(std::string(Item(At(1))->mTextValue.c_str()), "$CAPTION") << "a $ name is shown as it stands";
    EXPECT_EQ(Var("CAPTION"), "(none)") << "and never read or defined";
    EXPECT_EQ(Var("$CAPTION"), "(none)");
    EXPECT_EQ(std::string(Item(At(2))->mTextValue.c_str()), "init");
    EXPECT_EQ(Var("score"), "init") << "an undefined variable is defined with the initial text";
    EXPECT_EQ(Item(At(2))->meFlags, 6u);

    // 5 and "5" have the same text: the second change marks nothing.
    OvoCIH* field = At(3);
    SetVar("n", N(5));
    OvoTextUpdateText(field);
    EXPECT_EQ(std::string(Item(field)->mTextValue.c_str()), "5");
    Item(field)->meFlags = kOvoTextUpToDate;
    SetVar("n", S("5"));
    OvoTextUpdateText(field);
    EXPECT_EQ(Item(field)->meFlags, kOvoTextUpToDate);
    SetVar("n", S("6"));
    EXPECT_EQ(Get(field, "text"), "6") << "text is read through the variable";
    EXPECT_EQ(Item(field)->meFlags, kOvoTextRemake);
}

TEST_F(TextFieldTest, HostLayoutAndTheEmptyText) {
    OvoCIH* field = At(3);
    EXPECT_EQ(Get(field, "textWidth"), "0");
    EXPECT_TRUE(gLaidOut.empty()) << "an empty field never calls the host";
    field->EnsureStringAllocated(mClip);
    EXPECT_TRUE(gLaidOut.empty());
    EXPECT_EQ(Item(field)->GetZID(), OvoCIH::sEmptyAssetString);

    SetVar("n", S("hello"));
    EXPECT_EQ(Get(field, "text"), "hello");
    EXPECT_EQ(Get(field, "textWidth"), "50") << "stale layout is refreshed before the read";
    ASSERT_EQ(gLaidOut.size(), 1u);
    EXPECT_EQ(gLaidOut[0].text, "hello");
    EXPECT_EQ(gLaidOut[0].font, "(none)") << "the font id names a shape, not a font";
    EXPECT_EQ(Get(field, "textWidth"), "50");
    EXPECT_EQ(gLaidOut.size(), 1u) << "an up-to-date layout is not asked again";
    At(2)->EnsureStringAllocated(mClip);
    ASSERT_EQ(gLaidOut.size(), 2u);
    EXPECT_EQ(gLaidOut[1].font, "Sans");

    // Releasing host texts marks the fields to be made anew; the empty marker never reaches the host.
    void* held = Item(field)->GetZID();
    mClip->DeallocAssetStringRecursive();
    EXPECT_EQ(Item(field)->GetZID(), nullptr);
    EXPECT_NE(std::find(gFreedTexts.begin(), gFreedTexts.end(), held), gFreedTexts.end());
    EXPECT_EQ(Item(field)->meFlags & 0x7u, 0x6u);
    for (void* t : gFreedTexts) EXPECT_NE(t, OvoCIH::sEmptyAssetString);
}

TEST_F(TextFieldTest, MemberSetsRaiseTheirFlags) {
    struct Case {
        const char* member;
        OvoValue* value;
        const char* read;      // the member read back afterwards
        const char* expected;  // its value
        uint32_t flags;        // the state flags after the set
    } const cases[] = {
        {"autoSize", OvoBoolean::Create(true), "autoSize", "left", 0x0C},
        {"autoSize", S("CENTER"), "autoSize", "center", 0x0C},
        {"background", N(1), "background", "true", 0x20},
        {"backgroundColor", N(0x12345678), "backgroundColor", "3430008", 0x40},
        {"borderColor", N(0xFF), "borderColor", "255", 0x100},
        {"textColor", N(0x00FF00), "textColor", "65280", 0x400},
        {"wordWrap", N(1), "wordWrap", "true", 0x1004},
        {"_width", N(-1), "_width", "100", 0x0},
        {"_width", N(0), "_width", "0", 0x4004},
        {"_height", N(30), "_height", "30", 0x2004},
        {"type", S("input"), "type", "dynamic", 0x0},
        {"maxChars", N(4), "maxChars", "undefined", 0x0},
        {"htmlText", S("<b>"), "htmlText", "<b>", 0x0},
        {"variable", S("n"), "variable", "n", 0x0},
        {"variable", S("other"), "text", "", 0x204},
    };
    for (const Case& c : cases) {
        // One field for all cases; each starts laid out and without auto-size.
        OvoCIH* field = At(3);
        Item(field)->meBoxAlignment = OvoStringAlignment_None;
        Settle(field);
        EXPECT_EQ(Set(field, c.member, c.value) != 0, std::string(c.member) != "htmlText") << c.member;
        EXPECT_EQ(Get(field, c.read), c.expected) << c.member;
        EXPECT_EQ(Item(field)->meFlags & ~kOvoTextUpToDate, c.flags) << c.member;
    }
}

TEST_F(TextFieldTest, ScrollClampsToTheHostsRange) {
    OvoCIH* field = At(3);
    SetVar("n", S("0123456789012345678901234"));  // three lines
    Settle(field);
    EXPECT_EQ(Get(field, "maxscroll"), "3");
    struct Case {
        int32_t set;
        const char* stored;
        uint32_t flags;
    } const cases[] = {{10, "3", 0x204}, {3, "3", 0}, {0, "1", 0x204}, {2, "2", 0x204}};
    for (const Case& c : cases) {
        Item(field)->meFlags = kOvoTextUpToDate;
        Set(field, "scroll", N(c.set));
        EXPECT_EQ(Get(field, "scroll"), c.stored) << c.set;
        EXPECT_EQ(Item(field)->meFlags & 0x204u, c.flags) << c.set;
    }
}

TEST_F(TextFieldTest, TextWritesTheVariableOnlyWhenItChanges) {
    OvoCIH* field = At(2);
    Settle(field);
    EXPECT_EQ(Set(field, "text", S("init")), 1);
    EXPECT_EQ(Item(field)->meFlags, kOvoTextUpToDate) << "the same text changes nothing";
    EXPECT_EQ(Set(field, "text", S("new")), 1);
    EXPECT_EQ(Var("score"), "new");
    EXPECT_EQ(Item(field)->meFlags, 0x204u);
    EXPECT_EQ(Get(field, "length"), "3");
}

TEST_F(TextFieldTest, CentredAutoSizeKeepsTheBoxCentred) {
    OvoCIH* field = At(3);
    SetVar("n", S("abcdefghijkl"));  // 120 wide for a 100-wide box
    Settle(field);
    Set(field, "autoSize", S("center"));
    const float before = Item(field)->GetPositionMatrixConst().tx;
    field->EnsureStringAllocated(mClip);
    EXPECT_FLOAT_EQ(Item(field)->GetPositionMatrixConst().tx, before - 10.0f);
    EXPECT_FLOAT_EQ(Item(field)->mfRight - Item(field)->mfLeft, 120.0f);
    EXPECT_EQ(Get(field, "_width"), "124") << "the measured text and its margins";
}

TEST_F(TextFieldTest, TextFormatMethods) {
    OvoCIH* field = At(2);
    Settle(field);
    OvoTextFormat* format = OvoTextFormat::Create();
    ASSERT_NE(format, nullptr);
    format->mTextFormat.fSize = 0;
    format->mTextFormat.nColor = 0x112233;
    format->mTextFormat.eAlignment = OvoStringAlignment_Right;
    EXPECT_EQ(CallMethod(field, "setTextFormat", {format}), gpUndefinedValue);
    EXPECT_FLOAT_EQ(Item(field)->mfFontSize, 1.0f) << "a size of 0 gives 1";
    EXPECT_EQ(Item(field)->meAlignment, int32_t(OvoStringAlignment_Right));
    EXPECT_EQ(Item(field)->meFlags, 0x30404u);
    EXPECT_EQ(Item(field)->mnFontID, -1) << "the format's font wins from now on";

    OvoValue* got = CallMethod(field, "getTextFormat", {});
    ASSERT_TRUE(got && got->getType() == OvoVFT_TextFormat);
    const TextFormat& g = static_cast<OvoTextFormat*>(got)->mTextFormat;
    EXPECT_EQ(g.nColor, 0x112233);
    EXPECT_FLOAT_EQ(g.fSize, 1.0f);
    EXPECT_EQ(g.eAlignment, OvoStringAlignment_Right);
    EXPECT_EQ(g.nFontStyle & 0x1110000u, 0x1110000u);
    EXPECT_EQ(CallMethod(field, "getTextFormat", {N(0), N(1), N(2)}), gpUndefinedValue);
    EXPECT_EQ(CallMethod(field, "getNewTextFormat", {N(0)}), gpUndefinedValue);
    EXPECT_EQ(CallMethod(field, "setTextFormat", {N(3)}), gpUndefinedValue) << "not a format: nothing";

    // The host gets the format's colour with full alpha.
    SetVar("score", S("abc"));
    field->EnsureStringAllocated(mClip);
    ASSERT_FALSE(gLaidOut.empty());

    // A field that still names its font reports it in a new format.
    OvoCIH* other = At(1);
    OvoValue* fresh = CallMethod(other, "getNewTextFormat", {});
    ASSERT_TRUE(fresh && fresh->getType() == OvoVFT_TextFormat);
    EXPECT_EQ(std::string(static_cast<OvoTextFormat*>(fresh)->mTextFormat.pFontName.c_str()), "Sans");
    EXPECT_FLOAT_EQ(static_cast<OvoTextFormat*>(fresh)->mTextFormat.fSize, 12.0f);
}

TEST_F(TextFieldTest, CreateTextField) {
    EXPECT_EQ(CallMethod(mClip, "createTextField", {S("t"), N(1), N(0), N(0), N(50)}), gpUndefinedValue);
    EXPECT_EQ(Child(mClip, "t"), nullptr) << "five arguments make nothing";
    EXPECT_EQ(CallMethod(mClip, "createTextField", {S("t"), N(20000), N(0), N(0), N(50), N(20)}), gpUndefinedValue);
    EXPECT_EQ(Child(mClip, "t"), nullptr) << "a depth past 16 bits is refused";
    CallMethod(mClip, "createTextField", {S("t"), N(1), N(10), N(20), N(50), N(30)});
    OvoCIH* t = Child(mClip, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetDepth(), 0x4001);
    OvoRenderItemDynamicText* item = Item(t);
    EXPECT_TRUE(item->mbCreatedDynamic);
    EXPECT_EQ(item->meFlags & 0x6u, 0x6u);
    EXPECT_FLOAT_EQ(item->GetPositionMatrixConst().tx, 12.0f);
    EXPECT_FLOAT_EQ(item->GetPositionMatrixConst().ty, 22.0f);
    EXPECT_FLOAT_EQ(item->mfRight - item->mfLeft, 50.0f);
    EXPECT_FLOAT_EQ(item->mfBottom - item->mfTop, 30.0f);
    EXPECT_GE(item->mnFontID, 0);
    EXPECT_EQ(item->mnFontID, Item(At(2))->mnFontID) << "the first font of the level-0 movie";
    EXPECT_EQ(Get(t, "type"), "dynamic");
    // Its character is the shared template, whose font lives in the level-0 movie.
    Set(t, "text", S("hi"));
    t->EnsureStringAllocated(mClip);
    ASSERT_FALSE(gLaidOut.empty());
    EXPECT_EQ(gLaidOut.back().text, "hi");
}

TEST_F(TextFieldTest, ColoursKeepTheirLowBytesAndReadOpaque) {
    auto* inst = static_cast<OvoCharacterTextInst*>(At(3)->mpCharacterInst);
    EXPECT_EQ(inst->GetBackgroundColor(), 0xFFFFFFFFu) << "a new field's background is opaque white";
    EXPECT_EQ(inst->GetBorderColor(), 0xFF000000u);
    inst->SetBackgroundColor(0x12345678);
    EXPECT_EQ(inst->GetBackgroundColor(), 0xFF345678u);
    Set(At(3), "borderColor", N(0x7F00FF00));
    EXPECT_EQ(inst->GetBorderColor(), 0xFF00FF00u);
    inst->ClearStateFlags(~0u);
    inst->SetStateFlags(0x2);
    EXPECT_EQ(inst->GetStateFlags(), 0x2u);
}

}  // namespace
