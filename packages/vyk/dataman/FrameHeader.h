#pragma once
// One slot of the frame tracker: where a frame's bytes are, its links in time order and within
// its data buffer, its number and pins. Five big-endian words; saved replays carry them as they are.

#include <cstdint>

#include "dataman/DataSys.h"
#include "ztcore/BitFields.h"

namespace DataSystem {

class FrameHeader {
public:
    static constexpr uint32_t kMaxLocation = 0x40000;  // a location here or beyond starts the next buffer

    FrameHeader() { Init(); }
    void Init();  // not alive, no pins, nothing stored, frame number 0, no links

    uint32_t GetDataStoredSize() const { return mW0.Get<0>(); }
    void SetDataStoredSize(uint32_t size) { mW0.Set<0>(size); }
    uint32_t GetDataBufferID() const { return mW0.Get<1>(); }
    void SetDataBufferID(uint32_t id) { mW0.Set<1>(id); }
    uint32_t GetPinSignature() const { return mW0.Get<2>(); }
    void SetPinSignature(uint32_t pins) { mW0.Set<2>(pins); }
    uint32_t GetDataLocation() const { return mW1.Get<0>(); }
    bool GetVisited() const { return mW1.Get<1>() != 0; }
    uint32_t GetNextFrameIndex() const { return mW2.Get<0>(); }
    void SetNextFrameIndex(uint32_t slot) { mW2.Set<0>(slot); }
    uint32_t GetPrevFrameIndex() const { return mW2.Get<1>(); }
    void SetPrevFrameIndex(uint32_t slot) { mW2.Set<1>(slot); }
    uint32_t GetNextFrameInDB() const { return mW3.Get<0>(); }
    void SetNextFrameInDB(uint32_t slot) { mW3.Set<0>(slot); }
    uint32_t GetPrevFrameInDB() const { return mW3.Get<1>(); }
    void SetPrevFrameInDB(uint32_t slot) { mW3.Set<1>(slot); }
    uint32_t GetFrameNumber() const { return mW4.Get<0>(); }
    void SetFrameNumber(uint32_t number) { mW4.Set<0>(number); }
    uint32_t GetNumSubframes() const { return mW4.Get<1>(); }
    void SetNumSubframes(uint32_t count) { mW4.Set<1>(count); }
    bool IsAlive() const { return mW4.Get<2>() != 0; }

    void SetAlive(bool alive);  // clearing it also clears the pins
    bool IsPinned() const { return GetPinSignature() != 0; }
    bool IsPinned(uint32_t mask) const { return (GetPinSignature() & mask) != 0; }
    // Rounds up to a multiple of 4; at kMaxLocation or beyond moves to the next buffer at 0.
    void SetLocation(uint32_t location, uint32_t numBuffers);
    void IncDBID(uint32_t numBuffers);  // next buffer (the last wraps to 0), location 0
    bool IsInRegion(uint32_t start, uint32_t end) const;  // bytes overlap [start, end)

private:
    zt::core::BitFields<uint32_t, 18, 10, 4> mW0;  // stored size, buffer, pins
    zt::core::BitFields<uint32_t, 18, 1, 13> mW1;  // location, visited, unused
    zt::core::BitFields<uint32_t, 16, 16> mW2;     // next, previous in time
    zt::core::BitFields<uint32_t, 16, 16> mW3;     // next, previous in the data buffer
    zt::core::BitFields<uint32_t, 25, 6, 1> mW4;   // frame number, subframes, alive
};
static_assert(sizeof(FrameHeader) == 20);

}  // namespace DataSystem
