#pragma once
// Decides once a step whether the board touches a rail in a way that makes a grind, and which:
// 50-50 (both trucks), 5-0 (one truck), tipslide (nose or tail), boardslide (the middle of the
// deck), or backslash (a tipslide on stepped geometry). It works on the board's touches of the
// rails near it, applies the rules of how the skater arrives and of the rail's shape, and when no
// grind is possible still reports a rail some part of the board touches (the hang primitive).

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "physgrindcollision/GrindCollision.h"
#include "physout/PhysOutTuning.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class Skateboard;

// physics_grinds, as the investigator reads it.
struct GrindInvestigatorTuning {
    TuningCurve<4> mRideUpAcrossGraph;  // factor on the allowed speed across, by approach slope sine
    float mBoardslideReach;             // m from the deck centre along the rail
    float mBoardslideMinCrossing;       // least boardslide crossing measure
    float mGeometryCollisionOffset;     // the touch quads' offset (GrindCollisionTuning), for the backslash step
};
const GrindInvestigatorTuning& DefaultGrindInvestigatorTuning();
// physics_grinds "default" when the vault has it, our defaults for what it lacks.
GrindInvestigatorTuning GrindInvestigatorTuningFromAttributes();

class GrindInvestigator {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    static constexpr int32_t kInvoluntaryExitAvoidFrames = 70;
    static constexpr int32_t kBad5_OAvoidFrames = 30;
    static constexpr int32_t kWeightForwardsGroundFrames = 30;  // more than this many ground steps
    static constexpr float kTruckDeckDistance = 0.13f;
    static constexpr float k5050SidewaysLimit = 0.1f;
    static constexpr float k5050InputLimit = 0.9f;
    static constexpr float kDropInMaxDeckSpeed = 1.45f;

    // How often each touch test ran in the last Update (each at most once).
    struct TouchTestsRun {
        int mTrucks = 0;
        int mTips = 0;
        int mBoard = 0;
    };

    // Tuning from the vault at each Update.
    GrindInvestigator(ProcessedPhysIn* input, Skateboard* skateboard, GrindCollision* collision);
    // Fixed tuning (tools and tests).
    GrindInvestigator(ProcessedPhysIn* input, Skateboard* skateboard, GrindCollision* collision,
                      const GrindInvestigatorTuning& tuning);

    GrindInvestigation Update(bool grindingForbidden);  // after the collision gathered its primitives
    // After the manager measured the rail at the grind point.
    void TweakForGeometry(GrindInvestigation& investigation, float exitTiltAngleDeg, const Vec3& highSideDir);
    void DebugDraw() const {}

    // The steps of the search, on the touches and the primitive list they index.
    GrindInvestigation CheckForLocalGrind(bool grindingForbidden);
    bool CheckFor5050(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& trucks,
                      GrindInvestigation& out) const;
    bool CheckFor5_O(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& trucks,
                     GrindInvestigation& out) const;
    bool CheckForTipslide(const GrindDataQueryResult& nearby, const GrindCollTestResultPair& tips,
                          GrindInvestigation& out) const;
    bool CheckForBoardSlide(const GrindDataQueryResult& nearby, const GrindCollTestResult& board,
                            GrindInvestigation& out) const;
    bool IsEntryAngleAcuteEnough(ePhysicsState target, eGrindEntryType& entryType, const Vec3& railDir,
                                 bool dropInCheck) const;
    bool EntryAngleTest(const Vec3& railDir, float limitDeg) const;
    bool IsWithinDistToDeck(const Vec3& point, float distance) const;
    bool DoesWeightForwardsRuleApply() const { return mGroundFrames > kWeightForwardsGroundFrames; }
    bool Is5_OOrientationOK(const Vec3& railDir) const;
    bool IsTipslideABackslash(const GrindInvestigation& investigation) const;
    Vec3 CalcGrindDir(const GrindPrimitive& primitive) const;  // zero for a primitive of no length

    int32_t GetAvoidGrindFrames() const { return mAvoidGrindFrames; }
    int32_t GetAvoid5_OFrames() const { return mAvoid5_OFrames; }
    int32_t GetGroundFrames() const { return mGroundFrames; }
    int32_t GetGroundToBoardslideTimer() const { return mGroundToBoardslideTimer; }
    int32_t GetNonGroundFrames() const { return mNonGroundFrames; }
    bool GetHangPrimitiveExisted() const { return mHangPrimitiveExisted; }
    const Vec3& GetLastVelocity() const { return mLastVelocity; }
    const TouchTestsRun& GetTouchTestsRun() const { return mTestsRun; }
    Skateboard* GetSkateboard() const { return mSkateboard; }

private:
    // This step's touch tests, each run when first asked for.
    struct StepTouches {
        GrindCollTestResultPair mTrucks;
        GrindCollTestResultPair mTips;
        GrindCollTestResult mBoard;
    };

    GrindInvestigatorTuning Tuning() const;
    void UpdateCounters();
    const GrindCollTestResultPair& Trucks();
    const GrindCollTestResultPair& Tips();
    const GrindCollTestResult& Board();
    bool RideUpTest(const Vec3& railDir, float slopeSine) const;

    ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
    GrindCollision* mCollision;
    int32_t mAvoidGrindFrames = 0;
    int32_t mAvoid5_OFrames = 0;
    int32_t mGroundFrames = 0;
    int32_t mGroundToBoardslideTimer = 0;
    int32_t mNonGroundFrames = 0;
    bool mHangPrimitiveExisted = false;
    Vec3 mLastVelocity{0.0f, 0.0f, 0.0f};

    StepTouches mTouches;
    TouchTestsRun mTestsRun;
    GrindInvestigatorTuning mStepTuning{};  // the tuning of the current Update
    bool mHasFixedTuning = false;
    GrindInvestigatorTuning mFixedTuning{};
};

}  // namespace Vyk::Physics
