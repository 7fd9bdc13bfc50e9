#pragma once
// A screen rectangle: position and size in floats.

namespace dizov {

struct tRect {
    tRect() = default;
    tRect(float x, float y, float w, float h) : X(x), Y(y), W(w), H(h) {}

    float X = 0.0f;
    float Y = 0.0f;
    float W = 0.0f;
    float H = 0.0f;
};

}  // namespace dizov
