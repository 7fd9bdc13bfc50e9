#include "scaffold/SyncLog.h"

#include "TwMalloc/ICoreAllocator.h"
#include "ztmath/Matrix.h"

namespace Vyk {

namespace {

std::array<uint32_t, SL_Count> gHighWaterMark{};  // per level, the most bytes a log held at a clear

void PutFloat(uint8_t* out, float f) {
    uint32_t w;
    std::memcpy(&w, &f, 4);
    out[0] = uint8_t(w >> 24), out[1] = uint8_t(w >> 16), out[2] = uint8_t(w >> 8), out[3] = uint8_t(w);
}

}  // namespace

SyncLog::SyncLog(SyncLevel level, SyncScope scope, SyncCRCFunction crcFn)
    : mLevel(level), mScope(scope), mCRCFn(crcFn) {}

SyncLog::~SyncLog() { Clear(); }

void SyncLog::Clear() {
    // Blocks belong to the online memory category once it exists; the default allocator until then.
    auto* allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    for (uint32_t i = 0; i < mNumUsed; ++i) allocator->Free(mUsed[i]);
    mUsed.fill(nullptr);
    mNumUsed = 0;
    if (mLevel >= 0 && mLevel < SL_Count && mBytesAllocated > gHighWaterMark[mLevel])
        gHighWaterMark[mLevel] = mBytesAllocated;
    mBlock = mBegin = mEnd = nullptr;
    mCRC = 0;
    mBytesAllocated = 0;
    mHead = mTail = nullptr;
}

uint32_t SyncLog::GetHighWaterMark(SyncLevel level) {
    return level >= 0 && level < SL_Count ? gHighWaterMark[level] : 0;
}

void DoCRC(SyncLog& log, const zt::math::fpu::Matrix44AffineTemplate<float>& m) {
    for (const auto* row : {&m.xAxis, &m.yAxis, &m.zAxis, &m.wAxis}) {
        uint8_t bytes[12];
        PutFloat(bytes, row->x);
        PutFloat(bytes + 4, row->y);
        PutFloat(bytes + 8, row->z);
        log.AddBytes(bytes, 12);
    }
}

}  // namespace Vyk
