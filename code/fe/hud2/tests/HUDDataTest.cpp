// The HUD's records: the factory's class for each component name, the records' start values and
// dirty rules, and the objective record's score and objective operations.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dizov/XAllocator.h"
#include "scaffold/HashName.h"
#include "vykhuddata/HUDData.h"
#include "vykhuddata/HUDDataFactory.h"

namespace {

using namespace Vyk::HUD;

struct Deleter {
    void operator()(IHUDData* d) const { dizov::Delete(d); }
};
using Record = std::unique_ptr<IHUDData, Deleter>;

TEST(HUDData, TheFactoryMakesTheRecordOfEachOfTheTwentyFiveNamesAndNothingElse) {
    static const char* const kNames[] = {
        "TimerHUD",        "TrickTrialTimerHUD", "OutOfBoundTimerHUD", "CentralHUD",        "CountdownHUD",
        "ObjectiveHUD",    "SignUpHUD",          "TrickDisplayHUD",    "AnywhereToggleHUD", "AnywhereBrowserHUD",
        "MOMacroManagement", "GatesHUD",         "GatePassedHUD",      "ScoreboardHUD",     "CellmoIconHUD",
        "MOIconHUD",       "LowBatteryHUD",      "SubtitleHUD",        "CommentHUD",        "TutorialHUD",
        "WipeoutHUD",      "IntentionalWipeoutHUD", "SessionMarkerHUD", "BalanceBoardTricksHUD", "PartyPlayCelebrationHUD"};
    HUDDataFactory factory;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        Record r(factory.CreateHUDData(name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->mUniqueID, GetHashValue32(name)) << "the record of the component's own class";
    }
    for (const char* name : {"", "NoSuchHUD", "timerhud", "TimerHUDData"}) EXPECT_EQ(factory.CreateHUDData(name), nullptr) << name;
    EXPECT_EQ(factory.CreateHUDData(nullptr), nullptr);
    Record timer(factory.CreateHUDData("TimerHUD"));
    EXPECT_NE(HUDDataCast<TimerHUDData>(timer.get()), nullptr);
    EXPECT_EQ(HUDDataCast<ScoreboardHUDData>(timer.get()), nullptr) << "the same fields, another class";
}

// What each record holds when made: the timers clean, the countdown, objective and the plain
// records dirty, the movable-object mode's clean.
TEST(HUDData, RecordsStartAsTheirClassesSay) {
    TimerHUDData timer;
    EXPECT_FALSE(timer.mDirty);
    EXPECT_EQ(timer.mTimerID, -1);
    ScoreboardHUDData race;
    EXPECT_FALSE(race.IsDirty());
    EXPECT_EQ(race.mTimerID, -1);
    CountdownHUDData countdown;
    EXPECT_TRUE(countdown.mDirty);
    EXPECT_EQ(countdown.mTimerId, 0);
    countdown.mTimerId = 4;
    countdown.mDirty = false;
    countdown.Reset();
    EXPECT_EQ(countdown.mTimerId, 0);
    EXPECT_FALSE(countdown.mDirty) << "its Reset leaves the flag";
    SignUpData signUp;
    EXPECT_FALSE(signUp.mDirty);
    signUp.SetChallengeKey(0x1234567890ull);
    EXPECT_EQ(signUp.mKey, 0x1234567890ull);
    EXPECT_TRUE(signUp.IsDirty());
    ObjectiveHUDData objectives;
    EXPECT_TRUE(objectives.mDirty);
    EXPECT_TRUE(objectives.mScoresVisible);
    EXPECT_TRUE(objectives.mScoringDataDirty);
    EXPECT_EQ(objectives.mNumObjectives, 0);
    EXPECT_EQ(objectives.mObjectiveGroup, nullptr);
    CentralHUDData central;
    EXPECT_TRUE(central.IsDirty());
    MOMacroManagementData mode;
    EXPECT_FALSE(mode.IsDirty());
    TrickDisplayHUDData tricks;
    EXPECT_STREQ(tricks.mCurrentTrickName, "");
}

TEST(HUDData, TheObjectiveRecordsScoreIsDirtyOnlyWhenItChanges) {
    ObjectiveHUDData record;
    record.SetScore(0);
    record.mScoringDataDirty = false;
    record.SetScore(0);
    EXPECT_FALSE(record.mScoringDataDirty) << "the current score";
    record.SetScore(250);
    EXPECT_TRUE(record.mScoringDataDirty);
    EXPECT_EQ(record.mScore, 250);
    // Without an objective group there is nothing to list.
    record.mNumObjectives = 2;
    record.RefreshObjectives();
    EXPECT_EQ(record.mNumObjectives, 2);
    // With no objectives listed the record's own flag decides.
    record.mNumObjectives = 0;
    record.ResetDirty();
    EXPECT_FALSE(record.IsDirty());
    record.MakeDirty();
    EXPECT_TRUE(record.IsDirty());
    // A count outside 0 to 4 reads no objective past the four.
    record.mNumObjectives = 9;
    record.ResetDirty();
    EXPECT_FALSE(record.IsDirty());
}

}  // namespace
