#include "dizov/CompressionBase.h"

#include <algorithm>

#include "TwMalloc/ICoreAllocator.h"
#include "ztcodec/CoilpackDeflate.h"
#include "ztcodec/IBufCodec.h"

namespace dizov {

using zt::core::codec::IBufCodec;

uint32_t CompressionBase::GetMaxCompressionSize(uint32_t n) {
    // A fifth more is plenty for large inputs but not for a few bytes, which still need a header
    // and an end command.
    const uint64_t fifthMore = uint64_t(float(n) * 1.2f);
    const uint64_t room = std::max(fifthMore, zt::core::codec::CoilpackDeflate::WorstCaseSize(n));
    return uint32_t(std::min<uint64_t>(room, UINT32_MAX));
}

uint32_t CompressionBase::PerformCompression(const void* source, uint32_t sourceSize, zt::core::codec::ICodec* codec,
                                             void* destination, uint32_t destinationCapacity) {
    if (!codec) return 0;
    codec->SetInputBuffer(source, sourceSize);
    codec->SetOutputBuffer(destination, destinationCapacity);
    const int32_t status = codec->Exec(zt::core::codec::ICodec::kFlushFinish);
    const uint64_t produced = codec->GetOutputBytes();
    codec->End();
    if (status == zt::core::codec::ICodec::STREAM_ERROR || produced > destinationCapacity) return 0;
    return uint32_t(produced);
}

uint32_t CompressionBase::PerformDecompression(const void* source, uint32_t sourceSize, IBufCodec* codec,
                                               void* destination, uint32_t destinationCapacity) {
    if (!codec) return IBufCodec::kFailed;
    return codec->Decompress(destination, destinationCapacity, source, sourceSize);
}

uint32_t CompressionBase::PerformDecompression(const void* source, uint32_t sourceSize, IBufCodec* codec,
                                               void** destination) {
    if (!destination) return IBufCodec::kFailed;
    *destination = nullptr;
    if (!codec || !source) return IBufCodec::kFailed;
    const uint32_t size = codec->GetDecompressedSize(source, sourceSize);
    Qe::Allocator::ICoreAllocator* allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    void* buffer = allocator->Alloc(size, "DecompressBuffer", Qe::Allocator::MEM_PERM, 0x80);
    if (!buffer) return IBufCodec::kFailed;
    const uint32_t result = codec->Decompress(buffer, size, source, sourceSize);
    if (result == IBufCodec::kFailed) {
        allocator->Free(buffer, size);
        return result;
    }
    *destination = buffer;
    return result;
}

}  // namespace dizov
