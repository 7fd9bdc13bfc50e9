#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

namespace ovotest {
namespace {

class GCTest : public OvoRuntimeTest {
protected:
    void TearDown() override {
        gpfnScriptFunctionScopeClip = nullptr;
        delete gpDefaultTarget;
        gpDefaultTarget = nullptr;
        OvoRuntimeTest::TearDown();
    }
    std::set<OvoValue*> Live() {
        std::set<OvoValue*> out;
        for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v; v = gpGCPoolManager->GetNextOvoValue(v)) out.insert(v);
        return out;
    }
    TestNode* Stored(uint8_t kind = OvoVFT_Object, const char* name = "") {
        TestNode* n = new TestNode(kind, name);
        EXPECT_NE(n, nullptr);
        n->AddRef();
        return n;
    }
    OvoAnimationTarget* UseTarget() {
        OvoInitParmsT parms;
        parms.iMaxNewMovieClipsPerFrame = 8;
        gpDefaultTarget = new OvoTarget(parms);
        EXPECT_NE(gpDefaultTarget, nullptr);
        return gpDefaultTarget ? gpDefaultTarget->mpPool : nullptr;
    }
};

TEST_F(GCTest, PoolWalkFindsEveryLiveValueAndSkipsHoles) {
    std::set<OvoValue*> before = Live();
    TestNode* a = Stored();
    TestNode* b = Stored();
    OvoCIH* clip = new OvoCIH();
    TestNode* c = Stored();
    std::set<OvoValue*> expected = before;
    expected.insert({a, b, clip, c});
    EXPECT_EQ(Live(), expected);
    b->Release();
    Flush();
    expected.erase(b);
    EXPECT_EQ(Live(), expected) << "a freed block reads as a hole";
    for (OvoValue* v : expected) EXPECT_TRUE(v->getIsAllocated());
    int32_t n = 0;
    OvoValue** all = gpGCPoolManager->GetAllAllocatedOvoValues(&n);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(std::set<OvoValue*>(all, all + n), expected);
    OvoValueGC_PoolManager::ReleaseAllocatedOvoValuesArray(all, n);
    a->Release();
    c->Release();
}

TEST_F(GCTest, ACycleWithoutRootsIsDestroyedBeforeEitherIsDeleted) {
    std::vector<std::string> log;
    TestNode* a = Stored(OvoVFT_Object, "a");
    TestNode* b = Stored(OvoVFT_Object, "b");
    a->SetA(b);
    b->SetA(a);
    a->Release();
    b->Release();
    Flush();
    EXPECT_EQ(Live().count(a), 1u) << "counting alone never frees a cycle";
    TestNode::spLog = &log;
    OvoGC::CleanUnreachable();
    TestNode::spLog = nullptr;
    EXPECT_EQ(Live().count(a) + Live().count(b), 0u);
    ASSERT_EQ(log.size(), 6u);
    const auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    for (const char* first : {"pre a", "gc a", "pre b", "gc b"})
        for (const char* second : {"del a", "del b"}) EXPECT_LT(at(first), at(second)) << first << " before " << second;
}

TEST_F(GCTest, RootsAndWhatTheyReachSurviveWithTheirMarksCleared) {
    TestNode* root = Stored(OvoVFT_Object, "root");
    root->setGCRoot(1);
    TestNode* child = new TestNode(OvoVFT_Object, "child");
    root->SetA(child);
    TestNode* loose = Stored(OvoVFT_Object, "loose");
    OvoInteger::Create(3);
    Flush();
    EXPECT_NE(OvoInteger::spFirstFree, 0u);
    OvoGC::CleanUnreachable();
    const std::set<OvoValue*> live = Live();
    EXPECT_EQ(live.count(root), 1u);
    EXPECT_EQ(live.count(child), 1u);
    EXPECT_EQ(live.count(loose), 0u) << "a counted value no root reaches is collected";
    EXPECT_EQ(live.count(gpUndefinedCIH), 1u);
    for (OvoValue* v : live) EXPECT_FALSE(v->getGCMark());
    EXPECT_EQ(OvoInteger::spFirstFree, 0u) << "a collection empties the number free lists";
    EXPECT_EQ(OvoFloat::spFirstFree, 0u);
    root->setGCRoot(0);
    root->Release();
}

// Clips no member names (unnamed placements) live while they are linked under a reached clip,
// and a reached clip keeps its parent; once nothing roots the tree, it goes whole, parents and
// children in one collection.
TEST_F(GCTest, ALinkedChildAndTheParentOfAReachedClipSurvive) {
    OvoCharacter sprite{};
    sprite.eType = OvoCharacterType_Sprite;
    OvoCIH* level = new OvoCIH(&sprite, nullptr);
    ASSERT_NE(level, nullptr);
    level->setIsDefined(true);
    level->setGCRoot(1);
    OvoCIH* child = level->GetDisplayListState()->insert(1, &sprite, level);
    ASSERT_NE(child, nullptr);
    OvoCIH* grandchild = child->GetDisplayListState()->insert(1, &sprite, child);
    ASSERT_NE(grandchild, nullptr);
    OvoCIH* parent = new OvoCIH(&sprite, nullptr);
    OvoCIH* held = parent->GetDisplayListState()->insert(1, &sprite, parent);
    held->setGCRoot(1);  // a script holds it, nothing holds its parent
    OvoCIH* loose = new OvoCIH(&sprite, nullptr);
    OvoGC::CleanUnreachable();
    std::set<OvoValue*> live = Live();
    for (OvoCIH* kept : {level, child, grandchild, parent, held}) EXPECT_EQ(live.count(kept), 1u);
    EXPECT_EQ(live.count(loose), 0u);
    EXPECT_EQ(level->GetDisplayListState()->pHead, child);
    EXPECT_EQ(child->GetDisplayListState()->pHead, grandchild);

    level->setGCRoot(0);
    held->setGCRoot(0);
    OvoGC::CleanUnreachable();
    live = Live();
    for (OvoCIH* gone : {level, child, grandchild, parent, held}) EXPECT_EQ(live.count(gone), 0u);
}

TEST_F(GCTest, ALongChainIsMarkedAndCollectedWithoutDeepRecursion) {
    TestNode* root = Stored();
    root->setGCRoot(1);
    TestNode* tail = root;
    for (int i = 0; i < 100000; ++i) {
        TestNode* next = new TestNode();
        ASSERT_NE(next, nullptr);
        tail->SetA(next);
        tail = next;
    }
    tail->SetA(root);  // and a cycle back
    const int32_t allocated = gpGCPoolManager->GetItemsAllocated();
    OvoGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), allocated) << "the rooted chain survives";
    root->setGCRoot(0);
    root->Release();
    OvoGC::CleanUnreachable();
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), allocated - 100001);
}

TEST_F(GCTest, MarkingStillFinishesWhenTheWorkListCannotBeMade) {
    TestNode* root = Stored();
    root->setGCRoot(1);
    TestNode* tail = root;
    for (int i = 0; i < 50; ++i) {
        TestNode* next = new TestNode();
        tail->SetA(next);
        tail = next;
    }
    TestNode* loose = Stored();
    loose->Release();
    const int32_t allocated = gpGCPoolManager->GetItemsAllocated();
    FailHostAfter(0);  // the work list's array is larger than any pool class: it needs the host
    OvoGC::CleanUnreachable();
    FailHostAfter(-1);
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), allocated - 1) << "only the loose value goes";
    root->setGCRoot(0);
    root->Release();
}

TEST_F(GCTest, TheTargetsAndTheRegistrationTableAreRoots) {
    OvoAnimationTarget* target = UseTarget();
    OvoCIH* removed = new OvoCIH();
    ASSERT_TRUE(target->AddToRemList(removed));
    TestNode* registered = new TestNode();
    gpObjRegistrationHash = new OvoNativeHash(8);
    ASSERT_NE(gpObjRegistrationHash, nullptr);
    gpObjRegistrationHash->Set(QeStringC("Widget"), registered);
    TestNode* reached = new TestNode();
    registered->SetA(reached);
    OvoGC::CleanUnreachable();
    const std::set<OvoValue*> live = Live();
    EXPECT_EQ(live.count(removed), 1u) << "a clip waiting for its delayed release";
    EXPECT_EQ(live.count(registered), 1u) << "a class bound in the registration table";
    EXPECT_EQ(live.count(reached), 1u);
    delete gpObjRegistrationHash;
    gpObjRegistrationHash = nullptr;
    OvoGC::CleanUnreachable();
    EXPECT_EQ(Live().count(registered), 0u);
}

TEST_F(GCTest, MovieClipInheritanceFollowsTheProtoChainAndSurvivesCycles) {
    TestNode* clipProto = Stored(OvoVFT_Prototype);
    TestNode* objectProto = Stored(OvoVFT_Prototype);
    gpGlobalMovieclipPrototype = clipProto;
    gpGlobalObjectPrototype = objectProto;
    TestNode* middle = Stored();
    TestNode* derived = Stored();
    derived->SetMember("__proto__", middle);
    middle->SetMember("__proto__", clipProto);
    EXPECT_TRUE(derived->isMCInParentChain());
    EXPECT_TRUE(clipProto->isMCInParentChain());
    middle->SetMember("__proto__", objectProto);
    objectProto->SetMember("__proto__", clipProto);
    EXPECT_FALSE(derived->isMCInParentChain()) << "the Object prototype ends the search";
    objectProto->SetMember("__proto__", nullptr);
    middle->SetMember("__proto__", derived);
    EXPECT_FALSE(derived->isMCInParentChain()) << "a cycle ends the search";
    middle->SetMember("__proto__", nullptr);
    gpGlobalMovieclipPrototype = gpGlobalObjectPrototype = nullptr;
    for (TestNode* n : {clipProto, objectProto, middle, derived}) n->Release();
}

TEST_F(GCTest, CleanAllDestroysEveryCollectedValue) {
    TestNode* root = Stored();
    root->setGCRoot(1);
    root->SetA(Stored());
    OvoGC::CleanAll();
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), 0);
    EXPECT_EQ(gpUndefinedCIH, nullptr);
}

TEST_F(GCTest, ReplacingAValueRewritesEverySlotHoldingIt) {
    TestNode* oldValue = Stored();
    TestNode* holder1 = Stored();
    TestNode* holder2 = Stored();
    holder1->SetA(oldValue);
    holder2->SetMember("m", oldValue);
    TestNode* newValue = Stored();
    EXPECT_EQ(oldValue->getRefCount(), 3u);
    ReplaceReferences(oldValue, newValue, nullptr, 0);
    EXPECT_EQ(holder1->mpA, newValue);
    EXPECT_EQ(holder2->mpHash->Lookup(QeStringC("m")), newValue);
    EXPECT_EQ(oldValue->getRefCount(), 1u);
    EXPECT_EQ(newValue->getRefCount(), 3u);
    ReplaceReferences(newValue, nullptr, nullptr, 0);
    EXPECT_EQ(holder1->mpA, gpUndefinedValue) << "without a replacement the slot is emptied";
    for (TestNode* n : {oldValue, holder1, holder2, newValue}) n->Release();
}

struct ClipCase {
    const char* name;
    bool scriptOwner;  // the slot belongs to a script function made in the old clip
    int slotKind;
    int replacement;  // 0 none, 1 a clip, 2 a plain value
    int expect;       // 0 the old clip kept, 1 the replacement, 2 the undefined clip, 3 the undefined value
    int zombieDrop;   // zombie counts the old clip loses
};

class ClipReplaceTest : public GCTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(ClipReplaceTest, ClipSlotsFollowTheRulesOfTheirOwner) {
    const ClipCase& c = GetParam();
    OvoCIH* oldClip = new OvoCIH();
    oldClip->AddRef();
    oldClip->IncZombieCount();
    OvoCIH* newClip = new OvoCIH();
    newClip->AddRef();
    TestNode* plain = Stored();
    static OvoValue* sScope;
    sScope = oldClip;
    gpfnScriptFunctionScopeClip = [](OvoValue*) { return sScope; };
    TestNode* owner = Stored(c.scriptOwner ? OvoVFT_ScriptFunction1 : OvoVFT_Object);
    if (c.slotKind == kOvoSlot_CIH) {
        owner->SetB(oldClip);
    } else {
        owner->SetA(oldClip);
    }
    TestNode* other = Stored();  // a second holder so that the walk runs
    other->SetA(oldClip);
    OvoValue* replacement = c.replacement == 1 ? static_cast<OvoValue*>(newClip) : c.replacement == 2 ? plain : nullptr;
    ReplaceReferences(oldClip, replacement, nullptr, 0);
    OvoValue* slot = c.slotKind == kOvoSlot_CIH ? owner->mpB : owner->mpA;
    OvoValue* const expected[] = {oldClip, replacement, gpUndefinedCIH, gpUndefinedValue};
    EXPECT_EQ(slot, expected[c.expect]);
    EXPECT_EQ(oldClip->GetZombieCount(), 1 - c.zombieDrop);
    for (OvoValue* v : {static_cast<OvoValue*>(owner), static_cast<OvoValue*>(other), static_cast<OvoValue*>(plain)}) v->Release();
    newClip->Release();
    oldClip->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipReplaceTest,
    ::testing::Values(ClipCase{"PlainValueSlotEmptied", false, kOvoSlot_Value, 0, 3, 0},
                      ClipCase{"PlainClipSlotEmptied", false, kOvoSlot_CIH, 0, 2, 0},
                      ClipCase{"PlainSlotTakesTheClip", false, kOvoSlot_Value, 1, 1, 0},
                      ClipCase{"ClipSlotRefusesAPlainValue", false, kOvoSlot_CIH, 2, 2, 0},
                      ClipCase{"ValueSlotTakesAPlainValue", false, kOvoSlot_Value, 2, 1, 0},
                      ClipCase{"FunctionScopeEmptied", true, kOvoSlot_Value, 0, 2, 1},
                      ClipCase{"FunctionScopeTakesTheClip", true, kOvoSlot_CIH, 1, 1, 1},
                      ClipCase{"FunctionScopeRefusesAPlainValue", true, kOvoSlot_Value, 2, 2, 1}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST_F(GCTest, AFunctionSlotOutsideItsScopeKeepsTheOldClip) {
    OvoCIH* oldClip = new OvoCIH();
    oldClip->AddRef();
    OvoCIH* newClip = new OvoCIH();
    newClip->AddRef();
    gpfnScriptFunctionScopeClip = [](OvoValue*) -> OvoValue* { return nullptr; };
    TestNode* fn = Stored(OvoVFT_ScriptFunction1);
    fn->SetA(oldClip);
    TestNode* other = Stored();
    other->SetA(oldClip);
    ReplaceReferences(oldClip, newClip, nullptr, 0);
    EXPECT_EQ(fn->mpA, oldClip);
    EXPECT_EQ(other->mpA, newClip);
    EXPECT_EQ(newClip->getRefCount(), 3u) << "a handed-over slot keeps the replacement once more";
    fn->Release();
    other->Release();
    oldClip->Release();
    newClip->Release();
}

TEST_F(GCTest, RemovingAClipEmptiesItsSlotsAndItsDelayedReleaseEntry) {
    OvoAnimationTarget* target = UseTarget();
    ASSERT_NE(target, nullptr);
    OvoCIH* clip = new OvoCIH();
    TestNode* variable = Stored();
    variable->SetMember("clip", clip);
    TestNode* handleSlot = Stored();
    handleSlot->SetB(clip);
    ASSERT_TRUE(target->AddToRemList(clip));
    EXPECT_EQ(clip->getRefCount(), 3u);
    const int32_t live = gpGCPoolManager->GetItemsAllocated();
    target->CleanRemList();
    EXPECT_EQ(variable->mpHash->Lookup(QeStringC("clip")), gpUndefinedValue)
        << "a script variable no longer points at a removed clip";
    EXPECT_EQ(handleSlot->mpB, gpUndefinedCIH);
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), live - 1);
    EXPECT_EQ(target->mnRemList, 0);
    variable->Release();
    handleSlot->Release();
}

TEST_F(GCTest, RemoveReferencesLeavesUnmarkedValuesAlone) {
    UseTarget();
    TestNode* keep = Stored();
    TestNode* gone = Stored();
    TestNode* holder = Stored();
    holder->SetA(keep);
    holder->SetB(gone);
    gone->setGCMark(true);
    OvoValue* values[] = {holder};
    RemoveReferences(values, 1);
    EXPECT_EQ(holder->mpA, keep);
    EXPECT_EQ(holder->mpB, gpUndefinedValue) << "a plain value in a clip slot empties to undefined";
    gone->setGCMark(false);
    for (TestNode* n : {keep, gone, holder}) n->Release();
}

TEST_F(GCTest, ZombieVectorLetsGoOfZombiesWhoseFunctionsAreGone) {
    OvoUpdateZombieVector(false);  // no vector: nothing happens
    gpZombieVector = OvoValueVector::Create(gOvoInitParms.iZombieVectorSize, false);
    ASSERT_NE(gpZombieVector, nullptr);
    OvoCIH* waiting = new OvoCIH();
    waiting->AddRef();
    waiting->SetCIHState(1);
    waiting->IncZombieCount();
    OvoCIH* done = new OvoCIH();
    done->AddRef();
    done->SetCIHState(1);
    for (OvoCIH* z : {waiting, done}) {
        z->SetReleaseAtEnd();
        ASSERT_TRUE(gpZombieVector->PushValue(z));
    }
    OvoUpdateZombieVector(false);
    ASSERT_EQ(gpZombieVector->GetNumValues(), 1);
    EXPECT_EQ(gpZombieVector->GetAt(0), waiting);
    EXPECT_FALSE(done->IsInDeferredVector());
    OvoUpdateZombieVector(true);
    EXPECT_EQ(gpZombieVector->GetNumValues(), 0);

    // A zombie that still has an instance gives up its root and asks for a collection.
    static int instanceStandIn;
    OvoCIH* rooted = new OvoCIH();
    rooted->AddRef();
    rooted->setGCRoot(1);
    rooted->SetCIHState(1);
    rooted->mpCharacterInst = reinterpret_cast<OvoCharacterInst*>(&instanceStandIn);
    rooted->SetReleaseAtEnd();
    ASSERT_TRUE(gpZombieVector->PushValue(rooted));
    gbGarbageCollectThisFrame = false;
    OvoUpdateZombieVector(false);
    EXPECT_EQ(gpZombieVector->GetNumValues(), 0);
    EXPECT_EQ(rooted->getGCRoot(), 0u);
    EXPECT_EQ(rooted->GetCIHState(), 0);
    EXPECT_TRUE(gbGarbageCollectThisFrame);
    rooted->mpCharacterInst = nullptr;
    rooted->Release();
    OvoValueVector::Destroy(gpZombieVector);
    gpZombieVector = nullptr;
    waiting->Release();
    done->Release();
}

}  // namespace
}  // namespace ovotest
