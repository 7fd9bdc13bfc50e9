#include "ztfilesystem/DvdDriver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/OSCache.h"
#include "platform/os/OSSync.h"
#include "thread/ThreadTypes.h"

namespace zt::core::filesys {

WiiDvdFileDeviceDriver gDeviceDriverImpl;

namespace {

enum FileReadStateEnum : int32_t {
    START = 0,
    SMALL_FILE = 1,
    ALIGN_THE_START = 2,
    ALIGN_READ = 3,
    NONALIGN_READ = 4,
    DONE = 5,
    PLACED_READ = 6,  // whole blocks straight into a destination that is not 32-byte aligned
};

constexpr int32_t kBlock = 32;
constexpr int32_t kBouncePiece = 0x4000;  // largest transfer into the bounce buffer
constexpr int32_t kDiscPriority = 2;

// A destination that is not 32-byte aligned, at an aligned file offset, takes all its whole
// 32-byte blocks in one transfer straight into place: the host drive's transfers may land at any
// address (the units and offsets still follow the drive's rules). One pass over the bytes costs
// far less than 16 KiB bounce pieces that each wait for the drive, or a transfer moved into place
// afterwards. Shorter reads than kPlacedMin use the bounce buffer.
constexpr int32_t kPlacedMin = 0x8000;

struct DvdFile {
    DVDFileInfo info;
    int32_t position;
    int32_t length;
};

// The one read in progress. Memory addresses are host-sized; file offsets stay 32-bit.
struct alignas(32) ReadStatus {
    FileReadStateEnum CurState;
    uintptr_t MemBase;  // next destination byte
    int32_t FileBase;   // next file offset
    int32_t Size;       // bytes asked for
    uintptr_t MBS, MSA, ME, MEA;
    int32_t FBS, FSA, FE, FEA;
    int32_t SD, TA;
    int32_t ret;
    void* MemPointer;
    int32_t parmFileBase, parmSize;
    alignas(32) uint8_t Data[32768];  // the bounce buffer
    int32_t PlacedLength;  // the bytes of a placed read
};

ReadStatus gCurRead;
OSMessageQueue ReadFileThreadMsgQ;
OSMessage ReadFileThreadMsgData[32];

constexpr uintptr_t DownTo32(uintptr_t v) { return v & ~uintptr_t(31); }
constexpr uintptr_t UpTo32(uintptr_t v) { return (v + 31) & ~uintptr_t(31); }
constexpr int32_t DownTo32(int32_t v) { return v & ~31; }
constexpr int32_t UpTo32(int32_t v) { return (v + 31) & ~31; }

void SignalStep() { OSSendMessage(&ReadFileThreadMsgQ, reinterpret_cast<OSMessage>(1), OS_MESSAGE_BLOCK); }

void AyncDVDCallback(int32_t, DVDFileInfo*) { SignalStep(); }

// Errors are not detected, but a transfer the drive refuses must not leave the reader waiting
// for a completion that never comes.
int32_t Queued(bool accepted) {
    if (!accepted) SignalStep();
    return accepted ? 1 : 0;
}

int32_t Transfer(DVDFileInfo* info, void* dest, int32_t length, int32_t offset) {
    return Queued(DVDReadAsyncPrio(info, dest, length, offset, AyncDVDCallback, kDiscPriority));
}

void BounceTransfer(DVDFileInfo* info) {
    ReadStatus& r = gCurRead;
    int32_t length = std::min(UpTo32(int32_t(r.ME - r.MemBase)), kBouncePiece);
    r.ret += Transfer(info, r.Data, length, r.FileBase);
}

void DirectTransfer(DVDFileInfo* info) {
    ReadStatus& r = gCurRead;
    r.ret += Transfer(info, reinterpret_cast<void*>(r.MemBase), int32_t(r.MEA - r.MemBase), r.FileBase);
}

bool PlacedWorthIt() {
    const ReadStatus& r = gCurRead;
    return (r.FileBase & 31) == 0 && r.ME - r.MemBase >= uintptr_t(kPlacedMin);
}

// Every whole 32-byte block from MemBase on (FileBase is aligned), straight into place.
void PlacedTransfer(DVDFileInfo* info) {
    ReadStatus& r = gCurRead;
    r.CurState = PLACED_READ;
    r.PlacedLength = int32_t(DownTo32(r.ME - r.MemBase));
    r.ret += Queued(platform::dvd::ReadAsyncPrioAnyAddress(info, reinterpret_cast<void*>(r.MemBase), r.PlacedLength,
                                                           r.FileBase, AyncDVDCallback, kDiscPriority));
}

void StartNonAlignedAyncRead(DVDFileInfo* info, void* dest, int32_t offset, int32_t size) {
    ReadStatus& r = gCurRead;
    if (size == 0) {
        r.CurState = DONE;
        SignalStep();
        return;
    }
    uintptr_t base = reinterpret_cast<uintptr_t>(dest);
    r.MemBase = base;
    r.FileBase = offset;
    r.Size = size;
    r.MBS = DownTo32(base);
    r.MSA = UpTo32(base);
    r.ME = base + uintptr_t(size);
    r.MEA = DownTo32(r.ME);
    r.FBS = DownTo32(offset);
    r.FSA = UpTo32(offset);
    r.FE = offset + size;
    r.FEA = DownTo32(r.FE);
    r.SD = offset - r.FBS;
    r.TA = kBlock - r.SD;
    r.ret = 0;
    if (size < kBlock) {
        r.CurState = SMALL_FILE;
        r.ret += Transfer(info, r.Data, UpTo32(r.FE) - r.FBS, r.FBS);
    } else if (r.SD != 0) {
        r.CurState = ALIGN_THE_START;
        r.ret += Transfer(info, r.Data, kBlock, r.FBS);
    } else if ((base & 31) == 0 && r.MemBase < r.MEA) {
        r.CurState = ALIGN_READ;
        DirectTransfer(info);
    } else if (PlacedWorthIt()) {
        PlacedTransfer(info);
    } else {
        r.CurState = NONALIGN_READ;
        BounceTransfer(info);
    }
}

// Delivers what the finished transfer brought and starts the next; returns the bytes delivered.
int32_t AyncDVDRead(DVDFileInfo* info) {
    ReadStatus& r = gCurRead;
    int32_t delivered = 0;
    switch (r.CurState) {
    case ALIGN_THE_START:
        std::memcpy(reinterpret_cast<void*>(r.MemBase), r.Data + r.SD, size_t(r.TA));
        delivered = r.TA;
        break;
    case ALIGN_READ:
        delivered = int32_t(r.MEA - r.MemBase);
        DCInvalidateRange(reinterpret_cast<void*>(r.MemBase), uint32_t(delivered));
        break;
    case NONALIGN_READ:
        delivered = int32_t(std::min<uintptr_t>(r.ME - r.MemBase, uintptr_t(kBouncePiece)));
        std::memcpy(reinterpret_cast<void*>(r.MemBase), r.Data, size_t(delivered));
        break;
    case PLACED_READ:
        delivered = r.PlacedLength;
        DCInvalidateRange(reinterpret_cast<void*>(r.MemBase), uint32_t(delivered));
        break;
    case SMALL_FILE:
        std::memcpy(reinterpret_cast<void*>(r.MemBase), r.Data + r.SD, size_t(r.Size));
        r.CurState = DONE;
        SignalStep();
        return r.Size;
    default:
        r.CurState = DONE;
        SignalStep();
        return 0;
    }
    r.MemBase += uintptr_t(delivered);
    r.FileBase += delivered;

    if (r.MemBase == r.MSA && r.MemBase < r.MEA) {
        r.CurState = ALIGN_READ;
        DirectTransfer(info);
    } else if (r.MemBase < r.ME && PlacedWorthIt()) {
        PlacedTransfer(info);
    } else if (r.MemBase < r.ME) {
        r.CurState = NONALIGN_READ;
        BounceTransfer(info);
    } else {
        r.CurState = DONE;
        SignalStep();
    }
    return delivered;
}

void WaitStep() {
    OSMessage message;
    OSReceiveMessage(&ReadFileThreadMsgQ, &message, OS_MESSAGE_BLOCK);
}

bool DriveUsable(int32_t status) { return status == DVD_STATE_END || status == DVD_STATE_BUSY || status == DVD_STATE_PAUSING; }

struct DvdFindHandle {
    DVDDir mDir;
    char mFilePattern[128];
    char mDirectory[256];
};

// Copies at most size - 1 characters; false when the text had to be cut.
bool CopyBounded(char* out, size_t size, const char* text) {
    size_t n = std::strlen(text);
    bool fits = n < size;
    if (!fits) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
    return fits;
}

}  // namespace

WiiDvdFileDeviceDriver::~WiiDvdFileDeviceDriver() = default;

bool WiiDvdFileDeviceDriver::Init() {
    OSInitMessageQueue(&ReadFileThreadMsgQ, ReadFileThreadMsgData, 32);
    DVDInit();
    return true;
}

void* WiiDvdFileDeviceDriver::Open(const char* path, uint32_t, Handle**) {
    if (!path) return nullptr;
    char buffer[256];
    if (!CopyBounded(buffer, sizeof buffer, path)) return nullptr;  // no disc path is that long
    for (char* p = buffer; *p; ++p)
        if (*p == '\\') *p = '/';
    const char* name = buffer;
    if (std::strncmp(name, "dvd:", 4) == 0) name += 4;
    if (*name == '/') ++name;  // the separator after the prefix
    int32_t entry = DVDConvertPathToEntrynum(name);
    void* memory = Manager::Allocate(sizeof(DvdFile));
    if (!memory) return nullptr;
    auto* file = new (memory) DvdFile{};
    if (entry == -1 || !DVDFastOpen(entry, &file->info)) {
        Manager::Free(file);
        return nullptr;
    }
    file->length = int32_t(std::min<uint32_t>(file->info.length, 0x7FFFFFFF));
    return file;
}

void WiiDvdFileDeviceDriver::Close(void* handle) {
    auto* file = static_cast<DvdFile*>(handle);
    if (!file) return;
    DVDClose(&file->info);
    Manager::Free(file);
}

uint32_t WiiDvdFileDeviceDriver::Read(void* handle, void* dest, uint32_t size, DeviceDriver*, void*) {
    auto* file = static_cast<DvdFile*>(handle);
    if (!file) return 0;
    int32_t remaining = file->length - file->position;
    int32_t count = remaining <= 0 ? 0 : int32_t(std::min<uint32_t>(size, uint32_t(remaining)));
    int32_t total = 0;
    StartNonAlignedAyncRead(&file->info, dest, file->position, count);
    WaitStep();
    while (gCurRead.CurState != DONE) {
        total += AyncDVDRead(&file->info);
        WaitStep();
    }
    // A drive that cannot read (cover open, wrong disc, retrying) holds the reader here until it
    // can; callers never see the error.
    while (!DriveUsable(DVDGetDriveStatus())) Qe::Thread::ThreadSleep(100);
    file->position += total;
    return uint32_t(total);
}

uint64_t WiiDvdFileDeviceDriver::Seek(void* handle, uint64_t position, int32_t, DeviceDriver*, void*) {
    if (auto* file = static_cast<DvdFile*>(handle)) file->position = int32_t(uint32_t(position));
    return position;
}

uint64_t WiiDvdFileDeviceDriver::GetSize(void* handle) {
    auto* file = static_cast<DvdFile*>(handle);
    return file ? uint64_t(int64_t(file->length)) : 0;
}

void* WiiDvdFileDeviceDriver::FindBegin(const char* pattern, FindData* data) {
    if (!pattern || !data) return nullptr;
    const DeviceRoot* root = mRootList.Head();
    if (root && std::strncmp(pattern, root->name, std::strlen(root->name)) == 0) pattern += std::strlen(root->name);
    char buffer[256];
    if (!CopyBounded(buffer, sizeof buffer, pattern)) return nullptr;
    const char* filePattern = "";
    char* cut = nullptr;
    for (char* p = buffer + std::strlen(buffer); p > buffer;) {
        --p;
        if (*p == '/' || *p == '\\' || *p == ':') {
            cut = p;
            break;
        }
    }
    if (cut && *cut != ':' && cut[1] != '\0') {
        *cut = '\0';
        filePattern = cut + 1;
    }
    if (std::strlen(filePattern) >= sizeof(DvdFindHandle::mFilePattern)) return nullptr;
    DVDDir dir;
    if (!DVDOpenDir(buffer, &dir)) return nullptr;
    void* memory = Manager::Allocate(sizeof(DvdFindHandle));
    if (!memory) {
        DVDCloseDir(&dir);
        return nullptr;
    }
    auto* find = new (memory) DvdFindHandle{};
    find->mDir = dir;
    CopyBounded(find->mFilePattern, sizeof find->mFilePattern, filePattern);
    CopyBounded(find->mDirectory, sizeof find->mDirectory, buffer);
    if (!FindNext(find, data)) {
        FindEnd(find);
        return nullptr;
    }
    return find;
}

bool WiiDvdFileDeviceDriver::FindNext(void* handle, FindData* data) {
    auto* find = static_cast<DvdFindHandle*>(handle);
    if (!find || !data) return false;
    DVDDirEntry entry;
    for (;;) {
        if (!DVDReadDir(&find->mDir, &entry)) return false;
        if (find->mFilePattern[0] == '\0' || WildMatch(find->mFilePattern, entry.name)) break;
    }
    *data = FindData{};
    CopyBounded(data->mName, sizeof data->mName, entry.name);
    data->mFlags = entry.isDir ? 3 : 1;
    DVDFileInfo info;
    if (!entry.isDir && DVDFastOpen(entry.entryNum, &info)) {
        data->mSize = info.length;
        DVDClose(&info);
    }
    return true;
}

bool WiiDvdFileDeviceDriver::FindEnd(void* handle) {
    auto* find = static_cast<DvdFindHandle*>(handle);
    if (!find) return false;
    DVDCloseDir(&find->mDir);
    Manager::Free(find);
    return true;
}

bool WildMatch(const char* pattern, const char* text) {
    for (;;) {
        char p = *pattern;
        if (p == '\0') return *text == '\0';
        if (p == '?') {
            if (*text == '\0') return false;
            ++pattern;
            ++text;
            continue;
        }
        if (p != '*') {
            if (*text != p) return false;
            ++pattern;
            ++text;
            continue;
        }
        // A '*' followed by more wildcards: each one takes a character ('?' needs one to be there).
        for (++pattern; *pattern == '?' || *pattern == '*'; ++pattern) {
            if (*text == '\0') {
                if (*pattern == '?') return false;
                continue;
            }
            ++text;
        }
        if (*pattern == '\0') return true;
        for (const char* t = text; *t; ++t)
            if (*t == *pattern && WildMatch(pattern, t)) return true;
        return false;
    }
}

}  // namespace zt::core::filesys
