#pragma once
// The animation layer's report of the trick it is playing, as the physics output carries it.

#include <cstdint>

#include "ztcore/FastString.h"

namespace Vyk::Physics {

struct AnimOutTrickData {
    static constexpr Util::FastString<36> kInvalidTrick{};  // the empty name: no trick

    struct AnimTrickBits {
        uint32_t mIsFSPowerslide : 1;
        uint32_t mIsBSPowerslide : 1;
        uint32_t mIsFSRevert : 1;
        uint32_t mIsBSRevert : 1;
        uint32_t mIsNoseManual : 1;
        uint32_t mIsTailManual : 1;
        uint32_t mIsGrabbing : 1;
        uint32_t mIsTrick : 1;
        uint32_t mIsWipeout : 1;
        uint32_t mIsRideIdle : 1;
        uint32_t mIsLanding : 1;
        uint32_t mIsSwitching : 1;
    };

    void Reset() { *this = AnimOutTrickData{}; }

    Util::FastString<36> mName = kInvalidTrick;
    Util::FastString<36> mName2 = kInvalidTrick;
    Util::FastString<36> mTrickGesture = kInvalidTrick;
    AnimTrickBits mAnimTrickBits{};
    float mTweakX = 0.0f;
    float mTweakY = 0.0f;
};

}  // namespace Vyk::Physics
