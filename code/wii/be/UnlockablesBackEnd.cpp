#include "code/wii/be/UnlockablesBackEnd.h"

#include <cctype>

#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"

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

void UnlockablesBackEndCore::SetUnlockables(const UnlockableItem* items, int32_t count) {
    mUnlockableCount = 0;
    if (!items || count < 0 || count > kMaxUnlockables) return;
    for (int32_t i = 0; i < count; ++i) mUnlockedUnlockables[size_t(i)] = items[i];
    mUnlockableCount = count;
}

bool UnlockablesBackEnd::LoadData(ByteStream& stream) {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);  // fails the stream as a short read would
        return false;
    }
    int32_t count = 0;
    stream.ReadValue(count);
    if (count < 0 || count > kMaxUnlockables) {
        stream.Skip(kSaveBlockSize - 4);
        return false;
    }
    static UnlockableItem items[kMaxUnlockables];  // save thread only
    for (int32_t i = 0; i < kMaxUnlockables; ++i) {
        UnlockableItem item;
        uint32_t pad = 0;
        uint8_t tail[7];
        stream.ReadValue(item.mCategory);
        stream.ReadValue(pad);
        stream.ReadValue(item.mId);
        stream.ReadValue(item.mIsNew);
        stream.ReadBytes(tail, sizeof tail);
        if (i < count) items[i] = item;
    }
    SetUnlockables(items, count);
    return !stream.GetError();
}

bool UnlockablesBackEnd::SaveData(ByteStream& stream) const {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);
        return false;
    }
    const int32_t count = GetUnlockableCount();
    stream.WriteValue(count);
    static constexpr uint8_t kZeros[24] = {};
    for (int32_t i = 0; i < kMaxUnlockables; ++i) {
        const UnlockableItem* item = GetUnlockable(i);
        if (!item) {
            stream.WriteBytes(kZeros, sizeof kZeros);
            continue;
        }
        stream.WriteValue(item->mCategory);
        stream.WriteValue(uint32_t(0));
        stream.WriteValue(item->mId);
        stream.WriteValue(item->mIsNew);
        stream.WriteBytes(kZeros, 7);
    }
    return !stream.GetError();
}

}  // namespace Vyk::BE
