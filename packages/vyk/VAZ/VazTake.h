#pragma once
// A camera take as it lies in the loaded take file (`VARAravIdud`), read in place, and the
// playback object (`ZUZAruz`) that evaluates a take at a parameter 0..1 through one interval
// search (`RIVEriveda`) per channel.
//
// A block: the 108-byte head below, then per channel max(0, nIntervals − 2) key indices (the
// first key of intervals 1 .. n − 2), then per channel max(0, nIntervals − 1) interval boundaries
// in units of 1/65535, both u16; padding to 4 bytes; then for every element in index order
// ⌈count × bits / 32⌉ words, count being its channel's nKeys (key elements) or nIntervals.

#include <cstdint>

#include "VAZ/VazElements.h"
#include "VAZ/VazMaths.h"
#include "ztcore/Endian.h"

namespace VAZ {

struct VAZElementCount {
    le<uint16_t> nIntervals;
    le<uint16_t> nKeys;
};

struct VARAravIdud {
    le<uint32_t> Links[2];  // the group's list links in the file; this runtime links on the host side
    le<uint32_t> Group;     // the owning group in the file; kept on the host side as well
    le<float> Length;       // seconds
    le<uint32_t> Allocated;  // not trusted: a block of the file image is never freed by itself
    VAZElementCount ElementCounts[kNumChannels];

    static constexpr uint32_t kHeadSize = 108;

    uint32_t ComputeActualSize() const;  // bytes of the whole block; saturates on counts no file can hold
    // The block fits `available` bytes and its counts agree: every channel with intervals has at
    // least 2 keys and no key index reaches nKeys − 1. `why` names the first fault.
    bool Check(uint32_t available, const char*& why) const;

    const le<uint16_t>* KeyIndices(uint32_t channel) const;  // the channel's first, or past the end
    const le<uint16_t>* Parameters(uint32_t channel) const;
    const uint8_t* ElementData(uint32_t element) const;
};
static_assert(sizeof(VARAravIdud) == VARAravIdud::kHeadSize);

// The interval search of one channel, over the counts and tables of a block.
class RIVEriveda {
public:
    static constexpr uint16_t kNoInterval = 0xFFFF;

    void Init();
    // Finds the interval holding t; writes its start and end; true when the current one changed.
    bool SetParameter(float t, float& start, float& end);
    int32_t GetKeyIndex(uint32_t interval) const;  // K(i); negative only for a channel under 2 keys
    float GetIntervalParameter(uint32_t interval) const;
    float GetIntervalSize(uint32_t interval) const;
    bool IsHardCut(uint32_t interval, int direction) const;  // direction 0 previous, 1 next

    uint16_t nKeys = 0;
    uint16_t nIntervals = 0;
    uint16_t nCurrentInterval = kNoInterval;
    const le<uint16_t>* pKeyIndices = nullptr;
    const le<uint16_t>* pParameters = nullptr;

private:
    uint32_t Code(uint32_t interval) const;  // boundary i in 1/65535
};

class ZUZAruz {
public:
    ZUZAruz();
    ZUZAruz(const ZUZAruz&) = delete;
    ZUZAruz& operator=(const ZUZAruz&) = delete;

    void SetData(const VARAravIdud* data, float t);
    void SetDataPointers(const VARAravIdud* data, bool subtake);
    bool SetParameter(float t, bool force, bool subtake);  // true when the assembly interval changed
    void SetSubTake(int32_t number, bool restart);

    VAZValue GetValue(uint32_t element, uint32_t index) const;  // the default when out of the data
    float GetValueFloat(uint32_t element) const;
    int32_t GetValueInt(uint32_t element) const;
    float GetValueFloat(uint32_t element, uint32_t index) const;
    int32_t GetValueInt(uint32_t element, uint32_t index) const;
    float GetSlope(uint32_t element, uint32_t channel, uint32_t interval, int end) const;
    float GetSubTakeLength() const;
    // Seconds: the block's length, or the one set for this playback (a replay-driven scene's);
    // setting one does nothing without data, and new data drops it.
    float GetLength() const;
    void SetLength(float seconds);

    const VARAravIdud* pTakeData = nullptr;
    float fParameter = 0.0f;
    float fSubParameter = 0.0f;
    const VARAravIdud* pSubTakeData = nullptr;
    VAZValue Values[kNumElements];
    RIVEriveda Channels[kNumChannels];
    Cubic1D Cubics[kNumKeyElements];
    const uint8_t* ElementData[kNumElements];
    float fLength = 0.0f;  // 0: the block's own

private:
    bool AdvanceChannel(uint32_t channel, bool force, float t);  // true when its interval changed
};

}  // namespace VAZ
