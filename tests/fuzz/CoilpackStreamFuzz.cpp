// Coilpack streams through the streaming decoder, input and output handed over in pieces whose
// sizes the first two bytes of the input choose. A stream that says it is done must have produced
// exactly what its header declared.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackInflate.h"

using zt::core::codec::CoilpackInflate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (16u << 20)) return 0;
    const size_t inPiece = 1 + data[0] % 64 * 97, outPiece = 1 + data[1] % 64 * 331;
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;
    zt::core::codec::CoilpackBuf buf;
    const uint32_t declared = buf.GetDecompressedSize(stream, uint32_t(length));

    CoilpackInflate inflate(nullptr);
    std::vector<uint8_t> piece(outPiece);
    size_t given = 0;
    uint64_t produced = 0;
    int32_t status = CoilpackInflate::STREAM_OK;
    for (int stalls = 0; stalls < 2 && produced <= (64u << 20);) {
        if (inflate.GetInputBytesAvailable() == 0 && given < length) {
            const size_t n = std::min(inPiece, length - given);
            inflate.SetInputBuffer(stream + given, uint32_t(n));
            given += n;
        }
        inflate.SetOutputBuffer(piece.data(), uint32_t(piece.size()));
        status = inflate.Exec(0);
        const size_t out = piece.size() - inflate.GetOutputBytesAvailable();
        produced += out;
        if (status != CoilpackInflate::STREAM_OK) break;
        const bool starved = inflate.GetInputBytesAvailable() == 0 && given == length && out == 0;
        stalls = starved ? stalls + 1 : 0;
    }
    if (status == CoilpackInflate::STREAM_END && produced != declared) {
        std::fprintf(stderr, "stream ended after %llu bytes of %u declared\n", (unsigned long long)produced, declared);
        std::abort();
    }
    return 0;
}
