// The career map's counts over the real simulation's challenge system and career tables of the
// test's own: a level's won, owned and special challenges and its completion, and the relevance
// scan that stops at the first special challenge of the open chapter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "code/fe/globalcmdtranslators/OwnTheLotCmdTranslator.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "dizov/MemCategoryMap.h"
#include "tests/support/ProgressionTable.h"
#include "tools/progression/ProgressionTool.h"

namespace {

using Vyk::FE::OwnTheLotCmdTranslator;
using namespace Vyk::Challenge;

std::vector<uint8_t> Table(const std::string& source) { return corvalo::test::ProgressionTable(source); }

// A challenge of a type on a map; `special` sets its global data's special flag.
std::string Challenge(const std::string& name, int32_t type, int32_t map, bool special = false) {
    return "collection challenge_global_data " + name + "\n  ChallengeType = " + std::to_string(type) + "\n  ChallengeMap = " +
           std::to_string(map) + (special ? "\n  SpecialChallenge = 1" : "") + "\nend\ncollection challenges " + name +
           "\n  ChallengeName = \"" + name + "\"\n  GlobalData = ref challenge_global_data " + name + "\nend\n";
}

std::string Rec(const std::string& name, const char* chapter) {
    return "record\n  name = \"" + name + "\"\n  chapter = \"" + chapter + "\"\nend\n";
}

class OwnTheLotCounts : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        return Challenge("lvl_a", 3, 1) + Challenge("lvl_b", 4, 1) + Challenge("lvl_c", 5, 1) + Challenge("lvl_d", 6, 1) +
               Challenge("otl_1", 1, 1) + Challenge("hom_1", 47, 1) + Challenge("otl_2", 1, 2) + Challenge("hom_2", 47, 2) +
               Challenge("sc_a", 7, 3, true) + Challenge("sc_b", 8, 3) + Challenge("sc_c", 9, 4);
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
        const std::string career = "table career\n" + Rec("lvl_a", "3") + Rec("lvl_b", "3") + Rec("lvl_c", "3") + Rec("lvl_d", "3") +
                                   Rec("otl_1", "3") + Rec("hom_1", "3") + Rec("otl_2", "3") + Rec("hom_2", "3") + Rec("sc_b", "3") +
                                   Rec("sc_a", "3") + Rec("sc_c", "2");
        progression->LoadFromBytes(Table(career), Table("table tutorial\n"));
        for (int32_t i = 0; i < Vyk::BE::kNumCareerRecords; ++i) Profile().MarkChallengeCompleted(i, eChallengeFlow_Lose);
        progression->UpdateOpenChallenges();
    }
    void TearDown() override {
        dizov::SingletonHolder<cProgressionManager>::Destroy();
        ChallengeSimTest::TearDown();
    }
    Vyk::BE::ProfileBackEnd& Profile() { return *Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>(); }
    void Mark(const char* name, int32_t flow) { Profile().MarkChallengeCompleted(progression->FindIndex(name), flow); }

    cProgressionManager* progression = nullptr;
};

TEST_F(OwnTheLotCounts, ALevelCountsWonOwnedAndSpecialChallenges) {
    // Four career challenges, two won and one owned; the own-the-lot challenge done, the hall of meat not.
    Mark("lvl_a", eChallengeFlow_Win);
    Mark("lvl_b", eChallengeFlow_Win);
    Mark("lvl_c", eChallengeFlow_Kill);
    Mark("otl_1", eChallengeFlow_Win);
    const OwnTheLotCmdTranslator::Completion one = OwnTheLotCmdTranslator::CountLevel(1);
    EXPECT_EQ(one.won, 2);
    EXPECT_EQ(one.owned, 1);
    EXPECT_EQ(one.all, 4);
    EXPECT_EQ(one.ownTheLot, 1);
    EXPECT_EQ(one.hallOfMeat, 0);
    EXPECT_EQ(OwnTheLotCmdTranslator::CompletionPercent(one, 2), 50);
    // No career challenge: the two special challenges alone make all of it.
    Mark("otl_2", eChallengeFlow_Win);
    Mark("hom_2", eChallengeFlow_Kill);
    const OwnTheLotCmdTranslator::Completion two = OwnTheLotCmdTranslator::CountLevel(2);
    EXPECT_EQ(two.all, 0);
    EXPECT_EQ(OwnTheLotCmdTranslator::CompletionPercent(two, 2), 100);
    // Levels outside the table count nothing.
    EXPECT_EQ(OwnTheLotCmdTranslator::CountLevel(22).all, 0);
    EXPECT_EQ(OwnTheLotCmdTranslator::CountLevel(-1).all, 0);
}

TEST_F(OwnTheLotCounts, TheRelevanceScanStopsAtTheFirstSpecialChallengeOfTheOpenChapter) {
    ASSERT_EQ(progression->GetChapterOpen(), 3);
    OwnTheLotCmdTranslator::Relevance three;
    EXPECT_TRUE(OwnTheLotCmdTranslator::ScanLevel(3, three)) << "sc_a is special";
    EXPECT_TRUE(three.relevant && three.special);
    OwnTheLotCmdTranslator::Relevance four;
    EXPECT_FALSE(OwnTheLotCmdTranslator::ScanLevel(4, four));
    EXPECT_FALSE(four.relevant) << "sc_c is of chapter 2, not the open one";
    Mark("lvl_a", eChallengeFlow_Win);
    Mark("lvl_b", eChallengeFlow_Kill);
    OwnTheLotCmdTranslator::Relevance one;
    EXPECT_FALSE(OwnTheLotCmdTranslator::ScanLevel(1, one));
    EXPECT_TRUE(one.relevant) << "lvl_c and lvl_d are neither won nor owned";
    EXPECT_FALSE(one.special);
    Mark("lvl_c", eChallengeFlow_Win);
    Mark("lvl_d", eChallengeFlow_Kill);
    OwnTheLotCmdTranslator::Relevance done;
    OwnTheLotCmdTranslator::ScanLevel(1, done);
    EXPECT_FALSE(done.relevant) << "every one completed";
}

}  // namespace
