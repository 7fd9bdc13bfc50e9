#pragma once
// Dust and spark particles: 13 data-described effect types, emitters advanced by a signed time
// step (negative while a replay rewinds), written as camera-facing quads into one of two vertex
// buffers of 600 quads each. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ztcore/Endian.h"
#include "ztcore/Resource.h"

namespace renderengine {
class Texture;
class Palette;
class VertexBuffer;
class VertexDescriptor;
class VertexProgramState;
}  // namespace renderengine

namespace Vyk::ParticleSystem {

// Three per ground material (footbrake, wheelland, wheelpowerslide), then the metal grind.
enum eParticleEffectTypeId : uint32_t {
    eParticleEffect_asphalt_footbrake = 0,
    eParticleEffect_asphalt_wheelland = 1,
    eParticleEffect_asphalt_wheelpowerslide = 2,
    eParticleEffect_concrete_footbrake = 3,
    eParticleEffect_concrete_wheelland = 4,
    eParticleEffect_concrete_wheelpowerslide = 5,
    eParticleEffect_dirt_footbrake = 6,
    eParticleEffect_dirt_wheelland = 7,
    eParticleEffect_dirt_wheelpowerslide = 8,
    eParticleEffect_grass_footbrake = 9,
    eParticleEffect_grass_wheelland = 10,
    eParticleEffect_grass_wheelpowerslide = 11,
    eParticleEffect_MetalGrind = 12,
    eParticleEffect_Max = 13,  // also "no effect"
};

enum eParticleBlendMode : uint32_t {
    eParticleBlend_Additive = 0,
    eParticleBlend_Alpha = 1,
    eParticleBlend_Subtractive = 2,
};

inline constexpr uint32_t kParticleEffectTypes = eParticleEffect_Max;
inline constexpr uint32_t kMaxEffectsPerType = 64;
inline constexpr uint32_t kParticleBudget = 600;
inline constexpr uint32_t kBufferVertices = 4 * kParticleBudget;

// The values one particleeffects collection gives.
struct tParticleEffectValues {
    uint32_t mEffectType = eParticleEffect_Max;
    std::string mTextureName;
    uint16_t mEmissionDuration = 0;  // seconds; 0 = no limit
    int16_t mRateBase = 0, mRateRange = 0;  // particles per second
    float mLifeBase = 0, mLifeRange = 0;
    float mScaleBase = 0, mScaleRange = 0, mScaleGrowth = 0;
    float mColorRange[4] = {};
    float mOriginOffset[3] = {}, mOriginRange[3] = {};
    float mVelocityBase[3] = {}, mVelocityRange[3] = {};
    float mRotationSpeedBase = 0, mRotationSpeedRange = 0;
    float mDrift = 0;
    int16_t mFadeIn = 0, mFadeOut = 0;  // percent of the life
    uint32_t mBlendMode = eParticleBlend_Additive;
};

// A description's texture and its palette (null for a direct-colour texture).
struct tParticleTexture {
    const renderengine::Texture* mTexture = nullptr;
    const renderengine::Palette* mPalette = nullptr;
};
// Finds the texture named "NAME.Texture" and, for a palettised one, "NAME.Palette"; a texture
// that is not there gives a null texture.
using ParticleTextureLookup = tParticleTexture (*)(const char* name);

struct cParticleEffectDesc {
    tParticleEffectValues mValues;
    const renderengine::Texture* mTexture = nullptr;
    const renderengine::Palette* mPalette = nullptr;
    bool mComputeRotation = false;
    // Data faults (non-finite values, a life, fade or rate that would divide by 0) are reported
    // once per description, at the first particle they touch.
    bool mReported = false;
};

// The 16-byte vertex as the graphics processor reads it (big-endian): position, RGBA4 colour
// (red in the top nibble), texture u and v (0 or 255).
struct tParticleVertex {
    be<float> x, y, z;
    be<uint16_t> mColor;
    uint8_t u, v;
};
static_assert(sizeof(tParticleVertex) == 16);

class cParticleRandomManager {
public:
    explicit cParticleRandomManager(uint32_t seed = 0) : mSeed(seed) {}
    void SetSeed(uint32_t seed) { mSeed = seed; }
    uint32_t GetSeed() const { return mSeed; }
    int32_t Build(int32_t base, int32_t range);
    float Build(float base, float range);  // base + range * [0, 1)
    void Build(const float base[3], const float range[3], float out[3]);  // z, y, x
    void Build4(const float base[4], const float range[4], float out[4]);  // w, z, y, x

private:
    uint32_t Advance() { return mSeed = mSeed * 69069u + 41u; }
    float Unit();
    uint32_t mSeed;
};

struct tParticle {
    float mColor[4];
    float mOrigin[3], mPos[3], mVel[3];
    float mRot, mRotVel, mLifeCurrent, mLifeTotal, mScale, mScaleOrigin;
};

class cParticleEmitter {
public:
    explicit cParticleEmitter(cParticleEffectDesc* desc) : mEffectDescriptor(desc) {}
    uint32_t Update(float dt, bool emit);  // live particles after it
    const std::vector<tParticle>& GetParticles() const { return mParticleList; }

    float mDir[3] = {0, 0, 0};
    float mPos[3] = {0, 0, 0};
    float mTime = 0;
    float mNextEmissionTime = 0;

private:
    bool UpdateParticle(tParticle& p, float dt);
    void Emit(float dt);
    std::vector<tParticle> mParticleList;
    cParticleEffectDesc* mEffectDescriptor;
    bool mStopped = false;  // a rate of 0 or less
};

class cParticleEffect {
public:
    cParticleEffect(eParticleEffectTypeId type, cParticleEffectDesc* desc) : mEmitter(desc), mEffectDescriptor(desc), mType(type) {}
    virtual ~cParticleEffect() = default;
    // view: rows right, up, forward, position. Writes at most budget quads; returns bytes written.
    virtual uint32_t Update(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt) = 0;
    static uint16_t CreateColorRGBA4(const float color[4]);

    void SetPosition(const float pos[3]);
    void SetDirection(const float dir[3]);
    eParticleEffectTypeId GetType() const { return mType; }
    uint16_t GetParticleCount() const { return mParticleCount; }
    bool IsValid() const { return mValid; }
    cParticleEmitter& GetEmitter() { return mEmitter; }

protected:
    friend class cParticleEffectFactory;
    uint32_t WriteQuads(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt, bool rotate);
    cParticleEmitter mEmitter;
    cParticleEffectDesc* mEffectDescriptor;
    float mTime = 0;
    uint16_t mParticleCount = 0;
    eParticleEffectTypeId mType;
    bool mValid = true;
};

class cDustEffect : public cParticleEffect {
public:
    using cParticleEffect::cParticleEffect;
    uint32_t Update(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt) override;
};

class cSparkEffect : public cParticleEffect {
public:
    using cParticleEffect::cParticleEffect;
    uint32_t Update(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt) override;
};

class cParticleEffectDescManager {
public:
    // Replaces the description of values.mEffectType (types outside the 13 are refused and
    // reported).
    bool SetDescription(const tParticleEffectValues& values, const tParticleTexture& texture = {});
    // Destroys all 13, then makes one from every leaf collection of class particleeffects; a
    // texture the lookup does not find is the missing texture. Returns the descriptions made.
    uint32_t UpdateAttributes(ParticleTextureLookup lookup, const tParticleTexture& missing);
    // The values of one particleeffects collection.
    static tParticleEffectValues ReadValues(uint64_t collectionKey);
    void PurgeAttributes();
    cParticleEffectDesc* Get(uint32_t type) { return type < kParticleEffectTypes ? mEffectDescriptors[type].get() : nullptr; }

private:
    std::array<std::unique_ptr<cParticleEffectDesc>, kParticleEffectTypes> mEffectDescriptors;
};

class cParticleEffectFactory {
public:
    void Init(const tParticleTexture& missing) { mMissingTexture = missing; }
    uint32_t UpdateAttributes(ParticleTextureLookup lookup) { return mDescManager.UpdateAttributes(lookup, mMissingTexture); }
    void Purge();
    cParticleEffect* UseEffect(uint32_t type);  // none past 64 per type or without a description
    // Particles written for the type; out advances by their vertices.
    uint32_t Update(const float view[4][4], uint32_t type, tParticleVertex*& out, uint32_t budget, float dt);
    void Release(cParticleEffect* effect);  // stops it; it goes once its last particle dies
    cParticleEffectDescManager& GetDescManager() { return mDescManager; }
    uint32_t GetEffectCount(uint32_t type) const { return mEffectCount[type]; }
    size_t GetLiveEffects(uint32_t type) const { return mParticleVector[type].size(); }

private:
    cParticleEffectDescManager mDescManager;
    std::array<uint32_t, kParticleEffectTypes> mEffectCount{};
    std::array<std::vector<std::unique_ptr<cParticleEffect>>, kParticleEffectTypes> mParticleVector;
    std::array<bool, kParticleEffectTypes> mRefusalReported{};
    tParticleTexture mMissingTexture;
};

// The two 2400-vertex buffers and their drawing. With the render device's resources built
// (InitResources) the quads are written straight into its vertex buffers; without them (no
// device, as in tests) into buffers of its own, which are not drawn.
class cParticleRender {
public:
    cParticleRender() = default;
    cParticleRender(const cParticleRender&) = delete;
    cParticleRender& operator=(const cParticleRender&) = delete;
    // The device's two vertex buffers and the particle vertex set-up; they are kept for the rest
    // of the run. False (reported) when they cannot be had.
    bool InitResources();
    bool HasResources() const { return mVertexBuffers[0] != nullptr; }

    tParticleVertex* Begin(uint32_t type);  // where the type's quads go
    void End(uint32_t type, uint32_t count);
    void FlipBuffer() { mActiveBuffer ^= 1; }
    int GetActiveBuffer() const { return mActiveBuffer; }
    const tParticleVertex* GetVertices() const { return Storage(mActiveBuffer); }
    uint32_t GetCount(uint32_t type) const { return mParticleCounts[type]; }
    uint32_t GetTotalCount() const { return mParticleTotalCount; }
    bool IsLocked(int buffer) const { return mLocked[buffer]; }
    // Draws the active buffer's quads type by type with each description's blend mode and
    // texture; returns the draws made.
    uint32_t Render(cParticleEffectDescManager& descs);

private:
    tParticleVertex* Storage(int buffer) const;
    std::array<std::vector<tParticleVertex>, 2> mBuffers{std::vector<tParticleVertex>(kBufferVertices),
                                                         std::vector<tParticleVertex>(kBufferVertices)};
    std::array<renderengine::VertexBuffer*, 2> mVertexBuffers{};
    std::array<zt::Resource, 2> mVertexBufferBlocks{};
    const renderengine::VertexProgramState* mVertexProgramState = nullptr;
    std::array<bool, 2> mLocked{};
    std::array<uint32_t, kParticleEffectTypes> mParticleCounts{};
    uint32_t mParticleTotalCount = 0;
    int mActiveBuffer = 0;
    bool mReportedNoResources = false;
};

class cParticleManager {
public:
    cParticleManager();
    // The missing texture; with `device`, the renderer's device resources too.
    void Init(const tParticleTexture& missing, bool device = false);
    uint32_t UpdateAttributes(ParticleTextureLookup lookup) { return mEffectFactory.UpdateAttributes(lookup); }
    void Purge();
    uint32_t Render() { return mRenderer.Render(mEffectFactory.GetDescManager()); }
    cParticleEffect* CreateEffect(const float position[3], uint32_t type);
    void DestroyEffect(cParticleEffect* effect);
    void Update(const float view[4][4], float dt);
    cParticleEffectFactory& GetFactory() { return mEffectFactory; }
    const cParticleRender& GetRenderer() const { return mRenderer; }

    static void SetInShadow(bool inShadow) { mInShadow = inShadow; }
    static void SetParticleColors(const float dark[4], const float light[4]);
    static const float* GetCurrentParticleColor() { return mCurrentParticleColor; }
    static void SetCurrentParticleColor(const float color[4]);

    static cParticleRandomManager mRandomManager;  // shared with the camera flashes
    static uint32_t mBaseSeed;

private:
    cParticleEffectFactory mEffectFactory;
    cParticleRender mRenderer;
    static float mCurrentParticleColor[4], mParticleDarkColor[4], mParticleLightColor[4];
    static bool mInShadow;
};

}  // namespace Vyk::ParticleSystem
