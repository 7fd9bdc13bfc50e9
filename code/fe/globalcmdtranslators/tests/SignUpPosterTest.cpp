// The "SignUpPoster" translator over the real simulation's challenge system: the poster's
// challenge and texts, its objectives, and the choices it posts on the "Challenge" port.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "TranslatorRuntime.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/SignUpPosterCmdTranslator.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/tests/ChallengeTestSupport.h"
#include "eventsys/Postrel.h"
#include "scaffold/GameModule.h"
#include "tools/progression/ProgressionTool.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoObjects.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using namespace translatortest;
using Vyk::FE::SignUpPosterCmdTranslator;

struct Capture {
    std::vector<std::string> mLog;
    void Yes(const cMsgHUDYes&) { mLog.push_back("yes"); }
    void No(const cMsgHUDNo& m) { mLog.push_back(m.fChallengeDeclinedKey == Attrib::StringToKey("poster_test") ? "no poster_test" : "no other"); }
    void Continue(const cMsgHUDContinue&) { mLog.push_back("continue"); }
    void Overlay(const cMsgHUDOverlay&) { mLog.push_back("overlay"); }
    void Abandon(const cMsgAbandonChallenge& m) { mLog.push_back(m.fIsQuitting ? "abandon quitting" : "abandon"); }
};

class SignUpPoster : public challenge_test::ChallengeSimTest {
public:
    std::string ExtraSources() override {
        return "collection challenge_objective poster_first\n"
               "  TrackingType = 6\n  ObjectiveGroupID = 0\n"
               "  ObjectiveDefinition = objective \"POSTER_KILL\" \"d:1000\" inline \"return true\"\n"
               "  ObjectiveDefinitionOwned = objective \"POSTER_OWN\" \"\" inline \"return true\"\n"
               "end\n"
               "collection challenge_objective poster_second\n"
               "  TrackingType = 1\n  ObjectiveGroupID = 1\n"
               "  ObjectiveDefinition = objective \"POSTER_SECOND\" \"5\" inline \"return true\"\n"
               "end\n"
               "collection challenge_global_data poster_test\n"
               "  ChallengeType = 44\n  Title = \"Poster title\"\n  Description = \"Poster text\"\n"
               "end\n"
               "collection challenge_global_data poster_row\n  Title = \"Row title\"\n  ChallengeType = 3\nend\n"
               "collection challenges poster_row\n  ChallengeName = \"poster_row\"\n"
               "  GlobalData = ref challenge_global_data poster_row\nend\n"
               "collection challenges poster_test\n"
               "  ChallengeName = \"poster_test\"\n  GlobalData = ref challenge_global_data poster_test\n"
               "  Objectives = [ref challenge_objective poster_first, ref challenge_objective poster_second]\n"
               "end\n";
    }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartRuntime());
        auto& port = Challenges().EventBroadcaster;
        handles[0].Set(port.AddHandler<cMsgHUDYes, Capture, Capture>(&capture, &Capture::Yes, 0));
        handles[1].Set(port.AddHandler<cMsgHUDNo, Capture, Capture>(&capture, &Capture::No, 0));
        handles[2].Set(port.AddHandler<cMsgHUDContinue, Capture, Capture>(&capture, &Capture::Continue, 0));
        handles[3].Set(port.AddHandler<cMsgHUDOverlay, Capture, Capture>(&capture, &Capture::Overlay, 0));
        handles[4].Set(port.AddHandler<cMsgAbandonChallenge, Capture, Capture>(&capture, &Capture::Abandon, 0));
    }
    void TearDown() override {
        for (auto& h : handles) h.Release();
        EndUpdate();
        StopRuntime();
        ChallengeSimTest::TearDown();
    }
    ChallengeRuntime::cActivity* Poster() {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("poster_test"));
    }
    // What the port delivered since the last call.
    std::vector<std::string> Delivered() {
        capture.mLog.clear();
        Challenges().EventBroadcaster.Dispatch();
        return capture.mLog;
    }
    Capture capture;
    Postrel::SmartHandle handles[5];
};

using Lines = std::vector<std::string>;

TEST_F(SignUpPoster, EachChoicePostsItsMessageAndEveryChoiceClosesThePoster) {
    ASSERT_NE(Poster(), nullptr);
    Challenges().SignUpManager->ShowSignUpScreen(Poster(), false);
    Vyk::FE::FrontEndManager* fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get();
    ASSERT_NE(fe, nullptr);
    Delivered();
    struct Case {
        std::vector<OvoValue*> args;
        Lines posted;
    };
    const Case cases[] = {
        {{Int(0)}, {"yes"}},        {{Int(1)}, {"no poster_test"}}, {{Int(2)}, {"continue"}},
        {{Int(3)}, {"overlay"}},    {{Int(4)}, {"abandon"}},        {{Int(7)}, {}},
        {{Int(-1)}, {}},            {{}, {"yes"}},  // no argument: choice 0
        {{Str("2")}, {"continue"}},
    };
    for (const Case& c : cases) {
        const uint32_t closes = fe->GetScreenCloses();
        fe->mScreenActive = true;
        OvoValue* self = Global("SignUpPoster");
        OvoValue* method = Member(self, "SetSignupSelection");
        ASSERT_NE(method, nullptr);
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(c.args.size()),
                                            const_cast<OvoValue**>(c.args.data()));
        EXPECT_EQ(r, OvoValueFactory::CreateUndefined());
        EXPECT_EQ(Delivered(), c.posted) << (c.args.empty() ? "none" : Text(c.args[0]));
        EXPECT_EQ(fe->GetScreenCloses(), closes + 1) << "closed";
        EXPECT_FALSE(fe->mScreenActive);
    }
}

TEST_F(SignUpPoster, TheTextsAreThoseOfTheChallengeOfferedOrTheDefaults) {
    struct Case {
        const char* method;
        const char* without;  // no challenge offered or running
        const char* with;     // "poster_test" offered
    };
    const Case cases[] = {
        {"GetSignUpTitle", "#Missing Title...", "Poster title"},
        {"GetSignUpDescription", "", "Poster text"},
        {"GetSignUpMissionType", "0", "44"},
        {"GetSignUpChallengeTypeName", "$CHAL_LEVELINTRO_TITLE", "$CHAL_GOTO_TITLE"},
        {"IsChallengeTeleporterType", "false", "true"},
        {"GetSignUpSkippable", "false", "false"},
        {"GetNumSignUpOptions", "2", "2"},
        {"GetTitle", "#TODO Title", "#TODO Title"},
        {"GetTime", "#TODO Time", "#TODO Time"},
    };
    for (const char* nothing : {"GetSignUpHasStats", "GetSignUpOption", "GetSignUpTargetScore"})
        EXPECT_EQ(Call("SignUpPoster", nothing), OvoValueFactory::CreateUndefined()) << nothing;
    ASSERT_EQ(SignUpPosterCmdTranslator::GetSignUpChallenge(), nullptr);
    for (const Case& c : cases) EXPECT_EQ(Text(Call("SignUpPoster", c.method)), c.without) << c.method;
    Challenges().SignUpManager->ShowSignUpScreen(Poster(), false);
    for (const Case& c : cases) EXPECT_EQ(Text(Call("SignUpPoster", c.method)), c.with) << c.method;
    EXPECT_EQ(static_cast<Vyk::FE::OvoBaseCmdTranslator*>(Global("SignUpPoster"))->GetMethodCount(), 17u);
}

TEST_F(SignUpPoster, ObjectivesListTheirTextsAndGroups) {
    // Without a challenge: no objectives, no groups.
    ASSERT_EQ(SignUpPosterCmdTranslator::GetPosterChallenge(0), nullptr);
    OvoValue* none = Call("SignUpPoster", "GetSignUpObjectives");
    EXPECT_EQ(Text(Member(none, "numObjectives")), "0");
    EXPECT_EQ(Text(Member(none, "numObjectivesGroup")), "0");
    Challenges().SignUpManager->ShowSignUpScreen(Poster(), false);
    OvoValue* list = Call("SignUpPoster", "GetSignUpObjectives");
    ASSERT_NE(list, nullptr);
    struct Member_ {
        const char* name;
        const char* value;
    };
    const Member_ members[] = {
        {"numObjectives", "2"},   {"own0", "POSTER_OWN"}, {"kill0", "POSTER_KILL"},    {"objectiveGroup0", "0"},
        {"own1", "---"},          {"kill1", "POSTER_SECOND"}, {"objectiveGroup1", "1"}, {"numObjectivesGroup", "2"},
        {"own2", "(null)"},
    };
    for (const Member_& m : members) EXPECT_EQ(Text(Member(list, m.name)), m.value) << m.name;
}

TEST_F(SignUpPoster, WithTheMapUpThePosterDescribesTheMapsRow) {
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(progression, nullptr);
    std::vector<uint8_t> career, tutorials;
    std::vector<std::string> warnings;
    std::string error;
    ASSERT_TRUE(corvalo::tools::progression::Build(
        "table career\n"
        "record\n  name = \"demo_score_contest\"\nend\nrecord\n  name = \"poster_test\"\nend\n"
        "record\n  name = \"demo_score_contest\"\nend\nrecord\n  name = \"poster_row\"\nend\n",
        career, warnings, error))
        << error;
    ASSERT_TRUE(corvalo::tools::progression::Build("table tutorial\n", tutorials, warnings, error)) << error;
    progression->LoadFromBytes(career, tutorials);
    ASSERT_GE(progression->GetChallengeInfos().size(), 4u);
    Challenges().SignUpManager->ShowSignUpScreen(Poster(), false);  // what the sign-up manager holds
    {
        Vyk::GameModule game;
        game.mMapActive = true;
        struct Case {
            int32_t row;
            const char* title;
            const char* type;
        };
        const Case cases[] = {
            {3, "Row title", "3"}, {1, "Poster title", "44"},
            {4, "#Missing Title...", "0"}, {-1, "#Missing Title...", "0"},  // rows the table does not have
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Text(Call("SignUpPoster", "GetSignUpTitle", {Int(c.row)})), c.title) << c.row;
            EXPECT_EQ(Text(Call("SignUpPoster", "GetSignUpMissionType", {Int(c.row)})), c.type) << c.row;
        }
        game.mMapActive = false;
        EXPECT_EQ(Text(Call("SignUpPoster", "GetSignUpTitle", {Int(3)})), "Poster title") << "the map is down: the offered one";
    }
    dizov::SingletonHolder<cProgressionManager>::Destroy();
}

TEST(SignUpPosterDistance, AKillDistanceIsRaisedPastTheBestScore) {
    struct Case {
        const char* arguments;
        float best;
        const char* out;
    };
    const Case cases[] = {
        {"d:1000", 1000.0f, "d:1001"},  {"d:1000", 1500.7f, "d:1501"}, {"d:1000", 999.0f, "d:1000"},
        {"d:1000,t:5", 2000.0f, "d:2001,t:5"}, {"q:1000", 5000.0f, "q:1000"}, {"d:", 10.0f, "d:"},
        {"", 10.0f, ""},                {"d:10", 3e9f, "d:10"},  // too large a score keeps the target
        {"d:10", std::numeric_limits<float>::quiet_NaN(), "d:10"},
    };
    for (const Case& c : cases) {
        char out[128];
        SignUpPosterCmdTranslator::RaiseDistance(c.arguments, c.best, out, sizeof out);
        EXPECT_STREQ(out, c.out) << c.arguments << " " << c.best;
    }
}

TEST_F(SignUpPoster, ObjectiveStatesComeFromTheGameBackEnd) {
    Vyk::BE::GameBackEnd* game = Vyk::BE::BackEndManager::Get<Vyk::BE::GameBackEnd>();
    ASSERT_NE(game, nullptr);
    game->SetObjectiveResult(1, 2, Vyk::HUD::eOS_Owned);
    EXPECT_EQ(Call("SignUpPoster", "GetObjectiveState", {Int(1), Int(2)})->toInteger(), int(Vyk::HUD::eOS_Owned));
    EXPECT_EQ(Call("SignUpPoster", "GetObjectiveState", {Int(1000), Int(-4)})->toInteger(), int(Vyk::HUD::eOS_Failed))
        << "outside the table";
}

}  // namespace
