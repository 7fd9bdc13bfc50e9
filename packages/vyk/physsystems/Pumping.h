#pragma once
// Pumping: rising on the body while the board rolls through a curved transition gains speed.
// Each ground step compares the centre of mass's height over the ground with the last step and
// the way the ground normal turns under the moving board, giving a pump acceleration for the
// board's pump force and crouch (absorption) values for the animation.

#include <cstdint>

#include "physout/PhysOutTuning.h"
#include "scaffold/DebugGraphSignal.h"
#include "ztmath/Vector.h"

namespace Attrib {
class Instance;
}
namespace Vyk {
class SyncLog;
}

namespace Vyk::Physics {

class PhysOut;

struct PumpingTuning {
    float mPumpEffectDamping;            // weight of the new rise in the smoothed rise
    float mMinChangeInCOMBeforePumping;  // m per step of smoothed rise below which nothing pumps
    float mMaxHeightDelta;               // m per step: largest rise counted
    TuningCurve<8> mPumpTimeGraph;       // factor by seconds of continuous rise
    TuningCurve<8> mPumpSpeedGraph;      // factor by deck speed (m/s)
    float mPumpGainSameSign;             // rise and pump potential agree
    float mPumpGainOppositeSign;
    float mPumpMaxDecelerationRate;      // m/s per second
    float mPumpMaxAccelerationRate;      // m/s per second
    float mAngularSpeedDamping;          // weight of the new turn rate
    TuningCurve<8> mGroundNormalMinCrouchGraph;   // by slope fraction
    TuningCurve<8> mGroundNormalAbsorptionGraph;  // by slope fraction
    float mGroundNormalAbsorptionScale;
    TuningCurve<8> mDeckAngleAbsorptionGraph;     // by deck angle / (pi / 2)
    float mDeckAngleAbsorptionScale;
};

const PumpingTuning& DefaultPumpingTuning();
// physics_pumping "default" when the vault has it, our defaults otherwise.
PumpingTuning PumpingTuningFromAttributes();
// An 8-point graph read by key: 8 x values from byte 16 of the record, 8 y values from byte 48.
// A record the collection lacks, or one shorter than those 80 bytes, reads the default data.
TuningCurve<8> KeyedPointGraph8(const Attrib::Instance& instance, uint64_t key);

class Pumping {
public:
    using Vec3 = zt::math::fpu::Vector3Template<float>;

    Pumping();  // tuning from the vault
    explicit Pumping(const PumpingTuning& tuning);

    void Reset();  // on entering and leaving the ground state
    // velocity is not used; deckAngle is the deck's heading difference (radians).
    void Update(const Vec3& pos, const Vec3& velocity, const Vec3& normal, const Vec3& comToDeck, float deckAngle,
                float timeDelta);
    float Calculate(const Vec3& pos, const Vec3& normal, float deckAngle, float timeDelta);  // pump potential
    void FillPhysOut(PhysOut& out) const;
    void GetSyncLog(SyncLog& log) const;

    const PumpingTuning& GetTuning() const { return mTuning; }
    float GetSmoothRawDH() const { return mSmoothRawDH; }
    float GetPumpTime() const { return mPumpTime; }
    float GetPumping() const { return mPumping; }
    float GetPumpAcceleration() const { return mPumpAcceleration; }
    float GetAngularSpeed() const { return mAngularSpeed; }
    float GetAbsorption() const { return mAbsorption; }
    float GetGroundNormalAbsorption() const { return mGroundNormalAbsorption; }
    float GetGroundNormalMinCrouch() const { return mGroundNormalMinCrouch; }
    float GetDeckAngleAbsorption() const { return mDeckAngleAbsorption; }
    bool IsRecordValid() const { return mRecordValid; }
    const util::DebugGraphSignal& GetComDeltaGraph() const { return mComDeltaGraph; }
    const util::DebugGraphSignal& GetPumpPotentialGraph() const { return mPumpPotentialGraph; }

private:
    PumpingTuning mTuning;
    Vec3 mLastPos;
    Vec3 mLastNormal;
    float mSmoothRawDH;
    float mPumpTime;
    float mLastHeight;
    float mPumping;
    float mPumpAcceleration;
    float mAngularSpeed;
    float mAbsorption;
    float mGroundNormalAbsorption;
    float mGroundNormalMinCrouch;
    float mDeckAngleAbsorption;
    float mLastdH;
    bool mRecordValid;
    util::DebugGraphSignal mPumpPotentialGraph;
    util::DebugGraphSignal mComDeltaGraph;
    util::DebugGraphSignal mPumpPotentialSmoothGraph;
    util::DebugGraphSignal mComDeltaSmoothGraph;
};

}  // namespace Vyk::Physics
