#pragma once
// The collectors of what lasts: grinds and slides on rails; powerslides, reverts, the coffin
// ground grab and manuals on the ground. Each kind earns through a timed scorer by distance and
// time held, banked when the trick ends.

#include <cstdint>

#include "vykscore/Nursary.h"
#include "vykscore/TimedArcLengthScorable.h"

namespace Vyk::Score {

class GrindCollector : public Nursary {
public:
    GrindCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder);
    void Update2_TrickAnalysis() override;
    void Reset() override;
    void Enter() override;
    void Exit(bool toScoringState) override;  // a grind cut by a wipeout or teleport is not scored
    bool IsActivitySequenceWorthy(bool) const override { return true; }
    const char* GetCollectorName() const override { return "Grind"; }
    float GetLineDecrimentFraction() const override;
    float GetMomentumDecrimentFraction() const override;
    void FillPhysOut() override;

    Scorable mGrindScorable;
    TimedScorer mGrindTracker;  // the whole rail, banked under the last grind's id
    uint64_t mGrindPathedGuid = ~0ull;
    uint64_t mGrindLocalGuid = ~0ull;

private:
    void EndGrindTrick();
};

enum ePowerslideState : int32_t {
    POWERSLIDE_STATE_NOT_POWERSLIDING = 0,
    POWERSLIDE_STATE_FRONTSIDE = 1,
    POWERSLIDE_STATE_BACKSIDE = 2
};

enum ERevertType : int32_t { eRevertTypeNone = 0, eRevertTypeFS = 1, eRevertTypeBS = 2 };

class GroundCollector : public Nursary {
public:
    GroundCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder);
    void Update2_TrickAnalysis() override;
    void Reset() override;
    void Enter() override;
    void Exit(bool toScoringState) override;
    bool IsActivitySequenceWorthy(bool inSequence) const override;
    const char* GetCollectorName() const override { return "Ground"; }
    float GetLineDecrimentFraction() const override;
    float GetMomentumDecrimentFraction() const override;
    void FillPhysOut() override;

    void SetManualsAreConnectors(bool connectors) { mManualsAreConnectors = connectors; }
    bool IsManualling() const { return mManualTracker.mInState; }
    bool IsWallRiding() const;  // the board's up axis leans past 0.65

    float mTotalTrickScore = 0.0f;  // this step's ground points
    ePowerslideState mPowerslideState = POWERSLIDE_STATE_NOT_POWERSLIDING;
    Scorable mPowerslideScorable;
    Scorable mManualScorable;
    Scorable mGrabScorable;
    Scorable mRevertScorable;
    uint32_t mNumFramesOnGround = 0;
    ERevertType mMostRecentAnimRevertType = eRevertTypeNone;
    bool mReverting = false;
    bool mManualsAreConnectors = false;
    TimedScorer mPowerslideTracker;
    TimedScorer mManualTracker;
    TimedScorer mGrabTracker;

private:
    float UpdatePowerslide();
    float UpdateRevert();
    float UpdateGrab();
    float UpdateManual();
    void EndPowerslide();
    void EndManual();
    bool IsRevertRunning() const { return mRevertScorable.IsValid(); }
    bool IsStoppedByConnectorRule(const TimedScorer& tracker, const Scorable& scorable) const;
};

}  // namespace Vyk::Score
