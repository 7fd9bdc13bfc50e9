#pragma once
// An array value as it lies in loaded data and in layouts: a big-endian head, then the elements.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Attrib {

class Array {
public:
    static constexpr uint16_t kPadFlag = 0x8000;  // 8 bytes of padding follow the head

    uint32_t Allocated() const { return mAlloc; }
    uint32_t Count() const { return mCount; }
    uint32_t ElementSize() const { return mSize; }
    uint16_t GetTypeIndex() const { return uint16_t(mEncodedTypeAndPad & 0x7FFF); }
    void SetTypeIndex(uint16_t index) {
        mEncodedTypeAndPad = uint16_t((mEncodedTypeAndPad & kPadFlag) | (index & 0x7FFF));
    }
    uint32_t HeadSize() const { return (mEncodedTypeAndPad & kPadFlag) ? 16 : 8; }
    uint32_t BlockSize() const { return HeadSize() + Allocated() * ElementSize(); }  // head and elements

    // Element i, or null past the elements in use or the capacity.
    void* GetData(uint32_t i) const {
        if (i >= Count() || i >= Allocated()) return nullptr;
        return const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(this)) + HeadSize() + i * ElementSize();
    }

    be<uint16_t> mAlloc;
    be<uint16_t> mCount;
    be<uint16_t> mSize;
    be<uint16_t> mEncodedTypeAndPad;
};
static_assert(sizeof(Array) == 8);

}  // namespace Attrib
