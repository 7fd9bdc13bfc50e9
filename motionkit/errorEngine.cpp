#include "motionkit/errorEngine.h"

#include <cmath>

namespace lm {

errorEngine::errorEngine() { reset(); }

void errorEngine::reset() {
    lastIndex = -1;
    average = {-1.0f, -1.0f, -1.0f};
    count = 0;
    resetState();
}

void errorEngine::resetState() {
    for (int axis = 0; axis < 3; ++axis) {
        runDeviation[axis] = 0.0f;
        runSum[axis] = 0.0f;
    }
    runLength = 0;
    reference = average;
}

bool errorEngine::write(const lmAccState& sample, bool flush) { return write(sample, count, flush); }

bool errorEngine::write(const lmAccState& sample, int32_t, bool flush) {
    if (count == 0) reference = sample;
    if (flush) {
        // A short last run is dropped.
        if (runLength <= 8) return false;
        lastIndex = count - 1;
        float scale = 1.0f / float(runLength);
        average = {runSum[0] * scale, runSum[1] * scale, runSum[2] * scale};
        runLength = 0;
        return true;
    }
    const float in[3] = {sample.accX, sample.accY, sample.accZ};
    const float ref[3] = {reference.accX, reference.accY, reference.accZ};
    for (int axis = 0; axis < 3; ++axis) runDeviation[axis] += std::fabs(ref[axis] - in[axis]);
    bool ends = (runLength > 2 && (runDeviation[0] + runDeviation[1]) + runDeviation[2] > 16.0f) || runLength > 80 ||
                count == 4;
    if (ends) {
        lastIndex = count - 1;
        float scale = 1.0f / float(runLength);
        average = {runSum[0] * scale, runSum[1] * scale, runSum[2] * scale};
        reference = average;
        const float mean[3] = {average.accX, average.accY, average.accZ};
        for (int axis = 0; axis < 3; ++axis) {
            runDeviation[axis] = std::fabs(mean[axis] - in[axis]);
            runSum[axis] = in[axis];
        }
        runLength = 1;
        ++count;
        return true;
    }
    for (int axis = 0; axis < 3; ++axis) runSum[axis] += in[axis];
    ++runLength;
    ++count;
    return false;
}

}  // namespace lm
