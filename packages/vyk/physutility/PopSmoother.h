#pragma once
// Hides jumps ("pops") of a tracked value: at a pop the output keeps its own extrapolated motion
// and the gap to the new input decays by the smoothness factor each update.

namespace Vyk::Physics {

template <typename T> class PopSmoother {
public:
    PopSmoother(const T& zero, float smoothness)
        : mError(zero), mCurrentVal(zero), mPreviousVal(zero), mZero(zero), mSmoothness(smoothness) {}

    void Reset(const T& value) {
        mError = mZero;
        mCurrentVal = value;
        mPreviousVal = value;
    }
    T Update(const T& value, bool pop) {
        if (pop) mError = (mCurrentVal + (mCurrentVal - mPreviousVal)) - value;
        mError = mError * mSmoothness;
        const T result = value + mError;
        mPreviousVal = mCurrentVal;
        mCurrentVal = result;
        return result;
    }

    T mError;
    T mCurrentVal;
    T mPreviousVal;
    T mZero;
    float mSmoothness;  // factor by which the hidden error shrinks per update
};

}  // namespace Vyk::Physics
