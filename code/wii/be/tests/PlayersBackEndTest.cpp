#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "Localizer/LocalizerManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/tests/BackEndFixture.h"
#include "tests/support/TestLabels.h"

namespace {

using Vyk::BE::PlayersBackEnd;

class PlayersBackEndTest : public betest::BackEndTest {
protected:
    void TearDown() override {
        corvalo::test::ClearLabels();
        BackEndTest::TearDown();
    }
    PlayersBackEnd& Players() { return M<PlayersBackEnd>(); }
    // Every record's fields and the rank map, as text.
    std::string Snapshot() {
        std::ostringstream out;
        for (const Vyk::BE::PlayersData& p : Players().mPlayers) {
            out << p.mPlayerIndex << ',' << p.mControllerIndex << ',' << p.mRank << ',' << p.mName << ',' << p.mLongName << ','
                << p.mCharacter << ',' << p.mProfile << ',' << p.mSplitTime << ',' << p.mScore << ',' << p.mPoints << ','
                << p.mOrder << ',' << p.mFinished << p.mManualsAreConnectors << p.mResetSequence << p.mResetScoring
                << p.mIsMultiplierActive << p.mIsRegularStance << ',' << p.mCharacterGestures << ','
                << p.mPhysicsSettings[0] << ',' << p.mPhysicsSettings[1] << ',' << p.mPhysicsSettings[2] << ','
                << p.mHatType << ';';
        }
        for (int32_t r : Players().mPlayerRankMap) out << r << ',';
        out << Players().mTotalNumberOfPlayers;
        return out.str();
    }
};

TEST_F(PlayersBackEndTest, CreatedPlayersTakeTheNextRankAndAFifthIsRefused) {
    PlayersBackEnd& p = Players();
    p.ResetPlayers();
    for (int32_t player : {0, 1, 2}) p.CreatePlayer(player);
    EXPECT_EQ(p.GetNumPlayers(), 3);
    for (int32_t player : {0, 1, 2}) EXPECT_EQ(p.GetPlayerRank(player), player + 1);
    EXPECT_EQ(p.mPlayerRankMap, (std::array<int32_t, 4>{0, 1, 2, 0}));
    EXPECT_STREQ(p.GetPlayerName(2), "Profile Name 2");
    p.CreatePlayer(3);
    const std::string four = Snapshot();
    p.CreatePlayer(0);  // a fifth: its rank would be 5
    p.CreatePlayer(-1);
    EXPECT_EQ(Snapshot(), four);
    EXPECT_EQ(p.GetNumPlayers(), 4);

    p.PreparePlayersForChallenge();
    p.SetPlayerRank(3, 1);
    EXPECT_EQ(p.GetPlayerWithRank(1), 3);
    EXPECT_EQ(p.GetPlayerRank(3), 1);
    p.ResetPlayers();
    EXPECT_EQ(p.GetNumPlayers(), 0);
    EXPECT_EQ(p.mPlayerRankMap, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(p.GetPlayerRank(3), 0);
    EXPECT_EQ(p.mPlayers[3].mPlayerIndex, 3) << "a reset keeps the player number";
}

TEST_F(PlayersBackEndTest, AResetRequestIsTakenOnce) {
    PlayersBackEnd& p = Players();
    p.SetResetSequence(1, true);
    EXPECT_TRUE(p.PopResetSequence(1));
    EXPECT_FALSE(p.PopResetSequence(1));
    EXPECT_FALSE(p.PopResetSequence(0));
    EXPECT_FALSE(p.PopResetScoring(1)) << "nothing asks for a scoring reset";
}

TEST_F(PlayersBackEndTest, NamesAreCutToThirtyOneAndTheLongNameIsTheLocalisedLabel) {
    corvalo::test::SetLabel("MUL_PLAYER_NAME_2", "P2 {0:s}!%d%n");
    PlayersBackEnd& p = Players();
    const std::string forty(40, 'n');
    p.SetPlayerName(1, forty.c_str());
    EXPECT_EQ(std::string(p.GetPlayerName(1)), std::string(31, 'n'));
    EXPECT_EQ(std::string(p.GetPlayerLongName(1)), "P2 " + std::string(28, 'n')) << "formatted, then cut";
    p.SetPlayerName(1, "Ann");
    EXPECT_STREQ(p.GetPlayerLongName(1), "P2 Ann!%d%n") << "the text is never a format of its own";
    p.SetPlayerName(0, "Bob");
    EXPECT_STREQ(p.GetPlayerLongName(0), "") << "no text for player 1's label";

    const struct {
        Vyk::BE::GameMode mode;
        const char* name;
    } modes[] = {{Vyk::BE::GM_PartyPlay, "Bob"}, {Vyk::BE::GM_Career, "Profile Name 0"}, {Vyk::BE::GM_QuickPlay, "Profile Name 0"}};
    for (const auto& m : modes) {
        p.SetPlayerName(0, "Bob");
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = m.mode;
        p.UpdatePlayerName(0);
        EXPECT_STREQ(p.GetPlayerName(0), m.name) << m.mode;
    }
}

TEST_F(PlayersBackEndTest, BadPlayersSettingsAndRanksWriteNothingAndReadTheResetValues) {
    PlayersBackEnd& p = Players();
    const std::string before = Snapshot();
    for (int32_t player : {-1, 4, INT_MIN, INT_MAX}) {
        p.SetPlayerRank(player, 1);
        p.SetPlayerName(player, "x");
        p.UpdatePlayerName(player);
        p.SetPlayerCharacter(player, Vyk::BE::eCharacter_Custom);
        p.SetPlayerProfileNumber(player, 3);
        p.SetPlayerScore(player, 10);
        p.SetManualsAreConnectors(player, false);
        p.SetResetSequence(player, true);
        p.SetMultiplierActive(player, false);
        p.SetPlayerControllerIndex(player, 2);
        p.SetPhysicsSetting(player, 0, 1.0f);
        p.SetHatType(player, Vyk::BE::eHatType_Helmet);
        p.SetPlayerStance(player, true);
        p.SetPlayerGestures(player, Vyk::BE::eCACCharacterGestures_Rock);
        EXPECT_STREQ(p.GetPlayerName(player), "");
        EXPECT_EQ(p.GetPlayerRank(player), 0);
        EXPECT_TRUE(p.GetManualsAreConnectors(player));
        EXPECT_TRUE(p.GetMultiplierActive(player));
        EXPECT_FALSE(p.PopResetSequence(player));
        EXPECT_FALSE(p.IsPlayerStanceRegular(player));
        EXPECT_EQ(p.GetPlayerGestures(player), Vyk::BE::eCACCharacterGestures_Cool);
        EXPECT_EQ(p.GetPhysicsSetting(player, 1), 0.7f);
        EXPECT_EQ(p.GetHatType(player), Vyk::BE::eHatType_None);
    }
    for (int32_t setting : {-1, 3, INT_MAX}) {
        p.SetPhysicsSetting(0, setting, 1.0f);
        EXPECT_EQ(p.GetPhysicsSetting(0, setting), 0.0f) << setting;
    }
    for (int32_t rank : {0, 5, -1, INT_MIN}) {
        p.SetPlayerRank(0, rank);
        EXPECT_EQ(p.GetPlayerWithRank(rank), 0) << rank;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PlayersBackEndTest, EachPlayerKeepsItsOwnChoices) {
    PlayersBackEnd& p = Players();
    p.SetPhysicsSetting(2, PlayersBackEnd::kWheelStiffness, 0.9f);
    p.SetHatType(2, Vyk::BE::eHatType_FullBrim);
    p.SetPlayerStance(2, true);
    p.SetPlayerControllerIndex(2, 3);
    EXPECT_EQ(p.GetPhysicsSetting(2, 1), 0.9f);
    EXPECT_EQ(p.GetPhysicsSetting(2, 0), 0.3f);
    EXPECT_EQ(p.GetPhysicsSetting(1, 1), 0.7f);
    EXPECT_EQ(p.GetHatType(2), Vyk::BE::eHatType_FullBrim);
    EXPECT_TRUE(p.IsPlayerStanceRegular(2));
    EXPECT_FALSE(p.IsPlayerStanceRegular(1));
    EXPECT_EQ(p.GetPlayerControllerIndex(2), 3);
}

}  // namespace
