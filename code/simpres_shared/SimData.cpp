#include "code/simpres_shared/SimData.h"

#include <cstring>

namespace Vyk {

void SimData::ToBlock(Block& block) const {
    block.mTick = mTick;
    block.mLastKnownSimRate = mLastKnownSimRate;
    for (int i = 0; i < 3; ++i) block.mDeckPos[i] = mDeckPos[i];
    block.mVelocity = mVelocity;
}

void SimData::FromBlock(const Block& block) {
    mTick = block.mTick;
    mLastKnownSimRate = block.mLastKnownSimRate;
    for (int i = 0; i < 3; ++i) mDeckPos[i] = block.mDeckPos[i];
    mVelocity = block.mVelocity;
}

void SimData::ToBytes(uint8_t (&bytes)[kBlockSize]) const {
    Block block;
    ToBlock(block);
    std::memcpy(bytes, &block, kBlockSize);
}

bool SimData::FromBytes(const void* bytes, uint32_t size) {
    if (!bytes || size != kBlockSize) return false;
    Block block;
    std::memcpy(&block, bytes, kBlockSize);
    FromBlock(block);
    return true;
}

}  // namespace Vyk
