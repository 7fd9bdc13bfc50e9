#pragma once
// The Balance Board's centre-of-mass gauge, drawn straight on the screen under the UI movie: an
// ellipse and a point that slides along a parabola above its bottom as the skater leans on the
// board. The action-graph input listener hands it the board's lean (the conditioned turn, -1 to 1)
// each step; the front end's render places the point and draws both textures. Positions are
// screen pixels of the 640 x 480 picture. Main thread.

namespace Vyk::Input {
class InputVYK;
}

namespace Vyk::FE {

class FERenderingManager;

class BalanceBoardHUDManager {
public:
    static constexpr const char* kEllipseTexture = "balanceboard_ellipse.Texture";
    static constexpr const char* kCOMTexture = "balanceboard_com.Texture";
    static constexpr float kTextureHalfWidth = 64.0f;  // both textures are 128 pixels wide
    static constexpr float kLeanScale = 0.75f;

    BalanceBoardHUDManager() { Init(); }
    void Init();  // the ellipse and the point's bottom line to their start values

    void SetBalanceBoardData(const float& x) { fX = x; }  // the value is copied
    float GetBalanceBoardData() const { return fX; }

    // The point from the lean: x follows it along the ellipse's width, y sinks from 24 pixels
    // above fCOMDeltaY towards it on a parabola.
    void CalculateCOMPosition();
    // Each texture 64 pixels left of its centre line, in white; nothing without a rendering
    // manager or with the texture not loaded.
    void RenderEllipse();
    void RenderCOM();

    float fEllipseWidth = 62.0f;
    float fEllipseHeight = 24.0f;
    float fEllipseCenterX = 320.0f;
    float fEllipseCenterY = 340.0f;
    float fCOMPositionX = 320.0f;
    float fCOMPositionY = 330.0f;
    float fX = 0.0f;
    float fCOMDeltaY = 354.0f;
    Input::InputVYK* pBalanceBoardInput = nullptr;  // kept for the layout; never used
    FERenderingManager* mFERenderingManager = nullptr;

private:
    void Draw(const char* texture, float x, float y);
};

}  // namespace Vyk::FE
