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

// The editor's players; the back end's records are indexed by them.
enum PLAYERS : int32_t { PLAYER1 = 0, PLAYER_1 = PLAYER1, MAX_PLAYERS = 1 };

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

inline bool IsValidPart(const _CACPartID& id) { return !(id == kInvalidPartID); }

using eCACCharacterGestures = Vyk::BE::eCACCharacterGestures;

enum eCACCharacterGender : int32_t { eCACCharacterGender_Male = 0, eCACCharacterGender_Female = 1 };
enum eCACShape : int32_t { eCACShape_1 = 1, eCACShape_2 = 2, eCACShape_3 = 3 };
enum eCACCharacterStance : int32_t { eCACCharacterStance_Goofy = 0, eCACCharacterStance_Regular = 1 };
enum eCACCharacterStyle : int32_t { eCACCharacterStyle_Normal = 0, eCACCharacterStyle_Loose = 1, eCACCharacterStyle_Aggressive = 2 };
enum ePhysicsSettings : int32_t { ePhysicsSettings_TruckTightness = 0, ePhysicsSettings_WheelStiffness = 1, ePhysicsSettings_Third = 2 };
enum eCACPantStyle : int32_t {
    eCACPantStyle_None = 0,
    eCACPantStyle_LowCut = 1,
    eCACPantStyle_RegularCut = 2,
    eCACPantStyle_ShortsLowCut = 3,
    eCACPantStyle_ShortsRegularCut = 4,
    eCACPantStyle_Count = 5,
};
enum eCACHead : int32_t { eCACHead_Head01 = 0, eCACHead_Head05 = 4, eCACHead_Count = 5 };
enum eCACHeadHair : int32_t { eCACHeadHair_Bald = 0, eCACHeadHair_Hair02 = 1, eCACHeadHair_Hair10 = 9, eCACHeadHair_Count = 10 };
enum eCACBeard : int32_t { eCACBeard_Invalid = 0, eCACBeard_None = 1, eCACBeard_Beard1 = 2, eCACBeard_Beard5 = 6, eCACBeard_Count = 7 };

inline constexpr const char* kDefaultCACMasterRecipe = "big_cac_wii_5";  // the created skater's master recipe

}  // namespace Vyk::CAC
