// The trick display manager over the real tricks back end and a small trick vault: the names it
// composes, when it tells the HUD's script, the stance indicator's holds and the bail.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/tests/TestPack.h"
#include "code/wii/be/tests/TrickBookFixture.h"
#include "event/Broadcaster.h"
#include "eventsys/EventSys.h"
#include "scaffold/PauseMan.h"
#include "tools/scoring/TrickTable.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykscore/ScorableID.h"

namespace {

using namespace Vyk;
using dizov::SingletonHolder;
using FE::TrickDisplayManager;

const std::string kLongName(140, 'x');

struct NewTrickLog {
    int count = 0;
    void On(const cMsgNewTrickComplete&) { ++count; }
};

class TrickDisplayTest : public betest::TrickBookTest {
protected:
    static void SetUpTestSuite() {
        using corvalo::tools::scoring::TrickRow;
        auto row = [](const char* name, int32_t type, const char* fakie) {
            TrickRow r;
            r.mName = name;
            for (int32_t id = 0; id < Score::eScorableID_NUM; ++id) {
                if (r.mName == Score::gScorableInfo[id].mName) r.mScorableID = id;
                if (fakie && std::string(fakie) == Score::gScorableInfo[id].mName) r.mFakieVariantID = id;
            }
            r.mBaseScore = 100;
            r.mTrickType = type;
            return r;
        };
        // A nollie flip read as its fakie variant, a grab whose rotations are named and the one
        // whose are not (scorable id 60).
        LoadVault(corvalo::tools::scoring::TrickSources(
            {row("n_kickflip", 2, "kickflip"), row("coffin", 4, nullptr), row("christ_air", 4, nullptr)}));
    }
    void SetUp() override {
        TrickBookTest::SetUp();
        SingletonHolder<PauseMan>::Instance()->Clear();
        mFE = SingletonHolder<FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
        ASSERT_NE(mFE, nullptr);
        mOvo = SingletonHolder<FE::OvoIntegration>::Get();
        ASSERT_NE(mOvo, nullptr);
        const std::string lines = "ID_TRICK_AIR Air\nID_TRICK_AIR_BS_SPIN BS Spin\nID_TRICK_AIR_FS_SPIN FS Spin\n"
                                  "TRICK_NAME_kickflip Kickflip\nTRICK_NAME_n_kickflip Nollie Kickflip\n"
                                  "TRICK_NAME_ollie Ollie\nTRICK_NAME_coffin Coffin\nTRICK_NAME_christ_air Christ Air\n"
                                  "TRICK_NAME_heelflip " + kLongName + "\n";
        translatortest::LoadTestPack(lines.c_str(), mPack);
        mPres = SingletonHolder<PresThreadBroadcaster>::Instance();
        EventSys::ClearQueues(-1);
        mHandle = mPres->AddHandler<cMsgNewTrickComplete, NewTrickLog, NewTrickLog>(&mNewTricks, &NewTrickLog::On, 0);
        Tricks().ClearData();
        Tricks().Reset();
    }
    void TearDown() override {
        Postrel::Handler::Destroy(mHandle);
        EventSys::ClearQueues(-1);
        Qe::Localizer::LocalizerManager::Shutdown();
        SingletonHolder<FE::FrontEndManager>::Destroy();
        TrickBookTest::TearDown();
    }

    TrickDisplayManager& D() { return mFE->mTrickDispMan; }
    // One front-end update of the display; the script calls it made, by index.
    std::vector<int32_t> Update() {
        const uint32_t before = mOvo->GetCallCount();
        D().Update();
        const uint32_t made = mOvo->GetCallCount() - before;
        uint32_t kept = 0;
        while (kept < FE::OvoIntegration::kKeptCalls && mOvo->GetKeptCallIndex(kept) >= 0) ++kept;
        std::vector<int32_t> calls;
        for (uint32_t i = made < kept ? kept - made : 0; i < kept; ++i) calls.push_back(mOvo->GetKeptCallIndex(i));
        return calls;
    }
    int NewTricksPosted() {
        mPres->Dispatch();
        return mNewTricks.count;
    }
    // A trick begun by the back end (index -1: an air without a named trick) and the display's
    // first update of it.
    void Begin(int32_t index, BE::eTrickStance stance = BE::eTrickStance_Regular, bool fakie = false) {
        Tricks().SetCurrentStance(stance);
        Tricks().SetIsFakie(fakie);
        Tricks().SetCurrentTrick(index);
        Update();
    }
    void Rotate(int32_t halfTurns, int32_t flips = 0) {
        Tricks().SetSkater180Count(halfTurns);
        Tricks().SetSkaterFlipCount(flips);
        Update();
    }
    std::string Name() { return D().GetCurrentTrickName(); }

    FE::FrontEndManager* mFE = nullptr;
    FE::OvoIntegration* mOvo = nullptr;
    PresThreadBroadcaster* mPres = nullptr;
    corvalo::tools::lang::Pack mPack;
    NewTrickLog mNewTricks;
    HHANDLER mHandle{};
};

constexpr int32_t kRefresh = FE::eASCall_TrickDisplay_RefreshTrickDisplay;
constexpr int32_t kStance = FE::eASCall_TrickDisplay_UpdateStance;

TEST_F(TrickDisplayTest, ComposedNames) {
    struct Case {
        const char* trick;  // null: an air without a named trick
        BE::eTrickStance stance;
        bool fakie;
        int32_t halfTurns, flips;
        const char* name;
        bool fakieAfter;
    };
    const BE::eTrickStance R = BE::eTrickStance_Regular, S = BE::eTrickStance_Switch;
    const Case cases[] = {
        {nullptr, R, false, 0, 0, "Air", false},
        {nullptr, R, false, 2, 0, "BS Spin 360", false},
        {nullptr, S, false, -2, 0, "BS Spin 360", false},
        {nullptr, R, false, -1, 0, "FS Spin 180", false},
        {"kickflip", R, true, 1, 0, "Kickflip FS HALF-CAB", false},
        {"kickflip", R, true, -1, 0, "Kickflip BS HALF-CAB", false},
        {"kickflip", R, true, 3, 0, "Kickflip FS CAB 540", false},
        {"kickflip", R, true, 0, 0, "Kickflip", true},
        {"kickflip", R, false, 2, 2, "Kickflip 360 FRONTFLIP", false},
        {"kickflip", R, false, 0, -3, "Kickflip BACKFLIP", false},
        {"coffin", R, false, 2, 0, "Coffin", false},
        {"christ_air", R, false, 2, 0, "Christ Air 360", false},
        {"latekickflip", R, false, 0, 0, "Air", false},  // a label no pack holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trick ? c.trick : "(air)") + " " + std::to_string(c.halfTurns));
        D().Reset();
        Update();  // a new sequence
        Begin(c.trick ? TrickIndex(c.trick) : -1, c.stance, c.fakie);
        Rotate(c.halfTurns, c.flips);
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(D().GetIsFakie(), c.fakieAfter);
    }
}

TEST_F(TrickDisplayTest, ATrickIndexOutsideTheDatabaseIsAPlainAir) {
    Begin(int32_t(mDatabase->GetNumTricksInAttribulator()) + 5);
    EXPECT_EQ(Name(), "Air");
}

TEST_F(TrickDisplayTest, LongNamesAndTheirSuffixesStayInTheBuffer) {
    Begin(TrickIndex("heelflip"), BE::eTrickStance_Regular, true);
    Rotate(3, 1);
    EXPECT_EQ(Name(), kLongName.substr(0, TrickDisplayManager::kNameSize - 1)) << "cut, terminated in the buffer";
}

TEST_F(TrickDisplayTest, ANollieFlipInSwitchShowsAsItsFakieVariantAndHoldsTheStance) {
    Tricks().SetCurrentStance(BE::eTrickStance_Switch);
    Tricks().SetIsFakie(false);
    Tricks().SetCurrentTrick(TrickIndex("n_kickflip"));
    EXPECT_EQ(Update(), (std::vector<int32_t>{kRefresh, kStance})) << "the stance goes out in the same update";
    EXPECT_EQ(Name(), "Kickflip");
    EXPECT_EQ(D().GetCurrentStance(), BE::eTrickStance_Regular);
    EXPECT_FALSE(D().CanUpdateStance());
    int heldFor = 0;
    while (heldFor < 400) {
        const std::vector<int32_t> calls = Update();
        if (!calls.empty()) {
            EXPECT_EQ(calls, std::vector<int32_t>{kStance});
            break;
        }
        ++heldFor;
    }
    EXPECT_GE(heldFor, TrickDisplayManager::kStanceLockUpdates - 1) << "no stance call while locked";
    EXPECT_LT(heldFor, TrickDisplayManager::kStanceLockUpdates + 3);
    EXPECT_TRUE(D().CanUpdateStance());
}

TEST_F(TrickDisplayTest, AStanceChangeReachesTheHUDOnTheThirdUpdate) {
    Begin(TrickIndex("kickflip"));
    Tricks().SetCurrentStance(BE::eTrickStance_Switch);
    EXPECT_EQ(Update(), std::vector<int32_t>{});
    EXPECT_EQ(Update(), std::vector<int32_t>{});
    EXPECT_EQ(Update(), std::vector<int32_t>{kStance});
    EXPECT_EQ(Update(), std::vector<int32_t>{});
    EXPECT_EQ(D().GetCurrentStance(), BE::eTrickStance_Switch);
}

TEST_F(TrickDisplayTest, TheSameTrickTwiceInASequenceIsNewOnlyOnce) {
    const int32_t kickflip = TrickIndex("kickflip");
    Tricks().SetCurrentTrick(kickflip);
    D().Update();
    EXPECT_EQ(NewTricksPosted(), 1);
    Tricks().SetTrickLanded(BE::eTrickCompletionStatus_Success);
    D().SetState(FE::eTrickUpdate_Landed);
    D().Update();  // Landed -> None
    Tricks().SetCurrentTrick(kickflip);
    D().Update();
    EXPECT_EQ(NewTricksPosted(), 1) << "the same index again";
    Tricks().SetCurrentTrick(TrickIndex("ollie"));
    D().Update();
    EXPECT_EQ(NewTricksPosted(), 2);
    Tricks().SetConvertedTrick(true);
    Tricks().SetCurrentTrick(kickflip);
    D().Update();
    EXPECT_EQ(NewTricksPosted(), 2) << "a converted trick is not new";
}

TEST_F(TrickDisplayTest, AfterABailStartAndLandedWaitForTheReset) {
    Begin(TrickIndex("kickflip"));
    Tricks().SetWipedOut(true);
    EXPECT_EQ(Update(), std::vector<int32_t>{kRefresh});
    EXPECT_TRUE(D().GetWipeout());
    EXPECT_EQ(D().GetStatus(), FE::eTrickUpdate_RestartFromBail);
    Tricks().SetCurrentTrick(TrickIndex("ollie"));
    D().SetState(FE::eTrickUpdate_Landed);
    EXPECT_EQ(Update(), std::vector<int32_t>{});
    EXPECT_EQ(Name(), "Kickflip");
    EXPECT_EQ(D().GetStatus(), FE::eTrickUpdate_RestartFromBail);
    D().Reset();
    EXPECT_FALSE(D().GetWipeout());
    EXPECT_FALSE(Tricks().GetWipedOut());
    EXPECT_EQ(mOvo->GetLastCallIndex(), FE::eASCall_TrickDisplay_ResetTrickDisplay);
    Tricks().SetCurrentTrick(TrickIndex("ollie"));
    Update();
    EXPECT_EQ(Name(), "Ollie");
}

TEST_F(TrickDisplayTest, EndSequenceActivatesScoringAndEndsABail) {
    Begin(TrickIndex("kickflip"));
    Rotate(2);
    Tricks().SetWipedOut(true);
    Update();
    D().EndSequence();
    EXPECT_EQ(mOvo->GetLastCallIndex(), FE::eASCall_TrickDisplay_ActivateTrickScoring);
    EXPECT_EQ(D().GetStatus(), FE::eTrickUpdate_None);
    EXPECT_EQ(D().mCurrentNumberSpins, 0);
}

TEST_F(TrickDisplayTest, NollieTricksAreAirsAndFlipsNamedWithN) {
    EXPECT_TRUE(TrickDisplayManager::IsNollieTrick(Score::eScorableID_nollie));
    EXPECT_TRUE(TrickDisplayManager::IsNollieTrick(Score::eScorableID_n_kickflip));
    EXPECT_FALSE(TrickDisplayManager::IsNollieTrick(Score::eScorableID_ollie));
    EXPECT_FALSE(TrickDisplayManager::IsNollieTrick(Score::eScorableID_nosemanual)) << "a manual";
    EXPECT_FALSE(TrickDisplayManager::IsNollieTrick(-1));
    EXPECT_FALSE(TrickDisplayManager::IsNollieTrick(Score::eScorableID_NUM));
}

}  // namespace
