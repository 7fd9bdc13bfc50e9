#pragma once
// "screenshots" (211 blocks): 76 picture slots, each with a name and a thumbnail. Slots 0-39 are
// the player's screenshots, 40-75 the magazine covers, six per profile. The file is a header
// {version, size}, the CRC of the names table and the table (76 names of 24 bytes), then 76
// thumbnail records and 76 picture records, each a CRC and the texture's raw compressed pixels
// (96x72 and 320x240, 4 bits a pixel). Read and written on the save thread.
//
// A record is checked whole before the screenshot back end sees it: its CRC, and for the names
// every name terminated in its field. A record that fails is refused like a bad CRC. Rewriting
// one name (emptying a slot) refuses a stored names table that fails its checks instead of
// re-signing it. Slots and thumbnail pages outside the file are refused before any storage call.
//
// What a save writes is taken when it is posted (a Snapshot), so the front end may go on taking
// pictures while the save thread writes.

#include <cstdint>

#include "code/wii/memcard/FileNand.h"

namespace Vyk::MemCard {

class FileScreenshots : public FileNand {
public:
    static constexpr int32_t kBlocks = 211;
    static constexpr const char kFileName[] = "screenshots";
    static constexpr int32_t kNumSlots = 76;
    static constexpr int32_t kPageSize = 8;  // thumbnails read at once
    static constexpr uint32_t kNameSize = 24;
    static constexpr uint32_t kNamesSize = kNumSlots * kNameSize;  // 1824
    static constexpr uint32_t kNamesCRCOffset = 8;
    static constexpr uint32_t kNamesOffset = 12;
    static constexpr uint32_t kThumbnailPixels = 96 * 72 / 2;   // 3456
    static constexpr uint32_t kPicturePixels = 320 * 240 / 2;   // 38400
    static constexpr uint32_t kThumbnailRecord = 4 + kThumbnailPixels;  // 3460
    static constexpr uint32_t kPictureRecord = 4 + kPicturePixels;      // 38404
    static constexpr uint32_t kThumbnailsOffset = kNamesOffset + kNamesSize;                      // 1836
    static constexpr uint32_t kPicturesOffset = kThumbnailsOffset + kNumSlots * kThumbnailRecord;  // 264796
    static constexpr uint32_t kUsedBytes = kPicturesOffset + kNumSlots * kPictureRecord;          // 3183500

    static uint32_t ThumbnailOffset(int32_t slot) { return kThumbnailsOffset + uint32_t(slot) * kThumbnailRecord; }
    static uint32_t PictureOffset(int32_t slot) { return kPicturesOffset + uint32_t(slot) * kPictureRecord; }
    static bool IsSlot(int32_t slot) { return slot >= 0 && slot < kNumSlots; }
    static bool IsPage(int32_t first) { return first >= 0 && first <= kNumSlots - kPageSize; }

    // What a screenshot save writes: the slot, the back end's 76 names, the picture and its
    // thumbnail (zeros when there is none).
    struct Snapshot {
        int32_t slot = -1;
        uint8_t names[kNamesSize] = {};
        uint8_t thumbnail[kThumbnailPixels] = {};
        uint8_t picture[kPicturePixels] = {};
    };
    // From the screenshot back end, now. False for a slot outside the file or without the module.
    static bool TakeSnapshot(int32_t slot, Snapshot& out);

    FileScreenshots();
    void DefaultData() override;             // the back end's 76 names to zero
    bool WriteDefaultDataToDisk() override;  // a complete empty file
    bool WriteToDisk(const Snapshot& snapshot);  // the names and one slot's picture and thumbnail
    bool ReadContextDataFromDisk();                          // the names, into the back end
    bool ReadThumbnailDataFromDisk(int32_t baseThumbnailNumber);  // a page of 8, into the swap thumbnails
    bool ReadPixelDataFromDisk(int32_t screenshotNumber);    // one picture, into the swap picture
    bool ResetScreenshot(int32_t screenshotNumber);          // one slot emptied
    // Slots emptied in order through one handle, stopping at the first failing write, so that
    // the file keeps all of them or none.
    bool ResetScreenshots(const int32_t* slots, int32_t count);

    // Repairs of one record, each through one handle. A names table that fails its checks is
    // rebuilt, not emptied: a slot keeps its stored name when the name ends in its field and the
    // slot's picture passes its CRC (`picturesHold`, or read here when null); the other names are
    // cleared, the table re-signed and loaded into the back end. Thumbnails or pictures are
    // zeroed with their CRCs.
    bool RepairNames(const bool* picturesHold = nullptr);
    bool RepairThumbnails(const int32_t* slots, int32_t count);
    bool RepairPictures(const int32_t* slots, int32_t count);
    // The boot check of a file that is there: header, names, then every thumbnail and picture;
    // each record that fails is repaired alone. Answers 0, -43 for a header or length that does
    // not hold (nothing written), or the storage result that stopped it (nothing repaired). On
    // success the back end holds the names.
    int32_t CheckAndRepair();

    // The checks, on stored bytes.
    static bool ValidateHeader(const uint8_t* header);  // 8 bytes: version 52, size 3183500
    static bool ValidateNames(const uint8_t* record);   // CRC word, then the 1824 bytes
    static bool ValidateThumbnail(const uint8_t* record);
    static bool ValidatePicture(const uint8_t* record);

    // The last read failed without a storage error: a record was refused.
    bool LastReadWasRefused() const { return mRefused; }
    // The slots whose thumbnails the last page read refused (and repaired, when it could).
    int32_t GetRefusedThumbnailCount() const { return mRefusedThumbnails; }

private:
    bool ReadHeaderChecked();  // on an open handle: false, mRefused when it does not hold
    // On an open handle: which pictures pass their CRCs (false when a read failed).
    bool CheckPictures(bool (&holds)[kNumSlots]);
    bool mRefused = false;
    int32_t mRefusedThumbnails = 0;
};

}  // namespace Vyk::MemCard
