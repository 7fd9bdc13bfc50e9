#pragma once
// Decodes a whole Coilpack stream in one call, straight into the destination.

#include "ztcodec/CoilpackFormat.h"
#include "ztcodec/IBufCodec.h"

namespace zt::core::codec {

class CoilpackBuf : public IBufCodec {
public:
    // -> the declared size with exactly that many bytes written, kFailed for a stream that is
    // malformed, truncated or larger than destinationSize, 0 for a null source.
    uint32_t Decompress(void* destination, uint32_t destinationSize, const void* source,
                        uint32_t sourceSize) override;
    // -> the declared size, or 0 when the flag word is not Coilpack's or the header is cut short.
    uint32_t GetDecompressedSize(const void* source, uint32_t sourceSize) override;
    ~CoilpackBuf() override = default;

    // As Decompress, also saying why a stream was refused.
    static uint32_t Decode(void* destination, uint32_t destinationSize, const void* source, uint32_t sourceSize,
                           coilpack::eError* error);
};

}  // namespace zt::core::codec
