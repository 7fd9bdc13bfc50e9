#pragma once
// One skater's grind system. It builds the grind parts (rail collision, materials, investigator,
// balance, engagement, controls, jumper), runs them once a step in a fixed order on one shared
// grind record and publishes the record in the processed input, where the state changer and the
// grind states read it. Around the parts it keeps a score of rapid changes into grind states that
// can forbid grinding for a while, the grind permission, the time spent grinding (the rail's
// friction follows it) and a short gravity relief for riding up into coping.

#include <cstdint>

#include "physdata/GrindRecords.h"
#include "physout/PhysOutTuning.h"
#include "phystypes/PhysicsStates.h"

namespace Vyk::Physics {

struct ProcessedPhysIn;
class PhysOut;
class Skateboard;
class Wipeout;
class PhysicalPlayerStateChanger;
class TrajectorySelector;
class GrindCollision;
class GrindMaterialsManager;
class GrindInvestigator;
class GrindBalance;
class GrindEngagement;
class GrindControls;
class GrindJumper;

// physics_grinds, as the manager reads it.
struct GrindManagerTuning {
    TuningCurve<4> mFrictionVsTimeGraph;        // friction time scalar by seconds in the grind
    TuningCurve<4> mCopingReliefVerticalGraph;  // relief seconds by the vertical velocity
    TuningCurve<4> mCopingReliefAlongGraph;     // factor by the speed along the rail
};
const GrindManagerTuning& DefaultGrindManagerTuning();
// physics_grinds "default" when the vault has it, our defaults for what it lacks.
GrindManagerTuning GrindManagerTuningFromAttributes();

class GrindManager {
public:
    static constexpr int32_t kSlideFlickerScore = 50;  // entering a boardslide, tipslide or backslash
    static constexpr int32_t k5_OFlickerScore = 20;
    static constexpr int32_t kMaxStateFlickerScore = 151;  // above it grinding is forbidden
    static constexpr int32_t kFlickerAvoidGrindFrames = 90;
    static constexpr float kCopingMinVerticalApproach = 0.85f;

    // The parts read their tuning from the vault; the manager's own values are read at each Update.
    GrindManager(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard, Wipeout* wipeout,
                 PhysicalPlayerStateChanger* stateChanger, TrajectorySelector* trajectorySelector);
    // The manager's values fixed (tools and tests).
    GrindManager(ProcessedPhysIn* processedPhysIn, Skateboard* skateboard, Wipeout* wipeout,
                 PhysicalPlayerStateChanger* stateChanger, TrajectorySelector* trajectorySelector,
                 const GrindManagerTuning& tuning);
    ~GrindManager();
    GrindManager(const GrindManager&) = delete;
    GrindManager& operator=(const GrindManager&) = delete;

    void Update();                          // the input phase's grind step
    void FillPhysOut(PhysOut* out) const;   // the jumper's part and the hang primitive

    void MonitorStateFlickering();
    void UpdateGrindPermission();
    void UpdateTimeInGrind();
    void ManageCopingAssistance();

    const GrindInvestigation& GetInvestigation() const { return mInvestigation; }
    GrindCollision* GetCollision() const { return mCollision; }
    GrindMaterialsManager* GetMaterialsManager() const { return mMaterialsManager; }
    GrindInvestigator* GetInvestigator() const { return mInvestigator; }
    GrindBalance* GetBalance() const { return mBalance; }
    GrindEngagement* GetEngagement() const { return mEngagement; }
    GrindControls* GetControls() const { return mControls; }
    GrindJumper* GetGrindJumper() const { return mGrindJumper; }  // the grind states launch through it
    ePhysicsState GetFlickerState() const { return mFlickerState; }
    float GetTimeInGrind() const { return mTimeInGrind; }
    float GetGravityReliefTimer() const { return mGravityReliefTimer; }
    bool IsGrindForbidden() const { return mGrindForbidden; }
    bool IsTooMuchStateFlickering() const { return mTooMuchStateFlickering; }
    int32_t GetStateFlickerScore() const { return mStateFlickerScore; }
    int32_t GetFlickerAvoidGrindFrames() const { return mFlickerAvoidGrindFrames; }

private:
    GrindManagerTuning Tuning() const;

    ProcessedPhysIn* mProcessedPhysIn;
    Skateboard* mSkateboard;
    GrindCollision* mCollision = nullptr;
    GrindMaterialsManager* mMaterialsManager = nullptr;
    GrindInvestigator* mInvestigator = nullptr;
    GrindBalance* mBalance = nullptr;
    GrindEngagement* mEngagement = nullptr;
    GrindControls* mControls = nullptr;
    PhysicalPlayerStateChanger* mStateChanger;
    GrindJumper* mGrindJumper = nullptr;
    GrindInvestigation mInvestigation;
    ePhysicsState mFlickerState = PHYSICS_STATE_INVALID;
    float mTimeInGrind = 0.0f;         // s
    float mGravityReliefTimer = 0.0f;  // s
    bool mGrindForbidden = false;
    bool mTooMuchStateFlickering = false;
    int32_t mStateFlickerScore = 0;
    int32_t mFlickerAvoidGrindFrames = 0;

    GrindManagerTuning mStepTuning{};  // the tuning of the current Update
    bool mHasFixedTuning = false;
    GrindManagerTuning mFixedTuning{};
};

}  // namespace Vyk::Physics
