#pragma once
// The PID filter that smooths a scalar or a vector signal towards a target. The same smoothing
// factor k (mIntegralVal) feeds the integral and the derivative input; the vector form filters
// each component with the same scalar gains.

#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct PhysicsControllerData {
    float mPVal = 0.0f;         // proportional gain
    float mIVal = 0.0f;         // integral gain
    float mDVal = 0.0f;         // derivative gain
    float mIntegralVal = 0.0f;  // smoothing factor k, 0 to 1
};

template <typename T> class PIDFilter {
public:
    PIDFilter(const PhysicsControllerData& data, const T& value)
        : mControlData(data), mVal(value), mLastTarget(value), mIntegral(Zero()), mDerivative(Zero()),
          mDerivativeInput(Zero()) {}

    void SetControlData(const PhysicsControllerData& data) { mControlData = data; }
    // The last target and the derivative input stay: the next update's derivative term still sees them.
    void Reset(const T& value) {
        mVal = value;
        mIntegral = Zero();
        mDerivative = Zero();
    }
    T Update(const T& target) {
        const float k = mControlData.mIntegralVal;
        const T error = target - mVal;
        mIntegral = (1.0f - k) * mIntegral + k * error;
        mDerivativeInput = (1.0f - k) * mDerivativeInput + k * (target - mLastTarget);
        const T next = mVal + mControlData.mPVal * error + mControlData.mIVal * mIntegral +
                       mControlData.mDVal * (mDerivativeInput - mDerivative);
        mDerivative = next - mVal;
        mVal = next;
        mLastTarget = target;
        return next;
    }
    const T& GetValue() const { return mVal; }
    const PhysicsControllerData& GetControlData() const { return mControlData; }

    PhysicsControllerData mControlData;
    T mVal;
    T mLastTarget;
    T mIntegral;
    T mDerivative;
    T mDerivativeInput;

private:
    static T Zero() { return T{} * 0.0f; }
};

using PIDFilterFloat = PIDFilter<float>;
using PIDFilterVector = PIDFilter<zt::math::fpu::Vector3Template<float>>;

}  // namespace Vyk::Physics
