#pragma once
// The registry of save files: it checks and repairs them at boot and keeps the last storage
// error. Only the save thread runs its checks; the fatal flag is read by the system checks, the
// save flag is cleared by the front end when the player plays without saving.
//
// The boot check repairs only what is missing: a file not found, or one shorter than its header
// or with a zero header (a creation that was cut off), is created alone, with space asked for it
// alone; the files that are there are never touched. A file with another version gives -43, and
// a storage failure ends the check with its result.

#include <atomic>
#include <cstdint>

namespace Vyk::MemCard {

class FileNand;
class FileBanner;

class MemCardMan {
public:
    static constexpr int32_t kMaxFiles = 4;

    MemCardMan();
    ~MemCardMan();
    MemCardMan(const MemCardMan&) = delete;
    MemCardMan& operator=(const MemCardMan&) = delete;

    void AddFileHandle(FileNand* file);  // once each, at most kMaxFiles
    void BootCheck();
    bool DeleteAllFiles();
    void ProcessError(int32_t code);
    static int32_t ConvertToExternalBlockSize(int32_t blocks) { return (blocks + 7) / 8; }

    int32_t GetNbFile() const { return mNbFile; }
    FileNand* GetFile(int32_t i) const { return i >= 0 && i < mNbFile ? mFileList[i] : nullptr; }
    FileBanner& Banner() { return *mBanner; }
    // The files the last boot check created (registry order), so that the caller fills only those.
    bool WasCreated(const FileNand* file) const;
    // The file whose version the last boot check refused (-43); null when none.
    FileNand* RefusedFile() const { return mRefused; }

    std::atomic<bool> mCanSave{true};
    FileNand* mFileList[kMaxFiles] = {};
    int32_t mNbFile = 0;
    bool mResetDisabled = false;
    bool mPowerDisabled = false;
    // Set on a fatal storage error; read by the system checks on the main thread.
    static inline std::atomic<bool> mFatalError{false};
    std::atomic<int32_t> mLastError{-99};
    std::atomic<int32_t> mRequiredUserBlocks{0};

private:
    // Whether the file is there and whole enough to keep: 1 yes, 0 missing (or an interrupted
    // creation, then removed), -1 a failure that ends the check (mLastError set).
    int32_t Present(FileNand& file);

    FileBanner* mBanner = nullptr;
    bool mCreated[kMaxFiles] = {};
    FileNand* mRefused = nullptr;
};

}  // namespace Vyk::MemCard

namespace Vyk {
using MemCard::MemCardMan;  // the system checks name it from here
}
