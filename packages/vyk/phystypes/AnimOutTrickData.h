#pragma once
// The animation layer's report of the trick it is playing, as the physics output carries it.

#include <cstdint>

#include "ztcore/FastString.h"

namespace Vyk::Physics {

struct AnimOutTrickData {
    static constexpr Util::FastString<36> kInvalidTrick{};  // the empty name: no trick

    // One 32-bit word, flag i in bit 31 - i (the first flag is the most significant bit). The
    // compiler fills bit fields from the least significant bit, so they are declared last first.
    // The unused low bits are a named field: an unnamed one is left out of `{}`, and the word
    // that carries the flags would hold whatever was there.
    struct AnimTrickBits {
        uint32_t mUnused : 20;
        uint32_t mIsSwitching : 1;
        uint32_t mIsLanding : 1;
        uint32_t mIsRideIdle : 1;
        uint32_t mIsWipeout : 1;
        uint32_t mIsTrick : 1;
        uint32_t mIsGrabbing : 1;
        uint32_t mIsTailManual : 1;
        uint32_t mIsNoseManual : 1;
        uint32_t mIsBSRevert : 1;
        uint32_t mIsFSRevert : 1;
        uint32_t mIsBSPowerslide : 1;
        uint32_t mIsFSPowerslide : 1;
    };
    static_assert(sizeof(AnimTrickBits) == 4);

    void Reset() { *this = AnimOutTrickData{}; }

    Util::FastString<36> mName = kInvalidTrick;
    Util::FastString<36> mName2 = kInvalidTrick;
    Util::FastString<36> mTrickGesture = kInvalidTrick;
    AnimTrickBits mAnimTrickBits{};
    float mTweakX = 0.0f;
    float mTweakY = 0.0f;
};

}  // namespace Vyk::Physics
