#include "code/pres/restoreables/SkaterRestoreable.h"

#include <cmath>
#include <cstring>

#include "code/pres/restoreables/RecordReader.h"
#include "ztcore/BitFields.h"

namespace Vyk {

namespace {

using RecordRead::F32;
using RecordRead::V3;

template <typename Bits> Bits Word(const uint8_t* p) {
    Bits bits;
    std::memcpy(&bits, p, 4);
    return bits;
}

}  // namespace

bool SkaterRestoreable::ReadRecord(const FrameRestoreData& slot, Record& out) {
    if (!slot.pdata || slot.datasize < kSkaterDataSize) return false;
    const uint8_t* p = slot.pdata;
    Record r;
    r.localHips.xAxis = V3(p), r.localHips.yAxis = V3(p + 12), r.localHips.zAxis = V3(p + 24), r.localHips.wAxis = V3(p + 36);
    r.rootQuat = {F32(p + 96), F32(p + 100), F32(p + 104), F32(p + 108)};
    r.rootPos = V3(p + 112);
    for (int k = 0; k < 3; ++k) r.bboxMin[k] = F32(p + 124 + 4 * k), r.bboxMax[k] = F32(p + 136 + 4 * k);
    r.boardSpeed = F32(p + 148);
    const auto flags = Word<zt::core::BitFields<uint32_t, 16, 4, 1, 1, 1, 1, 8>>(p + 324);
    r.playerIndex = flags.Get<1>();
    r.local = flags.Get<2>() != 0;
    r.collideable = flags.Get<3>() != 0;
    r.opacityMainCameraOnly = flags.Get<4>() != 0;
    r.wasTeleported = flags.Get<5>() != 0;
    r.opacity = flags.Get<6>();
    const auto wipeout = Word<zt::core::BitFields<uint32_t, 14, 1, 17>>(p + 328);
    r.wipingOut = wipeout.Get<0>();
    r.hipsInShadow = wipeout.Get<1>() != 0;
    // A root that is not a number would carry into every camera and shadow: refuse the record.
    for (float v : {r.rootQuat.x, r.rootQuat.y, r.rootQuat.z, r.rootQuat.w, r.rootPos.x, r.rootPos.y, r.rootPos.z})
        if (!std::isfinite(v)) return false;
    out = r;
    return true;
}

SkaterRestoreable::Affine SkaterRestoreable::GetHipsMatrix(int32_t) const {
    const DataPostBlend& d = mInterpolatedData[0];
    return d.mHipsTransform * d.root;
}

void SkaterRestoreable::Restore(const RestoreData& data, float t) {
    Record next, prev;
    const bool haveNext = ReadRecord(data.mRestoreDataContainer[0], next);
    const bool havePrev = data.mNumRestoreData > 1 && ReadRecord(data.mRestoreDataContainer[1], prev);
    if (!haveNext && !havePrev) return;
    if (!haveNext) next = prev;
    if (!havePrev) prev = next;
    const bool single = !haveNext || !havePrev;
    if (data.mIsRewinding) {
        std::swap(next, prev);
        t = 1.0f - t;
    }
    const bool teleported = next.wasTeleported || prev.wasTeleported;
    DataPostBlend& d = mInterpolatedData[0];
    d.playerIndex = next.playerIndex;
    d.collideable = next.collideable;
    d.local = next.local;
    d.mWipingOut = next.wipingOut;
    d.mHipsInShadow = next.hipsInShadow;
    d.wasteleported = teleported;
    std::memcpy(d.mBBoxMin, next.bboxMin, sizeof d.mBBoxMin);
    std::memcpy(d.mBBoxMax, next.bboxMax, sizeof d.mBBoxMax);
    const Record& from = teleported ? next : prev;
    d.boardSpeed = from.boardSpeed + (next.boardSpeed - from.boardSpeed) * t;
    UpdateSkater(from, next, t, teleported || single);
    // The hips relative to the root; until the recorded pose is replayed they come from the
    // newer record.
    d.mHipsTransform = next.localHips;
    mRestored = true;
}

void SkaterRestoreable::UpdateSkater(const Record& from, const Record& next, float t, bool same) {
    DataPostBlend& d = mInterpolatedData[0];
    if (same) {
        d.root = zt::math::fpu::Matrix44AffineFromQuaternion(next.rootQuat);
        d.root.wAxis = next.rootPos;
        d.opacity = next.opacity & 0xFF;
    } else {
        d.root = zt::math::fpu::Matrix44AffineFromQuaternion(zt::math::fpu::SLerp(from.rootQuat, next.rootQuat, t));
        d.root.wAxis = from.rootPos + (next.rootPos - from.rootPos) * t;
        d.opacity = uint32_t(int32_t(float(from.opacity) + t * (float(next.opacity) - float(from.opacity)))) & 0xFF;
    }
    d.opacityMainCameraOnly = from.opacityMainCameraOnly;
}

}  // namespace Vyk
