#pragma once
// One save file in the game's home folder on the flash: a name, a fixed size in 16 KiB blocks,
// the last failure, and the primitive operations, each under the same retry rule (at most three
// tries; the library's transient answers wait 100 ms and try again). All files share one 256 KiB
// transfer buffer. Only the save thread calls these.
//
// Every write is checked: a handle that had a write fail commits nothing when it closes, so a
// close after a failed write is reported as that write's failure, never as success.

#include <cstdint>

#include "platform/nand/NAND.h"
#include "ztcore/Endian.h"

namespace Vyk::MemCard {

inline constexpr int32_t kMemCardVersion = 52;

// Result codes of the save data: 0, or one of these, or a storage result or short byte count.
enum : int32_t {
    kMCResult_OK = 0,
    kMCResult_NothingYet = -99,
    kMCResult_NoSpace = -40,
    kMCResult_NoFileEntries = -41,
    kMCResult_WrongVersion = -43,
    // A profile save for a slot the modules do not hold (neither loaded nor made new since the
    // boot check): refused, nothing written.
    kMCResult_NotLoaded = -44,
    kMCResult_Fatal = NAND_RESULT_FATAL_ERROR,
};

inline constexpr uint32_t kFileBufferSize = 0x40000;
inline constexpr uint32_t kFileBufferAlign = 256;
inline constexpr uint32_t kNandBlockSize = NAND_BLOCK_SIZE;
inline constexpr int kStorageTries = 3;
inline constexpr int32_t kRetryWaitMs = 100;

struct NandFileHeader {
    be<int32_t> memCardVersion;
    be<int32_t> size;
};
static_assert(sizeof(NandFileHeader) == 8);

class FileNand {
public:
    explicit FileNand(int32_t blocks);
    virtual void DefaultData() {}
    virtual bool WriteDefaultDataToDisk() = 0;
    virtual ~FileNand();
    FileNand(const FileNand&) = delete;
    FileNand& operator=(const FileNand&) = delete;

    bool SetFileName(const char* name);
    bool FileExist();
    bool CheckFreeSpace();
    bool Create();
    bool Open();
    bool Close();
    bool WriteInternal(const void* buf, uint32_t length, uint32_t offset);
    bool ReadInternal(void* buf, uint32_t bufLength, uint32_t lengthToRead, uint32_t offset);
    bool Delete();
    bool IsCorrectVersion();
    // The file's stored length; false (error recorded) when it cannot be had.
    bool GetLength(uint32_t* length);

    int32_t GetError() const { return mError; }
    void SetError(int32_t error) { mError = error; }
    void ClearError() { mError = 0; mCutShort = false; }
    // A read since the last ClearError found the file shorter than its layout (refused, mError 0).
    bool WasCutShort() const { return mCutShort; }
    int32_t GetNbBlock() const { return mNbBlock; }
    const char* GetFileName() const { return mFileName; }
    const char* GetFileFullPath() const { return mFileFullPath; }

    // The shared transfer buffer: null until the first file is built.
    static uint8_t* Buffer() { return theFileBuffer; }

protected:
    // Runs a storage call under the retry rule and answers its last result; a failure other
    // than a count is not recorded here.
    template <typename Call> static int32_t Retry(Call call);
    // The same, recording a negative final result in mError; true for a result >= 0.
    template <typename Call> bool Try(Call call);

    NANDFileInfo mFileInfo{};
    int32_t mError = 0;
    int32_t mNbBlock;
    char mFileName[64] = {};
    char mFileFullPath[64] = {};
    bool mCutShort = false;
    bool mWriteFailed = false;  // a write through the open handle failed: its close commits nothing

private:
    static inline uint8_t* theFileBuffer = nullptr;
    static inline int32_t theFileBufferUsers = 0;
};

// Waits `ms` milliseconds of console time (the retry pause).
void WaitMilliseconds(int32_t ms);

template <typename Call> int32_t FileNand::Retry(Call call) {
    int32_t result = 0;
    for (int attempt = 0; attempt < kStorageTries; ++attempt) {
        result = call();
        if (result != NAND_RESULT_BUSY && result != NAND_RESULT_ALLOC_FAILED) break;
        if (attempt + 1 < kStorageTries) WaitMilliseconds(kRetryWaitMs);
    }
    return result;
}

template <typename Call> bool FileNand::Try(Call call) {
    const int32_t result = Retry(call);
    if (result < 0) {
        mError = result;
        return false;
    }
    return true;
}

// "banner.bin": the record the console's data-management screen shows (header, banner image, one
// icon), 0x72A0 bytes in 2 blocks.
class FileBanner : public FileNand {
public:
    static constexpr uint32_t kUsedBytes = 0x72A0;
    static constexpr int32_t kBlocks = 2;
    static constexpr const char kFileName[] = "banner.bin";

    FileBanner();
    void DefaultData() override {}
    bool WriteDefaultDataToDisk() override { return WriteToDisk(); }
    bool WriteToDisk();
    bool CreateAndWriteToDisk();
    bool ValidateFile();

    // Builds the record this program writes into `out` (kUsedBytes) from the loaded palettes.
    static void BuildRecord(uint8_t* out);
    // The CRC ValidateFile expects: that of the record this program would write now.
    static uint32_t ExpectedCRC();
};

}  // namespace Vyk::MemCard
