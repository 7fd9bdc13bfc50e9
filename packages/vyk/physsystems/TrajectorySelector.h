#pragma once
// Chooses the flight a skater takes off on. A launch fans out up to sixteen candidate flights
// around the launch velocity and hands them to the trajectory predictor; when the answers are in,
// every landing is scored (impact, grinds, wall rides, surface, airtime), the best one wins, a
// narrower second fan may follow, the winner may be bent onto a nearby rail, and the flight of
// the centre of mass to the landing is built for the air states to follow.

#include <cstdint>

#include "physdata/Trajectory.h"
#include "physgrindcollision/GrindData.h"
#include "physgrindcollision/GrindGeometry.h"
#include "physout/PhysOutTuning.h"
#include "physsystems/TrajectoryLaunchInfo.h"
#include "physutility/Predictor.h"
#include "ztmath/Matrix.h"

namespace Vyk {
class Entity;
class SyncLog;
}  // namespace Vyk

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;
class IIsland;

struct TrajectoryData {
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    Vec3 mTrajectoryVelocity{0.0f, 0.0f, 0.0f};
    Vec3 mTrajectoryLandingNormal{0.0f, 0.0f, 0.0f};
    Vec3 mTrajectoryLandingVel{0.0f, 0.0f, 0.0f};
    Vec3 mTrajectoryLandingPos{0.0f, 0.0f, 0.0f};
};

// The selector's tuning: physics_trajectory, the launch values of physics_reckoning, the wall
// values of physics_feet and the deck lengths of physicsdeck. Angles as the vault holds them.
struct TrajectoryTuning {
    TuningCurve<8> mAirtimeScoreGraph;
    TuningCurve<8> mComLandingLiftGraph;
    TuningCurve<8> mGrindProximityGraph;
    TuningCurve<8> mLandingImpactGraph;
    TuningCurve<8> mConeSpreadGraph;
    TuningCurve<4> mWallRideLiftGraph;
    float mWallRideProbeOffset;
    float mWallRideMinDrop;
    float mWallRideMaxDescent;
    float mPredictionTimeSpan;
    float mPredictionMaxError;
    float mConeMinSpeed, mConeMaxSpeed;
    float mWallRideHeightWeight;
    float mVertAlignWeight;
    float mUnrideableSurfaceScore;
    float mNoAlignSurfaceScore;
    float mFirstTrajectoryBonus;
    float mLandingAlongWeight, mLandingAcrossWeight;
    float mGrindBonus;
    float mVerticalJumpScalar;
    float mMinFlightTime;
    float mApexTimeWindow;
    float mSecondPassLandingAngle;  // radians
    float mMaxTrajectoryAdjustSpeed;
    float mLandingNormalBoxHalfSize;
    float mGrindCorrectionScale;
    float mGrindPlaneHeight;
    float mLedgeApproachLimit, mRailApproachLimit;
    float mVerticalApproachLimit;
    float mGrindCaptureDistance, mGrindCaptureExtra;
    float mLedgeCaptureFactors[4];
    float mGrindLandingTilt;
    float mGrindLandingMaxAngle;  // degrees
    float mGrindSearchHalfSize;
    float mMaxGrindBendAngle;     // degrees
    float mSecondPassConeAngleX, mSecondPassConeAngleZ;  // degrees
    // physics_reckoning
    TuningCurve<8> mLaunchVerticalSpeedGraph;
    TuningCurve<8> mLaunchGroundSlopeGraph;
    float mVertGroundMaxNormalY;
    float mVertLaunchMinUpward;
    float mVertLaunchTilt;
    float mVertLaunchBlend;
    float mTrajectoryRadius;
    float mMaxStartDrop;
    int32_t mMinLandingFrames;
    // physics_feet
    float mWallMaxNormalY;
    float mWallGroundMaxDot;
    // physicsdeck
    float mDeckFlatLength, mDeckKickLength;
    // physics_grinds: the rail geometry probes' offset.
    float mGeometryCollisionOffset;
};

const TrajectoryTuning& DefaultTrajectoryTuning();
TrajectoryTuning TrajectoryTuningFromAttributes();  // the vault's values, ours where it has none

class TrajectorySelector {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Mat = zt::math::fpu::Matrix44AffineTemplate<float>;

    static constexpr int kMaxTrajectories = 16;
    static constexpr int kMaxGrindResults = GrindDataQueryResult::kMaxResults;

    struct GrindTrajectoryResults {
        Vec3 mClosestPointOnPrimitive{0.0f, 0.0f, 0.0f};
        Vec3 mCollisionPoint{0.0f, 0.0f, 0.0f};
        Vec3 mGrindDir{0.0f, 0.0f, 0.0f};
        Vec3 mTrajDirInPlaneOfGrind{0.0f, 0.0f, 0.0f};
        float mDistToGrind = 0.0f;
        float mGrindPlanePenetrationTime = 0.0f;
        float mLandingAngle = 0.0f;
        int mGrindPlanePenetrationIndex = 0;
        int mGrindIndex = 0;
        bool mIsValid = false;
    };

    // The predictor every selector posts to; the sim world sets it when it builds the predictor.
    static inline Predictor* sPredictor = nullptr;

    TrajectorySelector(Entity* owner, const ProcessedPhysIn* input);  // tuning from the vault at each launch
    TrajectorySelector(Entity* owner, const ProcessedPhysIn* input, const TrajectoryTuning& tuning);
    ~TrajectorySelector();  // withdraws queries still in flight
    TrajectorySelector(const TrajectorySelector&) = delete;
    TrajectorySelector& operator=(const TrajectorySelector&) = delete;

    void Reset();
    void Launch(const TrajectoryLaunchInfo& info);
    bool Update();

    const PredictionResults* GetTrajectoryResults() const { return mWinningResults; }
    Vec3 GetLandingNormal() const { return mWinningData.mTrajectoryLandingNormal; }
    Vec3 GetSuggestedLandingNormal(const Vec3& fallback = Vec3(0.0f, 1.0f, 0.0f)) const {
        return mSuggestedLandingNormalIsValid ? mSuggestedLandingNormal : fallback;
    }
    Vec3 GetTrajPos(int frame) const;
    Vec3 GetBoardPos(int frame, const Vec3& ignored, const Vec3& offset, const Vec3& ignored2, const Mat& ignored3) const;
    Vec3 GetLocalPosOfCOM(const Mat& m) const;
    int GetClosestTrajectoryIndexToCOM(const Vec3& position, const Mat& ignored, Vec3& offset) const;
    void FillPhysOut(PhysOut* out) const;
    void GetSyncLog(SyncLog& log) const;

    // Views for the states, the grind materials and tests.
    bool IsReady() const { return mReady; }
    bool HasJustChanged() const { return mHasJustChanged; }
    bool IsTargetingGrind() const { return mTargetingGrind; }
    bool IsTargetingWallRide() const { return mTargetingWallRide; }
    bool IsGrindBonusAwarded() const { return mGrindBonusAwarded; }
    bool IsOnVert() const { return mOnVert; }
    bool IsAITrajectoryFollowing() const { return mIsAITrajectoryFollowing; }
    bool IsSuggestedLandingNormalValid() const { return mSuggestedLandingNormalIsValid; }
    bool IsQueryInFlight() const { return mJustStartedQuery; }
    int GetPass() const { return mPass; }
    int GetNumTrajectories() const { return mNumTrajectories; }
    int GetBestTrajectory() const { return mBestTrajectory; }
    float GetScore(int i) const { return mScores[i]; }
    float GetWallRideScore(int i) const { return mWallRideScore[i]; }
    bool IsWallRide(int i) const { return mIsWallRide[i]; }
    const TrajectoryData& GetTrajectoryData(int i) const { return mTrajectoryData[i]; }
    const TrajectoryData& GetWinningData() const { return mWinningData; }
    const PredictionFuture& GetQuery(int i) const { return mPhysicsPredictorQuery[i]; }
    const tTrajectory& GetWinningTrajectoryCOM() const { return mWinningTrajectoryCOM; }
    const GrindPrimitive& GetGrindPrimitive() const { return mGrindPrimitive; }
    const Vec3& GetStartTrajectoryPos() const { return mStartTrajectoryPos; }
    // What the known-air state reads of the chosen flight: the board at launch, the centre of mass
    // in the launch frame and the orientations a targeted rail allows.
    const Vec3& GetStartBoardPos() const { return mStartBoardPos; }
    const Vec3& GetCOMPosLocalSpace() const { return mCOMPosLocalSpace; }
    const PossibleGrindOrientations& GetPossibleGrindOrientations() const { return *mPossibleGrindOrientations; }
    const TrajectoryLaunchInfo& GetLaunchInfo() const { return mLaunchInfo; }
    const TrajectoryTuning& GetTuning() const { return mTuning; }

private:
    friend struct TrajectorySelectorTestAccess;  // tests of the selector's readers set its verdicts
    void AdjustStartingVelOnVerts();
    void InternalLaunch();
    void InitTrajectoryInfo();
    bool AIPathUsable() const;
    void CalculateTrajectoryScores();
    Vec3 CalculateLandingNormal(const PredictionResults& r) const;
    float CalculateGrindScore(PredictionResults& r, const Vec3& landingVel);
    float CalculateGrindProximityScore(const PredictionResults& r) const;
    float CalculateWallRideScore(int i, PredictionResults& r, bool grindNegative);
    float CalculateSurfaceScore(PredictionResults& r) const;
    bool SecondPassRequired();
    void LaunchSecondPass();
    void CalculateCOMTrajectory();
    void AdjustTrajectory(PredictionResults& r, int frames, const Vec3& displacement) const;
    bool AnalyzeAndAdjustTrajectory(PredictionResults& r, const GrindDataQueryResult& q, const Vec3& landingVel);
    void ConsiderGrindPrimitive(const PredictionResults& r, const GrindPrimitive& p, GrindTrajectoryResults& out) const;
    bool FindBestGrind(GrindTrajectoryResults*& out);
    Vec3 GrindLandingNormal(const PredictionResults& r, const Vec3& railDir, const Vec3& up) const;
    IIsland* Island() const;

    PredictionFuture mPhysicsPredictorQuery[kMaxTrajectories];
    const PredictionResults* mWinningResults = nullptr;
    TrajectoryLaunchInfo mLaunchInfo;
    TrajectoryData mTrajectoryData[kMaxTrajectories];
    TrajectoryData mWinningData;
    tTrajectory mWinningTrajectoryCOM;
    Vec3 mInitialOffset{0.0f, 0.0f, 0.0f};
    Vec3 mCOMPosLocalSpace{0.0f, 0.0f, 0.0f};
    Vec3 mAIPath_COMPosLocalSpace{0.0f, 0.0f, 0.0f};
    Vec3 mAIPath_TrajError{0.0f, 0.0f, 0.0f};
    Vec3 mBoardPosLocalSpace{0.0f, 0.0f, 0.0f};
    Vec3 mStartBoardPos{0.0f, 0.0f, 0.0f};
    Vec3 mStartTrajectoryPos{0.0f, 0.0f, 0.0f};
    Vec3 mSuggestedLandingNormal{0.0f, 1.0f, 0.0f};
    GrindPrimitive mGrindPrimitive{};
    GrindTrajectoryResults mGrindTrajResults[kMaxGrindResults];
    GrindDataQueryResult mGrindTestResults{};
    bool mGrindTestResultsValid = false;
    int mNumGrindResults = 0;
    Entity* mOwner;
    const ProcessedPhysIn* mProcessedPhysIn;
    PossibleGrindOrientations* mPossibleGrindOrientations;
    float mScores[kMaxTrajectories] = {};
    float mWallRideScore[kMaxTrajectories] = {};
    float mHighestWallRideCollPos = -1000000.0f;
    int16_t mPass = 0;
    int16_t mNumTrajectories = 0;
    int16_t mBestTrajectory = -1;
    bool mIsWallRide[kMaxTrajectories] = {};
    bool mOnVert = false;
    bool mGrindBonusAwarded = false;
    bool mTargetingGrind = false;
    bool mSuggestedLandingNormalIsValid = false;
    bool mJustStartedQuery = false;
    bool mReady = false;
    bool mIsAITrajectoryFollowing = false;
    bool mHasJustChanged = false;
    bool mTargetingWallRide = false;

    // The winner's prediction, kept apart from the query holders, which a second fan reuses.
    PredictionResults mWinningResultsCopy;
    TrajectoryTuning mTuning;
    bool mTuningFromVault;
};

}  // namespace Vyk::Physics
