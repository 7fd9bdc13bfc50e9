#pragma once
// What every part of the frame store shares: its memory hooks, the "no frame" values, and the
// word that heads each provider's record inside a frame.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "ztcore/BitFields.h"

namespace Qe::Allocator { class ICoreAllocator; }

namespace DataSystem {

inline constexpr uint32_t kInvalidFrameIndex = 0xFFFF;     // no header slot
inline constexpr uint32_t kInvalidFrameNumber = 0x1FFFFFF;  // no frame; never handed out
inline constexpr uint32_t kDataSystemVersionNumber = 1;      // of the replay stream

enum eDataSysAllocKind : int32_t { kDataSysAlloc_Permanent = 0, kDataSysAlloc_Temporary = 1 };

// Null puts the default core allocator back.
void DataSys_SetCoreAllocator(Qe::Allocator::ICoreAllocator* allocator);
Qe::Allocator::ICoreAllocator* DataSys_GetCoreAllocator();
void* DataSys_Alloc(size_t size, const char* name, int32_t kind);  // null when out of memory
void DataSys_Free(void* block);

// An object in memory from the hooks; null when there is none.
template <typename T, typename... Args> T* DataSys_New(const char* name, Args&&... args) {
    void* memory = DataSys_Alloc(sizeof(T), name, kDataSysAlloc_Permanent);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T> void DataSys_Delete(T* object) {
    if (!object) return;
    object->~T();
    DataSys_Free(object);
}

// Heads a provider's record in a frame: record size, provider id, alignment offset (always 0),
// compressed flag.
class Subframe {
public:
    static constexpr uint32_t kMaxSize = 0x7FFFF;

    Subframe() = default;
    Subframe(uint32_t size, uint32_t providerId, bool compressed) {
        mBits.Set<0>(size);
        mBits.Set<1>(providerId);
        mBits.Set<3>(compressed ? 1 : 0);
    }
    uint32_t GetSize() const { return mBits.Get<0>(); }
    uint32_t GetProviderID() const { return mBits.Get<1>(); }
    uint32_t GetAlignmentOffset() const { return mBits.Get<2>(); }
    bool IsCompressed() const { return mBits.Get<3>() != 0; }

private:
    zt::core::BitFields<uint32_t, 19, 5, 7, 1> mBits;
};
static_assert(sizeof(Subframe) == 4);

// Hands each of a frame's `count` subframes (word, record bytes) to `visit`, stopping at one that
// would pass the frame's `size` bytes; -> whether all were inside and filled the frame exactly.
template <typename Visit> bool WalkSubframes(const uint8_t* bytes, uint32_t size, uint32_t count, Visit&& visit) {
    uint32_t at = 0;
    for (uint32_t n = 0; n < count; ++n) {
        if (size - at < 4) return false;
        Subframe word;
        std::memcpy(&word, bytes + at, 4);
        if (word.GetSize() > size - at - 4) return false;
        visit(word, bytes + at + 4);
        at += 4 + word.GetSize();
    }
    return at == size;
}

}  // namespace DataSystem
