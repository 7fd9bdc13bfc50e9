#include "Zadivo/Curve.h"

#include <bit>

namespace Zadivo {

bool Curve::Insert(float x, float y) {
    if (mNbCoords == kMaxPoints || (mNbCoords > 0 && x < mX[mNbCoords - 1])) return false;
    mX[mNbCoords] = x;
    mY[mNbCoords++] = y;
    return true;
}

float Curve::Get(float x) const {
    if (mNbCoords == 0) return 0.0f;
    // Keys are compared by their bit patterns as signed integers, which orders non-negative floats.
    const int32_t key = std::bit_cast<int32_t>(x);
    int32_t i = 0;
    while (i < mNbCoords && std::bit_cast<int32_t>(mX[i]) < key) ++i;
    if (i == 0) return mY[0];
    if (i == mNbCoords) return mY[mNbCoords - 1];
    const float dx = mX[i] - mX[i - 1];
    if (!(dx > 0.0f)) return mY[i];
    return mY[i - 1] + (x - mX[i - 1]) * (mY[i] - mY[i - 1]) / dx;
}

}  // namespace Zadivo
