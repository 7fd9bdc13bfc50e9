#pragma once
// The tracker's part of the replay stream: its state, every frame header in chunks, and the bytes
// of the frames of a range, each piece fitted into the caller's blocks.

#include <cstdint>

#include "dataman/DataTracker.h"

namespace DataSystem {

class DataTracker::Serializer {
public:
    enum SerializationPhase : int32_t {
        SerializationPhase_HeaderInformation = 0,
        SerializationPhase_FrameHeaders = 1,
        SerializationPhase_DataBuffers = 2,
        SerializationPhase_Dormant = 3,
    };

    // A first number at or above the last writes nothing.
    Serializer(const DataTracker& tracker, uint32_t startFrame, uint32_t endFrame);
    int32_t Serialize(uint8_t* block, int32_t room);  // bytes written into this block
    bool IsFinished() const { return mPhase == SerializationPhase_Dormant; }
    // True when a record could not fit even an empty block: the stream is incomplete.
    bool HasFailed() const { return mFailed; }

private:
    const DataTracker* mDTracker;
    SerializationPhase mPhase = SerializationPhase_HeaderInformation;
    uint32_t mCurHeader = 0;
    uint32_t mCurWriteFrame = kInvalidFrameIndex;
    uint32_t mEndWriteFrame = kInvalidFrameIndex;
    int32_t mNumBuffersWritten = 0;
    int32_t mNumBuffersToWrite = 0;
    bool mFailed = false;
};

class DataTracker::Deserializer {
public:
    // `maxFrameSize`: the largest frame the store can restore; longer records are refused.
    Deserializer(DataTracker& tracker, uint32_t startFrame, uint32_t endFrame, uint32_t maxFrameSize);
    int32_t Deserialize(const uint8_t* block, int32_t length);  // bytes consumed from this block
    bool IsFinished() const { return mPhase == SerializationPhase_Dormant && !mError; }
    bool HasFailed() const { return mError != nullptr; }
    const char* GetError() const { return mError ? mError : ""; }

private:
    using SerializationPhase = Serializer::SerializationPhase;
    static constexpr SerializationPhase SerializationPhase_HeaderInformation = Serializer::SerializationPhase_HeaderInformation;
    static constexpr SerializationPhase SerializationPhase_FrameHeaders = Serializer::SerializationPhase_FrameHeaders;
    static constexpr SerializationPhase SerializationPhase_DataBuffers = Serializer::SerializationPhase_DataBuffers;
    static constexpr SerializationPhase SerializationPhase_Dormant = Serializer::SerializationPhase_Dormant;

    int32_t Fail(const char* error);  // empties the store; -> 0
    bool FinishHeaders();             // checks the loaded chain; false with the error set
    bool Finish();

    DataTracker* mDTracker;
    uint32_t mMaxFrameSize;
    SerializationPhase mPhase = SerializationPhase_HeaderInformation;
    uint32_t mCurHeader = 0;
    uint32_t mCurReadBuffer = 0;
    uint32_t mNumReadBuffers = 0;
    uint32_t mCurReadSlot = kInvalidFrameIndex;
    const char* mError = nullptr;
};

}  // namespace DataSystem
