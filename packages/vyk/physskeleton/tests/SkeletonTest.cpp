// The skeleton on its board on the skate test level: following a scripted riding pose, handing
// the pose back with the board's wheels and trucks, the hook-jump and bad-data resets, the board
// animation modes, the launch record, a rig it refuses, attribute lists thrown at ProcessData and
// a long run without a vault.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "physskeleton/PhysAnimState.h"
#include "physskeleton/SkeletonDrives.h"
#include "physskeleton/testsupport/SkeletonTestRig.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "scaffold/SyncLog.h"
#include "vykmath/GameMath.h"
#include "ztphysics_base/physics/RigidBody.h"

namespace {

using namespace Vyk::Physics;
using skeletontest::SkeletonRig;
using S = SkeletonDataBase;
using Vec3 = SkelVector3;
using Mat = SkelMatrix;
namespace fpu = zt::math::fpu;

float Distance(const Vec3& a, const Vec3& b) { return fpu::Magnitude(a - b); }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const Mat& m) { return Finite(m.xAxis) && Finite(m.yAxis) && Finite(m.zAxis) && Finite(m.wAxis); }

float MatrixError(const Mat& a, const Mat& b) {
    return std::max({Distance(a.xAxis, b.xAxis), Distance(a.yAxis, b.yAxis), Distance(a.zAxis, b.zAxis),
                     Distance(a.wAxis, b.wAxis)});
}

TEST(SkeletonTest, TheRagdollFollowsARidingPoseOnTheBoard) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.world.ok());
    ASSERT_TRUE(rig.initialised);
    rig.Steps(60);
    const float hips = Distance(rig.PhysicalPart(S::PART_HIPS).wAxis, rig.AnimatedPart(S::PART_HIPS).wAxis);
    EXPECT_LT(hips, 0.03f) << "hips " << hips << " m from the animation";
    // The animation stands on the physical board: its board part is where the deck will be.
    EXPECT_LT(Distance(rig.AnimatedPart(S::PART_SKATEBOARD_ROOT).wAxis, rig.skeleton->GetPredictedBoardPos()), 1e-4f);
    EXPECT_LT(Distance(rig.skeleton->GetPredictedBoardPos(), rig.board->GetTransform().wAxis), 0.01f);
    EXPECT_FALSE(rig.skeleton->WantsRespawn());
    EXPECT_FALSE(rig.out.mState->mPhysicsRequestedTeleport);
    // Both feet follow the deck.
    const SkeletonIK& ik = *rig.skeleton->GetSkeletonIK();
    for (int foot = 0; foot < 2; ++foot) {
        EXPECT_EQ(ik.GetMode(foot), SkeletonIK::IK_ONDECK);
        EXPECT_EQ(ik.GetBlend(foot), 1.0f);
    }
    EXPECT_EQ(ik.GetMode(2), SkeletonIK::IK_DISABLED);
}

TEST(SkeletonTest, ThePoseBuffersComeBackWithThePhysicalPose) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(20);
    const SkeletonData& data = rig.skeleton->GetSkeletonData();
    const Mat toAnim = rig.skeleton->GetWorldToAnimTransform();
    for (int p = 0; p < kNumParts; ++p) {
        const int32_t bone = data.mBoneIds[p];
        const Mat expected = data.mVolumeToBone[p] * rig.PhysicalPart(PartIndex(p)) * toAnim;
        EXPECT_LT(MatrixError(rig.anim.poseBuffer[bone], expected), 1e-4f) << "part " << p;
        const PartIndex parent = data.mParentPartIdx[p];
        const Mat local = parent < 0 ? rig.anim.poseBuffer[bone]
                                     : rig.anim.poseBuffer[bone] *
                                           fpu::InverseOfMatrixWithOrthonormal3x3(rig.anim.poseBuffer[data.mBoneIds[parent]]);
        EXPECT_LT(MatrixError(rig.anim.localPoseBuffer[bone], local), 1e-4f) << "part " << p;
    }
    // What the animation had is gone: the hips are where the body holds them, not where the
    // animation (lowered by the riding pose, then placed) had them.
    const int32_t hips = data.mBoneIds[S::PART_HIPS];
    EXPECT_GT(MatrixError(rig.anim.poseBuffer[hips], rig.script.ModelPose(hips)), 1e-3f);
}

TEST(SkeletonTest, TheWheelsSpinWithTheBoardsSpeed) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(30);
    const float radius = DefaultSkateboardTuning().mWheels.mWheelRadius;
    const Vec3 forward = rig.board->GetTransform().zAxis;
    // Rolling forward at 1 m/s, every wheel turns by speed / radius, all four the same way as
    // presented.
    float turned[4] = {}, last[4], expected = 0.0f;
    for (int w = 0; w < 4; ++w) last[w] = rig.skeleton->GetWheelSpin(w);
    for (int i = 0; i < 30; ++i) {
        rig.Step({}, [&](SkeletonRig& r) { r.board->SetVelocity(forward * 1.0f); });
        for (int w = 0; w < 4; ++w) {
            const float now = rig.skeleton->GetWheelSpin(w);
            turned[w] += Math::Angle::Normalize(now - last[w]);
            last[w] = now;
        }
        expected += fpu::Dot(rig.board->GetDeckVelocity(), forward) * SkeletonRig::kDt / radius;
    }
    EXPECT_GT(expected, 5.0f);
    for (int w = 0; w < 4; ++w) {
        EXPECT_NEAR(std::fabs(turned[w]), expected, 0.25f * expected) << "wheel " << w;
        EXPECT_GT(turned[w] * turned[0], 0.0f) << "wheel " << w;
    }
    const int32_t wheel = rig.skeleton->mWheelFrontRightIdx;
    ASSERT_GE(wheel, 0);
    const Mat rotation = fpu::Matrix44AffineFromXRotationAngle(rig.skeleton->GetWheelSpin(0));
    const Mat& local = rig.anim.localPoseBuffer[wheel];
    // The rig's wheel bones are not parts: their local pose is the animation's with the spin laid on.
    const Mat animated = rig.script.ModelPose(wheel) *
                         fpu::InverseOfMatrixWithOrthonormal3x3(rig.script.ModelPose(rig.skeleton->mTruckFrontIdx));
    EXPECT_LT(MatrixError(local, rotation * animated), 1e-4f);
}

TEST(SkeletonTest, TheTrucksTiltUnderSteering) {
    float tilt[3][2] = {};
    const float turns[3] = {0.0f, 0.15f, -0.15f};
    for (int k = 0; k < 3; ++k) {
        SkeletonRig rig;
        ASSERT_TRUE(rig.initialised);
        rig.Steps(40, {}, [&](SkeletonRig& r) { r.board->GetSkateboardBody()->SetForceTurnAngle(turns[k]); });
        tilt[k][0] = rig.skeleton->GetTruckTilt(0);
        tilt[k][1] = rig.skeleton->GetTruckTilt(1);
        for (float t : tilt[k]) EXPECT_LE(std::fabs(t), DefaultSkeletonStepTuning().mTruckTiltLimit);
    }
    for (int t = 0; t < 2; ++t) {
        EXPECT_NEAR(tilt[0][t], 0.0f, 0.03f) << "truck " << t;
        EXPECT_GT(std::fabs(tilt[1][t]), 0.1f) << "truck " << t;
        EXPECT_LT(tilt[1][t] * tilt[2][t], 0.0f) << "truck " << t << ": opposite steering, opposite tilt";
    }
}

TEST(SkeletonTest, ADegenerateAxleFallsBackToTheTruckAxes) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(10, {}, [](SkeletonRig& r) { r.board->GetSkateboardBody()->SetForceTurnAngle(0.2f); });
    SkateboardBody& body = *rig.board->GetSkateboardBody();
    // Both nose wheels on one spot: the axle has no direction.
    const Mat wheel0 = body.GetPartTransform(0);
    body.SetPosition(wheel0, 1);
    rig.skeleton->UpdatePoseBuffer();
    const Mat& nose = body.GetBackTruckTransform();
    const float angle = Math::Angle::Normalize(Math::AngleBetweenVectorsOnPlane(nose.zAxis, Vec3(-1, 0, 0), nose.xAxis));
    const float limit = DefaultSkeletonStepTuning().mTruckTiltLimit;
    const float expected = std::clamp(-angle * DefaultSkeletonStepTuning().mTruckTiltGain, -limit, limit);
    EXPECT_TRUE(std::isfinite(rig.skeleton->GetTruckTilt(0)));
    EXPECT_NEAR(rig.skeleton->GetTruckTilt(0), expected, 1e-5f);
    EXPECT_GT(std::fabs(expected), 0.05f);  // the steered truck's own frame, not a level one
    EXPECT_TRUE(Finite(rig.anim.localPoseBuffer[rig.skeleton->mTruckFrontIdx]));
}

// The hip hook put `jump` (along x) away from where the animation wants the hips this step.
struct HookJumpCase {
    float jump;
    ePhysicsState state;
    bool reset;
    bool teleportRequested;
};

TEST(SkeletonTest, AHookJumpAboveOneResetsTheRagdollAndAsksForATeleport) {
    const HookJumpCase cases[] = {
        {1.0f, PHYSICS_STATE_PHYSICS_GROUND, false, false},
        {1.005f, PHYSICS_STATE_PHYSICS_GROUND, true, true},  // about 1.01 squared
        {1.005f, PHYSICS_STATE_TELEPORTING, true, false},
        {0.5f, PHYSICS_STATE_TELEPORTING, false, false},
    };
    for (const HookJumpCase& c : cases) {
        SkeletonRig rig;
        ASSERT_TRUE(rig.initialised);
        rig.Steps(5);
        // A step's input and animation, then the ground update by hand.
        rig.input.mCurrentPhysicsState = c.state;
        rig.skeleton->ProcessData(&rig.anim, &rig.input, &rig.animOut);
        // The board's place made exact, so that the jump is exactly what the case says.
        const Vec3 board(0.0f, 0.5f, 2.0f);
        rig.skeleton->SetPredictedBoardPos(board);
        rig.skeleton->UpdateRootTransforms(SkeletonRig::kDt);
        const Mat hips = rig.skeleton->GetHipsTransformAnim() * rig.skeleton->GetAnimToWorldTransform();
        Mat hook = hips;
        hook.wAxis.x += c.jump;
        // Nudged by rounding steps until the squared jump is exactly the case's square. When the
        // hips' place holds finer bits than the hook's x can meet, x stays just short and a sliver
        // along z makes up the rest.
        const auto squared = [&] { return fpu::MagnitudeSquared(hook.wAxis - hips.wAxis); };
        const float square = c.jump * c.jump;
        for (int i = 0; i < 8 && squared() > square; ++i) hook.wAxis.x = std::nextafter(hook.wAxis.x, -10.0f);
        if (squared() != square) hook.wAxis.z = hips.wAxis.z + float(std::sqrt(double(square) - double(squared())));
        for (int i = 0; i < 8 && squared() != square; ++i)
            hook.wAxis.z = std::nextafter(hook.wAxis.z, squared() < square ? 10.0f : -10.0f);
        if (c.jump == 1.0f) { ASSERT_EQ(fpu::MagnitudeSquared(hook.wAxis - hips.wAxis), 1.0f); }
        rig.skeleton->GetSkeletonDrives()->HookSetHipsTransform(hook);
        ASSERT_EQ(rig.skeleton->GetSkeletonDrives()->HookGetHipsTransform().wAxis.x, hook.wAxis.x);
        // Somewhere the animation is not, so that a reset shows.
        rig.skeleton->GetSkeletonBody()->SetPosition(fpu::Matrix44AffineFromTranslation(Vec3(3, 3, 3)), S::PART_HIPS);
        rig.skeleton->SetPredictedBoardPos(board);
        rig.skeleton->UpdateGroundSkateboard(&rig.input);
        const float fromAnimation = Distance(rig.skeleton->GetSkeletonBody()->GetPosition(S::PART_HIPS).wAxis,
                                             rig.AnimatedPart(S::PART_HIPS).wAxis);
        EXPECT_EQ(fromAnimation < 1e-4f, c.reset) << "jump " << c.jump << " state " << int(c.state);
        EXPECT_EQ(rig.skeleton->WantsRespawn(), c.teleportRequested) << "jump " << c.jump;
        rig.out.Reset();
        rig.skeleton->FillPhysOut(&rig.out);
        EXPECT_EQ(rig.out.mState->mPhysicsRequestedTeleport, c.teleportRequested) << "jump " << c.jump;
        EXPECT_FALSE(rig.skeleton->WantsRespawn()) << "the output takes the request";
    }
}

TEST(SkeletonTest, BadBodyDataResetsTheRagdollAndAsksForATeleport) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(10);
    rig.skeleton->GetSkeletonBody()->GetPartBody(S::PART_SPINE1)->mVel = Vec3(std::nanf(""), 0, 0);
    rig.skeleton->UpdatePostPhysics(SkeletonRig::kDt);
    EXPECT_TRUE(rig.skeleton->WantsRespawn());
    EXPECT_TRUE(Finite(rig.skeleton->GetSkeletonBody()->GetPartBody(S::PART_SPINE1)->mVel));
    EXPECT_LT(Distance(rig.PhysicalPart(S::PART_SPINE1).wAxis, rig.AnimatedPart(S::PART_SPINE1).wAxis), 1e-4f);
    rig.skeleton->FillPhysOut(&rig.out);
    EXPECT_TRUE(rig.out.mState->mPhysicsRequestedTeleport);
    rig.Steps(30);
    EXPECT_FALSE(rig.out.mState->mPhysicsRequestedTeleport);
    EXPECT_LT(Distance(rig.PhysicalPart(S::PART_HIPS).wAxis, rig.AnimatedPart(S::PART_HIPS).wAxis), 0.03f);
}

TEST(SkeletonTest, TheBoardIsAnimatedByModeAndTilt) {
    struct Case {
        float pitch;
        Skeleton::PhysicsAnimationState mode;
        bool animating, animated;
    };
    const Case cases[] = {
        {0.0f, Skeleton::FOLLOW_ANIMATION_DATA, false, false},
        {0.9f, Skeleton::FOLLOW_ANIMATION_DATA, true, true},
        {0.9f, Skeleton::FORCE_PHYSICS_SKATEBOARD, true, false},
        {0.0f, Skeleton::FORCE_ANIM_SKATEBOARD, false, true},
        {-0.9f, Skeleton::FORCE_ANIM_SKATEBOARD, true, true},
        {-0.9f, Skeleton::FOLLOW_ANIMATION_DATA, true, true},  // the tail down counts too
    };
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    for (const Case& c : cases) {
        rig.script.mBoardPitch = c.pitch;
        rig.skeleton->SetPhysicsAnimationState(c.mode);
        rig.Step();
        EXPECT_EQ(rig.skeleton->IsSkateboardAnimating(), c.animating) << c.pitch << " " << int(c.mode);
        EXPECT_EQ(rig.skeleton->IsSkateboardAnimated(), c.animated) << c.pitch << " " << int(c.mode);
        EXPECT_EQ(rig.input.mIsNoseLifting, c.pitch > 0.0f);
    }
    rig.skeleton->TeleportReset();
    EXPECT_EQ(rig.skeleton->GetPhysicsAnimationState(), Skeleton::FOLLOW_ANIMATION_DATA);
}

// The motion graph's hand-over reaches the skeleton's own state, whichever of the three it names.
TEST(SkeletonTest, TheMotionGraphsHandOverSetsTheBoardsState) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    const std::pair<PhysicsAnimationState, Skeleton::PhysicsAnimationState> cases[] = {
        {FORCE_ANIM_SKATEBOARD, Skeleton::FORCE_ANIM_SKATEBOARD},
        {FORCE_PHYSICS_SKATEBOARD, Skeleton::FORCE_PHYSICS_SKATEBOARD},
        {FOLLOW_ANIMATION_DATA, Skeleton::FOLLOW_ANIMATION_DATA},
    };
    for (const auto& [handed, stored] : cases) {
        EXPECT_TRUE(WritePhysAnimState(rig.skeleton.get(), handed));
        EXPECT_EQ(rig.skeleton->GetPhysicsAnimationState(), stored) << int(handed);
    }
    EXPECT_FALSE(WritePhysAnimState(nullptr, FORCE_ANIM_SKATEBOARD));
}

TEST(SkeletonTest, AWipeoutLetsTheRagdollGoLimpAfterOneFootLift) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(20);
    const float standing = rig.PhysicalPart(S::PART_HIPS).wAxis.y;
    rig.state = PHYSICS_STATE_WIPEOUT_GROUND;
    rig.wipeout = true;
    rig.stateTimer = 0.0f;
    // As the wipeout state does: limp set-up, the hip hook let go.
    rig.skeleton->SetUpRagdoll();
    rig.skeleton->SetLinearHookSoft(0.0f);
    rig.skeleton->SetAngularHookSoft(0.0f);
    rig.Step();
    // The first step of the state lifts the feet once and leaves the IK off.
    EXPECT_FALSE(rig.skeleton->GetSkeletonIK()->IsEnabled());
    EXPECT_EQ(rig.skeleton->GetSkeletonDrives()->GetRagdollStrength(), 1.0f);
    rig.Steps(90);
    EXPECT_LT(rig.PhysicalPart(S::PART_HIPS).wAxis.y, standing - 0.3f) << "the limp body falls";
    EXPECT_TRUE(Finite(rig.PhysicalPart(S::PART_HIPS).wAxis));
    EXPECT_FALSE(rig.skeleton->WantsRespawn()) << "the wipeout's hooks never reset it";
    // Back on the board: the teleport reset puts it on the animation's drives again.
    rig.wipeout = false;
    rig.state = PHYSICS_STATE_TELEPORTING;
    rig.skeleton->TeleportReset();
    rig.skeleton->GetSkeletonBody()->mAssembly->Activate();
    rig.Step();
    rig.skeleton->ResetSkeleton();
    rig.state = PHYSICS_STATE_PHYSICS_GROUND;
    rig.Steps(60);
    EXPECT_LT(Distance(rig.PhysicalPart(S::PART_HIPS).wAxis, rig.AnimatedPart(S::PART_HIPS).wAxis), 0.03f);
}

TEST(SkeletonTest, TheLaunchRecordComesFromTheInputTheReckoningAndTheTuning) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(10);
    rig.input.mVelocity = Vec3(1, 2, 3);
    rig.input.mPrepareJumpVel = Vec3(4, 5, 6);
    rig.input.mCentreOfMass = Vec3(7, 8, 9);
    rig.input.mTimeDelta = 0.02f;
    for (const bool several : {false, true}) {
        rig.input.mConsiderMultipleTrajectores = several;
        TrajectoryLaunchInfo info;
        info.playerJumped = true;
        rig.skeleton->GetLaunchInfo(info);
        EXPECT_EQ(info.startVel.y, 2.0f);
        EXPECT_EQ(info.velBeforeJump.z, 6.0f);
        EXPECT_EQ(info.comPos.x, 7.0f);
        EXPECT_EQ(info.boardPos.y, rig.input.mDeckTransform.wAxis.y);
        EXPECT_EQ(info.timeDelta, 0.02f);
        EXPECT_EQ(info.coneAngleX, DefaultSkeletonStepTuning().mConeAngleX);
        EXPECT_EQ(info.coneAngleZ, DefaultSkeletonStepTuning().mConeAngleZ);
        EXPECT_EQ(info.numTrajectories, several ? uint16_t(DefaultSkeletonStepTuning().mNumTrajectories) : 1);
        EXPECT_TRUE(info.playerJumped) << "left as the caller had it";
        EXPECT_EQ(MatrixError(info.reckoningOrient, rig.reckoning.GetTransform()), 0.0f);
        // The animated centre of mass sits above the animated board.
        EXPECT_GT(info.comPosAnim.y, info.boardPosAnim.y + 0.3f);
    }
}

TEST(SkeletonTest, AirCollisionSwitchesOnlyWhenWhatIsWantedChanges) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(2);
    rig.skeleton->InitAirCollisionUpdate();
    EXPECT_TRUE(rig.skeleton->NeedsAirCollision());
    rig.input.mVelocity = Vec3(0, -1, 0);
    rig.skeleton->UpdateAirCollision();
    EXPECT_FALSE(rig.skeleton->NeedsAirCollision());
    rig.input.mAnimationDangerZone = true;
    rig.skeleton->UpdateAirCollision();
    EXPECT_TRUE(rig.skeleton->NeedsAirCollision());
    rig.skeleton->SetUpGroundCollision();
    EXPECT_FALSE(rig.skeleton->NeedsAirCollision());
}

TEST(SkeletonTest, ATeleportResetTakesEffectOnTheNextStep) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(5);
    rig.skeleton->SetAngularHookSoft(0.2f);
    ASSERT_EQ(rig.skeleton->GetSkeletonDrives()->GetHookDynamics(0).mAngular.mType, zt::physics::SOFT_DRIVE);
    rig.skeleton->DisableIK();
    rig.skeleton->TeleportReset();
    EXPECT_TRUE(rig.skeleton->IsTeleportResetPending());
    rig.Step();
    EXPECT_FALSE(rig.skeleton->IsTeleportResetPending());
    EXPECT_TRUE(rig.skeleton->GetSkeletonIK()->IsEnabled());
    const auto& hook = rig.skeleton->GetSkeletonDrives()->GetHookDynamics(0);
    EXPECT_EQ(hook.mAngular.mType, zt::physics::HARD_DRIVE);
}

TEST(SkeletonTest, TheSkeletonIsTheAttributeSourceOfItsStep) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(3);
    rig.script.mTrajectoryStep = Vec3(0, 0, 0.05f);
    rig.Step({{"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f},
              {"Turn", Zadivo::Attribute::kFloat, Zadivo::kAttrActive, nullptr, 0.25f}});
    EXPECT_TRUE(rig.input.mIsGenerallyPushingRightFoot);
    EXPECT_TRUE(rig.input.mIsPhysicallyPushing);
    EXPECT_NEAR(rig.input.mAnimPushSpeed, 0.05f * 60.0f, 1e-3f);
    EXPECT_EQ(rig.input.mTurn, -0.25f);
    EXPECT_EQ(rig.input.mContactBoneID, rig.skeleton->GetSkeletonData().mBoneIds[S::PART_RIGHTTOEBASE]);
    // The root motion moves the trajectory in the world.
    EXPECT_GT(fpu::Magnitude(rig.skeleton->GetTrajectoryVel()), 2.9f);
}

TEST(SkeletonTest, TheBoardsErrorIsAddedOnceWithoutItsUpwardPart) {
    struct Case {
        Vec3 predictedFromDeck;  // where the board was expected, from where it ended up
        bool flag;
        Vec3 offset;  // what the presented parts move by
    };
    const Case cases[] = {
        {{0.05f, 0.1f, 0.0f}, true, {-0.05f, -0.1f, 0.0f}},  // the board fell short: all of it
        {{0.05f, -0.1f, 0.0f}, true, {-0.05f, 0.0f, 0.0f}},  // the board rose: not upward
        {{0.05f, 0.1f, 0.0f}, false, {0.0f, 0.0f, 0.0f}},    // nobody asked for it
    };
    for (const Case& c : cases) {
        SkeletonRig rig;
        ASSERT_TRUE(rig.initialised);
        rig.Steps(5);
        rig.skeleton->SetPredictedBoardPos(rig.board->GetTransform().wAxis + c.predictedFromDeck);
        rig.skeleton->UpdateRootTransforms(SkeletonRig::kDt);
        rig.skeleton->UpdatePostPhysics(SkeletonRig::kDt);
        EXPECT_LT(Distance(rig.skeleton->GetSkateboardError(), c.predictedFromDeck * -1.0f), 1e-5f);
        const Mat before[2] = {rig.PhysicalPart(S::PART_SKATEBOARD_ROOT), rig.PhysicalPart(S::PART_HIPS)};
        rig.skeleton->SetAddSkateboardErrorToSkeleton(c.flag);
        rig.skeleton->UseSkateboardError();
        EXPECT_FALSE(rig.skeleton->GetAddSkateboardErrorToSkeleton());
        EXPECT_LT(Distance(rig.PhysicalPart(S::PART_HIPS).wAxis - before[1].wAxis, c.offset), 1e-5f);
        EXPECT_EQ(rig.PhysicalPart(S::PART_SKATEBOARD_ROOT).wAxis.y, before[0].wAxis.y) << "the board part stays";
        rig.skeleton->UseSkateboardError();  // once only
        EXPECT_LT(Distance(rig.PhysicalPart(S::PART_HIPS).wAxis - before[1].wAxis, c.offset), 1e-5f);
    }
}

TEST(SkeletonTest, UnusableTimeDeltasCountAsOneSixtieth) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(3);
    const uint32_t reported = BadTimeDeltaCount();
    rig.script.mTrajectoryStep = Vec3(0, 0, 0.05f);
    rig.script.Fill(rig.anim, {{"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "RightToeBase", 1.0f}});
    rig.anim.mTimeDelta = std::nanf("");
    rig.input.mTimeDelta = 0.0f;
    rig.skeleton->ProcessData(&rig.anim, &rig.input, &rig.animOut);
    EXPECT_NEAR(rig.input.mAnimPushSpeed, 3.0f, 1e-3f);
    EXPECT_NEAR(fpu::Magnitude(rig.skeleton->GetTrajectoryVel()), 3.0f, 1e-3f);
    rig.skeleton->UpdateGroundSkateboard(&rig.input);
    rig.world.Step();
    rig.skeleton->UpdatePostPhysics(-1.0f);
    EXPECT_TRUE(Finite(rig.skeleton->GetCentreOfMass()));
    EXPECT_TRUE(Finite(rig.PhysicalPart(S::PART_HIPS).wAxis));
    EXPECT_GE(BadTimeDeltaCount(), reported + 3);
}

TEST(SkeletonTest, RandomAttributeListsThroughTheStepAreSafe) {
    SkeletonRig rig;
    ASSERT_TRUE(rig.initialised);
    rig.Steps(2);
    std::mt19937 rng(9494);
    std::uniform_int_distribution<int> byte(0, 255);
    const char* known[] = {"push_contact", "brake_contact", "right_hand_grab", "jump", "Balance", "TrickHeight", "Wipeout"};
    const int32_t bones = rig.script.BoneCount();
    for (int list = 0; list < 300; ++list) {
        rig.script.Fill(rig.anim, {});
        const int count = std::uniform_int_distribution<int>(0, 30)(rng);
        for (int i = 0; i < count; ++i) {
            Zadivo::Attribute a;
            auto* raw = reinterpret_cast<uint8_t*>(&a);
            for (size_t b = 0; b < sizeof(a); ++b) raw[b] = uint8_t(byte(rng));
            if (byte(rng) < 128) a.mName = Util::FastString<30>(known[byte(rng) % 7]);
            if (byte(rng) < 128) a.mType = int8_t(byte(rng) % 2 ? Zadivo::Attribute::kContact : Zadivo::Attribute::kFloat);
            ASSERT_TRUE(rig.anim.attributes.Add(a));
        }
        rig.input.Reset();
        rig.input.mCurrentPhysicsState = PHYSICS_STATE_PHYSICS_GROUND;
        rig.animOut.Reset();
        rig.skeleton->ProcessData(&rig.anim, &rig.input, &rig.animOut);
        EXPECT_GE(rig.input.mContactBoneID, -1);
        EXPECT_LT(rig.input.mContactBoneID, bones);
    }
}

TEST(SkeletonTest, WithoutAVaultThreeHundredStepsGiveNoNaN) {
    SkeletonRig rig(ragdolltest::ScriptedAnimSource::kRiding, SkeletonTuningsFromAttributes());
    ASSERT_TRUE(rig.initialised);
    for (int i = 0; i < 300; ++i) {
        rig.script.mTrajectoryStep = Vec3(0, 0, i % 50 < 25 ? 0.02f : 0.0f);
        rig.script.mBoardPitch = i % 100 < 10 ? 0.6f : 0.0f;
        rig.animatedBoard = i % 100 < 10;
        rig.Step(i % 3 ? std::vector<ragdolltest::ScriptedAttribute>{}
                       : std::vector<ragdolltest::ScriptedAttribute>{
                             {"push_contact", Zadivo::Attribute::kContact, Zadivo::kAttrActive, "LeftToeBase", 1.0f}});
        const PhysOut_Skeleton& s = *rig.out.mSkeleton;
        for (const Vec3& v : {s.mEffectiveAnimZ, s.mSkeletonHeadLook, s.mSkeletonHeadPos, s.mSkeletonHipsLook,
                              s.mSkeletonHipsPos, s.mSkeletonFootLeftPos, s.mSkeletonFootRightPos, s.mSkeletonHipsVel,
                              s.mSkeletonFootLVelDeckSpace, s.mSkeletonFootRVelDeckSpace, s.mSkeletonTorsoAngularVel,
                              rig.out.mSystemReckoning->mCentreOfMass, rig.out.mSystemReckoning->mCentreOfMassVelocity})
            ASSERT_TRUE(Finite(v)) << "step " << i;
        ASSERT_TRUE(Finite(s.mSkeletonRootMatrix)) << "step " << i;
        for (float f : {s.mSkeletonLean, s.mSkeletonTwist, s.mShoulderTwist, s.mFeetIKCompression, s.mSkeletonDeckYaw,
                        s.mSkeletonDeckPitch})
            ASSERT_TRUE(std::isfinite(f)) << "step " << i;
        for (int32_t b = 0; b < rig.script.BoneCount(); ++b) {
            ASSERT_TRUE(Finite(rig.anim.poseBuffer[b])) << "step " << i << " bone " << b;
            ASSERT_TRUE(Finite(rig.anim.localPoseBuffer[b])) << "step " << i << " bone " << b;
        }
    }
    EXPECT_FALSE(rig.skeleton->WantsRespawn());
    EXPECT_LT(Distance(rig.PhysicalPart(S::PART_HIPS).wAxis, rig.AnimatedPart(S::PART_HIPS).wAxis), 0.1f);
}

std::vector<uint8_t> gLogged;
uint32_t Capture(const void* bytes, uint32_t count) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gLogged.insert(gLogged.end(), b, b + count);
    return 0;
}

std::vector<uint8_t> LogOf(const Skeleton& skeleton) {
    gLogged.clear();
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_Entity, Capture);
    skeleton.GetSyncLog(log);
    return gLogged;
}

TEST(SkeletonTest, TheDeterminismLogRepeatsWithTheRunAndEndsWithThePoseBuffers) {
    SkeletonRig a, b, c;
    ASSERT_TRUE(a.initialised && b.initialised && c.initialised);
    a.Steps(30);
    b.Steps(30);
    c.Steps(31);
    const std::vector<uint8_t> logA = LogOf(*a.skeleton), logB = LogOf(*b.skeleton), logC = LogOf(*c.skeleton);
    EXPECT_EQ(logA, logB);
    EXPECT_NE(logA, logC);
    // The last 24 matrices are the anim-space bone poses of the parts, big-endian floats.
    ASSERT_GE(logA.size(), size_t(kNumParts * 48));
    const size_t at = logA.size() - size_t(kNumParts) * 48 + size_t(S::PART_HIPS) * 48 + 36;  // the hips' position
    const int32_t hipsBone = a.skeleton->GetSkeletonData().mBoneIds[S::PART_HIPS];
    uint32_t bits = 0;
    for (size_t i = at + 4; i < at + 8; ++i) bits = bits << 8 | logA[i];
    float y;
    std::memcpy(&y, &bits, 4);
    EXPECT_EQ(y, a.script.ModelPose(hipsBone).wAxis.y) << "the hips' animated height";
}

TEST(SkeletonTest, ARefusedRigLeavesASkeletonThatDoesNothing) {
    SkeletonRig rig(ragdolltest::ScriptedAnimSource::kRiding, DefaultSkeletonTunings(),
                    corvalo::tools::abin::BrokenSkaterRig(corvalo::tools::abin::SkaterRigFault::kUnknownBone));
    EXPECT_FALSE(rig.initialised);
    EXPECT_FALSE(rig.skeleton->IsInitialised());
    rig.Steps(3);
    rig.skeleton->SetUpRagdoll();
    rig.skeleton->PushRagdoll(Vec3(1, 0, 0));
    rig.skeleton->ResetSkeleton();
    TrajectoryLaunchInfo info;
    rig.skeleton->GetLaunchInfo(info);
    EXPECT_FALSE(rig.out.mState->mPhysicsRequestedTeleport);
    // The animation's pose is left as the animation made it.
    EXPECT_EQ(rig.anim.poseBuffer[2].wAxis.y, rig.script.ModelPose(2).wAxis.y);
}

}  // namespace
