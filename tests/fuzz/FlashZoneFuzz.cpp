// Flash zones come from the world data: any zone mesh (the input's first byte picks the stride,
// the rest are its vertices) goes through AddFlashZone and, when taken, a few updates and draws.
// Nothing may crash and every flash must lie inside the zone's corners' box.
#include <algorithm>
#include <cstdlib>

#include "code/pres/FlashPresentation.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    if (size == 0) return 0;
    const uint32_t stride = data[0] & 0x1F;
    const uint8_t* vertices = data + 1;
    const uint32_t count = stride == 0 ? 0 : uint32_t((size - 1) / stride);
    Vyk::FlashPresentation flashes;
    if (!flashes.AddFlashZone(count == 0 ? nullptr : vertices, count, stride)) return 0;
    const Vyk::FlashPresentation::tFlashPlane& plane = flashes.GetFlashPlane(0);
    for (int i = 0; i < 5; ++i) {
        flashes.Update(0.25f);
        flashes.Draw();
    }
    for (const auto& f : flashes.GetFlashes())
        for (int axis = 0; axis < 3; ++axis) {
            float lo = plane.mPoint[0][axis], hi = lo;
            for (const auto& p : plane.mPoint) lo = std::min(lo, p[axis]), hi = std::max(hi, p[axis]);
            const float slack = 1e-3f * std::max(1.0f, hi - lo);
            if (!(f.mPos[axis] >= lo - slack && f.mPos[axis] <= hi + slack)) std::abort();
        }
    return 0;
}
