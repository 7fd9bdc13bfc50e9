#pragma once
// Seek tables: for a sample position, the chunk of a stream to start reading at and the samples
// the decoder and the player drop after it. Large chunk tables are packed as runs of
// variable-length integers. Tables are data: every read is bounded by the table's size.

#include <cstdint>

namespace zt::audio::core {

namespace Unpack0 {
// Bytes used (1 to 5), or 0 when the integer does not fit before `end`.
int32_t UnpackInt32(const uint8_t* bytes, const uint8_t* end, int32_t* value);
}  // namespace Unpack0

// Columns read interleaved, row by row, from one byte stream; each column keeps a running value.
class PackedTableReader {
public:
    static constexpr int32_t kMaxColumns = 4;

    void Init(int32_t numColumns, const uint8_t* data, const uint8_t* end);
    bool UnpackNextRow(int32_t* values);  // false when a run header or delta passes the end

private:
    struct Column {
        uint32_t value = 0;     // wraps rather than overflowing on hostile deltas
        int64_t rowsLeft = 0;
        bool literal = false;
    };
    bool NextValue(Column& column, int32_t* value);

    const uint8_t* mpCursor = nullptr;
    const uint8_t* mpEnd = nullptr;
    Column mColumns[kMaxColumns];
    int32_t mNumColumns = 0;
};

class SeekTableParser {
public:
    // Walks no more rows than this: a packed repeat run could otherwise name billions of chunks.
    static constexpr int32_t kMaxChunks = 1 << 20;

    // True with the results filled for `position`; false (chunk results cleared) on a version
    // other than 0 or 1, a position past the end, or anything that lies outside `size` bytes.
    bool Parse(const void* table, uint32_t size, int32_t position);
    static const void* ParseHeaderData(const void* table, uint32_t size);  // version 1 only, else null

    const void* mpHeaderData = nullptr;
    const void* mpSeekData = nullptr;
    int32_t mSeekDataSize = 0;  // bytes of the chosen chunk's seek data
    int32_t mStreamSkip = 0;   // samples before the chosen chunk
    int32_t mDecoderSkip = 0;  // dropped by the decoder at the chunk's start
    int32_t mPlayerSkip = 0;   // dropped by the player after decoding (the codec's latency)
    uint32_t mChunkOffset = 0; // bytes of the stream before the chosen chunk
    int32_t mSeekDataVersion = 0;
    int32_t mLatency = 0;
    bool mIsNewFeedChunk = false;

private:
    void ClearChunkResults();
};

}  // namespace zt::audio::core
