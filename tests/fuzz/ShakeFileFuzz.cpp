// Camera-shake files: whatever the count and the numbers say, reading stops at the records the
// text holds, a file it refuses leaves no recording, and playing what it kept never divides by a
// zero count or reads past the key frames.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dizov/XAllocator.h"
#include "duvi/GameCameraParameters.h"
#include "duvi/ShakeEffect.h"
#include "tests/fuzz/FuzzSupport.h"
#include "ztcore/TokenFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    dizov::XAllocator::Instance();
    if (size > (1u << 20)) return 0;
    TokenFile file;
    if (!file.Load(reinterpret_cast<const char*>(data), uint32_t(size))) return 0;
    static const Duvi::GameCameraParameters parameters;
    Duvi::ShakeEffect shake(&parameters);
    const bool read = shake.Read(file);
    if (read != (shake.mNumKeyframes > 0) || shake.mNumKeyframes > Duvi::ShakeEffect::kMaxKeyframes ||
        (shake.mNumKeyframes > 0) != (shake.mPositions != nullptr && shake.mRotations != nullptr)) {
        std::fprintf(stderr, "read %d with %d key frames\n", int(read), shake.mNumKeyframes);
        std::abort();
    }
    const auto camera = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    for (int i = 0; i < 90; ++i) {
        const auto shaken = shake.Apply(1.0f / 60.0f, float(i % 12), 2.0f, camera, i < 60);
        if (!std::isfinite(shaken.xAxis.x) || !std::isfinite(shake.mShakeOffset.x)) {
            std::fputs("a key frame of the file played as not finite\n", stderr);
            std::abort();
        }
    }
    return 0;
}
