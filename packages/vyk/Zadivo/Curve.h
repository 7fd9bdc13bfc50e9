#pragma once
// A piecewise-linear function of at most ten points in ascending x, read each step by the
// behaviours that filter motion-graph intents.

#include <cstdint>

namespace Zadivo {

class Curve {
public:
    static constexpr int32_t kMaxPoints = 10;

    explicit Curve(float scale = 1.0f) : mScale(scale) {}
    virtual ~Curve() = default;

    // False, nothing stored, for an eleventh point or one below the last key.
    bool Insert(float x, float y);
    // The first value before the first key, the last past the last, linear between; 0 with no points.
    float Get(float x) const;

    int32_t GetNbPoints() const { return mNbCoords; }
    float GetScale() const { return mScale; }

private:
    float mX[kMaxPoints] = {};
    float mY[kMaxPoints] = {};
    int32_t mNbCoords = 0;
    float mScale;
};

}  // namespace Zadivo
