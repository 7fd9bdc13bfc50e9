#pragma once
// Decoding helpers shared by the codec tests.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcodec/CoilpackBuf.h"
#include "ztcodec/CoilpackInflate.h"

namespace coilpack_test {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view s) { return {s.begin(), s.end()}; }

struct BufResult {
    uint32_t result;
    zt::core::codec::coilpack::eError error;
    Bytes out;
};

// Decodes with the whole-buffer decoder into a destination of exactly the declared size.
inline BufResult DecodeWhole(const Bytes& stream) {
    zt::core::codec::CoilpackBuf buf;
    BufResult r{};
    r.out.resize(buf.GetDecompressedSize(stream.data(), uint32_t(stream.size())));
    r.result = zt::core::codec::CoilpackBuf::Decode(r.out.data(), uint32_t(r.out.size()), stream.data(),
                                                    uint32_t(stream.size()), &r.error);
    return r;
}

struct StreamResult {
    int32_t status;
    Bytes out;
    uint64_t outputBytes;
    bool inputLeft;  // input remained when it stopped
};

// Feeds the streaming decoder input pieces of `inPiece` bytes and output buffers of `outPiece`
// bytes (each a fresh buffer) until it ends, fails, or stalls with all input given.
inline StreamResult DecodeStreaming(const Bytes& stream, size_t inPiece, size_t outPiece,
                                    Qe::Allocator::ICoreAllocator* allocator = nullptr) {
    using zt::core::codec::CoilpackInflate;
    CoilpackInflate inflate(allocator);
    StreamResult r{CoilpackInflate::STREAM_OK, {}, 0, false};
    size_t given = 0;
    Bytes piece(outPiece);
    for (int stalls = 0; stalls < 2;) {
        if (inflate.GetInputBytesAvailable() == 0 && given < stream.size()) {
            size_t n = std::min(inPiece, stream.size() - given);
            inflate.SetInputBuffer(stream.data() + given, uint32_t(n));
            given += n;
        }
        inflate.SetOutputBuffer(piece.data(), uint32_t(piece.size()));
        r.status = inflate.Exec(0);
        size_t produced = piece.size() - inflate.GetOutputBytesAvailable();
        r.out.insert(r.out.end(), piece.begin(), piece.begin() + produced);
        if (r.status != CoilpackInflate::STREAM_OK) break;
        bool starved = inflate.GetInputBytesAvailable() == 0 && given == stream.size() && produced == 0;
        stalls = starved ? stalls + 1 : 0;
    }
    r.outputBytes = inflate.GetOutputBytes();
    r.inputLeft = inflate.GetInputBytesAvailable() != 0 || given < stream.size();
    return r;
}

// An allocator that forwards to the default one and records what was asked of it.
class RecordingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    struct Call {
        size_t size;
        std::string name;
        unsigned flags;
        unsigned align;
    };
    void* Alloc(size_t size, const char* name, unsigned flags) override { return Alloc(size, name, flags, 0, 0); }
    void* Alloc(size_t size, const char* name, unsigned flags, unsigned align, unsigned offset) override {
        if (failAll) return nullptr;
        allocs.push_back({size, name, flags, align});
        ++live;
        return Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Alloc(size, name, flags, align ? align : 16, offset);
    }
    void Free(void* block, size_t size) override {
        if (block) --live;
        Qe::Allocator::ICoreAllocator::GetDefaultAllocator()->Free(block, size);
    }
    std::vector<Call> allocs;
    int live = 0;
    bool failAll = false;
};

}  // namespace coilpack_test
