#pragma once
// The characters that speak lines.

#include <cstdint>

namespace Vyk::Audio {

enum eVykCharacters : int32_t {
    eVykCharacter_Unknown = 0,
    eVykCharacter_Pro1 = 1,
    eVykCharacter_Pro2 = 2,
    eVykCharacter_Pro3 = 3,
    eVykCharacter_Pro4 = 4,
    eVykCharacter_Pro5 = 5,
    eVykCharacter_Pro6 = 6,
    eVykCharacter_Pro7 = 7,
    eVykCharacter_Pro8 = 8,
    eVykCharacter_Announcer = 9,
    eVykCharacter_CameraMan = 10,
    eVykCharacter_Max = 11,
};
static_assert(sizeof(eVykCharacters) == 4);

}  // namespace Vyk::Audio
