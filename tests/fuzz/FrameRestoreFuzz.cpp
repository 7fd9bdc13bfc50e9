// Recorded frame blocks into the presentation's restoreables: any slot bytes, any blend factor,
// either direction. Byte 0 picks the restoreable (1 simulation record, 2 camera, 3 skater,
// 4 sound, 5 movable objects), byte 1 the blend factor and the rewinding flag, bytes 2-3 the
// length of slot 0; slot 1 is the rest.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16)) return 0;
    corvalo::fuzz::Platform();
    const uint32_t which = data[0] % 5 + 1;
    const float t = float(data[1] & 0x7F) / 127.0f;
    const bool rewinding = (data[1] & 0x80) != 0;
    const size_t first = std::min<size_t>(size_t(data[2]) << 8 | data[3], size - 4);
    // Slot bytes in blocks of their own, 8-byte aligned as the frame store hands them out.
    std::vector<uint64_t> a((first + 7) / 8 + 1), b((size - 4 - first + 7) / 8 + 1);
    std::memcpy(a.data(), data + 4, first);
    std::memcpy(b.data(), data + 4 + first, size - 4 - first);
    DataSystem::IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = {reinterpret_cast<const uint8_t*>(a.data()), uint32_t(first)};
    d.mRestoreDataContainer[1] = {reinterpret_cast<const uint8_t*>(b.data()), uint32_t(size - 4 - first)};
    d.mNumRestoreData = 2;
    d.mRestoreDataRate = rewinding ? -1.0f : 1.0f;
    d.mIsRewinding = rewinding;
    switch (which) {
    case 1: {
        Vyk::PresentationRestoreable r;
        r.Restore(d, t);
        (void)r.GetCurrentUpdateRate();
        break;
    }
    case 2: {
        Vyk::CameraRestoreable r;
        r.Restore(d, t);
        // A restored camera never carries a position that is not a number.
        if (r.GetRestores() && !std::isfinite(r.GetCameraMatrix().wAxis.x)) std::abort();
        break;
    }
    case 3: {
        Vyk::SkaterRestoreable r;
        r.Restore(d, t);
        if (r.HasRestored() && r.GetInterpolatedData(0).opacity > 255) std::abort();
        (void)r.GetHipsPos(0);
        break;
    }
    case 4: {
        Vyk::AudioRestoreable r;
        r.Restore(d, t);
        if (r.mCount > 1) std::abort();
        break;
    }
    default: {
        Vyk::MovableObjectRestoreable r(nullptr);
        r.Restore(d, t);
        if (r.GetNumObjects() > Vyk::MovableObjectRestoreable::kMaxObjects) std::abort();
        for (uint32_t i = 0; i < r.GetNumObjects(); ++i) (void)r.GetMovableObject(i).mGUID;
        break;
    }
    }
    return 0;
}
