#pragma once
// Byte buffers of the frame store: frames being packed, restored records and the data buffers
// that hold the recorded frames. All take their bytes through the data-system hooks.

#include <cstdint>

#include "ztcore/BitFields.h"

namespace DataSystem {

class SimpleDataBuffer {
public:
    SimpleDataBuffer() = default;
    explicit SimpleDataBuffer(int32_t size) { Allocate(size); }
    ~SimpleDataBuffer();
    SimpleDataBuffer(const SimpleDataBuffer&) = delete;
    SimpleDataBuffer& operator=(const SimpleDataBuffer&) = delete;

    // Copies `length` bytes at `offset` when length is positive; -> length. The caller keeps
    // offset + length within the buffer.
    int32_t WriteData(uint32_t offset, const void* source, int32_t length);
    bool Allocate(int32_t size);  // replaces the bytes; false (size 0) when memory cannot be had
    void Purge();                 // frees the bytes

    uint8_t* GetData() const { return mData; }
    int32_t GetBufferSize() const { return mBufferSize; }

protected:
    uint8_t* mData = nullptr;
    int32_t mBufferSize = 0;
};

class DataBuffer : public SimpleDataBuffer {
public:
    DataBuffer() = default;
    explicit DataBuffer(int32_t size) : SimpleDataBuffer(size) {}

    void Init() { mState.SetWord(0); }  // empty, no alignment asked
    uint32_t GetCurrentLocation() const { return mState.Get<0>(); }  // bytes written so far
    void SetCurrentLocation(uint32_t location) { mState.Set<0>(location); }
    uint32_t GetMaxAlignment() const { return mState.Get<1>(); }
    uint32_t GetRoom() const { return uint32_t(mBufferSize) - GetCurrentLocation(); }
    uint32_t GetAlignmentOffset(uint32_t alignment, uint32_t extra) const;
    // Zero padding up to `alignment`, then the bytes; -> length, or 0 with nothing appended when
    // padding and bytes do not fit.
    int32_t AddData(const void* source, int32_t length, uint32_t alignment);

private:
    zt::core::BitFields<uint32_t, 25, 6, 1> mState;  // location, largest alignment, unused
};

}  // namespace DataSystem

namespace DataSystem {

// A DataBuffer object and its bytes, both from the data-system hooks; null when either fails.
DataBuffer* CreateDataBuffer(int32_t size);
void DestroyDataBuffer(DataBuffer* buffer);  // null does nothing

}  // namespace DataSystem
