#pragma once
// The game's renderer of the debug menus: their polygons straight into the command stream through
// SimpleDraw, on the screen-space camera, blended over the game with no depth test. The menus lay
// out on 640 x 480; on a widescreen display the renderer centres that area (polygons and, when it
// is given the menus' font, their text).

#include "menusys/cMenuDraw.h"

namespace FontFace {
class IFont;
}

namespace Vyk::Render {

class cMenuDrawVyk : public cMenuDraw {
public:
    static constexpr float kLayoutWidth = 640.0f;
    static constexpr float kWideWidth = 854.0f;

    void SetFont(FontFace::IFont* font) { mFont = font; }
    // How far right the 640-wide layout goes: half the extra width of a widescreen display.
    static float LayoutOffsetX(bool widescreen) { return widescreen ? 0.5f * (kWideWidth - kLayoutWidth) : 0.0f; }

    void beginRender() override;
    void endRender() override;
    void beginMenu() override {}
    void endMenu() override {}
    void drawPoly(int count, const tVertex* vertices, const dizov::tRGBA& colour, const tMatrix& matrix) override;

private:
    FontFace::IFont* mFont = nullptr;
    float mOffsetX = 0.0f;
};

}  // namespace Vyk::Render
