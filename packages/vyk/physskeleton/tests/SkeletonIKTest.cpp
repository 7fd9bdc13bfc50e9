#include "physskeleton/SkeletonIK.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physdata/ProcessedPhysIn.h"
#include "physout/PhysOut.h"
#include "physskeleton_base/SkeletonState.h"
#include "physskeleton_base/tests/SkeletonRigFixture.h"
#include "physutility/testsupport/PhysicsTestWorld.h"

namespace {

constexpr int kRigBones = 44;  // the skater rig's bones, its eight twist bones among them

using namespace Vyk::Physics;
using S = SkeletonDataBase;
using zt::math::fpu::TransformPoint;
using zt::math::fpu::TransformVector;

void ExpectNear(const SkelVector3& a, const SkelVector3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

struct LineCase {
    const char* what;
    SkelVector3 a, b, c, d;
    bool identity;
};

TEST(CalculateMatrixFromLine, TurnsOneLineOntoTheOtherOrGivesIdentity) {
    const std::vector<LineCase> cases = {
        {"parallel, displaced", {0, 0, 0}, {0, 1, 0}, {5, 2, -1}, {5, 4, -1}, true},
        {"antiparallel", {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, -1, 0}, true},  // the sine of 180 degrees is 0
        {"a right angle", {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}, false},
        {"45 degrees", {0, 0, 0}, {0, 0, 2}, {0.5f, 0, 0}, {0.5f, 1, 1}, false},
        {"a small turn", {0, 0, 0}, {0, 0, 1}, {0, 0, 0}, {0.05f, 0, 1}, false},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SkelMatrix m = CalculateMatrixFromLine(c.a, c.b, c.c, c.d);
        if (c.identity) {
            ExpectNear(m.xAxis, {1, 0, 0}, 0);
            ExpectNear(m.yAxis, {0, 1, 0}, 0);
            ExpectNear(m.zAxis, {0, 0, 1}, 0);
            ExpectNear(m.wAxis, {0, 0, 0}, 0);
            continue;
        }
        ExpectNear(TransformPoint(c.a, m), c.c);
        const SkelVector3 u = TransformVector(c.b - c.a, m);
        const SkelVector3 v = c.d - c.c;
        const float cu = 1.0f / zt::math::fpu::Magnitude(u), cv = 1.0f / zt::math::fpu::Magnitude(v);
        ExpectNear(u * cu, v * cv);
        EXPECT_NEAR(zt::math::fpu::Magnitude(TransformVector(SkelVector3(1, 2, 3), m)), std::sqrt(14.0f), 1e-4f);
    }
}

// Records what the IK sets on the physical pose.
struct Sink : ISkeletonPartSink {
    void SetPartTransform(PartIndex part, const SkelMatrix& transform) override { calls.push_back({part, transform}); }
    struct Call {
        PartIndex part;
        SkelMatrix transform;
    };
    std::vector<Call> calls;
};

class SkeletonIKTest : public ::testing::Test {
protected:
    SkeletonIKTest() : image(corvalo::tools::abin::MakeSkaterRig()), ik(&sink, &in, &data, &state) {
        EXPECT_TRUE(image.Init(data));
        EXPECT_EQ(data.mNumAnimBones, kRigBones);
        ik.Init(image.Hierarchy());
        for (int p = 0; p < kNumParts; ++p) {
            animPoses[p] = data.mPhysicsPoseBuffer[p];
            volumes[p] = data.mBoneToVolume[p] * data.mPhysicsPoseBuffer[p];
            state.mAnimationRecord.mPoseBuffer[p] = volumes[p];
            state.mPhysRecord.mTransform[p] = volumes[p];
        }
        // The board's part sits at the deck origin of the animation frame.
        state.mAnimationRecord.mPoseBuffer[S::PART_SKATEBOARD_ROOT] = IdentityMatrix();
        for (int b = 0; b < kRigBones; ++b) bones[b] = IdentityMatrix();
        dataIn.mAnimVolumesPoseBuffer = volumes;
        dataIn.mAnimPoseBuffer = animPoses;
        in.mTimeDelta = 1.0f / 60.0f;
        in.mContactBoneID = -1;
    }
    // The limb's target volume placed at `pos` in the deck frame.
    void SetTarget(int limb, const SkelVector3& pos) {
        const PartIndex parts[4] = {S::PART_LEFTTOEBASE, S::PART_RIGHTTOEBASE, S::PART_LEFTHAND, S::PART_RIGHTHAND};
        const char* names[4] = {"LeftToeBase_Reparented", "RightToeBase_Reparented", "LeftHand_Reparented",
                                "RightHand_Reparented"};
        SkelMatrix want = IdentityMatrix();
        want.wAxis = pos;
        const int32_t bone = image.Hierarchy()->GetBone(Util::FastString<30>(names[limb]));
        ASSERT_GE(bone, 0);
        bones[bone] = zt::math::fpu::Inverse(data.mBoneToVolume[parts[limb]]) * want;
    }
    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            for (int p = 0; p < kNumParts; ++p) volumes[p] = data.mBoneToVolume[p] * data.mPhysicsPoseBuffer[p];
            ik.SetDataIn(dataIn);
            ik.CalculateTargetTransforms(bones, kRigBones);
            ik.Update();
        }
    }

    skeletontest::RigImage image;
    SkeletonData data;
    SkeletonState state;
    ProcessedPhysIn in;
    Sink sink;
    SkeletonIK ik;
    SkeletonIK::DataIn dataIn;
    SkelMatrix animPoses[kNumParts];
    SkelMatrix volumes[kNumParts];
    SkelMatrix bones[kRigBones];
};

TEST_F(SkeletonIKTest, EveryLimbOfTheRigIsUsableAndAMissingTargetLeavesLimbsDisabled) {
    for (int limb = 0; limb < 4; ++limb) EXPECT_TRUE(ik.IsLimbUsable(limb)) << limb;
    SkeletonIK bare(&sink, &in, &data, &state);
    bare.Init(nullptr);
    in.mIsLeftGrabbing = in.mIsRightGrabbing = true;
    bare.SetDataIn(dataIn);
    bare.Update();
    for (int limb = 0; limb < 4; ++limb) {
        EXPECT_FALSE(bare.IsLimbUsable(limb));
        EXPECT_EQ(bare.GetMode(limb), SkeletonIK::IK_DISABLED);
        EXPECT_EQ(bare.GetBlend(limb), 0.0f);
    }
}

TEST_F(SkeletonIKTest, FeetBlendInByTheStepAndOutDuringAChristAir) {
    Step(3);
    EXPECT_EQ(ik.GetMode(0), SkeletonIK::IK_ONDECK);
    EXPECT_NEAR(ik.GetBlend(0), 0.3f, 1e-6f);
    Step(10);
    EXPECT_EQ(ik.GetBlend(1), 1.0f);
    in.mIsDoingChristAir = true;
    Step(2);
    EXPECT_NEAR(ik.GetBlend(0), 0.8f, 1e-6f);
    EXPECT_EQ(ik.GetMode(2), SkeletonIK::IK_DISABLED);  // neither hand grabs
}

struct HandCase {
    float x;            // the hand target's distance sideways from the deck centre
    float settledBlend; // after enough steps from 0
};

TEST_F(SkeletonIKTest, HandsStartOnlyInsideTheOuterBoxAndFadeToItsEdge) {
    // Our tuning: inner box half width 0.1 + 0.1, fade 0.15, so the outer edge is at 0.35.
    const std::vector<HandCase> cases = {
        {0.0f, 1.0f}, {0.19f, 1.0f}, {0.26f, 0.6f}, {0.32f, 0.2f}, {0.36f, 0.0f}, {0.6f, 0.0f},
    };
    in.mIsLeftGrabbing = true;
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.x);
        ik.Reset();
        SetTarget(2, {c.x, 0.0f, 0.0f});
        Step(20);
        EXPECT_EQ(ik.GetMode(2), SkeletonIK::IK_ONDECK);
        EXPECT_NEAR(ik.GetBlend(2), c.settledBlend, 1e-5f);
    }
    // Once blending, a hand leaving the outer box fades out step by step.
    ik.Reset();
    SetTarget(2, {0.0f, 0.0f, 0.0f});
    Step(20);
    SetTarget(2, {0.6f, 0.0f, 0.0f});
    Step(1);
    EXPECT_NEAR(ik.GetBlend(2), 0.9f, 1e-6f);
    Step(10);
    EXPECT_EQ(ik.GetBlend(2), 0.0f);
}

TEST_F(SkeletonIKTest, AHandSwitchesToAnExternalTargetOnlyAfterLettingGo) {
    in.mIsRightGrabbing = true;
    SetTarget(3, {0.0f, 0.0f, 0.0f});
    Step(5);
    ASSERT_NEAR(ik.GetBlend(3), 0.5f, 1e-6f);
    // The blend falls by the step (a rounding remainder takes one more) before the hand switches.
    int steps = 0;
    while (ik.GetBlend(3) != 0.0f && steps < 7) {
        ik.SetExternalTarget(3, {0.0f, 2.0f, 0.0f}, 0.7f);
        Step(1);
        ++steps;
        EXPECT_EQ(ik.GetMode(3), SkeletonIK::IK_ONDECK);
    }
    EXPECT_GE(steps, 5);
    EXPECT_EQ(ik.GetBlend(3), 0.0f);
    ik.SetExternalTarget(3, {0.0f, 2.0f, 0.0f}, 0.7f);
    Step(1);
    EXPECT_EQ(ik.GetMode(3), SkeletonIK::IK_EXTERNAL);
    EXPECT_EQ(ik.GetBlend(3), 0.7f);
}

TEST_F(SkeletonIKTest, TheLegBendsSoThatItsEndMeetsTheRaisedFoot) {
    const SkelVector3 lift(0.0f, 0.1f, 0.0f);
    animPoses[S::PART_LEFTLEG].wAxis.z += 0.05f;  // a knee already bent forward, as when riding
    SetTarget(0, volumes[S::PART_LEFTTOEBASE].wAxis + lift);
    SetTarget(1, volumes[S::PART_RIGHTTOEBASE].wAxis);
    Step(12);
    ASSERT_EQ(ik.GetBlend(0), 1.0f);
    const auto inverse = [](const SkelMatrix& m) { return zt::math::fpu::InverseOfMatrixWithOrthonormal3x3(m); };
    const SkelMatrix rest = data.mBoneToVolume[S::PART_LEFTLEG] * data.mPhysicsPoseBuffer[S::PART_LEFTLEG];
    // The point of the leg at the animated ankle, carried by the leg's new pose.
    const SkelVector3 ankle = animPoses[S::PART_LEFTFOOT].wAxis;
    const SkelVector3 carried = TransformPoint(TransformPoint(ankle, inverse(rest)), volumes[S::PART_LEFTLEG]);
    const SkelVector3 footBone = (data.mVolumeToBone[S::PART_LEFTFOOT] * volumes[S::PART_LEFTFOOT]).wAxis;
    ExpectNear(footBone, ankle + lift, 1e-3f);
    ExpectNear(carried, footBone, 1e-3f);
    // The thigh keeps its hip end.
    const SkelMatrix thighRest = data.mBoneToVolume[S::PART_LEFTUPLEG] * data.mPhysicsPoseBuffer[S::PART_LEFTUPLEG];
    const SkelVector3 hip = animPoses[S::PART_LEFTUPLEG].wAxis;
    ExpectNear(TransformPoint(TransformPoint(hip, inverse(thighRest)), volumes[S::PART_LEFTUPLEG]), hip, 1e-3f);
    // Thigh and shin still meet at one knee.
    const SkelVector3 knee = animPoses[S::PART_LEFTLEG].wAxis;
    const SkelVector3 kneeByThigh = TransformPoint(TransformPoint(knee, inverse(thighRest)), volumes[S::PART_LEFTUPLEG]);
    const SkelVector3 kneeByShin = TransformPoint(TransformPoint(knee, inverse(rest)), volumes[S::PART_LEFTLEG]);
    ExpectNear(kneeByThigh, kneeByShin, 1e-3f);
    EXPECT_GT(zt::math::fpu::Magnitude(kneeByThigh - knee), 0.005f);  // the knee did move
    // The right foot stayed where the animation has it: its leg is as it was.
    ExpectNear(volumes[S::PART_RIGHTLEG].wAxis,
               (data.mBoneToVolume[S::PART_RIGHTLEG] * data.mPhysicsPoseBuffer[S::PART_RIGHTLEG]).wAxis, 1e-4f);
}

TEST_F(SkeletonIKTest, WithoutAFadeDistanceAHandPastTheInnerBoxLetsGo) {
    SkeletonIKTuning tuning = DefaultSkeletonIKTuning();
    tuning.mHandIKFadeDistance = {0.0f, 0.0f, 0.0f};
    SkeletonIK noFade(&sink, &in, &data, &state, tuning);
    noFade.Init(image.Hierarchy());
    in.mIsLeftGrabbing = true;
    SetTarget(2, {0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 12; ++i) {
        noFade.SetDataIn(dataIn);
        noFade.CalculateTargetTransforms(bones, kRigBones);
        noFade.Update();
    }
    ASSERT_EQ(noFade.GetBlend(2), 1.0f);
    SetTarget(2, {0.21f, 0.0f, 0.0f});
    for (int i = 0; i < 12; ++i) {
        noFade.CalculateTargetTransforms(bones, kRigBones);
        noFade.Update();
        EXPECT_TRUE(std::isfinite(noFade.GetBlend(2)));
    }
    EXPECT_EQ(noFade.GetBlend(2), 0.0f);
}

TEST_F(SkeletonIKTest, TheWipeoutAdjustLiftsTheFeetOnceAndLeavesTheIKOff) {
    const SkelVector3 toe = volumes[S::PART_LEFTTOEBASE].wAxis;
    SetTarget(0, toe);
    SetTarget(1, volumes[S::PART_RIGHTTOEBASE].wAxis);
    ik.SetDataIn(dataIn);
    ik.CalculateTargetTransforms(bones, kRigBones);
    ik.UpdateWipeoutAdjust();
    ExpectNear(volumes[S::PART_LEFTTOEBASE].wAxis, toe + SkelVector3(0.0f, 0.1f, 0.0f));
    EXPECT_FALSE(ik.IsEnabled());
    for (int limb = 0; limb < 4; ++limb) {
        EXPECT_EQ(ik.GetMode(limb), SkeletonIK::IK_DISABLED);
        EXPECT_EQ(ik.GetBlend(limb), 0.0f);
    }
    // Off, an update moves nothing.
    volumes[S::PART_LEFTTOEBASE].wAxis = toe;
    ik.Update();
    ExpectNear(volumes[S::PART_LEFTTOEBASE].wAxis, toe, 0);
}

TEST_F(SkeletonIKTest, AnOffsetIsClampedAndReachedInSteps) {
    const float expected[] = {0.015f, 0.03f, 0.045f, 0.06f, 0.075f, 0.09f, 0.1f, 0.1f};
    for (float e : expected) {
        ik.BlendContactOffset(0, 0.5f);
        EXPECT_EQ(ik.GetContactTargetOffset(0), 0.1f);
        EXPECT_NEAR(ik.GetContactOffset(0), e, 1e-6f);
    }
    ik.BlendContactOffset(1, -3.0f);
    EXPECT_EQ(ik.GetContactTargetOffset(1), -0.1f);
    EXPECT_NEAR(ik.GetMinIKContactOffset(), -0.015f, 1e-6f);
}

TEST_F(SkeletonIKTest, AProbeThatMissesStopsThePushOneStepLater) {
    physicstest::PhysicsTestWorld world;
    ASSERT_TRUE(world.ok());
    dataIn.mIsland = &world.GetIsland();
    SkelMatrix high = world.GetOwner().GetTransform();
    high.wAxis.y += 5.0f;  // the skater well above the level: nothing below within the probe
    dataIn.mAnimToWorldMatrix = high;
    in.mEffectiveTransform = high;
    in.mContactBoneID = data.mBoneIds[S::PART_LEFTTOEBASE];
    in.mIsPhysicallyPushing = true;
    Step(1);
    EXPECT_EQ(ik.GetContactStatus(0), SkeletonIK::NOT_VALID);
    EXPECT_EQ(ik.GetContactStatus(1), SkeletonIK::WAITING);  // not the contact bone: no probe
    EXPECT_FALSE(ik.SkateboardDontPush());
    Step(1);
    EXPECT_TRUE(ik.SkateboardDontPush());
    EXPECT_TRUE(ik.TellAnimDontPushOrBrake());

    // On the level the probe finds the ground beside the board.
    SkeletonIK grounded(&sink, &in, &data, &state);
    grounded.Init(image.Hierarchy());
    dataIn.mAnimToWorldMatrix = world.GetOwner().GetTransform();
    in.mEffectiveTransform = dataIn.mAnimToWorldMatrix;
    grounded.SetDataIn(dataIn);
    grounded.CalculateTargetTransforms(bones, kRigBones);
    grounded.Update();
    EXPECT_EQ(grounded.GetContactStatus(0), SkeletonIK::VALID);
    EXPECT_FALSE(grounded.SkateboardDontPush());
}

TEST_F(SkeletonIKTest, PostPhysicsFootIKNeedsAnUprightBoard) {
    SetTarget(0, {0.1f, 0.12f, 0.12f});
    SetTarget(1, {-0.1f, 0.12f, 0.12f});
    Step(12);
    ASSERT_TRUE(ik.IsPartOnDeck(0));
    SkelMatrix upsideDown = IdentityMatrix();
    upsideDown.yAxis = {0, -1, 0};
    upsideDown.zAxis = {0, 0, -1};
    ik.DoPostPhysicsFootIK(false, upsideDown);
    EXPECT_TRUE(sink.calls.empty());

    ik.DoPostPhysicsFootIK(false, IdentityMatrix());
    ASSERT_GE(sink.calls.size(), 4u);
    bool toeSet = false;
    for (const Sink::Call& c : sink.calls) {
        if (c.part != S::PART_LEFTTOEBASE) continue;
        toeSet = true;
        ExpectNear(c.transform.wAxis, {0.1f, 0.12f, 0.12f});
    }
    EXPECT_TRUE(toeSet);

    // A wipeout past its first moments leaves the feet to physics.
    sink.calls.clear();
    in.mIsWipingOut = true;
    in.mStateTimer = 0.05f;
    ik.DoPostPhysicsFootIK(false, IdentityMatrix());
    EXPECT_TRUE(sink.calls.empty());
}

struct DeckCase {
    const char* what;
    SkelVector3 p;
    bool alt;
    bool hits;
    float top;
};

TEST_F(SkeletonIKTest, ABoneInsideTheDeckIsLiftedOntoItsTop) {
    // Our deck: half width 0.1, box half length 0.25, ends 0.15 long at 20 degrees; margins 0.02.
    const float slope = std::tan(20.0f * 3.14159265f / 180.0f);
    const std::vector<DeckCase> cases = {
        {"in the middle", {0.0f, 0.05f, 0.0f}, false, true, 0.12f},
        {"the other height", {0.0f, 0.05f, 0.0f}, true, true, 0.14f},
        {"above the deck", {0.0f, 0.2f, 0.0f}, false, false, 0},
        {"beside the deck", {0.2f, 0.05f, 0.0f}, false, false, 0},
        {"on the tail's rise", {0.0f, 0.05f, 0.3f}, false, true, 0.12f + 0.05f * slope},
        {"at the end of the rise", {0.0f, 0.05f, 0.41f}, false, true, 0.12f + 0.15f * slope},
        {"past the deck", {0.0f, 0.05f, 0.45f}, false, false, 0},
    };
    SkelMatrix deck = IdentityMatrix();
    deck.wAxis = {1.0f, 2.0f, 3.0f};
    for (const DeckCase& c : cases) {
        SCOPED_TRACE(c.what);
        SkelVector3 corrected{0, 0, 0};
        const SkelVector3 p = c.p + deck.wAxis;
        const bool hit = ik.DoesBoneIntersectDeck(deck, p, p + SkelVector3(0, 0.05f, 0), {0.01f, 0.0f, 0.02f}, c.alt, corrected);
        EXPECT_EQ(hit, c.hits);
        if (hit) ExpectNear(corrected, SkelVector3(0.01f, c.top, 0.02f) + deck.wAxis);
    }
}

TEST_F(SkeletonIKTest, TheReportSaysWhichHandsGrabAndWhichFeetStandOnTheDeck) {
    Vyk::Physics::PhysOut fresh;
    ik.FillPhysOut(&fresh);
    EXPECT_FALSE(fresh.mSkeleton->mIsGrabbingLeft);  // no hand follows the deck yet
    EXPECT_FALSE(fresh.mSkeleton->mIsGrabbingRight);
    in.mIsLeftGrabbing = in.mIsRightGrabbing = true;
    SetTarget(2, {0.0f, 0.1f, 0.3f});
    SetTarget(3, {0.5f, 0.0f, 0.0f});
    Step(1);
    // Toes: the left on the deck, the right off it.
    state.mPhysRecord.mTransform[S::PART_SKATEBOARD_ROOT] = IdentityMatrix();
    state.mPhysRecord.mTransform[S::PART_LEFTTOEBASE].wAxis = {0.05f, 0.1f, 0.2f};
    state.mPhysRecord.mTransform[S::PART_RIGHTTOEBASE].wAxis = {0.4f, 0.1f, 0.2f};
    Vyk::Physics::PhysOut out;
    ASSERT_NE(out.mSkeleton, nullptr);
    Vyk::Physics::PhysOut_Skeleton& skeleton = *out.mSkeleton;
    ik.FillPhysOut(&out);
    EXPECT_TRUE(skeleton.mIsGrabbingLeft);
    EXPECT_FALSE(skeleton.mIsGrabbingRight);
    EXPECT_TRUE(skeleton.mIsLeftFootOnDeck);
    EXPECT_FALSE(skeleton.mIsRightFootOnDeck);
    state.mPhysRecord.mTransform[S::PART_LEFTTOEBASE].wAxis = {0.05f, 0.1f, 0.25f};
    ik.FillPhysOut(&out);
    ExpectNear(skeleton.mSkeletonFootLVelDeckSpace, {0.0f, 0.0f, 3.0f}, 1e-3f);
}

}  // namespace
