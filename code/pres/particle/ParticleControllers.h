#pragma once
// The controllers that decide which particle effects exist and where: the skater's wheel,
// brake and landing dust (from the presented skater's sound record) and the board glint; the
// world controller, which nothing fills yet.

#include <cstdint>
#include <unordered_map>

#include "vykparticlesystem/ParticleSystem.h"

namespace Vyk::Particle {

using ParticleSystem::cParticleEffect;
using ParticleSystem::cParticleManager;
using ParticleSystem::eParticleEffectTypeId;

inline constexpr uint32_t kAudioSurfaceTypes = 73;
inline constexpr uint32_t kAudioMaterialTypeMax = 83;
inline constexpr uint32_t kNoDustBase = ParticleSystem::eParticleEffect_Max;

// What the controller reads of one presented skater sound frame.
struct SkaterSoundInput {
    float wheelPos[4][3] = {};
    uint32_t wheelMaterial[4] = {};
    bool wheelLanded[4] = {};  // in contact: front left, front right, rear left, rear right
    float wheelSlide = 0;
    float leftFootPos[3] = {}, rightFootPos[3] = {};
    float skaterVel[3] = {}, boardLook[3] = {}, boardUp[3] = {0, 1, 0};
    float boardSpeed = 0;
    bool footBreaking = false, manualBreaking = false, leftFootOnDeck = false;
};

// The fields above from one recorded 432-byte skater sound record (big-endian).
void ReadSkaterSoundRecord(const uint8_t* record, SkaterSoundInput& out);

struct SkaterPSData {
    float mWheelPos[4][3];
    float mRightFootPos[3], mLeftFootPos[3], mVelocity[3], mBoardLook[3], mBoardUp[3];
    float mBoardSpeed, mSlideSpeed;
    uint32_t mWheelSurface[4];
    bool mWheelSliding[4], mWheelLanded[4], mWheelInContact[4];
    bool footBreaking, manualBreaking, isLeftFootOnDeck;
};

class cParticleController {
public:
    explicit cParticleController(cParticleManager* manager) : mManager(manager) {}
    virtual ~cParticleController() = default;
    virtual void Init(int32_t id) = 0;
    virtual void Purge() = 0;
    virtual void Flush() { Purge(); }
    virtual void Update(float dt) = 0;

protected:
    cParticleManager* mManager;
};

class cWorldParticleController : public cParticleController {
public:
    using cParticleController::cParticleController;
    void Init(int32_t) override { mParticleActiveWaypointMap.clear(); }
    void Purge() override { mParticleActiveWaypointMap.clear(); }
    void Update(float) override {}

private:
    std::unordered_map<uint64_t, cParticleEffect*> mParticleActiveWaypointMap;
};

// The glint quad Draw would show: centre, corners' axes and alpha.
struct BoardGlint {
    float mCentre[3];
    float mAlpha;
};

class cSkaterParticleController : public cParticleController {
public:
    using cParticleController::cParticleController;
    void Init(int32_t skaterId) override;
    void Purge() override;
    void Update(float dt) override;  // with no skater frame: time only
    void Update(float dt, const SkaterSoundInput* skater);

    // Whether the glint shows for this camera (rows right, up, forward, position) and where.
    bool ComputeGlint(const float camera[4][4], bool inShadow, BoardGlint& out) const;

    static uint32_t GetDidarezMaterial(uint32_t material);  // sound material -> surface type
    static uint32_t GetSurfaceBase(uint32_t surface);  // -> 0, 3, 6, 9 or 13 (none)

    const SkaterPSData& GetData() const { return mSkaterPSData; }
    cParticleEffect* GetSlidingEffect(int wheel) const { return mWheelSlidingPSEntity[wheel]; }
    cParticleEffect* GetLandedEffect(int wheel) const { return mWheelLandedPSEntity[wheel]; }
    cParticleEffect* GetManualBrakeEffect() const { return mManualBrakePSEntity; }
    cParticleEffect* GetFootBrakeEffect() const { return mFootBrakePSEntity; }
    float GetTime() const { return mfTime; }

private:
    void UpdateSkateboardParticles();
    void UpdateSkeletonParticles();
    void PlaceBrake(cParticleEffect*& slot, uint32_t surface, const float point[3]);
    void Release(cParticleEffect*& slot);

    SkaterPSData mSkaterPSData{};
    cParticleEffect* mWheelSlidingPSEntity[4] = {};
    cParticleEffect* mWheelLandedPSEntity[4] = {};
    cParticleEffect* mManualBrakePSEntity = nullptr;
    cParticleEffect* mFootBrakePSEntity = nullptr;
    uint32_t mWheelLastSurface[4] = {13, 13, 13, 13};
    bool mWheelsWereOnGround[4] = {true, true, true, true};
    float mfTime = 0;
    uint32_t mSlideEffectsMade = 0;  // for the log's first one
    uint8_t mSkaterId = 255;
};

float perlinNoise(float x);

// The particle step from the recorded-frame clock: 1/60 per frame plus the sub-frame change, 0
// for a jump of 15 frames or more.
class ParticleClock {
public:
    float Step(float frame, float delta);
    void Reset() { mPrevFrame = -15.0f, mPrevDelta = 0.0f; }

private:
    float mPrevFrame = -15.0f, mPrevDelta = 0.0f;
};

}  // namespace Vyk::Particle
