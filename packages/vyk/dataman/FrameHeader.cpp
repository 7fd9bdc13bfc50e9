#include "dataman/FrameHeader.h"

namespace DataSystem {

void FrameHeader::Init() {
    mW0.SetWord(0);
    mW1.SetWord(0);
    mW2.Set<0>(kInvalidFrameIndex);
    mW2.Set<1>(kInvalidFrameIndex);
    mW3.Set<0>(kInvalidFrameIndex);
    mW3.Set<1>(kInvalidFrameIndex);
    mW4.SetWord(0);
}

void FrameHeader::SetAlive(bool alive) {
    mW4.Set<2>(alive ? 1 : 0);
    if (!alive) SetPinSignature(0);
}

void FrameHeader::SetLocation(uint32_t location, uint32_t numBuffers) {
    const uint32_t rounded = (location + 3) & ~3u;
    if (rounded >= kMaxLocation) {
        IncDBID(numBuffers);
        return;
    }
    mW1.Set<0>(rounded);
}

void FrameHeader::IncDBID(uint32_t numBuffers) {
    const uint32_t next = GetDataBufferID() + 1;
    SetDataBufferID(next >= numBuffers ? 0 : next);
    mW1.Set<0>(0);
}

bool FrameHeader::IsInRegion(uint32_t start, uint32_t end) const {
    const uint32_t first = GetDataLocation();
    const uint32_t size = GetDataStoredSize();
    if (size == 0 || end <= start) return false;
    return first < end && first + size > start;
}

}  // namespace DataSystem
