#pragma once
// A debug plot of the latest points, newest first, scaled to screen units.

#include <cstdint>

namespace Qe::Allocator {
class ICoreAllocator;
}

namespace Vyk::util {

class DebugGraphXY {
public:
    struct XYPoint {
        int X;
        int Y;
    };

    DebugGraphXY(int x, int y, int sizeX, int sizeY, int maxPoints);  // no points when out of memory
    virtual ~DebugGraphXY();
    DebugGraphXY(const DebugGraphXY&) = delete;
    DebugGraphXY& operator=(const DebugGraphXY&) = delete;

    // Shifts the points towards the end (the oldest falls off) and puts the new one first.
    void AddPoint(float fx, float fy);

    int GetNumPoints() const { return mNumPoints; }
    int GetMaxPoints() const { return mMaxPoints; }
    const XYPoint& GetPoint(int i) const { return mPoints[i]; }

protected:
    int mX, mY;          // screen position
    int mSizeX, mSizeY;  // scale
    int mMaxPoints;
    int mNumPoints = 0;
    XYPoint* mPoints = nullptr;
    Qe::Allocator::ICoreAllocator* mpAllocator;  // where mPoints goes back to
};

}  // namespace Vyk::util
