#pragma once
// The created-skater back end (slot 5): each player's parts record, which the asset layer reads,
// and the custom skater's stance and gesture words, which the game back end reads. The editor and
// the full customisation record come with character customisation; until then the module saves
// and loads these in its fixed block of the profile.
#include <cstdint>

#include "code/wii/be/IBackEndModule.h"

namespace Vyk {
class ByteStream;
}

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

class CACBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_CAC;
    // The saved block: stance word, gesture word, player 0's parts length, then its parts, all
    // within this size.
    static constexpr uint32_t kSaveBlockSize = 10000;
    static constexpr uint32_t kSavedPartsBytes = kSaveBlockSize - 12;
    static constexpr int32_t kRegularStance = 1;

    CACBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // Each moves the whole block or nothing (false when the stream cannot hold it). A loaded
    // parts length is bounded by the parts that fit in the block.
    bool LoadData(ByteStream& stream);
    bool SaveData(ByteStream& stream) const;
    void DefaultData();  // goofy stance, rock gestures, no parts

    static tPlayerPartsRecord* GetPlayerPartsRecord(CAC::PLAYERS player);  // player 0 for bad indexes
    static tPlayerPartsRecord mPlayer[CAC::NUM_PLAYERS];
    static inline int32_t mStance = 0;    // kRegularStance: regular
    static inline int32_t mGestures = 0;  // an eCACCharacterGestures
};

}  // namespace Vyk::BE
