#pragma once
// The renderer of the debug menus. Every polygon comes as a vertex list in triangle-strip order
// in menu pixels, with a colour and a matrix (the identity from the menus themselves).

#include "dizov/tRGBA.h"
#include "ztmath/Vpu.h"

class cMenuDraw {
public:
    using tVertex = zt::math::vpu::Vector4;   // (x, y, z, w)
    using tMatrix = zt::math::vpu::Matrix44;  // rows; points are row vectors

    static const tMatrix kIdentityMatrix44;

    virtual ~cMenuDraw() = default;
    virtual void beginRender() = 0;  // around everything the system draws in one frame
    virtual void endRender() = 0;
    virtual void beginMenu() = 0;    // around one menu
    virtual void endMenu() = 0;
    virtual void drawPoly(int count, const tVertex* vertices, const dizov::tRGBA& colour, const tMatrix& matrix) = 0;
};
