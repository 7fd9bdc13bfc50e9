#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "tools/vault/VaultFile.h"
#include "tools/vault/VaultSchema.h"
#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "activitymanager/ActivityUtils.h"
#include "locations/LocationManager.h"
#include "challenge/ChallengeSystem.h"
#include "challenge/LuaPostOffice.h"
#include "code/entity/SkaterManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "dataman/DataMan.h"
#include "luaState/LuaStateManager.h"
#include "ChallengeTestSupport.h"
#include "physout/PhysOut.h"
#include "scaffold/PauseMan.h"
#include "tools/worlddata/LevelArena.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

class Button : public Vyk::Challenge::ISignUpInputHandler {
public:
    bool pressed = false;
    bool SignUpButtonPressed() override { return pressed; }
    bool EnableChallengeButtonPressed() override { return false; }
};

class ChallengeSystemTest : public challenge_test::ChallengeSimTest {
protected:
    void SetUp() override {
        ChallengeSimTest::SetUp();
        if (HasFatalFailure()) return;
        Challenges().SetSignUpInputHandler(&button);
    }

    Button button;
};

TEST_F(ChallengeSystemTest, RidingIntoTheContestStartAndSigningUpRunsItToTheEnd) {
    ASSERT_NE(Contest(), nullptr);
    EXPECT_EQ(Vyk::Challenge::cActivityManager::KindOf(*Contest()), 3u);
    EXPECT_EQ(Contest()->GetChallengeType(), 15);
    Challenges().GameLoad();
    Vyk::Challenge::cChallengeSignUpManager& signUp = *Challenges().SignUpManager;
    ASSERT_EQ(signUp.GetAllSignUpActivities().size(), 1u);
    EXPECT_EQ(signUp.GetMissingGlobalLocators().size(), 1u) << "no level yet";

    LoadLevel();
    ASSERT_EQ(signUp.GetSignUpOctTree().GetEntryFillIndex(), 1u) << "the location is known now";
    EXPECT_TRUE(signUp.GetMissingGlobalLocators().empty());

    // The box is the location's cube of half-size the radius (3), or 40 without one.
    zt::collision::AABBox box;
    Vyk::cLocationManager& locations = *simulation->GetLocationManager();
    Vyk::Challenge::ActivityUtils::GenerateLocationActivityBBox(*Contest(), "demo_contest_start", box, locations);
    EXPECT_EQ(box.m_min.x, 7.0f);
    EXPECT_EQ(box.m_max.z, 13.0f);
    ChallengeRuntime::cActivity* intro =
        Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("london_intro"));
    ASSERT_NE(intro, nullptr);
    Vyk::Challenge::ActivityUtils::GenerateLocationActivityBBox(*intro, "demo_contest_start", box, locations);
    EXPECT_EQ(box.m_min.x, -30.0f);
    EXPECT_EQ(box.m_max.y, 40.0f);

    // 2.9 from the spot's centre: inside the cube of half-size 3 once the tester's own width counts.
    RideTo(12.9f, 10.0f);
    Step();
    EXPECT_EQ(signUp.GetSignUpChallenge(), Contest());
    EXPECT_EQ(signUp.GetCurrentState(), Vyk::Challenge::cChallengeSignUpManager::OverlayActive);
    EXPECT_FALSE(Contest()->GetStateGraph().IsRunning());
    RideTo(20.0f, 10.0f);
    Step();
    EXPECT_EQ(signUp.GetSignUpChallenge(), nullptr) << "leaving the spot forgets it";
    EXPECT_EQ(signUp.GetCurrentState(), Vyk::Challenge::cChallengeSignUpManager::Idle);
    button.pressed = true;
    Step();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr) << "pressed away from the spot";
    button.pressed = false;
    RideTo(12.9f, 10.0f);
    Step();
    ASSERT_EQ(signUp.GetSignUpChallenge(), Contest());

    button.pressed = true;
    Step();
    button.pressed = false;
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), Contest());
    EXPECT_EQ(ContestState(), "initial") << "entered in the step's PostUpdate";

    RideTo(-15.0f, -15.0f);
    Step(2);
    EXPECT_TRUE(Contest()->GetStateGraph().IsRunning()) << "a main challenge is not left by riding away";

    // A change to the challenge classes resets the scripts' heap; the variables survive it.
    ASSERT_TRUE(Contest()->GetStateGraph().AreVarsInLuaVM());
    Challenges().OnAttributeChangedNotify(Attrib::StringToKey("challenges"));
    EXPECT_FALSE(Contest()->GetStateGraph().AreVarsInLuaVM()) << "saved out of the heap that was reset";
    Step();
    for (int32_t score : {600, 450}) {
        cMsgSequenceComplete m(0, score, 0, 0, 3, 3, false, 0);
        Challenges().EventBroadcaster.Post(m);
        Step();
    }
    EXPECT_EQ(ContestState(), "done");

    Challenges().GameUnload();
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);
    Step();
    EXPECT_FALSE(Contest()->GetStateGraph().IsRunning());
    Challenges().ActivityManager->DeInit();
    EXPECT_EQ(ChallengeRuntime::cChallengeSystem::GetLuaStateManager()->GetNotifierCount(), 0u);
    Challenges().ActivityManager->Init(nullptr, zt::collision::AABBox(0, 0, 0, 0, 0, 0));
    EXPECT_NE(Contest(), nullptr);
}

TEST_F(ChallengeSystemTest, WithoutALocalSkaterNothingIsEntered) {
    Challenges().GameLoad();
    Step(3);
    EXPECT_EQ(Challenges().SignUpManager->GetSignUpChallenge(), nullptr);
    EXPECT_EQ(Challenges().ActivityManager->GetMainChallenge(), nullptr);
}

}  // namespace
