#include "platform/dvd/DVD.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

// One entry of the disc's file table: folders list their children contiguously after them, so
// "next" (the entry after the last descendant) bounds a directory walk, as on a real disc.
struct Entry {
    std::string name;
    std::string hostPath;
    bool isDir;
    int32_t parent;
    int32_t next;
    uint32_t length;
    uint64_t discAddress = 0;  // where a file starts on the disc, for the read timing
};

struct Drive {
    std::mutex lock;
    std::string root;                   // lock
    std::vector<Entry> table;           // lock; rebuilt only by DVDInit/SetDiscRoot
    DVDCommandBlock* queue[4] = {};     // lock: one FIFO per priority
    DVDCommandBlock* active = nullptr;  // lock
    int32_t faultStatus = DVD_STATE_END;  // lock
    int32_t faultPolls = 0;               // lock
    int32_t pendingFaultAfter = 0;        // lock: transfers left before the pending fault begins
    int32_t pendingFaultStatus = DVD_STATE_END;
    int32_t pendingFaultPolls = 0;
    int32_t refused = 0;                  // lock
    int32_t outstanding = 0;              // lock: reads queued whose completion is not delivered yet
    std::vector<platform::dvd::TransferRecord> transfers;  // lock
    bool started = false;
    OSThread thread;
    OSSemaphore work;      // one count per queued command
    OSSemaphore faultGone; // posted when a fault clears
    bool waitingOnFault = false;  // lock
    uint64_t head = 0;            // lock: the disc address just after the last read, for the timing
};

std::atomic<bool> gReadTiming{false};

std::atomic<uint32_t> gHostReadLagMicroseconds{0};

Drive& D() {
    static Drive* drive = new Drive;  // the drive thread outlives static destruction
    return *drive;
}

bool EqualNoCase(const std::string& a, const char* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

void AddFolder(std::vector<Entry>& table, const std::filesystem::path& folder, int32_t self) {
    namespace fs = std::filesystem;
    std::vector<fs::directory_entry> children;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        if (e.is_symlink(ec)) continue;
        if (e.is_regular_file(ec) || e.is_directory(ec)) children.push_back(e);
    }
    std::sort(children.begin(), children.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    for (const fs::directory_entry& e : children) {
        int32_t index = int32_t(table.size());
        bool isDir = e.is_directory(ec);
        uint64_t size = isDir ? 0 : e.file_size(ec);
        table.push_back({e.path().filename().string(), e.path().string(), isDir, self, index + 1,
                         uint32_t(std::min<uint64_t>(size, UINT32_MAX))});
        if (isDir) {
            AddFolder(table, e.path(), index);
            table[size_t(index)].next = int32_t(table.size());
        }
    }
}

void BuildTableLocked(Drive& d) {
    d.table.clear();
    d.table.push_back({"", d.root, true, 0, 1, 0});
    if (!d.root.empty()) AddFolder(d.table, d.root, 0);
    d.table[0].next = int32_t(d.table.size());
    // Files lie on the disc in the table's order, each from a boundary of the disc's blocks.
    uint64_t address = 0;
    for (Entry& e : d.table) {
        if (e.isDir) continue;
        e.discAddress = address;
        address += (uint64_t(e.length) + platform::dvd::kDiscBlockBytes - 1) / platform::dvd::kDiscBlockBytes *
                   platform::dvd::kDiscBlockBytes;
    }
    d.head = 0;
}

int32_t LookUpLocked(const Drive& d, const char* path) {
    int32_t dir = 0;
    const char* p = path;
    while (*p) {
        while (*p == '/') ++p;
        if (!*p) break;
        const char* end = std::strchr(p, '/');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        if (n == 1 && p[0] == '.') {
            p += n;
            continue;
        }
        if (!d.table[size_t(dir)].isDir) return -1;
        int32_t found = -1;
        for (int32_t i = dir + 1; i < d.table[size_t(dir)].next; i = d.table[size_t(i)].isDir ? d.table[size_t(i)].next : i + 1) {
            if (EqualNoCase(d.table[size_t(i)].name, p, n)) {
                found = i;
                break;
            }
        }
        if (found < 0) return -1;  // ".." is never an entry, so a path cannot climb out
        dir = found;
        p += n;
    }
    return dir;
}

DVDCommandBlock* PopLocked(Drive& d) {
    for (DVDCommandBlock*& head : d.queue) {
        if (DVDCommandBlock* b = head) {
            head = b->next;
            b->next = nullptr;
            return b;
        }
    }
    return nullptr;
}

// A read the drive has done, on its way to its completion.
struct Finished {
    DVDCommandBlock* block;
    int32_t result;
};

// The read counts as done only here, in the interrupt: a thread that polls the drive's or the
// block's status sees it end in the same step of the clock however soon the host read it.
void DeliverCompletion(void* ctx) {
    auto* finished = static_cast<Finished*>(ctx);
    DVDCommandBlock* block = finished->block;
    {
        std::lock_guard<std::mutex> lk(D().lock);
        block->transferred = finished->result;
        block->state = finished->result < 0 ? DVD_STATE_FATAL_ERROR : DVD_STATE_END;
        --D().outstanding;
    }
    delete finished;
    auto* info = reinterpret_cast<DVDFileInfo*>(block);
    if (info->callback) info->callback(block->transferred, info);
}

int32_t ReadHost(const std::string& path, void* addr, uint32_t length, uint32_t offset) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DVD_RESULT_FATAL_ERROR;
    auto* out = static_cast<uint8_t*>(addr);
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(fd, out + done, length - done, off_t(offset) + done);
        if (n < 0) {
            ::close(fd);
            return DVD_RESULT_FATAL_ERROR;
        }
        if (n == 0) break;
        done += uint32_t(n);
    }
    ::close(fd);
    std::memset(out + done, 0, length - done);  // past the end of the file the disc holds zeros
    return int32_t(length);
}

void* DriveThread(void*) {
    Drive& d = D();
    for (;;) {
        OSWaitSemaphore(&d.work);
        DVDCommandBlock* block;
        std::string hostPath;
        int32_t entry;
        OSTime readTicks = 0;
        for (;;) {
            std::unique_lock<std::mutex> lk(d.lock);
            if (d.faultPolls > 0) {
                d.waitingOnFault = true;
                lk.unlock();
                OSWaitSemaphore(&d.faultGone);
                continue;
            }
            block = PopLocked(d);
            if (!block) break;
            d.active = block;
            auto* info = reinterpret_cast<DVDFileInfo*>(block);
            entry = info->entryNum;
            hostPath = entry >= 0 && size_t(entry) < d.table.size() ? d.table[size_t(entry)].hostPath : std::string();
            if (gReadTiming.load()) {
                const uint64_t from = entry >= 0 && size_t(entry) < d.table.size() ? d.table[size_t(entry)].discAddress : 0;
                const uint64_t start = from + block->offset;
                readTicks = platform::dvd::ReadTicks(d.head, start, block->length);
                d.head = start + block->length;
            }
            d.transfers.push_back({entry, block->offset, block->length, reinterpret_cast<uintptr_t>(block->addr)});
            break;
        }
        if (!block) continue;
        // The drive is a platform thread: while it reads, the virtual clock stands still, so the
        // completion comes at the console time the read was taken up however slowly the host reads.
        if (const uint32_t lag = gHostReadLagMicroseconds.load()) std::this_thread::sleep_for(std::chrono::microseconds(lag));
        int32_t result = hostPath.empty() ? DVD_RESULT_FATAL_ERROR : ReadHost(hostPath, block->addr, block->length, block->offset);
        // The modelled drive's seek and transfer: a timed wait, so the completion comes that much
        // console time later on any host (and the reads queued behind it wait their turn).
        if (readTicks > 0) OSSleepTicks(readTicks);
        {
            std::lock_guard<std::mutex> lk(d.lock);
            d.active = nullptr;
            if (d.pendingFaultAfter > 0 && --d.pendingFaultAfter == 0) {
                d.faultStatus = d.pendingFaultStatus;
                d.faultPolls = d.pendingFaultPolls;
            }
        }
        platform::os::RaiseInterrupt(DeliverCompletion, new Finished{block, result});
    }
    return nullptr;
}

}  // namespace

namespace platform::dvd {

void SetHostReadLag(uint32_t microseconds) { gHostReadLagMicroseconds.store(microseconds); }

void SetReadTiming(bool on) {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    gReadTiming.store(on);
    d.head = 0;
}

bool ReadTiming() { return gReadTiming.load(); }

OSTime ReadTicks(uint64_t head, uint64_t start, uint32_t length) {
    OSTime seek = 0;
    if (start != head) {
        const uint64_t distance = start > head ? start - head : head - start;
        const uint64_t share = std::min(distance, kFullStrokeBytes);
        seek = OSMillisecondsToTicks(kSeekSettleMilliseconds) +
               OSTime(uint64_t(OSMillisecondsToTicks(kFullStrokeMilliseconds - kSeekSettleMilliseconds)) * share /
                      kFullStrokeBytes);
    }
    const OSTime transfer = OSTime((uint64_t(length) * uint64_t(OSSecondsToTicks(1)) + kTransferBytesPerSecond - 1) /
                                   kTransferBytesPerSecond);
    return seek + transfer;
}

void SetDiscRoot(const std::string& folder) {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    d.root = folder;
    if (d.started) BuildTableLocked(d);
}

const std::string& DiscRoot() { return D().root; }

void InjectDriveStatus(int32_t status, int32_t polls) {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    d.faultStatus = status;
    d.faultPolls = std::max(polls, 0);
    d.pendingFaultAfter = 0;
    if (d.faultPolls == 0 && d.waitingOnFault) {
        d.waitingOnFault = false;
        OSSignalSemaphore(&d.faultGone);
    }
}

void InjectDriveStatusAfterTransfers(int32_t transfers, int32_t status, int32_t polls) {
    if (transfers <= 0) {
        InjectDriveStatus(status, polls);
        return;
    }
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    d.pendingFaultAfter = transfers;
    d.pendingFaultStatus = status;
    d.pendingFaultPolls = std::max(polls, 0);
}

int32_t RefusedTransferCount() {
    std::lock_guard<std::mutex> lk(D().lock);
    return D().refused;
}

int32_t TransferCount() {
    std::lock_guard<std::mutex> lk(D().lock);
    return int32_t(D().transfers.size());
}

TransferRecord Transfer(int32_t index) {
    std::lock_guard<std::mutex> lk(D().lock);
    const auto& t = D().transfers;
    return index >= 0 && size_t(index) < t.size() ? t[size_t(index)] : TransferRecord{-1, 0, 0, 0};
}

void ClearTransfers() {
    std::lock_guard<std::mutex> lk(D().lock);
    D().transfers.clear();
    D().refused = 0;
}

}  // namespace platform::dvd

void DVDInit() {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    BuildTableLocked(d);
    d.transfers.clear();
    d.refused = 0;
    if (d.started) return;
    OSInitSemaphore(&d.work, 0);
    OSInitSemaphore(&d.faultGone, 0);
    if (OSCreateThread(&d.thread, DriveThread, nullptr, nullptr, 16384, 8, OS_THREAD_ATTR_DETACH)) {
        OSResumeThread(&d.thread);
        d.started = true;
    }
}

void DVDSetAutoFatalMessaging(bool) {}  // the game shows its own error screens

int32_t DVDConvertPathToEntrynum(const char* path) {
    if (!path) return -1;
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    if (!d.started) return -1;
    return LookUpLocked(d, path);
}

bool DVDFastOpen(int32_t entryNum, DVDFileInfo* fileInfo) {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    if (!d.started || entryNum <= 0 || size_t(entryNum) >= d.table.size() || d.table[size_t(entryNum)].isDir) return false;
    *fileInfo = DVDFileInfo{};
    fileInfo->entryNum = entryNum;
    fileInfo->startAddr = uint32_t(entryNum);
    fileInfo->length = d.table[size_t(entryNum)].length;
    fileInfo->cb.state = DVD_STATE_END;
    return true;
}

bool DVDOpen(const char* path, DVDFileInfo* fileInfo) {
    int32_t entry = DVDConvertPathToEntrynum(path);
    return entry >= 0 && DVDFastOpen(entry, fileInfo);
}

bool DVDClose(DVDFileInfo* fileInfo) {
    fileInfo->entryNum = -1;
    return true;
}

namespace {

// Queues a transfer; `anyAddress` waives only the rule on the destination's alignment.
bool QueueRead(const char* caller, DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
               int32_t priority, bool anyAddress) {
    Drive& d = D();
    bool addressOk = anyAddress || (reinterpret_cast<uintptr_t>(addr) & 31) == 0;
    if (!fileInfo || !addr || length <= 0 || offset < 0 || !addressOk || (length & 31) != 0 || (offset & 3) != 0 ||
        priority < 0 || priority > 3) {
        OSReport("%s: refused a transfer of %d bytes at %d into %p\n", caller, length, offset, addr);
        std::lock_guard<std::mutex> lk(d.lock);
        ++d.refused;
        return false;
    }
    {
        std::lock_guard<std::mutex> lk(d.lock);
        if (!d.started || fileInfo->entryNum <= 0) {
            ++d.refused;
            return false;
        }
        DVDCommandBlock& cb = fileInfo->cb;
        cb.next = nullptr;
        cb.state = DVD_STATE_BUSY;
        cb.priority = priority;
        cb.addr = addr;
        cb.length = uint32_t(length);
        cb.offset = uint32_t(offset);
        cb.transferred = 0;
        fileInfo->callback = callback;
        DVDCommandBlock** tail = &d.queue[priority];
        while (*tail) tail = &(*tail)->next;
        *tail = &cb;
        ++d.outstanding;
    }
    OSSignalSemaphore(&d.work);
    return true;
}

}  // namespace

bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority) {
    return QueueRead("DVDReadAsyncPrio", fileInfo, addr, length, offset, callback, priority, false);
}

namespace platform::dvd {

bool ReadAsyncPrioAnyAddress(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                             int32_t priority) {
    return QueueRead("ReadAsyncPrioAnyAddress", fileInfo, addr, length, offset, callback, priority, true);
}

}  // namespace platform::dvd

int32_t DVDGetDriveStatus() {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    if (d.faultPolls > 0) {
        int32_t status = d.faultStatus;
        if (--d.faultPolls == 0 && d.waitingOnFault) {
            d.waitingOnFault = false;
            OSSignalSemaphore(&d.faultGone);
        }
        return status;
    }
    return d.outstanding > 0 ? DVD_STATE_BUSY : DVD_STATE_END;
}

int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block) {
    std::lock_guard<std::mutex> lk(D().lock);
    return block->state;
}

bool DVDOpenDir(const char* path, DVDDir* dir) {
    int32_t entry = DVDConvertPathToEntrynum(path);
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    if (entry < 0 || !d.table[size_t(entry)].isDir) return false;
    dir->entryNum = entry;
    dir->location = entry + 1;
    dir->next = d.table[size_t(entry)].next;
    return true;
}

bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry) {
    Drive& d = D();
    std::lock_guard<std::mutex> lk(d.lock);
    if (dir->location <= dir->entryNum || dir->location >= dir->next || size_t(dir->location) >= d.table.size()) return false;
    const Entry& e = d.table[size_t(dir->location)];
    entry->entryNum = dir->location;
    entry->isDir = e.isDir;
    entry->name = e.name.c_str();
    dir->location = e.isDir ? e.next : dir->location + 1;
    return true;
}

bool DVDCloseDir(DVDDir*) { return true; }
