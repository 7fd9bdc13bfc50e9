#include "physsystems/TrajectorySelector.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "dizov/tRGBA.h"
#include "physdata/ProcessedPhysIn.h"
#include "physgrindcollision/GrindCollision.h"
#include "physlowlevel/IIsland.h"
#include "physout/PhysOut.h"
#include "physsystems/PhysSystemsTuning.h"
#include "physutility/PhysicsUtility.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppStubs.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = TrajectorySelector::Vec3;
using Mat = TrajectorySelector::Mat;

namespace {

constexpr float kSelPi = std::numbers::pi_v<float>;
constexpr float kSelDegToRad = kSelPi / 180.0f;
const Vec3 kSelUp(0.0f, 1.0f, 0.0f);

Vec3 SelUnit(const Vec3& v) { return Math::NormalizeSafe(v); }
Vec3 SelFlat(const Vec3& v) { return Vec3(v.x, 0.0f, v.z); }

const TrajectoryTuning kTrajectoryDefaults = [] {
    TrajectoryTuning t{};
    t.mAirtimeScoreGraph = TuningLine8(0.0f, 2.0f, 0.0f, 1.0f);
    t.mComLandingLiftGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f);
    t.mGrindProximityGraph = TuningLine8(0.0f, 1.0f, 2.0f, 0.0f);
    t.mLandingImpactGraph = TuningLine8(0.0f, 10.0f, 1.0f, 0.5f);
    t.mConeSpreadGraph = TuningLine8(0.0f, 1.0f, 1.0f, 0.5f);
    for (int i = 0; i < 4; ++i) {
        t.mWallRideLiftGraph.mX[i] = 0.5f * float(i);
        t.mWallRideLiftGraph.mY[i] = 0.1f * float(i);
    }
    t.mWallRideProbeOffset = 0.3f;
    t.mWallRideMinDrop = 0.5f;
    t.mWallRideMaxDescent = 1.0f;
    t.mPredictionTimeSpan = 3.0f;
    t.mPredictionMaxError = 0.05f;
    t.mConeMinSpeed = 2.0f, t.mConeMaxSpeed = 12.0f;
    t.mWallRideHeightWeight = 1.0f;
    t.mVertAlignWeight = 2.0f;
    t.mUnrideableSurfaceScore = -50.0f;
    t.mNoAlignSurfaceScore = -5.0f;
    t.mFirstTrajectoryBonus = 1.0f;
    t.mLandingAlongWeight = 0.1f, t.mLandingAcrossWeight = -1.0f;
    t.mGrindBonus = 10.0f;
    t.mVerticalJumpScalar = 0.8f;
    t.mMinFlightTime = 0.2f;
    t.mApexTimeWindow = 0.1f;
    t.mSecondPassLandingAngle = 0.35f;
    t.mMaxTrajectoryAdjustSpeed = 3.0f;
    t.mLandingNormalBoxHalfSize = 0.3f;
    t.mGrindCorrectionScale = 0.5f;
    t.mGrindPlaneHeight = 0.05f;
    t.mLedgeApproachLimit = 100.0f, t.mRailApproachLimit = 100.0f;
    t.mVerticalApproachLimit = 20.0f;
    t.mGrindCaptureDistance = 0.6f, t.mGrindCaptureExtra = 0.2f;
    t.mLedgeCaptureFactors[0] = 1.0f, t.mLedgeCaptureFactors[1] = 0.5f;
    t.mLedgeCaptureFactors[2] = 0.5f, t.mLedgeCaptureFactors[3] = 1.0f;
    t.mGrindLandingTilt = 0.05f;
    t.mGrindLandingMaxAngle = 30.0f;
    t.mGrindSearchHalfSize = 1.5f;
    t.mMaxGrindBendAngle = 25.0f;
    t.mSecondPassConeAngleX = 5.0f, t.mSecondPassConeAngleZ = 5.0f;
    t.mLaunchVerticalSpeedGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f);
    t.mLaunchGroundSlopeGraph = TuningLine8(0.0f, 1.0f, 1.0f, 0.0f);
    t.mVertGroundMaxNormalY = 0.5f;
    t.mVertLaunchMinUpward = 0.7f;
    t.mVertLaunchTilt = 0.3f;
    t.mVertLaunchBlend = 0.5f;
    t.mTrajectoryRadius = 0.15f;
    t.mMaxStartDrop = 1.0f;
    t.mMinLandingFrames = 3;
    t.mWallMaxNormalY = 0.3f;
    t.mWallGroundMaxDot = 0.5f;
    t.mDeckFlatLength = 0.5f, t.mDeckKickLength = 0.15f;
    t.mGeometryCollisionOffset = DefaultGrindCollisionTuning().mGeometryCollisionOffset;
    return t;
}();

}  // namespace

const TrajectoryTuning& DefaultTrajectoryTuning() { return kTrajectoryDefaults; }

// Each value the vault has replaces ours; a missing class or field keeps our default.
TrajectoryTuning TrajectoryTuningFromAttributes() {
    TrajectoryTuning t = kTrajectoryDefaults;
    be<float> f;
    be<int32_t> n;
    Attrib::Gen::PointGraph8 g8;
    Attrib::Gen::PointGraph4 g4;
#define SEL_FLOAT(a, name) \
    if (a.name(f)) t.m##name = float(f)
#define SEL_GRAPH8(a, name) \
    if (a.name(g8)) t.m##name = TuningCurveOf<8>(g8)
    const Attrib::Gen::physics_trajectory tr(kDefaultTuningCollectionKey, 0);
    if (tr.GetCollectionPtr()) {
        SEL_GRAPH8(tr, AirtimeScoreGraph);
        SEL_GRAPH8(tr, ComLandingLiftGraph);
        SEL_GRAPH8(tr, GrindProximityGraph);
        SEL_GRAPH8(tr, LandingImpactGraph);
        SEL_GRAPH8(tr, ConeSpreadGraph);
        if (tr.WallRideLiftGraph(g4)) t.mWallRideLiftGraph = TuningCurveOf<4>(g4);
        SEL_FLOAT(tr, WallRideProbeOffset);
        SEL_FLOAT(tr, WallRideMinDrop);
        SEL_FLOAT(tr, WallRideMaxDescent);
        SEL_FLOAT(tr, PredictionTimeSpan);
        SEL_FLOAT(tr, PredictionMaxError);
        SEL_FLOAT(tr, ConeMinSpeed);
        SEL_FLOAT(tr, ConeMaxSpeed);
        SEL_FLOAT(tr, WallRideHeightWeight);
        SEL_FLOAT(tr, VertAlignWeight);
        SEL_FLOAT(tr, UnrideableSurfaceScore);
        SEL_FLOAT(tr, NoAlignSurfaceScore);
        SEL_FLOAT(tr, FirstTrajectoryBonus);
        SEL_FLOAT(tr, LandingAlongWeight);
        SEL_FLOAT(tr, LandingAcrossWeight);
        SEL_FLOAT(tr, GrindBonus);
        SEL_FLOAT(tr, VerticalJumpScalar);
        SEL_FLOAT(tr, MinFlightTime);
        SEL_FLOAT(tr, ApexTimeWindow);
        SEL_FLOAT(tr, SecondPassLandingAngle);
        SEL_FLOAT(tr, MaxTrajectoryAdjustSpeed);
        SEL_FLOAT(tr, LandingNormalBoxHalfSize);
        SEL_FLOAT(tr, GrindCorrectionScale);
        SEL_FLOAT(tr, GrindPlaneHeight);
        SEL_FLOAT(tr, LedgeApproachLimit);
        SEL_FLOAT(tr, RailApproachLimit);
        SEL_FLOAT(tr, VerticalApproachLimit);
        SEL_FLOAT(tr, GrindCaptureDistance);
        SEL_FLOAT(tr, GrindCaptureExtra);
        Attrib::Gen::Vector4Value factors;
        if (tr.LedgeCaptureFactors(factors)) {
            t.mLedgeCaptureFactors[0] = float(factors.x), t.mLedgeCaptureFactors[1] = float(factors.y);
            t.mLedgeCaptureFactors[2] = float(factors.z), t.mLedgeCaptureFactors[3] = float(factors.w);
        }
        SEL_FLOAT(tr, GrindLandingTilt);
        SEL_FLOAT(tr, GrindLandingMaxAngle);
        SEL_FLOAT(tr, GrindSearchHalfSize);
        SEL_FLOAT(tr, MaxGrindBendAngle);
        SEL_FLOAT(tr, SecondPassConeAngleX);
        SEL_FLOAT(tr, SecondPassConeAngleZ);
    }
    const Attrib::Gen::physics_reckoning rk(kDefaultTuningCollectionKey, 0);
    if (rk.GetCollectionPtr()) {
        SEL_GRAPH8(rk, LaunchVerticalSpeedGraph);
        SEL_GRAPH8(rk, LaunchGroundSlopeGraph);
        SEL_FLOAT(rk, VertGroundMaxNormalY);
        SEL_FLOAT(rk, VertLaunchMinUpward);
        SEL_FLOAT(rk, VertLaunchTilt);
        SEL_FLOAT(rk, VertLaunchBlend);
        SEL_FLOAT(rk, TrajectoryRadius);
        SEL_FLOAT(rk, MaxStartDrop);
        if (rk.MinLandingFrames(n)) t.mMinLandingFrames = int32_t(n);
    }
    const Attrib::Gen::physics_feet ft(kDefaultTuningCollectionKey, 0);
    if (ft.GetCollectionPtr()) {
        SEL_FLOAT(ft, WallMaxNormalY);
        SEL_FLOAT(ft, WallGroundMaxDot);
    }
    const Attrib::Gen::physicsdeck dk(kDefaultTuningCollectionKey, 0);
    if (dk.GetCollectionPtr()) {
        SEL_FLOAT(dk, DeckFlatLength);
        SEL_FLOAT(dk, DeckKickLength);
    }
#undef SEL_FLOAT
#undef SEL_GRAPH8
    t.mGeometryCollisionOffset = GrindCollisionTuningFromAttributes().mGeometryCollisionOffset;
    return t;
}

// ---- life cycle ----

TrajectorySelector::TrajectorySelector(Entity* owner, const ProcessedPhysIn* input)
    : TrajectorySelector(owner, input, kTrajectoryDefaults) {
    mTuningFromVault = true;
}

TrajectorySelector::TrajectorySelector(Entity* owner, const ProcessedPhysIn* input, const TrajectoryTuning& tuning)
    : mOwner(owner), mProcessedPhysIn(input),
      mPossibleGrindOrientations(new (dizov::kMemCategory_Physics, "Grind Orientations", 0) PossibleGrindOrientations),
      mTuning(tuning), mTuningFromVault(false) {
    if (!mPossibleGrindOrientations) OSPanic(__FILE__, __LINE__, "TrajectorySelector: no memory for the grind orientations");
    mGrindTestResults.mNumResults = 0;
}

TrajectorySelector::~TrajectorySelector() {
    // The predictor writes into our holders when it answers: nothing may stay posted.
    if (sPredictor)
        for (const PredictionFuture& q : mPhysicsPredictorQuery) sPredictor->Cancel(q);
    dizov::Delete(mPossibleGrindOrientations);
}

void TrajectorySelector::Reset() {
    mReady = false;
    mIsAITrajectoryFollowing = false;
    mSuggestedLandingNormalIsValid = false;
    mHasJustChanged = false;
    mPass = 0;
    mAIPath_TrajError = Vec3(0.0f, 0.0f, 0.0f);
    mWinningTrajectoryCOM.Reset();
}

IIsland* TrajectorySelector::Island() const { return sPredictor ? sPredictor->GetIsland() : nullptr; }

void TrajectorySelector::Launch(const TrajectoryLaunchInfo& info) {
    if (mJustStartedQuery) return;  // a fan is already in flight
    if (mTuningFromVault) mTuning = TrajectoryTuningFromAttributes();
    mPass = 0;
    mBestTrajectory = -1;
    mLaunchInfo = info;
    // Tuning may ask for any count; the fan holds 1 to 16.
    mLaunchInfo.numTrajectories = uint16_t(std::clamp<int>(info.numTrajectories, 1, kMaxTrajectories));
    mReady = false;
    mGrindBonusAwarded = false;
    mGrindTestResultsValid = false;
    mGrindTestResults.mNumResults = 0;
    AdjustStartingVelOnVerts();
    InternalLaunch();
}

void TrajectorySelector::AdjustStartingVelOnVerts() {
    mOnVert = false;
    if (!mProcessedPhysIn) return;
    const TrajectoryTuning& t = mTuning;
    const Vec3 v = mLaunchInfo.startVel;
    const Vec3 n = mProcessedPhysIn->mGroundNormal;
    const Vec3 a = Vec3(0.0f, v.y, 0.0f) + SelFlat(n * fpu::Dot(v, n));
    const Vec3 rest = v - a;
    const float aLength = fpu::Magnitude(a);
    const Vec3 aDir = SelUnit(a);
    const float tilt = std::clamp(mProcessedPhysIn->mTransitionInput - 0.25f, -1.0f, 1.0f);
    const Vec3 e = SelUnit(kSelUp - n * (tilt * t.mVertLaunchTilt));
    const Vec3 w = e * aLength + rest;
    if (n.y >= t.mVertGroundMaxNormalY) return;
    if (aDir.y > t.mVertLaunchMinUpward) {
        mOnVert = true;
        mLaunchInfo.startVel = SelUnit(w * t.mVertLaunchBlend + SelUnit(v) * (1.0f - t.mVertLaunchBlend)) * fpu::Magnitude(v);
    } else if (!mLaunchInfo.playerJumped && mProcessedPhysIn->mCurrentPhysicsState != PHYSICS_STATE_PHYSICS_AIR) {
        const float along = fpu::Dot(mLaunchInfo.startVel, n);
        mLaunchInfo.startVel += n * (along * (t.mVerticalJumpScalar - 1.0f));
        Debug::DebugOverlay::DrawText2D(50, 100, dizov::tRGBA::kWhite, false, "vertical jump scalar = %f",
                                        double(t.mVerticalJumpScalar));
    }
}

void TrajectorySelector::InitTrajectoryInfo() {
    const TrajectoryTuning& t = mTuning;
    const TrajectoryLaunchInfo& l = mLaunchInfo;
    mNumTrajectories = int16_t(l.numTrajectories);
    mHighestWallRideCollPos = -1000000.0f;
    mTrajectoryData[0].mTrajectoryVelocity = l.startVel;
    Vec3 s = SelUnit(fpu::Cross(kSelUp, l.startVel));
    Vec3 f = SelUnit(fpu::Cross(s, kSelUp));
    const float speed = l.playerJumped ? fpu::Magnitude(l.velBeforeJump) : fpu::Magnitude(l.startVel);
    const float c = std::clamp(speed, t.mConeMinSpeed, t.mConeMaxSpeed);
    s *= c * std::sin(l.coneAngleX * kSelDegToRad);
    f *= c * std::sin(l.coneAngleZ * t.mConeSpreadGraph.Evaluate(speed / 20.0f) * kSelDegToRad);
    const float startSpeed = fpu::Magnitude(l.startVel);
    if (mNumTrajectories < 2) return;
    const float step = 2.0f * kSelPi / float(mNumTrajectories - 1);
    for (int i = 1; i < mNumTrajectories; ++i) {
        const float theta = float(i - 1) * step;
        const Vec3 w = l.startVel + s * std::sin(theta) + f * std::cos(theta);
        mTrajectoryData[i].mTrajectoryVelocity = SelUnit(w) * std::min(fpu::Magnitude(w), startSpeed);
    }
}

bool TrajectorySelector::AIPathUsable() const {
    const tTrajectory& ai = mProcessedPhysIn->mAIPhysicsInput.mTrajectory;
    const Vec3 v0 = mTrajectoryData[0].mTrajectoryVelocity;
    const Vec3 p = mStartTrajectoryPos + v0 * mLaunchInfo.timeDelta;
    if (!(fpu::MagnitudeSquared(p - ai.m_p0) < 1.5f)) return false;
    if (fpu::Dot(v0, ai.m_v0) < 0.0f) return false;
    const float speed = fpu::Magnitude(v0);
    if (speed > 0.0001f) {
        const float ratio = fpu::Magnitude(ai.m_v0) / speed;
        if (!(ratio >= 0.333f && ratio <= 3.0f)) return false;
    }
    return true;
}

void TrajectorySelector::InternalLaunch() {
    const TrajectoryTuning& t = mTuning;
    const TrajectoryLaunchInfo& l = mLaunchInfo;
    mTargetingWallRide = false;
    InitTrajectoryInfo();
    mStartBoardPos = l.boardPos;

    const Vec3 groundNormal = mProcessedPhysIn ? mProcessedPhysIn->mGroundNormal : kSelUp;
    const Vec3 groundPos = mProcessedPhysIn ? mProcessedPhysIn->mGroundPosAllStates : l.boardPos;
    const float blend = std::max(t.mLaunchVerticalSpeedGraph.Evaluate(l.startVel.y / 10.0f),
                                 t.mLaunchGroundSlopeGraph.Evaluate(std::fabs(groundNormal.y)));
    const Vec3 up = l.reckoningOrient.yAxis;
    const float h = fpu::Dot(l.comPos - groundPos, up);
    const float reach = std::min(h - t.mTrajectoryRadius, t.mMaxStartDrop);
    const float drop = (1.0f - blend) * reach + blend * t.mMaxStartDrop;
    mStartTrajectoryPos = l.comPos - up * drop;
    mStartTrajectoryPos.y = std::max(mStartTrajectoryPos.y, l.boardPos.y + t.mTrajectoryRadius - 0.01f);
    mBoardPosLocalSpace = fpu::TransformVector(l.boardPos - mStartTrajectoryPos, l.reckoningOrientInverse);
    mCOMPosLocalSpace = fpu::TransformVector(l.comPos - mStartTrajectoryPos, l.reckoningOrientInverse);
    mInitialOffset = l.comPos - mStartTrajectoryPos;

    for (PredictionFuture& q : mPhysicsPredictorQuery) {
        if (sPredictor) sPredictor->Cancel(q);
        q = PredictionFuture{};
    }
    if (!sPredictor) {
        OSReport("TrajectorySelector: no predictor to launch on\n");
        return;
    }
    if (mProcessedPhysIn && mProcessedPhysIn->mIsAIPathFollowing && AIPathUsable()) {
        const AIPhysicsInput& ai = mProcessedPhysIn->mAIPhysicsInput;
        mAIPath_TrajError = mStartTrajectoryPos + mTrajectoryData[0].mTrajectoryVelocity * l.timeDelta - ai.mTrajectory.m_p0;
        mAIPath_COMPosLocalSpace = ai.mTrajectoryOffset;
        mNumTrajectories = 1;
        mIsAITrajectoryFollowing = true;
        sPredictor->SetupFakeBodyPrediction(mPhysicsPredictorQuery[0], ai.mTrajectory, t.mTrajectoryRadius, 4.0f, false,
                                            1.0f, 0.0f);
    } else {
        for (int i = 0; i < mNumTrajectories; ++i) {
            const Vec3 v = mTrajectoryData[i].mTrajectoryVelocity;
            sPredictor->SetupFakeBodyPrediction(mPhysicsPredictorQuery[i], mStartTrajectoryPos + v * l.timeDelta, v,
                                                t.mTrajectoryRadius, t.mPredictionTimeSpan, false, t.mPredictionMaxError,
                                                0.0f);
        }
    }
    mJustStartedQuery = true;
}

// ---- the answer ----

bool TrajectorySelector::Update() {
    mHasJustChanged = false;
    if (!mJustStartedQuery || !mPhysicsPredictorQuery[0].mIsReady) return mReady;
    if (mPass == 2) mHasJustChanged = true;
    mJustStartedQuery = false;
    ++mPass;
    mBestTrajectory = 0;
    mWinningResults = nullptr;

    CalculateTrajectoryScores();

    float best = -100000000.0f;
    for (int i = 0; i < mNumTrajectories; ++i)
        if (mScores[i] > best) best = mScores[i], mBestTrajectory = int16_t(i);
    mWinningResultsCopy = mPhysicsPredictorQuery[mBestTrajectory].mFutureResult;
    mWinningResults = &mWinningResultsCopy;
    mWinningData = mTrajectoryData[mBestTrajectory];
    mTargetingWallRide = mIsWallRide[mBestTrajectory];

    if (mWinningResults->mCollisionInfo.mCollisionT < mTuning.mMinFlightTime) {
        // Too short to follow: only the normal to land on is offered.
        mSuggestedLandingNormal = mWinningResults->mCollisionInfo.mCollisionNormal;
        mSuggestedLandingNormalIsValid = true;
        mReady = false;
        mHasJustChanged = false;
        return mReady;
    }
    CalculateCOMTrajectory();
    mReady = true;
    if (SecondPassRequired()) LaunchSecondPass();
    return mReady;
}

void TrajectorySelector::CalculateTrajectoryScores() {
    const TrajectoryTuning& t = mTuning;
    const ProcessedPhysIn* in = mProcessedPhysIn;
    bool scored[kMaxTrajectories] = {};
    for (int i = 0; i < mNumTrajectories; ++i) {
        mScores[i] = 0.0f;
        mWallRideScore[i] = 0.0f;
        mIsWallRide[i] = false;
        PredictionResults& r = mPhysicsPredictorQuery[i].mFutureResult;
        tCollisionData& c = r.mCollisionInfo;
        if (c.mCollisionFrame < t.mMinLandingFrames || c.mCollisionT < 0.0f) continue;
        scored[i] = true;
        TrajectoryData& data = mTrajectoryData[i];
        const bool first = i == 0 && mPass == 1;
        const float bonus = first && !mOnVert ? t.mFirstTrajectoryBonus : 0.0f;
        data.mTrajectoryLandingPos = r.mTrajectory.GetPositionAtT(c.mCollisionT);
        const Vec3 N = CalculateLandingNormal(r);
        c.mCollisionNormal = N;
        data.mTrajectoryLandingNormal = N;
        const Vec3 V = r.mTrajectory.GetVelocityNFramesFromStart(c.mCollisionFrame);
        data.mTrajectoryLandingVel = V;
        const float g = t.mLandingImpactGraph.Evaluate(std::fabs(fpu::Dot(N, V)));
        const float across = fpu::Magnitude(fpu::Cross(N, SelUnit(V))) * t.mLandingAcrossWeight * g;
        const float along = fpu::Dot(N, V) * t.mLandingAlongWeight * g;

        float grind = 0.0f;
        if (first) {
            const bool aiPathOffGrinds = in && in->mIsAIPathFollowing && in->mAIPhysicsInput.mValidTrajectory &&
                                         !in->mAIPhysicsInput.mTrajectoryEntersGrind;
            if (!aiPathOffGrinds) grind = CalculateGrindScore(r, V);
        }
        if (in && in->mLowEnergyJumpAvoidGrinds) grind = 0.0f;
        if (grind == 0.0f) grind = CalculateGrindProximityScore(r);
        if (grind <= 0.0f) {
            mWallRideScore[i] = CalculateWallRideScore(i, r, grind < 0.0f);
            if (mWallRideScore[i] > 0.0f) mIsWallRide[i] = true;
            if (mWallRideScore[i] < 0.0f) c.mCollisionNormal = kSelUp;
        }
        const float surface = CalculateSurfaceScore(r);
        data.mTrajectoryLandingNormal = c.mCollisionNormal;

        float vert = 0.0f;
        if (mOnVert && in) {
            const float k = in->mTransitionInput < 0.5f ? -1.0f : 1.0f;
            if (grind > 0.0f && k == -1.0f) {
                mGrindBonusAwarded = false;
                grind = t.mGrindProximityGraph.Evaluate(0.0f);
            }
            const Vec3 h = SelUnit(SelFlat(in->mGroundVelDamped));
            const float apex = std::fabs(c.mCollisionT - r.mTrajectory._GetTimeAtHighestPos()) < t.mApexTimeWindow ? -500.0f : 0.0f;
            vert = t.mVertAlignWeight * k * (1.0f - std::fabs(in->mGroundNormal.y)) *
                       fpu::Dot(data.mTrajectoryLandingNormal, h) + apex;
        }
        mScores[i] = 1.0f + across + along + bonus + grind + vert + t.mAirtimeScoreGraph.Evaluate(c.mCollisionT) + surface;
    }
    // When nothing was bent for a wall ride, every landing above the highest such one gains.
    for (int i = 0; i < mNumTrajectories; ++i) {
        if (!scored[i]) continue;
        if (mWallRideScore[i] == 0.0f && mTrajectoryData[i].mTrajectoryLandingPos.y > mHighestWallRideCollPos)
            mWallRideScore[i] = 2000.0f;
        mScores[i] += mWallRideScore[i];
    }
}

Vec3 TrajectorySelector::CalculateLandingNormal(const PredictionResults& r) const {
    if (r.mCollisionInfo.mCollisionT < 0.0f) return kSelUp;
    IIsland* island = Island();
    if (!island) return r.mCollisionInfo.mCollisionNormal;
    const Vec3 v = r.mTrajectory.GetVelocityNFramesFromStart(r.mCollisionInfo.mCollisionFrame);
    return island->GetGroundNormal(r.GetContactPosition(), v, mTuning.mLandingNormalBoxHalfSize);
}

float TrajectorySelector::CalculateGrindScore(PredictionResults& r, const Vec3& landingVel) {
    const float half = mTuning.mGrindSearchHalfSize;
    const Vec3 at = r.mTrajectory.GetPositionAtT(r.mCollisionInfo.mCollisionT);
    const Vec3 deck = mProcessedPhysIn ? mProcessedPhysIn->mDeckTransform.wAxis : mLaunchInfo.boardPos;
    mGrindTestResultsValid =
        GrindData::TrajectoryBoxTest(at - Vec3(half, half, half), at + Vec3(half, half, half), &mGrindTestResults, deck);
    if (mGrindTestResultsValid && AnalyzeAndAdjustTrajectory(r, mGrindTestResults, landingVel)) {
        mGrindBonusAwarded = true;
        return mTuning.mGrindBonus;
    }
    return 0.0f;
}

float TrajectorySelector::CalculateGrindProximityScore(const PredictionResults& r) const {
    float d = 1000.0f;
    if (mGrindTestResultsValid) {
        const Vec3 k = r.GetContactPosition();
        float best = 1000000.0f;
        for (int j = 0; j < mGrindTestResults.mNumResults; ++j) {
            const Vec3 s = mGrindTestResults.mPrimitives[j].mStartPoint, e = mGrindTestResults.mPrimitives[j].mEndPoint;
            float d2 = std::min(fpu::MagnitudeSquared(k - s), fpu::MagnitudeSquared(k - e));
            const Vec3 dir = e - s;
            const float l2 = fpu::MagnitudeSquared(dir);
            if (l2 > 0.0f) {
                const Vec3 across = (k - s) - dir * (fpu::Dot(k - s, dir) / l2);
                d2 = std::min(d2, fpu::MagnitudeSquared(across));
            }
            best = std::min(best, d2);
        }
        d = std::sqrt(best);
    }
    return mTuning.mGrindProximityGraph.Evaluate(d);
}

float TrajectorySelector::CalculateWallRideScore(int i, PredictionResults& r, bool grindNegative) {
    const TrajectoryTuning& t = mTuning;
    const Vec3 N = r.mCollisionInfo.mCollisionNormal;
    IIsland* island = Island();
    if (!island || !(std::fabs(N.y) < t.mWallMaxNormalY)) return 0.0f;
    const Vec3 start = r.GetContactPosition() + N * t.mWallRideProbeOffset;
    PhysicsUtility::CollTestResult hit;
    if (!PhysicsUtility::LineWorldCollisionTest(start, start - Vec3(0.0f, 10.0f, 0.0f), *island, &hit) || !hit.mHit)
        return 0.0f;
    const float drop = std::fabs(hit.mPosition.y - start.y);
    if (!(fpu::Dot(hit.mNormal, N) < t.mWallGroundMaxDot)) return 0.0f;
    if (grindNegative) return drop * t.mWallRideHeightWeight - 1000.0f;
    const Vec3 landing = mTrajectoryData[i].mTrajectoryLandingPos;
    const Vec3 delta = r.mTrajectory.m_p0 - landing;
    const float flat = std::sqrt(delta.x * delta.x + delta.z * delta.z);
    const float fall = flat > 0.01f ? delta.y / flat : delta.y;
    if (fall > t.mWallRideMaxDescent) return drop * t.mWallRideHeightWeight - 1000.0f;
    if (drop < t.mWallRideMinDrop) return drop - 1000.0f;
    mHighestWallRideCollPos = std::max(mHighestWallRideCollPos, landing.y);
    AdjustTrajectory(r, r.mCollisionInfo.mCollisionFrame, Vec3(0.0f, t.mWallRideLiftGraph.Evaluate(drop), 0.0f));
    return drop * t.mWallRideHeightWeight;
}

float TrajectorySelector::CalculateSurfaceScore(PredictionResults& r) const {
    const uint32_t type = (r.mCollisionInfo.mSurfaceID >> 7) & 0x1Fu;
    const Vec3 up = mProcessedPhysIn ? mProcessedPhysIn->mUpVector : kSelUp;
    switch (type) {
        case ePhysicsSurfaceType_Unrideable:
            r.mCollisionInfo.mCollisionNormal = up;
            return mTuning.mUnrideableSurfaceScore;
        case ePhysicsSurfaceType_DoNotAlign:
            r.mCollisionInfo.mCollisionNormal = up;
            return mTuning.mNoAlignSurfaceScore;
        case ePhysicsSurfaceType_Stair:
            return mTuning.mNoAlignSurfaceScore;
        default:
            return 0.0f;
    }
}

bool TrajectorySelector::SecondPassRequired() {
    const bool bentWinner = mGrindBonusAwarded && mBestTrajectory == 0;
    if (!mIsAITrajectoryFollowing) mTargetingGrind = bentWinner;
    if (mIsAITrajectoryFollowing || mNumTrajectories < 2 || mPass != 1 || bentWinner) return false;
    const Vec3 ground = mProcessedPhysIn ? mProcessedPhysIn->mGroundNormal : kSelUp;
    return Math::AngleBetweenVectors(mWinningData.mTrajectoryLandingNormal, ground) >= mTuning.mSecondPassLandingAngle;
}

void TrajectorySelector::LaunchSecondPass() {
    mLaunchInfo.startVel = mWinningData.mTrajectoryVelocity;
    mLaunchInfo.coneAngleX = mTuning.mSecondPassConeAngleX;
    mLaunchInfo.coneAngleZ = mTuning.mSecondPassConeAngleZ;
    InternalLaunch();
    mPass = 2;
}

void TrajectorySelector::CalculateCOMTrajectory() {
    const PredictionResults& w = *mWinningResults;
    const float k = mTuning.mComLandingLiftGraph.Evaluate(mWinningData.mTrajectoryLandingNormal.y);
    mWinningTrajectoryCOM = w.mTrajectory;
    const Vec3 offset = mLaunchInfo.comPos - mWinningTrajectoryCOM.m_p0;
    const float h = std::fabs(fpu::Dot(mLaunchInfo.reckoningOrient.yAxis, mStartTrajectoryPos - mLaunchInfo.comPos));
    mWinningTrajectoryCOM.AdjustTrajectory(offset, w.mCollisionInfo.mCollisionFrame,
                                           mWinningData.mTrajectoryLandingNormal * (k * h), mTuning.mMaxTrajectoryAdjustSpeed);
}

void TrajectorySelector::AdjustTrajectory(PredictionResults& r, int frames, const Vec3& displacement) const {
    r.mTrajectory.AdjustTrajectory(frames, displacement, mTuning.mMaxTrajectoryAdjustSpeed);
}

// ---- bending onto a rail ----

void TrajectorySelector::ConsiderGrindPrimitive(const PredictionResults& r, const GrindPrimitive& p,
                                                GrindTrajectoryResults& out) const {
    out.mIsValid = false;
    const Vec3 S = p.mStartPoint, E = p.mEndPoint, D = E - S;
    const float length2 = fpu::MagnitudeSquared(D);
    const Vec3 n = SelUnit(fpu::Cross(D, fpu::Cross(kSelUp, D)));
    if (!(length2 > 0.0f) || fpu::MagnitudeSquared(n) == 0.0f) return;
    const float lift = mTuning.mGrindPlaneHeight + r.mRadius;
    float time = 0.0f;
    // A crossing before the flight starts is none.
    if (!r.mTrajectory.CalcGreatestTimeToIntersectPlane(S + n * lift, n, time) || !(time > 0.0f)) return;
    const Vec3 crossing = r.mTrajectory.GetPositionAtT(time) - n * lift;
    const Vec3 closest = S + D * (fpu::Dot(crossing - S, D) / length2);
    const Vec3 from = S - D * 0.1f, to = E + D * 0.1f;
    if (!(fpu::Dot(closest - from, closest - to) < 0.0f)) return;
    const Vec3 v0 = r.mTrajectory.m_v0;
    out.mIsValid = true;
    out.mClosestPointOnPrimitive = closest;
    out.mGrindPlanePenetrationIndex = r.mTrajectory.GetIndexAtTime(time);
    out.mCollisionPoint = crossing;
    out.mGrindPlanePenetrationTime = time;
    out.mTrajDirInPlaneOfGrind = SelUnit(v0 - n * fpu::Dot(v0, n));
    out.mGrindDir = SelUnit(D);
    out.mDistToGrind = fpu::Magnitude(crossing - closest);
    float angle = Math::AngleBetweenVectorsOnPlane(closest - r.mTrajectory.m_p0, out.mGrindDir, n);
    if (angle > kSelPi / 2) angle -= kSelPi / 2;
    out.mLandingAngle = angle;
}

bool TrajectorySelector::FindBestGrind(GrindTrajectoryResults*& out) {
    float bestAngle = kSelPi, bestDistance = 1000.0f;
    bool byAngle = false;
    out = nullptr;
    for (int j = 0; j < mNumGrindResults; ++j) {
        GrindTrajectoryResults& r = mGrindTrajResults[j];
        if (!r.mIsValid) continue;
        if (r.mDistToGrind < mTuning.mGrindCaptureDistance && r.mLandingAngle < bestAngle) {
            bestAngle = r.mLandingAngle;
            out = &r;
            byAngle = true;
        } else if (!byAngle && r.mDistToGrind < bestDistance) {
            bestDistance = r.mDistToGrind;
            out = &r;
        }
    }
    return out != nullptr;
}

Vec3 TrajectorySelector::GrindLandingNormal(const PredictionResults& r, const Vec3& railDir, const Vec3& up) const {
    const Vec3 v = r.mTrajectory.m_v0;
    const Vec3 p = v - railDir * fpu::Dot(v, railDir);
    const Vec3 candidate = kSelUp - p * mTuning.mGrindLandingTilt;
    return SelUnit(PhysicsUtility::ClampVectorWithinAngleRange(candidate, up, mTuning.mGrindLandingMaxAngle * kSelDegToRad));
}

bool TrajectorySelector::AnalyzeAndAdjustTrajectory(PredictionResults& r, const GrindDataQueryResult& q,
                                                    const Vec3& landingVel) {
    const TrajectoryTuning& t = mTuning;
    const int count = std::clamp(q.mNumResults, 0, kMaxGrindResults);
    for (int j = 0; j < count; ++j) {
        mGrindTrajResults[j] = GrindTrajectoryResults{};
        mGrindTrajResults[j].mGrindIndex = j;
        ConsiderGrindPrimitive(r, q.mPrimitives[j], mGrindTrajResults[j]);
    }
    mNumGrindResults = count;
    IIsland* island = Island();
    const Vec3 deck = mProcessedPhysIn ? mProcessedPhysIn->mDeckTransform.wAxis : mLaunchInfo.boardPos;
    Vec3 U = kSelUp;
    GrindTrajectoryResults* best = nullptr;
    while (FindBestGrind(best)) {
        best->mIsValid = false;
        const GrindPrimitive& prim = q.mPrimitives[best->mGrindIndex];
        mGrindPrimitive = prim;
        const Vec3 a = best->mCollisionPoint - best->mClosestPointOnPrimitive;
        const Vec3 D = SelUnit(prim.mEndPoint - prim.mStartPoint);
        const Vec3 p = landingVel - D * fpu::Dot(landingVel, D);
        const float vertical = p.y * (1.0f - std::fabs(D.y));
        const float horizontal2 = p.x * p.x + p.z * p.z;
        if (std::fabs(vertical) > t.mVerticalApproachLimit) continue;
        // The flight's velocity at the crossing and the skater's up take no part in the answer.
        if (island)
            U = GrindPrediction::FindBestGrindUpVectorOnLanding(prim, deck, best->mClosestPointOnPrimitive, *island,
                                                                mPossibleGrindOrientations, t.mGeometryCollisionOffset);
        const bool ledge = mPossibleGrindOrientations->mGrindGeometryType == GRIND_GEOMETRY_TYPE_LEDGE;
        if (horizontal2 > (ledge ? t.mLedgeApproachLimit : t.mRailApproachLimit)) continue;
        float capture = t.mGrindCaptureDistance + t.mGrindCaptureExtra;
        if (ledge) {
            const Vec3 high = mPossibleGrindOrientations->mHighSideDir;
            const float t1 = fpu::Dot(a, high), t2 = fpu::Dot(mLaunchInfo.comPos - prim.mStartPoint, high);
            capture = t1 > 0.0f ? t.mGrindCaptureDistance * (t2 > 0.0f ? t.mLedgeCaptureFactors[0] : t.mLedgeCaptureFactors[1])
                                : t.mGrindCaptureDistance * (t2 > 0.0f ? t.mLedgeCaptureFactors[2] : t.mLedgeCaptureFactors[3]) +
                                      t.mGrindCaptureExtra;
        }
        if (!(best->mDistToGrind < capture)) continue;
        const Vec3 c = a * -1.0f;
        const float m = fpu::Magnitude(c);
        const float scale =
            m < t.mGrindCaptureDistance ? 1.0f : (m - 0.5f * (t.mDeckFlatLength + t.mDeckKickLength) * t.mGrindCorrectionScale) / m;
        const Vec3 correction = c * scale;
        const Vec3 oldVel = r.mTrajectory.m_v0;
        const Vec3 newVel = oldVel + correction * (1.0f / best->mGrindPlanePenetrationTime);
        if (fpu::MagnitudeSquared(oldVel) * fpu::MagnitudeSquared(newVel) > 0.0001f &&
            Math::AngleBetweenVectors(oldVel, newVel) > t.mMaxGrindBendAngle * kSelDegToRad)
            return false;  // too sharp a bend: no other rail is tried
        AdjustTrajectory(r, best->mGrindPlanePenetrationIndex, correction);
        r.SetCollisionIndex(best->mGrindPlanePenetrationIndex);
        r.mCollisionInfo.mCollisionNormal = GrindLandingNormal(r, D, U);
        return true;
    }
    return false;
}

// ---- questions about the chosen flight ----

Vec3 TrajectorySelector::GetTrajPos(int frame) const {
    if (!mWinningResults) return Vec3(0.0f, 0.0f, 0.0f);
    return mWinningResults->mTrajectory.GetPositionAtT(float(std::max(frame, 1)) / 60.0f);
}

Vec3 TrajectorySelector::GetBoardPos(int frame, const Vec3&, const Vec3& offset, const Vec3&, const Mat&) const {
    return mWinningTrajectoryCOM.GetPositionAtT(float(std::max(frame, 1)) / 60.0f) - offset;
}

Vec3 TrajectorySelector::GetLocalPosOfCOM(const Mat& m) const { return fpu::TransformPoint(mCOMPosLocalSpace, m); }

int TrajectorySelector::GetClosestTrajectoryIndexToCOM(const Vec3& position, const Mat&, Vec3& offset) const {
    auto at = [&](int i) { return mWinningTrajectoryCOM.GetPositionAtT(float(i) * kTrajectoryFrameTime); };
    float previous = fpu::MagnitudeSquared(at(0) - position);
    if (previous > 100000000.0f) {
        offset = Vec3(0.0f, 0.0f, 0.0f);
        return -1;
    }
    for (int i = 1; i < 100; ++i) {
        const float d = fpu::MagnitudeSquared(at(i) - position);
        if (d > previous) {
            offset = position - at(i - 1);
            return i - 1;
        }
        previous = d;
    }
    return 0;
}

void TrajectorySelector::FillPhysOut(PhysOut* out) const {
    if (!out || !out->mAir) return;
    out->mAir->mIsTargetingGrind = mTargetingGrind;
    out->mAir->mIsTargetingWallRide = mTargetingWallRide;
}

void TrajectorySelector::GetSyncLog(SyncLog& log) const {
    auto flag = [&](bool b) { DoCRC(log, int32_t(b ? 1 : 0)); };
    auto wide = [&](int v) { DoCRC(log, int32_t(v)); };
    const TrajectoryLaunchInfo& l = mLaunchInfo;
    AddVectorToSyncLog(log, l.boardPos);
    AddVectorToSyncLog(log, l.boardPosAnim);
    AddVectorToSyncLog(log, l.comPos);
    AddVectorToSyncLog(log, l.comPosAnim);
    DoCRC(log, l.coneAngleX);
    DoCRC(log, l.coneAngleZ);
    wide(l.numTrajectories);
    flag(l.playerJumped);
    DoCRC(log, l.reckoningOrient);
    DoCRC(log, l.reckoningOrientInverse);
    AddVectorToSyncLog(log, l.startVel);
    DoCRC(log, l.timeDelta);
    AddVectorToSyncLog(log, l.velBeforeJump);
    AddVectorToSyncLog(log, mInitialOffset);
    AddVectorToSyncLog(log, mCOMPosLocalSpace);
    AddVectorToSyncLog(log, mAIPath_COMPosLocalSpace);
    AddVectorToSyncLog(log, mAIPath_TrajError);
    AddVectorToSyncLog(log, mBoardPosLocalSpace);
    AddVectorToSyncLog(log, mStartBoardPos);
    AddVectorToSyncLog(log, mStartTrajectoryPos);
    AddVectorToSyncLog(log, mSuggestedLandingNormal);
    wide(mPass);
    wide(mNumTrajectories);
    wide(mBestTrajectory);
    flag(mOnVert);
    flag(mGrindBonusAwarded);
    flag(mTargetingGrind);
    flag(mSuggestedLandingNormalIsValid);
    flag(mJustStartedQuery);
    flag(mReady);
    flag(mIsAITrajectoryFollowing);
    for (int i = 0; i < mNumTrajectories; ++i) {
        wide(i);
        AddVectorToSyncLog(log, mTrajectoryData[i].mTrajectoryLandingNormal);
        AddVectorToSyncLog(log, mTrajectoryData[i].mTrajectoryLandingPos);
        AddVectorToSyncLog(log, mTrajectoryData[i].mTrajectoryLandingVel);
        AddVectorToSyncLog(log, mTrajectoryData[i].mTrajectoryVelocity);
    }
    for (int i = 0; i < mNumTrajectories; ++i) {
        wide(i);
        const PredictionFuture& q = mPhysicsPredictorQuery[i];
        if (!q.mIsReady) continue;
        const PredictionResults& r = q.mFutureResult;
        AddVectorToSyncLog(log, r.mCollisionInfo.mCollisionNormal);
        flag(r.mCollisionInfo.mCollisionT >= 0.0f);
        wide(r.mCollisionInfo.mCollisionFrame);
        AddVectorToSyncLog(log, r.mTrajectory.GetPositionAtT(r.mCollisionInfo.mCollisionT));
        AddVectorToSyncLog(log, r.GetContactPosition());
        DoCRC(log, r.mRadius);
    }
}

}  // namespace Vyk::Physics
