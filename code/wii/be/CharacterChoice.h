#pragma once
// The characters a player can skate as, shared by the players, game and created-skater back ends.
#include <cstdint>

namespace Vyk::BE {

enum eCharacter : int32_t {
    eCharacter_Invalid = 0,
    eCharacter_Custom = 1,
    eCharacter_Pro_First = 2,  // the eight professional skaters, 2 to 9
    eCharacter_Pro_Last = 9,
    eCharacter_Pro_Tutorial_Skater = 10,
    eCharacter_Pro_Hero_Skater = 11,
    eCharacter_Generic_01 = 12,
    eCharacter_Generic_02 = 13,
    eCharacter_Generic_03 = 14,
    eCharacter_Generic_04 = 15,
    eCharacter_Generic_05 = 16,
    eCharacter_Generic_06 = 17,
    eCharacter_Count = 18,
};

// The recipe name of each character: none for the invalid and the created skater (the record
// holds it); the professionals, the tutorial and hero skaters and the generic skaters by name.
inline constexpr const char* PRO_NAMES[eCharacter_Count] = {
    "",              "",              "pro_skater_02", "pro_skater_03", "pro_skater_04", "pro_skater_05",
    "pro_skater_06", "pro_skater_07", "pro_skater_08", "pro_skater_09", "tutorial_skater", "a_hero_skater",
    "generic_01",    "generic_02",    "generic_03",    "generic_04",    "generic_05",    "generic_06"};

}  // namespace Vyk::BE
