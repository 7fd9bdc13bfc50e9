// The skater manager's start-up and a skater's animation over the demo disc as corvalo-tool
// mkdisc builds it: the shared animation facts are measured from its "Skater" playback data, and
// a spawned skater animates from the same data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Vault.h"
#include "RawDiscretize/RawDiscretize.h"
#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/ChannelAnimatable.h"
#include "Zadivo/NodeSupport.h"
#include "Zadivo/PlaybackData.h"
#include "ZadivoFormat/DataBase.h"
#include "code/entity/Actor.h"
#include "code/entity/SkaterManager.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/sim/Simulation.h"
#include "code/sim/provideables/SkaterProvideable.h"
#include "code/sim/tests/DemoMinute.h"
#include "code/sim/tests/PhysicalStandIn.h"
#include "code/sim/tests/RecordReader.h"
#include "code/sim/world/SimWorld.h"
#include "physlowlevel/Jungle.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "vykstatecore/HierarchicalController.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "dataman/DataMan.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "physdata/AnimOutPhysIn.h"
#include "physout/PhysOut.h"
#include "physskater/PhysicalPlayerHiLOD.h"
#include "physskeleton/Skeleton.h"
#include "physskeleton/SkeletonBody.h"
#include "tools/abin/SkaterRig.h"
#include "phystypes/IPhysical.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PauseMan.h"
#include "skater/PlayAnimation.h"
#include "skater/SkaterAnim.h"
#include "skater/CrouchingBehaviours.h"
#include "skater/GestureBehaviours.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterNames.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykactiongraph/IActionGraphInputListener.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/attribsys/TypeHandlers.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using Vyk::Skater::PushAttributes;

class SkaterStart : public assets::test::GameAssetTest {
protected:
    static void SetUpTestSuite() {
        assets::test::StartOnce();  // console memory first
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        ASSERT_NE(dizov::FileLoaderHolder::Create(dizov::kMemCategory_System), nullptr);
    }
    static void TearDownTestSuite() {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
    void SetUp() override {
        GameAssetTest::SetUp();
        platform::dvd::SetDiscRoot(std::filesystem::path(CORVALO_DEMO_DISC).string());
        dizov::SingletonHolder<Vyk::BE::BackEndManager>::Instance();
        Vyk::BE::BackEndManager::Initialize();
        dizov::SingletonHolder<Vyk::PauseMan>::Instance()->Clear();
        dataMan = new DataSystem::DataMan(DataSystem::DataManInitialization());
        dataMan->Ready();
        simulation.Init(dataMan, &playback, 1.0f / 60.0f, &sim, &pres, manager);
        ASSERT_TRUE(simulation.IsInitialised());
        // The disc's rig gives the controller a body; these tests write the physics' output
        // themselves, so their skaters go without one unless a test says otherwise.
        simulation.GetSkaterManager()->mPhysicsMaker = &bodyless;
    }
    void TearDown() override {
        simulation.Purge();
        delete dataMan;
        Zadivo::DataBaseManager::Destroy();
        GameAssetTest::TearDown();
    }

    Zadivo::PlaybackDataManager playback;
    Vyk::Test::BodylessPhysicsMaker bodyless;
    DataSystem::DataMan* dataMan = nullptr;
    Vyk::Simulation simulation;
};

// Begin speeds, end speeds and frames of the four cycles as tools/disc/anim/GameplayVBR.xml gives
// them (30 frames a second), and what follows from them.
struct Cycles {
    float begin[4], end[4], frames[4];
};

void ExpectPushAttributes(const PushAttributes& p, const Cycles& c, const char* which) {
    const float length[4] = {p.mLength_lsp_hst, p.mLength_hsp_hst, p.mLength_lsp_lst, p.mLength_hsp_lst};
    const float begin[4] = {p.mVel_b_lsp_hst, p.mVel_b_hsp_hst, p.mVel_b_lsp_lst, p.mVel_b_hsp_lst};
    const float end[4] = {p.mVel_e_lsp_hst, p.mVel_e_hsp_hst, p.mVel_e_lsp_lst, p.mVel_e_hsp_lst};
    float bMin = c.begin[0], bMax = c.begin[0], dMin = c.end[0] - c.begin[0], dMax = dMin;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(length[i], (c.frames[i] - 1.0f) / 30.0f, 1e-5f) << which << " cycle " << i;
        EXPECT_FLOAT_EQ(begin[i], c.begin[i]) << which << " cycle " << i;
        EXPECT_FLOAT_EQ(end[i], c.end[i]) << which << " cycle " << i;
        bMin = std::min(bMin, c.begin[i]), bMax = std::max(bMax, c.begin[i]);
        dMin = std::min(dMin, c.end[i] - c.begin[i]), dMax = std::max(dMax, c.end[i] - c.begin[i]);
    }
    EXPECT_FLOAT_EQ(p.mVel_b_min, bMin) << which;
    EXPECT_FLOAT_EQ(p.mVel_b_max, bMax) << which;
    EXPECT_NEAR(p.mDv_min, dMin, 1e-6f) << which;
    EXPECT_NEAR(p.mDv_max, dMax, 1e-6f) << which;
}

TEST_F(SkaterStart, InitMeasuresTheSharedDataFromSkater) {
    ASSERT_NE(playback.GetPlaybackData(Util::FastString<36>("Skater"), 0), nullptr);
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    // Again, directly: the manager measures afresh and records itself for the library.
    skaters.Purge();
    EXPECT_EQ(Vyk::Skater::GetSkaterAnimShared(), nullptr);
    skaters.Init();
    EXPECT_EQ(Vyk::Skater::GetSkaterAnimShared(), &skaters.GetSkaterAnimShared());
    const Vyk::Skater::SkaterAnimShared& shared = skaters.GetSkaterAnimShared();
    ExpectPushAttributes(shared.GetRegularPushAttributes(), {{1, 3, 1, 3}, {2.5f, 4, 1.5f, 3.25f}, {30, 24, 36, 27}},
                         "regular");
    ExpectPushAttributes(shared.GetMongoPushAttributes(),
                         {{0.8f, 2.6f, 0.8f, 2.6f}, {2.2f, 3.5f, 1.2f, 2.8f}, {33, 27, 39, 30}}, "mongo");
    // Nine recoveries, seven of them with a twin across the seam.
    EXPECT_EQ(shared.GetWipeoutRecoverGraph().size(), 16u);
    struct Query {
        float lean, twist;
        const char* anim;
    };
    const Query queries[] = {
        {1.3f, 0.0f, "W_RECOVERY_ONFRONT_N_0_N"},
        {-1.5f, -3.1f, "W_RECOVERY_ONBACKSPRAWL_N_0_N"},  // its twist 3 seen from the other side
        {0.1f, -1.5f, "W_RECOVERY_ONRIGHT_N_0_N"},
    };
    for (const Query& q : queries)
        EXPECT_EQ(shared.GetWipeoutRecoverAnim(q.lean, q.twist), Util::FastString<36>(q.anim)) << q.anim;
}

TEST_F(SkaterStart, ASpawnedSkaterAnimatesFromTheDisc) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    // A stand-in physics: the controller's skeleton would present its own pose in the record.
    Vyk::Test::RecordingPhysicsMaker physicals;
    skaters.mPhysicsMaker = &physicals;
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Vyk::Actor* actor = skaters.GetActor(0);
    ASSERT_NE(actor, nullptr);
    Vyk::Skater::SkaterAnim* anim = actor->GetSkaterAnim();
    ASSERT_NE(anim, nullptr);
    ASSERT_TRUE(anim->IsInitialized());
    EXPECT_NE(anim->GetBindPoseHeader(), nullptr);
    EXPECT_NE(anim->GetBoardBackwardsPose(), nullptr);
    EXPECT_NE(anim->GetBoardBackwardsIkPose(), nullptr);
    const int32_t bones = anim->GetNbBones();
    ASSERT_GT(bones, 0);
    ASSERT_NE(actor->GetAnimOutPhysIn(), nullptr);
    EXPECT_EQ(actor->GetAnimOutPhysIn()->mSize, bones);

    ASSERT_TRUE(anim->PlayAnim(Util::FastString<36>("push"), 1.0f, 0.0f));
    for (int i = 0; i < 3; ++i) simulation.Simulate(1.0f / 60.0f);
    // The evaluated pose reached the physics record bone for bone.
    const Vyk::Physics::AnimOutPhysIn& record = *actor->GetAnimOutPhysIn();
    bool moved = false;
    for (int32_t b = 0; b < bones; ++b) {
        EXPECT_EQ(record.poseBuffer[b].wAxis.y, anim->GetPoseBuffer().Get()[b].wAxis.y) << b;
        moved = moved || record.poseBuffer[b].wAxis.y != 0.0f;
    }
    EXPECT_TRUE(moved);
    skaters.Reset();
}

// The actor hands its physics the world's island and the rig of the "Skater" playback data: its
// hierarchy, the "phys_Tpose" chunk with the bytes readable from it, and "rig_Tpose" evaluated to
// model-space matrices by the animation.
TEST_F(SkaterStart, TheSkaterHandsItsPhysicsTheWorldAndTheDiscsRig) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    Vyk::Test::RecordingPhysicsMaker physicals;
    skaters.mPhysicsMaker = &physicals;
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    const Vyk::Actor& actor = *skaters.GetActor(0);
    ASSERT_EQ(physicals.made.size(), 1u);
    const Vyk::Physics::Init_IPhysical& init = physicals.made[0]->init;
    const Zadivo::PlaybackData& data = *playback.GetPlaybackData(Util::FastString<36>("Skater"), 0);
    EXPECT_EQ(init.mPhysicsData.mIsland, simulation.GetSimWorld()->GetIsland());
    EXPECT_NE(init.mPhysicsData.mIsland, nullptr);
    EXPECT_EQ(init.mAnimPhysicsData.mHierarchy, data.mHir);
    uint32_t readable = 0;
    EXPECT_EQ(init.mAnimPhysicsData.mPhysicsParams, data.GetPhysicsParam(Util::FastString<36>("phys_Tpose"), readable));
    EXPECT_NE(init.mAnimPhysicsData.mPhysicsParams, nullptr);
    EXPECT_EQ(init.mAnimPhysicsData.mPhysicsParamsSize, readable);
    EXPECT_GE(readable, sizeof(Zadivo::PhysicsParamData_) + 24 * sizeof(Zadivo::PhysicsParamBoneData_))
        << "the ragdoll's 24 records";
    EXPECT_EQ(uint32_t(data.mHir->mNbBones), uint32_t(corvalo::tools::abin::MakeSkaterRig().hierarchy.parents.size()))
        << "the skater rig's skeleton";
    const zt::math::fpu::Matrix44AffineTemplate<float>* bind = init.mAnimPhysicsData.mBindPose;
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind, actor.GetSkaterAnim()->GetBindPoseMatrices());
    // "rig_Tpose": the rig's T-pose, model space as the rig writer places it.
    const corvalo::tools::abin::SkaterRig rig = corvalo::tools::abin::MakeSkaterRig();
    for (size_t b = 0; b < rig.bindPose.size(); ++b) {
        SCOPED_TRACE(rig.hierarchy.boneNames[b]);
        EXPECT_NEAR(bind[b].wAxis.x, rig.bindPose[b][9], 2e-3f);
        EXPECT_NEAR(bind[b].wAxis.y, rig.bindPose[b][10], 2e-3f);
        EXPECT_NEAR(bind[b].wAxis.z, rig.bindPose[b][11], 2e-3f);
    }
    skaters.Reset();
}

// Without the maker the controller takes that rig, which the skeleton accepts: the skater gets its
// board and ragdoll in the sim world, standing on its wheels over the spawn.
TEST_F(SkaterStart, TheDiscsRigGivesTheControllerItsBody) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    skaters.mPhysicsMaker = nullptr;
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    const auto* controller = dynamic_cast<const Vyk::Physics::PhysicalPlayerHiLOD*>(skaters.GetActor(0)->GetPhysical());
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->HasBody());
    ASSERT_NE(controller->GetSkeleton(), nullptr);
    EXPECT_NE(controller->GetSkeleton()->GetSkeletonBody(), nullptr) << "the ragdoll";
    simulation.Simulate(1.0f / 60.0f);
    EXPECT_GT(skaters.GetActor(0)->GetPosition().y, 0.0f) << "on its wheels over the spawn";
    skaters.Reset();
}

// The demo disc's motion graph runs on the spawned skater: whichever state the physics puts it in,
// the animation started is the one the graph names there, found in the demo database rather than
// the fallback.
TEST_F(SkaterStart, TheDemoMotionGraphStartsItsOwnAnimations) {
    const std::pair<const char*, const char*> played[] = {
        {"OnBoard.Bail", "bail"}, {"OnBoard.Grind.FiftyFifty", "grind"},
        {"OnBoard.Air.Flying", "air"},              {"OnBoard.Riding.Rolling", "turn"}};
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Vyk::Actor* actor = skaters.GetActor(0);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->GetMotionGraph(), nullptr);
    for (int step = 0; step < 3; ++step) {
        simulation.Simulate(1.0f / 60.0f);
        const StateGraph::State* leaf = actor->GetMotionGraph()->GetController()->GetCurrentState();
        ASSERT_NE(leaf, nullptr) << step;
        const auto* row = std::find_if(std::begin(played), std::end(played),
                                       [&](const auto& p) { return std::strcmp(p.first, leaf->GetPath()) == 0; });
        ASSERT_NE(row, std::end(played)) << leaf->GetPath();
        EXPECT_EQ(actor->GetSkaterAnim()->GetBaseAnimName(), Util::FastString<36>(row->second)) << leaf->GetPath();
    }
}

// The demo disc's own tuning, loaded as the boot loads it, for the tests that run behaviours on it.
class DemoTuning {
public:
    DemoTuning() {
        Attrib::InstallTypeHandlers();
        mVault = mSystem.LoadAttributeSystemVault(Vyk::kAttribVaultPath);
        if (mVault) dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance();
    }
    ~DemoTuning() {
        if (!mVault) return;
        dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
        mVault->Deinitialize(false);
        mVault->Release();
    }
    const Vyk::GlobalAttributeCollection* Get() const {
        return mVault ? dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Get() : nullptr;
    }

private:
    Vyk::AttribSys mSystem;
    Attrib::Vault* mVault = nullptr;
};

TEST_F(SkaterStart, TheDemoLocomotionTuningDividesByPositiveNumbers) {
    DemoTuning tuning;
    const Vyk::GlobalAttributeCollection* g = tuning.Get();
    ASSERT_NE(g, nullptr);
    // Every graph a behaviour divides by, at its points, and every divisor.
    const auto graphAbove0 = [](const Attrib::Gen::Curve8& c) {
        for (int i = 0; i < 8; ++i)
            if (!(float(c.mY[i]) > 0.0f)) return false;
        return true;
    };
    EXPECT_TRUE(graphAbove0(g->anim_motion_pushing->push_max_hold_curve()));
    EXPECT_TRUE(graphAbove0(g->anim_motion_pushing->push_speed_ramp_curve()));
    EXPECT_TRUE(graphAbove0(g->anim_motion_pushing->push_strength_ramp_curve()));
    const std::pair<const char*, float> divisors[] = {
        {"absorption", float(g->anim_motion_crouching->crouch_absorption_divisor())},
        {"ground", float(g->anim_motion_crouching->crouch_ground_divisor())},
        {"pumping", float(g->anim_motion_anim_pump->anim_pump_divisor())},
        {"distance range", float(g->anim_motion_crouching->crouch_highest_curve().mY[7]) -
                               float(g->anim_motion_crouching->crouch_lowest_distance())},
    };
    for (const auto& [what, value] : divisors) EXPECT_GT(value, 0.0f) << what;
    // The push cycles' ranges the out factor divides by.
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    for (const PushAttributes* p : {&skaters.GetSkaterAnimShared().GetRegularPushAttributes(),
                                    &skaters.GetSkaterAnimShared().GetMongoPushAttributes()}) {
        EXPECT_GT(p->mVel_b_max - (p->mVel_b_min + p->mDv_min), 0.0f);
        EXPECT_GT(p->mDv_max - p->mDv_min, 0.0f);
        EXPECT_GT(p->mLength_lsp_hst * p->mLength_hsp_hst * p->mLength_lsp_lst * p->mLength_hsp_lst, 0.0f);
    }
}

// A demo-disc skater through the skater manager's steps, with scripted input (the action-graph
// intents the input listener would add) and a scripted physics record: a held "Crouch" reaches
// the motion graph through the demo action graph and moves the riding state's crouch within its
// speed limit, a rising pumping acceleration starts "PUMP0" and raises its influence, and a quick
// push of the stick while crouched makes the skater pump. The table holds, step by step, what the
// motion graph handed to the physics.
TEST_F(SkaterStart, RidingCrouchesAndPumpsThroughTheDemoGraphs) {
    DemoTuning tuning;
    ASSERT_NE(tuning.Get(), nullptr);
    platform::dvd::SetDiscRoot(std::filesystem::path(CORVALO_DEMO_DISC).string());
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Vyk::Actor* actor = skaters.GetActor(0);
    ASSERT_NE(actor, nullptr);
    Vyk::Physics::PhysOut& out = *actor->GetPhysical()->GetPhysOut();
    const float limit = float(tuning.Get()->anim_motion_crouching->crouch_speed_limit());
    const Util::FastString<36> pump0("PUMP0"), crouchIntent("Crouch");

    const auto& names = corvalo::tools::abin::MakeSkaterRig().hierarchy.boneNames;
    const size_t hips = size_t(std::find(names.begin(), names.end(), "Hips") - names.begin());
    ASSERT_LT(hips, names.size());
    std::vector<std::string> table;
    float lastCrouch = -1.0f, lastInfluence = 0.0f, crouchAtRest = 0.0f, crouchHeld = 0.0f;
    float hipsAtRest = 0.0f, hipsLowest = 1e9f;  // the hips' height in the animated local pose
    int firstPump = -1;
    for (int step = 0; step < 60; ++step) {
        actor->GenerateActionGraphIntents();
        Vyk::Intents& input = actor->GetActionGraph()->GetActionGraphIntents();
        if (step >= 10 && step < 40) input[crouchIntent] = 1.0f;
        input[Vyk::Intents::Name("AutoPumpAngle")] = 0.0f;
        input[Vyk::Intents::Name("AutoPumpMag")] = step == 40 ? 0.8f : 0.0f;
        out.mFiltered->mFilteredPhysicsState = Vyk::Physics::FILTERED_PHYSICS_STATE_GROUND;
        out.mSkateboardMotion->mSkateboardZSpeed = out.mSkateboardMotion->mSkateboardSurfaceSpeed = 3.0f;
        out.mSkateboardMotion->mPumpPotential = 1.0f;
        out.mAnimation->mCentreOfMassToDeck = 0.97f;
        out.mGround->mPumpingAcceleration = step < 20 ? 0.0f : std::min(4.0f, 0.25f * float(step - 19));
        actor->SetUpAnimation(1.0f / 60.0f);
        actor->DispatchBodyAnim(1.0f / 60.0f);  // the pose, synchronised before the physics' step
        skaters.UpdatePhysics(~0u);

        const StateGraph::HierarchicalController& mg = *actor->GetMotionGraph()->GetController();
        ASSERT_STREQ(mg.GetCurrentState()->GetPath(), "OnBoard.Riding.Rolling") << step;
        float crouch = -1.0f;
        for (uint32_t i = 0; i < mg.GetBehaviourCount(); ++i)
            if (std::strcmp(mg.GetBehaviour(i)->GetName(), "Crouching") == 0)
                crouch = static_cast<const Vyk::Behaviours::Crouching::Data*>(mg.GetInstance(i))->mLastCrouch;
        ASSERT_GE(crouch, 0.0f) << "the riding state crouches";
        float mgCrouch = -1.0f;
        EXPECT_EQ(actor->GetMotionGraph()->GetMotionGraphIntents().HasIntent(crouchIntent, mgCrouch), step >= 10 && step < 40)
            << step;
        if (step >= 10 && step < 40) {
            EXPECT_EQ(mgCrouch, 1.0f) << step;
        }
        if (lastCrouch >= 0.0f) {
            EXPECT_LE(std::fabs(crouch - lastCrouch), limit + 1e-6f) << step;
        }
        if (step == 9) crouchAtRest = crouch;
        if (step == 39) crouchHeld = crouch;
        lastCrouch = crouch;

        Vyk::Skater::SkaterAnim& anim = *actor->GetSkaterAnim();
        ASSERT_LT(int32_t(hips), anim.GetNbBones());
        const float hipsY = anim.GetLocalPoseBuffer().Get()[hips].wAxis.y;
        if (step == 9) hipsAtRest = hipsY;
        if (step >= 10 && step < 40) hipsLowest = std::min(hipsLowest, hipsY);
        float influence = 0.0f;
        const bool pumping = anim.HasChannel(pump0) && anim.GetChannelInfluence(pump0, influence);
        if (pumping && firstPump < 0) firstPump = step;
        if (pumping && step <= 35) {
            EXPECT_GE(influence, lastInfluence) << step;  // while the pumping rises
        }
        if (pumping) lastInfluence = influence;

        std::string handed;
        for (const Zadivo::Attribute& a : actor->GetAnimOutPhysIn()->attributes) {
            char name[31] = {};
            a.mName.ToUpperString(name);
            handed += std::string(handed.empty() ? "" : " ") + name + "=" + std::to_string(a.GetFloat()).substr(0, 5);
        }
        table.push_back(std::to_string(step) + ": " + (handed.empty() ? "-" : handed));
    }
    EXPECT_GT(crouchHeld, crouchAtRest + 0.5f) << "the held crouch moved the crouch";
    EXPECT_LT(lastCrouch, crouchHeld) << "and it relaxes once let go";
    // The pump's layer, once it rises, plays over the crouch.
    EXPECT_LT(hipsLowest, hipsAtRest - 0.05f) << "the turn blend's crouch clip takes the hips down";
    EXPECT_GT(firstPump, 20);
    EXPECT_LT(firstPump, 40);
    EXPECT_GT(lastInfluence, 0.5f);
    std::vector<std::string> expected;
    // The riding turn blend's clips carry the turn, none asked for here.
    for (int step = 0; step < 60; ++step)
        expected.push_back(std::to_string(step) + (step == 40 ? ": NEWAUTOPUMP=1.000" : ":") + " TURN=0.000 RAWTURN=0.000");
    EXPECT_EQ(table, expected);
}

// Every bone's local matrix is a rotation: finite axes of unit length. A zero rotation anywhere in
// the tree (a pose the fetcher cannot decode leaves its buffer as it was) shows here as axes of
// length 0 in a plain play, and as NaN once two such poses are blended.
::testing::AssertionResult LocalPoseIsRotations(Vyk::Skater::SkaterAnim& anim) {
    for (int32_t b = 0; b < anim.GetNbBones(); ++b) {
        const auto& m = anim.GetLocalPoseBuffer().Get()[b];
        for (const auto& axis : {m.xAxis, m.yAxis, m.zAxis}) {
            const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
            if (!(std::fabs(length - 1.0f) < 1e-3f))
                return ::testing::AssertionFailure() << "bone " << b << " axis length " << length;
        }
    }
    return ::testing::AssertionSuccess();
}

// Plays, then 0.2 s blends, between the demo clips (every pair): the bind pose added back onto each
// clip is decoded with the database's own codec, so every pose is made of rotations.
TEST_F(SkaterStart, DemoClipsPlayAndBlendAsRotations) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Vyk::Skater::SkaterAnim& anim = *skaters.GetActor(0)->GetSkaterAnim();
    const char* const clips[] = {"idle",  "push", "ollie",       "grind",       "W_RECOVERY_ONFRONT_N_0_N", "KeepDefaultAnim",
                                 "crouch", "land", "grind_ollie", "wipeout", "bail"};
    for (const char* from : clips) {
        for (const char* to : clips) {
            ASSERT_TRUE(anim.PlayAnim(Util::FastString<36>(from), 1.0f, 0.0f));
            simulation.Simulate(1.0f / 60.0f);
            EXPECT_TRUE(LocalPoseIsRotations(anim)) << "playing " << from;
            ASSERT_TRUE(anim.TransitionBlendAnim(Util::FastString<36>(to), 0.2f, 1.0f, 0.0f, false, Zadivo::OVER));
            for (int step = 0; step < 3; ++step) {
                simulation.Simulate(1.0f / 60.0f);
                EXPECT_TRUE(anim.Transitioning());
                EXPECT_TRUE(LocalPoseIsRotations(anim)) << from << " to " << to << ", step " << step;
            }
        }
    }
}

// Input as a script gives it: the action-graph intents of the step to come.
class ScriptedInput : public Vyk::Skater::IActionGraphInputListener {
public:
    void Clear() override { mNext.clear(); }
    void Fill(Vyk::Intents& intents) override {
        for (const auto& [name, value] : mNext) intents[Vyk::Intents::Name(name.c_str())] = value;
    }
    void ReceiveInputEventMsg(const cMsgInputEvent&) override {}
    void ReceivePatternMsg(const cMsgInputPattern&) override {}
    void ReceivePatternHeldMsg(const cMsgInputPatternHeld&) override {}

    std::vector<std::pair<std::string, float>> mNext;
};

// One stretch of steps of the road: what the physics reports and which gesture the input
// recognises in each of them, and the line every step of it shows.
struct Stretch {
    int first, last;
    Vyk::Physics::eFilteredPhysicsState physics;
    const char* gesture;  // the action-graph intent the input makes (value 1), or null
    const char* line;     // "<motion-graph leaf> | <motion-graph intents> | <animation started>"
};

template <int N> std::string Upper(const Util::FastString<N>& name) {
    char text[N + 1] = {};
    name.ToUpperString(text);
    return text;
}

// The whole road of a gesture trick through the skater manager's step on the demo disc: the
// scripted input fills the action-graph intents, the action graph turns the gesture into trick
// intents for the motion graph, whose states, chosen from what the scripted physics reports,
// start their animations. Each step's line gives the motion graph's leaf, its intents and the
// animation started in that step ("-" for none).
std::vector<std::string> RideTheRoad(Vyk::Simulation& simulation, const std::vector<Stretch>& road, bool mirrored) {
    std::vector<std::string> lines;
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    if (!skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})) return lines;
    Vyk::Actor& actor = *skaters.GetActor(0);
    if (mirrored) actor.GetSkaterAnim()->ResetToRelativeStance(Vyk::Skater::SWITCH);
    ScriptedInput input;
    actor.SetInputListener(&input);
    Vyk::Physics::PhysOut& physics = *actor.GetPhysical()->GetPhysOut();
    Util::FastString<36> playing;
    for (const Stretch& s : road) {
        for (int step = s.first; step <= s.last; ++step) {
            // What the physics reported at the end of the step before.
            physics.mFiltered->mFilteredPhysicsState = s.physics;
            physics.mFiltered->mIsGrinding = s.physics == Vyk::Physics::FILTERED_PHYSICS_STATE_GRIND;
            input.mNext.clear();
            if (s.gesture) input.mNext.emplace_back(s.gesture, 1.0f);
            simulation.Simulate(1.0f / 60.0f);
            const StateGraph::State* leaf = actor.GetMotionGraph()->GetController()->GetCurrentState();
            std::string intents;
            const Vyk::Intents& mg = actor.GetMotionGraph()->GetMotionGraphIntents();
            for (uint32_t i = 0; i < mg.Size(); ++i) intents += (intents.empty() ? "" : " ") + Upper(mg.GetName(i));
            const Util::FastString<36>& now = actor.GetSkaterAnim()->GetBaseAnimName();
            const std::string started = now == playing ? "-" : Upper(now);
            playing = now;
            lines.push_back(std::to_string(step) + " " + (leaf ? leaf->GetPath() : "-") + " | " +
                            (intents.empty() ? "-" : intents) + " | " + started);
        }
    }
    actor.SetInputListener(nullptr);
    return lines;
}

std::vector<std::string> Expected(const std::vector<Stretch>& road) {
    std::vector<std::string> lines;
    for (const Stretch& s : road)
        for (int step = s.first; step <= s.last; ++step) lines.push_back(std::to_string(step) + " " + s.line);
    return lines;
}

// One line a step, so that a failure shows the steps that differ.
std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

TEST_F(SkaterStart, AGestureTricksRoadThroughTheSkaterManager) {
    using enum Vyk::Physics::eFilteredPhysicsState;
    for (const bool mirrored : {false, true}) {
        const std::string trick = mirrored ? "HEELFLIP" : "KICKFLIP", state = mirrored ? "Heelflip" : "Kickflip";
        const std::string ground = "OnBoard.Riding.Rolling | " + trick + " | -",
                          groundHeld = "OnBoard.Riding.Rolling | " + trick + "HOLD | -";
        const std::string first = "OnBoard.Air." + state + ".Flip | " + trick + " | " + trick,
                          heldFirst = "OnBoard.Air." + state + ".Held | " + trick + "HOLD | " + trick + "_HOLD",
                          held = "OnBoard.Air." + state + ".Held | " + trick + "HOLD | -";
        const std::vector<Stretch> road = {
            {0, 0, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Riding.Rolling | - | TURN"},
            {1, 29, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Riding.Rolling | - | -"},
            // On the ground the gesture is read in the "Tail" group first: the flip trick's intent,
            // which no ground state of the demo graph takes up.
            {30, 30, FILTERED_PHYSICS_STATE_GROUND, "kickflip", ground.c_str()},
            {31, 31, FILTERED_PHYSICS_STATE_GROUND, "kickflip", groundHeld.c_str()},
            {32, 32, FILTERED_PHYSICS_STATE_AIR, nullptr, "OnBoard.Air.Flying | - | AIR"},
            {33, 39, FILTERED_PHYSICS_STATE_AIR, nullptr, "OnBoard.Air.Flying | - | -"},
            {40, 40, FILTERED_PHYSICS_STATE_AIR, "kickflip", first.c_str()},
            {41, 41, FILTERED_PHYSICS_STATE_AIR, "kickflip", heldFirst.c_str()},
            {42, 44, FILTERED_PHYSICS_STATE_AIR, "kickflip", held.c_str()},
            // The gesture gone, the trick state still holds the trick until the landing leaves it.
            {45, 47, FILTERED_PHYSICS_STATE_AIR, nullptr, held.c_str()},
            {48, 48, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Landing.Clean | - | LAND"},
            {49, 50, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Landing.Clean | - | -"},
            // A rail cuts the landing short.
            {51, 51, FILTERED_PHYSICS_STATE_GRIND, nullptr, "OnBoard.Grind.FiftyFifty | - | GRIND"},
            {52, 53, FILTERED_PHYSICS_STATE_GRIND, nullptr, "OnBoard.Grind.FiftyFifty | - | -"},
            {54, 54, FILTERED_PHYSICS_STATE_WIPEOUT, nullptr, "OnBoard.Bail | - | BAIL"},
            {55, 56, FILTERED_PHYSICS_STATE_WIPEOUT, nullptr, "OnBoard.Bail | - | -"},
            // Back on the ground: the get-up nearest the ragdoll's pose, here upright and untwisted.
            {57, 57, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.GetUp | - | W_RECOVERY_ONBACKFACE_N_0_N"},
            {58, 59, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.GetUp | - | -"},
        };
        EXPECT_EQ(Lines(RideTheRoad(simulation, road, mirrored)), Lines(Expected(road))) << (mirrored ? "mirrored" : "natural");
        simulation.GetSkaterManager()->Reset();
    }
}

// A front flip signalled on the ground just before the take-off reaches the motion graph for as long
// as both of the demo vault's windows are open: the flip's 0.25 s since the signal, and the first
// 0.4 s of the air time.
TEST_F(SkaterStart, ABodyFlipKeepsToTheDemoTuningsWindows) {
    using enum Vyk::Physics::eFilteredPhysicsState;
    // The disc's tuning, as the boot loads it.
    Attrib::InstallTypeHandlers();
    Attrib::Database::GetExportPolicies();
    dizov::SingletonHolder<Vyk::Internal::GarbageCollector>::Instance();
    Attrib::Vault* vault = Vyk::AttribSys().LoadAttributeSystemVault(Vyk::kAttribVaultPath);
    ASSERT_NE(vault, nullptr);
    ASSERT_NE(dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Instance(), nullptr);
    const std::vector<Stretch> road = {
        {0, 0, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Riding.Rolling | - | TURN"},
        {1, 9, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Riding.Rolling | - | -"},
        {10, 10, FILTERED_PHYSICS_STATE_GROUND, "FrontFlip", "OnBoard.Riding.Rolling | - | -"},  // not in the air yet
        {11, 11, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Riding.Rolling | - | -"},
        {12, 12, FILTERED_PHYSICS_STATE_AIR, nullptr, "OnBoard.Air.Flying | FRONTFLIP | AIR"},
        {13, 24, FILTERED_PHYSICS_STATE_AIR, nullptr, "OnBoard.Air.Flying | FRONTFLIP | -"},
        {25, 40, FILTERED_PHYSICS_STATE_AIR, nullptr, "OnBoard.Air.Flying | - | -"},  // 0.25 s since the signal
        // A flip signalled late in the air time: the take-off window has closed.
        {41, 41, FILTERED_PHYSICS_STATE_AIR, "FrontFlip", "OnBoard.Air.Flying | - | -"},
        {42, 42, FILTERED_PHYSICS_STATE_GROUND, nullptr, "OnBoard.Landing.Clean | - | LAND"},
    };
    EXPECT_EQ(Lines(RideTheRoad(simulation, road, false)), Lines(Expected(road)));
    dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::Destroy();
    vault->Deinitialize(false);
    vault->Release();
}


// One stretch of the main road: what the physics reports, the action-graph intents the input makes
// (each with its value) and, on a rail, the grind.
struct Beat {
    int first, last;
    Vyk::Physics::eFilteredPhysicsState physics;
    std::vector<std::pair<const char*, float>> input;
    const char* grind = nullptr;  // the grind name the physics reports, or null off a rail
};

// What the skater shows after a step: the motion graph's leaf, its intents, the animation
// construction attributes the graph set ("Trick" and "Random"), what it handed to the physics, the
// fall speed the landing hands on as "AvgVelY", whether tricks are allowed and the animation
// started in the step.
std::string MainRoadLine(Vyk::Actor& actor, Util::FastString<36>& playing) {
    std::string line = actor.GetMotionGraph()->GetController()->GetCurrentState()->GetPath();
    std::string intents;
    const Vyk::Intents& mg = actor.GetMotionGraph()->GetMotionGraphIntents();
    for (uint32_t i = 0; i < mg.Size(); ++i) intents += (intents.empty() ? "" : " ") + Upper(mg.GetName(i));
    line += " | " + (intents.empty() ? std::string("-") : intents);
    std::string attributes;
    const Vyk::Skater::SkaterAnim& anim = *actor.GetSkaterAnim();
    for (const char* key : {"Trick", "Random"})
        if (const Util::FastString<30>* value = anim.FindConstructionAttr(Util::FastString<30>(key)))
            attributes += std::string(attributes.empty() ? "" : " ") + key + "=" + Upper(*value);
    line += " | " + (attributes.empty() ? std::string("-") : attributes);
    std::string handed;
    for (const Zadivo::Attribute& a : actor.GetAnimOutPhysIn()->attributes) {
        char name[31] = {};
        a.mName.ToUpperString(name);
        handed += std::string(handed.empty() ? "" : " ") + name + "=" + std::to_string(a.GetFloat()).substr(0, 5);
    }
    line += " | " + (handed.empty() ? std::string("-") : handed);
    // The fall speed the air stored, which the landing hands its clip as "AvgVelY".
    line += " | fall " + std::to_string(actor.GetMotionGraph()->GetLastGoodLandingVelocity()).substr(0, 4);
    line += actor.GetMotionGraph()->AllowTrick() ? " | tricks" : " | no tricks";
    const Util::FastString<36>& now = anim.GetBaseAnimName();
    line += " | " + (now == playing ? std::string("-") : Upper(now));
    playing = now;
    return line;
}

// The main road through the skater manager on the demo disc, with scripted input and physics: a
// push off, a right power slide, an ollie, a kickflip and its held form in the air, the landing, a
// 50-50 with an ollie off it, a boardslide and a bail asked for. Each step's line is what MainRoadLine shows.
std::vector<std::string> RideTheMainRoad(Vyk::Simulation& simulation, const std::vector<Beat>& road) {
    std::vector<std::string> lines;
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    if (!skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})) return lines;
    Vyk::Actor& actor = *skaters.GetActor(0);
    ScriptedInput input;
    actor.SetInputListener(&input);
    Vyk::Physics::PhysOut& physics = *actor.GetPhysical()->GetPhysOut();
    Util::FastString<36> playing;
    for (const Beat& b : road) {
        for (int step = b.first; step <= b.last; ++step) {
            physics.mFiltered->mFilteredPhysicsState = b.physics;
            physics.mFiltered->mIsGrinding = b.grind != nullptr;
            physics.mFiltered->mSkatingGrindName = Vyk::Physics::SkatingGrindName(b.grind ? b.grind : "");
            physics.mSkateboardMotion->mSkateboardZSpeed = physics.mSkateboardMotion->mSkateboardSurfaceSpeed = 4.0f;
            // Falling at 3 m/s once past the top of the jump, straight up the world's y.
            physics.mSystemReckoning->mUpVector = {0.0f, 1.0f, 0.0f};
            physics.mSystemReckoning->mCentreOfMassVelocity = {0.0f, b.physics == Vyk::Physics::FILTERED_PHYSICS_STATE_AIR && step >= 60 ? -3.0f : 1.0f, 0.0f};
            input.mNext.assign(b.input.begin(), b.input.end());
            simulation.Simulate(1.0f / 60.0f);
            lines.push_back(std::to_string(step) + " " + MainRoadLine(actor, playing));
        }
    }
    actor.SetInputListener(nullptr);
    return lines;
}

TEST_F(SkaterStart, TheMainRoadThroughTheIntentDrivenDemoGraphs) {
    using enum Vyk::Physics::eFilteredPhysicsState;
    DemoTuning tuning;
    ASSERT_NE(tuning.Get(), nullptr);
    const std::vector<Beat> road = {
        {0, 4, FILTERED_PHYSICS_STATE_GROUND, {}},
        {5, 5, FILTERED_PHYSICS_STATE_GROUND, {{"NewPush", 1.0f}, {"Pushing", 1.0f}, {"LeftPush", 1.0f}}},
        {6, 12, FILTERED_PHYSICS_STATE_GROUND, {{"Pushing", 1.0f}, {"LeftPush", 1.0f}}},
        {13, 29, FILTERED_PHYSICS_STATE_GROUND, {}},
        {30, 30, FILTERED_PHYSICS_STATE_GROUND, {{"RightSlideStart", 1.0f}, {"RightSlide", 0.6f}, {"Slide", 0.6f}}},
        {31, 44, FILTERED_PHYSICS_STATE_GROUND, {{"RightSlide", 0.8f}, {"Slide", 0.8f}}},
        {45, 49, FILTERED_PHYSICS_STATE_GROUND, {}},
        {50, 50, FILTERED_PHYSICS_STATE_GROUND, {{"Ollie", 1.0f}}},
        {51, 51, FILTERED_PHYSICS_STATE_GROUND, {}},
        {52, 89, FILTERED_PHYSICS_STATE_AIR, {}},
        {90, 90, FILTERED_PHYSICS_STATE_AIR, {{"Kickflip", 1.0f}}},
        {91, 95, FILTERED_PHYSICS_STATE_AIR, {{"Kickflip", 1.0f}}},
        {96, 105, FILTERED_PHYSICS_STATE_AIR, {}},
        {106, 130, FILTERED_PHYSICS_STATE_GROUND, {}},
        {131, 137, FILTERED_PHYSICS_STATE_GRIND, {}, "FS_50_50"},
        {138, 138, FILTERED_PHYSICS_STATE_GRIND, {{"Ollie", 1.0f}}, "FS_50_50"},
        {139, 145, FILTERED_PHYSICS_STATE_GRIND, {}, "FS_50_50"},
        {146, 150, FILTERED_PHYSICS_STATE_GROUND, {}},
        {151, 155, FILTERED_PHYSICS_STATE_GRIND, {}, "FS_BOARD"},
        {156, 160, FILTERED_PHYSICS_STATE_GROUND, {}},
        {161, 161, FILTERED_PHYSICS_STATE_GROUND, {{"WipeOutRequest", 1.0f}}},
        {162, 166, FILTERED_PHYSICS_STATE_GROUND, {}},
    };
    struct Row {
        int first, last;
        const char* line;
    };
    const Row expected[] = {
        // Rolling steers through the turn blend: its clips hand the physics "Turn" and "RawTurn".
        {0, 0, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | TURN"},
        {1, 4, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | -"},
        // A new press starts the push; it runs while "Pushing" is held and ends past its out point,
        // its clip pushing with the right toe.
        {5, 5, "OnBoard.Riding.Push | PUSHING NEWPUSH LEFTPUSH | - | PUSH_CONTACT=-0.00 | fall 0.00 | tricks | PUSH"},
        {6, 12, "OnBoard.Riding.Push | PUSHING LEFTPUSH | - | PUSH_CONTACT=-0.00 | fall 0.00 | tricks | -"},
        {13, 13, "OnBoard.Riding.Push | - | - | PUSH_CONTACT=-0.00 | fall 0.00 | tricks | -"},
        {14, 14, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | TURN"},
        {15, 29, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | -"},
        // A right slide asked for while moving: entered the step after, "slide" and "turn" for the physics.
        {30, 30, "OnBoard.Riding.Rolling | SLIDE RIGHTSLIDESTART RIGHTSLIDE | - | TURN=0.800 SLIDE=0.600 TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | -"},
        {31, 31, "OnBoard.Riding.RightSlide | SLIDE RIGHTSLIDE | - | TURN=0.800 SLIDE=0.800 SLIDE=0.800 TURN=0.800 | fall 0.00 | tricks | POWERSLIDE"},
        {32, 44, "OnBoard.Riding.RightSlide | SLIDE RIGHTSLIDE | - | TURN=0.800 SLIDE=0.800 SLIDE=0.800 TURN=0.800 | fall 0.00 | tricks | -"},
        {45, 47, "OnBoard.Riding.RightSlide | - | - | TURN=0.800 SLIDE=0.000 SLIDE=0.300 TURN=0.800 | fall 0.00 | tricks | -"},
        {48, 48, "OnBoard.Riding.RightSlide | - | - | SLIDE=0.000 TURN=0.800 | fall 0.00 | tricks | -"},
        {49, 49, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 0.00 | tricks | TURN"},
        // "Ollie" on the ground: the pop, tricks disabled for 0.5 s; the clip runs on over the take-off
        // with "PrepareJump" and "jump" in its first step, then "jump" for 25 more.
        {50, 50, "OnBoard.Ollie | OLLIE | - | PREPAREJUMP=0.000 JUMP=0.000 | fall 0.00 | no tricks | OLLIE"},
        {51, 51, "OnBoard.Ollie | OLLIE | - | JUMP=0.000 | fall 0.00 | no tricks | -"},
        {52, 75, "OnBoard.Ollie | - | - | JUMP=0.000 | fall 0.00 | no tricks | -"},
        {76, 78, "OnBoard.Ollie | - | - | - | fall 0.00 | no tricks | -"},
        {79, 83, "OnBoard.Ollie | - | - | - | fall 0.00 | tricks | -"},
        {84, 84, "OnBoard.Air.Flying | - | - | - | fall 3.00 | tricks | AIR"},
        {85, 89, "OnBoard.Air.Flying | - | - | - | fall 3.00 | tricks | -"},
        // "Kickflip" in the air: the trick attribute and clip at once, its held form from the next step.
        {90, 90, "OnBoard.Air.Kickflip.Flip | KICKFLIP | Trick=KICKFLIP | - | fall 3.00 | no tricks | KICKFLIP"},
        {91, 91, "OnBoard.Air.Kickflip.Held | KICKFLIPHOLD | Trick=KICKFLIP | - | fall 3.00 | no tricks | KICKFLIP_HOLD"},
        {92, 105, "OnBoard.Air.Kickflip.Held | KICKFLIPHOLD | Trick=KICKFLIP | - | fall 3.00 | no tricks | -"},
        // Landed: a random sketchy variant chosen, the fall speed handed on, the trick cleared at the end.
        {106, 106, "OnBoard.Landing.Clean | - | Trick=KICKFLIP Random=2 | PLAYINGLANDING=1.000 | fall 3.00 | tricks | LAND"},
        {107, 123, "OnBoard.Landing.Clean | - | Trick=KICKFLIP Random=2 | PLAYINGLANDING=1.000 | fall 3.00 | tricks | -"},
        {124, 124, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | TURN"},
        {125, 130, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | -"},
        // A 50-50, then a boardslide: the facing for the physics, each grind its own clip and name.
        {131, 131, "OnBoard.Grind.FiftyFifty | - | - | FS_50_50=1.000 GRINDFACINGFORWARDS=1.000 GRIND5050=1.000 | fall 3.00 | tricks | GRIND"},
        {132, 137, "OnBoard.Grind.FiftyFifty | - | - | FS_50_50=1.000 GRINDFACINGFORWARDS=1.000 GRIND5050=1.000 | fall 3.00 | tricks | -"},
        // "Ollie" on the rail: still a 50-50, the pop's "jump" for the physics to take it off.
        {138, 138, "OnBoard.Grind.GrindOllie | OLLIE | - | FS_50_50=1.000 GRINDFACINGFORWARDS=1.000 GRIND5050=1.000 JUMP=0.000 | fall 3.00 | tricks | GRIND_OLLIE"},
        {139, 145, "OnBoard.Grind.GrindOllie | - | - | FS_50_50=1.000 GRINDFACINGFORWARDS=1.000 GRIND5050=1.000 JUMP=0.000 | fall 3.00 | tricks | -"},
        {146, 146, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | TURN"},
        {147, 150, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | -"},
        {151, 151, "OnBoard.Grind.Boardslide | - | - | FS_BOARD=1.000 GRINDFACINGFORWARDS=1.000 SLIDEBOARD=1.000 | fall 3.00 | tricks | BOARDSLIDE"},
        {152, 155, "OnBoard.Grind.Boardslide | - | - | FS_BOARD=1.000 GRINDFACINGFORWARDS=1.000 SLIDEBOARD=1.000 | fall 3.00 | tricks | -"},
        {156, 156, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | TURN"},
        {157, 160, "OnBoard.Riding.Rolling | - | - | TURN=0.000 RAWTURN=0.000 | fall 3.00 | tricks | -"},
        // A bail asked for on the pad: the falling clip hands the physics "Wipeout" until its wipeout
        // takes over (which this scripted physics never reports).
        {161, 161, "OnBoard.Fall | WIPEOUTREQUEST | - | WIPEOUT=1.000 | fall 3.00 | tricks | WIPEOUT"},
        {162, 166, "OnBoard.Fall | - | - | WIPEOUT=1.000 | fall 3.00 | tricks | -"},
    };
    std::vector<std::string> lines;
    for (const Row& r : expected)
        for (int step = r.first; step <= r.last; ++step) lines.push_back(std::to_string(step) + " " + r.line);
    EXPECT_EQ(Lines(RideTheMainRoad(simulation, road)), Lines(lines));
}


// Every clip the demo motion graph names, the included trick states' among them, is in the demo
// disc's database of "Skater" clips.
// Besides the clips PlayAnimation names, the layers the behaviours start on channels: the two body
// spins, the fakie head, and every gesture of the three sets.
void CollectPlayedClips(const StateGraph::State& s, std::vector<std::pair<std::string, std::string>>& clips) {
    using G = Vyk::Behaviours::CharacterGesture;
    static const G::Name kGestures[] = {
        G::kRockL_Both, G::kRockL_Left, G::kRockL_Right, G::kRockU_Both, G::kRockU_Left, G::kRockU_Right,
        G::kRockR_Both, G::kRockR_Left, G::kRockR_Right, G::kRockD_Both, G::kRockD_Left, G::kRockD_Right,
        G::kCoolL_Both, G::kCoolL_Left, G::kCoolL_Right, G::kCoolU_Both, G::kCoolU_Left, G::kCoolU_Right,
        G::kCoolR_Both, G::kCoolR_Left, G::kCoolR_Right, G::kCoolD_Both, G::kCoolD_Left, G::kCoolD_Right,
        G::kPunkL_Both, G::kPunkL_Left, G::kPunkL_Right, G::kPunkU_Both, G::kPunkU_Left, G::kPunkU_Right,
        G::kPunkR_Both, G::kPunkR_Left, G::kPunkR_Right, G::kPunkD_Both, G::kPunkD_Left, G::kPunkD_Right};
    for (const auto& b : s.GetBehaviours()) {
        const char* name = b->GetName();
        if (std::strcmp(name, "PlayAnimation") == 0)
            clips.emplace_back(s.GetPath(), Upper(static_cast<const Vyk::Behaviours::PlayAnimation&>(*b).GetAnimName()));
        if (std::strcmp(name, "BodySpin") == 0) {
            clips.emplace_back(s.GetPath(), Upper(::FsBodySpinSkaterAnim));
            clips.emplace_back(s.GetPath(), Upper(::BsBodySpinSkaterAnim));
        }
        if (std::strcmp(name, "FakieHeadChannel") == 0) clips.emplace_back(s.GetPath(), Upper(::FakieSkaterAnim));
        if (std::strcmp(name, "CharacterGesture") == 0)
            for (const G::Name& g : kGestures) clips.emplace_back(s.GetPath(), Upper(g));
    }
    for (const auto& child : s.GetChildren()) CollectPlayedClips(*child, clips);
}

TEST_F(SkaterStart, EveryClipTheDemoMotionGraphNamesIsInTheDatabase) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    const StateGraph::State* root = skaters.GetActor(0)->GetMotionGraph()->GetController()->GetRootState();
    ASSERT_NE(root, nullptr);
    std::vector<std::pair<std::string, std::string>> clips;
    CollectPlayedClips(*root, clips);
    const Zadivo::DataBase* db = Zadivo::DataBaseManager::Get()->GetDataBase(Util::FastString<36>("Gameplay"));
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(db->GetClipByName(Util::FastString<36>("no_such_clip")), nullptr);
    std::vector<std::string> trickStates;
    for (const auto& [state, clip] : clips) {
        EXPECT_NE(db->GetClipByName(Util::FastString<36>(clip.c_str())), nullptr) << state << ": " << clip;
        if (state.rfind("OnBoard.Air.", 0) == 0 && state.size() > 5 && state.compare(state.size() - 5, 5, ".Held") == 0)
            trickStates.push_back(state);
    }
    // And every get-up the recover graph can choose.
    for (const auto& point : skaters.GetSkaterAnimShared().GetWipeoutRecoverGraph())
        EXPECT_NE(db->GetClipByName(point.mAnim), nullptr) << Upper(point.mAnim);
    // One included file per trick, each with its held form.
    EXPECT_EQ(trickStates, (std::vector<std::string>{"OnBoard.Air.Kickflip.Held", "OnBoard.Air.Heelflip.Held",
                                                     "OnBoard.Air.PopShuvit.Held", "OnBoard.Air.360Flip.Held"}));
    EXPECT_GE(clips.size(), 20u);
}


// ---- the scripted minute ----

// Counts the cMsgRumble messages the simulation's broadcaster delivers, with their player.
class RumbleCounter {
public:
    explicit RumbleCounter(::Events::Queues::ThreadSafeSinglePortBroadcaster& broadcaster) {
        mHandle.Set(broadcaster.AddHandler<cMsgRumble, RumbleCounter, RumbleCounter>(this, &RumbleCounter::OnRumble, 0));
    }
    ~RumbleCounter() { mHandle.Release(); }
    void OnRumble(const cMsgRumble& m) { mGot.push_back({m.fPlayerId, m.fLowFrequency, m.fHighFrequency, m.fDecayRate}); }

    struct Got {
        int32_t player;
        float low, high, decay;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> mGot;
    Postrel::SmartHandle mHandle;
};

// The channels the finished graphs layer on the base animation.
constexpr const char* kLayerChannels[] = {"IA_BODYSPIN_OLLIE_FS_0_N", "IA_BODYSPIN_OLLIE_BS_0_N", "FAKIE0",
                                          "GestureBoth", "GestureLeft", "GestureRight", "PUMP0"};

// The trick data the step handed to the physics: its name and the bits set ("-" for none).
std::string TrickDataText(const Vyk::Physics::AnimOutTrickData& t) {
    static constexpr const char* kBits[] = {"fs-powerslide", "bs-powerslide", "fs-revert", "bs-revert", "nose-manual",
                                            "tail-manual",   "grabbing",      "trick",     "wipeout",   "ride-idle",
                                            "landing",       "switching"};
    uint32_t word = 0;
    std::memcpy(&word, &t.mAnimTrickBits, sizeof(word));
    std::string text = t.mName == Vyk::Physics::AnimOutTrickData::kInvalidTrick ? std::string() : Upper(t.mName);
    for (uint32_t i = 0; i < 12; ++i)
        if (word & (1u << (31 - i))) text += std::string(text.empty() ? "" : " ") + kBits[i];
    return text.empty() ? "-" : text;
}

// One line a step: the motion graph's leaf, its intents, the animations requested in the step (the
// base animation started and the layer channels started) and the trick data handed on.
std::vector<std::string> RideTheMinute(Vyk::Simulation& simulation, const std::vector<demo_minute::Beat>& script) {
    std::vector<std::string> lines;
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    if (!skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0})) return lines;
    skaters.SetLocalIndex(0);
    Vyk::Actor& actor = *skaters.GetActor(0);
    ScriptedInput input;
    actor.SetInputListener(&input);
    Vyk::Physics::PhysOut& physics = *actor.GetPhysical()->GetPhysOut();
    const Vyk::Skater::SkaterAnim& anim = *actor.GetSkaterAnim();
    Util::FastString<36> playing;
    bool layered[std::size(kLayerChannels)] = {};
    for (const demo_minute::Beat& b : script) {
        for (int step = b.first; step <= b.last; ++step) {
            demo_minute::ScriptPhysics(b, physics);
            input.mNext.assign(b.input.begin(), b.input.end());
            simulation.Simulate(demo_minute::kStep);
            std::string line = std::to_string(step) + " " + actor.GetMotionGraph()->GetController()->GetCurrentState()->GetPath();
            std::string intents;
            const Vyk::Intents& mg = actor.GetMotionGraph()->GetMotionGraphIntents();
            for (uint32_t i = 0; i < mg.Size(); ++i) intents += (intents.empty() ? "" : " ") + Upper(mg.GetName(i));
            line += " | " + (intents.empty() ? std::string("-") : intents);
            std::string requests;
            const Util::FastString<36>& now = anim.GetBaseAnimName();
            if (!(now == playing)) requests = Upper(now);
            playing = now;
            for (size_t c = 0; c < std::size(kLayerChannels); ++c) {
                const bool has = anim.HasChannel(Util::FastString<36>(kLayerChannels[c]));
                if (has && !layered[c]) requests += std::string(requests.empty() ? "+" : " +") + kLayerChannels[c];
                layered[c] = has;
            }
            line += " | " + (requests.empty() ? std::string("-") : requests);
            line += " | " + TrickDataText(actor.GetAnimOutPhysIn()->mTrickData);
            lines.push_back(line);
        }
    }
    actor.SetInputListener(nullptr);
    return lines;
}

TEST_F(SkaterStart, AScriptedMinuteThroughTheFinishedDemoGraphs) {
    DemoTuning tuning;
    ASSERT_NE(tuning.Get(), nullptr);
    RumbleCounter rumbles(*simulation.GetBroadcaster());
    struct Row {
        int first, last;
        const char* line;  // after the step number
    };
    const Row expected[] = {
        {0, 0, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {1, 59, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // A push while the button is held, ended past its out point.
        {60, 60, "OnBoard.Riding.Push | PUSHING NEWPUSH LEFTPUSH | PUSH | -"},
        {61, 67, "OnBoard.Riding.Push | PUSHING LEFTPUSH | - | -"},
        {68, 68, "OnBoard.Riding.Push | - | - | -"},
        {69, 69, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {70, 239, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // A turn is the physics' to steer; the graph passes it on.
        {240, 479, "OnBoard.Riding.Rolling | TURN | - | RIDINGIDLE ride-idle"},
        {480, 599, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // A right power slide: scored frontside while it runs. The scripted board never turns, so the
        // slide leaves at its shortest while the player still holds it.
        {600, 600, "OnBoard.Riding.Rolling | SLIDE RIGHTSLIDESTART RIGHTSLIDE | - | RIDINGIDLE ride-idle"},
        {601, 601, "OnBoard.Riding.RightSlide | SLIDE RIGHTSLIDE | POWERSLIDE | FSPOWERSLIDE fs-powerslide"},
        {602, 618, "OnBoard.Riding.RightSlide | SLIDE RIGHTSLIDE | - | FSPOWERSLIDE fs-powerslide"},
        {619, 619, "OnBoard.Riding.Rolling | SLIDE RIGHTSLIDE | TURN | RIDINGIDLE ride-idle"},
        {620, 719, "OnBoard.Riding.Rolling | SLIDE RIGHTSLIDE | - | RIDINGIDLE ride-idle"},
        {720, 899, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // The ollie is scored as a trick while its pop runs; a spin asked for in the air starts the
        // frontside spin layer.
        {900, 900, "OnBoard.Ollie | OLLIE | OLLIE | OLLIE trick"},
        {901, 901, "OnBoard.Ollie | OLLIE | - | OLLIE trick"},
        {902, 909, "OnBoard.Ollie | - | - | OLLIE trick"},
        {910, 910, "OnBoard.Ollie | BODYSPIN | +IA_BODYSPIN_OLLIE_FS_0_N | OLLIE trick"},
        {911, 925, "OnBoard.Ollie | BODYSPIN | - | OLLIE trick"},
        {926, 933, "OnBoard.Ollie | - | - | OLLIE trick"},
        {934, 934, "OnBoard.Air.Flying | - | AIR | -"},
        {935, 939, "OnBoard.Air.Flying | - | - | -"},
        // The kickflip and its held form: the trick name and bit every step it runs.
        {940, 940, "OnBoard.Air.Kickflip.Flip | KICKFLIP | KICKFLIP | KICKFLIP trick"},
        {941, 941, "OnBoard.Air.Kickflip.Held | KICKFLIPHOLD | KICKFLIP_HOLD | KICKFLIP trick"},
        {942, 965, "OnBoard.Air.Kickflip.Held | KICKFLIPHOLD | - | KICKFLIP trick"},
        // The landing scores as such, then riding idle again.
        {966, 966, "OnBoard.Landing.Clean | - | LAND | LAND landing"},
        {967, 983, "OnBoard.Landing.Clean | - | - | LAND landing"},
        {984, 984, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {985, 1199, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // A 50-50: the grind is the physics' to score.
        {1200, 1200, "OnBoard.Grind.FiftyFifty | - | GRIND | -"},
        {1201, 1439, "OnBoard.Grind.FiftyFifty | - | - | -"},
        {1440, 1440, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {1441, 1679, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // "Manual" held at -0.8: the nose manual, with its augmentation.
        {1680, 1680, "OnBoard.Manual.NoseManual | MANUAL | NOSEMANUAL | NOSEMANUAL nose-manual"},
        {1681, 1979, "OnBoard.Manual.NoseManual | MANUAL | - | NOSEMANUAL nose-manual"},
        {1980, 1980, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {1981, 2099, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // A gesture while rolling: both hands are free, so the Rock set's up gesture on both.
        {2100, 2100, "OnBoard.Riding.Rolling | GESTUREUP | +GestureBoth | RIDINGIDLE ride-idle"},
        {2101, 2279, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
        // The bail: wipeout scored, the ragdoll followed; once it lets go the get-up from its right side.
        {2280, 2280, "OnBoard.Bail | - | BAIL | WIPEOUT wipeout"},
        {2281, 2519, "OnBoard.Bail | - | - | WIPEOUT wipeout"},
        {2520, 2520, "OnBoard.GetUp | - | W_RECOVERY_ONRIGHT_N_0_N | -"},
        {2521, 2608, "OnBoard.GetUp | - | - | -"},
        {2609, 2609, "OnBoard.Riding.Rolling | - | TURN | RIDINGIDLE ride-idle"},
        {2610, 3599, "OnBoard.Riding.Rolling | - | - | RIDINGIDLE ride-idle"},
    };
    std::vector<std::string> want;
    for (const Row& r : expected)
        for (int step = r.first; step <= r.last; ++step) want.push_back(std::to_string(step) + " " + r.line);
    const std::vector<std::string> got = RideTheMinute(simulation, demo_minute::Script());
    ASSERT_EQ(got.size(), size_t(demo_minute::kSteps));
    EXPECT_EQ(Lines(got), Lines(want));
    simulation.Simulate(demo_minute::kStep);  // delivers what the last step posted
    // One rumble, for the local player, as the bail began.
    EXPECT_EQ(rumbles.mGot, (std::vector<RumbleCounter::Got>{{0, 0.5f, 0.5f, 1.2f}}));
}


// ---- the recorded pose over the demo disc ----

// The skater record a frame store of its own takes of the skaters as they are now.
std::vector<uint8_t> RecordNow(Vyk::SkaterManager& skaters) {
    DataSystem::DataMan store{DataSystem::DataManInitialization()};
    store.Ready();
    Vyk::SkaterProvideable own(&skaters, &store);
    simtest::RecordReader reader;  // a restoreable joins its provider
    store.RegisterIRestoreable(Vyk::SkaterProvideable::kProviderID, &reader);
    store.GatherAllData();
    const uint32_t frame = store.GetLastFrameNumberWritten();
    store.GatherAllData();
    store.RestoreData(frame, 1.0f, 1.0f, false);
    store.DeregisterIRestoreable(Vyk::SkaterProvideable::kProviderID);
    return reader.bytes;
}

uint32_t RecordWord(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) << 24 | uint32_t(b.at(at + 1)) << 16 | uint32_t(b.at(at + 2)) << 8 | b.at(at + 3);
}

// The presentation's databases are the rig with other parts: every bone has the rig's name at the
// rig's index, and every hand key of a gameplay clip names a frame of its hand's "Poses".
TEST_F(SkaterStart, TheRecordedDatabasesShareTheRigsBonesAndTheHandKeysNameHandPoses) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    const Zadivo::HierarchyData* rig = skaters.GetActor(0)->GetSkaterAnim()->GetHierarchy();
    ASSERT_NE(rig, nullptr);
    Zadivo::DataBaseManager* manager = Zadivo::DataBaseManager::Get();
    for (const char* path : {Vyk::SkaterProvideable::kPresentationDatabase, Vyk::SkaterProvideable::kBodyDatabase}) {
        SCOPED_TRACE(path);
        Zadivo::DataBase db(manager);
        ASSERT_TRUE(db.SetDBContent(path));
        const Zadivo::HierarchyData* h = db.GetHierarchy();
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(uint32_t(h->mNbBones), uint32_t(rig->mNbBones));
        for (uint32_t b = 0; b < uint32_t(rig->mNbBones); ++b)
            EXPECT_TRUE(h->GetNames()[b].Get() == rig->GetNames()[b].Get()) << "bone " << b;
    }
    uint32_t poses[2] = {};  // frames of "Poses", left and right
    const char* const hands[2] = {"data\\anim/SkaterLeftHand.abin", "data\\anim/SkaterRightHand.abin"};
    for (int side = 0; side < 2; ++side) {
        Zadivo::DataBase db(manager);
        ASSERT_TRUE(db.SetDBContent(hands[side]));
        const Zadivo::DataHeaderSt* clip = db.GetClipByName(Util::FastString<36>("Poses"));
        ASSERT_NE(clip, nullptr) << hands[side];
        poses[side] = uint32_t(float(Zadivo::detail::PayloadOf<Zadivo::AnimationData>(clip)->mNbFrames));
        EXPECT_GT(poses[side], 1u);
    }
    const Zadivo::DataBase* gameplay = manager->GetDataBase(Util::FastString<36>("Gameplay"));
    ASSERT_NE(gameplay, nullptr);
    const Util::FastString<36> left("LeftHand"), right("RightHand");
    int clipsWithHands = 0;
    for (const auto& [name, header] : gameplay->GetAnimations()) {
        if (uint32_t(header->mType) != uint32_t(gameplay->GetClipByName(Util::FastString<36>("push"))->mType)) continue;
        const auto* d = Zadivo::detail::PayloadOf<Zadivo::AnimationData>(header);
        const auto* payload = reinterpret_cast<const uint8_t*>(d);
        const auto* table = reinterpret_cast<const be<uint32_t>*>(payload + uint32_t(d->mBlendPosePartsOffsetsOffset));
        clipsWithHands += d->NbBlendPoseParts() != 0;
        for (uint32_t i = 0; i < d->NbBlendPoseParts(); ++i) {
            const uint8_t* part = payload + uint32_t(table[i]);
            const auto* names = reinterpret_cast<const Util::StoredFastString<36>*>(part);
            const bool isLeft = names[0].Get() == left;
            ASSERT_TRUE(isLeft || names[0].Get() == right) << "a hand stream";
            EXPECT_TRUE(names[1].Get() == (isLeft ? right : left)) << "mirrored onto the other hand";
            const uint32_t keys = *reinterpret_cast<const be<uint32_t>*>(part + 48);
            for (uint32_t k = 0; k < keys; ++k)
                EXPECT_LT(uint32_t(*reinterpret_cast<const be<uint16_t>*>(part + 52 + 4 * k + 2)), poses[isLeft ? 0 : 1]);
        }
    }
    EXPECT_EQ(clipsWithHands, 3) << "push, ollie and grind";
    simulation.Simulate(1.0f / 60.0f);
    const Vyk::SkaterProvideable& provider = *simulation.GetSkaterProvideable();
    EXPECT_EQ(provider.GetFaultsReported(), 0u) << "the names at the indices read are the rig's";
    EXPECT_EQ(provider.GetHipsBone(), rig->GetBone(Util::FastString<30>("Hips")));
    EXPECT_EQ(provider.GetLastRecord().rotated, 35u);  // the stream's parts, the twist bones among them
    EXPECT_EQ(provider.GetLastRecord().translated, 2u);
}

// The skater's hand streams, as the frame store takes them from its tree: the clip's keys around
// the time, mirrored onto the other hand for the other footing, and a transition's second clip
// blended over the first.
TEST_F(SkaterStart, TheSkatersTreeWritesTheHandStreamsTheRecordTakes) {
    using Zadivo::BlendPoseBuffer;
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    Vyk::Skater::SkaterAnim& anim = *skaters.GetActor(0)->GetSkaterAnim();
    const Util::FastString<36> left("LeftHand"), right("RightHand");
    const auto stream = [](const BlendPoseBuffer& b, const Util::FastString<36>& name) {
        const int32_t s = b.GetStreamIndex(name);
        return s < 0 ? std::vector<uint32_t>() : std::vector<uint32_t>(b.GetStream(s).begin(), b.GetStream(s).end());
    };
    const float pushLength = 12.0f / 30.0f;
    const uint32_t half = BlendPoseBuffer::CoefToken(0.5f), two = BlendPoseBuffer::CommandToken(2);
    // Keys of "push": left 3 at 0, 9 at 4095, 3 at 8191 (of 8191); right 5 at both ends.
    const std::vector<uint32_t> pushLeft{BlendPoseBuffer::PoseToken(3), BlendPoseBuffer::PoseToken(9), 0, two};
    const std::vector<uint32_t> pushRight{BlendPoseBuffer::PoseToken(5), BlendPoseBuffer::PoseToken(5), 0, two};
    const struct {
        const char* name;
        Vyk::Skater::FootForward foot;
        const char* clip;
        const char* then;  // a transition to this clip, half-way through
        std::vector<uint32_t> left, right;  // 0 stands for a coefficient token
    } cases[] = {
        {"push at a quarter", Vyk::Skater::FOOTFORWARD_RIGHT, "push", nullptr, pushLeft, pushRight},
        {"mirrored: the right hand's keys are read as the left's", Vyk::Skater::FOOTFORWARD_LEFT, "push", nullptr,
         pushRight, pushLeft},
        {"a clip without hand keys", Vyk::Skater::FOOTFORWARD_RIGHT, "idle", nullptr, {}, {}},
        {"half-way from the push into the grind", Vyk::Skater::FOOTFORWARD_RIGHT, "push", "grind", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        anim.ResetFootForwardStance(c.foot);
        ASSERT_TRUE(anim.PlayAnim(Util::FastString<36>(c.clip), 0.0f, 0.25f * pushLength));
        if (c.then) {
            ASSERT_TRUE(anim.TransitionBlendAnim(Util::FastString<36>(c.then), 0.2f, 0.0f, 0.0f, false, Zadivo::OVER));
            anim.AddTime(0.1f);
        }
        BlendPoseBuffer::Reset();
        BlendPoseBuffer buffer;
        anim.EvalBlendPose(buffer);
        EXPECT_FALSE(buffer.IsOverflowed());
        const std::vector<uint32_t> l = stream(buffer, left), r = stream(buffer, right);
        // A frame store of its own records the same tree: its blocks hold these tokens.
        {
            const std::vector<uint8_t> b = RecordNow(skaters);
            ASSERT_GE(b.size(), 332u);
            const uint32_t leftAt = RecordWord(b, 320) >> 16, rightAt = RecordWord(b, 320) & 0xFFFF;
            const uint32_t poseAt = RecordWord(b, 324) >> 16;
            EXPECT_EQ(leftAt, 332u);
            ASSERT_EQ(rightAt, 332u + 4 * l.size());
            ASSERT_EQ(poseAt, rightAt + 4 * r.size());
            for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(RecordWord(b, leftAt + 4 * i), l[i]) << "left " << i;
            for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(RecordWord(b, rightAt + 4 * i), r[i]) << "right " << i;
            EXPECT_EQ(b.size(), poseAt + 35u * 8 + 2u * 6);
        }
        if (!c.then) {
            ASSERT_EQ(l.size(), c.left.size());
            ASSERT_EQ(r.size(), c.right.size());
            for (size_t i = 0; i < l.size(); ++i) {
                if (c.left[i]) EXPECT_EQ(l[i], c.left[i]) << "left token " << i;
                else EXPECT_EQ(l[i] >> 30, 1u) << "a coefficient";
                if (c.right[i]) EXPECT_EQ(r[i], c.right[i]) << "right token " << i;
                else EXPECT_EQ(r[i] >> 30, 1u) << "a coefficient";
            }
            // The push's left hand a quarter through: between 3 (at 0) and 9 (at a half), half way.
            const std::vector<uint32_t>& pushed = c.foot == Vyk::Skater::FOOTFORWARD_RIGHT ? l : r;
            if (pushed.size() == 4) {
                EXPECT_NEAR(float(pushed[2] - 0x40000000u) / 1048575.0f, 0.5f, 1e-3f);
            }
            continue;
        }
        // The push's four tokens, the grind's (left 1 at both ends: 4; right 14, 10: 4), then
        // the grind blended in by half.
        ASSERT_EQ(l.size(), 10u);
        EXPECT_EQ(l[3], two) << "the push's own blend";
        EXPECT_EQ(l[4], BlendPoseBuffer::PoseToken(1));
        EXPECT_EQ(l[5], BlendPoseBuffer::PoseToken(1));
        EXPECT_EQ(l[8], half);
        EXPECT_EQ(l[9], two);
        ASSERT_EQ(r.size(), 10u);
        EXPECT_EQ(r[4], BlendPoseBuffer::PoseToken(14));
        EXPECT_EQ(r[8], half);
        EXPECT_EQ(r[9], two);
    }
    BlendPoseBuffer::Reset();
}

// A database whose bones lie in another order than the rig's reads other bones than it names: the
// record keeps to the indices and says so once, naming the first bone that differs.
TEST_F(SkaterStart, ADatabaseInAnotherBoneOrderIsReportedOnce) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    namespace abin = corvalo::tools::abin;
    abin::SkaterRig rig = abin::MakeSkaterRig();
    abin::AddPresentationParts(rig.hierarchy);
    std::swap(rig.hierarchy.boneNames[3], rig.hierarchy.boneNames[4]);  // Spine and Spine1
    const std::vector<uint8_t> bytes = abin::SkaterRigDatabase(rig, "Swapped");
    std::vector<uint32_t> block((bytes.size() + 3) / 4);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    Zadivo::DataBase db(Zadivo::DataBaseManager::Get());
    ASSERT_TRUE(db.SetDBContent(block.data(), uint32_t(bytes.size()), Zadivo::E_DONT_DELETE));
    ASSERT_NE(db.GetHierarchy(), nullptr);

    DataSystem::DataMan store{DataSystem::DataManInitialization()};
    store.Ready();
    Vyk::SkaterProvideable own(&skaters, &store);
    own.InitOffsets(db.GetHierarchy());
    for (int step = 0; step < 3; ++step) store.GatherAllData();
    EXPECT_EQ(own.GetFaultsReported(), uint32_t(Vyk::SkaterProvideable::kBoneNameMismatch));
    EXPECT_EQ(own.GetLastRecord().rotated, 35u) << "recorded by index all the same";
}


// The recorded bones are the physics' local pose: the animation's where the skater has no body
// (a clip's keyed turns and offsets), the ragdoll's where it has one, each part relative to its
// parent part. Rotations within the quantisation (1/32767 a component, truncated).
TEST_F(SkaterStart, TheRecordedBonesAreThePhysicsLocalPose) {
    Vyk::SkaterManager& skaters = *simulation.GetSkaterManager();
    using Affine = Vyk::SkaterProvideable::Affine;
    using Quat = Vyk::SkaterProvideable::Quat;
    const corvalo::tools::abin::SkaterRig rig = corvalo::tools::abin::MakeSkaterRig();
    // The parent part of each physics bone: its nearest ancestor that is a physics bone.
    const auto isPart = [&](int32_t bone) {
        for (const auto& p : rig.physics.bones)
            if (p.name == rig.hierarchy.boneNames[size_t(bone)]) return true;
        return false;
    };
    const auto parentPart = [&](int32_t bone) {
        int32_t p = rig.hierarchy.parents[size_t(bone)];
        while (p >= 0 && !isPart(p)) p = rig.hierarchy.parents[size_t(p)];
        return p;
    };
    const auto near = [](const Quat& a, const Quat& b) {
        const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
        return dot > 1.0f - 1e-6f;
    };
    for (const bool body : {false, true}) {
        SCOPED_TRACE(body ? "the ragdoll" : "no body: the animation");
        skaters.mPhysicsMaker = body ? nullptr : &bodyless;
        ASSERT_TRUE(skaters.SpawnPlayer(0, Vyk::Actor::Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
        Vyk::Actor& actor = *skaters.GetActor(0);
        ASSERT_TRUE(actor.GetSkaterAnim()->PlayAnim(Util::FastString<36>("crouch"), 1.0f, 0.0f));
        for (int step = 0; step < 3; ++step) simulation.Simulate(1.0f / 60.0f);
        const Affine* local = actor.GetPhysical()->GetLocalPoseBuffer();
        const Affine* world = actor.GetPhysical()->GetPoseBuffer();
        ASSERT_NE(local, nullptr);
        const std::vector<uint8_t> b = RecordNow(skaters);
        ASSERT_GE(b.size(), 332u);
        const uint32_t poseAt = RecordWord(b, 324) >> 16;
        // localHipsT: the hips bone's local matrix as it is.
        const auto found = std::find(rig.hierarchy.boneNames.begin(), rig.hierarchy.boneNames.end(), "Hips");
        ASSERT_NE(found, rig.hierarchy.boneNames.end());
        const auto hips = found - rig.hierarchy.boneNames.begin();
        EXPECT_EQ(std::bit_cast<float>(RecordWord(b, 36)), local[hips].wAxis.x);
        EXPECT_EQ(std::bit_cast<float>(RecordWord(b, 40)), local[hips].wAxis.y);
        EXPECT_EQ(std::bit_cast<float>(RecordWord(b, 4)), local[hips].xAxis.y);
        if (!body) {
            EXPECT_NEAR(local[hips].wAxis.y, 1.0f - 0.25f, 1e-3f) << "the crouch's hips 25 cm down";
        }
        const Vyk::SkaterProvideable own(nullptr, nullptr);
        const std::span<const uint8_t> rotated = own.GetRotatedBones();
        int checkedParts = 0;
        for (size_t i = 0; i < rotated.size(); ++i) {
            const int32_t bone = rotated[i];
            SCOPED_TRACE(rig.hierarchy.boneNames[size_t(bone)]);
            ANIM_CODEC::tQuatQuantize4 q;
            const auto half = [&](size_t at) { return int16_t(uint16_t(b.at(at) << 8 | b.at(at + 1))); };
            q.x = half(poseAt + 8 * i), q.y = half(poseAt + 8 * i + 2), q.z = half(poseAt + 8 * i + 4),
            q.w = half(poseAt + 8 * i + 6);
            const Quat want = zt::math::fpu::QuaternionFromMatrix44Affine(local[bone], 0.0f);
            for (const auto& [got, wanted] : {std::pair{q.x, want.x}, {q.y, want.y}, {q.z, want.z}, {q.w, want.w}})
                EXPECT_NEAR(float(got) / 32767.0f, wanted, 1.0f / 32767.0f + 1e-6f);
            if (body && world && isPart(bone) && parentPart(bone) >= 0) {
                const Affine relative = world[bone] * zt::math::fpu::InverseOrthonormal(world[parentPart(bone)]);
                EXPECT_TRUE(near(want, zt::math::fpu::QuaternionFromMatrix44Affine(relative, 0.0f)));
                ++checkedParts;
            }
        }
        if (body) {
            EXPECT_GE(checkedParts, 20) << "the ragdoll's parts under their parents";
        }
        skaters.Reset();
    }
}

}  // namespace
