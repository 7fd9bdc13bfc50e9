#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BoardTestSupport.h"

namespace {

using namespace boardtest;

SkateboardForce Force(const Vec3& f, const Vec3& at = Vec3(0, 0, 0)) {
    SkateboardForce s;
    s.mWorldSpaceForce = f;
    s.mLocalSpacePos = at;
    return s;
}

TEST(Skateboard, TheQueueHoldsNineteenForcesAndDropsTheRest) {
    BoardRig rig;
    Skateboard& b = *rig.board;
    for (int i = 0; i < 20; ++i) b.AddSkateboardForce(kUnknownTemporaryForce, Force(Vec3(float(i + 1), 0, 0)));
    EXPECT_EQ(b.GetQueuedForceCount(), 19u);
    EXPECT_EQ(b.GetCombinedForces().x, 190.0f);  // 1 + ... + 19: the 20th is not there
    EXPECT_EQ(b.UpdatePostPhysics(), 0);
    EXPECT_EQ(b.GetQueuedForceCount(), 0u);
    EXPECT_EQ(b.GetCombinedForces().x, 0.0f);
}

TEST(Skateboard, QueuedForcesActAtTheirPointRaisedByTheHeightOffset) {
    SkateboardTuning t = DefaultSkateboardTuning();
    t.mDeck.mForceHeightOffset = 0.5f;
    BoardRig rig(t);
    Skateboard& b = *rig.board;
    b.AddSkateboardForce(kPushForce, Force(Vec3(0, 0, 10)));
    rig.body().ZeroVelocitiesAndForces();
    b.ApplyForces();
    const zt::physics::RigidBody& deck = *rig.body().GetRigidBody(kDeckPart);
    EXPECT_GT(deck.mForce.z, 0.0f);
    // Pushed forward half a metre above its centre, the deck pitches nose down (about +x).
    EXPECT_GT(deck.mTorque.x, 0.0f);
    EXPECT_FLOAT_EQ(b.GetQueuedForce(0).mForce.mLocalSpacePos.y, 0.5f);
}

TEST(Skateboard, AReloadOfAnUpsideDownDeckTurnsItOverAndLiftsIt) {
    BoardRig rig;
    Mat upsideDown = fpu::Matrix44AffineFromZRotationAngle(BoardMath::kPi);
    upsideDown.wAxis = Vec3(1.0f, 1.0f, -5.0f);
    rig.board->Reload(upsideDown);
    EXPECT_LT(rig.board->GetTransform().yAxis.y, -0.99f);
    rig.board->Reload();
    const Mat t = rig.board->GetTransform();
    EXPECT_NEAR(t.yAxis.y, 1.0f, 1e-5f);
    EXPECT_NEAR(t.wAxis.y, 1.4f, 1e-5f);
    EXPECT_NEAR(t.wAxis.x, 1.0f, 1e-5f);
    rig.board->Reload();  // right side up: rebuilt where it is
    EXPECT_NEAR(rig.board->GetTransform().wAxis.y, 1.4f, 1e-5f);
}

TEST(Skateboard, ANonFiniteDeckIsResetAndAsksForATeleport) {
    BoardRig rig;
    rig.Steps(10);
    rig.input.mDeckTransform = At(Vec3(2.0f, 0.2f, -3.0f));
    zt::physics::RigidBody& deck = *rig.body().GetRigidBody(kDeckPart);
    deck.mCom.y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(rig.body().IsBadData());
    EXPECT_EQ(rig.board->UpdatePostPhysics(), 2);
    EXPECT_FALSE(rig.body().IsBadData());
    EXPECT_NEAR(rig.board->GetTransform().wAxis.x, 2.0f, 1e-5f);
    rig.board->FillPhysOut(&rig.out);
    EXPECT_TRUE(rig.out.mState->mPhysicsRequestedTeleport);
    rig.out.mState->mPhysicsRequestedTeleport = false;
    rig.board->FillPhysOut(&rig.out);  // reported once
    EXPECT_FALSE(rig.out.mState->mPhysicsRequestedTeleport);
    for (int k = 0; k < 7; ++k) EXPECT_TRUE(BoardMath::Finite(rig.body().GetPartTransform(k).wAxis)) << k;
}

TEST(Skateboard, AnImplausibleUpwardKickIsUndone) {
    struct Case {
        float deckY, inputY;
        bool strange;
    };
    for (const Case& c : {Case{26, 4, true}, Case{25, 4, false}, Case{26, 5, false}, Case{-30, 0, false}}) {
        BoardRig rig;
        rig.Steps(5);
        rig.input.mEffectiveTransform = At(Vec3(0.0f, 0.3f, -9.0f));
        rig.input.mVelocity = Vec3(0, c.inputY, 0);
        rig.body().SetVelocity(Vec3(1, c.deckY, 0));
        EXPECT_EQ(rig.board->HasAcceleratedStrangely(), c.strange) << c.deckY << " " << c.inputY;
        EXPECT_EQ(rig.board->UpdatePostPhysics(), c.strange ? 1 : 0);
        if (c.strange) {
            EXPECT_EQ(fpu::Magnitude(rig.board->GetDeckVelocity()), 0.0f);
            EXPECT_NEAR(rig.board->GetTransform().wAxis.z, -9.0f, 1e-5f);
        }
    }
}

TEST(Skateboard, TheVelocityDirectionKeepsTheNoseForSidewaysAndTinyBackwardMotion) {
    struct Case {
        float along;  // velocity . nose direction
        float sign;
    };
    for (const Case& c : {Case{0.0f, 1}, Case{-0.0001f, 1}, Case{-0.0002f, -1}, Case{2.0f, 1}, Case{-2.0f, -1}}) {
        BoardRig rig;
        rig.body().SetVelocity(Vec3(3.0f, 0.0f, c.along));  // x is across the board
        rig.board->FillPhysOut(&rig.out);
        const Vec3 nose = rig.board->GetEffectiveTransform().zAxis;
        EXPECT_NEAR(fpu::Dot(rig.out.mSkateboardReckoning->mVelDirection, nose), c.sign, 1e-6f) << c.along;
    }
}

TEST(Skateboard, IsOnTheGroundInTheGroundAndWipeoutCategoriesOnly) {
    BoardRig rig;
    struct Case {
        ePhysicsCategory category;
        bool onGround;
    };
    for (const Case& c : {Case{PHYSICS_CATEGORY_GROUND, true}, Case{PHYSICS_CATEGORY_WIPEOUT, true},
                          Case{PHYSICS_CATEGORY_AIR, false}, Case{PHYSICS_CATEGORY_GRIND, false},
                          Case{PHYSICS_CATEGORY_OTHER, false}, Case{PHYSICS_CATEGORY_INVALID, false}}) {
        rig.input.mPhysicsCategory = c.category;
        EXPECT_EQ(rig.board->IsOnGround(), c.onGround) << int(c.category);
        EXPECT_EQ(rig.body().IsOnGround(), c.onGround) << int(c.category);
    }
}

TEST(Skateboard, TheDynamicUpVectorFollowsTheWheelsAndHoldsInTheAir) {
    BoardRig rig;
    rig.Steps(30);
    const Vec3 up = rig.board->GetUpVectorDynamic();
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
    EXPECT_GT(rig.board->GetContactAcceleration().y, 5.0f);  // the ground holds the board up against gravity
    EXPECT_GT(rig.out.mGround->mGroundForce, 5.0f);
    // Lifted clear of the ground: only the contact acceleration goes.
    rig.body().SetTransform(At(Vec3(0, 3, -10)));
    rig.Step();
    EXPECT_EQ(rig.body().GetCollisionInfo().numWheelsInContact, 0);
    EXPECT_EQ(fpu::Magnitude(rig.board->GetContactAcceleration()), 0.0f);
    EXPECT_EQ(rig.board->GetUpVectorDynamic().y, rig.board->GetUpVectorDynamic().y);
    EXPECT_NEAR(rig.board->GetUpVectorDynamic().y, up.y, 1e-3f);
}

TEST(Skateboard, TheGroundPointIsUnderTheBoardAtTheLowestWheel) {
    BoardRig rig;
    rig.Steps(30);
    const Vec3 g = rig.board->CalculateGroundPos();
    const Vec3 deck = rig.DeckPosition();
    EXPECT_NEAR(g.x, deck.x, 1e-3f);
    EXPECT_NEAR(g.z, deck.z, 1e-3f);
    float lowest = 10.0f;
    for (uint32_t k = 0; k < 4; ++k) lowest = std::min(lowest, rig.body().GetPartTransform(k).wAxis.y);
    EXPECT_NEAR(g.y, lowest, 1e-5f);
}

TEST(Skateboard, BlendingTowardsTheAnimatedBoardEndsOnceTheErrorIsSmall) {
    BoardRig rig;
    Skateboard& b = *rig.board;
    const Mat animated = At(Vec3(1, 2, 3));
    // A tiny error: the graph gives at least 0.95, blending ends and the animation stands.
    b.SetPhysicsErrorBlending(true);
    b.SetSkateboardErrorQuat(fpu::QuaternionFromAxisRotationAngle(Vec3(0, 1, 0), 0.01f));
    Mat r = b.BlendToAnimatedBoard(animated, true);
    EXPECT_FALSE(b.IsPhysicsErrorBlending());
    EXPECT_EQ(r.wAxis.z, 3.0f);
    EXPECT_EQ(r.xAxis.x, 1.0f);
    // A large error shrinks with each call.
    b.SetPhysicsErrorBlending(true);
    b.SetSkateboardErrorQuat(fpu::QuaternionFromAxisRotationAngle(Vec3(0, 1, 0), 1.0f));
    float last = 1.0f;
    for (int i = 0; i < 5; ++i) {
        r = b.BlendToAnimatedBoard(animated, false);
        const float angle = 2.0f * std::acos(std::min(b.GetSkateboardErrorQuat().w, 1.0f));
        EXPECT_LT(angle, last) << i;
        last = angle;
    }
    EXPECT_TRUE(b.IsPhysicsErrorBlending());
    EXPECT_LT(r.xAxis.x, 1.0f);  // still turned away from the animation
}

TEST(Skateboard, TwoSecondsOfPushingBringTheBoardAboveThreeMetresASecond) {
    BoardRig rig;
    rig.Steps(20);
    rig.input.mIsPhysicallyPushing = true;
    rig.input.mAnimPushSpeed = 6.0f;
    rig.Steps(120, [](Skateboard& b) { b.AddSkateboardForce(kPushForce, b.Toolkit_CalcPushAcceleration()); });
    EXPECT_GT(rig.Speed(), 3.0f);
    EXPECT_LT(rig.Speed(), rig.board->GetTuning().mPush.mPushMaxSpeed + 0.2f);
    EXPECT_EQ(rig.body().GetCollisionInfo().numWheelsInContact, 4);
    EXPECT_GT(rig.DeckPosition().z, -8.0f);  // it went forward
}

TEST(Skateboard, ReleasedOnTheKickerItSpeedsUpThenStopsOnTheFlat) {
    const Mat start = OnTheKicker(DefaultSkateboardTuning());
    BoardRig rig(DefaultSkateboardTuning(), &start);
    rig.board->mShouldResetSpeedModel = true;
    float fastest = 0.0f;
    for (int s = 0; s < 60; ++s) {
        rig.Step(BoardRig::SpeedModel);
        fastest = std::max(fastest, rig.Speed());
    }
    EXPECT_GT(fastest, 1.5f);
    // Rolling resistance of about a quarter of a metre a second squared: some ten seconds to stop
    // from the ramp's foot, so fifteen leave room.
    rig.Steps(900, BoardRig::SpeedModel);
    EXPECT_LT(rig.Speed(), 0.1f);
    EXPECT_LT(rig.DeckPosition().z, level::kSkateKickerStartZ);  // it came down the ramp
    EXPECT_NEAR(rig.DeckPosition().y, RestHeight(DefaultSkateboardTuning()), 0.02f);
}

TEST(Skateboard, ASteeringTiltCurvesItsPath) {
    // The nose's sideways direction after two seconds at 3 m/s, for a tilt.
    auto heading = [](float tilt) {
        BoardRig rig;
        rig.Steps(20);
        rig.body().SetVelocity(Vec3(0, 0, 3));
        rig.board->mShouldResetSpeedModel = true;
        rig.Steps(120, [&](Skateboard& b) {
            BoardRig::SpeedModel(b);
            b.UpdateSteeringTilt(tilt);
        });
        EXPECT_EQ(rig.body().GetCollisionInfo().numWheelsInContact, 4) << tilt;
        return rig.board->GetTransform().zAxis.x;
    };
    const float straight = heading(0.0f);
    EXPECT_GT(heading(0.5f), straight + 0.3f);
    EXPECT_LT(heading(-0.5f), straight - 0.3f);
}

TEST(Skateboard, TheOutputCarriesTheBoardsSections) {
    BoardRig rig;
    rig.input.mStartJump = true;
    rig.input.mAnimLeftRightFlip = true;
    rig.Steps(30);
    const PhysOut& o = rig.out;
    EXPECT_EQ(o.mCollision->mNumWheelsInContact, 4);
    EXPECT_TRUE(o.mCollision->mIsAnythingInContact);
    EXPECT_FALSE(o.mCollision->mIsDeckInContact);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(o.mCollision->mIsWheelInContact[k]);
        EXPECT_NEAR(o.mCollision->mWheelContactNormal[k].y, 1.0f, 1e-4f);
        EXPECT_EQ(o.mSkateboardReckoning->mWheelPos[k].z, rig.body().GetPartTransform(k).wAxis.z);
    }
    EXPECT_EQ(o.mCollision->mWheelAudioSurfaceType[0], DecodeSurfaceID(level::kSkatePlaneSurface).mAudio);
    EXPECT_FLOAT_EQ(o.mSkateboardReckoning->mDeckToWheelBase, RestHeight(DefaultSkateboardTuning()));
    EXPECT_EQ(o.mSkateboardReckoning->mDeckPosition.z, rig.DeckPosition().z);
    EXPECT_NEAR(o.mSkateboardReckoning->mSkaterLookDirection.x, 1.0f, 1e-2f);
    EXPECT_NEAR(o.mGround->mLastValidGroundUpVector.y, 1.0f, 1e-5f);
    EXPECT_EQ(o.mAir->mTimeSinceWheelsTouching, 0.0f);
}

TEST(Skateboard, ARiderFacingBackwardsFlipsTheEffectiveFrame) {
    BoardRig rig;
    rig.input.mSkateboardFlipped = true;
    const Mat deck = rig.board->GetTransform(), e = rig.board->GetEffectiveTransform();
    EXPECT_EQ(e.xAxis.x, -deck.xAxis.x);
    EXPECT_EQ(e.zAxis.z, -deck.zAxis.z);
    EXPECT_EQ(e.yAxis.y, deck.yAxis.y);
    EXPECT_EQ(e.wAxis.z, deck.wAxis.z);
}

}  // namespace
