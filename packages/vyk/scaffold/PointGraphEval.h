#pragma once
// Piecewise-linear tuning curves through n points with ascending x. Points may be plain floats or
// big-endian floats of loaded data (n x values followed by n y values in attribute records).

#include "ztcore/Endian.h"

namespace Vyk {

class PointGraphEval {
public:
    // The first y below the first x, the last y at or above the last x, else the straight line of
    // the segment holding x (the later y when the segment has no width). A NaN x gives the first
    // y, and no points give 0.
    template <typename F> static float Evaluate(int n, const F* xs, const F* ys, float x) {
        if (n <= 0) return 0.0f;
        if (x < float(xs[0])) return ys[0];
        if (x >= float(xs[n - 1])) return ys[n - 1];
        for (int i = 1; i < n; ++i) {
            const float x1 = xs[i];
            if (x < x1) {
                const float x0 = xs[i - 1], y0 = ys[i - 1], y1 = ys[i];
                const float dx = x1 - x0;
                if (dx > 0.0f) return y0 + (y1 - y0) / dx * (x - x0);
                return y1;
            }
        }
        return ys[0];
    }
};

}  // namespace Vyk
