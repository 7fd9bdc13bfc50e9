#include "skater/SkaterIntents.h"

namespace Vyk::Skater {

namespace {

// Ollie-family classes and their nollie twins, by position.
constexpr lm_Buttonless kOllieFamily[] = {
    Buttonless_Ollie, Buttonless_FlipLeft, Buttonless_FlipRight, Buttonless_ShuvLeft180, Buttonless_ShuvRight180,
    Buttonless_ShuvLeft360, Buttonless_ShuvRight360, Buttonless_OllieFlipLeft180Left, Buttonless_OllieFlipLeft180Right,
    Buttonless_OllieFlipRight180Left, Buttonless_OllieFlipRight180Right, Buttonless_OllieFlipLeft360Left,
    Buttonless_OllieFlipLeft360Right, Buttonless_OllieFlipRight360Left, Buttonless_OllieFlipRight360Right,
};
constexpr lm_Buttonless kNollieFamily[] = {
    Buttonless_Nollie, Buttonless_NollieFlipLeft, Buttonless_NollieFlipRight, Buttonless_NollieShuvLeft180,
    Buttonless_NollieShuvRight180, Buttonless_NollieShuvLeft360, Buttonless_NollieShuvRight360,
    Buttonless_NollieFlipLeft180Left, Buttonless_NollieFlipLeft180Right, Buttonless_NollieFlipRight180Left,
    Buttonless_NollieFlipRight180Right, Buttonless_NollieFlipLeft360Left, Buttonless_NollieFlipLeft360Right,
    Buttonless_NollieFlipRight360Left, Buttonless_NollieFlipRight360Right,
};
static_assert(sizeof kOllieFamily == sizeof kNollieFamily);

constexpr const char* kPatternNames[Buttonless_NumClasses] = {
    "heelflip", "kickflip", "nollie", "n_heelflip", "n_kickflip", "n_popshuvit", "n_360popshuvit",
    "n_fspopshuvit", "n_fs360popshuvit", "ollie", "popshuvit", "360popshuvit", "fspopshuvit",
    "fs360popshuvit", "inwardheelflip", "varialheelflip", "varialkickflip", "hardflip", "360inwardheelflip",
    "laserflip", "360flip", "360hardflip", "n_inwardheelflip", "n_varialheelflip", "n_varialkickflip",
    "n_hardflip", "n_360inwardheelflip", "n_laserflip", "n_360flip", "n_360hardflip",
};

lm_Buttonless Swap(lm_Buttonless g, const lm_Buttonless* from, const lm_Buttonless* to) {
    for (uint32_t i = 0; i < sizeof kOllieFamily / sizeof kOllieFamily[0]; ++i) {
        if (from[i] == g) return to[i];
    }
    return g;
}

}  // namespace

lm_Buttonless RemapGestureID(lm_Buttonless gesture, float manual) {
    if (manual > 0.0f) return Swap(gesture, kOllieFamily, kNollieFamily);
    if (manual < 0.0f) return Swap(gesture, kNollieFamily, kOllieFamily);
    return gesture;
}

const char* GetPatternName(int32_t gesture) {
    return gesture >= 0 && gesture < Buttonless_NumClasses ? kPatternNames[gesture] : nullptr;
}

const BalanceBoardTrickSet kTrickSets[kNumTrickSets] = {
    {"Flips",
     {{"nollie", nullptr, 0}, {"ollie", nullptr, 0}, {"heelflip", nullptr, 0}, {"kickflip", nullptr, 0},
      {"n_heelflip", nullptr, 0}, {"n_kickflip", nullptr, 0}}},
    {"Shuv-Its",
     {{"nollie", nullptr, 0}, {"ollie", nullptr, 0}, {"fspopshuvit", "fs360popshuvit", 0}, {"popshuvit", "360popshuvit", 0},
      {"n_fspopshuvit", "n_fs360popshuvit", 0}, {"n_popshuvit", "n_360popshuvit", 0}}},
    {"Varials",
     {{"nollie", nullptr, 0}, {"ollie", nullptr, 0}, {"varialheelflip", "laserflip", 0}, {"varialkickflip", "360flip", 0},
      {"n_varialheelflip", "n_laserflip", 0}, {"n_varialkickflip", "n_360flip", 0}}},
    {"Hard Flips",
     {{"nollie", nullptr, 0}, {"ollie", nullptr, 0}, {"inwardheelflip", "360inwardheelflip", 0},
      {"hardflip", "360hardflip", 0}, {"n_inwardheelflip", "n_360inwardheelflip", 0},
      {"n_hardflip", "n_360hardflip", 0}}},
};

}  // namespace Vyk::Skater
