#include "vykgamecamera/GameCameraManager.h"

#include <cstdio>
#include <cstring>

#include "code/entity/Actor.h"
#include "duvi/CameraMan.h"
#include "duvi/CameraNew.h"
#include "duvi/DuviCore.h"
#include "duvi/Rig.h"
#include "duvi/ShakeEffect.h"
#include "duvi/ShotManager2.h"
#include "duvi/Subject.h"
#include "physout/PhysOut.h"
#include "platform/os/OSReport.h"
#include "skater/SkaterAnim.h"
#include "virirezuza/AttribShotDatabase.h"
#include "vykgamecamera/AnchorPoints.h"
#include "vykgamecamera/CameraCollisionQueryServer.h"
#include "vykgamecamera/CameraCompass.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykgamecamera/DropPredictor.h"
#include "vykmath/GameMath.h"

namespace Vyk::Camera {

namespace fpu = zt::math::fpu;

GlobalConditionData GameCameraManager::mGlobalConditionData;

// ---- the conditions' shared record ----

void GlobalConditionData::SetActor(const Actor* actor) { mPhysOut = actor ? actor->GetPhysOut() : nullptr; }

void GlobalConditionData::Update() {
    if (!mPhysOut) return;
    const Physics::PhysOut_Grinds& g = *mPhysOut->mGrinds;
    const bool was = mIsGrinding;
    mIsGrinding = g.mIsGrinding;
    if (!mIsGrinding || was) return;  // only the step a grind starts
    if (!g.mIsGrindingLedge) {
        mIsGrindLedgeLeft = mIsGrindLedgeRight = false;
        return;
    }
    const Physics::Vec3 v = mPhysOut->mSkateboardMotion->mDeckVelocity;
    if (fpu::MagnitudeSquared(v) < 0.09f) return;  // too slow to tell: as in the last grind
    Physics::Vec3 d = g.mGrindPrimitiveDir;
    if (fpu::Dot(d, v) < -1.0f) d = -d;  // the bound as the game has it: only a fast enough skater flips it
    mIsGrindLedgeLeft = fpu::Cross(d, g.mLedgeHighDir).y > 0.0f;
    mIsGrindLedgeRight = !mIsGrindLedgeLeft;
}

// ---- life ----

GameCameraManager::GameCameraManager(const Duvi::GameCameraParameters* parameters)
    : mSubjectTransform(fpu::GetMatrix44Affine_IdentityTemplate<float>()), mGameCameraParameters(parameters) {
    mAnchorPointManager = Duvi::CameraNew<AnchorPointManager>("AnchorPointManager");
    mDuviCore = Duvi::CameraNew<Duvi::DuviCore>("DuviCore");
    mCameraCompass = Duvi::CameraNew<CameraCompass>("CameraCompass", parameters);
    mCameraCompassOutput = Duvi::CameraNew<CameraCompassOutput>("CameraCompassOutput");
    mGrindDetector = Duvi::CameraNew<Duvi::GrindDetector>("GrindDetector", parameters);
    mSubject = mDuviCore ? mDuviCore->CreateSubject(kAnchorSlots, kReferenceSlots, kCompassNorthSlots) : nullptr;
    mGlobalConditionData.mSubject = mSubject;
}

GameCameraManager::~GameCameraManager() {
    DestroyCameraManInstances();
    if (mGlobalConditionData.mSubject == mSubject) mGlobalConditionData.mSubject = nullptr;
    if (mDuviCore) mDuviCore->DestroySubject(mSubject);
    mSubject = nullptr;
    Duvi::CameraDelete(mGrindDetector);
    Duvi::CameraDelete(mAnchorPointManager);
    Duvi::CameraDelete(mDuviCore);
    Duvi::CameraDelete(mCameraCompass);
    Duvi::CameraDelete(mCameraCompassOutput);
}

void GameCameraManager::SetCameraSetName(const char* name) {
    std::snprintf(mCameraSetName, sizeof mCameraSetName, "%s", name ? name : "");
}

void GameCameraManager::CreateCameraManInstances() {
    if (mCameraManCount != 0 || !mDuviCore || !mSubject || !mGrindDetector) return;
    auto* server = Duvi::CameraNew<CameraCollisionQueryServer>("CameraCollisionQueryServer", mIsland);
    auto* shots = Duvi::CameraNew<Virirezuza::AttribShotDatabase>("AttribShotDatabase");
    auto* drops = server ? Duvi::CameraNew<Duvi::DropPredictor>("DropPredictor", mGameCameraParameters, server) : nullptr;
    Duvi::CameraManDescriptor d;
    d.mShotDatabase = shots;
    d.mCollisionQueryServer = server;
    d.mTrajectoryPredictorServer = &mTrajectoryPredictorServer;
    d.mParameters = mGameCameraParameters;
    d.mGrindDetector = mGrindDetector;
    d.mDropPredictor = drops;
    d.mAvoidanceType = Duvi::eAvoidanceType_SubjectPath;
    Duvi::ICameraMan* man = server && shots && drops ? mDuviCore->CreateCameraMan(d) : nullptr;
    if (!man) {
        OSReport("GameCameraManager: no room for a camera man\n");
        Duvi::CameraDelete(drops);
        Duvi::CameraDelete(shots);
        Duvi::CameraDelete(server);
        return;
    }
    man->SetSubject(mSubject);
    mCameraManList[mCameraManCount++] = man;
    char file[128];
    std::snprintf(file, sizeof file, "script/camera/%s_cameragraph.xml", mCameraSetName);
    CameraGraph* graph = Duvi::CameraNew<CameraGraph>("CameraGraph", mStateGraphCache, mActor, man, file);
    if (graph) mCameraGraphList[mCameraGraphCount++] = graph;
    const auto* director = static_cast<const Duvi::CameraMan*>(man);
    OSReport("Camera: graph %s %s, shake %d key frames\n", file,
             graph && graph->HasStates() ? "loaded" : "missing (the default shot)",
             director->mShakeEffect ? director->mShakeEffect->mNumKeyframes : 0);
    mReadyReported = false;
    mReportedShot[0] = '\0';
}

void GameCameraManager::DestroyCameraManInstances() {
    for (uint32_t i = 0; i < mCameraManCount; ++i) {
        Duvi::ICameraMan* man = mCameraManList[i];
        Duvi::IDropPredictor* drops = man->GetDropPredictor();
        Duvi::IShotDatabase* shots = man->GetShotDatabase();
        Duvi::ICollisionQueryServer* server = man->GetCollisionQueryServer();
        mDuviCore->DestroyCameraMan(man);  // its trajectory predictors withdraw their questions
        dizov::Delete(drops);
        dizov::Delete(shots);
        dizov::Delete(server);
        mCameraManList[i] = nullptr;
    }
    mCameraManCount = 0;
    for (uint32_t i = 0; i < mCameraGraphCount; ++i) Duvi::CameraDelete(mCameraGraphList[i]);
    mCameraGraphCount = 0;
}

void GameCameraManager::OnLocalSkaterChanged(const Actor* actor) {
    CreateCameraManInstances();
    SetLocalSkater(actor);
}

void GameCameraManager::OnSkaterDestroyed(const Actor* actor) {
    if (actor != mActor) return;
    DestroyCameraManInstances();
    SetLocalSkater(nullptr);
}

void GameCameraManager::SetLocalSkater(const Actor* actor) {
    mActor = actor;
    mGlobalConditionData.SetActor(actor);
    for (uint32_t i = 0; i < mCameraManCount; ++i) {
        auto* man = static_cast<Duvi::CameraMan*>(mCameraManList[i]);
        if (auto* server = static_cast<CameraCollisionQueryServer*>(man->GetCollisionQueryServer())) server->mActor = actor;
        man->Teleport();
    }
    for (uint32_t i = 0; i < mCameraGraphCount; ++i) mCameraGraphList[i]->SetActor(actor);
}

float GameCameraManager::GetCameraSkaterOpacity() const {
    return mCameraManCount ? static_cast<const Duvi::CameraMan*>(mCameraManList[0])->mOpacity : 0.0f;
}

// ---- the step ----

void GameCameraManager::Update(float dt) {
    if (!mActor || !mSubject) return;
    mGlobalConditionData.Update();
    UpdateSubject(dt);
    UpdateCameraManInstances(dt);
}

void GameCameraManager::UpdateSubject(float dt) {
    const Physics::PhysOut* o = mActor ? mActor->GetPhysOut() : nullptr;
    if (!o || !mSubject) return;
    Duvi::ISubject& s = *mSubject;
    const Physics::PhysOut_Skeleton& skeleton = *o->mSkeleton;
    // A wipe-out looks along the hips at once; leaving it, the board comes back a step late. A
    // teleport takes this step's board: the last one lies where the skater left it, and the cut
    // would put the camera behind that.
    if (o->mState->mIsWipingOut)
        mSubjectTransform = Math::Matrix44AffineFromLookAtUpEyePos(skeleton.mSkeletonHipsPos + skeleton.mSkeletonHipsLook,
                                                                   Physics::Vec3(0.0f, 1.0f, 0.0f), skeleton.mSkeletonHipsPos);
    else if (o->mState->mHasJustTeleported)
        mSubjectTransform = o->mSkateboardReckoning->mEffectiveTransform;
    else
        mSubjectTransform = s.GetSkateboardEffectiveTransform();

    if (mAnchorPointManager) {
        mAnchorPointManager->UpdateAnchorPoints(dt, o, s.GetSubjectTransform().wAxis);
        for (uint32_t i = 0; i < AnchorPointManager::kNumAnchorPoints && i < s.GetAnchorPositionCount(); ++i) {
            const AnchorPoint& a = mAnchorPointManager->Get(i);
            s.SetAnchorPosition(i, a.mPosition);
            s.SetAnchorVelocity(i, a.mVelocity);
            s.SetAnchorAngularVelocity(i, a.mAngularVelocity);
        }
    }

    const Physics::PhysOut_Air& air = *o->mAir;
    const Physics::PhysOut_Ground& ground = *o->mGround;
    const Physics::PhysOut_State& state = *o->mState;
    const Physics::PhysOut_Animation& animation = *o->mAnimation;
    const Physics::PhysOut_Grinds& grinds = *o->mGrinds;
    s.SetTrajectoryValid(air.mIsTrajValid);
    s.SetTrajectoryElapsed(air.mTimeInKnownAir);
    s.SetTrajectoryStartPosition(air.mTrajStartPosition);
    s.SetTrajectoryStartNormal(ground.mLastValidGroundUpVector);
    s.SetTrajectoryEndPosition(air.mTrajCollPosition);
    s.SetTrajectoryEndTime(air.mTrajTotalTime);
    s.SetTrajectoryEndNormal(air.mTrajCollNormal);
    s.SetTrajectoryApexPosition(air.mTrajApex);
    s.SetTrajectoryApexTime(air.mTotalTimeToApex);
    s.SetTrajectoryTargetHeading(air.mTrajTargetHeading);
    s.SetHasTeleported(state.mHasJustTeleported);
    s.SetIsWipingOut(state.mIsWipingOut);
    s.SetIsWipeoutOver(skeleton.mIsWipeoutOver);
    s.SetIsRidingFakie(animation.mIsRidingFakie);
    s.SetIsStartingToJump(air.mIsStartingToJump);
    s.SetIsInGroundAnimationState(state.mPhysicsState == Physics::PHYSICS_STATE_GROUND_ANIMATION);
    s.SetIsInGroundPhysicsState(state.mPhysicsStateCategory == Physics::PHYSICS_CATEGORY_GROUND);
    s.SetIsAnticipating(o->mIntents->mIsAnticipating);
    s.SetIsInManual(state.mIsManual && !o->mIntents->mIsKickturning);
    s.SetIsPhysicallyPushing(state.mIsPhysicallyPushing);
    s.SetIsAtPushableSpeed(o->mSkateboardMotion->mIsAtPushableSpeed);
    s.SetIsMirrored(mActor->GetSkaterAnim() && mActor->GetSkaterAnim()->GetIsMirrored());
    s.SetSubjectTransform(mSubjectTransform);
    s.SetSkateboardEffectiveTransform(o->mSkateboardReckoning->mEffectiveTransform);
    s.SetSkateboardPosition(o->mSkateboardReckoning->mDeckPosition);
    s.SetSkateboardVelocity(o->mSkateboardMotion->mDeckVelocity);
    s.SetSkateboardAngularVelocity(o->mSkateboardMotion->mDeckAngularVelocity);
    s.SetCentreOfMassToDeck(animation.mCentreOfMassToDeck);
    s.SetPumpingAcceleration(ground.mPumpingAcceleration);
    s.SetAnimationInputLean(animation.mAnimationInputLean);
    s.SetAnimationTurn(animation.mAnimationTurn);
    s.SetInputTurn(animation.mInputTurn);
    s.SetInputKickturn(animation.mInputKickturn);
    s.SetIsGrinding(grinds.mIsGrinding);
    s.SetGrindPrimitiveDirection(grinds.mGrindPrimitiveDir);
    s.SetIsGrindForwards(grinds.mIsGrindFacingForwards);
    s.SetSkeletonHipsPos(skeleton.mSkeletonHipsPos);
    s.SetSkeletonHipsLook(skeleton.mEffectiveAnimZ);
    s.SetSkeletonRootMatrix(skeleton.mSkeletonRootMatrix);
    s.SetGroundNormalCurrent(ground.mGroundUpVector);
    s.SetGroundNormalLastValid(ground.mLastValidGroundUpVector);
    s.SetUpVector(o->mSystemReckoning->mUpVector);

    if (s.GetReferencePositionCount() >= kReferenceSlots) {
        Physics::Vec3 board = o->mSkateboardReckoning->mDeckPosition;
        if (!air.mIsTrajValid && ground.mLastGroundPos.y < board.y) board.y = ground.mLastGroundPos.y;
        s.SetReferencePosition(0, skeleton.mSkeletonHeadPos);
        s.SetReferencePosition(1, skeleton.mSkeletonHipsPos);
        s.SetReferencePosition(2, grinds.mIsGrinding ? grinds.mCamTargetRoot : board);
        s.SetReferencePosition(3, o->mSystemReckoning->mCentreOfMass);
        s.SetReferencePosition(4, board);
        s.SetReferencePosition(5, o->mSystemReckoning->mCentreOfMass);
        const auto* man = static_cast<const Duvi::CameraMan*>(GetCameraMan(0));
        s.SetReferencePosition(6, man ? man->GetRig()->mTrackerAnchor->mOutput.mPosition : Physics::Vec3(0.0f, 0.0f, 0.0f));
    }
    UpdateCompassNorthSignals(dt);
}

void GameCameraManager::UpdateCompassNorthSignals(float dt) {
    if (!mCameraCompass || !mCameraCompassOutput) return;
    const Duvi::ISubject& s = *mSubject;
    CameraCompassInput in;
    const bool flight = s.GetTrajectoryValid();
    in.mInclineNormal = s.GetGroundNormalCurrent();
    in.mLandingInclineNormal = flight ? s.GetTrajectoryEndNormal() : s.GetGroundNormalCurrent();
    in.mSubjectTransform = mSubjectTransform;
    in.mSubjectAngularVelocity = s.GetSkateboardAngularVelocity();
    in.mHipsDir = s.GetSkeletonHipsLook();
    in.mGrindDir = s.GetGrindPrimitiveDirection();
    if (flight) {
        const float end = s.GetTrajectoryEndTime();
        in.mTrajectoryFraction = end != 0.0f ? fpu::Clamp(s.GetTrajectoryElapsed() / end, 0.0f, 1.0f) : 0.0f;
        in.mTrajectoryStart = s.GetTrajectoryStartPosition();
        in.mTrajectoryEnd = s.GetTrajectoryEndPosition();
    } else {
        in.mTrajectoryFraction = 0.0f;
        in.mTrajectoryStart = in.mTrajectoryEnd = Physics::Vec3(0.0f, 0.0f, 0.0f);
    }
    in.mTrajectoryTargetHeading = s.GetIsGrinding() ? s.GetGrindPrimitiveDirection()
                                  : flight           ? s.GetTrajectoryTargetHeading()
                                                     : Math::NormalizeSafe(s.GetSkateboardVelocity());
    in.mSubjectIsOnGround = !flight;
    in.mOverrideVelocity = s.GetIsInGroundAnimationState();
    in.mZeroVelocity = false;
    in.mIsWipingOut = s.GetIsWipingOut();
    in.mIsWipeOutOver = s.GetIsWipeoutOver();
    in.mIsGrinding = s.GetIsGrinding();
    in.mIsMirrored = s.GetIsMirrored();
    mCameraCompass->mInput = in;
    mCameraCompass->Update(s.GetHasTeleported() ? 0.0f : dt);
    *mCameraCompassOutput = mCameraCompass->mOutput;
    if (s.GetCompassNorthCount() < kCompassNorthSlots) return;
    mSubject->SetCompassNorth(0, mCameraCompassOutput->mVelocityBasedHeading.mAngle);
    mSubject->SetCompassNorth(1, mCameraCompassOutput->mInclineBasedHeading.mAngle);
    mSubject->SetCompassNorth(2, 0.0f);
    mSubject->SetCompassNorth(3, mCameraCompassOutput->mOffboardHeading.mAngle);
    mSubject->SetCompassNorth(4, mCameraCompassOutput->mTrajectoryBasedHeading.mAngle);
}

void GameCameraManager::UpdateCameraManInstances(float dt) {
    for (uint32_t i = 0; i <= GetReplayCameraCount() && i < mCameraManCount; ++i) {
        auto* man = static_cast<Duvi::CameraMan*>(mCameraManList[i]);
        man->PreUpdate(dt, int32_t(i), false);
        if (i < mCameraGraphCount) mCameraGraphList[i]->Update(1.0f / 60.0f);
        static_cast<Duvi::ICameraMan*>(man)->Update(dt, int32_t(i), false);
    }
    CameraManUpdateFinished();
    ++mUpdateCount;
    ReportReadiness();
    ReportShot();
}

void GameCameraManager::ReportShot() {
    const auto* man = static_cast<const Duvi::CameraMan*>(GetCameraMan(0));
    if (!man || !man->GetShotManager() || !mReadyReported) return;
    const char* shot = man->GetShotManager()->mCurrentShot.mName;
    if (std::strcmp(shot, mReportedShot) == 0) return;
    std::snprintf(mReportedShot, sizeof mReportedShot, "%s", shot);
    const CameraGraph* graph = GetCameraGraph(0);
    OSReport("Camera: shot %s at step %u (state %s)\n", shot[0] ? shot : "(default)", mUpdateCount,
             graph ? graph->GetCurrentStateName() : "");
}

void GameCameraManager::ReportReadiness() {
    const auto* man = static_cast<const Duvi::CameraMan*>(GetCameraMan(0));
    if (!man || mReadyReported || !man->GetIsCameraReady()) return;
    mReadyReported = true;
    const Physics::Vec3 c = man->GetFrame()->mMatrix.wAxis, a = man->mAnchorPos;
    const char* shot = man->GetShotManager() ? man->GetShotManager()->mCurrentShot.mName : "";
    OSReport("Camera: ready at step %u, camera (%.2f %.2f %.2f), anchor (%.2f %.2f %.2f), shot %s\n", mUpdateCount, c.x, c.y,
             c.z, a.x, a.y, a.z, shot[0] ? shot : "(default)");
    std::snprintf(mReportedShot, sizeof mReportedShot, "%s", shot);
}

}  // namespace Vyk::Camera
