#pragma once
// The record the simulation hands to the presentation every step, and its 24-byte big-endian
// block as recorded frames carry it.

#include <cstdint>

#include "ztcore/Endian.h"

namespace Vyk {

struct SimData {
    uint32_t mTick = 0;
    float mLastKnownSimRate = 0.0f;
    float mDeckPos[3] = {0.0f, 0.0f, 0.0f};
    float mVelocity = 0.0f;

    // The four fields in order, without padding, big-endian.
    struct Block {
        be<uint32_t> mTick;
        be<float> mLastKnownSimRate;
        be<float> mDeckPos[3];
        be<float> mVelocity;
    };

    static constexpr uint32_t kBlockSize = 24;

    void ToBlock(Block& block) const;
    void FromBlock(const Block& block);
    // Byte forms for recorded frames; FromBytes refuses a block of another size.
    void ToBytes(uint8_t (&bytes)[kBlockSize]) const;
    bool FromBytes(const void* bytes, uint32_t size);
};
static_assert(sizeof(SimData::Block) == SimData::kBlockSize);
static_assert(alignof(SimData::Block) == 4);

}  // namespace Vyk
