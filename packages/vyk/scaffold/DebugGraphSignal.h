#pragma once
// A scrolling debug graph of one signal: each update moves the points left by one sample and adds
// the new value at the right edge.

#include "scaffold/DebugGraphXY.h"

namespace Vyk::util {

class DebugGraphSignal : public DebugGraphXY {
public:
    // width / scaleX samples (integer division) over width / scaleX * scaleX pixels.
    DebugGraphSignal(int x, int y, int width, int height, int scaleX);

    // value 0 plots at the bottom, 1 at the top; outside that it is clamped.
    void Update(float value);

    int GetScaleX() const { return mScaleX; }
    int GetNumSamples() const { return mNumSamples; }

private:
    int mScaleX;
    int mNumSamples;
};

}  // namespace Vyk::util
