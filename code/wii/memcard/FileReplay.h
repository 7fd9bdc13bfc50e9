#pragma once
// "replay0" (726 blocks): five saved replays. After the 8-byte header come the five context
// records, the five thumbnails and the five custom characters, each record after its CRC, then
// one 0x240000-byte area per replay holding the frame store's stream as checksummed chunks
// {CRC, length, bytes}, ended by a chunk of length 0. Read and written on the save thread.
//
// A save writes what was taken at its post (a Snapshot): the context, the thumbnail, the custom
// character and the frame range, whose frames the poster pins in the store until the save is
// done. At most the last 1,000 frames are kept; a stream too long for its area loses 100 frames
// from its beginning at a time, worked out before anything is written, so a replay that cannot
// be saved at all changes nothing. The whole save goes through one handle, so a failed or short
// write commits nothing.
//
// Reads check before they load: a context needs its CRC, a terminated name, level 0-20,
// character 0-17 and 0 <= start <= end; a frame stream is walked whole (every chunk inside its
// area, at most 0x40000 bytes, its CRC matching) before the store sees a chunk of it. What fails
// is refused without a storage error, and the refused slots are named so that only they are
// repaired.

#include <cstdint>

#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/memcard/FileNand.h"

namespace DataSystem {
class DataMan;
}

namespace Vyk::MemCard {

class FileReplay : public FileNand {
public:
    static constexpr int32_t kBlocks = 726;
    static constexpr const char kFileName[] = "replay0";
    static constexpr int32_t kNumSlots = BE::ReplayBackEnd::kNumReplays;
    static constexpr uint32_t kContextOffset = 8;
    static constexpr uint32_t kContextBytes = sizeof(BE::tReplayContextData);  // 40
    static constexpr uint32_t kContextRecord = 4 + kContextBytes;
    static constexpr uint32_t kThumbnailOffset = kContextOffset + kNumSlots * kContextRecord;  // 228
    static constexpr uint32_t kThumbnailBytes = 3456;  // a 96x72 picture in the compressed format
    static constexpr uint32_t kThumbnailRecord = 4 + kThumbnailBytes;
    static constexpr uint32_t kCACOffset = kThumbnailOffset + kNumSlots * kThumbnailRecord;  // 17528
    static constexpr uint32_t kCACBytes = 10000;
    static constexpr uint32_t kCACRecord = 4 + kCACBytes;
    static constexpr uint32_t kFramesOffset = kCACOffset + kNumSlots * kCACRecord;  // 67548
    static constexpr uint32_t kFrameArea = 0x240000;
    static constexpr uint32_t kTotalSize = kFramesOffset + kNumSlots * kFrameArea;  // 11864028
    static constexpr uint32_t kChunkHead = 8;
    static constexpr uint32_t kMaxChunk = 0x40000;
    static constexpr uint32_t kMaxFrames = 1000;
    static constexpr uint32_t kShortenStep = 100;

    static constexpr uint32_t ContextOffset(int32_t slot) { return kContextOffset + uint32_t(slot) * kContextRecord; }
    static constexpr uint32_t ThumbnailOffset(int32_t slot) { return kThumbnailOffset + uint32_t(slot) * kThumbnailRecord; }
    static constexpr uint32_t CACOffset(int32_t slot) { return kCACOffset + uint32_t(slot) * kCACRecord; }
    static constexpr uint32_t FramesOffset(int32_t slot) { return kFramesOffset + uint32_t(slot) * kFrameArea; }

    // What a replay save writes, taken on the posting thread.
    struct Snapshot {
        int32_t slot = -1;
        BE::tReplayContextData context{};  // name and markers of the back end's record, the game's level and character
        uint8_t thumbnail[kThumbnailBytes] = {};
        uint8_t cac[kCACBytes] = {};  // the custom character when the game's character is the custom one
        uint32_t start = 0, end = 0;  // the frames to write: the markers, cut to the last kMaxFrames
        DataSystem::DataMan* store = nullptr;
    };
    // From the modules and the presentation's frame store, now. False for a slot outside 0-4, a
    // missing module or store, or a context the readers would refuse.
    static bool TakeSnapshot(int32_t slot, Snapshot& out);
    // The frame store replays are written from and read into: the presentation's.
    static DataSystem::DataMan* FrameStore();

    FileReplay();
    void DefaultData() override;
    bool WriteDefaultDataToDisk() override;

    bool WriteToDisk(const Snapshot& snapshot);
    bool ReadContextDataFromDisk();
    bool ReadThumbnailDataFromDisk();
    bool ReadCACDataFromDisk(int32_t slot);
    bool ReadFrameDataFromDisk(int32_t slot);
    bool ValidateFrameData(int32_t slot);
    bool ResetReplay(int32_t slot);  // one empty slot, and its record in the back end
    // Rewrites the thumbnail records of the slots in `mask` as blank pictures with their CRCs.
    bool ResetThumbnails(uint32_t mask);

    // The first frame the last successful save kept (the markers' start, cut as above).
    uint32_t LastSavedStart() const { return mLastSavedStart; }
    // Why the last read failed without a storage error: the header (version 52, size), or the
    // records of these slots (bit i: slot i) were refused.
    bool HeaderWasRefused() const { return mHeaderRefused; }
    uint32_t RefusedSlots() const { return mRefusedSlots; }

    // The checks on stored bytes: the 8-byte header, a context record {CRC, context}, a thumbnail
    // or custom-character record {CRC, bytes}.
    static bool HeaderIsValid(const uint8_t* header);
    static bool ContextRecordIsValid(const uint8_t* record);
    static bool ThumbnailRecordIsValid(const uint8_t* record);
    static bool CACRecordIsValid(const uint8_t* record);
    // Whether a chunk head at `position` of a frame area names a length the readers take: at
    // most kMaxChunk and inside the area (0 ends the stream).
    static bool ChunkLengthIsValid(uint32_t position, int32_t length);
    // A whole frame area held in memory walked as the readers walk it: every chunk taken by
    // ChunkLengthIsValid with its CRC matching, up to the empty one. `chunks` gets the data chunks
    // walked and `streamBytes` the bytes up to the end mark, whatever the answer.
    static bool FrameAreaIsValid(const uint8_t* area, uint32_t* chunks = nullptr, uint32_t* streamBytes = nullptr);

private:
    enum class Walk { Check, Load };
    bool ReadHeaderChecked();  // on the open handle
    // Walks slot `slot`'s chunks on the open handle, handing each to `load` when loading.
    bool WalkFrames(int32_t slot, Walk walk, void* deserializer);
    // Bytes of the stream of frames first..end with its chunk heads and end mark; 0 when the
    // serializer failed. Uses the transfer buffer.
    static uint32_t StreamBytes(DataSystem::DataMan& store, uint32_t first, uint32_t end);
    bool WriteEmptySlot(int32_t slot);  // on the open handle
    void ClearRefusals();

    uint32_t mLastSavedStart = 0;
    uint32_t mChunksWalked = 0;  // data chunks of the last walk
    uint32_t mRefusedSlots = 0;
    bool mHeaderRefused = false;
};

}  // namespace Vyk::MemCard
