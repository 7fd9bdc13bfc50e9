#pragma once
// The interface of whole-buffer decoders: one call decodes a complete stream.

#include <cstdint>

namespace zt::core::codec {

class IBufCodec {
public:
    // What Decompress returns for a stream it refuses (malformed, truncated or too big for the
    // destination). A stream cannot declare this size and be decoded.
    static constexpr uint32_t kFailed = 0xFFFFFFFFu;

    // -> the decompressed size, or kFailed; 0 for a null source.
    virtual uint32_t Decompress(void* destination, uint32_t destinationSize, const void* source,
                                uint32_t sourceSize) = 0;
    // -> the size the stream declares, or 0 when the source is not such a stream.
    virtual uint32_t GetDecompressedSize(const void* source, uint32_t sourceSize) = 0;
    virtual ~IBufCodec() = default;
};

}  // namespace zt::core::codec
