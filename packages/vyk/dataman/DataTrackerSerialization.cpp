#include "dataman/DataTrackerSerialization.h"

#include <cstring>

#include "dataman/ReplayFormat.h"

namespace DataSystem {

using namespace Serialization;

namespace {

template <typename T> void Put(uint8_t* at, const T& record) { std::memcpy(at, &record, sizeof(T)); }
template <typename T> T Take(const uint8_t* at) {
    T record;
    std::memcpy(&record, at, sizeof(T));
    return record;
}

int32_t RoomShare(int32_t room) { return int32_t(kRoomShare * double(room)); }

}  // namespace

// ---- writer

DataTracker::Serializer::Serializer(const DataTracker& tracker, uint32_t startFrame, uint32_t endFrame)
    : mDTracker(&tracker) {
    if (startFrame >= endFrame) {
        mPhase = SerializationPhase_Dormant;
        return;
    }
    const uint32_t first = tracker.GetClosestIndexToFrameNumber(startFrame, false);
    const uint32_t last = tracker.ShuffleForwardToClosestIndexToFrameNumber(first, endFrame);
    mCurWriteFrame = first;
    mEndWriteFrame = tracker.ShuffleForward(last);
    mNumBuffersToWrite = 1;
    for (uint32_t s = first; s != mEndWriteFrame && mNumBuffersToWrite <= int32_t(tracker.GetState().mMaxFramesTracked);) {
        const uint32_t next = tracker.ShuffleForward(s);
        if (next == s) break;
        ++mNumBuffersToWrite;
        s = next;
    }
}

int32_t DataTracker::Serializer::Serialize(uint8_t* block, int32_t room) {
    int32_t written = 0;
    const DataTracker& t = *mDTracker;
    const uint32_t maxFrames = t.GetState().mMaxFramesTracked;
    for (;;) {
        const int32_t r = room - written;
        switch (mPhase) {
            case SerializationPhase_HeaderInformation: {
                if (r < int32_t(sizeof(SerializedStateRecord))) {
                    mPhase = SerializationPhase_Dormant;
                    return 0;
                }
                SerializedStateRecord state;
                state.mMaxFramesTracked = maxFrames;
                state.mTotalPinnedDataSize = t.GetState().mTotalPinnedDataSize;
                state.mHeadFrameIndex = mEndWriteFrame;
                state.mTailFrameIndex = mCurWriteFrame;
                state.mLastValidFrameIndex = t.Header(mEndWriteFrame).GetPrevFrameIndex();
                Put(block + written, state);
                written += int32_t(sizeof(state));
                mPhase = SerializationPhase_FrameHeaders;
                break;
            }
            case SerializationPhase_FrameHeaders: {
                if (r < int32_t(sizeof(FrameHeader_Header))) return written;
                const int32_t left = int32_t(maxFrames - mCurHeader);
                int32_t n = RoomShare(r - 8) / int32_t(kHeaderSize);
                if (n > left) n = left;
                if (r - 8 <= 8 || n <= 0) {
                    Put(block + written, FrameHeader_Header{-1, 0});
                    return written + 8;
                }
                Put(block + written, FrameHeader_Header{n, n * int32_t(kHeaderSize)});
                std::memcpy(block + written + 8, &t.Header(mCurHeader), size_t(n) * kHeaderSize);
                written += 8 + n * int32_t(kHeaderSize);
                mCurHeader += uint32_t(n);
                if (mCurHeader == maxFrames) mPhase = SerializationPhase_DataBuffers;
                break;
            }
            case SerializationPhase_DataBuffers: {
                if (r < int32_t(sizeof(DataBuffer_Header))) return written;
                const FrameHeader& h = t.Header(mCurWriteFrame);
                const uint8_t* bytes = t.FrameBytes(mCurWriteFrame);
                const int32_t size = bytes ? int32_t(h.GetDataStoredSize()) : 0;
                if (r - 20 <= 20 || size > RoomShare(r - 20)) {
                    if (written == 0 && r == room) {
                        // Not even an empty block holds it: stop rather than write terminators for ever.
                        mFailed = true;
                        mPhase = SerializationPhase_Dormant;
                        return 0;
                    }
                    Put(block + written, DataBuffer_Header{-1, -1, -1, -1, -1});
                    return written + 20;
                }
                Put(block + written, DataBuffer_Header{size, int32_t(h.GetDataLocation()), int32_t(h.GetDataBufferID()),
                                                       int32_t(h.GetFrameNumber()), size});
                if (size > 0) std::memcpy(block + written + 20, bytes, size_t(size));
                written += 20 + size;
                ++mNumBuffersWritten;
                mCurWriteFrame = t.ShuffleForward(mCurWriteFrame);
                if (mNumBuffersWritten >= mNumBuffersToWrite) {
                    mPhase = SerializationPhase_Dormant;
                    return written;
                }
                break;
            }
            case SerializationPhase_Dormant:
                return written;
        }
    }
}

// ---- reader

DataTracker::Deserializer::Deserializer(DataTracker& tracker, uint32_t, uint32_t, uint32_t maxFrameSize)
    : mDTracker(&tracker), mMaxFrameSize(maxFrameSize) {}

int32_t DataTracker::Deserializer::Fail(const char* error) {
    mError = error;
    mPhase = SerializationPhase_Dormant;
    mDTracker->ResetSystem();
    return 0;
}

bool DataTracker::Deserializer::FinishHeaders() {
    DataTracker& t = *mDTracker;
    SerializedState& state = t.mSerializeState;
    const uint32_t n = state.mMaxFramesTracked;
    FrameHeader* headers = t.mFrameHeaders;
    if (state.mHeadFrameIndex == state.mTailFrameIndex) {
        t.ResetSystem();  // an empty range
        return true;
    }
    // Only the chain from the tail to the head is kept: pins are gone and every other slot is free.
    headers[state.mTailFrameIndex].SetPinSignature(0);
    headers[state.mTailFrameIndex].SetPrevFrameIndex(kInvalidFrameIndex);
    std::memset(t.mMiscSortingCollection, 0, sizeof(uint16_t) * n);
    uint32_t cur = state.mTailFrameIndex;
    uint32_t count = 0;
    for (; cur != state.mHeadFrameIndex; ++count) {
        if (count >= n - 1 || cur >= n) {
            mError = "the frame chain does not reach the head";
            return false;
        }
        headers[cur].SetPinSignature(0);
        t.mMiscSortingCollection[cur] = 1;
        cur = headers[cur].GetNextFrameIndex();
    }
    const uint32_t newest = headers[state.mHeadFrameIndex].GetPrevFrameIndex();
    if (newest != state.mLastValidFrameIndex) {
        mError = "the newest frame is not the one before the head";
        return false;
    }
    for (uint32_t s = 0; s < n; ++s)
        if (!t.mMiscSortingCollection[s] && s != state.mHeadFrameIndex) headers[s].Init();
    const uint32_t headPrev = headers[state.mHeadFrameIndex].GetPrevFrameIndex();
    headers[state.mHeadFrameIndex].Init();
    headers[state.mHeadFrameIndex].SetPrevFrameIndex(headPrev);
    t.RebuildBufferChains();
    if (const char* problem = t.CheckChain(); *problem) {
        mError = problem;
        return false;
    }
    for (cur = state.mTailFrameIndex; cur != state.mHeadFrameIndex; cur = headers[cur].GetNextFrameIndex())
        if (headers[cur].GetDataStoredSize() > mMaxFrameSize) {
            mError = "a frame is larger than the restore buffers";
            return false;
        }
    mNumReadBuffers = count;
    mCurReadSlot = state.mTailFrameIndex;
    return true;
}

bool DataTracker::Deserializer::Finish() {
    DataTracker& t = *mDTracker;
    const uint32_t head = t.mSerializeState.mHeadFrameIndex;
    t.SetTailToFrameIndex(t.mSerializeState.mTailFrameIndex);
    t.SetHeadToFrameIndex(head);
    mPhase = SerializationPhase_Dormant;
    return true;
}

int32_t DataTracker::Deserializer::Deserialize(const uint8_t* block, int32_t length) {
    if (!block || length < 0) return 0;
    DataTracker& t = *mDTracker;
    const uint32_t maxFrames = t.mSerializeState.mMaxFramesTracked;
    int32_t at = 0;
    for (;;) {
        const int32_t left = length - at;
        switch (mPhase) {
            case SerializationPhase_HeaderInformation: {
                if (left < int32_t(sizeof(SerializedStateRecord))) return Fail("the stream has no tracker state");
                const auto state = Take<SerializedStateRecord>(block + at);
                at += int32_t(sizeof(state));
                if (state.mMaxFramesTracked != maxFrames) return Fail("the header count differs from the store's");
                if (state.mHeadFrameIndex >= maxFrames || state.mTailFrameIndex >= maxFrames ||
                    (state.mHeadFrameIndex != state.mTailFrameIndex && state.mLastValidFrameIndex >= maxFrames))
                    return Fail("a slot of the state is out of range");
                t.mSerializeState.mTotalPinnedDataSize = 0;  // the pins are not carried over
                t.mSerializeState.mHeadFrameIndex = state.mHeadFrameIndex;
                t.mSerializeState.mTailFrameIndex = state.mTailFrameIndex;
                t.mSerializeState.mLastValidFrameIndex = state.mLastValidFrameIndex;
                mPhase = SerializationPhase_FrameHeaders;
                break;
            }
            case SerializationPhase_FrameHeaders: {
                if (left < int32_t(sizeof(FrameHeader_Header))) return at;
                const auto chunk = Take<FrameHeader_Header>(block + at);
                at += 8;
                const int32_t count = chunk.num_headers;
                if (count == -1) return at;
                if (count <= 0 || uint32_t(count) > maxFrames - mCurHeader || chunk.compressed_size != count * int32_t(kHeaderSize) ||
                    chunk.compressed_size > length - at)
                    return Fail("a chunk of frame headers does not fit");
                std::memcpy(&t.mFrameHeaders[mCurHeader], block + at, size_t(chunk.compressed_size));
                at += chunk.compressed_size;
                mCurHeader += uint32_t(count);
                if (mCurHeader == maxFrames) {
                    if (!FinishHeaders()) return Fail(mError);
                    if (t.IsEmpty()) {
                        mPhase = SerializationPhase_Dormant;
                        return at;
                    }
                    mPhase = SerializationPhase_DataBuffers;
                }
                break;
            }
            case SerializationPhase_DataBuffers: {
                if (left < int32_t(sizeof(DataBuffer_Header))) return at;
                const auto record = Take<DataBuffer_Header>(block + at);
                at += 20;
                if (record.IsTerminator()) return at;
                const FrameHeader& h = t.mFrameHeaders[mCurReadSlot];
                if (record.mDataSize != int32_t(h.GetDataStoredSize()) || record.mDataLocation != int32_t(h.GetDataLocation()) ||
                    record.mDataBufferID != int32_t(h.GetDataBufferID()) || record.mFrameNumber != int32_t(h.GetFrameNumber()) ||
                    record.compressed_size != record.mDataSize)
                    return Fail("a frame record does not match its header");
                if (record.compressed_size > length - at) return Fail("a frame record runs past its block");
                uint8_t* target = const_cast<uint8_t*>(t.FrameBytes(mCurReadSlot));
                if (!target) return Fail("a frame record lies outside the data buffers");
                const uint8_t* bytes = block + at;
                if (!WalkSubframes(bytes, h.GetDataStoredSize(), h.GetNumSubframes(), [](Subframe, const uint8_t*) {}))
                    return Fail("a subframe runs past its frame");
                std::memcpy(target, bytes, h.GetDataStoredSize());
                at += record.compressed_size;
                ++mCurReadBuffer;
                mCurReadSlot = h.GetNextFrameIndex();
                if (mCurReadBuffer == mNumReadBuffers) {
                    Finish();
                    return at;
                }
                break;
            }
            case SerializationPhase_Dormant:
                return at;
        }
    }
}

}  // namespace DataSystem
