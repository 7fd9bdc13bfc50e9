#pragma once
// The host side of the disc: which folder is the disc, and faults for tests.

#include <cstdint>
#include <string>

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
