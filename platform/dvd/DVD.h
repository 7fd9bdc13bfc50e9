#pragma once
// The disc drive. The disc is a host folder (see DiscHost.h); files are found by entry number
// through the disc's file table, read asynchronously on the drive's thread in 32-byte units, and
// reported to completion callbacks that run as interrupts.

#include <cstdint>

struct DVDFileInfo;
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);

// Drive states as DVDGetDriveStatus reports them.
enum : int32_t {
    DVD_STATE_FATAL_ERROR = -1,
    DVD_STATE_END = 0,          // idle, ready
    DVD_STATE_BUSY = 1,
    DVD_STATE_WAITING = 2,
    DVD_STATE_COVER_CLOSED = 3,
    DVD_STATE_NO_DISK = 4,
    DVD_STATE_COVER_OPEN = 5,
    DVD_STATE_WRONG_DISK = 6,
    DVD_STATE_MOTOR_STOPPED = 7,
    DVD_STATE_PAUSING = 8,
    DVD_STATE_IGNORED = 9,
    DVD_STATE_CANCELED = 10,
    DVD_STATE_RETRY = 11,
};

enum : int32_t { DVD_RESULT_GOOD = 0, DVD_RESULT_FATAL_ERROR = -1, DVD_RESULT_CANCELED = -3 };

// A transfer's command block; state follows the drive states (END when done, BUSY while queued
// or running).
struct DVDCommandBlock {
    DVDCommandBlock* next;  // drive queue link
    int32_t state;
    int32_t priority;
    void* addr;
    uint32_t length;
    uint32_t offset;
    int32_t transferred;
};

struct DVDFileInfo {
    DVDCommandBlock cb;
    int32_t entryNum;
    uint32_t startAddr;  // the file's place on the disc (its entry number here)
    uint32_t length;
    DVDCallback callback;
};

struct DVDDir {
    int32_t entryNum;  // the directory
    int32_t location;  // next entry to read
    int32_t next;      // entry after the directory's last
};

struct DVDDirEntry {
    int32_t entryNum;
    bool isDir;
    const char* name;  // valid while the disc is mounted
};

void DVDInit();
void DVDSetAutoFatalMessaging(bool enable);
// The entry number of a path from the disc's root ("data/a.bin", "/data/a.bin"; letters in any
// case), or -1.
int32_t DVDConvertPathToEntrynum(const char* path);
bool DVDFastOpen(int32_t entryNum, DVDFileInfo* fileInfo);
bool DVDOpen(const char* path, DVDFileInfo* fileInfo);
bool DVDClose(DVDFileInfo* fileInfo);
// Queues a read of `length` bytes at `offset` into `addr`. The drive takes whole 32-byte units at
// 32-byte-aligned addresses and offsets that are multiples of 4; anything else is refused (false).
// Bytes past the end of the file read as zero. Priority 0 is served first, 3 last.
bool DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t priority);
int32_t DVDGetDriveStatus();
int32_t DVDGetCommandBlockStatus(const DVDCommandBlock* block);

bool DVDOpenDir(const char* path, DVDDir* dir);
bool DVDReadDir(DVDDir* dir, DVDDirEntry* entry);
bool DVDCloseDir(DVDDir* dir);
