#include "dataman/DataBuffer.h"

#include <cstring>

#include "dataman/DataSys.h"

namespace DataSystem {

bool SimpleDataBuffer::Allocate(int32_t size) {
    Purge();
    if (size <= 0) return size == 0;
    mData = static_cast<uint8_t*>(DataSys_Alloc(size_t(size), "DataBuffer", kDataSysAlloc_Permanent));
    mBufferSize = mData ? size : 0;
    return mData != nullptr;
}

SimpleDataBuffer::~SimpleDataBuffer() { Purge(); }

int32_t SimpleDataBuffer::WriteData(uint32_t offset, const void* source, int32_t length) {
    if (length > 0) std::memcpy(mData + offset, source, size_t(length));
    return length;
}

void SimpleDataBuffer::Purge() {
    DataSys_Free(mData);
    mData = nullptr;
    mBufferSize = 0;
}

uint32_t DataBuffer::GetAlignmentOffset(uint32_t alignment, uint32_t extra) const {
    if (alignment == 0) return 0;
    const uint32_t at = GetCurrentLocation() + extra;
    return (alignment - at % alignment) % alignment;
}

int32_t DataBuffer::AddData(const void* source, int32_t length, uint32_t alignment) {
    if (length < 0) return 0;
    const uint32_t pad = GetAlignmentOffset(alignment, 0);
    if (uint64_t(pad) + uint32_t(length) > GetRoom()) return 0;
    const uint32_t at = GetCurrentLocation();
    if (pad) std::memset(mData + at, 0, pad);
    if (alignment > GetMaxAlignment()) mState.Set<1>(alignment);
    WriteData(at + pad, source, length);
    SetCurrentLocation(at + pad + uint32_t(length));
    return length;
}

}  // namespace DataSystem

#include <new>

namespace DataSystem {

DataBuffer* CreateDataBuffer(int32_t size) {
    void* memory = DataSys_Alloc(sizeof(DataBuffer), "DataBuffer", kDataSysAlloc_Permanent);
    if (!memory) return nullptr;
    auto* buffer = new (memory) DataBuffer(size);
    if (size > 0 && !buffer->GetData()) {
        DestroyDataBuffer(buffer);
        return nullptr;
    }
    return buffer;
}

void DestroyDataBuffer(DataBuffer* buffer) {
    if (!buffer) return;
    buffer->~DataBuffer();
    DataSys_Free(buffer);
}

}  // namespace DataSystem
