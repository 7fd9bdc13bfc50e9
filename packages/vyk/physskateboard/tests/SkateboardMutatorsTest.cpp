#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "BoardTestSupport.h"
#include "command/Command.h"
#include "command/CommandManager.h"
#include "physdata/InputRecords.h"

namespace {

using namespace boardtest;

struct Rolling : BoardRig {
    Rolling() {
        input.mGroundNormal = Vec3(0, 1, 0);
        input.mSkateboardMass = 3.0f;
        input.mNumWheelsInContact = 4;
        input.mBodyZAxis = Vec3(0, 0, 1);
        Speed(2.0f);
    }
    void Speed(float s) {
        input.mZSpeed = s;
        input.mAbsBodySpeed = input.mDeckSpeed = input.mSurfaceSpeed = std::fabs(s);
        input.mVelocity = input.mSurfaceVelocity = Vec3(0, 0, s);
    }
};

TEST(Mutators, SteeringTiltSmoothsAndPicksTheTrucksByTheRidingDirection) {
    struct Case {
        bool flipped, frontWheels, backWheels;
        bool tailTruckSteers, noseTruckSteers;
    };
    // The tail-end truck's angle follows the back wheels riding forwards, the front wheels flipped.
    for (const Case& c : {Case{false, false, true, true, false}, Case{false, true, false, false, true},
                          Case{true, false, true, false, true}, Case{true, true, false, true, false}}) {
        BoardRig rig;
        rig.input.mSkateboardFlipped = c.flipped;
        rig.input.mIsFrontWheelInContact = c.frontWheels;
        rig.input.mIsBackWheelInContact = c.backWheels;
        rig.board->UpdateSteeringTilt(1.0f);
        const float s = rig.board->GetTuning().mSteering.mDeckTiltSmoothing;
        EXPECT_FLOAT_EQ(rig.board->GetDeckTilt(), s);
        EXPECT_EQ(rig.body().GetTurnAngleFront() != 0.0f, c.tailTruckSteers) << c.flipped << c.frontWheels;
        EXPECT_EQ(rig.body().GetTurnAngleBack() != 0.0f, c.noseTruckSteers) << c.flipped << c.frontWheels;
    }
}

TEST(Mutators, AfterAJumpTheStrikingEndLosesItsVolumesForAWhile) {
    struct Case {
        bool noseLifting;
        int group;  // disabled: 1 tail fan, 0 nose fan
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        BoardRig rig;
        rig.input.mIsNoseLifting = c.noseLifting;
        rig.input.mFramesSinceJump = 1;
        rig.board->UpdateDeckVolumes();
        const int frames = rig.board->GetTuning().mJump.mDeckVolumeDisableFrames;
        EXPECT_FALSE(rig.body().IsDeckGroupEnabled(c.group));
        EXPECT_TRUE(rig.body().IsDeckGroupEnabled(1 - c.group));
        EXPECT_TRUE(rig.body().IsDeckGroupEnabled(2));
        EXPECT_EQ(rig.board->GetEnableDeckTimer(), frames);
        rig.input.mFramesSinceJump = 2;
        for (int i = 1; i < frames; ++i) rig.board->UpdateDeckVolumes();
        EXPECT_FALSE(rig.body().IsDeckGroupEnabled(c.group));
        rig.board->UpdateDeckVolumes();
        EXPECT_TRUE(rig.body().IsDeckGroupEnabled(c.group));
        EXPECT_EQ(rig.board->GetEnableDeckTimer(), 0);
    }
}

TEST(Mutators, TheTargetOrientationPullsTheDeckThroughTheHookOnly) {
    BoardRig rig;
    Mat target = fpu::Matrix44AffineFromYRotationAngle(0.4f);
    target.wAxis = Vec3(7, 7, 7);
    rig.board->SetTargetOrientation(target, 1.0f);
    const zt::physics::DriveDynamics& d = rig.body().GetHookDynamics();
    EXPECT_EQ(d.mAngular.mType, zt::physics::SOFT_DRIVE);
    EXPECT_FLOAT_EQ(d.mAngular.mSpring, 10000.0f);
    EXPECT_FLOAT_EQ(d.mAngular.mDamping, 200.0f);
    EXPECT_FLOAT_EQ(d.mAngular.mStrength, 3600.0f);
    EXPECT_EQ(d.mLinear.mType, zt::physics::HARD_DRIVE);
    EXPECT_EQ(d.mLinear.mStrength, 0.0f);
    EXPECT_EQ(rig.body().GetHookAssembly()->m_partList[0].GetTransform().wAxis.x, 7.0f);
    rig.Steps(30);
    // The deck turned towards the target about y, and stayed where it was.
    EXPECT_GT(rig.board->GetTransform().zAxis.x, 0.2f);
    EXPECT_NEAR(rig.DeckPosition().x, 0.0f, 0.1f);
    rig.board->DisableBoardAnimation();
    EXPECT_EQ(rig.body().GetHookDynamics().mAngular.mStrength, 0.0f);
}

TEST(Mutators, BoardAnimationBlendsOutThePhysicsError) {
    BoardRig rig;
    rig.input.mSkateboardOrientation = fpu::Matrix44AffineFromYRotationAngle(1.0f);
    rig.input.mSkateboardOrientation.wAxis = rig.DeckPosition();
    rig.board->UpdatePhysicsError();
    EXPECT_TRUE(rig.board->IsPhysicsErrorBlending());
    const Mat first = rig.board->ApplyBoardAnimation(false);
    EXPECT_LT(fpu::Dot(first.zAxis, rig.input.mSkateboardOrientation.zAxis), 0.999f);  // still between the two
    Mat last = first;
    for (int i = 0; i < 60 && rig.board->IsPhysicsErrorBlending(); ++i) last = rig.board->ApplyBoardAnimation(false);
    EXPECT_FALSE(rig.board->IsPhysicsErrorBlending());
    EXPECT_NEAR(fpu::Dot(last.zAxis, rig.input.mSkateboardOrientation.zAxis), 1.0f, 1e-3f);
}

TEST(Mutators, TheSpeedModelKeepsItsTargetNearTheActualSpeed) {
    Rolling rig;
    const float T = DefaultSurfaceBoardTuning(ePhysicsSurfaceType_Smooth).mSpeedTolerance;
    // A target far above the actual speed is brought within the tolerance first.
    rig.board->SetTargetSpeed(50.0f);
    SkateboardForce f = rig.board->UpdateSpeedModel();
    EXPECT_LE(rig.board->GetTargetSpeed(), 2.0f + T);
    EXPECT_GT(rig.board->GetTargetSpeed(), 2.0f);
    EXPECT_GT(f.mWorldSpaceForce.z, 0.0f);
    // Fewer than two wheels: no force, but the target still moves.
    rig.input.mNumWheelsInContact = 1;
    rig.board->SetTargetSpeed(2.0f);
    f = rig.board->UpdateSpeedModel();
    EXPECT_EQ(fpu::Magnitude(f.mWorldSpaceForce), 0.0f);
    EXPECT_LT(rig.board->GetTargetSpeed(), 2.0f);  // rolling resistance
    // Each of these leaves the speed to the state: no force.
    rig.input.mNumWheelsInContact = 4;
    for (bool ProcessedPhysIn::*flag : {&ProcessedPhysIn::mIsPhysicallyPushing, &ProcessedPhysIn::mIsManualBraking,
                                        &ProcessedPhysIn::mIsGenerallyBraking, &ProcessedPhysIn::mIsDeckInContact,
                                        &ProcessedPhysIn::mIsAntiTorqueNudgePresent}) {
        rig.input.*flag = true;
        EXPECT_FALSE(rig.board->ShouldSpeedModelApplyForce());
        rig.input.*flag = false;
    }
    EXPECT_TRUE(rig.board->ShouldSpeedModelApplyForce());
    // A reset takes the current speed.
    rig.board->mShouldResetSpeedModel = true;
    rig.Speed(3.0f);
    rig.board->UpdateSpeedModel();
    EXPECT_FALSE(rig.board->mShouldResetSpeedModel);
    EXPECT_NEAR(rig.board->GetTargetSpeed(), 3.0f, 0.05f);
    // Downhill the target grows.
    rig.input.mGroundNormal = BoardMath::Unit(Vec3(0, 1, 0.5f));
    rig.input.mSurfaceVelocity = Vec3(0, -1, 2);
    rig.board->SetTargetSpeed(3.0f);
    rig.board->UpdateSpeedModel();
    EXPECT_GT(rig.board->GetTargetSpeed(), 3.0f);
}

TEST(Mutators, TheManualControllerRestsAtZeroBalanceAndHasAFloor) {
    Rolling rig;
    const ManualTuning& m = rig.board->GetTuning().mManual;
    rig.input.mBalance = 0.0f;
    rig.input.mFlippedControlsScalar = 1.0f;
    EXPECT_EQ(fpu::Magnitude(rig.board->CalcManualEffect(false).mAngularDisplacement), 0.0f);
    EXPECT_EQ(rig.board->GetManualTorque(), 0.0f);
    // A touch of balance already asks for a quarter of the balance angle (first-step torque).
    rig.input.mBalance = 0.001f;
    rig.input.mIsManualBraking = true;  // no wobble
    rig.input.mIsBackWheelInContact = rig.input.mIsFrontWheelInContact = true;
    rig.board->CalcManualEffect(false);
    const float quarter = (0.75f * 0.001f + 0.25f) * m.mManualBalanceAngle * BoardMath::kDegrees;
    // The deck lies level, so the whole target is the error: the first-step torque, then P and I
    // (no derivative on the first update).
    const float error = std::min(quarter, m.mManualMaxError);
    const float first = m.mManualInitialTorqueScale * quarter + m.mManualGainP * error + m.mManualGainI * 0.05f * error;
    EXPECT_NEAR(rig.board->GetManualTorque(), first, 1e-5f);
    // Off the balancing wheels the torque decays.
    rig.input.mIsBackWheelInContact = false;
    const float before = rig.board->GetManualTorque();
    const SkateboardManualEffect e = rig.board->CalcManualEffect(false);
    EXPECT_NEAR(rig.board->GetManualTorque(), before * m.mManualOffWheelsTorqueDecay, 1e-6f);
    EXPECT_NEAR(fpu::Magnitude(e.mAngularDisplacement), std::fabs(rig.board->GetManualTorque()) * m.mManualOffWheelsOutputScale,
                1e-6f);
    EXPECT_EQ(fpu::Magnitude(e.mCorrectiveForce.mWorldSpaceForce), 0.0f);
    rig.board->ScaleManualForce(0.5f);
    EXPECT_NEAR(rig.board->GetManualTorque(), 0.5f * before * m.mManualOffWheelsTorqueDecay, 1e-6f);
    rig.input.mBalance = 0.0f;
    rig.board->CalcManualEffect(false);
    EXPECT_EQ(rig.board->GetManualTorque(), 0.0f);
    EXPECT_EQ(rig.board->GetManualErrorIntegral(), 0.0f);
}

TEST(Mutators, PathFollowingWithoutGeometryClampsTheAskedVelocity) {
    struct Case {
        Vec3 offset, current;
        Vec3 expected;
    };
    // One metre away in one step asks for 60 m/s: 40 at most, then within 5 of the current velocity.
    for (const Case& c : {Case{Vec3(1, 0, 0), Vec3(0, 0, 0), Vec3(5, 0, 0)},
                          Case{Vec3(1, 0, 0), Vec3(38, 0, 0), Vec3(40, 0, 0)},
                          Case{Vec3(0.01f, 0, 0), Vec3(0, 0, 0), Vec3(0.6f, 0, 0)}}) {
        BoardRig rig;
        rig.body().SetDeckVelocity(c.current);
        rig.input.mAIPhysicsInput.mDoDeckPosition = true;
        rig.input.mAIPhysicsInput.mDesiredDeckTransform = At(rig.DeckPosition() + c.offset);
        rig.board->FollowPath_NoGeometry();
        EXPECT_NEAR(rig.board->GetDeckVelocity().x, c.expected.x, 1e-3f) << c.offset.x << " " << c.current.x;
    }
    BoardRig rig;
    rig.input.mAIPhysicsInput.mDoDeckPosition = false;
    rig.input.mAIPhysicsInput.mDesiredDeckTransform = At(Vec3(100, 0, 0));
    rig.board->FollowPath_NoGeometry();
    EXPECT_EQ(rig.board->GetDeckVelocity().x, 0.0f);
}

TEST(Mutators, AIAdjustmentsMoveTheDeckByTheirFractionsAndSteps) {
    BoardRig rig;
    const AITuning& t = rig.board->GetTuning().mAI;
    AIPhysicsInput& ai = rig.input.mAIPhysicsInput;
    const Vec3 p = rig.DeckPosition();
    ai.mDoDeckPosition = ai.mDoDeckVelocity = ai.mDoDeckOrientation = true;
    ai.mDesiredDeckTransform = fpu::Matrix44AffineFromYRotationAngle(1.5f);
    ai.mDesiredDeckTransform.wAxis = p + Vec3(0.01f, 0, 10);
    ai.mDesiredDeckVelocity = Vec3(0, 0, 10);
    rig.board->UpdateAIPathFollowing();
    const Vec3 moved = rig.DeckPosition() - p;
    EXPECT_NEAR(fpu::Magnitude(moved), t.mAIPositionMaxStep, 1e-4f);
    EXPECT_NEAR(rig.board->GetDeckVelocity().z, t.mAIVelocityMaxStep, 1e-4f);
    const float turned = std::atan2(rig.board->GetTransform().zAxis.x, rig.board->GetTransform().zAxis.z);
    EXPECT_NEAR(turned, t.mAIHeadingMaxTurn * BoardMath::kDegrees, 1e-3f);
}

TEST(Mutators, ATeleportResetStartsTheBoardAfresh) {
    BoardRig rig;
    rig.body().SetVelocity(Vec3(1, 2, 3));
    rig.board->UpdateSteeringTilt(1.0f);
    rig.board->SetTargetSpeed(4.0f);
    rig.board->SetSkateboardErrorQuat(fpu::QuaternionFromAxisRotationAngle(Vec3(0, 1, 0), 0.5f));
    rig.board->AddSkateboardForce(kPushForce, SkateboardForce());
    rig.board->TeleportReset(At(Vec3(3, 0.2f, 4)));
    EXPECT_EQ(rig.DeckPosition().x, 3.0f);
    EXPECT_EQ(rig.Speed(), 0.0f);
    EXPECT_EQ(rig.board->GetDeckTilt(), 0.0f);
    EXPECT_EQ(rig.body().GetTurnAngleFront(), 0.0f);
    EXPECT_EQ(rig.board->GetTargetSpeed(), 0.0f);
    EXPECT_EQ(rig.board->GetQueuedForceCount(), 0u);
    EXPECT_EQ(rig.board->GetSkateboardErrorQuat().w, 1.0f);
    EXPECT_EQ(rig.board->GetJumpNormal().y, 1.0f);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_NEAR(rig.body().GetPartTransform(k).wAxis.x, 3.0f, 0.11f);
}

// A teleport where the board already stands (settled, then rolling) must leave it at rest in the
// world step that follows, with every part where the build puts it.
TEST(Mutators, ATeleportInPlaceLeavesTheBoardAtRest) {
    for (const float speed : {0.0f, 3.0f}) {
        BoardRig rig;
        rig.Steps(30);
        if (speed > 0.0f) {
            rig.body().SetVelocity(Vec3(0, 0, speed));
            rig.Steps(20);
        }
        Mat here = rig.board->GetTransform();
        here.wAxis.y += 0.1f;
        rig.board->TeleportReset(here);
        for (int step = 1; step <= 3; ++step) {
            rig.Step();
            EXPECT_LT(rig.Speed(), 1.0f) << "speed " << speed << ", step " << step;
            for (uint32_t k = 0; k < kBoardPartCount; ++k)
                EXPECT_LT(fpu::Magnitude(rig.body().GetVelocityOfPart(k)), 1.0f) << "part " << k << ", step " << step;
        }
    }
}

// Moving the whole board keeps each part where it was relative to the deck, wherever the deck
// stood before; the wheels' compressions, measured in the deck's frame, stay as they were.
TEST(Mutators, MovingTheBoardKeepsItsPartsAndCompressionsRelativeToTheDeck) {
    BoardRig rig;
    rig.Steps(30);
    SkateboardBody& b = rig.body();
    auto local = [&](uint32_t k) {
        const Mat deck = b.GetPartTransform(kDeckPart);
        return fpu::TransformPoint(b.GetPartTransform(k).wAxis, fpu::InverseOfMatrixWithOrthonormal3x3(deck));
    };
    Vec3 before[kBoardPartCount];
    for (uint32_t k = 0; k < kBoardPartCount; ++k) before[k] = local(k);
    b.CalculateAverageWheelCompressions();
    const float front = b.GetAverageFrontWheelCompression(), back = b.GetAverageBackWheelCompression();
    Mat there = rig.board->GetTransform();
    there.wAxis = there.wAxis + Vec3(4.0f, 5.0f, -3.0f);
    b.SetTransform(there);
    EXPECT_NEAR(fpu::Magnitude(b.GetPartTransform(kDeckPart).wAxis - there.wAxis), 0.0f, 1e-4f);
    for (uint32_t k = 0; k < kBoardPartCount; ++k)
        EXPECT_NEAR(fpu::Magnitude(local(k) - before[k]), 0.0f, 2e-3f) << "part " << k;
    b.CalculateAverageWheelCompressions();
    EXPECT_NEAR(b.GetAverageFrontWheelCompression(), front, 2e-3f);
    EXPECT_NEAR(b.GetAverageBackWheelCompression(), back, 2e-3f);
}

TEST(Mutators, MaterialsSwitchWithTheState) {
    BoardRig rig;
    SkateboardBody& b = rig.body();
    const zt::physics::Material& wheel = b.GetPartMaterial(0);
    EXPECT_FLOAT_EQ(wheel.m_mud, rig.board->GetTuning().mWheels.mWheelDynamicFriction);
    rig.board->SetMaterialsForGrind();
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(b.GetPartMaterial(k).m_mus, 0.0f) << k;
    rig.board->RestoreMaterialsFromGrind();
    rig.board->SetWipeout();
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ(b.GetPartMaterial(k).m_mud, rig.board->GetTuning().mWipeout.mWipeoutBoardFriction);
    rig.board->SetStandard();
    EXPECT_FLOAT_EQ(b.GetPartMaterial(kDeckPart).m_mus, rig.board->GetTuning().mDeck.mDeckStaticFriction);
    zt::physics::Material ice(0.01f, 0.01f, 0.0f);
    rig.input.mSurfacePhysicsWheelMaterial = &ice;
    rig.board->SetWheelMaterialForSurface();
    EXPECT_EQ(&b.GetPartMaterial(2), &ice);
    rig.board->RestoreWheelMaterial();
    EXPECT_NE(&b.GetPartMaterial(2), &ice);
}

// Contact commands and tuning out of range, 120 steps each: nothing crashes and the output stays
// finite.
bool Finite(const PhysOut& o) {
    auto ok = [](const Vec3& v) { return BoardMath::Finite(v); };
    bool fine = ok(o.mSkateboardReckoning->mDeckPosition) && ok(o.mSkateboardReckoning->mVelDirection) &&
                ok(o.mSkateboardMotion->mDeckVelocity) && ok(o.mSkateboardMotion->mDeckAcceleration) &&
                std::isfinite(o.mSkateboardMotion->mSkateboardSurfaceVelAngle) && ok(o.mGround->mDynamicUpVector) &&
                std::isfinite(o.mGround->mGroundForce) && ok(o.mCollision->mAverageGroundNormal) &&
                std::isfinite(o.mCollision->mDeckContactForce) && std::isfinite(o.mCollision->mDeckSlideSpeed);
    for (int k = 0; k < 4; ++k) fine = fine && ok(o.mSkateboardReckoning->mWheelPos[k]);
    return fine;
}

void Ride(BoardRig& rig, int steps, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int s = 0; s < steps; ++s) {
        rig.input.mIsPhysicallyPushing = s % 40 < 10;
        rig.input.mAnimPushSpeed = 5.0f;
        rig.input.mTurn = unit(random);
        rig.input.mBalance = s % 50 < 20 ? unit(random) : 0.0f;
        rig.input.mStartJump = s % 60 == 30;
        rig.input.mFramesSinceJump = s % 60 - 30;
        rig.input.mPrepareJumpVel = Vec3(unit(random), 0, 3);
        rig.input.mIsSkeletonInCollision = s % 7 == 0;
        rig.input.mCollisionHookToHips = Vec3(unit(random), unit(random), unit(random));
        rig.Step([&](Skateboard& b) {
            b.AddSkateboardForce(kPushForce, b.Toolkit_CalcPushAcceleration());
            b.AddSkateboardForce(kBrakeForce, b.Toolkit_CalcBraking());
            b.AddSkateboardForce(kSlideFrictionForce, b.ToolKit_CalcSlideFriction(float(s) / 60));
            b.AddSkateboardForce(kPowerSlideForce, b.ToolKit_CalcPowerSlideForce());
            b.AddSkateboardForce(kFrontFootForce, b.Toolkit_CalcFrontFootForce(0.1f, b.Toolkit_CalcAbsorptionFootForceMag()));
            b.AddSkateboardForce(kRearFootForce, b.Toolkit_CalcRearFootForce(0.1f, 0.0f));
            b.AddSkateboardForce(kPumpForce, b.Toolkit_CalcPumpForce());
            b.AddSkateboardForce(kSpeedConservationForce, b.UpdateSpeedModel());
            SkateboardForce push;
            Vec3 turn;
            if (b.Toolkit_CalcCollisionForce(push, turn, nullptr)) b.AddSkateboardForce(kCollisionResponseForce, push);
            b.UpdateSteeringTilt(b.UpdateSpeedWobble(b.Toolkit_CalcSteeringTilt(nullptr, nullptr), 0.8f));
            b.TargetAngularDisplacement(b.ToolKit_CalcHeadingTorque() + b.ToolKit_CalcStraightenOutTorque(0.5f));
            b.ApplyAngularDisplacementToDeck(b.CalcManualEffect(false).mAngularDisplacement + b.ToolKit_AntiFlipTorque());
            const SkateboardJumpInfo j = b.Toolkit_CalcGroundJump();
            if (j.mDoJump) b.SetVelocity(b.Toolkit_ClampJumpVelocity(j.mNewVelocity * 2.0f));
            b.UpdateDeckVolumes();
        });
        ASSERT_TRUE(Finite(rig.out)) << "step " << s;
    }
}

TEST(MutatorsFuzz, ContactCommandsFromAnySenderNeverBreakTheBoard) {
    Vyk::CommandManager commands;
    SkateboardBody::sCommandManager = &commands;
    {
        BoardRig rig;
        std::mt19937 random(92);
        std::uniform_int_distribution<int> byte(0, 255), size(0, Vyk::Command::kMaxDataSize);
        for (int s = 0; s < 120; ++s) {
            Vyk::Command c;
            c.mType = s % 2 ? Vyk::kCommand_Contact : Vyk::kCommand_SkateboardContacts;
            c.mReceiverID = rig.body().GetReceiverID();
            c.mDataSize = uint32_t(size(random));
            for (uint32_t i = 0; i < Vyk::Command::kMaxDataSize; ++i) c.mData[i] = uint8_t(byte(random));
            commands.DoCommand(c, false);
            std::mt19937 ride(s);
            Ride(rig, 1, ride);
        }
        EXPECT_GT(rig.island.networkContacts, 0);
    }
    SkateboardBody::sCommandManager = nullptr;
}

TEST(MutatorsFuzz, BoardTuningOutOfRangeNeverBreaksTheOutput) {
    const float values[] = {0.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(7);
    for (float v : values) {
        SkateboardTuning t = DefaultSkateboardTuning();
        t.mDeck.mDeckMass = t.mWheels.mWheelMass = v;
        t.mSteering.mSteerSpeedRange = t.mHeading.mHeadingSpeedRange = t.mHeading.mStraightenTurnRange = v;
        t.mJump.mJumpSpeedRange = t.mFeet.mFootLandingTime = v;
        t.mReckoning.mUpVectorDynamicSpeedScale = v;
        t.mDeck.mKickTriangleCount = int32_t(std::isfinite(v) ? std::clamp(v, -100.0f, 100.0f) : 0.0f);
        t.mDeck.mHardDrives = v < 0.0f;
        t.mTrucks.mUseTruckJoints = v != 0.0f;
        BoardRig rig(t);
        Ride(rig, 120, random);
    }
}

}  // namespace
