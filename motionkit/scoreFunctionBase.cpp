#include "motionkit/scoreFunctionBase.h"

#include <cmath>

#include "motionkit/kitMath.h"

namespace lm {

void fancyGaussianScore::reset() {
    lastIndex = kNoIndex;
    history[0] = lmAccState{0.0f, 0.0f, 0.0f};
    history[1] = lmAccState{0.0f, 0.0f, 0.0f};
    trend[0] = trend[1] = trend[2] = 0.0f;
}

void fancyGaussianScore::motionLeftColumnZ(const motionElement& sample, uint32_t index, float* out) {
    out[0] = out[1] = out[2] = 0.0f;
    if (index >= lookbackStepSize) {
        const float e[3] = {sample.accX, sample.accY, sample.accZ};
        const float h0[3] = {history[0].accX, history[0].accY, history[0].accZ};
        const float h1[3] = {history[1].accX, history[1].accY, history[1].accZ};
        for (int a = 0; a < 3; ++a) {
            // The sample against the mean of the two before it.
            const float r = e[a] - inverseStepSize * (h0[a] + h1[a]);
            if (r > delta) out[a] = 0.5f;
            else if (r < -delta) out[a] = -0.5f;
        }
    }
    if (index != lastIndex) {
        history[1] = history[0];
        history[0] = sample;
        lastIndex = index;
    }
}

void fancyGaussianScore::updateInputTrend(const motionElement& sample, uint32_t index) {
    if (index != lastIndex) motionLeftColumnZ(sample, index, trend);
}

float fancyGaussianScore::localDistance(const motionElement& y, const motionElement& e, const float* z,
                                        const float* Z) {
    const float ux = z[0] - Z[0];
    const float uy = z[1] - Z[1];
    const float uz = z[2] - Z[2];
    float d = (weightFactor + std::fabs(ux)) * std::fabs(y.accX - e.accX);
    d += (weightFactor + std::fabs(uy)) * std::fabs(y.accY - e.accY);
    d += (weightFactor + std::fabs(uz)) * std::fabs(y.accZ - e.accZ);
    return d + std::fabs(ux - uy) + std::fabs(ux - uz) + std::fabs(uy - uz);
}

float scoreByValue::localDistance(const motionElement& y, const motionElement& e) {
    const float dx = y.accX - e.accX;
    const float dy = y.accY - e.accY;
    const float dz = y.accZ - e.accZ;
    return kitSqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace lm
