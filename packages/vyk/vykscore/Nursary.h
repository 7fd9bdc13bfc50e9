#pragma once
// What every collector shares: the animation layer's trick report turned into scorable ids each
// step, scorables started with the line's repeat penalty, and the operations the score module
// drives. A collector scores while scoring is in one physics state (air, grind, ground, other).

#include <cstdint>

#include "physout/PhysOut.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/ScoringRecords.h"
#include "ztcore/FastString.h"

namespace Vyk::Score {

class GlobalMetrics;
class ScoreHolder;

struct AnimAnalysis {
    void Reset() {
        mRawScorableID = eScorableID_INVALID;
        mFilteredScorableID = eScorableID_INVALID;
        mAnimTrickData.Reset();
    }

    EScorableID mRawScorableID = eScorableID_INVALID;
    EScorableID mFilteredScorableID = eScorableID_INVALID;  // raw, when the trick database knows it
    Physics::AnimOutTrickData mAnimTrickData;
};

class Nursary {
public:
    Nursary(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder);
    virtual ~Nursary() = default;
    Nursary(const Nursary&) = delete;
    Nursary& operator=(const Nursary&) = delete;

    virtual void Update2_TrickAnalysis() = 0;
    virtual void Reset();  // the analysis: ids -1, bits cleared
    virtual void Enter();
    virtual void Exit(bool toScoringState);
    virtual bool IsActivitySequenceWorthy(bool inSequence) const = 0;
    virtual const char* GetCollectorName() const = 0;
    virtual float GetLineDecrimentFraction() const = 0;
    virtual float GetMomentumDecrimentFraction() const = 0;
    virtual void FillPhysOut();

    void Update1_Common() { ProcessAnimData(); }
    void ProcessAnimData();
    void ResetSequence() {
        Exit(true);
        Enter();
    }
    void StartScorable(const char* name, EScorableID id, float pointScalar, Scorable& scorable, uint32_t tick,
                       float extraMinTime);
    void StartScorable(const Util::FastString<36>& name, EScorableID id, float pointScalar, Scorable& scorable,
                       uint32_t tick, float extraMinTime);

    Physics::PhysOut* mPhysOut;
    const GlobalMetrics* mGlobalMetrics;
    ScoreHolder* mScoreHolder;
    Attrib::Gen::scoring2_states mScoring2_states;
    Attrib::Gen::scoring2_general mScoring2_general;
    AnimAnalysis mAnimAnalysis;

protected:
    uint32_t CurrentTick() const;
    Physics::PhysOut_Scoring2* Out() const { return mPhysOut ? mPhysOut->mScoring2 : nullptr; }
    const Physics::AnimOutTrickData::AnimTrickBits& Bits() const { return mAnimAnalysis.mAnimTrickData.mAnimTrickBits; }
};

// Every state that does not score: wipeout, teleport, scoring not yet active.
class OtherCollector : public Nursary {
public:
    using Nursary::Nursary;
    void Update2_TrickAnalysis() override {}
    bool IsActivitySequenceWorthy(bool) const override { return false; }
    const char* GetCollectorName() const override { return "Other"; }
    float GetLineDecrimentFraction() const override { return 1.0f; }
    float GetMomentumDecrimentFraction() const override { return 1.0f; }
    void FillPhysOut() override;
};

}  // namespace Vyk::Score
