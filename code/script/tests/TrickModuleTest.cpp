#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "code/entity/Actor.h"
#include "code/script/LuaManager.h"
#include "dizov/MemCategoryMap.h"
#include "packages/vyk/vykscore/tests/ScoringFixture.h"
#include "packages/vyk/vykscore/tests/StepScript.h"
#include "physout/PhysOutConditionerExternalInput.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "code/script/module/TrickModule.h"
#include "interfaces/SkaterInterfaces.h"
#include "physout/PhysOut.h"
#include "skater/SkaterAnim.h"
#include "skater/SkaterLibrary.h"
#include "vykscore/ScoreModule.h"
#include "vykscore/ScoringRecords.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"
}

namespace {

using namespace Vyk::Score;

class ScriptActor : public Vyk::Actor {
public:
    explicit ScriptActor(int32_t id) { mPlayerID = id; }
};

// Skaters 0 and 2 exist; every other index has none.
class ScriptSkaters : public Vyk::ISkaterManager {
public:
    ScriptSkaters() {
        mActors[0].SetPhysicsOutput(&mOut[0]);
        mActors[1].SetPhysicsOutput(&mOut[1]);
    }
    uint32_t GetCount() const override { return 2; }
    Vyk::Actor* GetActor(uint32_t i) override { return i < 2 ? &mActors[i] : nullptr; }
    const Vyk::Actor* GetActor(uint32_t i) const override { return i < 2 ? &mActors[i] : nullptr; }
    const Vyk::Actor* GetLocal() const override { return &mActors[0]; }
    const Vyk::Actor* FindByIndex(int32_t index) const override {
        return index == 0 ? &mActors[0] : (index == 2 ? &mActors[1] : nullptr);
    }
    Vyk::Actor* FindByIndex(int32_t index) override {
        return const_cast<Vyk::Actor*>(static_cast<const ScriptSkaters*>(this)->FindByIndex(index));
    }
    int32_t GetLocalIndex() const override { return 0; }
    void SetLocalIndex(int32_t) override {}
    bool IsInAnOnlineGame() const override { return false; }
    Vyk::Skater::GestureTrickMapping& GetGestureTrickMapping() override { return mMapping; }
    Vyk::Skater::SkaterAnimShared& GetSkaterAnimShared() override { return mShared; }

    Vyk::Physics::PhysOut mOut[2];
    ScriptActor mActors[2]{ScriptActor(0), ScriptActor(2)};
    Vyk::Skater::GestureTrickMapping mMapping;
    Vyk::Skater::SkaterAnimShared mShared;
};

class TrickModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = Vyk::Skater::gpSkaterManager;
        Vyk::Skater::InitSkaterManager(&mSkaters);
        L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        luaopen_base(L);
        lua_settop(L, 0);
        Lua::BindModuleTrick(L, &mSlot, nullptr);
    }
    void TearDown() override {
        lua_close(L);
        Vyk::Skater::gpSkaterManager = mSaved;
    }
    // Evaluates `expression`; its value as a number (booleans 0/1).
    float Number(const std::string& expression) {
        Eval(expression);
        const float v = lua_isboolean(L, -1) ? float(lua_toboolean(L, -1)) : float(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return v;
    }
    std::string Text(const std::string& expression) {
        Eval(expression);
        const char* s = lua_tostring(L, -1);
        std::string out = s ? s : "<nil>";
        lua_pop(L, 1);
        return out;
    }
    void Eval(const std::string& expression) {
        const std::string chunk = "return " + expression;
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    }
    Vyk::Physics::PhysOut_Scoring2& S(int i = 0) { return *mSkaters.mOut[i].mScoring2; }

    ScriptSkaters mSkaters;
    Vyk::ISkaterManager* mSaved = nullptr;
    void* mSlot = nullptr;
    lua_State* L = nullptr;
};

TEST_F(TrickModuleTest, TheModuleIsListedAndItsEnumCountsFourteenTypes) {
    bool listed = false;
    for (const Lua::ModuleEntry& m : Lua::sModuleList()) listed = listed || std::string(m.name) == "Trick";
    EXPECT_TRUE(listed);
    EXPECT_EQ(Number("Trick.eTrickType.None"), 0.0f);
    EXPECT_EQ(Number("Trick.eTrickType.Grind"), 5.0f);
    EXPECT_EQ(Number("Trick.eTrickType.Footplant"), 13.0f);
    EXPECT_EQ(Number("(function() local n = 0 for _ in pairs(Trick) do n = n + 1 end return n end)()"), 32.0f);
}

TEST_F(TrickModuleTest, GetHeightAnswersOnlyInTheStepATrickEnds) {
    S().mIsInState_Air = true;
    S().mAirHeightToPeak = 2.5f;
    S().mInAirFrames = 30;
    EXPECT_EQ(Number("Trick.GetHeight(0)"), 0.0f);
    EXPECT_EQ(Number("Trick.GetTime(0)"), 0.0f);
    Scorable kickflip;
    S().mTricksEnded.Add(kickflip);
    EXPECT_EQ(Number("Trick.GetHeight(0)"), 2.5f);
    EXPECT_EQ(Number("Trick.GetTime(0)"), 0.5f);
    EXPECT_EQ(Number("Trick.GetHeight(2)"), 0.0f);  // the other skater's record
}

TEST_F(TrickModuleTest, LookupsOnIdsAndIndices) {
    EXPECT_EQ(Text("Trick.GetTrickName(100000)"), "");
    EXPECT_EQ(Text("Trick.GetTrickName(-1)"), "");
    EXPECT_EQ(Number("Trick.GetTrickTypeFromScorableID(-1)"), 0.0f);
    EXPECT_EQ(Number("Trick.GetTrickTypeFromScorableID(" + std::to_string(int(eScorableID_kickflip)) + ")"), 2.0f);
    EXPECT_EQ(Text("Trick.GetScorableName(" + std::to_string(int(eScorableID_kickflip)) + ")"), "kickflip");
    EXPECT_EQ(Text("Trick.GetScorableName(9999)"), "INVALID");
    EXPECT_EQ(Number("Trick.GetTrickIndexFromScorableID(-1)"), -1.0f);
}

TEST_F(TrickModuleTest, CountsPatternsAndTheLine) {
    S().mTrickTypesInCompletedSequence.Accumulate(eTrickTypeFlip, 2);
    EXPECT_EQ(Number("Trick.GetNumTrickType(0, Trick.eTrickType.Flip)"), 2.0f);
    EXPECT_EQ(Number("Trick.GetNumTrickType(0, 14)"), 0.0f);
    EXPECT_EQ(Number("Trick.GetNumTrickType(0, -3)"), 0.0f);
    S().mTrickTypesInCompletedSequence.Accumulate(eTrickTypeGrab, -1);
    EXPECT_EQ(Number("Trick.GetNumTrickType(0, Trick.eTrickType.Grab)"), 255.0f);  // an unsigned byte

    EXPECT_EQ(Number("Trick.MatchedPattern(0)"), 0.0f);
    S().mInSequence = true;
    S().mCurrentSequencePatternMatches.DidMatch[0] = true;
    EXPECT_EQ(Number("Trick.MatchedPattern(0)"), 1.0f);
    S().mLineTimerPoints = 3;
    S().mLineScore = 1234;
    EXPECT_EQ(Number("Trick.IsLineTimerOn(0)"), 1.0f);
    EXPECT_EQ(Number("Trick.GetLineScore(0)"), 1234.0f);
    S().mAirFinishedData.mPlayerSpin180Count = -3;
    EXPECT_EQ(Number("Trick.GetCompletedAir180Count(0)"), 3.0f);
    EXPECT_EQ(Number("Trick.GetCompletedAirDegreesOfSpin(0)"), -540.0f);
}

TEST_F(TrickModuleTest, APlayerWithoutASkaterAnswersNothing) {
    S().mLineScore = 50;
    S().mInSequence = true;
    mSkaters.mOut[0].mAir->mIsSkateboardAirborne = true;
    EXPECT_EQ(Number("Trick.GetLineScore(0)"), 50.0f);
    EXPECT_EQ(Number("Trick.IsSkaterInAir(0)"), 1.0f);
    for (const char* player : {"1", "3", "4", "-1", "0.5e9"}) {
        const std::string p = player;
        EXPECT_EQ(Number("Trick.GetLineScore(" + p + ")"), 0.0f) << p;
        EXPECT_EQ(Number("Trick.IsInSequence(" + p + ")"), 0.0f) << p;
        EXPECT_EQ(Number("Trick.IsSkaterInAirOrGrinding(" + p + ")"), 0.0f) << p;
        EXPECT_EQ(Number("Trick.GetCompletedAirTime(" + p + ")"), 0.0f) << p;
        Eval("Trick.DisableWipeoutReset(" + p + ")");
        lua_pop(L, 1);
    }
    EXPECT_FALSE(mSkaters.mActors[0].IsManualRespawnPrevented());
    EXPECT_FALSE(mSkaters.mActors[1].IsManualRespawnPrevented());
    Eval("Trick.DisableWipeoutReset(2)");
    lua_pop(L, 1);
    EXPECT_TRUE(mSkaters.mActors[1].IsManualRespawnPrevented());
    Vyk::Skater::DeInitSkaterManager();
    EXPECT_EQ(Number("Trick.GetLineScore(0)"), 0.0f);  // no skater manager at all
}

TEST_F(TrickModuleTest, LaunchTrickAndTheFinishedAirsFlags) {
    S().mIsInState_Air = true;
    S().mAirFirstScorableID = eScorableID_kickflip;
    EXPECT_EQ(Number("Trick.IsInAirWithValidLaunchTrick(0)"), 1.0f);
    S().mAirFirstScorableID = eScorableID_mutegrab;
    EXPECT_EQ(Number("Trick.IsInAirWithValidLaunchTrick(0)"), 0.0f);
    S().mAirFirstScorableID = eScorableID_INVALID;
    EXPECT_EQ(Number("Trick.IsInAirWithValidLaunchTrick(0)"), 0.0f);
    S().mAirGrabTime = 0.75f;
    EXPECT_EQ(Number("Trick.GetAirGrabTime(0)"), 0.75f);
    S().mIsInState_Air = false;
    EXPECT_EQ(Number("Trick.GetAirGrabTime(0)"), 0.0f);
    S().mAirFinishedData.mTweakOccured = true;
    EXPECT_EQ(Number("Trick.GetTweak(0)"), 0.0f);  // no air finished this step
    S().mAirFinished = true;
    EXPECT_EQ(Number("Trick.GetTweak(0)"), 1.0f);
}


// The module over a real score module on the demo disc's scoring: skater 0's record is filled by
// scripted steps, so the answers are the scorer's, step by step.
class TrickModuleOverScoringTest : public TrickModuleTest {
protected:
    static void SetUpTestSuite() {
        sVault = new scoring_test::FixtureVault(scoring_test::DemoScoringSources(), "trick_module");
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Create(dizov::kMemCategory_System);
    }
    static void TearDownTestSuite() {
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        delete sVault;
        sVault = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sVault->Loaded());
        TrickModuleTest::SetUp();
        mDatabase.ConstructFromAttribSys();
        mModule = std::make_unique<ScoreModule>(&mSkaters.mOut[0]);
    }
    void Step(const scoring_test::StepRow& row) {
        scoring_test::WriteStep(row, mSkaters.mOut[0]);
        scoring_test::WriteInput(row, ++mTick, mInput);
        mModule->Update(mInput);
    }

    static scoring_test::FixtureVault* sVault;
    TrickDatabase mDatabase;
    std::unique_ptr<ScoreModule> mModule;
    Vyk::Physics::PhysOutConditionerExternalInput mInput;
    uint32_t mTick = 0;
};

scoring_test::FixtureVault* TrickModuleOverScoringTest::sVault = nullptr;

// A kickflip then a mute grab, rising a quarter a step, with slot 0 watching for [kickflip, any
// grab]; three steps on the ground end the sequence.
TEST_F(TrickModuleOverScoringTest, AnswersFollowAScriptedAir) {
    TrickPattern pattern;
    pattern.mLength = 2;
    pattern.mItems[0].mMatchType = eTrickPatterMatchTypeExactTrick;
    pattern.mItems[0].mValue.mTrickIndex = TrickScoringSettings("kickflip").GetTrickIndexAsInt();
    pattern.mItems[1].mMatchType = eTrickPatterMatchTypeTrickType;
    pattern.mItems[1].mValue.mTrickType = eTrickTypeGrab;
    ASSERT_GE(pattern.mItems[0].mValue.mTrickIndex, 0);

    scoring_test::StepRow roll;
    roll.mComVelocity = {0.0f, 0.0f, 5.0f};
    for (int i = 0; i < 3; ++i) Step(roll);
    // Steps 0..7 kickflip, 8..27 mute grab, 28..29 nothing, 30..32 on the ground.
    for (int step = 0; step < 34; ++step) {
        scoring_test::StepRow r = roll;
        if (step < 30) {
            r.mState = Vyk::Physics::FILTERED_PHYSICS_STATE_AIR;
            r.mWheels = 0;
            r.mDeck = {0.0f, 0.25f * float(step), 0.0f};
            if (step < 8) r.mName = r.mName2 = "kickflip", r.mBits = scoring_test::kTrick;
            else if (step < 28) r.mName = r.mName2 = "mutegrab", r.mBits = scoring_test::kGrabbing;
        }
        if (step == 0) {
            r.mInput.mSlots[0] = scoring_test::kActivateSlot;
            r.mInput.mPatterns[0] = pattern;
        }
        Step(r);
        SCOPED_TRACE(step);
        // A trick ends at step 8 (the kickflip) and 28 (the grab): only then the height answers.
        const float height = step == 8 ? 2.0f : (step == 28 ? 7.0f : 0.0f);
        EXPECT_EQ(Number("Trick.GetHeight(0)"), height);
        EXPECT_EQ(Number("Trick.MatchedPattern(0)"), step >= 28 && step <= 32 ? 1.0f : 0.0f);
        const bool completing = step == 32;
        EXPECT_EQ(Number("Trick.GetNumTrickType(0, Trick.eTrickType.Flip)"), completing ? 1.0f : 0.0f);
        EXPECT_EQ(Number("Trick.GetNumTrickType(0, Trick.eTrickType.Grab)"), completing ? 1.0f : 0.0f);
        EXPECT_EQ(Number("Trick.IsInSequence(0)"), step <= 31 ? 1.0f : 0.0f);
        EXPECT_EQ(Number("Trick.IsSkaterInAir(0)"), step < 30 ? 1.0f : 0.0f);
    }
}

}  // namespace
