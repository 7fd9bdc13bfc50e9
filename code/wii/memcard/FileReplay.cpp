#include "code/wii/memcard/FileReplay.h"

#include <algorithm>
#include <cstring>

#include "code/pres/Presentation.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "dataman/DataMan.h"
#include "dataman/Serialization.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"

namespace Vyk::MemCard {

namespace {

using BE::BackEndManager;
using BE::ReplayBackEnd;
using BE::tReplayContextData;
using FR = FileReplay;

static_assert(FR::kThumbnailOffset == 228 && FR::kCACOffset == 17528 && FR::kFramesOffset == 67548);
static_assert(FR::kTotalSize == 11864028 && FR::kTotalSize <= uint32_t(FR::kBlocks) * kNandBlockSize);
static_assert(FR::kCACBytes == BE::CACBackEnd::kSaveBlockSize);
static_assert(FR::kThumbnailBytes == BE::ScreenshotBackEnd::kThumbnailPixels);
static_assert(FR::kFramesOffset <= kFileBufferSize && FR::kMaxChunk == kFileBufferSize);

constexpr uint32_t kHeaderReadSize = 16 * 1024;
constexpr uint32_t kThumbnailReadSize = 32 * 1024;

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void WriteBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

bool ValidSlot(int32_t slot) { return slot >= 0 && slot < FR::kNumSlots; }

// A record {CRC, bytes} in `out` (4 + n bytes).
void SignRecord(uint8_t* out, const void* bytes, uint32_t n) {
    if (out + 4 != bytes) std::memcpy(out + 4, bytes, n);
    WriteBE32(out, GetCRC(out + 4, n));
}

// A blank record of n bytes with its CRC: the empty slot's context, thumbnail and character.
const uint8_t* BlankRecord(uint32_t n) {
    static uint8_t record[4 + FR::kCACBytes];  // zeros after the CRC; save thread only
    WriteBE32(record, GetCRC(record + 4, n));
    return record;
}

void SystemChecks() { ExceptionManager::NGCSpecialChecks(); }

}  // namespace

FileReplay::FileReplay() : FileNand(kBlocks) { SetFileName(kFileName); }

DataSystem::DataMan* FileReplay::FrameStore() {
    Presentation* presentation = dizov::SingletonHolder<Presentation>::Get();
    return presentation ? presentation->GetDataMan() : nullptr;
}

bool FileReplay::TakeSnapshot(int32_t slot, Snapshot& out) {
    ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>();
    BE::ScreenshotBackEnd* screenshots = BackEndManager::Get<BE::ScreenshotBackEnd>();
    BE::CACBackEnd* cac = BackEndManager::Get<BE::CACBackEnd>();
    DataSystem::DataMan* store = FrameStore();
    if (!ValidSlot(slot) || !replays || !screenshots || !cac || !store) return false;
    out.slot = slot;
    out.context = replays->mReplayContextData[slot];
    out.context.level = int32_t(BE::GameBackEnd::sGameInfo.gameLevel);
    out.context.character = int32_t(BE::GameBackEnd::sGameInfo.character);
    if (!BE::ReplayBackEnd::ContextIsValid(out.context)) return false;
    ByteStream stream;
    stream.Attach(out.thumbnail, kThumbnailBytes);
    if (!screenshots->SaveThumbnailData(stream)) return false;
    std::memset(out.cac, 0, kCACBytes);
    if (BE::GameBackEnd::sGameInfo.character == BE::eCharacter_Custom) {
        stream.Attach(out.cac, kCACBytes);
        if (!cac->SaveData(stream)) return false;
    }
    out.end = uint32_t(int32_t(out.context.endMarkerFrame));
    out.start = uint32_t(int32_t(out.context.startMarkerFrame));
    if (out.end - out.start > kMaxFrames) out.start = out.end - kMaxFrames;
    out.store = store;
    return true;
}

void FileReplay::ClearRefusals() {
    mHeaderRefused = false;
    mRefusedSlots = 0;
}

void FileReplay::DefaultData() {
    if (ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>()) replays->DefaultData();
}

bool FileReplay::HeaderIsValid(const uint8_t* header) {
    return ReadBE32(header) == uint32_t(kMemCardVersion) && ReadBE32(header + 4) == kTotalSize;
}

bool FileReplay::ContextRecordIsValid(const uint8_t* record) {
    tReplayContextData context;
    std::memcpy(&context, record + 4, sizeof context);
    return ReadBE32(record) == GetCRC(record + 4, kContextBytes) && ReplayBackEnd::ContextIsValid(context);
}

bool FileReplay::ThumbnailRecordIsValid(const uint8_t* record) { return ReadBE32(record) == GetCRC(record + 4, kThumbnailBytes); }

namespace {
// Replays of other characters hold a zero-filled block: no skater, never a damaged one.
bool IsBlankCharacter(const uint8_t* block) { return std::all_of(block, block + FR::kCACBytes, [](uint8_t b) { return b == 0; }); }
}  // namespace

bool FileReplay::CACRecordIsValid(const uint8_t* record) {
    if (ReadBE32(record) != GetCRC(record + 4, kCACBytes)) return false;
    return IsBlankCharacter(record + 4) || BE::CACBackEnd::BlockContentIsValid(record + 4) == nullptr;
}

bool FileReplay::ChunkLengthIsValid(uint32_t position, int32_t length) {
    return length >= 0 && uint32_t(length) <= kMaxChunk && position + kChunkHead + uint32_t(length) <= kFrameArea;
}

bool FileReplay::FrameAreaIsValid(const uint8_t* area, uint32_t* chunks, uint32_t* streamBytes) {
    uint32_t position = 0, walked = 0;
    bool ended = false;
    while (position + kChunkHead <= kFrameArea) {
        const int32_t length = int32_t(ReadBE32(area + position + 4));
        if (!ChunkLengthIsValid(position, length)) break;
        if (length == 0) {
            ended = true;
            position += kChunkHead;
            break;
        }
        if (ReadBE32(area + position) != GetCRC(area + position + kChunkHead, uint32_t(length))) break;
        position += kChunkHead + uint32_t(length);
        ++walked;
    }
    if (chunks) *chunks = walked;
    if (streamBytes) *streamBytes = position;
    return ended;
}

bool FileReplay::WriteEmptySlot(int32_t slot) {
    static const uint8_t kEmptyStream[kChunkHead] = {};
    return WriteInternal(BlankRecord(kContextBytes), kContextRecord, ContextOffset(slot)) &&
           WriteInternal(BlankRecord(kThumbnailBytes), kThumbnailRecord, ThumbnailOffset(slot)) &&
           WriteInternal(BlankRecord(kCACBytes), kCACRecord, CACOffset(slot)) &&
           WriteInternal(kEmptyStream, kChunkHead, FramesOffset(slot));
}

bool FileReplay::WriteDefaultDataToDisk() {
    DefaultData();
    // Header and every record in one write, then the five empty streams.
    uint8_t* buffer = Buffer();
    std::memset(buffer, 0, kFramesOffset);
    WriteBE32(buffer, uint32_t(kMemCardVersion));
    WriteBE32(buffer + 4, kTotalSize);
    for (int32_t i = 0; i < kNumSlots; ++i) {
        SignRecord(buffer + ContextOffset(i), buffer + ContextOffset(i) + 4, kContextBytes);
        SignRecord(buffer + ThumbnailOffset(i), buffer + ThumbnailOffset(i) + 4, kThumbnailBytes);
        SignRecord(buffer + CACOffset(i), buffer + CACOffset(i) + 4, kCACBytes);
    }
    if (!Open()) return false;
    static const uint8_t kEmptyStream[kChunkHead] = {};
    bool ok = WriteInternal(buffer, kFramesOffset, 0);
    for (int32_t i = 0; i < kNumSlots && ok; ++i) ok = WriteInternal(kEmptyStream, kChunkHead, FramesOffset(i));
    const bool closed = Close();
    return ok && closed;
}

bool FileReplay::ResetReplay(int32_t slot) {
    if (!ValidSlot(slot)) return false;
    if (ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>()) replays->ResetReplay(slot);
    if (!Open()) return false;
    const bool written = WriteEmptySlot(slot);
    const bool closed = Close();
    return written && closed;
}

bool FileReplay::ResetThumbnails(uint32_t mask) {
    if (!Open()) return false;
    bool written = true;
    for (int32_t i = 0; i < kNumSlots && written; ++i)
        if (mask & (1u << i)) written = WriteInternal(BlankRecord(kThumbnailBytes), kThumbnailRecord, ThumbnailOffset(i));
    const bool closed = Close();
    return written && closed;
}

uint32_t FileReplay::StreamBytes(DataSystem::DataMan& store, uint32_t first, uint32_t end) {
    DataSystem::Serialization::Serializer serializer(&store, first, end);
    uint8_t* buffer = Buffer();
    uint32_t position = 0;
    for (;;) {
        SystemChecks();
        const int32_t n = serializer.Serialize(buffer, int32_t(kMaxChunk));
        if (n < 0 || uint32_t(n) > kMaxChunk) return 0;
        position += kChunkHead + uint32_t(n);
        // Past the area it cannot be kept whatever follows; the caller shortens it.
        if (n == 0 || position > kFrameArea) break;
    }
    return serializer.HasFailed() ? 0 : position;
}

bool FileReplay::WriteToDisk(const Snapshot& snapshot) {
    const int32_t slot = snapshot.slot;
    ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>();
    if (!ValidSlot(slot) || !snapshot.store || !replays) return false;
    replays->currentReplayNumber = slot;
    // The range is settled before anything is written: a replay too long for its area loses
    // 100 frames from its beginning at a time, and one that never fits is not saved.
    uint32_t start = snapshot.start;
    const uint32_t end = snapshot.end;
    for (;;) {
        const uint32_t bytes = StreamBytes(*snapshot.store, start, end);
        if (bytes == 0) return false;
        if (bytes <= kFrameArea) break;
        start += kShortenStep;
        if (start >= end) return false;
    }
    if (!Open()) return false;
    uint8_t* buffer = Buffer();
    uint8_t head[kChunkHead];
    WriteBE32(head, uint32_t(kMemCardVersion));
    WriteBE32(head + 4, kTotalSize);
    bool ok = WriteInternal(head, sizeof(NandFileHeader), 0);
    if (ok) {
        static uint8_t record[kCACRecord];  // save thread only
        SignRecord(record, snapshot.thumbnail, kThumbnailBytes);
        ok = WriteInternal(record, kThumbnailRecord, ThumbnailOffset(slot));
        SignRecord(record, snapshot.cac, kCACBytes);
        ok = ok && WriteInternal(record, kCACRecord, CACOffset(slot));
    }
    DataSystem::Serialization::Serializer serializer(snapshot.store, start, end);
    uint32_t position = 0;
    while (ok) {
        SystemChecks();
        const int32_t n = serializer.Serialize(buffer, int32_t(kMaxChunk));
        // The frames are pinned, so this pass makes the stream the sizing pass measured.
        if (n < 0 || position + kChunkHead + uint32_t(n) > kFrameArea) {
            ok = false;
            break;
        }
        WriteBE32(head, n == 0 ? 0 : GetCRC(buffer, uint32_t(n)));
        WriteBE32(head + 4, uint32_t(n));
        ok = WriteInternal(head, kChunkHead, FramesOffset(slot) + position) &&
             (n == 0 || WriteInternal(buffer, uint32_t(n), FramesOffset(slot) + position + kChunkHead));
        position += kChunkHead + uint32_t(n);
        if (n == 0) break;
    }
    ok = ok && !serializer.HasFailed();
    // The context last, with the range actually kept.
    if (ok) {
        tReplayContextData context = snapshot.context;
        context.startMarkerFrame = int32_t(start);
        uint8_t signedContext[kContextRecord];
        SignRecord(signedContext, &context, kContextBytes);
        ok = WriteInternal(signedContext, kContextRecord, ContextOffset(slot));
    }
    const bool closed = Close();
    if (ok && closed) mLastSavedStart = start;
    return ok && closed;
}

bool FileReplay::ReadHeaderChecked() {
    uint8_t* buffer = Buffer();
    std::memset(buffer, 0, sizeof(NandFileHeader));
    if (!ReadInternal(buffer, kHeaderReadSize, sizeof(NandFileHeader), 0)) return false;
    if (!HeaderIsValid(buffer)) {
        mHeaderRefused = true;
        return false;
    }
    return true;
}

bool FileReplay::ReadContextDataFromDisk() {
    ClearRefusals();
    ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>();
    if (!replays || !Open()) return false;
    uint8_t* buffer = Buffer();
    const uint32_t bytes = kNumSlots * kContextRecord;
    const bool read = ReadHeaderChecked() && ReadInternal(buffer, kHeaderReadSize, bytes, kContextOffset);
    const bool closed = Close();
    if (!read || !closed) return false;
    ByteStream stream;
    stream.Attach(static_cast<const void*>(buffer), bytes);
    uint32_t refused = 0;
    const bool loaded = replays->LoadData(stream, &refused);
    mRefusedSlots = refused;
    return loaded;
}

bool FileReplay::ReadThumbnailDataFromDisk() {
    ClearRefusals();
    BE::ScreenshotBackEnd* screenshots = BackEndManager::Get<BE::ScreenshotBackEnd>();
    if (!screenshots || !Open()) return false;
    uint8_t* buffer = Buffer();
    const uint32_t bytes = kNumSlots * kThumbnailRecord;
    const bool read = ReadHeaderChecked() && ReadInternal(buffer, kThumbnailReadSize, bytes, kThumbnailOffset);
    const bool closed = Close();
    if (!read || !closed) return false;
    // A damaged thumbnail is shown blank and named; the others load as stored.
    for (int32_t i = 0; i < kNumSlots; ++i) {
        uint8_t* record = buffer + uint32_t(i) * kThumbnailRecord;
        if (ThumbnailRecordIsValid(record)) continue;
        mRefusedSlots |= 1u << i;
        std::memset(record + 4, 0, kThumbnailBytes);
        SignRecord(record, record + 4, kThumbnailBytes);
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(buffer), bytes);
    return screenshots->LoadThumbnailData(stream, 0, kNumSlots) && mRefusedSlots == 0;
}

bool FileReplay::WalkFrames(int32_t slot, Walk walk, void* deserializer) {
    auto* reader = static_cast<DataSystem::Serialization::Deserializer*>(deserializer);
    uint8_t* buffer = Buffer();
    uint32_t position = 0;
    bool ended = false;
    mChunksWalked = 0;
    while (position + kChunkHead <= kFrameArea) {
        SystemChecks();
        uint8_t head[kChunkHead];
        if (!ReadInternal(head, kChunkHead, kChunkHead, FramesOffset(slot) + position)) return false;
        const int32_t length = int32_t(ReadBE32(head + 4));
        if (!ChunkLengthIsValid(position, length)) break;
        if (length == 0) {
            ended = true;
            break;
        }
        if (!ReadInternal(buffer, uint32_t(length), uint32_t(length), FramesOffset(slot) + position + kChunkHead)) return false;
        if (ReadBE32(head) != GetCRC(buffer, uint32_t(length))) break;
        if (walk == Walk::Load) {
            reader->Deserialize(buffer, length);
            if (reader->HasFailed()) break;
        }
        position += kChunkHead + uint32_t(length);
        ++mChunksWalked;
    }
    // Loading also needs every frame of the replay to have reached the store.
    if (ended && (walk == Walk::Check || reader->IsFinished())) return true;
    mRefusedSlots |= 1u << slot;
    return false;
}

bool FileReplay::ValidateFrameData(int32_t slot) {
    ClearRefusals();
    if (!ValidSlot(slot) || !Open()) return false;
    const bool valid = WalkFrames(slot, Walk::Check, nullptr);
    const bool closed = Close();
    return valid && closed;
}

bool FileReplay::ReadCACDataFromDisk(int32_t slot) {
    ClearRefusals();
    BE::CACBackEnd* cac = BackEndManager::Get<BE::CACBackEnd>();
    if (!ValidSlot(slot) || !cac || !Open()) return false;
    uint8_t* buffer = Buffer();
    const bool read = ReadHeaderChecked() && ReadInternal(buffer, kHeaderReadSize, kCACRecord, CACOffset(slot));
    const bool closed = Close();
    if (!read || !closed) return false;
    if (!CACRecordIsValid(buffer)) {
        mRefusedSlots = 1u << slot;
        return false;
    }
    // The character loads only with a replay whose frames hold.
    static uint8_t character[kCACBytes];  // save thread only
    std::memcpy(character, buffer + 4, kCACBytes);
    if (!ValidateFrameData(slot)) return false;
    if (IsBlankCharacter(character)) {
        cac->DefaultData();
        return true;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(character), kCACBytes);
    return cac->LoadData(stream);
}

bool FileReplay::ReadFrameDataFromDisk(int32_t slot) {
    ClearRefusals();
    ReplayBackEnd* replays = BackEndManager::Get<ReplayBackEnd>();
    DataSystem::DataMan* store = FrameStore();
    if (!ValidSlot(slot) || !replays || !store) return false;
    replays->currentReplayNumber = slot;
    // The whole stream holds before the store sees any of it.
    if (!Open()) return false;
    const bool valid = ReadHeaderChecked() && WalkFrames(slot, Walk::Check, nullptr);
    const bool closedAfterCheck = Close();
    if (!valid || !closedAfterCheck) return false;
    // An empty slot is an empty replay.
    if (mChunksWalked == 0) {
        store->Reset();
        return true;
    }
    if (!Open()) return false;
    // A reader that does not finish leaves the store empty when it goes.
    DataSystem::Serialization::Deserializer reader(store);
    const bool loaded = WalkFrames(slot, Walk::Load, &reader);
    const bool closed = Close();
    return loaded && closed;
}

}  // namespace Vyk::MemCard
