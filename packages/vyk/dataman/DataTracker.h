#pragma once
// The frame tracker: a ring of frame headers and up to 1024 data buffers holding the recorded
// frames. New frames overwrite the oldest whose bytes or slot they need; up to four pins keep
// frame ranges in place while the ring moves on around them.

#include <array>
#include <cstdint>

#include "dataman/DataBuffer.h"
#include "dataman/FrameHeader.h"

namespace Qe::Thread { class Mutex; }

namespace DataSystem {

class DataTracker;

inline constexpr uint32_t kMaxDataBuffers = 1024;
inline constexpr uint32_t kMaxDataBufferSize = 0x40000;
inline constexpr uint32_t kMaxPins = 4;

struct SerializedState {
    uint32_t mMaxFramesTracked = 0;      // header slots
    uint32_t mTotalPinnedDataSize = 0;   // bytes of pinned frames
    uint32_t mHeadFrameIndex = 0;        // slot receiving the next frame; never alive
    uint32_t mTailFrameIndex = 0;        // oldest live frame
    uint32_t mLastValidFrameIndex = kInvalidFrameIndex;  // newest frame
};

class DataBufferManager {
public:
    ~DataBufferManager() { Purge(); }
    bool Add(DataBuffer* buffer);  // false when full
    void Purge();
    uint32_t GetNumBuffers() const { return mNumBuffers; }
    DataBuffer* GetBuffer(uint32_t id) const { return id < mNumBuffers ? mBuffers[id] : nullptr; }

private:
    std::array<DataBuffer*, kMaxDataBuffers> mBuffers{};
    uint32_t mNumBuffers = 0;
};

class PinnedFrameManager {
public:
    struct PinInfo {
        uint32_t startframenumber = kInvalidFrameNumber;
        uint32_t endframenumber = kInvalidFrameNumber;
        uint32_t startframeindex = kInvalidFrameIndex;
        uint32_t endframeindex = kInvalidFrameIndex;
        int32_t additionalframestopin = 0;
        int32_t pinID = -1;
        uint32_t pinmask = 0;
    };

    explicit PinnedFrameManager(DataTracker* tracker) : mDTracker(tracker) { ResetSystem(); }
    void ResetSystem();  // every pin free, next id 0
    int32_t RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional);  // id or -1
    void ReleasePin(int32_t pinId);
    void OnFrameStored(uint32_t slot);  // pins still taking frames take this one
    int32_t GetNumActivePins() const { return mActivePins; }
    uint32_t GetPinStartFrame(int32_t pinId) const;  // kInvalidFrameNumber for an unknown id
    uint32_t GetPinEndFrame(int32_t pinId) const;
    const PinInfo* FindPinContaining(uint32_t frameNumber) const;

private:
    const PinInfo* Find(int32_t pinId) const;

    int32_t mCurPinID = 0;
    int32_t mActivePins = 0;
    DataTracker* mDTracker;
    std::array<PinInfo, kMaxPins> mPins;
};

class DataTracker {
public:
    class Serializer;
    class Deserializer;

    // Budgets below 16 slots are raised to 16 and above 0xFFF0 cut to it, so that a slot number
    // never reads as kInvalidFrameIndex; then cut to a multiple of 16.
    DataTracker(int32_t ramRemaining, int32_t frameBudget, uint32_t bufferBytes, float pinRatio);
    ~DataTracker();
    DataTracker(const DataTracker&) = delete;
    DataTracker& operator=(const DataTracker&) = delete;

    static uint32_t SizeBudget(int32_t frameBudget);

    void Ready(bool unused = false);  // pin manager and data buffers, once
    void Purge();
    void ResetSystem();
    // Stores the frame packed in `frame` in the head slot `head`. False when it cannot be
    // stored (longer than a buffer, no room around the pins, every other slot pinned, or no
    // buffers): the store is left as it was.
    bool AddFrame(FrameHeader& head, const DataBuffer& frame, int32_t uncompressedBytes, Qe::Thread::Mutex* mutex);

    bool FrameNumberIsInBuffers(uint32_t frameNumber) const;
    uint32_t GetLastFrameNumberInBuffer() const;  // 0 when empty
    uint32_t GetOldestFrameNumberInBuffer() const { return Header(mSerializeState.mTailFrameIndex).GetFrameNumber(); }
    uint32_t GetClosestIndexToFrameNumber(uint32_t frameNumber, bool roundUp) const;
    uint32_t ShuffleForward(uint32_t slot) const;
    uint32_t ShuffleBack(uint32_t slot) const;
    uint32_t ShuffleForwardToClosestIndexToFrameNumber(uint32_t slot, uint32_t frameNumber) const;
    uint32_t SkipForward(uint32_t frameNumber, uint32_t count) const;
    uint32_t SkipBackward(uint32_t frameNumber, uint32_t count) const;
    void SetHeadToFrameIndex(uint32_t slot);
    void SetTailToFrameIndex(uint32_t slot);
    void EraseAllButLastNFrames(int32_t count);

    int32_t RequestPin(uint32_t firstFrameNumber, uint32_t lastFrameNumber, int32_t additional);
    void ReleasePin(int32_t pinId);
    int32_t GetNumActivePins() const;
    int32_t GetMaxPinsAllowed() const { return int32_t(kMaxPins); }
    uint32_t GetPinStartFrame(int32_t pinId) const;
    uint32_t GetPinEndFrame(int32_t pinId) const;
    bool PinFrames(uint32_t mask, uint32_t firstSlot, uint32_t lastSlot, int32_t additional);
    void UnpinFrames(uint32_t mask);
    void PinStoredFrame(uint32_t mask, uint32_t slot);  // a pin taking a newly stored frame

    bool IsEmpty() const { return mSerializeState.mHeadFrameIndex == mSerializeState.mTailFrameIndex; }
    const SerializedState& GetState() const { return mSerializeState; }
    FrameHeader& GetHeadFrameHeader() { return mFrameHeaders[mSerializeState.mHeadFrameIndex]; }
    const FrameHeader& Header(uint32_t slot) const { return mFrameHeaders[slot]; }
    const uint8_t* FrameBytes(uint32_t slot) const;  // null when the slot's bytes lie outside the buffers
    uint32_t GetNumBuffers() const { return mDataBufferManager.GetNumBuffers(); }
    DataBuffer* GetBuffer(uint32_t id) const { return mDataBufferManager.GetBuffer(id); }
    uint32_t GetBufferSize() const;  // bytes of each data buffer
    uint32_t GetActualBufferSize() const { return mActualBufferSize; }
    uint32_t GetNumTimesFramesLooped() const { return mNumTimesFramesLooped; }
    uint32_t GetNumFramesSubmitted() const { return mNumFramesSubmitted; }
    float GetAverageFrameSize() const { return mAverageFrameSize; }
    uint32_t GetFirstFrameIndexInDataBuffer(uint32_t id) const { return mFirstFrameIndexInDataBuffer[id]; }
    uint32_t GetLastFrameIndexInDataBuffer(uint32_t id) const { return mLastFrameIndexInDataBuffer[id]; }
    // Empty when every live frame, from tail to newest, is linked both ways, alive, numbered one
    // after the other and inside the buffers; otherwise what is wrong.
    const char* CheckChain() const;

private:
    uint32_t NextSlot(uint32_t slot) const { return slot + 1 >= mSerializeState.mMaxFramesTracked ? 0 : slot + 1; }
    bool PlaceFrame(FrameHeader& head, uint32_t length, uint32_t maxAlignment);
    bool HasUnpinnedSlotAfter(uint32_t slot) const;
    void StoreFrame(uint32_t slot, uint32_t length);
    void AdvanceHead(uint32_t from);
    void SetTailInternal(uint32_t slot);
    void DropThrough(uint32_t slot);  // the tail moves past the slot: it and every older frame go
    void Release(uint32_t slot);  // not alive, out of both chains
    void UnlinkTime(uint32_t slot);
    void AppendToBufferChain(uint32_t slot);
    void RemoveFromBufferChain(uint32_t slot);
    uint32_t SearchClosest(uint32_t first, uint32_t last, uint32_t frameNumber, bool roundUp) const;
    void RebuildBufferChains();

    SerializedState mSerializeState;
    uint32_t mActualBufferSize = 0;
    uint32_t mSizeofFrameHeaders = 0;
    uint32_t mNumTimesFramesLooped = 0;
    uint32_t mNumFramesSubmitted = 0;
    uint32_t mTotalCompressedDataWritten = 0;
    uint32_t mMaxFrameSize = 0;
    uint32_t mTotalUncompressedDataSubmitted = 0;
    uint32_t mLastPinnedFrameIndex = kInvalidFrameIndex;
    float mAverageFrameSize = 0.0f;
    float mDesiredPinRatio;
    int32_t mDesiredRAMRemaining;
    uint32_t mDesiredBufferSize;
    DataBufferManager mDataBufferManager;
    FrameHeader* mFrameHeaders = nullptr;  // mMaxFramesTracked slots
    bool mOwnsHeaders = true;
    std::array<uint16_t, kMaxDataBuffers> mLastFrameIndexInDataBuffer{};
    std::array<uint16_t, kMaxDataBuffers> mFirstFrameIndexInDataBuffer{};
    uint16_t* mMiscSortingCollection = nullptr;  // scratch while placing a frame
    PinnedFrameManager* mPinnedFrameManager = nullptr;
};

}  // namespace DataSystem
