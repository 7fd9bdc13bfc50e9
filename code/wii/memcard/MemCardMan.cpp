#include "code/wii/memcard/MemCardMan.h"

#include <cstring>

#include "code/wii/memcard/FileNand.h"
#include "code/wii/memcard/SaveUI.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"

namespace Vyk::MemCard {

MemCardMan::MemCardMan() { mBanner = new (dizov::kMemCategory_Memcard, "FileBanner", 0) FileBanner(); }

MemCardMan::~MemCardMan() { dizov::Delete(mBanner); }

void MemCardMan::AddFileHandle(FileNand* file) {
    if (!file || mNbFile >= kMaxFiles) return;
    for (int32_t i = 0; i < mNbFile; ++i)
        if (mFileList[i] == file) return;
    mFileList[mNbFile++] = file;
}

bool MemCardMan::WasCreated(const FileNand* file) const {
    for (int32_t i = 0; i < mNbFile; ++i)
        if (mFileList[i] == file) return mCreated[i];
    return false;
}

void MemCardMan::ProcessError(int32_t code) {
    if (code == kMCResult_Fatal) {
        mFatalError = true;
        OSReport("MemCardMan : Fatal error!\n");
    }
}

int32_t MemCardMan::Present(FileNand& file) {
    file.ClearError();
    if (!file.FileExist()) {
        if (file.GetError() != 0) {
            mLastError = file.GetError();
            ProcessError(file.GetError());
            return -1;
        }
        // Not found, or a folder of that name: the folder goes so that the file can be made.
        NANDDelete(file.GetFileFullPath());
        return 0;
    }
    if (!file.Open()) {
        mLastError = file.GetError();
        ProcessError(file.GetError());
        return -1;
    }
    alignas(32) uint8_t head[32] = {};
    const bool read = file.ReadInternal(head, sizeof head, 0, 0);
    const int32_t readError = file.GetError();
    const bool closed = file.Close();
    if (!read || !closed) {
        mLastError = read ? file.GetError() : readError;
        ProcessError(mLastError);
        return -1;
    }
    NandFileHeader header;
    std::memcpy(&header, head, sizeof header);
    static const uint8_t kZeroHeader[sizeof(NandFileHeader)] = {};
    uint32_t stored = 0;
    if (!file.GetLength(&stored)) {
        mLastError = file.GetError();
        ProcessError(mLastError);
        return -1;
    }
    if (stored < sizeof(NandFileHeader) || std::memcmp(head, kZeroHeader, sizeof kZeroHeader) == 0) {
        // A creation that was cut off: made again like a missing file.
        file.ClearError();
        if (!file.Delete() && file.GetError() != 0) {
            mLastError = file.GetError();
            ProcessError(mLastError);
            return -1;
        }
        return 0;
    }
    if (header.memCardVersion != kMemCardVersion) {
        mLastError = kMCResult_WrongVersion;
        mRefused = &file;
        return -1;
    }
    return 1;
}

void MemCardMan::BootCheck() {
    for (bool& c : mCreated) c = false;
    mRefused = nullptr;
    if (!mCanSave) {
        mLastError = 0;
        return;
    }
    mLastError = kMCResult_NothingYet;
    bool missing[kMaxFiles] = {};
    int32_t blocksNeeded = 0, entriesNeeded = 0;
    for (int32_t i = 0; i < mNbFile; ++i) {
        const int32_t present = Present(*mFileList[i]);
        if (present < 0) return;
        if (present == 0) {
            missing[i] = true;
            blocksNeeded += mFileList[i]->GetNbBlock();
            ++entriesNeeded;
        }
    }
    FileBanner& banner = *mBanner;
    banner.ClearError();
    bool bannerMissing = false;
    if (banner.FileExist()) {
        if (!banner.ValidateFile()) {
            if (banner.GetError() < 0) {  // a storage failure: nothing is repaired
                mLastError = banner.GetError();
                ProcessError(mLastError);
                return;
            }
            banner.ClearError();
            if (!banner.WriteToDisk()) {
                mLastError = banner.GetError();
                ProcessError(mLastError);
                return;
            }
        }
    } else {
        if (banner.GetError() != 0) {
            mLastError = banner.GetError();
            ProcessError(mLastError);
            return;
        }
        NANDDelete(banner.GetFileFullPath());  // a folder of that name, if any
        bannerMissing = true;
        blocksNeeded += FileBanner::kBlocks;
        ++entriesNeeded;
    }
    if (entriesNeeded == 0) {
        mLastError = 0;
        return;
    }
    uint32_t answer = 0;
    const int32_t checked = NANDCheck(uint32_t(blocksNeeded), uint32_t(entriesNeeded), &answer);
    if (checked < 0) {
        mLastError = checked;
        ProcessError(checked);
        return;
    }
    if (answer & (NAND_CHECK_HOME_NO_SPACE | NAND_CHECK_SYS_NO_SPACE)) {
        mLastError = kMCResult_NoSpace;
        mRequiredUserBlocks = ConvertToExternalBlockSize(blocksNeeded);
        return;
    }
    if (answer & (NAND_CHECK_HOME_NO_INODE | NAND_CHECK_SYS_NO_INODE)) {
        mLastError = kMCResult_NoFileEntries;
        return;
    }
    CallSaveUI(kSaveUI_UpdateMsg);
    CallSaveUI(kSaveUI_DisplaySaveIcon);
    for (int32_t i = 0; i < mNbFile; ++i) {
        if (!missing[i]) continue;
        FileNand& file = *mFileList[i];
        file.ClearError();
        if (!file.Create() || !file.WriteDefaultDataToDisk()) {
            // A failure is never reported as success, whatever the file recorded.
            mLastError = file.GetError() != 0 ? file.GetError() : kMCResult_WrongVersion;
            ProcessError(mLastError);
            return;
        }
        mCreated[i] = true;
    }
    if (bannerMissing && !banner.CreateAndWriteToDisk()) {
        mLastError = banner.GetError();
        ProcessError(mLastError);
        return;
    }
    mLastError = 0;
}

bool MemCardMan::DeleteAllFiles() {
    if (!mCanSave) return true;
    for (int32_t i = 0; i < mNbFile; ++i) {
        FileNand& file = *mFileList[i];
        file.ClearError();
        if (!file.Delete() && file.GetError() != 0 && file.GetError() != NAND_RESULT_NOEXISTS) {
            mLastError = file.GetError();
            ProcessError(mLastError);
            return false;
        }
    }
    mBanner->ClearError();
    if (!mBanner->Delete() && mBanner->GetError() != 0 && mBanner->GetError() != NAND_RESULT_NOEXISTS) {
        mLastError = mBanner->GetError();
        ProcessError(mLastError);
        return false;
    }
    return true;
}

}  // namespace Vyk::MemCard
