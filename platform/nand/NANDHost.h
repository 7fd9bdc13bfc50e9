#pragma once
// The host side of the flash: which host folder holds it, its budgets, and the faults tests
// inject. Console code never needs this header.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::nand {

// The game's home folder inside the flash.
inline constexpr std::string_view kHomeDir = "/title/00010000/434f5256/data";

// Budgets in 16 KiB blocks and inodes (a file or a folder each). The defaults are the console's:
// the whole medium's user area of 2048 user blocks of 128 KiB, and the quota of one game's home.
struct Limits {
    uint32_t systemBlocks = 16384;
    uint32_t systemInodes = 4096;
    uint32_t homeBlocks = 4096;
    uint32_t homeInodes = 32;
};

// Makes `folder` the flash (creating it and the home folder), forgets every open handle and
// injected fault, restores the default limits and removes what an interrupted rewrite left
// behind. Mounting again is how a test reboots after a power cut. False when the folder cannot
// be made or written.
bool Mount(const std::string& folder);
void Unmount();
bool IsMounted();
// The host folder of the flash, empty when not mounted.
const std::string& Folder();

void SetLimits(const Limits& limits);
Limits GetLimits();

struct Usage {
    uint32_t blocks = 0;  // committed files, each rounded up to whole blocks
    uint32_t inodes = 0;  // files and folders
};
Usage SystemUsage();  // the whole medium
Usage HomeUsage();    // below the home folder (the folder itself not counted)

// Faults. Each applies from the next storage call on, until it has fired or ClearFaults.
// The next `count` calls answer `result` (a transient NAND_RESULT_BUSY or ALLOC_FAILED) and do nothing.
void InjectTransient(int count, int32_t result);
// After `bytes` more bytes have been written, the write in progress stops there and answers
// `result`; 0 makes it answer the short count instead. The handle then commits nothing.
void InjectWriteFailure(uint64_t bytes, int32_t result);
// After `bytes` more bytes have been written the power goes: the write in progress stops there,
// the bytes already on their way stay where they fell, and every call answers
// NAND_RESULT_FATAL_ERROR until the next Mount.
void InjectPowerCut(uint64_t bytes);
// Reads of the file at `path` (absolute flash path) answer NAND_RESULT_CORRUPT until it is
// rewritten or deleted.
void MarkCorrupt(std::string_view path);
// The power goes just before the `n`-th storage call from now (1: the very next one): that call
// and every later one answer NAND_RESULT_FATAL_ERROR until the next Mount, and nothing of it is done.
void InjectPowerCutAtCall(uint64_t n);
void ClearFaults();
// Whether commits are made durable on the host (fsync of the file and its folder); on by
// default. Tests that cut the power in-process may turn it off: the cut is simulated, and the
// order of rename and sweep that makes a cut safe does not depend on it. Kept across Mount.
void SetHostSync(bool on);
// Storage calls made since the last Mount or ResetCallCount (NANDInit not counted), so that a
// test can list what an operation asks of the flash and then cut the power before each call.
uint64_t CallCount();
void ResetCallCount();
// The lengths of the NANDWrite calls since the last Mount or ResetCallCount, in order, so that a
// test can aim a fault inside each write (the first bytes of write i are the sum of the ones before).
std::vector<uint32_t> WriteSizes();
// The call number (as CallCount counts) of each of those writes, so that a test can tell which
// calls belong to a long run of alike writes.
std::vector<uint64_t> WriteCalls();
bool PowerIsCut();

}  // namespace platform::nand
