#pragma once
// The records of the replay stream, all big-endian: the stream header, the tracker's state, the
// head of each chunk of frame headers and of each frame-data record. Terminators end a block.

#include <cstdint>

#include "ztcore/Endian.h"

namespace DataSystem::Serialization {

struct StreamHeader {
    be<uint32_t> version;
    be<uint32_t> StartFrameNumber;
    be<uint32_t> EndFrameNumber;
};
static_assert(sizeof(StreamHeader) == 12);

struct SerializedStateRecord {
    be<uint32_t> mMaxFramesTracked;
    be<uint32_t> mTotalPinnedDataSize;
    be<uint32_t> mHeadFrameIndex;
    be<uint32_t> mTailFrameIndex;
    be<uint32_t> mLastValidFrameIndex;
};
static_assert(sizeof(SerializedStateRecord) == 20);

struct FrameHeader_Header {
    be<int32_t> num_headers;  // -1: nothing more in this block
    be<int32_t> compressed_size;
};
static_assert(sizeof(FrameHeader_Header) == 8);

struct DataBuffer_Header {
    be<int32_t> mDataSize;
    be<int32_t> mDataLocation;
    be<int32_t> mDataBufferID;
    be<int32_t> mFrameNumber;
    be<int32_t> compressed_size;
    bool IsTerminator() const {
        return mDataSize == -1 && mDataLocation == -1 && mDataBufferID == -1 && mFrameNumber == -1 && compressed_size == -1;
    }
};
static_assert(sizeof(DataBuffer_Header) == 20);

inline constexpr uint32_t kHeaderSize = 20;  // one frame header in a chunk
inline constexpr double kRoomShare = 0.8;    // each chunk or record leaves a fifth of the room unused

}  // namespace DataSystem::Serialization
