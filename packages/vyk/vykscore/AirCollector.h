#pragma once
// Scoring in the air: the tricks of one air (flips, grabs, variants, re-tweaked grabs) and its
// metrics (distance, height, spin, flips, passing over vehicles and pedestrians). The finished
// air goes to the score holder, which pays it when the landing is known.

#include <cstdint>

#include "vykscore/Nursary.h"

namespace Vyk::Score {

enum ERotationType : int32_t { eRotationTypeYaw = 0, eRotationTypeRoll = 1, eRotationTypePitch = 2 };

// Follows one rotation of a frame from step to step about the frame's own axis.
class RotationTracker {
public:
    static constexpr float kDegreesPerRadian = 57.29578f;

    explicit RotationTracker(ERotationType type) : mRotationType(type) {}
    void Reset(const Physics::Affine& matrix);
    void Update(const Physics::Affine& matrix);  // adds this step's turn, wrapped into -pi..pi
    float CalculateRotation(const Physics::Affine& matrix) const;
    float GetAngleInDegrees() const { return mAccumulatedAngleRadians * kDegreesPerRadian; }

    Physics::Affine mLastFrameMatrix = Physics::IdentityAffine();
    float mAccumulatedAngleRadians = 0.0f;
    ERotationType mRotationType;
};

// Whole `unit`s in |angle| + slack, with the angle's sign (saturating).
int32_t RoundAngle(float angleDegrees, float slackDegrees, float unitDegrees);

class AirCollector : public Nursary {
public:
    AirCollector(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder);
    void Update2_TrickAnalysis() override;
    void Reset() override;
    void Enter() override;
    void Exit(bool toScoringState) override;  // into another scoring state the metrics are banked
    bool IsActivitySequenceWorthy(bool inSequence) const override;
    const char* GetCollectorName() const override { return "Air"; }
    float GetLineDecrimentFraction() const override { return mScoring2_states.AirLineDrainFraction(); }
    float GetMomentumDecrimentFraction() const override { return mScoring2_states.AirMomentumDrainFraction(); }
    void FillPhysOut() override;

    float GetCombinedSpinDegrees() const;

    Physics::Vec3 mTakeoffDeckPos{0.0f, 0.0f, 0.0f};
    Physics::Vec3 mTakeoffNormal{0.0f, 1.0f, 0.0f};
    Scorable mFirstScorable;
    Scorable mAirScorable;
    float mTakeoffAltitude = 0.0f;
    float mHighestAltitude = 0.0f;
    float mMetric_HorizontalDistance = 0.0f;
    float mMetric_HeightToPeak = 0.0f;
    float mMetric_TotalHeightGain = 0.0f;
    float mTotalTrickPoints = 0.0f;
    float mAirGrabTime = 0.0f;
    RotationTracker mPlayerSpinTracker{eRotationTypeYaw};
    RotationTracker mBoardSpinTracker{eRotationTypeYaw};
    uint32_t mTrickCount = 0;
    uint32_t mTweakedGrabSequenceCount = 0;
    int32_t mMetric_PlayerSpin180Count = 0;
    int32_t mMetric_NumPlayerFlips = 0;
    int32_t mAirFrames = 0;
    float mHorizontalDistancePoints = 0.0f;
    float mHeightToPeakPoints = 0.0f;
    float mTotalHeightGainPoints = 0.0f;
    float mPlayerSpinPoints = 0.0f;
    float mPlayerFlipPoints = 0.0f;
    float mInAirPointScalar = 1.0f;
    float mBankedSpinValueInDegrees = 0.0f;
    bool mStartedSwitched = false;
    bool mStartedFakie = false;
    bool mStartedFromStationary = false;
    bool mStartedFromManual = false;
    bool mStartedFromGrind = false;
    bool mTweakOccuredInAir = false;
    bool mGrabOccuredInAir = false;
    bool mIsAccumulatingBothBoardAndPlayerSpin = true;
    bool mStartedOnVehicle = false;
    bool mStartedOnPedestrian = false;
    bool mHasBeenOverVehicle = false;
    bool mHasBeenOverPedestrian = false;

private:
    float UpdateMetrics();
    float UpdateTrajectory();
    float UpdateSpin();
    float UpdateFlip();
    float UpdateTricks();
    void StartNewTrick(EScorableID id, uint32_t tick, float extraMinTime);
    void EndCurrentTrick();
    void ConvertToTrick(EScorableID id);
    void UpdateFirstScorable();
    void AddTrickScore(float points);
    const Physics::Affine& SkeletonRoot() const;
    const Physics::Affine& BoardTransform() const;
    Physics::Vec3 DeckPosition() const;
    float TimeStep() const;
};

}  // namespace Vyk::Score
