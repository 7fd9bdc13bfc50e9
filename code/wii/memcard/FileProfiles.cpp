#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/SaveNotices.h"

#include <cstring>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/LogBookBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "platform/os/OSReport.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "scaffold/ByteStream.h"
#include "scaffold/Crc.h"
#include "vykbecore/StatsData.h"

namespace Vyk::MemCard {

namespace {

using BE::BackEndManager;

static_assert(FileProfiles::kBlockSize == 103092 && FileProfiles::kUsedBytes == 618996);
static_assert(FileProfiles::kProgressionOffset == FileProfiles::kSettingsOffset + sizeof(BE::tSettingsData));
static_assert(FileProfiles::kUnlockablesOffset == FileProfiles::kProgressionOffset + sizeof(BE::tProgressionData));
static_assert(FileProfiles::kStatsOffset == FileProfiles::kUnlockablesOffset + BE::UnlockablesBackEnd::kSaveBlockSize);
static_assert(FileProfiles::kMovablesOffset == FileProfiles::kStatsOffset + sizeof(BE::tStatsData));
static_assert(FileProfiles::kCACOffset == FileProfiles::kMovablesOffset + BE::MovableBackEnd::kSaveBlockSize);
static_assert(FileProfiles::kHeaderTablesSize == BE::ProfileBackEnd::kHeaderBytes);
static_assert(FileProfiles::kBufferHeaderOffset + 448 <= kFileBufferSize && FileProfiles::kBlockReadSize <= FileProfiles::kBufferHeaderOffset);

int32_t ReadBE32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }
void WriteBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

template <typename T> T* Module() { return BackEndManager::Get<T>(); }

bool IsCareerMode(int32_t mode) { return mode == BE::GM_Career || mode == BE::GM_CareerTutorial; }

}  // namespace

FileProfiles::FileProfiles() : FileNand(kBlocks) { SetFileName(kFileName); }

int32_t FileProfiles::CurrentSlot() const {
    const BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    return profile ? int32_t(profile->mSettingsData.mProfileNumber) : -1;
}

bool FileProfiles::TakeSnapshot(Snapshot& out) {
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    BE::UnlockablesBackEnd* unlocks = Module<BE::UnlockablesBackEnd>();
    BE::StatsBackEnd* stats = Module<BE::StatsBackEnd>();
    BE::MovableBackEnd* movables = Module<BE::MovableBackEnd>();
    BE::CACBackEnd* cac = Module<BE::CACBackEnd>();
    if (!profile || !unlocks || !stats || !movables || !cac) return false;
    out.profile = profile->mSettingsData.mProfileNumber;
    out.gameMode = BE::GameBackEnd::sGameInfo.gameMode;
    ByteStream header;
    header.Attach(out.header, sizeof out.header);
    if (!BE::ProfileBackEnd::SaveHeaderData(header)) return false;
    std::memset(out.block, 0, 4);
    ByteStream block;
    block.Attach(out.block + kSettingsOffset, kBlockSize - kSettingsOffset);
    return profile->SaveData(block) && unlocks->SaveData(block) && stats->SaveData(block) && movables->SaveData(block) &&
           cac->SaveData(block) && !block.GetError() && block.GetRemaining() == 0;
}

void FileProfiles::DefaultData() {
    if (BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>()) profile->DefaultData();
    if (BE::UnlockablesBackEnd* unlocks = Module<BE::UnlockablesBackEnd>()) unlocks->DefaultData();
    if (BE::StatsBackEnd* stats = Module<BE::StatsBackEnd>()) stats->DefaultData();
    if (BE::CACBackEnd* cac = Module<BE::CACBackEnd>()) cac->DefaultData();
    if (BE::MovableBackEnd* movables = Module<BE::MovableBackEnd>()) movables->DefaultData();
    if (BE::GameBackEnd::sGameInfo.gameMode != BE::GM_CareerTutorial) BE::GameBackEnd::sGameInfo.gameMode = BE::GM_Career;
}

void FileProfiles::LoadedDefaults() {
    DefaultData();
    AnnounceProfileLoaded(false);
}

bool FileProfiles::WriteDefaultDataToDisk() {
    DefaultData();
    BE::ProfileBackEnd::ResetHeader();
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    if (!profile) return false;
    // The six blocks and the header go through one handle, so an interruption leaves the file
    // as created (a zero header, made again at the next boot) or complete, never half default.
    static Snapshot snapshot;  // save thread only
    uint8_t* block = Buffer();
    if (!Open()) return false;
    bool ok = true;
    for (int32_t s = 0; s < kNumSlots && ok; ++s) {
        profile->mSettingsData.mProfileNumber = s;
        ok = TakeSnapshot(snapshot);
        if (!ok) break;
        std::memcpy(block, snapshot.block, kBlockSize);
        WriteBE32(block, GetCRC(block + 4, kBlockSize - 4));
        ok = WriteInternal(block, kBlockSize, BlockOffset(s));
    }
    profile->mSettingsData.mProfileNumber = 0;
    if (ok) {
        uint8_t* header = Buffer() + kBufferHeaderOffset;
        WriteBE32(header, uint32_t(kMemCardVersion));
        WriteBE32(header + 4, kBlockSize);
        std::memcpy(header + kHeaderCRCFrom, snapshot.header, kHeaderTablesSize);
        WriteBE32(header + 8, GetCRC(header + kHeaderCRCFrom, kHeaderTablesSize));
        ok = WriteInternal(header, kHeaderSize, 0);
    }
    const bool closed = Close();
    return ok && closed;
}

bool FileProfiles::WriteToDisk() {
    static Snapshot snapshot;  // save thread only
    return TakeSnapshot(snapshot) && WriteToDisk(snapshot);
}

bool FileProfiles::SlotIsEmpty(const uint8_t* header, int32_t slot) { return header[kHeaderCRCFrom + uint32_t(slot) * 32] == 0; }

bool FileProfiles::ValidateHeader(const uint8_t* header) {
    // The version and the CRC only: names are cut to their fields when they load.
    return ReadBE32(header) == kMemCardVersion && uint32_t(ReadBE32(header + 8)) == GetCRC(header + kHeaderCRCFrom, kHeaderTablesSize);
}

bool FileProfiles::ValidateBlock(const uint8_t* block) { return uint32_t(ReadBE32(block)) == GetCRC(block + 4, kBlockSize - 4); }

bool FileProfiles::BlockContentIsValid(const uint8_t* block, const char** why) {
    const char* fault = BE::CACBackEnd::BlockContentIsValid(block + kCACOffset);
    if (why) *why = fault;
    return fault == nullptr;
}

bool FileProfiles::ReadFromDiskToFileBuffer(int32_t slot) {
    const int32_t s = slot < 0 ? CurrentSlot() : slot;
    if (s < 0 || s >= kNumSlots) return false;  // no storage call for a slot that is not there
    uint8_t* block = Buffer();
    uint8_t* header = Buffer() + kBufferHeaderOffset;
    std::memset(header, 0, 448);
    std::memset(block, 0, kBlockReadSize);
    if (!Open()) return false;
    const bool read = ReadInternal(header, 448, kHeaderSize, 0) && ReadInternal(block, kBlockReadSize, kBlockSize, BlockOffset(s));
    const bool closed = Close();
    return read && closed && ReadBE32(header) == kMemCardVersion && ReadBE32(header + 4) == int32_t(kBlockSize);
}

bool FileProfiles::ReadHeader() {
    mRefused = false;
    uint8_t* header = Buffer() + kBufferHeaderOffset;
    std::memset(header, 0, 448);
    if (!Open()) return false;
    const bool read = ReadInternal(header, 448, kHeaderSize, 0);
    const bool closed = Close();
    if (!read || !closed) return false;
    if (!ValidateHeader(header)) {
        mRefused = true;
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(header + kHeaderCRCFrom), kHeaderTablesSize);
    return BE::ProfileBackEnd::LoadHeaderData(stream);
}

bool FileProfiles::ReadFromDisk() {
    mRefused = false;
    const int32_t s = CurrentSlot();
    if (!ReadFromDiskToFileBuffer(s)) {
        LoadedDefaults();
        return false;
    }
    const uint8_t* header = Buffer() + kBufferHeaderOffset;
    const uint8_t* block = Buffer();
    // A refused header or block, or a record that does not load, leaves the defaults in place
    // (the slot stays current) without telling the career: nothing of the profile changed.
    if (!ValidateHeader(header)) {
        mRefused = true;
        DefaultData();
        return false;
    }
    ByteStream tables;
    tables.Attach(static_cast<const void*>(header + kHeaderCRCFrom), kHeaderTablesSize);
    BE::ProfileBackEnd::LoadHeaderData(tables);
    if (SlotIsEmpty(header, s)) {
        DefaultData();
        OSReport("profiles: slot %d is empty; it loads as a new profile\n", s);
        AnnounceProfileLoaded(true);
        return true;
    }
    if (!ValidateBlock(block)) {
        mRefused = true;
        DefaultData();
        OSReport("profiles: slot %d does not match its CRC; the defaults stay\n", s);
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(block + kSettingsOffset), kBlockSize - kSettingsOffset);
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    BE::UnlockablesBackEnd* unlocks = Module<BE::UnlockablesBackEnd>();
    BE::StatsBackEnd* stats = Module<BE::StatsBackEnd>();
    BE::MovableBackEnd* movables = Module<BE::MovableBackEnd>();
    BE::CACBackEnd* cac = Module<BE::CACBackEnd>();
    if (!profile || !unlocks || !stats || !movables || !cac) return false;
    const bool loaded = profile->LoadData(stream) && unlocks->LoadData(stream) && stats->LoadData(stream) &&
                        movables->LoadData(stream);
    // A created skater its own checks refuse is the one thing lost: it takes a new skater's
    // defaults (the module says why) and the career around it loads. Refusing the slot instead
    // would have the next save write defaults over the whole profile.
    if (loaded && !cac->LoadData(stream)) OSReport("profiles: slot %d's created skater is refused; it loads as a new one\n", s);
    KeepSlot(s);
    if (!loaded) {
        mRefused = true;
        DefaultData();
        OSReport("profiles: slot %d does not load; the defaults stay\n", s);
        return false;
    }
    OSReport("profiles: slot %d loaded: %d unlocks, music %d\n", s, int(unlocks->GetUnlockableCount()),
             int(float(profile->mSettingsData.mMusicVolume) * 100.0f + 0.5f));
    AnnounceProfileLoaded(true);
    return true;
}

void FileProfiles::KeepSlot(int32_t slot) {
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    if (!profile) return;
    // Writes go to the current profile's number: one stored in another slot's block would send
    // the next save there.
    const int32_t stored = profile->mSettingsData.mProfileNumber;
    if (stored == slot) return;
    OSReport("profiles: slot %d holds profile number %d; it loads as slot %d\n", slot, stored, slot);
    profile->mSettingsData.mProfileNumber = slot;
}

bool FileProfiles::WriteHeaderAndBlock(int32_t slot, const uint8_t* headerTables, uint8_t* block, uint32_t blockBytes) {
    uint8_t* header = Buffer() + kBufferHeaderOffset;
    WriteBE32(header, uint32_t(kMemCardVersion));
    WriteBE32(header + 4, kBlockSize);
    if (headerTables) {
        std::memcpy(header + kHeaderCRCFrom, headerTables, kHeaderTablesSize);
        WriteBE32(header + 8, GetCRC(header + kHeaderCRCFrom, kHeaderTablesSize));
    }
    WriteBE32(block, GetCRC(block + 4, kBlockSize - 4));
    if (!Open()) return false;
    const bool written = (!headerTables || WriteInternal(header, kHeaderSize, 0)) && WriteInternal(block, blockBytes, BlockOffset(slot));
    const bool closed = Close();
    return written && closed;
}

bool FileProfiles::WriteToDisk(const Snapshot& snapshot) {
    const int32_t s = snapshot.profile;
    if (s < 0 || s >= kNumSlots) return false;
    uint8_t* block = Buffer();
    const bool read = ReadFromDiskToFileBuffer(s);
    // A failed read still leads to a whole profile written, with zeros for what it does not hold.
    if (!read) std::memset(block, 0, kBlockSize);
    std::memcpy(block + kSettingsOffset, snapshot.block + kSettingsOffset, kCACOffset - kSettingsOffset);
    // Party play keeps the stored custom character's bytes as read; its reader bounds them.
    if (IsCareerMode(snapshot.gameMode)) std::memcpy(block + kCACOffset, snapshot.block + kCACOffset, kCACSize);
    return WriteHeaderAndBlock(s, snapshot.header, block, kBlockSize);
}

bool FileProfiles::WriteSettingsToDisk(const Snapshot& snapshot) {
    mRefused = false;
    const int32_t s = snapshot.profile;
    if (s < 0 || s >= kNumSlots || !ReadFromDiskToFileBuffer(s)) return false;
    uint8_t* block = Buffer();
    if (!ValidateBlock(block)) {  // re-signing a damaged block would make its damage pass
        mRefused = true;
        return false;
    }
    std::memcpy(block + kSettingsOffset, snapshot.block + kSettingsOffset, sizeof(BE::tSettingsData));
    return WriteHeaderAndBlock(s, nullptr, block, kProgressionOffset);
}

bool FileProfiles::ReadSettingsFromDisk() {
    mRefused = false;
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    if (!profile) return false;
    const int32_t s = CurrentSlot();
    if (s < 0 || s >= kNumSlots) return false;
    if (profile->IsProfileEmpty(s)) {
        profile->SetSettingsToDefaultData();
        profile->mSettingsData.mProfileNumber = s;
        return true;
    }
    if (!ReadFromDiskToFileBuffer(s)) return false;
    const uint8_t* block = Buffer();
    if (!ValidateBlock(block)) {
        mRefused = true;
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(block + kSettingsOffset), sizeof(BE::tSettingsData));
    const bool loaded = profile->LoadSettingsData(stream);
    KeepSlot(s);
    return loaded;
}

bool FileProfiles::WriteCACToDisk(const Snapshot& snapshot) {
    mRefused = false;
    const int32_t s = snapshot.profile;
    if (s < 0 || s >= kNumSlots || !ReadFromDiskToFileBuffer(s)) return false;
    uint8_t* block = Buffer();
    if (!ValidateBlock(block)) {
        mRefused = true;
        return false;
    }
    std::memcpy(block + kCACOffset, snapshot.block + kCACOffset, kCACSize);
    return WriteHeaderAndBlock(s, snapshot.header, block, kBlockSize);
}

bool FileProfiles::ReadCACFromDisk(int32_t slot) {
    mRefused = false;
    BE::ProfileBackEnd* profile = Module<BE::ProfileBackEnd>();
    BE::CACBackEnd* cac = Module<BE::CACBackEnd>();
    if (!profile || !cac || slot < 0 || slot >= kNumSlots) return false;
    if (profile->IsProfileEmpty(slot)) {
        cac->DefaultData();
        return true;
    }
    if (!ReadFromDiskToFileBuffer(slot)) return false;
    const uint8_t* block = Buffer();
    if (!ValidateBlock(block)) {
        mRefused = true;
        return false;
    }
    ByteStream stream;
    stream.Attach(static_cast<const void*>(block + kCACOffset), kCACSize);
    return cac->LoadData(stream);
}

}  // namespace Vyk::MemCard
