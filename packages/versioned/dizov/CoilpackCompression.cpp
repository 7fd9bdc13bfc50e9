#include "dizov/CoilpackCompression.h"

#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackDeflate.h"

namespace dizov {

CoilpackCompression::CoilpackCompression(Qe::Allocator::ICoreAllocator* allocator) : mAllocator(allocator) {}

uint32_t CoilpackCompression::CompressBuffer(const void* source, uint32_t size, void* destination, uint32_t capacity) {
    zt::core::codec::CoilpackDeflate deflate(mAllocator, 1);
    return PerformCompression(source, size, &deflate, destination, capacity);
}

uint32_t CoilpackCompression::DecompressBuffer(const void* source, uint32_t size, void* destination, uint32_t capacity) {
    zt::core::codec::CoilpackBuf decoder;
    return PerformDecompression(source, size, &decoder, destination, capacity);
}

}  // namespace dizov
