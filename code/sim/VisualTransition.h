#pragma once
// The screen transitions the presentation plays between scenes, and their direction.

#include <cstdint>

namespace Vyk {

enum eVisualTransitionType : int32_t {
    VISUAL_TRANSITION_TYPE_NONE = 0,
    VISUAL_TRANSITION_TYPE_BLACK_FADE = 1,
    VISUAL_TRANSITION_TYPE_WHITE_FADE = 2,
    VISUAL_TRANSITION_TYPE_PAINT_DRIP = 3,
};

enum eVisualTransitionDirection : int32_t {
    VISUAL_TRANSITION_DIRECTION_NONE = 0,
    VISUAL_TRANSITION_DIRECTION_IN = 1,
    VISUAL_TRANSITION_DIRECTION_OUT = 2,
};

static_assert(sizeof(eVisualTransitionType) == 4 && sizeof(eVisualTransitionDirection) == 4);

}  // namespace Vyk
