#pragma once
// The host side of the disc: which folder is the disc, the host drive's transfers into any
// address, and faults for tests.

#include <cstdint>
#include <string>

#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"

namespace platform::dvd {

// Sets the folder that is the disc. Takes effect at the next DVDInit (or at once when the drive is
// already up: the file table is rebuilt). Only regular files and folders below it are on the disc;
// symbolic links are left out, so nothing outside the folder can be reached.
void SetDiscRoot(const std::string& folder);
const std::string& DiscRoot();

// The drive reports `status` for the next `polls` calls of DVDGetDriveStatus, and holds every read
// until then, as a real drive does while it cannot read. polls 0 clears a fault.
void InjectDriveStatus(int32_t status, int32_t polls);

// As InjectDriveStatus, but the fault begins once `transfers` more reads have been served (just
// before the completion of the last of them is delivered), as when the cover is opened right
// after a read. A later InjectDriveStatus replaces it.
void InjectDriveStatusAfterTransfers(int32_t transfers, int32_t status, int32_t polls);

// A transfer as DVDReadAsyncPrio queues it (whole 32-byte units, offsets that are multiples of 4,
// the same queue, records and completion), into a destination at any address. A console drive
// moves whole units into aligned memory only; the host drive reads with the processor, so a disc
// driver that would otherwise bounce the bytes or move them into place asks for them where they
// belong.
bool ReadAsyncPrioAnyAddress(DVDFileInfo* fileInfo, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                             int32_t priority);

// Tests only: the drive's thread waits this long of host time before each host read, as on a
// loaded host. Under the virtual clock a read's completion keeps its console time regardless.
void SetHostReadLag(uint32_t microseconds);

// The drive's read timing, off by default: a read then completes at the console time the drive
// takes it up. On, the drive's thread waits, in console time, for the modelled drive to seek from
// where its last read ended to where this one starts and to transfer its bytes, before the
// completion is raised; so a read's completion time follows from its size and place on the disc
// alone. Files lie on the disc in the file table's order, each from a block boundary. A read
// that starts where the last one ended needs no seek; any other seeks for the settle time plus a
// share of the full stroke as large as the distance's share of the stroke's span (capped there).
inline constexpr uint64_t kDiscBlockBytes = 32768;
inline constexpr uint32_t kTransferBytesPerSecond = 3 * 1024 * 1024;
inline constexpr int64_t kSeekSettleMilliseconds = 5;
inline constexpr int64_t kFullStrokeMilliseconds = 100;
inline constexpr uint64_t kFullStrokeBytes = uint64_t(1) << 30;
void SetReadTiming(bool on);
bool ReadTiming();
// The console time the modelled drive takes for `length` bytes from disc address `start`, its head
// just after `head`.
OSTime ReadTicks(uint64_t head, uint64_t start, uint32_t length);

// Reads served since DVDInit, for tests that check how a driver splits its transfers.
struct TransferRecord {
    int32_t entryNum;
    uint32_t offset;
    uint32_t length;
    uintptr_t address;  // the destination
};
int32_t TransferCount();
TransferRecord Transfer(int32_t index);  // in the order served
int32_t RefusedTransferCount();          // calls of DVDReadAsyncPrio refused since DVDInit
void ClearTransfers();                    // both records

}  // namespace platform::dvd
