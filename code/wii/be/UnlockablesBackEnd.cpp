#include "code/wii/be/UnlockablesBackEnd.h"

#include <cctype>

#include "platform/os/OSReport.h"

namespace Vyk::BE {

uint64_t UnlockablesBackEnd::GetStringHash(const char* name) {
    uint64_t h = ~uint64_t(0);
    for (const char* c = name; c && *c; ++c) h = h * 33 + uint64_t(std::tolower(static_cast<unsigned char>(*c)));
    return h;
}

const UnlockableItem* UnlockablesBackEndCore::FindUnlockable(eUNLOCK_CATEGORY category, uint64_t id) const {
    for (int32_t i = 0; i < mUnlockableCount; ++i) {
        const UnlockableItem& item = mUnlockedUnlockables[i];
        if (item.mCategory == uint32_t(category) && item.mId == id) return &item;
    }
    return nullptr;
}

bool UnlockablesBackEndCore::IsUnlocked(eUNLOCK_CATEGORY category, uint64_t id) const {
    return IsDebugCheatEnabled() || FindUnlockable(category, id) != nullptr;
}

void UnlockablesBackEndCore::Unlock(eUNLOCK_CATEGORY category, uint64_t id) {
    if (FindUnlockable(category, id)) return;
    if (mUnlockableCount >= kMaxUnlockables) {
        if (!mReportedFull) OSReport("UnlockablesBackEnd: the list of %d unlocks is full; further unlocks are refused\n", kMaxUnlockables);
        mReportedFull = true;
        return;
    }
    UnlockableItem& item = mUnlockedUnlockables[mUnlockableCount++];
    item.mCategory = uint32_t(category);
    item.mId = id;
    item.mIsNew = 1;
}

bool UnlockablesBackEndCore::Lock(eUNLOCK_CATEGORY category, uint64_t id) {
    int32_t kept = 0;
    for (int32_t i = 0; i < mUnlockableCount; ++i) {
        const UnlockableItem& item = mUnlockedUnlockables[i];
        if (item.mCategory == uint32_t(category) && (id == 0 || item.mId == id)) continue;
        mUnlockedUnlockables[kept++] = item;
    }
    const bool removed = kept != mUnlockableCount;
    mUnlockableCount = kept;
    return removed;
}

}  // namespace Vyk::BE
