#include "code/wii/memcard/FileNand.h"

#include <cstdio>
#include <cstring>

#include "code/wii/memcard/MemCardBanner.h"
#include "code/wii/memcard/MemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSThread.h"
#include "platform/os/OSTime.h"
#include "platform/tpl/TPL.h"
#include "scaffold/Crc.h"

namespace Vyk::MemCard {

namespace {

constexpr uint8_t kFilePermissions = NAND_PERM_OWNER_READ | NAND_PERM_OWNER_WRITE | NAND_PERM_GROUP_READ;  // 0x34
constexpr uint32_t kShortageBits =
    NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_HOME_NO_INODE | NAND_CHECK_SYS_NO_SPACE | NAND_CHECK_SYS_NO_INODE;

}  // namespace

void WaitMilliseconds(int32_t ms) { OSSleepTicks(OSMillisecondsToTicks(ms)); }

FileNand::FileNand(int32_t blocks) : mNbBlock(blocks) {
    if (theFileBufferUsers++ == 0)
        theFileBuffer = new (dizov::kMemCategory_Memcard, "theFileBuffer", 0, kFileBufferAlign, 0) uint8_t[kFileBufferSize];
}

FileNand::~FileNand() {
    if (mFileInfo.stage != 0) NANDClose(&mFileInfo);
    if (--theFileBufferUsers == 0) {
        dizov::Free(theFileBuffer);
        theFileBuffer = nullptr;
    }
}

bool FileNand::SetFileName(const char* name) {
    std::snprintf(mFileName, sizeof mFileName, "%s", name ? name : "");
    char home[NAND_MAX_PATH] = {};
    if (!Try([&] { return NANDGetHomeDir(home); })) return false;
    // A path that does not fit is refused rather than cut into another file's name.
    const int n = std::snprintf(mFileFullPath, sizeof mFileFullPath, "%s/%s", home, mFileName);
    if (n < 0 || n >= int(NAND_MAX_PATH)) {
        mFileFullPath[0] = '\0';
        mError = NAND_RESULT_INVALID;
        return false;
    }
    return true;
}

bool FileNand::FileExist() {
    uint8_t type = NAND_TYPE_NONE;
    const int32_t result = Retry([&] { return NANDGetType(mFileFullPath, &type); });
    if (result == NAND_RESULT_NOEXISTS) return false;
    if (result < 0) {
        mError = result;
        return false;
    }
    return type == NAND_TYPE_FILE;
}

bool FileNand::CheckFreeSpace() {
    uint32_t answer = 0;
    if (!Try([&] { return NANDCheck(uint32_t(mNbBlock), 1, &answer); })) return false;
    if (answer & kShortageBits) {
        // The shortage is a result of its own, not a silent 0.
        mError = (answer & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE)) ? kMCResult_NoSpace : kMCResult_NoFileEntries;
        return false;
    }
    return true;
}

bool FileNand::Create() {
    if (!CheckFreeSpace()) return false;
    if (!Try([&] { return NANDCreate(mFileName, kFilePermissions, 0); })) return false;
    if (!Open()) return false;
    static const uint8_t kZeros[kNandBlockSize] = {};
    bool written = true;
    for (int32_t i = 0; i < mNbBlock && written; ++i) written = WriteInternal(kZeros, kNandBlockSize, uint32_t(i) * kNandBlockSize);
    const bool closed = Close();
    return written && closed;
}

bool FileNand::Open() {
    mWriteFailed = false;
    return Try([&] { return NANDOpen(mFileFullPath, &mFileInfo, NAND_ACCESS_RW); });
}

bool FileNand::Close() {
    const bool failedBefore = mWriteFailed;
    mWriteFailed = false;
    const bool closed = Try([&] { return NANDClose(&mFileInfo); });
    // The write's own failure stays the one reported.
    return closed && !failedBefore;
}

bool FileNand::WriteInternal(const void* buf, uint32_t length, uint32_t offset) {
    int32_t position = Retry([&] { return NANDSeek(&mFileInfo, int32_t(offset), NAND_SEEK_SET); });
    if (position != int32_t(offset)) {
        mError = position;
        mWriteFailed = true;
        return false;
    }
    const int32_t count = Retry([&] { return NANDWrite(&mFileInfo, buf, length); });
    if (count != int32_t(length)) {
        mError = count;
        mWriteFailed = true;
        return false;
    }
    return true;
}

bool FileNand::ReadInternal(void* buf, uint32_t bufLength, uint32_t lengthToRead, uint32_t offset) {
    int32_t position = Retry([&] { return NANDSeek(&mFileInfo, int32_t(offset), NAND_SEEK_SET); });
    if (position != int32_t(offset)) {
        mError = position;
        return false;
    }
    const int32_t count = Retry([&] { return NANDRead(&mFileInfo, buf, bufLength); });
    // A negative answer is a storage failure, not a huge count.
    if (count < 0) {
        mError = count;
        return false;
    }
    // A file shorter than its layout is refused like a damaged one (the caller repairs or
    // reports it by its own codes), not a storage failure that would leave it as it is.
    if (uint32_t(count) >= lengthToRead) return true;
    mCutShort = true;
    return false;
}

bool FileNand::Delete() {
    if (!FileExist()) return false;
    return Try([&] { return NANDDelete(mFileFullPath); });
}

bool FileNand::IsCorrectVersion() {
    if (!Open()) return false;
    alignas(32) uint8_t head[32] = {};
    const bool read = ReadInternal(head, sizeof head, sizeof(NandFileHeader), 0);
    const bool closed = Close();
    const auto* header = reinterpret_cast<const NandFileHeader*>(head);
    return read && closed && header->memCardVersion == kMemCardVersion;
}

bool FileNand::GetLength(uint32_t* length) {
    if (!Open()) return false;
    const bool got = Try([&] { return NANDGetLength(&mFileInfo, length); });
    const bool closed = Close();
    return got && closed;
}

// ---------------------------------------------------------------------------------------------

FileBanner::FileBanner() : FileNand(kBlocks) { SetFileName(kFileName); }

void FileBanner::BuildRecord(uint8_t* out) {
    alignas(32) static NANDBanner record;  // save thread only
    NANDBanner* banner = &record;
    NANDInitBanner(banner, NAND_BANNER_FLAG_NOCOPY, u"Corvalo", u"");
    TPLDescriptor image{};
    if (gBannerPalette && TPLGet(gBannerPalette, gBannerPaletteSize, 0, &image) && image.imageSize >= NAND_BANNER_TEXTURE_SIZE)
        std::memcpy(banner->bannerTexture, image.image, NAND_BANNER_TEXTURE_SIZE);
    if (gIconPalette && TPLGet(gIconPalette, gIconPaletteSize, 0, &image) && image.imageSize >= NAND_BANNER_ICON_SIZE)
        std::memcpy(banner->iconTexture[0], image.image, NAND_BANNER_ICON_SIZE);
    NANDSetIconSpeed(banner, 0, NAND_BANNER_SPEED_SLOW);
    NANDSetIconSpeed(banner, 1, NAND_BANNER_SPEED_END);
    banner->flag = uint32_t(banner->flag) | NAND_BANNER_FLAG_NOCOPY;
    std::memcpy(out, banner, kUsedBytes);
}

uint32_t FileBanner::ExpectedCRC() {
    static uint8_t record[kUsedBytes];
    BuildRecord(record);
    return GetCRC(record, kUsedBytes);
}

bool FileBanner::WriteToDisk() {
    if (!Open()) return false;
    uint8_t* buffer = Buffer();
    BuildRecord(buffer);
    const bool written = WriteInternal(buffer, kUsedBytes, 0);
    const bool closed = Close();
    return written && closed;
}

bool FileBanner::CreateAndWriteToDisk() {
    if (!CheckFreeSpace()) return false;
    if (!Try([&] { return NANDCreate(kFileName, kFilePermissions, 0); })) return false;
    return WriteToDisk();
}

bool FileBanner::ValidateFile() {
    if (!FileExist() || !Open()) return false;
    uint8_t* buffer = Buffer();
    std::memset(buffer, 0, kUsedBytes);
    const bool read = ReadInternal(buffer, kFileBufferSize, kUsedBytes, 0);
    if (!read) {
        Close();
        return false;
    }
    const uint32_t expected = ExpectedCRC();
    const uint32_t actual = GetCRC(buffer, kUsedBytes);
    if (actual != expected) {
        OSReport("MEMCARD ERROR: Invalid CRC for the banner file - expected: 0x%08X, actual: 0x%08X.\n", expected, actual);
        OSReport("MEMCARD: if the banner images changed, 0x%08X is the new expected CRC.\n", actual);
        Close();
        return false;
    }
    return Close();
}

}  // namespace Vyk::MemCard
