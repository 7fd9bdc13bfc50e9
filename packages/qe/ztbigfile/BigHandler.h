#pragma once
// The driver of the "big:" prefix: mounts archives (reading their headers, optionally from a
// ".bh" side file), opens members by name and reads them through the archive's own file handle,
// decompressing Coilpack members on the fly.
//
// Member paths: "big:" + archive + "|" + member, or "big:" + member to search every mounted
// archive in list order. The archive part equals the mounted path after its first ':' exactly.

#include <cstdint>

#include "ztbigfile/Big.h"
#include "ztfilesystem/FileSystem.h"

namespace Qe::Allocator {
class ICoreAllocator;
}
namespace zt::core::codec {
class CoilpackInflate;
}

namespace zt::core {

class BigHandler : public filesys::DeviceDriver {
public:
    static constexpr uint32_t kFlagSideHeader = 1;  // read the header from the ".bh" file when there is one
    static constexpr uint32_t kFlagSearchFirst = 2; // searched before the archives already mounted
    static constexpr uint32_t kOpenWholeMember = 0x10000;  // reads take whole compressed members at once
    static constexpr uint32_t OPENFILESIGNATURE = 0x4F50454E;  // "OPEN"
    static constexpr uint32_t kStreamPiece = 0x8000;
    static constexpr uint32_t kWholePieceRounding = 0x800;
    static constexpr uint32_t kInPlaceSpare = 20;  // bytes a whole-member read needs beyond the member

    struct BigFileStruct {
        BigFileStruct* next;
        filesys::Handle* hFile;
        void* header;
        Big mBig;
        char* name;
        uint64_t location;
        BigfileType headerformat;
    };

    struct BigFileList {
        BigFileStruct* head = nullptr;
        BigFileStruct* tail = nullptr;
        uint32_t nNodes = 0;
    };

    struct MemberFileStruct {
        BigFileStruct* pBigfile;
        uint32_t signature;
        uint32_t modeflags;
        codec::CoilpackInflate* inf;
        uint8_t* tmpZbuf;
        uint32_t tmpZbufSize;  // fixed at the first compressed read
        uint64_t baseoffset;
        uint64_t curroffset;
        uint64_t length;
        uint64_t zLength;
    };

    struct FindStruct {
        BigFileStruct* pBigFile;
        int32_t fileIndex;
        int32_t tocIdx;
        const uint8_t* tocPtr;
        char Pattern[256];
    };

    // All archive memory comes from `allocator` (null: the default allocator).
    explicit BigHandler(Qe::Allocator::ICoreAllocator* allocator);
    ~BigHandler() override;

    // Blocks the calling thread (never a file-system device thread). Null when no file opens,
    // the header is unknown or unsound, or memory is short.
    BigFileStruct* AddArchiveFromFile(const char* path, uint32_t flags);
    // Members of the archive must be closed first.
    void RemoveArchive(BigFileStruct* archive);

    void* Open(const char* path, uint32_t mode, filesys::Handle** parent) override;
    void Close(void* file) override;
    uint32_t Read(void* file, void* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile) override;
    uint64_t Seek(void* file, uint64_t position, int32_t origin, DeviceDriver* parentDriver, void* parentFile) override;
    uint64_t GetSize(void* file) override;
    uint64_t QueryLocation(void* file) override;
    void* FindBegin(const char* pattern, FindData* data) override;
    bool FindNext(void* find, FindData* data) override;
    bool FindEnd(void* find) override;

    const BigFileList& Archives() const { return mBigfileList; }
    // Why the last mount failed (kOk after a success or when no header was read).
    Big::eCheck LastMountCheck() const { return mLastCheck; }

private:
    void DropDecompressor(MemberFileStruct* member);
    uint32_t ReadWhole(MemberFileStruct* member, uint8_t* dest, uint32_t size, DeviceDriver* parentDriver, void* parentFile);
    uint32_t ReadStreamed(MemberFileStruct* member, uint8_t* dest, uint32_t size, DeviceDriver* parentDriver,
                          void* parentFile);

    BigFileList mBigfileList;
    Qe::Allocator::ICoreAllocator* mAllocator;
    Big::eCheck mLastCheck = Big::eCheck::kOk;
};

// '\' becomes '/', a trailing '/' goes.
void CleanPath(char* path);
// Case-sensitive; '?' is any one character, '*' any run; an empty text matches only an empty pattern.
bool SearchStringMatches(const char* pattern, const char* text);

}  // namespace zt::core
