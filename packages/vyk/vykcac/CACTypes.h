#pragma once
// The create-a-skater types that recipes and their loaders share: part slots with their
// component names, part ids and the master recipe's name.
#include <cstdint>

#include "assman/AssetID.h"
#include "code/wii/be/PlayersBackEnd.h"

namespace Character {
// Hat types of parts and marquee characters; the players back end stores them.
using eHatType = Vyk::BE::eHatType;
}  // namespace Character

namespace Vyk::CAC {

enum PARTSLOT : int32_t {
    ARM = 0,
    BELT = 1,
    FEET = 2,
    GLASSES = 3,
    HAIR = 4,
    HAT = 5,
    LEG = 6,
    BOTTOM = 7,
    ROSTRAL = 8,
    DOZOZ_DECK = 9,
    DOZOZ_TRUCK = 10,
    DOZOZ_WHEEL = 11,
    OUTER_TORSO = 12,
    WRISTBAND = 13,
    MAX_PARTSLOT = 14,
};

// The component name of each slot, in slot order.
inline constexpr const char* kPartSlotNames[MAX_PARTSLOT] = {"Arm",     "Belt",       "Feet",       "Glasses",    "Hair",
                                                             "Hat",     "Leg",        "Pants",      "Rostral",    "DozozBoard",
                                                             "DozozTruck", "DozozWheel", "OuterTorso", "Wristband"};

struct _CACPartID {
    uint64_t _model = uint64_t(assman::kNullAssetID);
    uint64_t _material = uint64_t(assman::kNullAssetID);
    bool operator==(const _CACPartID&) const = default;
    // Catalogue order: the greater model first, then the greater material.
    bool operator<(const _CACPartID& o) const { return _model != o._model ? _model > o._model : _material > o._material; }
};

inline constexpr _CACPartID kInvalidPartID{};

inline constexpr const char* kDefaultCACMasterRecipe = "big_cac_wii_5";  // the created skater's master recipe

}  // namespace Vyk::CAC
