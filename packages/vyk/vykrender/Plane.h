#pragma once
// A plane a·x + b·y + c·z + d = 0; a point is on its inner side when the sum is positive.

namespace Vyk::RenderUtil {

struct Plane {
    float a, b, c, d;
};

}  // namespace Vyk::RenderUtil
