#include "TwMalloc/TwMallocUtil.h"

#include <execinfo.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "platform/os/OSReport.h"
#include "platform/os/OSTime.h"

namespace Qe::Allocator {

const char* const kGAErrorText[kGAErrorCount] = {
    "Unknown error.",
    "Operating system error.",
    "Internal error.",
    "Heap is unintialized.",
    "Heap structures are corrupted.",
    "Chunk is corrupted.",
    "Chunk has fill error.",
    "Chunk doesn't belong to heap.",
    "Report context is invalid.",
    "Snapshot memory exhaustion.",
    "Trace memory exhaustion.",
    "Requested size is too large.",
    "Requested alignment is invalid.",
    "Supplied core is invalid.",
    "Bad user pointer.",
    "Invalid input.",
};

const char* GetGAErrorText(int32_t code) {
    return code >= 0 && code < kGAErrorCount ? kGAErrorText[code] : kGAErrorText[kGAErrorUnknown];
}

namespace {

// Quotes are left out so that a preview can sit inside quoted text.
bool ShowsAsItself(uint8_t c) { return c == ' ' || c == '!' || (c >= '#' && c <= '&') || (c >= '(' && c <= '~'); }

uint32_t TicksPerSecond() {
    uint32_t rate = OSGetBusClock() / 4;
    return rate ? rate : kOSTimerClock;  // low memory not yet set up
}

}  // namespace

int TwM_Snprintf(char* buffer, size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, capacity, format, args);
    va_end(args);
    return n;
}

uint32_t GetTwMallocDebugTime() { return uint32_t(uint64_t(OSGetTime()) / TicksPerSecond()); }

uint64_t GetTwMallocDebugTimeUs() { return uint64_t(__int128(uint64_t(OSGetTime())) * 100000 / TicksPerSecond()); }

void TwM_DebugBreak() { OSPanic("shared", 173, "QE_DEBUG_BREAK"); }

void TraceFunctionDefault(const char* text, void*) {
    if (text) OSReport("%s\n", text);
}

char* GetDataPreview(const void* data, size_t dataSize, char* buffer, size_t bufferLength, char16_t* buffer16) {
    if (!buffer || bufferLength == 0) return buffer;
    if (bufferLength <= 4 || !data) {
        buffer[0] = '\0';
        if (buffer16) buffer16[0] = 0;
        return buffer;
    }
    static const char kHex[] = "0123456789abcdef";
    auto* bytes = static_cast<const uint8_t*>(data);
    size_t n = std::min(dataSize, (bufferLength - 2) / 4);
    std::fill(buffer, buffer + bufferLength - 1, ' ');
    for (size_t i = 0; i < n; ++i) {
        buffer[3 * i] = kHex[bytes[i] >> 4];
        buffer[3 * i + 1] = kHex[bytes[i] & 15];
        buffer[3 * i + 2] = i + 1 == n ? '\t' : ' ';
        buffer[3 * n + i] = ShowsAsItself(bytes[i]) ? char(bytes[i]) : '.';
    }
    buffer[bufferLength - 1] = '\0';
    if (buffer16)
        for (size_t i = 0; i < bufferLength; ++i) buffer16[i] = char16_t(uint8_t(buffer[i]));
    return buffer;
}

bool MemoryFillCheck(const void* p, size_t length, uint8_t fill) {
    auto* bytes = static_cast<const uint8_t*>(p);
    return std::all_of(bytes, bytes + length, [fill](uint8_t b) { return b == fill; });
}

size_t DescribeCallStack(const void* const* addresses, size_t count, char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    size_t written = 0;
    buffer[0] = '\0';
    for (size_t i = 0; i < count && capacity - written >= 20; ++i) {
        // Host return addresses are wider than 32 bits; they print in full.
        int n = std::snprintf(buffer + written, capacity - written, "%s0x%08" PRIxPTR, i ? " " : "",
                              reinterpret_cast<uintptr_t>(addresses[i]));
        if (n < 0 || size_t(n) >= capacity - written) {
            buffer[written] = '\0';
            break;
        }
        written += size_t(n);
    }
    return written;
}

size_t GetCallStack(void** addresses, size_t capacity, size_t skip) {
    constexpr size_t kMaxFrames = 64;
    void* frames[kMaxFrames];
    size_t want = std::min(kMaxFrames, capacity + skip + 1);
    int got = backtrace(frames, int(want));
    size_t first = skip + 1;  // this function's own frame too
    size_t n = 0;
    for (size_t i = first; i < size_t(got) && n < capacity; ++i) addresses[n++] = frames[i];
    return n;
}

}  // namespace Qe::Allocator
