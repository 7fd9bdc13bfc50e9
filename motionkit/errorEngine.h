#pragma once
// One accelerometer sample, and the engine that averages a raw sample stream into runs: a run
// grows while its samples stay close to a reference, and its mean is handed out when it ends.

#include <cstdint>

// Acceleration in units of gravity.
struct lmAccState {
    float accX;
    float accY;
    float accZ;
};

namespace lm {

class errorEngine {
public:
    errorEngine();
    virtual ~errorEngine() = default;

    // True when a new averaged sample is ready in `average` (covering raw samples up to `lastIndex`).
    virtual bool write(const lmAccState& sample, bool flush);
    virtual bool write(const lmAccState& sample, int32_t index, bool flush);  // the index changes nothing
    virtual void resetState();
    void reset();

    int32_t lastIndex;
    lmAccState average;
    int32_t count;
    float runSum[3];
    float runDeviation[3];
    uint32_t runLength;
    lmAccState reference;
};

}  // namespace lm
