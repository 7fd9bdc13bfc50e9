// Particle descriptions are data: any values of one description (the input's bytes laid over
// its fields) run an effect of its type through 300 updates of a signed step; no vertex written
// may hold a NaN, and no write may pass the buffer.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/FuzzSupport.h"
#include "vykparticlesystem/ParticleSystem.h"

namespace {

using namespace Vyk::ParticleSystem;

template <typename T>
void TakeParticleField(const uint8_t*& at, const uint8_t* end, T& field) {
    if (size_t(end - at) < sizeof field) return;
    std::memcpy(&field, at, sizeof field);
    at += sizeof field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    const uint8_t* at = data;
    const uint8_t* end = data + size;
    tParticleEffectValues v;
    uint8_t type = 0, stepCode = 0;
    TakeParticleField(at, end, type);
    TakeParticleField(at, end, stepCode);
    v.mEffectType = type % kParticleEffectTypes;
    TakeParticleField(at, end, v.mEmissionDuration);
    TakeParticleField(at, end, v.mRateBase);
    TakeParticleField(at, end, v.mRateRange);
    for (float* f : {&v.mLifeBase, &v.mLifeRange, &v.mScaleBase, &v.mScaleRange, &v.mScaleGrowth, &v.mRotationSpeedBase,
                     &v.mRotationSpeedRange, &v.mDrift})
        TakeParticleField(at, end, *f);
    TakeParticleField(at, end, v.mColorRange);
    TakeParticleField(at, end, v.mOriginOffset);
    TakeParticleField(at, end, v.mOriginRange);
    TakeParticleField(at, end, v.mVelocityBase);
    TakeParticleField(at, end, v.mVelocityRange);
    TakeParticleField(at, end, v.mFadeIn);
    TakeParticleField(at, end, v.mFadeOut);
    TakeParticleField(at, end, v.mBlendMode);

    cParticleManager manager;
    manager.GetFactory().GetDescManager().SetDescription(v);
    const float at3[3] = {0, 0, 3};
    cParticleEffect* effect = manager.CreateEffect(at3, v.mEffectType);
    if (effect == nullptr) std::abort();
    const float dir[3] = {0.5f, 0, 0};
    effect->SetDirection(dir);
    const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Mostly forward steps; a step code's high bit rewinds every seventh.
    for (int i = 0; i < 300; ++i) {
        const float dt = (stepCode & 0x80) && i % 7 == 6 ? -1.0f / 30 : float(1 + (stepCode & 7)) / 60.0f;
        manager.Update(view, dt);
        const cParticleRender& r = manager.GetRenderer();
        if (r.GetTotalCount() > kParticleBudget) std::abort();
        for (uint32_t k = 0; k < 4 * r.GetTotalCount(); ++k) {
            const tParticleVertex& vx = r.GetVertices()[k];
            if (std::isnan(float(vx.x)) || std::isnan(float(vx.y)) || std::isnan(float(vx.z))) std::abort();
        }
        if (i == 150) manager.DestroyEffect(effect);
    }
    manager.Purge();
    return 0;
}
