#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "ChallengeTestSupport.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/hud2/HUD2.h"
#include "code/input/InputManager.h"
#include "dizov/MemCategoryMap.h"
#include "code/sim/NISManager.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "scaffold/CallTrace.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykchallenge/SignUpPoster.h"
#include "vykchallenge/VisualIndicatorManager.h"
#include "vykgenerated/eventsys/Messages.h"

namespace {

using Vyk::Challenge::cChallengeSignUpManager;
using State = cChallengeSignUpManager::SignUpState;

std::vector<std::string> gCalls;
void Record(const char* call) { gCalls.emplace_back(call); }
int Count(const char* call) { return int(std::count(gCalls.begin(), gCalls.end(), call)); }

// Three challenges offered with a poster: one with a decline cutscene, a tutorial, and an
// anywhere-photo challenge.
constexpr char kPosterChallenges[] = R"(
collection challenge_global_data signup_poster
  ActivityKind = 3
  ChallengeType = 15
end
collection challenges signup_poster
  ChallengeName = "signup_poster"
  GlobalData = ref challenge_global_data signup_poster
  SignUpPoster = true
  DeclineCutscene = "signup_decline_nis"
end
collection challenge_global_data signup_tutorial
  ActivityKind = 3
  ChallengeType = 2
end
collection challenges signup_tutorial
  ChallengeName = "signup_tutorial"
  GlobalData = ref challenge_global_data signup_tutorial
  SignUpPoster = true
end
collection challenge_global_data signup_photo
  ActivityKind = 3
  ChallengeType = 5
end
collection challenges signup_photo
  ChallengeName = "signup_photo"
  GlobalData = ref challenge_global_data signup_photo
  SignUpPoster = true
end
)";

class Button : public Vyk::Challenge::ISignUpInputHandler {
public:
    bool pressed = false;
    bool SignUpButtonPressed() override { return pressed; }
    bool EnableChallengeButtonPressed() override { return false; }
};

struct Screens {
    std::vector<std::string> names;
    std::vector<bool> cursors;
    void On(const cMsgOpenInGameScreen& m) {
        names.emplace_back(m.fScreenName ? m.fScreenName : "");
        cursors.push_back(m.fShowCursor);
    }
};

class SignUpTest : public challenge_test::ChallengeSimTest {
protected:
    std::string ExtraSources() override { return kPosterChallenges; }
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        // An input manager without devices: only its vibration resets are looked at.
        if (!dizov::SingletonHolder<Vyk::Input::InputManager>::Get())
            ownsInputs = dizov::SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System) != nullptr;
        Challenges().SetSignUpInputHandler(&button);
        MakeStandingHUDGroups();  // the sign-up overlay is "MainHUDs"'s
        handle.Set(Challenges().EventBroadcaster.AddHandler(&screens, &Screens::On, 0));
        Challenges().GameLoad();
        LoadLevel();
        gCalls.clear();
        Vyk::SetCallTrace(&Record);
    }
    void TearDown() override {
        Vyk::SetCallTrace(nullptr);
        handle.Release();
        ChallengeSimTest::TearDown();
        if (ownsInputs) dizov::SingletonHolder<Vyk::Input::InputManager>::Destroy();
    }
    cChallengeSignUpManager& SignUp() { return *Challenges().SignUpManager; }
    ChallengeRuntime::cActivity* Named(const char* name) {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey(name));
    }
    Vyk::HUD::HUDGroup& Main() { return *dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()->GetHUDManager()->GetGroup("MainHUDs"); }
    bool HudShown() { return Main().GetHUD("SignUpHUD")->IsShown(); }
    uint64_t HudKey() { return Main().GetHUDData<Vyk::HUD::SignUpData>()->mKey; }
    template <typename M> void Answer(M& message) {
        Challenges().EventBroadcaster.Post(message);
        Step();
    }
    void Yes() {
        cMsgHUDYes yes;
        Answer(yes);
    }
    void No() {
        cMsgHUDNo no(0);
        Answer(no);
    }
    void Press() {
        button.pressed = true;
        Step();
        button.pressed = false;
    }

    Button button;
    bool ownsInputs = false;
    Screens screens;
    Postrel::SmartHandle handle;
};

// Entering the spot before the sign-up HUD has loaded shows the overlay at the first box test
// after it has: with the challenge's key and the approach line.
TEST_F(SignUpTest, TheOverlayWaitsForTheSignUpHud) {
    SignUp().SignUpHudLoaded(false);
    RideTo(12.9f, 10.0f);
    Step();
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle);
    EXPECT_TRUE(SignUp().IsSignUpHudPending());
    EXPECT_FALSE(HudShown());
    Step();
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle) << "still loading";
    SignUp().SignUpHudLoaded(true);
    Step();
    EXPECT_EQ(SignUp().GetCurrentState(), State::OverlayActive);
    EXPECT_FALSE(SignUp().IsSignUpHudPending());
    EXPECT_TRUE(HudShown());
    EXPECT_EQ(HudKey(), Contest()->GetUniqueID());
    EXPECT_EQ(Count("ChallengeAudioManager::ProcessChallengeApproachedData"), 1);
    RideTo(20.0f, 10.0f);
    Step();
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle) << "leaving during the overlay hides it";
    EXPECT_FALSE(HudShown());
}

// The poster: opened on the front end with the pointer (not for a tutorial), the decline
// cutscene and the overlay back when it reports done, the challenge started on yes.
TEST_F(SignUpTest, APosterIsAnsweredWithTheDeclineCutsceneOrTheStart) {
    ChallengeRuntime::cActivity* poster = Named("signup_poster");
    ASSERT_NE(poster, nullptr);
    SignUp().ShowSignUpScreen(poster, false);
    EXPECT_EQ(SignUp().GetCurrentState(), State::PosterActive);
    EXPECT_EQ(HudKey(), poster->GetUniqueID());
    Step();
    ASSERT_EQ(screens.names, std::vector<std::string>{Vyk::Challenge::SignUpPoster::kScreenName});
    EXPECT_TRUE(screens.cursors[0]);

    No();
    EXPECT_EQ(SignUp().GetCurrentState(), State::NISDecline);
    EXPECT_EQ(Count("NISManager::RunBasicNIS"), 1);
    EXPECT_STREQ(simulation->GetNISManager()->GetSceneName(), "signup_decline_nis");
    EXPECT_TRUE(simulation->GetNISManager()->IsSkipAllowed());
    EXPECT_EQ(Count("ChallengeAudioManager::ProcessChallengeRejectedData"), 1);
    cMsgNISChallengeNotify other(2);
    Answer(other);
    EXPECT_EQ(SignUp().GetCurrentState(), State::NISDecline) << "only notice 1 ends it";
    cMsgNISMgrComplete done;  // the presentation's report: the cutscene manager tells the port
    sim.Post(done);
    Step();
    EXPECT_EQ(SignUp().GetCurrentState(), State::OverlayActive);
    EXPECT_TRUE(HudShown());

    SignUp().ShowSignUpScreen(poster, false);
    Yes();
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), poster);
    EXPECT_FALSE(HudShown());

    screens.names.clear();
    screens.cursors.clear();
    Vyk::Challenge::SignUpPoster own(Challenges().EventBroadcaster);
    own.OpenPoster(Attrib::StringToKey("signup_tutorial"));
    Step();
    ASSERT_EQ(screens.cursors.size(), 1u);
    EXPECT_FALSE(screens.cursors[0]) << "no pointer on a tutorial's poster";
}

// An offered poster that is turned down (no decline cutscene) forgets the offered challenge;
// one the player opened keeps it.
TEST_F(SignUpTest, ATurnedDownAutoOfferIsForgotten) {
    struct Case {
        bool autoSignUp;
        bool kept;
    };
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        ChallengeRuntime::cActivity* tutorial = Named("signup_tutorial");
        SignUp().ShowSignUpScreen(tutorial, c.autoSignUp);
        EXPECT_EQ(SignUp().IsAutoSignUp(), c.autoSignUp);
        No();
        EXPECT_EQ(SignUp().GetSignUpChallenge() == tutorial, c.kept) << c.autoSignUp;
        EXPECT_EQ(HudKey() == tutorial->GetUniqueID(), c.kept) << c.autoSignUp;
        EXPECT_FALSE(SignUp().IsAutoSignUp());
        // Kept at the spot: the next trigger shows the overlay again.
        EXPECT_EQ(SignUp().GetCurrentState(), c.kept ? State::OverlayActive : State::Idle) << c.autoSignUp;
        SignUp().Reset();
        SignUp().GameLoad(0);
    }
}

// Accepting stops the controllers' vibration except for the anywhere photo and film challenges
// (their feel is part of them); the sign-up markers go either way.
TEST_F(SignUpTest, AcceptingAnAnywherePhotoKeepsTheVibration) {
    struct Case {
        const char* name;
        int resets;
    };
    for (const Case& c : {Case{"signup_photo", 0}, Case{"signup_tutorial", 1}}) {
        gCalls.clear();
        ChallengeRuntime::cActivity* challenge = Named(c.name);
        SignUp().ShowSignUpScreen(challenge, false);
        Yes();
        EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), challenge) << c.name;
        EXPECT_EQ(Count("InputManager::ResetAllLogicalVibrations"), c.resets) << c.name;
        EXPECT_EQ(Challenges().VisualIndicatorManager->GetLocationCount(), 0u) << c.name;
        Challenges().ActivityManager->CompleteChallenge(challenge);
        Step(2);
    }
}

// With no activity (a cleared pending sign-up, an unknown challenge) nothing is offered; a
// challenge without a poster starts at once.
TEST_F(SignUpTest, ShowingTheSignUpScreenWithoutAPosterOrActivity) {
    SignUp().ShowSignUpScreen(nullptr, true);
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle);
    EXPECT_EQ(SignUp().GetSignUpChallenge(), nullptr);
    SignUp().ShowSignUpScreen(Contest(), true);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    Step();
    EXPECT_TRUE(screens.names.empty());
}

// While a main challenge runs nothing the sign-up spots do changes the state.
TEST_F(SignUpTest, WhileAMainChallengeRunsTheSpotsAreQuiet) {
    ASSERT_TRUE(Challenges().ActivityManager->StartMainChallenge(Attrib::StringToKey("signup_tutorial")));
    Step();
    RideTo(12.9f, 10.0f);
    Step();
    Press();
    EXPECT_EQ(SignUp().GetCurrentState(), State::Idle);
    EXPECT_FALSE(HudShown());
}

// The sign-up spot's marker comes with its availability (placed once its location is known, a
// sign-up kind raised above the spot), and goes when a main challenge starts.
TEST_F(SignUpTest, AnAvailableSpotIsMarkedUntilAChallengeStarts) {
    const Vyk::Challenge::cVisualIndicatorManager& markers = *Challenges().VisualIndicatorManager;
    const Vyk::Challenge::cLocationItem* spot = markers.FindLocation("demo_contest_start");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->IndicatorData, Vyk::Challenge::eVykChallengeIndicators_Signup_QRT);
    EXPECT_FLOAT_EQ(spot->Transform.wAxis.y, 2.0f);
    SignUp().ShowSignUpScreen(Named("signup_tutorial"), false);
    Yes();
    EXPECT_EQ(markers.FindLocation("demo_contest_start"), nullptr);
}

}  // namespace
