// Coilpack streams decoded whole, into a destination of the declared size and into one a byte
// short of it (never more than 1 MiB, so that a run stays quick).
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "ztcodec/CoilpackBuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (16u << 20)) return 0;
    zt::core::codec::CoilpackBuf codec;
    const uint32_t declared = codec.GetDecompressedSize(data, uint32_t(size));
    if (declared == 0) return 0;
    // A destination of the declared size up to 1 MiB; beyond that one of 1 MiB, which the decoder
    // must refuse without writing past it.
    const uint32_t room0 = declared < (1u << 20) ? declared : (1u << 20);
    for (uint32_t room : {room0, room0 - 1}) {
        std::vector<uint8_t> out(room);
        zt::core::codec::coilpack::eError error;
        (void)zt::core::codec::CoilpackBuf::Decode(out.data(), room, data, uint32_t(size), &error);
    }
    return 0;
}
