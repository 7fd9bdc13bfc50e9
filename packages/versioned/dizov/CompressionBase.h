#pragma once
// Compression helpers over the engine's codecs: the room a compression needs, one-call
// compression through a streaming codec and one-call decompression through a buffer codec.

#include <cstdint>

namespace zt::core::codec {
class ICodec;
class IBufCodec;
}  // namespace zt::core::codec

namespace dizov {

class CompressionBase {
public:
    virtual ~CompressionBase() = default;
    // The output room that suffices to compress n bytes: 1.2 n, or more for tiny inputs.
    virtual uint32_t GetMaxCompressionSize(uint32_t n);
    // Compresses the source into the destination; -> the produced size, 0 when it failed.
    virtual uint32_t PerformCompression(const void* source, uint32_t sourceSize, zt::core::codec::ICodec* codec,
                                        void* destination, uint32_t destinationCapacity);
    // Decodes into the destination; -> the codec's result (IBufCodec::kFailed for a bad stream).
    virtual uint32_t PerformDecompression(const void* source, uint32_t sourceSize, zt::core::codec::IBufCodec* codec,
                                          void* destination, uint32_t destinationCapacity);
    // Decodes into a new buffer from the default allocator (tag "DecompressBuffer", permanent,
    // 128-byte aligned), handed back through `destination` and freed by the caller through that
    // allocator; on failure `destination` is null and the result is IBufCodec::kFailed.
    virtual uint32_t PerformDecompression(const void* source, uint32_t sourceSize, zt::core::codec::IBufCodec* codec,
                                          void** destination);
};

}  // namespace dizov
