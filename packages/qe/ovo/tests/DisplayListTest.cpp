// The display-list chain: finding by depth and by name, linking, depth changes and swaps, and
// the render-tree root following the first level.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoDisplayList.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"

namespace {

class OvoDisplayListTest : public ovotest::OvoRuntimeTest {
protected:
    void SetUp() override {
        OvoRuntimeTest::SetUp();
        OvoInitParmsT parms;
        parms.iMaxNewMovieClipsPerFrame = 8;
        mTarget = new OvoTarget(parms);
        ASSERT_NE(mTarget, nullptr);
        gpCurrentTargetSim = mTarget;
        mShape.eType = OvoCharacterType_Shape;
    }
    void TearDown() override {
        while (OvoCIH* h = mList.pHead) {
            mList.removeItem(h);
            h->Release();
        }
        for (OvoCIH* h : mHandles) h->Release();
        mHandles.clear();
        delete mTarget;
        gpCurrentTargetSim = nullptr;
        OvoRuntimeTest::TearDown();
    }
    // A handle showing a shape, held by the test; parent as given.
    OvoCIH* Handle(const char* name, OvoCIH* parent = nullptr) {
        OvoCIH* h = new OvoCIH();
        h->AddRef();
        h->setIsDefined(true);
        h->mMyName = name;
        h->mpParent = parent;
        h->SetCharacterInst(OvoCreateCharacterInst(&mShape));
        mHandles.push_back(h);
        return h;
    }
    // Handles of these names linked into list at depths first, first + 1, ...
    std::vector<OvoCIH*> Chain(OvoDisplayListState& list, std::initializer_list<const char*> names, int32_t first = 1) {
        std::vector<OvoCIH*> out;
        for (const char* n : names) {
            out.push_back(Handle(n));
            list.insert(first++, out.back());
        }
        return out;
    }
    // "name@depth" for each handle in chain order, checking the back links on the way.
    std::string Order() {
        std::string out;
        OvoCIH* prev = nullptr;
        for (OvoCIH* h = mList.pHead; h; prev = h, h = h->mpNext) {
            EXPECT_EQ(h->mpPrev, prev);
            if (!out.empty()) out += ' ';
            out += std::string(h->mMyName.c_str()) + "@" + std::to_string(h->GetDepth());
            EXPECT_EQ(h->GetRenderItem()->mnDepth, int16_t(h->GetDepth()));
        }
        return out;
    }
    OvoRenderItem* Root() const { return mTarget->mRTMgr.GetRoot(); }

    OvoTarget* mTarget = nullptr;
    OvoCharacter mShape{};
    OvoDisplayListState mList;
    std::vector<OvoCIH*> mHandles;
};

TEST_F(OvoDisplayListTest, InsertKeepsDepthOrderAndPutsNewcomersInFront) {
    OvoCIH* a = Handle("a");
    OvoCIH* b = Handle("b");
    OvoCIH* c = Handle("c");
    OvoCIH* d = Handle("d");
    mList.insert(5, a);
    mList.insert(1, b);
    mList.insert(16384, c);
    mList.insert(5, d);  // in front of the one already there
    EXPECT_EQ(Order(), "b@1 d@5 a@5 c@16384");
    EXPECT_EQ(a->getRefCount(), 2u);
    EXPECT_EQ(mList.findInst(5), d);
    EXPECT_EQ(mList.findInst(16384), c);
    EXPECT_EQ(mList.findInst(4), nullptr);
    OvoCIH* before = nullptr;
    EXPECT_EQ(mList.findInst(3, nullptr, &before), nullptr);
    EXPECT_EQ(before, b);
    EXPECT_EQ(mList.findInst(0, nullptr, &before), nullptr);
    EXPECT_EQ(before, nullptr);
    EXPECT_EQ(mList.findInst(20000, nullptr, &before), nullptr);
    EXPECT_EQ(before, c);
    EXPECT_EQ(Root(), b->GetRenderItem());
}

TEST_F(OvoDisplayListTest, ANameFindsOnlyUndefinedHandles) {
    const std::vector<OvoCIH*> h = Chain(mList, {"ball", "ball", "other"});
    OvoCIH *a = h[0], *b = h[1], *c = h[2];
    const QeStringC ball("ball");
    OvoCIH* before = nullptr;
    EXPECT_EQ(mList.findInst(3, &ball, &before), c) << "every ball is defined: found by depth";
    EXPECT_EQ(before, b);
    b->setIsDefined(false);
    EXPECT_EQ(mList.findInst(3, &ball, &before), b);
    EXPECT_EQ(before, a);
    const QeStringC none("none");
    EXPECT_EQ(mList.findInst(2, &none, &before), b);
    OvoDisplayListState empty;
    EXPECT_EQ(empty.findInst(1, &ball, &before), nullptr);
    EXPECT_EQ(before, nullptr);
}

TEST_F(OvoDisplayListTest, RemovingTheFirstLevelMovesTheRoot) {
    const std::vector<OvoCIH*> h = Chain(mList, {"a", "b", "c"}, 0);
    OvoCIH *a = h[0], *b = h[1], *c = h[2];
    EXPECT_EQ(Root(), a->GetRenderItem());
    mList.removeItem(b);
    EXPECT_EQ(Root(), a->GetRenderItem()) << "a handle after the first leaves the root alone";
    EXPECT_EQ(b->mpPrev, nullptr);
    EXPECT_EQ(b->mpNext, nullptr);
    b->Release();
    mList.removeItem(a);
    a->Release();
    EXPECT_EQ(mList.pHead, c);
    EXPECT_EQ(Root(), c->GetRenderItem());
    EXPECT_EQ(Order(), "c@2");
    // The old root's item is only held by its instance now.
    EXPECT_EQ(a->GetRenderItem()->mnReferenceCount, 1);
}

TEST_F(OvoDisplayListTest, ChildrenOfAClipNeverBecomeTheRoot) {
    OvoCIH* parent = Handle("p");
    mList.insert(0, parent);
    OvoDisplayListState children;
    OvoCIH* x = Handle("x", parent);
    OvoCIH* y = Handle("y", parent);
    children.insert(3, x);
    children.insert(1, y);
    children.ChangeDepth(9, y);
    EXPECT_EQ(Root(), parent->GetRenderItem());
    children.removeItem(x);
    x->Release();
    children.removeItem(y);
    y->Release();
    EXPECT_EQ(Root(), parent->GetRenderItem());
}

TEST_F(OvoDisplayListTest, ChangeDepthGoesInFrontOfTheOccupant) {
    const std::vector<OvoCIH*> h = Chain(mList, {"a", "b", "c"});
    OvoCIH *a = h[0], *b = h[1], *c = h[2];
    a->GetRenderItem()->Manager_SetDeletionMark(true);
    mList.ChangeDepth(3, a);
    EXPECT_EQ(Order(), "b@2 a@3 c@3");
    EXPECT_FALSE(a->GetRenderItem()->GetDeletionMark());
    EXPECT_EQ(Root(), b->GetRenderItem());
    mList.ChangeDepth(0, c);
    EXPECT_EQ(Order(), "c@0 b@2 a@3");
    EXPECT_EQ(Root(), c->GetRenderItem());
    mList.ChangeDepth(20000, c);
    EXPECT_EQ(Order(), "b@2 a@3 c@20000");
    EXPECT_EQ(Root(), b->GetRenderItem());
    mList.ChangeDepth(1, b);  // stays first
    EXPECT_EQ(Order(), "b@1 a@3 c@20000");
    EXPECT_EQ(Root(), b->GetRenderItem());
}

TEST_F(OvoDisplayListTest, SwapDepthsNearAndFarGiveTheSameOrder) {
    struct Case {
        const char* first;
        const char* second;
        const char* order;
    } cases[] = {
        {"a", "b", "b@1 a@2 c@3 d@4"},  // neighbours, head involved
        {"b", "a", "b@1 a@2 c@3 d@4"},  // neighbours the other way round
        {"b", "c", "a@1 c@2 b@3 d@4"},
        {"a", "d", "d@1 b@2 c@3 a@4"},  // far apart, head involved
        {"d", "a", "d@1 b@2 c@3 a@4"},
        {"b", "d", "a@1 d@2 c@3 b@4"},
    };
    for (const Case& k : cases) {
        OvoDisplayListState list;
        std::swap(list.pHead, mList.pHead);
        const std::vector<OvoCIH*> h = Chain(mList, {"a", "b", "c", "d"});
        auto pick = [&](const char* n) { return h[n[0] - 'a']; };
        mList.swapDepths(pick(k.first), pick(k.second));
        EXPECT_EQ(Order(), k.order) << k.first << " " << k.second;
        EXPECT_EQ(Root(), mList.pHead->GetRenderItem());
        while (OvoCIH* x = mList.pHead) {
            mList.removeItem(x);
            x->Release();
        }
        std::swap(list.pHead, mList.pHead);
    }
}

TEST_F(OvoDisplayListTest, DepthSurvivesAChangeOfInstance) {
    OvoCIH* a = Handle("a");
    mList.insert(40000, a);
    EXPECT_EQ(a->GetDepth(), 40000);
    a->SetCharacterInst(OvoCreateCharacterInst(&mShape));
    EXPECT_EQ(a->GetDepth(), 40000);
    EXPECT_EQ(a->GetRenderItem()->mnDepth, int16_t(40000));
    a->ClearCIH();
    EXPECT_EQ(a->GetDepth(), 40000);
    EXPECT_EQ(a->GetRenderItem(), nullptr);
    mList.removeItem(a);
    a->Release();
}

TEST_F(OvoDisplayListTest, RemovalUndefinesAndDefersWhileHeld) {
    OvoDisplayList list;
    const std::vector<OvoCIH*> h = Chain(list.mState, {"a", "b", "c"});
    OvoCIH *a = h[0], *b = h[1], *c = h[2];
    EXPECT_EQ(a->getRefCount(), 2u);

    list.removeObject(2);
    EXPECT_EQ(list.mState.findInst(2), nullptr);
    EXPECT_FALSE(b->getIsDefined());
    EXPECT_EQ(std::string(b->mMyName.c_str()), "b") << "a removed handle keeps its name";
    EXPECT_EQ(b->GetRenderItem(), nullptr);
    EXPECT_TRUE(b->mbInRemList) << "the test still holds it";
    EXPECT_EQ(b->getRefCount(), 2u);  // the test and the removal list
    list.removeObject(b);             // undefined: nothing
    list.removeObject(nullptr);
    list.removeObject(7);
    EXPECT_EQ(b->getRefCount(), 2u);

    c->SetCIHState(1);  // lingering: stays defined
    list.removeObject(c);
    EXPECT_TRUE(c->getIsDefined());
    EXPECT_EQ(list.mState.pHead, a);
    EXPECT_EQ(Root(), a->GetRenderItem());
    c->SetCIHState(0);

    mTarget->mpPool->CleanRemList();
    EXPECT_FALSE(b->mbInRemList);
    EXPECT_EQ(b->getRefCount(), 1u);

    OvoCIH* d = Handle("d");
    list.mState.insert(4, d);
    list.clear(true);
    EXPECT_EQ(list.mState.pHead, nullptr);
    for (OvoCIH* h : {a, d}) {
        EXPECT_FALSE(h->getIsDefined());
        EXPECT_EQ(h->getGCRoot(), 0u);
        EXPECT_EQ(h->mpNext, nullptr);
    }
}

TEST_F(OvoDisplayListTest, ClearAlsoUnlinksUndefinedHandles) {
    OvoDisplayList list;
    const std::vector<OvoCIH*> h = Chain(list.mState, {"a", "b"});
    OvoCIH *a = h[0], *b = h[1];
    a->setIsDefined(false);
    list.clear(false);
    EXPECT_EQ(list.mState.pHead, nullptr);
    EXPECT_EQ(a->getRefCount(), 1u);
    EXPECT_FALSE(b->getIsDefined());
    EXPECT_EQ(b->GetRenderItem(), nullptr);  // removal clears the instance either way
    EXPECT_TRUE(b->mbInRemList);             // the test holds it
    EXPECT_FALSE(a->mbInRemList);            // only unlinked
}

TEST_F(OvoDisplayListTest, InstanceKindsFollowTheCharacterType) {
    struct Case {
        uint32_t type;
        int32_t kind;  // 0: none made
        bool list;
    } cases[] = {{OvoCharacterType_Shape, OvoCharacterInstType_Shape, false},
                 {OvoCharacterType_Text, OvoCharacterInstType_Text, false},
                 {OvoCharacterType_Button, OvoCharacterInstType_Button, true},
                 {OvoCharacterType_Sprite, OvoCharacterInstType_Sprite, true},
                 {OvoCharacterType_Morph, OvoCharacterInstType_Morph, false},
                 {OvoCharacterType_StaticText, OvoCharacterInstType_StaticText, false},
                 {OvoCharacterType_Font, 0, false},
                 {OvoCharacterType_Sound, 0, false},
                 {OvoCharacterType_Animation, 0, false},  // roots attach through the linker
                 {OvoCharacterType_CustomControl, 0, false}};
    for (const Case& k : cases) {
        OvoCharacterText ch{};  // room for the text kind's own fields, which its item reads
        ch.eType = k.type;
        OvoCharacterInst* inst = OvoCreateCharacterInst(&ch);
        ASSERT_EQ(inst != nullptr, k.kind != 0) << k.type;
        if (!inst) continue;
        EXPECT_EQ(inst->GetType(), k.kind);
        EXPECT_EQ(OvoDisplayListOf(inst) != nullptr, k.list) << k.type;
        ASSERT_NE(inst->GetRenderItem(), nullptr);
        EXPECT_EQ(inst->GetRenderItem()->GetCharacterType(), k.type);
        delete inst;
        EXPECT_EQ(uint16_t(ch.m_nRef), 0) << "the item's character reference went with it";
    }
    OvoCharacterInst* level = OvoCreateCharacterInst(nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetType(), OvoCharacterInstType_Level);
    EXPECT_EQ(level->GetRenderItem()->GetCharacterType(), 15u);
    delete level;
}

TEST_F(OvoDisplayListTest, ASpriteTakesItsChildrenWithIt) {
    OvoCharacter sprite{};
    sprite.eType = OvoCharacterType_Sprite;
    OvoCIH* parent = Handle("p");
    parent->SetCharacterInst(OvoCreateCharacterInst(&sprite));
    auto* inst = static_cast<OvoCharacterSpriteInstBase*>(parent->mpCharacterInst);
    EXPECT_EQ(inst->mnFrame, -1);
    EXPECT_TRUE(inst->mbIsPlaying);
    EXPECT_TRUE(inst->mbJustLoaded);
    const std::vector<OvoCIH*> kids = Chain(*OvoDisplayListOf(inst)->getState(), {"x", "y"});
    for (OvoCIH* k : kids) k->mpParent = parent;
    EXPECT_EQ(kids[0]->getRefCount(), 2u);
    parent->ClearCIH();
    for (OvoCIH* k : kids) {
        EXPECT_FALSE(k->getIsDefined());
        EXPECT_EQ(k->GetRenderItem(), nullptr);
        EXPECT_EQ(k->mpPrev, nullptr);
        EXPECT_EQ(k->mpNext, nullptr);
        EXPECT_TRUE(k->mbInRemList);  // the test holds them
    }
}

TEST_F(OvoDisplayListTest, NewHandlesAndRemovingByACloneDepth) {
    OvoDisplayList list;
    OvoCIH* parent = Handle("p");
    OvoCIH* first = list.mState.insert(5, &mShape, parent);
    ASSERT_NE(first, nullptr);
    first->AddRef();
    OvoCIH* second = list.mState.insert(5, &mShape, parent);  // in front of the first
    ASSERT_NE(second, nullptr);
    second->AddRef();
    EXPECT_EQ(list.mState.pHead, second);
    EXPECT_EQ(second->mpNext, first);
    EXPECT_EQ(first->GetRenderItem()->mnDepth, 5);
    EXPECT_EQ(first->mpParent, parent);
    EXPECT_EQ(first->mpCharacterInst->GetType(), OvoCharacterInstType_Shape);
    EXPECT_EQ(uint16_t(mShape.m_nRef), 3);  // the test's own handle shows it too
    EXPECT_EQ(Root(), nullptr) << "children never become the root";

    list.removeClonedObject(first);  // the handle in front at that depth goes
    EXPECT_FALSE(second->getIsDefined());
    EXPECT_TRUE(first->getIsDefined());
    list.removeClonedObject(first);
    EXPECT_FALSE(first->getIsDefined());
    EXPECT_EQ(list.mState.pHead, nullptr);
    EXPECT_EQ(uint16_t(mShape.m_nRef), 1);
    first->Release();
    second->Release();
}

}  // namespace
