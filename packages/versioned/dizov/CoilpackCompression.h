#pragma once
// Whole-buffer Coilpack compression and decompression in one call each.

#include "dizov/CompressionBase.h"

namespace Qe::Allocator { class ICoreAllocator; }

namespace dizov {

class CoilpackCompression : public CompressionBase {
public:
    // The compressor's work buffer comes from `allocator` (null: the default allocator).
    explicit CoilpackCompression(Qe::Allocator::ICoreAllocator* allocator = nullptr);

    // Compresses at the fast level 1; -> the stream's size, 0 when the capacity is too small.
    uint32_t CompressBuffer(const void* source, uint32_t size, void* destination, uint32_t capacity);
    // Decodes a whole stream; -> its decompressed size, or IBufCodec::kFailed for a stream that is
    // malformed, truncated or larger than the capacity.
    uint32_t DecompressBuffer(const void* source, uint32_t size, void* destination, uint32_t capacity);

private:
    Qe::Allocator::ICoreAllocator* mAllocator;
};

}  // namespace dizov
