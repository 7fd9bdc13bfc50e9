// "Phone", "Credits", "PartyPlay", "Stats", "HOM" and "OwnTheLot" on a started UI runtime with
// the back end's modules and the front end, without a simulation: the phone's list over the
// incoming-call manager, the credits from texts of the test's own, party players and their
// bounds, personal bests consumed once, coverage ids, and the pure rules of the career screens
// (completion, injury levels, event types).

#include <gtest/gtest.h>

#include <string>

#include "Localizer/LocalizerManager.h"
#include "TestPack.h"
#include "TranslatorRuntime.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/IncomingCallManager.h"
#include "code/fe/globalcmdtranslators/CreditsCmdTranslator.h"
#include "code/fe/globalcmdtranslators/HallOfMeatCmdTranslator.h"
#include "code/fe/globalcmdtranslators/OwnTheLotCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PartyPlayCmdTranslator.h"
#include "code/fe/globalcmdtranslators/PhoneCmdTranslator.h"
#include "code/fe/globalcmdtranslators/StatisticCmdTranslator.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoArray.h"
#include "tools/lang/LangTool.h"
#include "vykbecore/StatsData.h"

namespace {

using namespace translatortest;
namespace BE = Vyk::BE;
namespace FE = Vyk::FE;

const char* const kPack =
    "CMN_HYPHEN -\n"
    "CMN_PERCENTAGE {0:d}%\n"
    "CMN_MAZZO_MEDICAL Bill: {0:s}\n"
    "OBJECTIVE_NOW Skate on\n";

class CallsTranslators : public FrontEndSuite {
protected:
    void SetUp() override {
        FrontEndSuite::SetUp();
        if (HasFatalFailure()) return;
        profile = BE::BackEndManager::Get<BE::ProfileBackEnd>();
        ASSERT_NE(profile, nullptr);
        for (int32_t id = 0; id < FE::eIncomingCalls_Count; ++id) profile->SetIncomingCallStatus(id, 0);
        Calls().Init();
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
        LoadTestPack(kPack, pack);
    }
    void TearDown() override {
        FrontEndSuite::TearDown();
        BE::GameBackEnd::sGameInfo = BE::GameInfo{};
    }
    FE::IncomingCallManager& Calls() { return *fe->GetIncomingCallManager(); }
    static std::string M(OvoValue* object, const std::string& name) { return Text(Member(object, name.c_str())); }

    BE::ProfileBackEnd* profile = nullptr;
    corvalo::tools::lang::Pack pack;
};

TEST_F(CallsTranslators, EachGlobalHasItsMethodsInOrder) {
    struct Case {
        const char* global;
        const char* const* names;
        uint32_t count, expected;
    };
    const Case cases[] = {
        {"Phone", FE::PhoneCmdTranslator::kMethodNames, FE::PhoneCmdTranslator::kNumMethods, 8},
        {"Credits", FE::CreditsCmdTranslator::kMethodNames, FE::CreditsCmdTranslator::kNumMethods, 2},
        {"OwnTheLot", FE::OwnTheLotCmdTranslator::kMethodNames, FE::OwnTheLotCmdTranslator::kNumMethods, 15},
        {"HOM", FE::HallOfMeatCmdTranslator::kMethodNames, FE::HallOfMeatCmdTranslator::kNumMethods, 3},
        {"PartyPlay", FE::PartyPlayCmdTranslator::kMethodNames, FE::PartyPlayCmdTranslator::kNumMethods, 9},
        {"Stats", FE::StatisticCmdTranslator::kMethodNames, FE::StatisticCmdTranslator::kNumMethods, 23},
    };
    for (const Case& c : cases) {
        auto* translator = static_cast<FE::OvoBaseCmdTranslator*>(Global(c.global));
        ASSERT_NE(translator, nullptr) << c.global;
        EXPECT_EQ(c.count, c.expected) << c.global;
        EXPECT_EQ(translator->GetMethodCount(), c.count) << c.global;
        for (uint32_t i = 0; i < c.count; ++i) EXPECT_NE(Member(Global(c.global), c.names[i]), nullptr) << c.global << "." << c.names[i];
    }
    EXPECT_STREQ(FE::StatisticCmdTranslator::kMethodNames[7], "GetNewPersonalBests");
    EXPECT_STREQ(FE::OwnTheLotCmdTranslator::kMethodNames[14], "SetSpecialFlowChallengeKey");
}

TEST_F(CallsTranslators, ThePhoneListsReceivedCallsAndCountsItsEntries) {
    // Three visible calls, of which one has gone back to 0 since: two entries, "size" 2.
    profile->SetIncomingCallStatus(0, BE::eIncomingCallStatus_ReceivedBold);
    profile->SetIncomingCallStatus(2, BE::eIncomingCallStatus_Received);
    profile->SetIncomingCallStatus(4, BE::eIncomingCallStatus_Received);
    profile->SetIncomingCallReceivedDate(2, 28, 12, 2026);
    Calls().GenerateVisibleList();
    ASSERT_EQ(Calls().mVisibleListCount, 3);
    profile->SetIncomingCallStatus(0, 0);
    OvoValue* list = Call("Phone", "GetPhoneCallList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(M(list, "size"), "2");
    EXPECT_EQ(M(list, "type0"), "2");
    EXPECT_EQ(M(list, "status0"), "1");
    EXPECT_EQ(M(list, "shortText0"), FE::gIncomingCallTemplates[2].mShortText);
    EXPECT_EQ(M(list, "longText0"), FE::gIncomingCallTemplates[2].mLongText);
    EXPECT_EQ(M(list, "callerID0"), std::to_string(FE::gIncomingCallTemplates[2].mCaller));
    EXPECT_EQ(M(list, "date0"), "28/12/2026");
    EXPECT_EQ(M(list, "type1"), "4");
    EXPECT_EQ(Member(list, "type2"), nullptr);
}

TEST_F(CallsTranslators, ThePhoneMarksPlaysAndCommentsByIdAndRefusesOthers) {
    Calls().MarkCallRingin(FE::eIncomingCalls(0), false);
    EXPECT_EQ(Text(Call("Phone", "IsCallPending")), "false");
    Calls().MarkCallNotRung(FE::eIncomingCalls(2));
    EXPECT_EQ(Text(Call("Phone", "IsCallPending")), "true");
    for (int32_t bad : {-1, 95, 96, 100000}) {
        Call("Phone", "MarkCallComplete", {Int(bad)});
        Call("Phone", "StartPlayingCall", {Int(bad)});
    }
    EXPECT_EQ(profile->GetIncomingCallStatus(0), BE::eIncomingCallStatus_ReceivedBold);
    Call("Phone", "StartPlayingCall", {Int(0)});
    EXPECT_EQ(Calls().mLastPlayedCall, 0);
    Call("Phone", "MarkCallComplete", {Int(0)});
    EXPECT_EQ(profile->GetIncomingCallStatus(0), BE::eIncomingCallStatus_Received);
    EXPECT_EQ(Calls().mCommentCallToPlay, FE::gIncomingCallTemplates[0].mYolnComment);
    Call("Phone", "StartCommenting");
    EXPECT_EQ(Text(Call("Phone", "GetCommentingText")), FE::gIncomingCallTemplates[1].mLongText);
    EXPECT_EQ(Text(Call("Phone", "GetCommentingText")), "") << "taken once";
    profile->SetCareerObjectiveTextHALHash(Qe::Localizer::LocalizerManager::StringHash("OBJECTIVE_NOW"));
    EXPECT_EQ(Text(Call("Phone", "GetCareerObjectiveText")), "Skate on");
}

TEST_F(CallsTranslators, CreditsAreParsedOnEachAskAndFreedAfter) {
    OvoValue* credits = Call("Credits", "GetCredits");
    ASSERT_NE(credits, nullptr);
    // No disc here: the file reads as empty.
    EXPECT_EQ(M(credits, "size"), "0");
    EXPECT_EQ(M(credits, "NumberOfCredits"), "0");
    EXPECT_EQ(M(credits, "StartX"), "0");
    EXPECT_TRUE(fe->GetCreditsManager()->m_vData.empty());
}

TEST_F(CallsTranslators, PartyPlayersAndTheirBounds) {
    BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    ASSERT_NE(players, nullptr);
    Call("PartyPlay", "ResetPlayers");
    Call("PartyPlay", "CreatePlayer", {Int(0), Str("ANNA"), Int(BE::eCharacter_Custom), Int(2)});
    EXPECT_EQ(players->GetPlayerCharacter(0), BE::eCharacter_Custom);
    EXPECT_EQ(players->GetPlayerProfileNumber(0), 2);
    Call("PartyPlay", "CreatePlayer", {Int(1), Str("BO"), Int(5), Int(4)});
    EXPECT_EQ(players->GetPlayerCharacter(1), BE::eCharacter(5));
    EXPECT_NE(players->GetPlayerProfileNumber(1), 4) << "the profile is for the created character only";
    Call("PartyPlay", "CreatePlayer", {Int(2), Str("CY"), Int(99), Int(0)});
    EXPECT_NE(int32_t(players->GetPlayerCharacter(2)), 99) << "no such character";
    OvoValue* names = Call("PartyPlay", "GetPlayerNames");
    EXPECT_EQ(M(names, "numPlayers"), "3");
    EXPECT_EQ(M(names, "player0"), "ANNA");
    EXPECT_EQ(M(names, "player1"), "BO");

    Call("PartyPlay", "SetEventType", {Int(3)});
    EXPECT_EQ(Text(Call("PartyPlay", "GetEventType")), "3");
    Call("PartyPlay", "SetEventType", {Int(7)});
    EXPECT_EQ(Text(Call("PartyPlay", "GetEventType")), "3") << "outside the six: refused";
    const std::string longName(200, 'n');
    Call("PartyPlay", "SetChallengeName", {Str(longName.c_str())});
    EXPECT_EQ(Text(Call("PartyPlay", "GetChallengeName")), std::string(127, 'n'));
    Call("PartyPlay", "SetRounds", {Int(5)});
    EXPECT_EQ(Text(Call("PartyPlay", "GetRounds")), "5");
}

TEST_F(CallsTranslators, NewPersonalBestsAreReportedOnce) {
    BE::StatsBackEnd* stats = BE::BackEndManager::Get<BE::StatsBackEnd>();
    ASSERT_NE(stats, nullptr);
    for (int32_t id = 0; id < BE::kNumPersonalBests; ++id) stats->ClearPersonalBestUITag(id);
    OvoValue* none = Call("Stats", "GetNewPersonalBests");
    ASSERT_NE(none, nullptr);
    ASSERT_EQ(none->getType(), OvoVFT_Array);
    EXPECT_EQ(static_cast<OvoArray*>(none)->mnLength, 1);
    EXPECT_EQ(Text(static_cast<OvoArray*>(none)->get(0)), "0");
    // Tag two bests as the back end does when they are broken.
    stats->mPersonalBestsInfo[3].mbNotReadByHUD = 1;
    stats->mPersonalBestsInfo[7].mbNotReadByHUD = 1;
    ASSERT_TRUE(stats->HasPersonalBestBeenTaggedForUI(3));
    OvoValue* two = Call("Stats", "GetNewPersonalBests");
    ASSERT_EQ(static_cast<OvoArray*>(two)->mnLength, 5);
    EXPECT_EQ(Text(static_cast<OvoArray*>(two)->get(0)), "2");
    EXPECT_EQ(Text(static_cast<OvoArray*>(two)->get(1)), stats->GetPersonalBestsName(3));
    EXPECT_EQ(Text(static_cast<OvoArray*>(two)->get(3)), stats->GetPersonalBestsName(7));
    EXPECT_FALSE(stats->HasPersonalBestBeenTaggedForUI(3));
    EXPECT_FALSE(stats->HasPersonalBestBeenTaggedForUI(7));
    EXPECT_EQ(static_cast<OvoArray*>(Call("Stats", "GetNewPersonalBests"))->mnLength, 1);
}

TEST_F(CallsTranslators, CoverageIdsAndLogbookLabels) {
    BE::UnlockablesBackEnd* unlocks = BE::BackEndManager::Get<BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    unlocks->Unlock(BE::eUNLOCK_COVERAGE, uint64_t(17));
    EXPECT_EQ(Text(Call("Stats", "IsCoverageUnlocked", {Int(2), Int(3)})), "true");
    EXPECT_EQ(Text(Call("Stats", "IsCoverageUnlocked", {Int(3), Int(2)})), "false");
    EXPECT_EQ(Text(Call("Stats", "IsCoverageUnlocked", {Int(2147483647), Int(2147483647)})), "false");
    unlocks->Lock(BE::eUNLOCK_COVERAGE, uint64_t(17));
    EXPECT_EQ(Text(Call("Stats", "GetPastMissionStatus", {Int(13), Int(0)})), "ID_LOGBOOK_NOT_COMPLETED") << "the label, untranslated";
}

TEST_F(CallsTranslators, TheMedicalBillAndInjuryLevels) {
    EXPECT_EQ(Text(Call("HOM", "GetLastWipeoutScoreString")).rfind("Bill: ", 0), 0u);
    struct Case {
        int32_t damage, level;
    };
    for (const Case c : {Case{-1, 0}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 3}, Case{5, 3}, Case{6, 0}, Case{99, 0}})
        EXPECT_EQ(FE::HallOfMeatCmdTranslator::InjuryLevel(c.damage), c.level) << c.damage;
    EXPECT_EQ(Text(Call("HOM", "GetSkeletonGroupInjuryLevel", {Int(1000)})), "0") << "a group outside the skeleton";
}

TEST_F(CallsTranslators, CompletionCountsWonOwnedAndSpecialChallenges) {
    using T = FE::OwnTheLotCmdTranslator;
    struct Case {
        T::Completion c;
        int32_t special, percent;
    };
    const Case cases[] = {
        // Four career challenges, two won, one owned; the own-the-lot challenge done, not the hall of meat.
        {{2, 1, 4, 1, 0}, 2, 50},
        // Every one of three owned and both special challenges: all of it.
        {{0, 3, 3, 1, 1}, 2, 100},
        // No career challenge: the two special challenges alone.
        {{0, 0, 0, 1, 1}, 2, 100},
        {{0, 0, 0, 0, 0}, 2, 0},
        // The city: sixteen special points, (8 + 4 + 8 + 2 x 4) x 100 / 36.
        {{4, 4, 10, 8, 8}, 16, 77},
    };
    for (const Case& c : cases) EXPECT_EQ(T::CompletionPercent(c.c, c.special), c.percent) << c.c.won << " " << c.c.owned << " " << c.c.all;
    EXPECT_EQ(T::EventChallengeType(0), 48);
    EXPECT_EQ(T::EventChallengeType(3), 45);
    EXPECT_EQ(T::EventChallengeType(4), T::kNoType);
    EXPECT_EQ(T::EventChallengeType(-1), T::kNoType);
    EXPECT_EQ(Text(Call("OwnTheLot", "IsCityLevel", {Int(7)})), "true");
    EXPECT_EQ(Text(Call("OwnTheLot", "IsCityLevel", {Int(10)})), "false");
    EXPECT_EQ(Text(Call("OwnTheLot", "IsMultiplayerChallengeTypeAvailable", {Int(9)})), "false");
    for (int32_t level : {-5, 22, 1000}) {
        OvoValue* list = Call("OwnTheLot", "GetAllCareerChallenges", {Int(level)});
        EXPECT_EQ(M(list, "size"), "0") << level;
        EXPECT_EQ(M(Call("OwnTheLot", "GetAllMilestoneChallenges", {Int(level)}), "size"), "0") << level;
        EXPECT_EQ(Text(Call("OwnTheLot", "IsLevelAvailable", {Int(level)})), "false") << level;
    }
    BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Tutorial;
    EXPECT_NO_FATAL_FAILURE(Call("OwnTheLot", "GetCareerObjectiveText"));
}

// A past mission's header is its challenge type's title label, untranslated; a type outside the
// template table has none.
TEST_F(CallsTranslators, PastMissionHeadersAreTheTypesTitleLabels) {
    struct Case {
        int32_t type;
        const char* header;
    };
    const Case cases[] = {
        {0, "$CHAL_LEVELINTRO_TITLE"}, {13, "$CHAL_RACETIME_TITLE"}, {15, "$CHAL_POINTCONTEST_TITLE"},
        {52, "$CHAL_PROGRESSION_TITLE"}, {53, ""}, {-1, ""}, {2147483647, ""}, {-2147483647 - 1, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(Call("Stats", "GetPastMissionHeader", {Int(c.type)})), c.header) << c.type;
}

}  // namespace
