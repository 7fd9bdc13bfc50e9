// The sound-object framework over test types: which registered type a number makes, shared and
// sorted controllers, the update protocol's clocks, and what Detach leaves in the mixer blocks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SoundTestTypes.h"

namespace {

using namespace corvalo::test::sound;
using Vyk::Audio::SoundTypeId::Make;

constexpr int kPlayer = Vyk::Audio::eMM_PLAYER;

constexpr TestType kObj0 = {{Make(0, kPlayer), "obj0", &SndBase::s_TypeInfo, &MakeTestSound<&kObj0>}, {2, -1}};
constexpr TestType kObj2 = {{Make(2, kPlayer), "obj2", &SndBase::s_TypeInfo, &MakeTestSound<&kObj2>}, {2, 5, -1}};
constexpr TestType kObjUnregistered = {{Make(3, kPlayer), "obj3", nullptr, &MakeTestSound<&kObjUnregistered>}, {9, 1, -1}};
constexpr TestType kObjAsksPast = {{Make(4, kPlayer), "obj4", nullptr, &MakeTestSound<&kObjAsksPast>}, {64, 63, -1}};
// Controller 2 needs controller 1 in turn.
constexpr TestType kCtl1 = {{Make(1, kPlayer), "ctl1", &Vyk::Audio::SFXCTL::s_TypeInfo, &MakeTestSound<&kCtl1>}, {-1}};
constexpr TestType kCtl2 = {{Make(2, kPlayer), "ctl2", &Vyk::Audio::SFXCTL::s_TypeInfo, &MakeTestSound<&kCtl2>}, {1, -1}};
constexpr TestType kCtl5 = {{Make(5, kPlayer), "ctl5", &Vyk::Audio::SFXCTL::s_TypeInfo, &MakeTestSound<&kCtl5>}, {-1}};
constexpr TestType kCtl63 = {{Make(63, kPlayer), "ctl63", nullptr, &MakeTestSound<&kCtl63>}, {-1}};
constexpr TestType kCtl64 = {{Make(64, kPlayer), "ctl64", nullptr, &MakeTestSound<&kCtl64>}, {-1}};

// Number 7: a base, a class derived from it, and an unrelated class.
constexpr TestType kBase7 = {{Make(7, kPlayer), "base7", &Vyk::Audio::SFXCTL::s_TypeInfo, &MakeTestSound<&kBase7>}, {-1}};
constexpr TestType kDerived7 = {{Make(7, kPlayer), "derived7", &kBase7.info, &MakeTestSound<&kDerived7>}, {-1}};
constexpr TestType kOther7 = {{Make(7, kPlayer), "other7", &Vyk::Audio::SFXCTL::s_TypeInfo, &MakeTestSound<&kOther7>}, {-1}};
constexpr TestType kOtherKind7 = {{Make(7, Vyk::Audio::eMM_CROWD), "crowd7", &kDerived7.info, &MakeTestSound<&kOtherKind7>}, {-1}};

constexpr CSTATE_Base::StateInfo kStateFirst = {(kPlayer << 16) | 1, "state1", &CSTATE_Base::s_StateInfo, &MakeTestState<&kStateFirst>};
constexpr CSTATE_Base::StateInfo kStateThree = {(kPlayer << 16) | 3, "state3", &CSTATE_Base::s_StateInfo, &MakeTestState<&kStateThree>};
constexpr CSTATEMGR_Base::StateInfo kPlayerManager = {kPlayer, "players", &MakeManager<CSTATEMGR_Base>};

class SoundObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CSTATEMGR_Base::ClearRegistries();
        Calls().clear();
        for (const TestType* t : {&kObj0, &kObj2, &kObjUnregistered, &kObjAsksPast}) CSTATEMGR_Base::RegisterSFX(&t->info);
        for (const TestType* t : {&kCtl2, &kCtl5, &kCtl1, &kCtl63, &kCtl64}) CSTATEMGR_Base::RegisterSFXCTL(&t->info);
        CSTATEMGR_Base::RegisterSTATE(&kStateFirst);
        CSTATEMGR_Base::RegisterSTATE(&kStateThree);
        CSTATEMGR_Base::RegisterSTATEMANAGERS(&kPlayerManager);
        manager = CSTATEMGR_Base::CreateStateMan(kPlayer);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        delete manager;
        CSTATEMGR_Base::ClearRegistries();
    }
    static std::vector<std::string> Names(const SndBase* head) {
        std::vector<std::string> names;
        for (const SndBase* s = head; s; s = s->m_pNextSFX) names.push_back(s->GetTypeName());
        return names;
    }
    CSTATEMGR_Base* manager = nullptr;
};

TEST_F(SoundObjectsTest, TheMostDerivedRegisteredClassWinsWhicheverCameFirst) {
    const struct {
        std::vector<const TestType*> order;
        const char* made;
    } cases[] = {
        {{&kBase7, &kDerived7}, "derived7"},
        {{&kDerived7, &kBase7}, "derived7"},
        {{&kOther7, &kBase7}, "other7"},  // unrelated duplicates keep the first
        {{&kBase7, &kOther7}, "base7"},
        {{&kOtherKind7, &kBase7}, "base7"},  // another state kind never takes part
    };
    for (const auto& c : cases) {
        CSTATEMGR_Base::ClearRegistries();
        for (const TestType* t : c.order) CSTATEMGR_Base::RegisterSFXCTL(&t->info);
        SndBase* made = manager->CreateSFXCTL(3, 7);
        ASSERT_NE(made, nullptr) << c.made;
        EXPECT_STREQ(made->GetTypeName(), c.made);
        EXPECT_EQ(made->objectID, 7 * 16 + 3 * 2048 + kPlayer * 65536);
        delete made;
    }
    EXPECT_EQ(manager->CreateSFX(0, 7), nullptr) << "the number is a controller's only";
    EXPECT_EQ(CSTATEMGR_Base::CreateStateMan(Vyk::Audio::eMM_CROWD), nullptr) << "no manager registered for the kind";
}

TEST_F(SoundObjectsTest, FlagsMakeObjectsInBitOrderAndTheirControllersAreSharedAndSorted) {
    CSTATE_Base* state = manager->CreateState(3);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(state->GetStateName(), "state3");
    state->Setup(0x5);
    EXPECT_EQ(Names(state->m_pHeadSFXObj), (std::vector<std::string>{"obj0", "obj2"}));
    EXPECT_EQ(state->m_NumLoadedSFXObj, 2);
    // Made in the order 2, 5, then 1 (asked for by 2); updated by number.
    EXPECT_EQ(Names(state->m_pHeadSFXCTL), (std::vector<std::string>{"ctl1", "ctl2", "ctl5"}));
    EXPECT_EQ(state->m_NumLoadedSFXCTL, 3);
    auto* obj0 = static_cast<TestSound*>(state->GetSFXObject(0));
    auto* obj2 = static_cast<TestSound*>(state->GetSFXObject(2));
    ASSERT_TRUE(obj0 && obj2);
    SndBase* ctl2 = state->GetSFXCTLObject(2);
    ASSERT_NE(ctl2, nullptr);
    EXPECT_EQ(obj0->mAttached, std::vector<SndBase*>{ctl2});
    ASSERT_EQ(obj2->mAttached.size(), 2u);
    EXPECT_EQ(obj2->mAttached[0], ctl2) << "one controller 2 shared by both objects";
    EXPECT_EQ(state->HasCtrlBeenAdded(5), state->GetSFXCTLObject(5));
    EXPECT_EQ(obj0->m_pStateBase, state);

    // A number nobody registered is skipped; an object asking for one attaches nothing for it.
    CSTATE_Base* other = manager->CreateState(1);
    other->Setup(1 << 3 | 1 << 6);  // object 6 is not registered
    EXPECT_EQ(Names(other->m_pHeadSFXObj), std::vector<std::string>{"obj3"});
    auto* obj3 = static_cast<TestSound*>(other->GetSFXObject(3));
    ASSERT_EQ(obj3->mAttached.size(), 1u) << "controller 9 skipped, never attached as null";
    EXPECT_STREQ(obj3->mAttached[0]->GetTypeName(), "ctl1");
}

TEST_F(SoundObjectsTest, StatesTakeTheRequestedTypeOrTheFirstOfTheKind) {
    const struct {
        int32_t instanceType;
        const char* name;
    } cases[] = {{3, "state3"}, {1, "state1"}, {9, "state1"}};
    int32_t instance = 0;
    for (const auto& c : cases) {
        CSTATE_Base* s = manager->CreateState(c.instanceType);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->GetStateName(), c.name) << c.instanceType;
        EXPECT_EQ(s->m_InstNum, instance++);
        EXPECT_EQ(s->m_StateInstType, c.instanceType);
        EXPECT_EQ(s->m_pStateMgr, manager);
        EXPECT_EQ(manager->GetStateObj(s->m_InstNum), s);
    }
    EXPECT_EQ(manager->m_CurNumStates, 3);
    EXPECT_EQ(manager->m_pHeadStateObj->m_pNextState->m_pPreviousState, manager->m_pHeadStateObj);
    CSTATEMGR_Base crowd;
    crowd.Initialize(Vyk::Audio::eMM_CROWD);
    EXPECT_EQ(crowd.CreateState(1), nullptr) << "no state of the kind";
}

TEST_F(SoundObjectsTest, ControllerNumbersPastTheSortAreRefused) {
    CSTATE_Base* state = manager->CreateState(1);
    state->Setup(1 << 4);
    EXPECT_EQ(Names(state->m_pHeadSFXCTL), std::vector<std::string>{"ctl63"}) << "64 refused and reported, 63 kept";
    auto* obj4 = static_cast<TestSound*>(state->GetSFXObject(4));
    ASSERT_EQ(obj4->mAttached.size(), 1u);
}

TEST_F(SoundObjectsTest, TheClockRunsOnlyInGamePlayAndObjectsOnlyWhenAttached) {
    CSTATE_Base* state = manager->CreateState(1);
    state->Setup(0x1);
    Calls().clear();
    manager->UpdateParams(0.5f);
    manager->ProcessUpdate();
    EXPECT_EQ(manager->m_CurTime, 0.0f) << "before EnterGamePlay nothing moves";
    EXPECT_EQ(state->t_CurTime, 0.0f);
    EXPECT_TRUE(Calls().empty());

    manager->EnterGamePlay();
    manager->UpdateParams(0.25f);
    EXPECT_EQ(manager->m_CurTime, 0.25f);
    EXPECT_EQ(state->t_CurTime, 0.25f) << "a detached state's clock advances";
    EXPECT_TRUE(Calls().empty()) << "but none of its objects update";
    EXPECT_EQ(manager->GetFreeState(nullptr), state);

    int skater = 0;
    state->Attach(&skater);
    EXPECT_EQ(manager->GetFreeState(nullptr), nullptr);
    Calls().clear();
    manager->UpdateParams(0.125f);
    manager->ProcessUpdate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ctl1:UpdateParams", "ctl1:UpdateMixerOutputs", "ctl2:UpdateParams",
                                                 "ctl2:UpdateMixerOutputs", "obj0:UpdateParams", "obj0:UpdateMixerOutputs",
                                                 "obj0:ProcessUpdate"}));
    EXPECT_EQ(state->t_DeltaTime, 0.125f);

    manager->ExitGamePlay();
    EXPECT_EQ(manager->m_pHeadStateObj, nullptr);
    EXPECT_EQ(manager->m_CurNumStates, 0);
    const float at = manager->m_CurTime;
    manager->UpdateParams(1.0f);
    EXPECT_EQ(manager->m_CurTime, at) << "after ExitGamePlay nothing moves";
}

TEST_F(SoundObjectsTest, AttachTurnsOutputsOnAndDetachSilencesAndZeroes) {
    CSTATE_Base* state = manager->CreateState(1);
    state->Setup(0x5);
    int32_t blocks[6][2][Kestrin::DMixIO::kWords] = {};
    Kestrin::DMixIO io[6];
    std::vector<SndBase*> all;
    for (SndBase* s = state->m_pHeadSFXObj; s; s = s->m_pNextSFX) all.push_back(s);
    for (SndBase* s = state->m_pHeadSFXCTL; s; s = s->m_pNextSFX) all.push_back(s);
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < all.size(); ++i) {
        io[i].SetDMixInputPtr(blocks[i][0]);
        io[i].SetDMixOutputPtr(blocks[i][1]);
        all[i]->SetDMixIOPtr(&io[i]);
        for (int32_t& w : blocks[i][0]) w = 77;
    }
    Kestrin::DMixIO::WriteSlot(blocks[0][1], 0, 0x1234);
    EXPECT_EQ(static_cast<Vyk::Audio::SFXObjBase*>(all[0])->GetVolumeFromMixer(0), 0x1234);

    int skater = 0;
    Calls().clear();
    state->Attach(&skater);
    EXPECT_EQ(Calls().front(), "ctl1:InitSFX") << "controllers first, then the objects' load";
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(blocks[i][1][15], 1) << all[i]->GetTypeName() << " output on";

    EXPECT_TRUE(state->Detach());
    EXPECT_FALSE(state->bIsAttached);
    EXPECT_EQ(state->m_pAttachment, nullptr);
    for (size_t i = 0; i < all.size(); ++i) {
        for (int32_t w : blocks[i][0]) EXPECT_EQ(w, 0) << all[i]->GetTypeName() << " input zeroed";
        if (i < 2) { EXPECT_EQ(blocks[i][1][15], 0) << all[i]->GetTypeName() << " output off"; }
    }
    SndBase bare;
    EXPECT_EQ(bare.GetDMixOutput(0, Kestrin::DMX_PRESET_VOLUME), 0) << "no block reads 0";
    EXPECT_EQ(bare.GetDMixInputPtr(), nullptr);
}

}  // namespace
