#pragma once
// The gesture classes the recogniser finishes with when no button is held.

#include <cstdint>

enum lm_Buttonless : int32_t {
    Buttonless_FlipLeft = 0,
    Buttonless_FlipRight = 1,
    Buttonless_Nollie = 2,
    Buttonless_NollieFlipLeft = 3,
    Buttonless_NollieFlipRight = 4,
    Buttonless_NollieShuvLeft180 = 5,
    Buttonless_NollieShuvLeft360 = 6,
    Buttonless_NollieShuvRight180 = 7,
    Buttonless_NollieShuvRight360 = 8,
    Buttonless_Ollie = 9,
    Buttonless_ShuvLeft180 = 10,
    Buttonless_ShuvLeft360 = 11,
    Buttonless_ShuvRight180 = 12,
    Buttonless_ShuvRight360 = 13,
    Buttonless_OllieFlipLeft180Left = 14,
    Buttonless_OllieFlipLeft180Right = 15,
    Buttonless_OllieFlipRight180Left = 16,
    Buttonless_OllieFlipRight180Right = 17,
    Buttonless_OllieFlipLeft360Left = 18,
    Buttonless_OllieFlipLeft360Right = 19,
    Buttonless_OllieFlipRight360Left = 20,
    Buttonless_OllieFlipRight360Right = 21,
    Buttonless_NollieFlipLeft180Left = 22,
    Buttonless_NollieFlipLeft180Right = 23,
    Buttonless_NollieFlipRight180Left = 24,
    Buttonless_NollieFlipRight180Right = 25,
    Buttonless_NollieFlipLeft360Left = 26,
    Buttonless_NollieFlipLeft360Right = 27,
    Buttonless_NollieFlipRight360Left = 28,
    Buttonless_NollieFlipRight360Right = 29,
    Buttonless_NumClasses = 30,  // no gesture
};
static_assert(sizeof(lm_Buttonless) == 4);
