#pragma once
// The two meters of a skater's line. The line timer holds points that drain over time: while it
// holds any, finished sequences add to the line. The momentum meter is stoked by each finished
// sequence and sets the score multiplier from three tiers. Both drain at their tuning's rate
// times a fraction the current collector gives.

#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk::Score {

// The collection every scorer part reads its tuning from.
inline constexpr uint64_t kScoringTuningCollectionKey = Attrib::Gen::kDefaultCollectionKey;

class ScoringMeter {
public:
    explicit ScoringMeter(Physics::PhysOut* physOut);
    virtual ~ScoringMeter() = default;
    virtual void Reset();
    virtual float GetPointsPerSecond() const = 0;
    virtual float GetMaxPoints() const = 0;

    // Drains fraction x step x rate; true when `hold` kept the meter just above one point.
    bool Decriment(float fraction, bool hold);
    void StokeWithPoints(float points);  // up to the maximum
    float GetSecondsRemaining() const;   // 0 when the rate is not a positive finite number
    float GetPoints() const { return mPoints; }
    bool JustReachedZero() const { return mJustReachedZero; }

protected:
    Attrib::Gen::scoring2_general mScoring2_general;
    Physics::PhysOut* mPhysOut;
    float mPoints = 0.0f;
    bool mJustReachedZero = false;
};

class LineTimer : public ScoringMeter {
public:
    explicit LineTimer(Physics::PhysOut* physOut) : ScoringMeter(physOut) {}
    float GetPointsPerSecond() const override;
    float GetMaxPoints() const override;
};

class MomentumMeter : public ScoringMeter {
public:
    explicit MomentumMeter(Physics::PhysOut* physOut);
    void Reset() override;
    float GetPointsPerSecond() const override;
    float GetMaxPoints() const override;

    void EndSequence(float points);  // stoke, then the tier's multiplier
    void EndLine() { mMultiplier = 1.0f; }
    float GetMultiplier() const { return mMultiplier; }

private:
    float mMultiplier = 1.0f;
};

}  // namespace Vyk::Score
