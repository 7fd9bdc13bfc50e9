#pragma once
// The profile's list of unlocked items: each a category and a 64-bit id (the hash of the item's
// name), with a flag that it is new. The progression layer unlocks and locks; the front end and
// the movable objects ask whether an item is unlocked. The list holds at most 1000 items; an
// unlock past them is refused, reported once, and the items already listed stay. The saved block
// is the count and the 1000 records as laid out below, big-endian, padding included. Main thread;
// the save thread streams the block while the game waits for it.

#include <array>
#include <cstdint>

#include "ztcore/Endian.h"

namespace Vyk {
class ByteStream;
}

namespace Vyk::BE {

enum eUNLOCK_CATEGORY : int32_t {
    eUNLOCK_CLOTHING = 0,
    eUNLOCK_BOARDACCESSORIES = 1,
    eUNLOCK_CHALLENGES = 2,
    eUNLOCK_FMV = 3,
    eUNLOCK_COVERAGE = 4,
    eUNLOCK_SPONSORSHIP = 5,
    eUNLOCK_REPLAY = 6,
    eUNLOCK_LOCATIONS = 7,
    eUNLOCK_CHARACTERS = 8,
    eUNLOCK_PACKAGES = 9,
    eUNLOCK_MOVABLEOBJECTS = 10,
    eUNLOCK_FREESKATE = 11,
    eUNLOCK_CELLCALL = 12,
    eUNLOCK_SPEECH = 13,
    eUNLOCK_TOTAL = 14,
};

struct UnlockableItem {
    be<uint32_t> mCategory = uint32_t(eUNLOCK_CLOTHING);
    uint8_t mPad0[4] = {};
    be<uint64_t> mId = uint64_t(0);
    uint8_t mIsNew = 1;
    uint8_t mPad1[7] = {};
};
static_assert(sizeof(UnlockableItem) == 24);

class UnlockablesBackEndCore {
public:
    static constexpr int32_t kMaxUnlockables = 1000;
    static constexpr uint32_t kSaveBlockSize = 4 + kMaxUnlockables * sizeof(UnlockableItem);  // 24004

    UnlockablesBackEndCore() = default;
    virtual ~UnlockablesBackEndCore() = default;

    // An item's id: h = h * 33 + the character in lower case, from all ones, in 64 bits.
    static uint64_t GetStringHash(const char* name);

    const UnlockableItem* FindUnlockable(eUNLOCK_CATEGORY category, uint64_t id) const;  // the first match, or null
    bool IsUnlocked(eUNLOCK_CATEGORY category, uint64_t id) const;  // every item while the debug switch is on
    bool IsUnlocked(eUNLOCK_CATEGORY category, const char* name) const { return IsUnlocked(category, GetStringHash(name)); }
    // Appended as new, then UpdateUnlockStats; one already listed changes nothing. False (reported
    // once) when the list is full.
    bool Unlock(eUNLOCK_CATEGORY category, uint64_t id);
    bool Lock(eUNLOCK_CATEGORY category, uint64_t id);  // removes every match (id 0: the whole category)
    void ResetNewUnlock(eUNLOCK_CATEGORY category, uint64_t id);
    virtual void ResetAllNewUnlocks();
    void ClearUnlockables() { mUnlockableCount = 0; }
    void ResetUnlocks();  // cleared, then the default unlocks
    int32_t GetUnlockableCount() const { return mUnlockableCount; }
    const UnlockableItem& GetItem(int32_t index) const { return mUnlockedUnlockables[size_t(index)]; }  // 0 <= index < count

    // The saved block, whole or nothing: false (and the list unchanged) when the stream cannot
    // hold it. A stored count outside 0-1000 loads as the nearest bound.
    bool LoadData(ByteStream& stream);
    bool SaveData(ByteStream& stream) const;

    // The item's display text, at most 63 characters, into `text` (64 bytes). The core knows no
    // names, no default unlocks and no statistics; the module supplies them.
    virtual void GetUnlockableName(eUNLOCK_CATEGORY category, uint64_t id, char* text) const;
    virtual void AddDefaultUnlocks() {}
    virtual void UpdateUnlockStats(eUNLOCK_CATEGORY, uint64_t) {}
    virtual bool IsDebugCheatEnabled() const { return false; }

private:
    std::array<UnlockableItem, kMaxUnlockables> mUnlockedUnlockables{};
    int32_t mUnlockableCount = 0;
    bool mReportedFull = false;
};

}  // namespace Vyk::BE
