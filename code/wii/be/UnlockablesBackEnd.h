#pragma once
// The profile's list of unlocked items: each a category and a 64-bit id (the hash of the item's
// name), with a flag that it is new. The progression layer unlocks and locks; the front end and
// the movable objects ask whether an item is unlocked. The list holds at most 1000 items; an
// unlock past them is refused, reported once. The module around this core (slot 3) has, so far,
// the lookups by name; saving, default unlocks and the unlock screen come with it. Main thread.

#include <array>
#include <cstdint>

#include "code/wii/be/IBackEndModule.h"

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
    uint32_t mCategory = eUNLOCK_CLOTHING;
    uint32_t mPad0 = 0;
    uint64_t mId = 0;
    uint8_t mIsNew = 1;
    uint8_t mPad1[7] = {};
};
static_assert(sizeof(UnlockableItem) == 24);

class UnlockablesBackEndCore {
public:
    static constexpr int32_t kMaxUnlockables = 1000;

    UnlockablesBackEndCore() = default;
    virtual ~UnlockablesBackEndCore() = default;

    const UnlockableItem* FindUnlockable(eUNLOCK_CATEGORY category, uint64_t id) const;  // the first match, or null
    bool IsUnlocked(eUNLOCK_CATEGORY category, uint64_t id) const;
    void Unlock(eUNLOCK_CATEGORY category, uint64_t id);  // appended as new; one already listed changes nothing
    bool Lock(eUNLOCK_CATEGORY category, uint64_t id);    // removes every match (id 0: the whole category)
    void ClearUnlockables() { mUnlockableCount = 0; }
    const UnlockableItem* GetUnlockable(int32_t index) const {
        return index >= 0 && index < mUnlockableCount ? &mUnlockedUnlockables[size_t(index)] : nullptr;
    }
    // Replaces the list (a count outside 0-1000 leaves it empty).
    void SetUnlockables(const UnlockableItem* items, int32_t count);
    int32_t GetUnlockableCount() const { return mUnlockableCount; }
    virtual bool IsDebugCheatEnabled() const { return false; }

private:
    std::array<UnlockableItem, kMaxUnlockables> mUnlockedUnlockables{};
    int32_t mUnlockableCount = 0;
    bool mReportedFull = false;
};

class UnlockablesBackEnd : public IBackEndModule, public UnlockablesBackEndCore {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Unlockables;

    UnlockablesBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // The saved block: the count, then 1000 items of 24 bytes (category, 4 bytes of padding, id,
    // new flag, 7 bytes of padding), big-endian, the unused ones zero. Each moves the whole block
    // or nothing; a stored count outside 0-1000 is refused.
    static constexpr uint32_t kSaveBlockSize = 4 + kMaxUnlockables * 24;
    bool LoadData(ByteStream& stream);
    bool SaveData(ByteStream& stream) const;
    void DefaultData() { ClearUnlockables(); }

    // An item's id: h = h * 33 + the character in lower case, from all ones, in 64 bits.
    static uint64_t GetStringHash(const char* name);
    using UnlockablesBackEndCore::IsUnlocked;
    bool IsUnlocked(eUNLOCK_CATEGORY category, const char* name) const { return IsUnlocked(category, GetStringHash(name)); }
};

}  // namespace Vyk::BE
