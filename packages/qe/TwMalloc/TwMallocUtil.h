#pragma once
// Small helpers the allocator library's debugging shares: time stamps, fills, data previews,
// call-stack text, the default trace and assertion functions, and the texts of heap errors.

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {

// Heap errors the checks name; kGAErrorText[code] is the text of each.
enum GAError : int32_t {
    kGAErrorUnknown = 0,
    kGAErrorOS = 1,
    kGAErrorInternal = 2,
    kGAErrorUninitializedHeap = 3,
    kGAErrorCorruptedHeap = 4,
    kGAErrorCorruptedChunk = 5,
    kGAErrorCorruptedFill = 6,
    kGAErrorChunkOutsideHeap = 7,
    kGAErrorInvalidReportContext = 8,
    kGAErrorSnapshotMemoryExhaustion = 9,
    kGAErrorTraceMemoryExhaustion = 10,
    kGAErrorRequestedSizeTooLarge = 11,
    kGAErrorRequestedAlignmentInvalid = 12,
    kGAErrorInvalidCore = 13,
    kGAErrorBadUserPtr = 14,
    kGAErrorInvalidInput = 15,
    kGAErrorCount = 16,
};
extern const char* const kGAErrorText[kGAErrorCount];
// The text of `code`, "Unknown error." for codes outside the table.
const char* GetGAErrorText(int32_t code);

// Formatted print into `buffer` of `capacity` characters (always terminated when capacity > 0);
// returns what vsnprintf returns.
int TwM_Snprintf(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The console time base in seconds.
uint32_t GetTwMallocDebugTime();
// The console time base in units of 10 us (ticks x 100000 / timer rate), despite the name:
// good for differences, not for wall-clock microseconds.
uint64_t GetTwMallocDebugTimeUs();

// Stops the program: the operating system's panic with source "shared", line 173.
[[noreturn]] void TwM_DebugBreak();

// Prints `text` and a line feed to the report channel; null prints nothing.
void TraceFunctionDefault(const char* text, void* context);

constexpr size_t GetPageSize() { return 0x1000; }

// Writes a preview of `data` into `buffer` (of `bufferLength` > 4 characters): as many bytes as fit
// four characters each, as hexadecimal pairs separated by spaces, a tab, then the same bytes as
// characters ('.' for those that are not plainly printable); the rest is spaces and a final NUL.
// With `buffer16`, the same text is also written there as 16-bit characters (bufferLength of them).
// Returns `buffer`.
char* GetDataPreview(const void* data, size_t dataSize, char* buffer, size_t bufferLength, char16_t* buffer16 = nullptr);

// True when every one of `length` bytes at `p` equals `fill`.
bool MemoryFillCheck(const void* p, size_t length, uint8_t fill);

// Writes the return addresses as "0x%08x" each, separated by single spaces, while at least 20
// characters of room remain; returns the characters written (the buffer is terminated).
size_t DescribeCallStack(const void* const* addresses, size_t count, char* buffer, size_t capacity);

// Fills `addresses` with up to `capacity` return addresses of the calling thread, innermost
// first, leaving out the `skip` innermost frames; returns how many were written.
size_t GetCallStack(void** addresses, size_t capacity, size_t skip);

}  // namespace Qe::Allocator
