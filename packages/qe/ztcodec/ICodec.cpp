#include "ztcodec/ICodec.h"

#include "TwMalloc/ICoreAllocator.h"

namespace zt::core::codec {

ICodec::ICodec(Qe::Allocator::ICoreAllocator* allocator, uint32_t level)
    : mAllocator(allocator ? allocator : Qe::Allocator::ICoreAllocator::GetDefaultAllocator()), mLevel(level) {}

ICodec::~ICodec() { ClearValues(); }

void ICodec::SetJob(Qe::Jobs::Job*, uint32_t) {}

void ICodec::SetInputBuffer(const void* buffer, uint32_t size) {
    mInputBuffer = static_cast<const uint8_t*>(buffer);
    mInputBytesAvailable = size;
}

void ICodec::SetOutputBuffer(void* buffer, uint32_t size) {
    mOutputBuffer = static_cast<uint8_t*>(buffer);
    mOutputBytesAvailable = size;
}

void ICodec::ClearValues() {
    mInputBytesAvailable = 0;
    mOutputBytesAvailable = 0;
    mOutputBytes = 0;
    mInputBuffer = nullptr;
    mOutputBuffer = nullptr;
}

}  // namespace zt::core::codec
