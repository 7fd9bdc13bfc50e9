#pragma once
// A second-order follower: the value accelerates toward its target within an acceleration and a
// speed limit, and a smoothing factor (0 follows that motion, 1 freezes the value) holds it back.
// Near the target (inside the umbra) the "max" limits and smoothing apply, beyond the penumbra the
// "min" ones, with a straight blend between. One algorithm over three kinds of value: scalars,
// angles (every difference and sum wrapped to [-pi, pi)) and vectors.

#include "vykmath/GameMath.h"
#include "ztmath/Vector.h"

namespace Duvi {

namespace detail {

template <typename V> struct TrackerOps;

template <> struct TrackerOps<float> {
    static float Difference(float to, float from) { return to - from; }
    static float Advance(float p, float r) { return p + r; }
    static float Dot(float a, float b) { return a * b; }
    static float Length(float r) { return r < 0.0f ? -r : r; }
};

template <> struct TrackerOps<Math::Angle> {
    static float Difference(Math::Angle to, Math::Angle from) { return Math::Angle::Normalize(to.mAngle - from.mAngle); }
    static Math::Angle Advance(Math::Angle p, float r) { return Math::Angle{Math::Angle::Normalize(p.mAngle + r)}; }
    static float Dot(float a, float b) { return a * b; }
    static float Length(float r) { return r < 0.0f ? -r : r; }
};

template <> struct TrackerOps<zt::math::fpu::Vector3Template<float>> {
    using V = zt::math::fpu::Vector3Template<float>;
    static V Difference(const V& to, const V& from) { return to - from; }
    static V Advance(const V& p, const V& r) { return p + r; }
    static float Dot(const V& a, const V& b) { return zt::math::fpu::Dot(a, b); }
    static float Length(const V& r) { return zt::math::fpu::Magnitude(r); }
};

}  // namespace detail

template <typename V, typename VArg, typename R, typename RArg> class Tracker {
public:
    using Ops = detail::TrackerOps<V>;

    struct Input {
        V mPosition;
    };
    struct Output {
        V mPosition;
        R mVelocity;
        R mAcceleration;
        float mAccelerationClamp;  // as used in the last update
        float mSmoothing;
    };
    // Owners set every value before the first update.
    struct Parameters {
        float mUpdateTime;  // nominal step; informational
        float mUmbra, mPenumbra;
        float mSpeedClamp;
        float mAccelerationClampMin, mAccelerationClampMax;
        float mSmoothingMin, mSmoothingMax;
        bool mOvershootZeroesVelocity;
    };

    Tracker(float updateTime, VArg position, RArg velocity)
        : mInput{position}, mOutput{position, velocity, velocity, 0.0f, 0.0f} {
        mParameters.mUpdateTime = updateTime;
        mParameters.mOvershootZeroesVelocity = true;
    }

    // A step of no time keeps the output (its rates would divide by it).
    void Update(float dt, VArg target) {
        mInput.mPosition = target;
        if (!(dt > 0.0f)) return;
        Output& o = mOutput;
        const R d = Ops::Difference(target, o.mPosition);
        if (mParameters.mOvershootZeroesVelocity && Ops::Dot(d, o.mVelocity) < 0.0f) o.mVelocity = o.mVelocity * 0.0f;
        R a = (d * (1.0f / dt) - o.mVelocity) * (1.0f / dt);
        const float f = EvaluatePenumbra(Ops::Length(d), mParameters.mUmbra, mParameters.mPenumbra);
        if (Ops::Dot(a, d) > 0.0f) {
            o.mAccelerationClamp = Blend(mParameters.mAccelerationClampMin, mParameters.mAccelerationClampMax, f);
            a = ClampMagnitude(a, o.mAccelerationClamp);
        }
        o.mAcceleration = a;
        o.mVelocity = ClampMagnitude(o.mVelocity + a * dt, mParameters.mSpeedClamp);
        o.mSmoothing = Blend(mParameters.mSmoothingMin, mParameters.mSmoothingMax, f);
        o.mPosition = Ops::Advance(o.mPosition, o.mVelocity * (dt * (1.0f - o.mSmoothing)));
    }

    static R ClampMagnitude(const R& value, float limit) {
        const float length = Ops::Length(value);
        return length > limit ? value * (limit / length) : value;
    }
    // 1 inside the umbra, 0 beyond the penumbra, straight between.
    static float EvaluatePenumbra(float distance, float umbra, float penumbra) {
        if (distance < umbra) return 1.0f;
        if (distance < penumbra) return 1.0f - (distance - umbra) / (penumbra - umbra);
        return 0.0f;
    }
    void SetInitialTrackerValues(VArg position, RArg velocity, RArg acceleration) {
        mOutput.mPosition = position;
        mOutput.mVelocity = velocity;
        mOutput.mAcceleration = acceleration;
    }

    Input mInput;
    Output mOutput;
    Parameters mParameters;

private:
    // Equal limits ignore the penumbra factor.
    static float Blend(float min, float max, float f) { return min == max ? max : min + (max - min) * f; }
};

using ScalarTracker = Tracker<float, float, float, float>;
using AngleTracker = Tracker<Math::Angle, Math::Angle, float, float>;
using Vector3Tracker = Tracker<zt::math::fpu::Vector3Template<float>, const zt::math::fpu::Vector3Template<float>&,
                               zt::math::fpu::Vector3Template<float>, const zt::math::fpu::Vector3Template<float>&>;

}  // namespace Duvi
