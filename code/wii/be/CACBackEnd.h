#pragma once
// The created-skater back end's part the asset layer reads: each player's parts record. Until
// the back end exists this holds the records and nothing else.
#include <cstdint>

namespace Vyk::CAC {
enum PLAYERS : int32_t { PLAYER_1 = 0, PLAYER_2 = 1, NUM_PLAYERS = 2 };
}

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

// A player's created skater: its parts as serialised, then their stored length. The length comes
// from save data, so readers bound it by the record before use.
struct tPlayerPartsRecord {
    static constexpr uint32_t kCapacity = 8192;
    uint8_t mData[kCapacity];
    uint32_t mLength;  // at byte 8192
};
static_assert(sizeof(tPlayerPartsRecord) == 8196);

class CACBackEnd {
public:
    static tPlayerPartsRecord* GetPlayerPartsRecord(CAC::PLAYERS player);  // player 0 for bad indexes
    static tPlayerPartsRecord mPlayer[CAC::NUM_PLAYERS];
};

}  // namespace Vyk::BE
