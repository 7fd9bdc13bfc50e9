// The text description of a chunk.

#include "TwMalloc/GeneralAllocator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TwMalloc/GeneralAllocatorChunk.h"
#include "TwMalloc/TwMallocUtil.h"

namespace Qe::Allocator {

using namespace detail;

size_t GeneralAllocator::AppendPart(char* pBuffer, size_t nCapacity, size_t n, const char* pFormat, ...) {
    if (n >= nCapacity) return n;
    char part[512];
    va_list args;
    va_start(args, pFormat);
    int length = std::vsnprintf(part, sizeof part, pFormat, args);
    va_end(args);
    // Only a part that fits whole, with room for the terminator.
    if (length < 0 || size_t(length) >= sizeof part || n + size_t(length) >= nCapacity) return n;
    std::memcpy(pBuffer + n, part, size_t(length) + 1);
    return n + size_t(length);
}

size_t GeneralAllocator::DescribeChunkParts(const void* p, char* pBuffer, size_t nCapacity, size_t n) const {
    const Chunk* c = ChunkOfBlock(p);
    uint32_t size = SizeOf(c);
    uint32_t dataSize = size >= 8 ? size - 8 : 0;
    char d = char(mcTraceFieldDelimiter);
    n = AppendPart(pBuffer, nCapacity, n, "addr: 0x%08x%c", unsigned(zt::core::ToConsoleAddress(p)), d);
    n = AppendPart(pBuffer, nCapacity, n, "size: %10u (%8x)%c", unsigned(dataSize), unsigned(dataSize), d);
    char preview[256];
    GetDataPreview(p, dataSize, preview, sizeof preview);
    n = AppendPart(pBuffer, nCapacity, n, "data: %s%c", preview, d);
    bool fast = (c->mnSize & kFastMarks) == kFastMarks;
    bool internal = (c->mnSize & 0x4) && !fast;  // a bookkeeping block of the debug allocator
    bool mapped = c->mnSize & kMapped;
    if (internal || mapped) n = AppendPart(pBuffer, nCapacity, n, "attr: %s %s%c", internal ? "internal" : "", mapped ? "mapped" : "", d);
    bool inUse = c != mpTopChunk && !fast && CoreBlockOf(c) && InUse(c);
    if (!inUse) n = AppendPart(pBuffer, nCapacity, n, " %c", d);
    return n;
}

size_t GeneralAllocator::DescribeChunk(const void* p, char* pBuffer, size_t nCapacity, bool bAppendRecordDelimiter) const {
    if (!pBuffer || nCapacity == 0) return 0;
    pBuffer[0] = '\0';
    if (!p) return 0;
    GeneralAllocatorLock lock(this);
    size_t n = DescribeChunkParts(p, pBuffer, nCapacity, 0);
    if (bAppendRecordDelimiter) n = AppendPart(pBuffer, nCapacity, n, "%c", char(mcTraceRecordDelimiter));
    return n;
}

}  // namespace Qe::Allocator
