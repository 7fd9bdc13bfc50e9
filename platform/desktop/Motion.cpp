#include "platform/desktop/Motion.h"

#include <algorithm>

namespace platform::desktop {

void ControllerToRemote(const float ms2[3], float g[3]) {
    g[0] = ms2[0] / kStandardGravity;
    g[1] = -ms2[2] / kStandardGravity;
    g[2] = ms2[1] / kStandardGravity;
}

// The value at `t`, which lies between the two newest samples: the parabola through the three
// newest where there are three (a straight line's error at 125 Hz is near 0.05 g in a flick's
// trough), else the line through the two.
void MotionResampler::Value(uint64_t t, float out[3]) const {
    const Sample& b = mSamples[mCount - 1];
    if (mCount == 1) {
        std::copy(b.v, b.v + 3, out);
        return;
    }
    const Sample& a = mSamples[mCount - 2];
    const double x = double(t), xa = double(a.t), xb = double(b.t);
    if (mCount == 2) {
        const double u = (x - xa) / (xb - xa);
        for (int i = 0; i < 3; ++i) out[i] = float(a.v[i] + (b.v[i] - a.v[i]) * u);
        return;
    }
    const Sample& p = mSamples[0];
    const double xp = double(p.t);
    const double wp = (x - xa) * (x - xb) / ((xp - xa) * (xp - xb));
    const double wa = (x - xp) * (x - xb) / ((xa - xp) * (xa - xb));
    const double wb = (x - xp) * (x - xa) / ((xb - xp) * (xb - xa));
    for (int i = 0; i < 3; ++i) out[i] = float(wp * p.v[i] + wa * a.v[i] + wb * b.v[i]);
}

std::vector<float> MotionResampler::Add(uint64_t stampUs, float x, float y, float z) {
    if (mCount > 0 && stampUs <= mSamples[mCount - 1].t) return {};
    if (mCount > 0 && stampUs - mSamples[mCount - 1].t > kGapUs) mCount = 0;
    if (mCount == 3) {
        mSamples[0] = mSamples[1];
        mSamples[1] = mSamples[2];
        mCount = 2;
    }
    mSamples[mCount++] = {stampUs, {x, y, z}};
    if (mCount == 1) mNext = stampUs;
    std::vector<float> out;
    for (; mNext <= stampUs; mNext += kReportUs) {
        float v[3];
        Value(mNext, v);
        for (float c : v) out.push_back(std::clamp(c, -kLimitG, kLimitG));
    }
    if (out.size() > kMaxDue * 3) out.erase(out.begin(), out.end() - std::ptrdiff_t(kMaxDue * 3));
    return out;
}

}  // namespace platform::desktop
