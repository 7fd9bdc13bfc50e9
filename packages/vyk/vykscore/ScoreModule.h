#pragma once
// Trick scoring of one skater inside the physics step. Made with the skater's record, it reads the
// record's physics sections and the external input each step, decides which collector analyses
// tricks, keeps the score holder, the line timer, the momentum meter and the wipeout scorer up to
// date and fills the record's scoring section. Every part is made once, by the constructor: a
// step allocates nothing.

#include <cstdint>

#include "phystypes/PhysicsStates.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/ScorableID.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {
class PhysOut;
struct PhysOutConditionerExternalInput;
}  // namespace Vyk::Physics

namespace Vyk::Score {

class Nursary;
class AirCollector;
class GrindCollector;
class GroundCollector;
class OtherCollector;
class GlobalMetrics;
class ScoreHolder;
class LineTimer;
class MomentumMeter;
namespace HoM {
class WipeoutScorer;
}

class ScoreModule {
public:
    explicit ScoreModule(Physics::PhysOut* physOut);  // the parts, then Reset
    ~ScoreModule();
    ScoreModule(const ScoreModule&) = delete;
    ScoreModule& operator=(const ScoreModule&) = delete;

    void Update(const Physics::PhysOutConditionerExternalInput& input);  // one physics step
    void Reset();                   // nothing scores until the next ground or grind contact
    float GetActiveMultiplier() const;  // the momentum multiplier while the multiplier applies, else 1
    Physics::PhysOut* GetPhysOut() const { return mPhysOut; }

    // The parts, for the debug views and tests.
    const Nursary* GetCurrentCollector() const { return mCurrentCollector; }
    const AirCollector* GetAirCollector() const { return mAirCollector; }
    const GrindCollector* GetGrindCollector() const { return mGrindCollector; }
    const GroundCollector* GetGroundCollector() const { return mGroundCollector; }
    const OtherCollector* GetOtherCollector() const { return mOtherCollector; }
    const ScoreHolder* GetScoreHolder() const { return mScoreHolder; }
    const LineTimer* GetLineTimer() const { return mLineTimer; }
    const MomentumMeter* GetMomentumMeter() const { return mMomentumMeter; }
    const HoM::WipeoutScorer* GetWipeoutScorer() const { return mWipeoutScorer; }
    Physics::eFilteredPhysicsState GetFilteredPhysState() const { return mFilteredPhysState; }
    uint32_t GetGroundHoldFrames() const { return mNumFramesGroundSequenceMaintainsLine; }
    uint32_t GetGroundHoldLimit() const;  // whole steps in 60 x the ground hold seconds
    bool IsScoringActive() const { return mSkaterHasBeenOnGround; }

private:
    void DigestExternalInput(const Physics::PhysOutConditionerExternalInput& input);
    Physics::eFilteredPhysicsState CalculateFilteredPhysicsState();
    void ManageCurrentCollector();
    void UpdateCurrentCollector();
    void RewardAirSequence();
    void UpdateLineTimer();
    void CheckSequence();
    void CheckLine();
    void FillPhysOut();
    bool InSequence() const;

    Physics::PhysOut* mPhysOut;  // not owned
    Nursary* mCurrentCollector = nullptr;
    AirCollector* mAirCollector = nullptr;
    GrindCollector* mGrindCollector = nullptr;
    GroundCollector* mGroundCollector = nullptr;
    OtherCollector* mOtherCollector = nullptr;
    GlobalMetrics* mGlobalMetrics = nullptr;
    ScoreHolder* mScoreHolder = nullptr;
    LineTimer* mLineTimer = nullptr;
    MomentumMeter* mMomentumMeter = nullptr;
    HoM::WipeoutScorer* mWipeoutScorer = nullptr;
    EScorableID mRawScorableID = eScorableID_INVALID;
    Physics::eFilteredPhysicsState mFilteredPhysState = Physics::FILTERED_PHYSICS_STATE_TELEPORT;
    Attrib::Gen::scoring2_states mScoring2_states;
    Attrib::Gen::scoring2_general mScoring2_general;
    zt::math::fpu::Vector3Template<float> mPositionLastFrame{0.0f, 0.0f, 0.0f};
    uint32_t mNumFramesGroundSequenceMaintainsLine = 0;
    bool mJustEnteredWipeout = false;
    bool mResetSequence = false;
    bool mIsMultiplierActive = false;
    bool mSkaterHasBeenOnGround = false;
};

}  // namespace Vyk::Score
