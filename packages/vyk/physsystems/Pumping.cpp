#include "physsystems/Pumping.h"

#include <algorithm>
#include <cmath>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/LoadData.h"
#include "physout/PhysOut.h"
#include "physsystems/PhysSystemsTuning.h"
#include "scaffold/SyncLog.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykmath/GameMath.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using Vec3 = Pumping::Vec3;

namespace {

constexpr float kQuarterTurn = 1.57079632679489661923f;
constexpr uint32_t kKeyedGraphSize = 80;  // 16 bytes of head, 8 x values, 8 y values
constexpr int kGraphSize = 200;

// Our values (docs/physics-tuning.md gives the reasons; the demo vault carries the same).
constexpr PumpingTuning kPumping{
    .mPumpEffectDamping = 0.3f,
    .mMinChangeInCOMBeforePumping = 0.001f,
    .mMaxHeightDelta = 0.02f,
    .mPumpTimeGraph = TuningLine8(0.0f, 0.7f, 1.0f, 0.3f),
    .mPumpSpeedGraph = TuningLine8(0.0f, 10.0f, 0.5f, 1.0f),
    .mPumpGainSameSign = 2.0f,
    .mPumpGainOppositeSign = 0.5f,
    .mPumpMaxDecelerationRate = 2.0f,
    .mPumpMaxAccelerationRate = 4.0f,
    .mAngularSpeedDamping = 0.3f,
    .mGroundNormalMinCrouchGraph = TuningLine8(0.0f, 1.0f, 0.0f, 0.5f),
    .mGroundNormalAbsorptionGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f),
    .mGroundNormalAbsorptionScale = 0.5f,
    .mDeckAngleAbsorptionGraph = TuningLine8(0.0f, 1.0f, 0.0f, 1.0f),
    .mDeckAngleAbsorptionScale = 0.3f,
};

}  // namespace

const PumpingTuning& DefaultPumpingTuning() { return kPumping; }

TuningCurve<8> KeyedPointGraph8(const Attrib::Instance& instance, uint64_t key) {
    const void* record = instance.GetAttributePointer(key, 0);
    const Attrib::Collection* collection = instance.GetCollectionPtr();
    const Attrib::Definition* definition =
        collection && collection->GetClassPtr() ? collection->GetClassPtr()->GetDefinition(key) : nullptr;
    if (!record || !definition || uint32_t(definition->mSize) < kKeyedGraphSize)
        record = Attrib::DefaultDataArea(kKeyedGraphSize);
    const auto* bytes = static_cast<const uint8_t*>(record);
    TuningCurve<8> c{};
    for (int i = 0; i < 8; ++i) {
        c.mX[i] = *reinterpret_cast<const be<float>*>(bytes + 16 + 4 * i);
        c.mY[i] = *reinterpret_cast<const be<float>*>(bytes + 48 + 4 * i);
    }
    return c;
}

PumpingTuning PumpingTuningFromAttributes() {
    using Keys = Attrib::Gen::physics_pumping::Keys;
    const Attrib::Gen::physics_pumping a(kDefaultTuningCollectionKey, 0);
    if (!a.GetCollectionPtr()) return kPumping;
    return {
        .mPumpEffectDamping = a.kPumpEffectDamping(),
        .mMinChangeInCOMBeforePumping = a.kMinChangeInCOMBeforePumping(),
        .mMaxHeightDelta = a.kMaxHeightDelta(),
        .mPumpTimeGraph = KeyedPointGraph8(a, Keys::PumpTimeGraph),
        .mPumpSpeedGraph = KeyedPointGraph8(a, Keys::PumpSpeedGraph),
        .mPumpGainSameSign = a.PumpGainSameSign(),
        .mPumpGainOppositeSign = a.PumpGainOppositeSign(),
        .mPumpMaxDecelerationRate = a.PumpMaxDecelerationRate(),
        .mPumpMaxAccelerationRate = a.PumpMaxAccelerationRate(),
        .mAngularSpeedDamping = a.kAngularSpeedDamping(),
        .mGroundNormalMinCrouchGraph = TuningCurveOf<8>(a.GroundNormalMinCrouchGraph()),
        .mGroundNormalAbsorptionGraph = TuningCurveOf<8>(a.GroundNormalAbsorptionGraph()),
        .mGroundNormalAbsorptionScale = a.GroundNormalAbsorptionScale(),
        .mDeckAngleAbsorptionGraph = TuningCurveOf<8>(a.DeckAngleAbsorptionGraph()),
        .mDeckAngleAbsorptionScale = a.DeckAngleAbsorptionScale(),
    };
}

Pumping::Pumping() : Pumping(PumpingTuningFromAttributes()) {}

Pumping::Pumping(const PumpingTuning& tuning)
    : mTuning(tuning), mPumpPotentialGraph(500, 200, kGraphSize, kGraphSize, 1),
      mComDeltaGraph(700, 200, kGraphSize, kGraphSize, 1), mPumpPotentialSmoothGraph(500, 450, kGraphSize, kGraphSize, 1),
      mComDeltaSmoothGraph(700, 450, kGraphSize, kGraphSize, 1) {
    Reset();
}

void Pumping::Reset() {
    mLastPos = mLastNormal = Vec3(0.0f, 0.0f, 0.0f);
    mSmoothRawDH = mPumpTime = mLastHeight = mPumping = mPumpAcceleration = mAngularSpeed = 0.0f;
    mAbsorption = mGroundNormalAbsorption = mGroundNormalMinCrouch = mDeckAngleAbsorption = mLastdH = 0.0f;
    mRecordValid = false;
}

void Pumping::Update(const Vec3& pos, const Vec3& /*velocity*/, const Vec3& normal, const Vec3& comToDeck,
                     float deckAngle, float timeDelta) {
    const PumpingTuning& t = mTuning;
    mPumpAcceleration = 0.0f;
    const float height = fpu::Dot(comToDeck, normal);
    if (mRecordValid) {
        // Only a rise pumps; a sinking centre of mass lets the smoothed rise decay.
        const float dHRaw = height - mLastHeight;
        mSmoothRawDH = t.mPumpEffectDamping * std::max(dHRaw, 0.0f) + (1.0f - t.mPumpEffectDamping) * mSmoothRawDH;
        float dH = mSmoothRawDH < t.mMinChangeInCOMBeforePumping ? 0.0f : mSmoothRawDH;
        mPumpTime = dH > 0.0f ? mPumpTime + timeDelta : 0.0f;
        if (std::fabs(dH) > t.mMaxHeightDelta) dH = std::copysign(t.mMaxHeightDelta, dH);
        const float scalar = dH * t.mPumpTimeGraph.Evaluate(mPumpTime);

        const float plotRange = 2.0f * t.mMaxHeightDelta;
        mComDeltaGraph.Update(0.5f + 0.5f * TuningRatio(dHRaw, plotRange, "kMaxHeightDelta"));
        mComDeltaSmoothGraph.Update(0.5f + 0.5f * TuningRatio(scalar, plotRange, "kMaxHeightDelta"));

        mPumping = Calculate(pos, normal, deckAngle, timeDelta);
        const float gain = scalar * mPumping > 0.0f ? t.mPumpGainSameSign : t.mPumpGainOppositeSign;
        mPumpAcceleration = std::clamp(gain * scalar * mPumping, -t.mPumpMaxDecelerationRate * timeDelta,
                                       t.mPumpMaxAccelerationRate * timeDelta);
    }
    mLastPos = pos;
    mLastNormal = normal;
    mLastHeight = height;
    mRecordValid = true;
}

float Pumping::Calculate(const Vec3& pos, const Vec3& normal, float deckAngle, float timeDelta) {
    const PumpingTuning& t = mTuning;
    const Vec3 delta = pos - mLastPos;
    const float perSecond = timeDelta > 0.0f ? 1.0f / timeDelta : 0.0f;
    const float tangentialSpeed = fpu::Magnitude(delta) * perSecond;
    const float velScalar = t.mPumpSpeedGraph.Evaluate(tangentialSpeed);

    // How fast the ground turns about the axis across the direction of travel.
    const Vec3 angularVel = fpu::Cross(mLastNormal, normal) * perSecond;
    const Vec3 axis = Math::NormalizeSafe(fpu::Cross(delta, normal));
    const float angularSpeed = fpu::Dot(angularVel, axis);
    mAngularSpeed = t.mAngularSpeedDamping * angularSpeed + (1.0f - t.mAngularSpeedDamping) * mAngularSpeed;
    mPumpPotentialGraph.Update(0.15f * mAngularSpeed + 0.5f);

    mAbsorption = -mAngularSpeed * tangentialSpeed;

    const float slope = std::clamp(std::acos(std::clamp(mLastNormal.y, 0.0f, 1.0f)) / kQuarterTurn, 0.0f, 1.0f);
    mGroundNormalAbsorption = t.mGroundNormalAbsorptionScale * t.mGroundNormalAbsorptionGraph.Evaluate(slope);
    mGroundNormalMinCrouch = t.mGroundNormalMinCrouchGraph.Evaluate(slope);

    mDeckAngleAbsorption = t.mDeckAngleAbsorptionGraph.Evaluate(deckAngle / kQuarterTurn);
    const float deck = mDeckAngleAbsorption * t.mDeckAngleAbsorptionScale;
    if (deck * deck > mGroundNormalAbsorption * mGroundNormalAbsorption) mGroundNormalAbsorption = deck;

    mPumpPotentialSmoothGraph.Update(0.15f * mAngularSpeed + 0.5f);
    return velScalar * mAngularSpeed;
}

void Pumping::FillPhysOut(PhysOut& out) const {
    out.mSkeleton->mPumpingCompression = 0.0f;
    out.mSkeleton->mAbsorptionCompression = mAbsorption;
    out.mSkeleton->mGroundNormalCompression = mGroundNormalAbsorption;
    out.mSkeleton->mGroundNormalMinCrouch = mGroundNormalMinCrouch;
    out.mSkeleton->mDeckAngleCompression = mDeckAngleAbsorption;
    out.mGround->mPumpingAcceleration = mPumpAcceleration;
}

void Pumping::GetSyncLog(SyncLog& log) const {
    AddVectorToSyncLog(log, mLastPos);
    AddVectorToSyncLog(log, mLastNormal);
    DoCRC(log, uint32_t(mRecordValid ? 1 : 0));
    DoCRC(log, mPumping);
    DoCRC(log, mPumpAcceleration);
    DoCRC(log, mAngularSpeed);
    DoCRC(log, mAbsorption);
}

}  // namespace Vyk::Physics
