#pragma once
// "profiles" (38 blocks): a 444-byte header with the six slots' names, nicknames, avatars and
// package counts, then six profile blocks of 103,092 bytes, each the saved records of one
// profile's modules (settings and career, unlockables, statistics, moved objects, the custom
// character), each after its CRC. Read and written on the save thread for the current profile.
//
// A header or block is refused only for its version or CRC; what a signed block holds loads,
// the loaders bounding names and counts, and only the values used unsafely are repaired on the
// way in (a block numbered for another slot, a settings fraction out of range; a moved object
// that is not finite is not put back in its level). Writes that change part of a block
// (settings, the custom character) refuse a block whose CRC fails instead of re-signing it.
//
// What a save writes is taken when it is posted (a Snapshot), not when the save thread gets to
// it, so the main thread may go on changing the modules.

#include <cstdint>

#include "code/wii/memcard/FileNand.h"

namespace Vyk::MemCard {

class FileProfiles : public FileNand {
public:
    static constexpr int32_t kBlocks = 38;
    static constexpr const char kFileName[] = "profiles";
    static constexpr int32_t kNumSlots = 6;
    static constexpr int32_t kMovablesPerLevel = 32;
    static constexpr uint32_t kBlockSize = 65460 + 1176 * kMovablesPerLevel;  // 103092
    static constexpr uint32_t kHeaderSize = 444;
    static constexpr uint32_t kHeaderCRCFrom = 12;
    static constexpr uint32_t kHeaderTablesSize = kHeaderSize - kHeaderCRCFrom;  // 432
    static constexpr uint32_t kUsedBytes = kHeaderSize + kNumSlots * kBlockSize;  // 618996
    // Offsets in a block.
    static constexpr uint32_t kSettingsOffset = 4;
    static constexpr uint32_t kProgressionOffset = 120;
    static constexpr uint32_t kUnlockablesOffset = 2448;
    static constexpr uint32_t kStatsOffset = 26452;
    static constexpr uint32_t kMovablesOffset = 55376;
    static constexpr uint32_t kCACOffset = kBlockSize - 10000;  // 93092
    static constexpr uint32_t kCACSize = 10000;
    // Where the header lies in the transfer buffer; the block lies at its start.
    static constexpr uint32_t kBufferHeaderOffset = 0x20000;
    static constexpr uint32_t kBlockReadSize = (kBlockSize + 31) & ~31u;

    // What a profile save writes: the current slot, the game mode, the header tables and the
    // block's records (block bytes 4 on; the CRC word is set when written).
    struct Snapshot {
        int32_t profile = 0;
        int32_t gameMode = 0;
        uint8_t header[kHeaderTablesSize] = {};
        uint8_t block[kBlockSize] = {};
    };
    // From the modules, now. False when the modules do not exist or a record would not fit.
    static bool TakeSnapshot(Snapshot& out);

    FileProfiles();
    void DefaultData() override;
    bool WriteDefaultDataToDisk() override;
    virtual bool WriteToDisk();  // of a snapshot taken now

    bool ReadHeader();
    bool ReadFromDiskToFileBuffer(int32_t slot);  // -1: the current profile
    bool ReadFromDisk();
    bool WriteToDisk(const Snapshot& snapshot);
    bool ReadSettingsFromDisk();
    bool WriteSettingsToDisk(const Snapshot& snapshot);
    bool ReadCACFromDisk(int32_t slot);
    bool WriteCACToDisk(const Snapshot& snapshot);

    // The checks, on stored bytes: the header (444 bytes: version and CRC) and a block (its CRC).
    static bool ValidateHeader(const uint8_t* header);
    static bool ValidateBlock(const uint8_t* block);
    // The created skater's content checks; a block failing them loads with a new skater in its
    // place. False with the reason in `why` when given.
    static bool BlockContentIsValid(const uint8_t* block, const char** why = nullptr);
    static bool SlotIsEmpty(const uint8_t* header, int32_t slot);
    static uint32_t BlockOffset(int32_t slot) { return kHeaderSize + uint32_t(slot) * kBlockSize; }

    // Why the last read failed without a storage error: the block was refused.
    bool LastReadWasRefused() const { return mRefused; }

private:
    int32_t CurrentSlot() const;
    bool WriteHeaderAndBlock(int32_t slot, const uint8_t* headerTables, uint8_t* block, uint32_t blockBytes);
    void LoadedDefaults();  // defaults after a failed read, and the career told
    void KeepSlot(int32_t slot);  // the loaded profile is numbered for the slot it came from

    bool mRefused = false;
};

}  // namespace Vyk::MemCard
