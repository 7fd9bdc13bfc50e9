#pragma once
// The presentation's side of the skater records: the presented skater's world root, hips, box,
// flags and opacity, blended between the two recorded frames around the presented time (a
// teleported skater shows the newer record alone; rewinding swaps the records and runs the blend
// backwards). Only one skater is presented, so every query by index answers for index 0.

#include <cstdint>

#include "dataman/Restoreable.h"
#include "ztmath/Matrix.h"
#include "ztmath/Quaternion.h"

namespace Vyk {

class SkaterRestoreable : public DataSystem::IRestoreable {
public:
    using Affine = zt::math::fpu::Matrix44AffineTemplate<float>;
    using Vec3 = zt::math::fpu::Vector3Template<float>;
    using Quat = zt::math::fpu::QuaternionTemplate<float>;
    static constexpr uint32_t kSkaterDataSize = 332;

    // The fields of one recorded skater block that the presentation reads.
    struct Record {
        Affine localHips = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Quat rootQuat{0.0f, 0.0f, 0.0f, 1.0f};
        Vec3 rootPos{0.0f, 0.0f, 0.0f};
        float bboxMin[3] = {0, 0, 0}, bboxMax[3] = {0, 0, 0};
        float boardSpeed = 0.0f;
        uint32_t playerIndex = 0;
        bool local = false, collideable = false, opacityMainCameraOnly = false, wasTeleported = false;
        uint32_t opacity = 0;
        uint32_t wipingOut = 0;
        bool hipsInShadow = false;
    };
    // False (and `out` untouched) for a block shorter than a skater record.
    static bool ReadRecord(const FrameRestoreData& slot, Record& out);

    // The interpolated state of the presented skater.
    struct DataPostBlend {
        Affine root = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        Affine mHipsTransform = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
        float mBBoxMin[3] = {0, 0, 0}, mBBoxMax[3] = {0, 0, 0};
        float boardSpeed = 0.0f;
        uint32_t playerIndex = 0;
        bool ghosted = false, local = false, collideable = false, opacityMainCameraOnly = false, wasteleported = false;
        uint32_t opacity = 0;
        uint32_t mWipingOut = 0;
        bool mHipsInShadow = false;
    };

    void Restore(const RestoreData& data, float t) override;

    Vec3 GetHipsPos(int32_t index) const { return GetHipsMatrix(index).wAxis; }
    Affine GetHipsMatrix(int32_t index) const;
    const Affine& GetSkaterRoot(int32_t) const { return mInterpolatedData[0].root; }
    const DataPostBlend& GetInterpolatedData(int32_t) const { return mInterpolatedData[0]; }
    int32_t GetIndexFromPlayerIndex(uint32_t player) const { return player == mInterpolatedData[0].playerIndex ? 0 : -1; }
    int32_t GetLocalPlayerIndex() const { return mInterpolatedData[0].local ? 0 : -1; }
    bool HasRestored() const { return mRestored; }

private:
    void UpdateSkater(const Record& from, const Record& next, float t, bool same);

    DataPostBlend mInterpolatedData[1];
    bool mRestored = false;
};

}  // namespace Vyk
