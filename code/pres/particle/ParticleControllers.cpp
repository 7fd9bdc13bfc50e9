#include "code/pres/particle/ParticleControllers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/pres/restoreables/RecordReader.h"
#include "platform/os/OSReport.h"

namespace Vyk::Particle {

namespace {

// Dust material base per surface type, in the surface enumeration's order.
constexpr uint8_t kAudioSurfaceToParticleType[kAudioSurfaceTypes] = {
    0,  0,  0,  3,  3,  3,  0,  0,  6,  13, 9,                                // Undefined .. Grass
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13,  // metals
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13,                                   // .. MetalComplexDebris
    6,  6,  6,  6,  6,  6,                                                    // woods
    13, 13, 13, 13, 13, 13,                                                   // plastics, glass
    3,  3,  9,  0,  0,  0,  0,  0,  0,  13, 3,  3,  0,  0,  13, 13, 13, 0,  0,  0};

float PsDistanceSq(const float a[3], const float b[3]) {
    float d = 0;
    for (int i = 0; i < 3; ++i) d += (a[i] - b[i]) * (a[i] - b[i]);
    return d;
}

}  // namespace

void ReadSkaterSoundRecord(const uint8_t* record, SkaterSoundInput& out) {
    using RecordRead::F32;
    using RecordRead::U32;
    const auto v3 = [&](uint32_t at, float (&to)[3]) {
        for (int i = 0; i < 3; ++i) to[i] = F32(record + at + 4 * i);
    };
    v3(24, out.skaterVel);
    v3(36, out.leftFootPos);
    v3(48, out.rightFootPos);
    v3(72, out.boardLook);
    v3(400, out.boardUp);
    out.boardSpeed = F32(record + 108);
    out.wheelSlide = F32(record + 120);
    // Single-bit fields from the word's top: foot brake is the fourth, manual brake the fifth,
    // the wheels' landings the tenth to thirteenth; the left foot on deck is 156's second.
    const uint32_t w148 = U32(record + 148), w156 = U32(record + 156);
    out.footBreaking = (w148 >> 28) & 1;
    out.manualBreaking = (w148 >> 27) & 1;
    out.leftFootOnDeck = (w156 >> 30) & 1;
    // A wheel's landed flag is set when it touches down after a while in the air and stays set
    // while it rolls; a skater that has not jumped yet has none set, so four wheels counted on the
    // ground mean each is.
    const bool allDown = int32_t(U32(record + 100)) == 4;
    for (int i = 0; i < 4; ++i) {
        out.wheelLanded[i] = allDown || ((w148 >> (22 - i)) & 1);
        v3(160 + 12 * i, out.wheelPos[i]);
        out.wheelMaterial[i] = U32(record + 348 + 4 * i);
    }
}

float perlinNoise(float x) {
    int32_t n;
    std::memcpy(&n, &x, sizeof n);
    uint32_t u = uint32_t(n);
    u = (u << 13) ^ u;
    const uint32_t mixed = (u * (u * u * 15731u + 789221u) + 1376312589u) & 0x7FFFFFFFu;
    return 1.0f - float(mixed) / 1073741824.0f;
}

float ParticleClock::Step(float frame, float delta) {
    const float d = frame - mPrevFrame;
    const float dt = (d > -15.0f && d < 15.0f) ? (1.0f / 60.0f) * (d + (delta - mPrevDelta)) : 0.0f;
    mPrevFrame = frame;
    mPrevDelta = delta;
    return dt;
}

uint32_t cSkaterParticleController::GetDidarezMaterial(uint32_t material) {
    if (material == kAudioMaterialTypeMax) return 0;
    // A recorded number past the table is a bad frame: no surface, so no dust.
    return material < kAudioSurfaceTypes - 1 ? material + 1 : kAudioSurfaceTypes;
}

uint32_t cSkaterParticleController::GetSurfaceBase(uint32_t surface) {
    return surface < kAudioSurfaceTypes ? kAudioSurfaceToParticleType[surface] : kNoDustBase;
}

void cSkaterParticleController::Init(int32_t skaterId) {
    mSkaterId = uint8_t(skaterId);
    mfTime = 0;
    Purge();
}

void cSkaterParticleController::Release(cParticleEffect*& slot) {
    if (slot != nullptr && mManager != nullptr) mManager->DestroyEffect(slot);
    slot = nullptr;
}

void cSkaterParticleController::Purge() {
    // The manager's purge frees the effects themselves; the slots only forget them.
    for (int i = 0; i < 4; ++i) {
        mWheelSlidingPSEntity[i] = mWheelLandedPSEntity[i] = nullptr;
        mWheelLastSurface[i] = 13;
        mWheelsWereOnGround[i] = true;
    }
    mManualBrakePSEntity = mFootBrakePSEntity = nullptr;
}

void cSkaterParticleController::Update(float dt) { Update(dt, nullptr); }

void cSkaterParticleController::Update(float dt, const SkaterSoundInput* skater) {
    mfTime += dt;
    if (skater == nullptr) return;
    SkaterPSData& d = mSkaterPSData;
    d.footBreaking = skater->footBreaking;
    d.manualBreaking = skater->manualBreaking;
    d.isLeftFootOnDeck = skater->leftFootOnDeck;
    std::memcpy(d.mLeftFootPos, skater->leftFootPos, sizeof d.mLeftFootPos);
    std::memcpy(d.mRightFootPos, skater->rightFootPos, sizeof d.mRightFootPos);
    std::memcpy(d.mVelocity, skater->skaterVel, sizeof d.mVelocity);
    std::memcpy(d.mBoardLook, skater->boardLook, sizeof d.mBoardLook);
    std::memcpy(d.mBoardUp, skater->boardUp, sizeof d.mBoardUp);
    d.mSlideSpeed = skater->wheelSlide;
    d.mBoardSpeed = skater->boardSpeed;
    for (int i = 0; i < 4; ++i) {
        d.mWheelInContact[i] = skater->wheelLanded[i];
        d.mWheelSurface[i] = GetDidarezMaterial(skater->wheelMaterial[i]);
        d.mWheelSliding[i] = skater->wheelSlide != 0.0f && d.mWheelInContact[i];
        std::memcpy(d.mWheelPos[i], skater->wheelPos[i], sizeof d.mWheelPos[i]);
        d.mWheelLanded[i] = d.mWheelInContact[i] && !mWheelsWereOnGround[i];
        mWheelsWereOnGround[i] = d.mWheelInContact[i];
    }
    UpdateSkateboardParticles();
    UpdateSkeletonParticles();
}

void cSkaterParticleController::UpdateSkateboardParticles() {
    const SkaterPSData& d = mSkaterPSData;
    const float still[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const uint32_t base = GetSurfaceBase(d.mWheelSurface[i]);
        if (base == kNoDustBase) continue;
        struct {
            bool on;
            cParticleEffect** slot;
            uint32_t type;
        } const kinds[2] = {{d.mWheelLanded[i], &mWheelLandedPSEntity[i], base + 1},
                            {d.mWheelSliding[i], &mWheelSlidingPSEntity[i], base + 2}};
        for (const auto& k : kinds) {
            if (!k.on) {
                Release(*k.slot);
                continue;
            }
            if (*k.slot == nullptr && mManager != nullptr) {
                *k.slot = mManager->CreateEffect(d.mWheelPos[i], k.type);
                if (*k.slot && k.type == base + 2 && mSlideEffectsMade++ == 0)
                    OSReport("Particles: first power-slide dust, wheel %d at (%.2f %.2f %.2f), effect type %u\n", i,
                             d.mWheelPos[i][0], d.mWheelPos[i][1], d.mWheelPos[i][2], k.type);
            }
            if (*k.slot != nullptr) {
                (*k.slot)->SetPosition(d.mWheelPos[i]);
                (*k.slot)->SetDirection(still);
            }
        }
        mWheelLastSurface[i] = base;
    }
    if (d.manualBreaking && d.mBoardSpeed > 0.5f) {
        const bool rear = d.mWheelInContact[2];
        const float* a = d.mWheelPos[rear ? 2 : 0];
        const float* b = d.mWheelPos[rear ? 3 : 1];
        const float point[3] = {0.5f * (a[0] + b[0]), 0.5f * (a[1] + b[1]), 0.5f * (a[2] + b[2])};
        PlaceBrake(mManualBrakePSEntity, d.mWheelSurface[rear ? 2 : 0], point);
    } else {
        Release(mManualBrakePSEntity);
    }
}

void cSkaterParticleController::UpdateSkeletonParticles() {
    const SkaterPSData& d = mSkaterPSData;
    if (!(d.footBreaking && d.mBoardSpeed > 0.5f)) {
        Release(mFootBrakePSEntity);
        return;
    }
    const float* foot = d.isLeftFootOnDeck ? d.mRightFootPos : d.mLeftFootPos;
    const float point[3] = {foot[0] - 0.1f * d.mBoardLook[0], foot[1] - 0.1f * d.mBoardLook[1], foot[2] - 0.1f * d.mBoardLook[2]};
    PlaceBrake(mFootBrakePSEntity, d.mWheelSurface[d.isLeftFootOnDeck ? 3 : 2], point);
}

void cSkaterParticleController::PlaceBrake(cParticleEffect*& slot, uint32_t surface, const float point[3]) {
    const uint32_t base = GetSurfaceBase(surface);
    if (base == kNoDustBase) {
        Release(slot);
        return;
    }
    if (slot != nullptr && slot->GetType() != base) Release(slot);
    if (slot == nullptr && mManager != nullptr) slot = mManager->CreateEffect(point, base);
    if (slot != nullptr) {
        slot->SetPosition(point);
        slot->SetDirection(mSkaterPSData.mVelocity);
    }
}

bool cSkaterParticleController::ComputeGlint(const float camera[4][4], bool inShadow, BoardGlint& out) const {
    const SkaterPSData& d = mSkaterPSData;
    for (bool contact : d.mWheelInContact)
        if (contact) return false;
    const float* forward = camera[2];
    const float n[3] = {-d.mBoardUp[0], -d.mBoardUp[1], -d.mBoardUp[2]};
    if (inShadow || !(d.mBoardUp[1] < 0.0f) || !(n[0] * forward[0] + n[1] * forward[1] + n[2] * forward[2] < 0.0f)) return false;
    float front[3], rear[3];
    for (int i = 0; i < 3; ++i) {
        front[i] = 0.5f * (d.mWheelPos[0][i] + d.mWheelPos[1][i]);
        rear[i] = 0.5f * (d.mWheelPos[2][i] + d.mWheelPos[3][i]);
    }
    const float flicker = 0.7f * (1.0f - std::fabs(0.75f * perlinNoise(std::max(front[1], rear[1]))));
    const bool frontNearer = PsDistanceSq(front, camera[3]) < PsDistanceSq(rear, camera[3]);
    const float* p = frontNearer ? front : rear;
    const float* q = frontNearer ? rear : front;
    float dir[3], len = 0;
    for (int i = 0; i < 3; ++i) {
        dir[i] = n[i] + 2.0f * (p[i] - q[i]);
        len += dir[i] * dir[i];
    }
    len = std::sqrt(len);
    float facing = 0;
    if (len > 0)
        for (int i = 0; i < 3; ++i) facing -= dir[i] / len * forward[i];
    std::memcpy(out.mCentre, p, sizeof out.mCentre);
    out.mAlpha = std::clamp(facing, 0.0f, 1.0f) * flicker;
    return true;
}

}  // namespace Vyk::Particle
