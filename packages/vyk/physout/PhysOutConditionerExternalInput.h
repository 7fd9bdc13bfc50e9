#pragma once
// What the simulation world tells a skater's output conditioners each step besides the record:
// all of it for trick scoring. The challenge layer's requests arrive here, so readers bound the
// counts and pattern lengths they take from it.

#include <cstdint>

#include "vykscore/TrickPattern.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk::Physics {

struct NearbyVehicleData {
    zt::math::fpu::Matrix44AffineTemplate<float> mTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    float mLength = 0.0f;
    float mWidth = 0.0f;
};

struct NearbyPedestrianData {
    zt::math::fpu::Vector3Template<float> mTorsoPos{0.0f, 0.0f, 0.0f};
    zt::math::fpu::Vector3Template<float> mLegPos{0.0f, 0.0f, 0.0f};
};

struct PhysOutConditionerExternalInput {
    static constexpr uint32_t kMaxNearby = 8;

    bool mActivateTrickPatterns[Score::kNumTrickPatternSlots] = {};
    bool mDeactivateTrickPatterns[Score::kNumTrickPatternSlots] = {};
    Score::TrickPattern mTrickPatterns[Score::kNumTrickPatternSlots];
    NearbyVehicleData mNearbyVehicles[kMaxNearby];
    NearbyPedestrianData mNearbyPedestrians[kMaxNearby];
    uint32_t mTick = 0;         // simulation game tick
    uint32_t mVisualTick = 0;
    uint32_t mLastFrameNumberWritten = 0;  // the data manager's, a replay position
    uint32_t mNearbyVehicleCount = 0;     // entries used, at most 8
    uint32_t mNearbyPedestrianCount = 0;  // entries used, at most 8
    // One word of flags, mResetSequence in the most significant bit; declared lowest bit first.
    uint32_t : 25;
    uint32_t mResetScoring : 1 = 0;
    uint32_t mIsMultiplierActive : 1 = 0;
    uint32_t mIsCrouching : 1 = 0;
    uint32_t mResetPathRecording : 1 = 0;
    uint32_t mIsRecordingAIPath : 1 = 0;
    uint32_t mManualsAreConnectors : 1 = 0;
    uint32_t mResetSequence : 1 = 0;

    // The flags as the word holds them, bit 31 first.
    uint32_t GetFlagWord() const {
        return uint32_t(mResetSequence) << 31 | uint32_t(mManualsAreConnectors) << 30 |
               uint32_t(mIsRecordingAIPath) << 29 | uint32_t(mResetPathRecording) << 28 | uint32_t(mIsCrouching) << 27 |
               uint32_t(mIsMultiplierActive) << 26 | uint32_t(mResetScoring) << 25;
    }
};

}  // namespace Vyk::Physics
