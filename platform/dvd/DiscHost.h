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

// Reads served since DVDInit, for tests that check how a driver splits its transfers.
struct TransferRecord {
    int32_t entryNum;
    uint32_t offset;
    uint32_t length;
};
int32_t TransferCount();
TransferRecord Transfer(int32_t index);  // in the order served
void ClearTransfers();

}  // namespace platform::dvd
