// Camera graphs written here, on a fixture disc, run by a camera man on a still subject: which shot
// each state's choose-shot behaviour makes current, the conditions on the shared record (grind
// types, the camera type), the flags that never hold, and a graph that is not there.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dizov/XAllocator.h"
#include "duvi/CameraMan.h"
#include "duvi/DuviCore.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/Interfaces.h"
#include "duvi/ShotManager2.h"
#include "duvi/Subject.h"
#include "physout/PhysOut.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "vykgamecamera/CameraCollisionQueryServer.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykgamecamera/DropPredictor.h"
#include "vykgamecamera/GameCameraManager.h"
#include "vykgamecamera/TrajectoryPredictorServer.h"
#include "vykstatecore/Cache.h"

namespace {

using Vyk::Camera::CameraGraph;
using Vyk::Camera::GameCameraManager;
constexpr char kDisc[] = "camgraph";

[[maybe_unused]] ::testing::Environment* const gEnv =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

// Every name is a shot: only its name is set.
class NamedShots : public Duvi::IShotDatabase {
public:
    void WriteToShot(Duvi::Shot& shot, const char* name) const override { Duvi::Shot::SetName(shot.mName, name); }
    bool GetHasDatabaseChanged() const override { return false; }
    void SetHasDatabaseChanged(bool) override {}
};

class CameraGraphFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/.keep", "");
        ASSERT_TRUE(corvalo::test::MountTestDisc(kDisc));
        Vyk::Camera::RegisterCameraGraphNodes();
    }
    void SetUp() override {
        subject = core.CreateSubject(5, 7, 5);
        ASSERT_NE(subject, nullptr);
        Duvi::CameraManDescriptor d;
        d.mShotDatabase = &shots;
        d.mCollisionQueryServer = &world;
        d.mTrajectoryPredictorServer = &predictors;
        d.mParameters = &parameters;
        d.mGrindDetector = &grinds;
        d.mDropPredictor = &drops;
        man = static_cast<Duvi::CameraMan*>(core.CreateCameraMan(d));
        ASSERT_NE(man, nullptr);
        man->SetSubject(subject);
        GameCameraManager::mGlobalConditionData.mPhysOut = &physOut;
        GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType = Vyk::Camera::eLow;
    }
    void TearDown() override {
        graph.reset();
        GameCameraManager::mGlobalConditionData.mPhysOut = nullptr;
        core.DestroyCameraMan(man);
        core.DestroySubject(subject);
    }
    // The graph from this text, updated once.
    void Run(const std::string& xml) {
        static int count = 0;
        const std::string file = "script/camera/T" + std::to_string(count++) + "_cameragraph.xml";
        corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/" + file, xml);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / kDisc).string());  // the drive sees the new file
        graph = std::make_unique<CameraGraph>(&cache, nullptr, man, file.c_str());
        Step();
    }
    void Step() { graph->Update(1.0f / 60.0f); }
    const char* Shot() const { return man->GetShotManager()->mCurrentShot.mName; }

    Duvi::GameCameraParameters parameters;
    Duvi::DuviCore core;
    NamedShots shots;
    Vyk::Camera::CameraCollisionQueryServer world{nullptr};
    Vyk::Camera::TrajectoryPredictorServer predictors;
    Duvi::DropPredictor drops{&parameters, &world};
    Duvi::GrindDetector grinds{&parameters};
    Vyk::Physics::PhysOut physOut;
    StateGraph::Cache cache;
    Duvi::ISubject* subject = nullptr;
    Duvi::CameraMan* man = nullptr;
    std::unique_ptr<CameraGraph> graph;
};

TEST_F(CameraGraphFiles, ShotsNumberedOneAndThreeUseTheFirstOnly) {
    Run(R"(<state name="Root"><state name="Only"><behaviour name="CameraChooseShot" shot1="First" shot3="third"/></state></state>)");
    ASSERT_TRUE(graph->HasStates());
    EXPECT_STREQ(Shot(), "First");
    EXPECT_EQ(man->GetShotManager()->mNumShotChoices, 1u);
}

TEST_F(CameraGraphFiles, AStateNamingTwelveShotsOffersTen) {
    std::string shotsAttr;
    for (int i = 1; i <= 12; ++i) shotsAttr += " shot" + std::to_string(i) + "=\"s" + std::to_string(i) + "\"";
    Run("<state name=\"Root\"><state name=\"Many\"><behaviour name=\"CameraChooseShot\"" + shotsAttr + "/></state></state>");
    EXPECT_EQ(man->GetShotManager()->mNumShotChoices, 10u);
    EXPECT_STREQ(Shot(), "s1");
}

TEST_F(CameraGraphFiles, TheCameraTypeHoldsOnlyForTheHighCamera) {
    Run(R"(<state name="Root">
  <state name="High"><expression><condition name="IsCameraTypeActive" type="1" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="high"/></state>
  <state name="Low"><behaviour name="CameraChooseShot" shot1="low"/></state>
</state>)");
    EXPECT_STREQ(Shot(), "low");
    GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType = Vyk::Camera::eHigh;
    Step();
    EXPECT_STREQ(Shot(), "high");
    GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType = Vyk::Camera::eLow;
    Step();
    EXPECT_STREQ(Shot(), "low");
}

// A state whose first shot is current already (in another case) keeps the shot and its transition.
TEST_F(CameraGraphFiles, EnteringAStateWithTheCurrentShotKeepsItsTransition) {
    Run(R"(<state name="Root">
  <state name="High"><expression><condition name="IsCameraTypeActive" type="1" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="Same"/></state>
  <state name="Low"><behaviour name="CameraChooseShot" shot1="same"/></state>
</state>)");
    EXPECT_STREQ(Shot(), "same");
    Duvi::ShotManager2& shots = *man->mShotManager;
    shots.mTimeSinceTransition = 0.25f;
    GameCameraManager::mGlobalConditionData.mCurrentCameraSettings.mCurrentCameraType = Vyk::Camera::eHigh;
    Step();
    EXPECT_STREQ(graph->GetCurrentStateName(), "High");
    EXPECT_STREQ(Shot(), "same");
    EXPECT_EQ(shots.mTimeSinceTransition, 0.25f) << "the transition runs on";
}

// As the game has them: "5-O" is the 50-50 test, nose and tail slide are both any tip slide.
TEST_F(CameraGraphFiles, GrindTypesAsGraphsRelyOnThem) {
    Run(R"(<state name="Root">
  <state name="FiveO"><expression><condition name="IsGrindType5O" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="fiveo"/></state>
  <state name="Tail"><expression><condition name="IsTailslide" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="tail"/></state>
  <state name="Board"><expression><condition name="IsGrindTypeBoardslide" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="board"/></state>
  <state name="Other"><behaviour name="CameraChooseShot" shot1="other"/></state>
</state>)");
    EXPECT_STREQ(Shot(), "other");
    struct Case {
        Vyk::Physics::eGrindType type;
        const char* shot;
    } cases[] = {{Vyk::Physics::GRIND_TYPE_5050, "fiveo"}, {Vyk::Physics::GRIND_TYPE_TIPSLIDE, "tail"},
                 {Vyk::Physics::GRIND_TYPE_BOARDSLIDE, "board"}, {Vyk::Physics::GRIND_TYPE_5_O, "other"}};
    for (const Case& c : cases) {
        physOut.mGrinds->mGrindType = c.type;
        Step();
        EXPECT_STREQ(Shot(), c.shot) << c.type;
    }
}

TEST_F(CameraGraphFiles, FlagsThatNeverHoldLoadAndNeverFire) {
    Run(R"(<state name="Root">
  <state name="A"><expression><condition name="SkaterIsBeingChased" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="never"/></state>
  <state name="B"><expression><condition name="IsInVolume" volume="RoofTop" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="never"/></state>
  <state name="C"><expression><condition name="IsOffboard" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="never"/></state>
  <state name="D"><expression><condition name="SkaterIsSkitching" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="never"/></state>
  <state name="E"><expression><condition name="SkaterIsMovingObject" mask="always"/></expression>
    <behaviour name="CameraChooseShot" shot1="never"/></state>
  <state name="Fallback"><behaviour name="CameraChooseShot" shot1="fallback"/></state>
</state>)");
    ASSERT_TRUE(graph->HasStates());
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_STREQ(Shot(), "fallback");
    EXPECT_STREQ(graph->GetCurrentStateName(), "Fallback");
}

TEST_F(CameraGraphFiles, AMissingGraphLeavesTheDefaultShot) {
    graph = std::make_unique<CameraGraph>(&cache, nullptr, man, "script/camera/Nothing_cameragraph.xml");
    Step();
    EXPECT_FALSE(graph->HasStates());
    EXPECT_STREQ(Shot(), "");
}

}  // namespace
