#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <vector>
#include <string>

#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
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
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physout/PhysOut.h"
#include "scaffold/PauseMan.h"
#include "tools/worlddata/LevelArena.h"
#include "vykchallenge/ChallengeSignUpManager.h"
#include "vykchallenge/SignUpInputHandler.h"
#include "vykgenerated/eventsys/Messages.h"
#include "ztphysics_base/collision/Volume.h"

namespace {

using corvalo::tools::worlddata::BuildLevelArena;
using corvalo::tools::worlddata::LevelArenaDesc;

namespace vault = corvalo::tools::vault;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The demo disc's challenges, with their chunks, written by our vault writer and loaded.
Attrib::Vault* LoadDemoChallenges() {
    corvalo::test::MountVaultDisc();
    const std::string dir = CORVALO_SOURCE_DIR "/tools/disc/db";
    vault::Schema schema;
    std::vector<vault::SourceCollection> sources;
    vault::VaultFiles files;
    std::string error;
    if (!vault::ParseSchema(ReadFile(CORVALO_ATTRIB_SCHEMA), schema, error) ||
        !vault::ParseSources(ReadFile(dir + "/challenges.txt"), sources, error) ||
        !vault::LoadLuaFiles(sources, dir, error) || !vault::WriteVault(schema, sources, {}, files, error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    corvalo::test::PutOnVaultDisc("system/data/db/", files);
    Vyk::AttribSys system;
    return system.LoadAttributeSystemVault("system/data/db/skater.vlt");
}

void ReleaseVault(Attrib::Vault* loaded) {
    if (!loaded) return;
    loaded->Deinitialize(false);
    loaded->Release();
}

class Button : public Vyk::Challenge::ISignUpInputHandler {
public:
    bool pressed = false;
    bool SignUpButtonPressed() override { return pressed; }
    bool EnableChallengeButtonPressed() override { return false; }
};

class ChallengeSystemTest : public assets::test::GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        static const bool volumes = (zt::collision::Volume::RegisterArenaReadCallbacks(), true);
        (void)volumes;
        mVault = LoadDemoChallenges();
        ASSERT_NE(mVault, nullptr);
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        dizov::SingletonHolder<Vyk::PauseMan>::Instance()->Clear();
        Vyk::BE::GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
        dataMan = new DataSystem::DataMan(DataSystem::DataManInitialization());
        dataMan->Ready();
        simulation.Init(dataMan, nullptr, 1.0f / 60.0f, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        ASSERT_NE(Challenges().ActivityManager, nullptr);
        Challenges().SetSignUpInputHandler(&button);
    }
    void TearDown() override {
        simulation.Purge();
        delete dataMan;
        ReleaseVault(mVault);
        GameAssetTest::TearDown();
    }
    Vyk::Challenge::VykChallengeSystem& Challenges() { return *simulation.GetChallenges(); }
    void Step(uint32_t n = 1) {
        for (uint32_t i = 0; i < n; ++i) simulation.Simulate(1.0f / 60.0f);
    }
    // Puts the local skater's deck, head and centre of mass over a point, as its physics would.
    void RideTo(float x, float z) {
        const Vyk::Actor* actor = simulation.GetSkaterManager()->GetLocal();
        ASSERT_NE(actor, nullptr);
        auto* out = const_cast<Vyk::Physics::PhysOut*>(actor->GetPhysOut());
        ASSERT_NE(out, nullptr);
        out->mSkateboardReckoning->mDeckPosition = {x, 0.1f, z};
        out->mSkeleton->mSkeletonHeadPos = {x, 1.9f, z};
        out->mSystemReckoning->mCentreOfMass = {x, 1.1f, z};
    }
    ChallengeRuntime::cActivity* Contest() {
        return Challenges().ActivityManager->GetChallenge(Attrib::StringToKey("demo_score_contest"));
    }
    std::string ContestState() {
        const ChallengeRuntime::cState* state = Contest()->GetStateGraph().GetCurrentState();
        return state ? state->GetName() : "none";
    }

    Attrib::Vault* mVault = nullptr;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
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

    LevelArenaDesc level;
    level.boxes = {{{20.0f, 0.5f, 20.0f}, {0.0f, -0.5f, 0.0f}}};
    level.instances = {{"floor", {0}}};
    level.locations = {{"freeskate_spawn_locator", {0, 0, 0}}, {"demo_contest_start", {10, 0, 10}}};
    ASSERT_NE(LoadArena(0x7001, BuildLevelArena(0x7001, level).file), nullptr);
    cMsgAssetSimRegArena registration(0x7001);
    sim.Post(registration);
    Step(2);
    ASSERT_EQ(signUp.GetSignUpOctTree().GetEntryFillIndex(), 1u) << "the location is known now";
    EXPECT_TRUE(signUp.GetMissingGlobalLocators().empty());

    // The box is the location's cube of half-size the radius (3), or 40 without one.
    zt::collision::AABBox box;
    Vyk::cLocationManager& locations = *simulation.GetLocationManager();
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
