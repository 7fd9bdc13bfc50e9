#include "zt/audio/core/SeekTableParser.h"

#include <algorithm>

namespace zt::audio::core {

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Payload mask and base by encoded length 1 to 4.
struct IntForm {
    uint32_t mask;
    uint32_t base;
};
constexpr IntForm kIntForms[5] = {{0, 0}, {0xFF, 0}, {0x3FFF, 96}, {0xFFFFF, 6240}, {0x3FFFFFF, 399456}};

}  // namespace

int32_t Unpack0::UnpackInt32(const uint8_t* bytes, const uint8_t* end, int32_t* value) {
    if (bytes >= end) return 0;
    const uint8_t b0 = bytes[0];
    const int32_t length = b0 < 0xC0 ? 1 : b0 < 0xF0 ? 2 : b0 < 0xFC ? 3 : b0 < 0xFF ? 4 : 5;
    if (end - bytes < length) return 0;
    if (length == 5) {
        *value = int32_t(Be32(bytes + 1));
        return 5;
    }
    uint32_t raw = 0;
    for (int32_t i = 0; i < length; ++i) raw = raw << 8 | bytes[i];
    const uint32_t payload = raw & kIntForms[length].mask;
    const int32_t magnitude = int32_t((payload >> 1) + kIntForms[length].base);
    *value = (payload & 1) ? -magnitude - 1 : magnitude;
    return length;
}

void PackedTableReader::Init(int32_t numColumns, const uint8_t* data, const uint8_t* end) {
    mNumColumns = std::clamp(numColumns, 0, kMaxColumns);
    mpCursor = data;
    mpEnd = end;
    for (Column& column : mColumns) column = Column{};
}

bool PackedTableReader::NextValue(Column& column, int32_t* value) {
    int32_t delta = 0;
    if (column.rowsLeft == 0) {
        int32_t header = 0;
        const int32_t used = Unpack0::UnpackInt32(mpCursor, mpEnd, &header);
        if (used == 0) return false;
        mpCursor += used;
        column.literal = header < 0;
        column.rowsLeft = column.literal ? 1 - int64_t(header) : int64_t(header) + 1;
        if (!column.literal) {
            const int32_t n = Unpack0::UnpackInt32(mpCursor, mpEnd, &delta);
            if (n == 0) return false;
            mpCursor += n;
            column.value += uint32_t(delta);
        }
    }
    if (column.literal) {
        const int32_t n = Unpack0::UnpackInt32(mpCursor, mpEnd, &delta);
        if (n == 0) return false;
        mpCursor += n;
        column.value += uint32_t(delta);
    }
    --column.rowsLeft;
    *value = int32_t(column.value);
    return true;
}

bool PackedTableReader::UnpackNextRow(int32_t* values) {
    for (int32_t c = 0; c < mNumColumns; ++c)
        if (!NextValue(mColumns[c], &values[c])) return false;
    return true;
}

void SeekTableParser::ClearChunkResults() {
    mpHeaderData = nullptr;
    mpSeekData = nullptr;
    mSeekDataSize = 0;
    mStreamSkip = mDecoderSkip = mPlayerSkip = 0;
    mChunkOffset = 0;
    mSeekDataVersion = 0;
}

const void* SeekTableParser::ParseHeaderData(const void* table, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(table);
    if (!bytes || size < 12 || bytes[0] != 1) return nullptr;
    return bytes + 12;
}

bool SeekTableParser::Parse(const void* table, uint32_t size, int32_t position) {
    const auto* bytes = static_cast<const uint8_t*>(table);
    const uint8_t version = bytes && size >= 1 ? bytes[0] : 0xFF;
    const uint32_t headerSize = version == 0 ? 8 : 12;
    if (version > 1 || size < headerSize) {
        ClearChunkResults();
        return false;
    }
    const uint32_t form = bytes[1] >> 4;
    mSeekDataVersion = bytes[1] & 15;
    mLatency = int32_t(uint32_t(bytes[2]) << 8 | bytes[3]);
    const uint32_t chunkTable = version == 0 ? 8 : Be32(bytes + 4);
    const uint32_t seekData = version == 0 ? Be32(bytes + 4) : Be32(bytes + 8);
    mpHeaderData = version == 1 ? bytes + 12 : nullptr;
    if (chunkTable > size || seekData > size) {
        ClearChunkResults();
        return false;
    }
    if (form > 1) {
        ClearChunkResults();
        return true;  // a form this reader does not know chooses nothing
    }

    PackedTableReader packed;
    packed.Init(4, bytes + chunkTable, bytes + size);
    const uint8_t* plain = bytes + chunkTable;
    auto nextRecord = [&](int32_t* row) {
        if (form == 1) return packed.UnpackNextRow(row);
        if (bytes + size - plain < 16) return false;
        for (int32_t i = 0; i < 4; ++i) row[i] = int32_t(Be32(plain + 4 * i));
        plain += 16;
        return true;
    };

    const int64_t target = position > mLatency ? int64_t(position) - mLatency : 0;
    int64_t s = 0, d = 0, k = 0;
    bool chosen = false;
    for (int32_t chunk = 0; chunk < kMaxChunks; ++chunk) {
        int32_t row[4];
        if (!nextRecord(row)) break;
        const int32_t chunkSize = row[0], seekDataSize = row[1], samples = row[2], isNewFeed = row[3];
        if (samples < 0 || chunkSize < 0 || seekDataSize < 0) break;  // the end, or a corrupt record
        if ((s <= target && target < s + samples) || isNewFeed == 1) {
            if (seekDataSize != 0 && (seekData == 0 || seekData + d + seekDataSize > size)) break;
            mpSeekData = seekDataSize != 0 ? bytes + seekData + d : nullptr;
            mSeekDataSize = seekDataSize;
            mStreamSkip = int32_t(s);
            mPlayerSkip = int32_t(std::min<int64_t>(mLatency, position - s));
            mDecoderSkip = int32_t(position - mPlayerSkip - s);
            mChunkOffset = uint32_t(k);
            mIsNewFeedChunk = isNewFeed == 1;
            chosen = true;
        }
        s += samples;
        if (position < s) {
            if (chosen) return true;
            break;
        }
        d += seekDataSize;
        k += chunkSize;
        if (k > UINT32_MAX || d > UINT32_MAX) break;
    }
    ClearChunkResults();
    return false;
}

}  // namespace zt::audio::core
