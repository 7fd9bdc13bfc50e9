#include "vykbecore/UnlockablesBackEndCore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"

namespace Vyk::BE {

uint64_t UnlockablesBackEndCore::GetStringHash(const char* name) {
    uint64_t h = ~uint64_t(0);
    for (const char* c = name; c && *c; ++c) h = h * 33 + uint64_t(std::tolower(static_cast<unsigned char>(*c)));
    return h;
}

const UnlockableItem* UnlockablesBackEndCore::FindUnlockable(eUNLOCK_CATEGORY category, uint64_t id) const {
    for (int32_t i = 0; i < mUnlockableCount; ++i) {
        const UnlockableItem& item = mUnlockedUnlockables[size_t(i)];
        if (item.mCategory == uint32_t(category) && item.mId == id) return &item;
    }
    return nullptr;
}

bool UnlockablesBackEndCore::IsUnlocked(eUNLOCK_CATEGORY category, uint64_t id) const {
    return IsDebugCheatEnabled() || FindUnlockable(category, id) != nullptr;
}

bool UnlockablesBackEndCore::Unlock(eUNLOCK_CATEGORY category, uint64_t id) {
    if (FindUnlockable(category, id)) return true;
    if (mUnlockableCount >= kMaxUnlockables) {
        if (!mReportedFull) OSReport("UnlockablesBackEnd: the list of %d unlocks is full; further unlocks are refused\n", kMaxUnlockables);
        mReportedFull = true;
        return false;
    }
    UnlockableItem& item = mUnlockedUnlockables[size_t(mUnlockableCount++)];
    item.mCategory = uint32_t(category);
    item.mId = id;
    item.mIsNew = 1;
    UpdateUnlockStats(category, id);
    return true;
}

bool UnlockablesBackEndCore::Lock(eUNLOCK_CATEGORY category, uint64_t id) {
    int32_t kept = 0;
    for (int32_t i = 0; i < mUnlockableCount; ++i) {
        const UnlockableItem& item = mUnlockedUnlockables[size_t(i)];
        if (item.mCategory == uint32_t(category) && (id == 0 || item.mId == id)) continue;
        mUnlockedUnlockables[size_t(kept++)] = item;
    }
    const bool removed = kept != mUnlockableCount;
    mUnlockableCount = kept;
    return removed;
}

void UnlockablesBackEndCore::ResetNewUnlock(eUNLOCK_CATEGORY category, uint64_t id) {
    if (UnlockableItem* item = const_cast<UnlockableItem*>(FindUnlockable(category, id))) item->mIsNew = 0;
}

void UnlockablesBackEndCore::ResetAllNewUnlocks() {
    for (int32_t i = 0; i < mUnlockableCount; ++i) mUnlockedUnlockables[size_t(i)].mIsNew = 0;
}

void UnlockablesBackEndCore::ResetUnlocks() {
    ClearUnlockables();
    AddDefaultUnlocks();
}

void UnlockablesBackEndCore::GetUnlockableName(eUNLOCK_CATEGORY, uint64_t, char* text) const {
    std::snprintf(text, 64, "%s", "#Unknown Unlock Type - this is bad.");
}

bool UnlockablesBackEndCore::LoadData(ByteStream& stream) {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);  // fails the stream as a short read would
        return false;
    }
    be<int32_t> count;
    stream.ReadBytes(&count, sizeof count);
    stream.ReadBytes(mUnlockedUnlockables.data(), kMaxUnlockables * sizeof(UnlockableItem));
    const int32_t stored = count;
    mUnlockableCount = std::clamp(stored, 0, kMaxUnlockables);
    if (stored != mUnlockableCount) OSReport("UnlockablesBackEnd: a saved count of %d is read as %d\n", stored, mUnlockableCount);
    return true;
}

bool UnlockablesBackEndCore::SaveData(ByteStream& stream) const {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);
        return false;
    }
    const be<int32_t> count = mUnlockableCount;
    stream.WriteBytes(&count, sizeof count);
    stream.WriteBytes(mUnlockedUnlockables.data(), kMaxUnlockables * sizeof(UnlockableItem));
    return true;
}

}  // namespace Vyk::BE
