// The Balance Board gauge's point from the lean, and what the manager keeps of the lean it is
// handed. Its drawing is seen in the game's frames (board_cas_run_tests).
#include <gtest/gtest.h>

#include "code/fe/BalanceBoardHUDManager.h"

namespace {

using Vyk::FE::BalanceBoardHUDManager;

TEST(BalanceBoardHUD, ThePointFollowsTheLeanOnAParabola) {
    struct Case {
        float lean, x, y;
    };
    const Case cases[] = {
        {0.0f, 320.0f, 330.0f},     // 24 pixels above the bottom line
        {1.0f, 366.5f, 343.5f},     // t 0.75: 46.5 right, 13.5 down
        {-1.0f, 273.5f, 343.5f},    // the same to the left
        {0.5f, 343.25f, 333.375f},  // t 0.375
        {4.0f / 3.0f, 382.0f, 354.0f},  // t 1: on the bottom line
    };
    BalanceBoardHUDManager hud;
    for (const Case& c : cases) {
        hud.SetBalanceBoardData(c.lean);
        hud.CalculateCOMPosition();
        EXPECT_FLOAT_EQ(hud.fCOMPositionX, c.x) << c.lean;
        EXPECT_FLOAT_EQ(hud.fCOMPositionY, c.y) << c.lean;
    }
}

TEST(BalanceBoardHUD, TheLeanIsCopiedAndInitRestoresTheEllipse) {
    BalanceBoardHUDManager hud;
    EXPECT_FLOAT_EQ(hud.fCOMPositionX, 320.0f);
    EXPECT_FLOAT_EQ(hud.fCOMPositionY, 330.0f);
    float lean = 0.4f;
    hud.SetBalanceBoardData(lean);
    lean = -0.9f;  // the caller's value changes after the call
    EXPECT_FLOAT_EQ(hud.GetBalanceBoardData(), 0.4f);
    hud.fEllipseWidth = 10.0f, hud.fEllipseCenterY = 1.0f, hud.fCOMDeltaY = 2.0f;
    hud.Init();
    EXPECT_FLOAT_EQ(hud.fEllipseWidth, 62.0f);
    EXPECT_FLOAT_EQ(hud.fEllipseHeight, 24.0f);
    EXPECT_FLOAT_EQ(hud.fEllipseCenterX, 320.0f);
    EXPECT_FLOAT_EQ(hud.fEllipseCenterY, 340.0f);
    EXPECT_FLOAT_EQ(hud.fCOMDeltaY, 354.0f);
    EXPECT_FLOAT_EQ(hud.GetBalanceBoardData(), 0.4f) << "Init leaves the lean";
    // Without a rendering manager nothing is drawn (and nothing reached).
    hud.RenderEllipse();
    hud.RenderCOM();
}

}  // namespace
