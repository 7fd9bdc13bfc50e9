#pragma once
// The host side of the home-button menu: what the menu shows, for tests. Console code never
// needs this header.

#include <cstdint>

#include "platform/hbm/HBM.h"

namespace platform::hbm {

enum class Item : int8_t { None = -1, Close, ReturnToMenu, Reset };
inline constexpr int kItemCount = 3;

enum class Phase : uint8_t {
    Closed,   // not running (before HBMInit, or after it closed)
    Opening,  // fading in; already takes input
    Open,
    Closing,  // fading out after HOME or "close"; HBM_SELECT_HOMEBTN once it is gone
    Chosen,   // "menu" or "reset" was chosen: the menu stays on screen, frozen
};

// Fades, in 60 Hz frames of HBMCalc (each call counts as the data's frame delta).
inline constexpr float kFadeFrames = 10;
inline constexpr float kBlackOutFrames = 20;

// A rectangle in menu units (y up), before the adjust flag widens x.
struct Bounds {
    float x0, y0, x1, y1;
};
Bounds ItemBounds(Item item);

struct View {
    bool created;         // HBMCreate succeeded
    bool soundCreated;    // HBMCreateSound succeeded
    Phase phase;
    Item focus;
    float fade;           // 0 invisible .. 1 fully shown
    bool blackingOut;     // HBMStartBlackOut was called since HBMCreate
    float blackOut;       // 0 .. 1 black
    bool wide;            // the adjust flag
    int labels;           // items with a label from the layout archive
};
View CurrentView();

// Forgets everything: no menu until the next HBMCreate. Tests call it between cases.
void Reset();

}  // namespace platform::hbm
