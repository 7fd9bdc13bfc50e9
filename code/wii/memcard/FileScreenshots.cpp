#include "code/wii/memcard/FileScreenshots.h"

#include <cstring>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"

namespace Vyk::MemCard {

namespace {

using BE::ScreenshotBackEnd;
using FS = FileScreenshots;

static_assert(FS::kThumbnailsOffset == 1836 && FS::kPicturesOffset == 264796 && FS::kUsedBytes == 3183500);
static_assert(FS::kNamesSize == ScreenshotBackEnd::kContextBytes && FS::kPicturePixels == ScreenshotBackEnd::kPicturePixels &&
              FS::kThumbnailPixels == ScreenshotBackEnd::kThumbnailPixels);
static_assert(uint32_t(FS::kBlocks) * kNandBlockSize >= FS::kUsedBytes);

// Reads in the transfer buffer: names with the header, a page of thumbnails, pictures at once.
constexpr uint32_t kHeadRead = 2048;
constexpr uint32_t kPageBytes = FS::kPageSize * FS::kThumbnailRecord;  // 27680
constexpr uint32_t kPictureRead = 38912;
constexpr int32_t kPicturesPerRead = int32_t(kFileBufferSize / FS::kPictureRecord);  // 6
constexpr int32_t kThumbnailsPerRead = int32_t(kFileBufferSize / FS::kThumbnailRecord);  // 75
static_assert(kPictureRead >= FS::kPictureRecord && kHeadRead >= FS::kNamesOffset + 8);

uint32_t ReadBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void WriteBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

ScreenshotBackEnd* Module() { return BE::BackEndManager::Get<ScreenshotBackEnd>(); }

// The stored form of an empty thumbnail and an empty picture: zero pixels after their CRC.
const uint8_t* EmptyRecord(uint32_t pixels) {
    static uint8_t record[FS::kPictureRecord];  // zero but for the CRC word, set per use
    static const uint32_t kEmptyThumbnailCRC = GetCRC(record + 4, FS::kThumbnailPixels);
    static const uint32_t kEmptyPictureCRC = GetCRC(record + 4, FS::kPicturePixels);
    WriteBE32(record, pixels == FS::kPicturePixels ? kEmptyPictureCRC : kEmptyThumbnailCRC);
    return record;
}

}  // namespace

FileScreenshots::FileScreenshots() : FileNand(kBlocks) { SetFileName(kFileName); }

bool FileScreenshots::TakeSnapshot(int32_t slot, Snapshot& out) {
    ScreenshotBackEnd* module = Module();
    if (!module || !IsSlot(slot)) return false;
    out.slot = slot;
    ByteStream names, thumbnail, picture;
    names.Attach(out.names, sizeof out.names);
    thumbnail.Attach(out.thumbnail, sizeof out.thumbnail);
    picture.Attach(out.picture, sizeof out.picture);
    return module->SaveContextData(names) && module->SaveThumbnailData(thumbnail) && module->SaveData(picture);
}

void FileScreenshots::DefaultData() {
    if (ScreenshotBackEnd* module = Module()) module->DefaultData();
}

bool FileScreenshots::ValidateHeader(const uint8_t* header) {
    return int32_t(ReadBE32(header)) == kMemCardVersion && ReadBE32(header + 4) == kUsedBytes;
}

bool FileScreenshots::ValidateNames(const uint8_t* record) {
    if (ReadBE32(record) != GetCRC(record + 4, kNamesSize)) return false;
    for (int32_t i = 0; i < kNumSlots; ++i)
        if (!std::memchr(record + 4 + uint32_t(i) * kNameSize, 0, kNameSize)) return false;
    return true;
}

bool FileScreenshots::ValidateThumbnail(const uint8_t* record) { return ReadBE32(record) == GetCRC(record + 4, kThumbnailPixels); }
bool FileScreenshots::ValidatePicture(const uint8_t* record) { return ReadBE32(record) == GetCRC(record + 4, kPicturePixels); }

bool FileScreenshots::WriteDefaultDataToDisk() {
    DefaultData();
    uint8_t* buffer = Buffer();
    // The header and the empty names, then every empty thumbnail, then every empty picture, all
    // through one handle: a cut leaves the file as created (a zero header, made again at boot).
    std::memset(buffer, 0, kThumbnailsOffset);
    WriteBE32(buffer, uint32_t(kMemCardVersion));
    WriteBE32(buffer + 4, kUsedBytes);
    WriteBE32(buffer + kNamesCRCOffset, GetCRC(buffer + kNamesOffset, kNamesSize));
    if (!Open()) return false;
    bool ok = WriteInternal(buffer, kThumbnailsOffset, 0);
    std::memcpy(buffer, EmptyRecord(kThumbnailPixels), kThumbnailRecord);
    for (int32_t i = 1; i < kThumbnailsPerRead; ++i) std::memcpy(buffer + uint32_t(i) * kThumbnailRecord, buffer, kThumbnailRecord);
    for (int32_t first = 0; first < kNumSlots && ok; first += kThumbnailsPerRead) {
        const int32_t n = first + kThumbnailsPerRead <= kNumSlots ? kThumbnailsPerRead : kNumSlots - first;
        ok = WriteInternal(buffer, uint32_t(n) * kThumbnailRecord, ThumbnailOffset(first));
    }
    std::memcpy(buffer, EmptyRecord(kPicturePixels), kPictureRecord);
    for (int32_t i = 1; i < kPicturesPerRead; ++i) std::memcpy(buffer + uint32_t(i) * kPictureRecord, buffer, kPictureRecord);
    for (int32_t first = 0; first < kNumSlots && ok; first += kPicturesPerRead) {
        const int32_t n = first + kPicturesPerRead <= kNumSlots ? kPicturesPerRead : kNumSlots - first;
        ok = WriteInternal(buffer, uint32_t(n) * kPictureRecord, PictureOffset(first));
    }
    const bool closed = Close();
    return ok && closed;
}

bool FileScreenshots::WriteToDisk(const Snapshot& snapshot) {
    const int32_t i = snapshot.slot;
    if (!IsSlot(i)) return false;  // no storage call for a slot that is not there
    uint8_t* buffer = Buffer();
    std::memset(buffer, 0, 0x9800);
    uint8_t* head = buffer;                            // header, names CRC, names: 1836 bytes
    uint8_t* thumbnail = buffer + 0x800;               // 3460 bytes
    uint8_t* picture = buffer + 0x800 + 0x1000;        // 38404 bytes
    WriteBE32(head, uint32_t(kMemCardVersion));
    WriteBE32(head + 4, kUsedBytes);
    std::memcpy(head + kNamesOffset, snapshot.names, kNamesSize);
    WriteBE32(head + kNamesCRCOffset, GetCRC(head + kNamesOffset, kNamesSize));
    std::memcpy(thumbnail + 4, snapshot.thumbnail, kThumbnailPixels);
    WriteBE32(thumbnail, GetCRC(thumbnail + 4, kThumbnailPixels));
    std::memcpy(picture + 4, snapshot.picture, kPicturePixels);
    WriteBE32(picture, GetCRC(picture + 4, kPicturePixels));
    if (!Open()) return false;
    const bool written = WriteInternal(head, kThumbnailsOffset, 0) && WriteInternal(thumbnail, kThumbnailRecord, ThumbnailOffset(i)) &&
                         WriteInternal(picture, kPictureRecord, PictureOffset(i));
    const bool closed = Close();
    return written && closed;
}

bool FileScreenshots::ReadHeaderChecked() {
    uint8_t* head = Buffer();
    std::memset(head, 0, kHeadRead);
    if (!ReadInternal(head, kHeadRead, sizeof(NandFileHeader), 0)) return false;
    if (!ValidateHeader(head)) {
        mRefused = true;
        return false;
    }
    return true;
}

bool FileScreenshots::ReadContextDataFromDisk() {
    mRefused = false;
    ScreenshotBackEnd* module = Module();
    if (!module) return false;
    uint8_t* head = Buffer();
    std::memset(head, 0, kHeadRead);
    if (!Open()) return false;
    const bool read = ReadInternal(head, kHeadRead, kThumbnailsOffset, 0);
    const bool closed = Close();
    if (!read || !closed) return false;
    if (!ValidateHeader(head) || !ValidateNames(head + kNamesCRCOffset)) {
        mRefused = true;
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(head + kNamesOffset), kNamesSize);
    return module->LoadContextData(stream);
}

bool FileScreenshots::ReadThumbnailDataFromDisk(int32_t first) {
    mRefused = false;
    mRefusedThumbnails = 0;
    ScreenshotBackEnd* module = Module();
    if (!module || !IsPage(first)) return false;
    uint8_t* page = Buffer() + kHeadRead;
    if (!Open()) return false;
    const bool read = ReadHeaderChecked() && ReadInternal(page, kPageBytes, kPageBytes, ThumbnailOffset(first));
    const bool closed = Close();
    if (!read || !closed) return false;
    // The page is checked before the back end sees it; the records that fail are repaired alone.
    int32_t bad[kPageSize];
    for (int32_t i = 0; i < kPageSize; ++i)
        if (!ValidateThumbnail(page + uint32_t(i) * kThumbnailRecord)) bad[mRefusedThumbnails++] = first + i;
    if (mRefusedThumbnails > 0) {
        mRefused = true;
        RepairThumbnails(bad, mRefusedThumbnails);
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(page), kPageBytes);
    return module->LoadThumbnailData(stream, first, kPageSize);
}

bool FileScreenshots::ReadPixelDataFromDisk(int32_t slot) {
    mRefused = false;
    ScreenshotBackEnd* module = Module();
    if (!module || !IsSlot(slot)) return false;
    uint8_t* record = Buffer() + kHeadRead;
    if (!Open()) return false;
    const bool read = ReadHeaderChecked() && ReadInternal(record, kPictureRead, kPictureRecord, PictureOffset(slot));
    const bool closed = Close();
    if (!read || !closed) return false;
    if (!ValidatePicture(record)) {
        mRefused = true;
        module->UnlockSwapTextures();
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(record + 4), kPicturePixels);
    return module->LoadScreenshot(stream);
}

bool FileScreenshots::ResetScreenshot(int32_t slot) { return ResetScreenshots(&slot, 1); }

bool FileScreenshots::ResetScreenshots(const int32_t* slots, int32_t count) {
    mRefused = false;
    for (int32_t i = 0; i < count; ++i)
        if (!IsSlot(slots[i])) return false;  // no storage call for a slot that is not there
    uint8_t* names = Buffer();  // CRC word and names
    std::memset(names, 0, kHeadRead);
    if (!Open()) return false;
    if (!ReadInternal(names, kHeadRead, 4 + kNamesSize, kNamesCRCOffset)) {
        Close();
        return false;
    }
    // Only a table that holds is re-signed.
    if (!ValidateNames(names)) {
        mRefused = true;
        Close();
        return false;
    }
    for (int32_t i = 0; i < count; ++i) std::memset(names + 4 + uint32_t(slots[i]) * kNameSize, 0, kNameSize);
    WriteBE32(names, GetCRC(names + 4, kNamesSize));
    bool written = WriteInternal(names, 4 + kNamesSize, kNamesCRCOffset);
    for (int32_t i = 0; i < count && written; ++i)
        written = WriteInternal(EmptyRecord(kThumbnailPixels), kThumbnailRecord, ThumbnailOffset(slots[i])) &&
                  WriteInternal(EmptyRecord(kPicturePixels), kPictureRecord, PictureOffset(slots[i]));
    const bool closed = Close();
    if (!written || !closed) return false;
    // The back end follows what the file now holds.
    if (ScreenshotBackEnd* module = Module())
        for (int32_t i = 0; i < count; ++i) module->ResetScreenshot(slots[i]);
    return true;
}

bool FileScreenshots::CheckPictures(bool (&holds)[kNumSlots]) {
    uint8_t* buffer = Buffer();
    for (int32_t first = 0; first < kNumSlots; first += kPicturesPerRead) {
        const int32_t n = first + kPicturesPerRead <= kNumSlots ? kPicturesPerRead : kNumSlots - first;
        if (!ReadInternal(buffer, uint32_t(n) * kPictureRecord, uint32_t(n) * kPictureRecord, PictureOffset(first))) return false;
        for (int32_t i = 0; i < n; ++i) holds[first + i] = ValidatePicture(buffer + uint32_t(i) * kPictureRecord);
    }
    return true;
}

bool FileScreenshots::RepairNames(const bool* picturesHold) {
    DefaultData();
    if (!Open()) return false;
    bool holds[kNumSlots] = {};
    bool ok = true;
    if (picturesHold) std::memcpy(holds, picturesHold, sizeof holds);
    else ok = CheckPictures(holds);
    // The stored names, each kept when it still names a picture: a flipped bit in the table (or
    // its CRC) costs the names it touched, never the pictures the others name.
    uint8_t* names = Buffer();
    std::memset(names, 0, 4 + kNamesSize);
    ok = ok && ReadInternal(names, kHeadRead, 4 + kNamesSize, kNamesCRCOffset);
    int32_t kept = 0;
    for (int32_t i = 0; i < kNumSlots && ok; ++i) {
        uint8_t* name = names + 4 + uint32_t(i) * kNameSize;
        if (holds[i] && std::memchr(name, 0, kNameSize)) {
            kept += name[0] != 0;
            continue;
        }
        std::memset(name, 0, kNameSize);
    }
    if (ok) {
        WriteBE32(names, GetCRC(names + 4, kNamesSize));
        ok = WriteInternal(names, 4 + kNamesSize, kNamesCRCOffset);
    }
    const bool closed = Close();
    if (!ok || !closed) return false;
    OSReport("screenshots: the names table did not hold; %d names kept with their pictures\n", int(kept));
    ByteStream stream;
    stream.Attach(static_cast<const void*>(names + 4), kNamesSize);
    if (ScreenshotBackEnd* module = Module()) module->LoadContextData(stream);
    return true;
}

bool FileScreenshots::RepairThumbnails(const int32_t* slots, int32_t count) {
    if (!Open()) return false;
    bool written = true;
    for (int32_t i = 0; i < count && written; ++i)
        written = IsSlot(slots[i]) && WriteInternal(EmptyRecord(kThumbnailPixels), kThumbnailRecord, ThumbnailOffset(slots[i]));
    const bool closed = Close();
    return written && closed;
}

bool FileScreenshots::RepairPictures(const int32_t* slots, int32_t count) {
    if (!Open()) return false;
    bool written = true;
    for (int32_t i = 0; i < count && written; ++i)
        written = IsSlot(slots[i]) && WriteInternal(EmptyRecord(kPicturePixels), kPictureRecord, PictureOffset(slots[i]));
    const bool closed = Close();
    return written && closed;
}

int32_t FileScreenshots::CheckAndRepair() {
    mRefused = false;
    ClearError();
    uint32_t length = 0;
    if (!GetLength(&length)) return GetError();
    // A file cut short or with another header is not repaired here: the player decides.
    if (length < kUsedBytes) {
        mRefused = true;
        return kMCResult_WrongVersion;
    }
    uint8_t* buffer = Buffer();
    if (!Open()) return GetError();
    bool read = ReadInternal(buffer, kHeadRead, kThumbnailsOffset, 0);
    const bool namesHold = read && ValidateNames(buffer + kNamesCRCOffset);
    bool picturesHold[kNumSlots];
    if (read && !ValidateHeader(buffer)) {
        Close();
        mRefused = true;
        return kMCResult_WrongVersion;
    }
    int32_t badThumbnails[kNumSlots], badPictures[kNumSlots];
    for (bool& holds : picturesHold) holds = true;
    int32_t thumbnails = 0, pictures = 0;
    for (int32_t first = 0; first < kNumSlots && read; first += kThumbnailsPerRead) {
        const int32_t n = first + kThumbnailsPerRead <= kNumSlots ? kThumbnailsPerRead : kNumSlots - first;
        read = ReadInternal(buffer, uint32_t(n) * kThumbnailRecord, uint32_t(n) * kThumbnailRecord, ThumbnailOffset(first));
        for (int32_t i = 0; i < n && read; ++i)
            if (!ValidateThumbnail(buffer + uint32_t(i) * kThumbnailRecord)) badThumbnails[thumbnails++] = first + i;
    }
    for (int32_t first = 0; first < kNumSlots && read; first += kPicturesPerRead) {
        const int32_t n = first + kPicturesPerRead <= kNumSlots ? kPicturesPerRead : kNumSlots - first;
        read = ReadInternal(buffer, uint32_t(n) * kPictureRecord, uint32_t(n) * kPictureRecord, PictureOffset(first));
        for (int32_t i = 0; i < n && read; ++i)
            if (!ValidatePicture(buffer + uint32_t(i) * kPictureRecord)) {
                picturesHold[first + i] = false;
                badPictures[pictures++] = first + i;
            }
    }
    const bool closed = Close();
    if (!read || !closed) return GetError() != 0 ? GetError() : kMCResult_WrongVersion;
    if (!namesHold && !RepairNames(picturesHold)) return GetError() != 0 ? GetError() : kMCResult_WrongVersion;
    if (thumbnails > 0 && !RepairThumbnails(badThumbnails, thumbnails)) return GetError() != 0 ? GetError() : kMCResult_WrongVersion;
    if (pictures > 0 && !RepairPictures(badPictures, pictures)) return GetError() != 0 ? GetError() : kMCResult_WrongVersion;
    if (!ReadContextDataFromDisk()) return GetError() != 0 ? GetError() : kMCResult_WrongVersion;
    return 0;
}

}  // namespace Vyk::MemCard
