#pragma once
// Small helpers the allocator library's debugging shares.

#include <cstddef>
#include <cstdint>

namespace Qe::Allocator {

// Writes a preview of `data` into `buffer` (of `bufferLength` > 4 characters): as many bytes as fit
// four characters each, as hexadecimal pairs separated by spaces, a tab, then the same bytes as
// characters ('.' for those that are not plainly printable); the rest is spaces and a final NUL.
// Returns `buffer`.
char* GetDataPreview(const void* data, size_t dataSize, char* buffer, size_t bufferLength);

// True when every one of `length` bytes at `p` equals `fill`.
bool MemoryFillCheck(const void* p, size_t length, uint8_t fill);

}  // namespace Qe::Allocator
