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

}  // namespace Vyk::BE
