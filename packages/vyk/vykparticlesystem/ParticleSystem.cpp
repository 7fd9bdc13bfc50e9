#include "vykparticlesystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "renderengine_base/Resources.h"
#include "vykrender/RenderUtil.h"
#include "scaffold/AttribSysUtils.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk::ParticleSystem {

namespace {

// Description values beyond this are data faults; keeping them in range keeps every product of
// a few hundred updates finite.
constexpr float kParticleValueLimit = 1.0e4f;

bool SanitiseParticleFloat(float& value) {
    if (std::isfinite(value) && std::fabs(value) <= kParticleValueLimit) return false;
    value = std::isfinite(value) ? std::clamp(value, -kParticleValueLimit, kParticleValueLimit) : 0.0f;
    return true;
}

void ReportParticleDescOnce(cParticleEffectDesc* desc, const char* what) {
    if (desc == nullptr || desc->mReported) return;
    desc->mReported = true;
    OSReport("Particles: description of effect type %u: %s\n", desc->mValues.mEffectType, what);
}

}  // namespace

// ---- random numbers ----

int32_t cParticleRandomManager::Build(int32_t base, int32_t range) {
    const int64_t mixed = int64_t(range) * int64_t(Advance() & 0xFFFFu) + 0x8000;
    return base + int32_t(mixed >> 16);
}

float cParticleRandomManager::Unit() {
    const uint32_t bits = 0x3F800000u | (Advance() & 0x7FFFFFu);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f - 1.0f;
}

float cParticleRandomManager::Build(float base, float range) { return base + range * Unit(); }

void cParticleRandomManager::Build(const float base[3], const float range[3], float out[3]) {
    for (int i = 2; i >= 0; --i) out[i] = Build(base[i], range[i]);
}

void cParticleRandomManager::Build4(const float base[4], const float range[4], float out[4]) {
    for (int i = 3; i >= 0; --i) out[i] = Build(base[i], range[i]);
}

// ---- emitter ----

bool cParticleEmitter::UpdateParticle(tParticle& p, float dt) {
    const tParticleEffectValues& d = mEffectDescriptor->mValues;
    p.mLifeCurrent += dt;
    if (!(p.mLifeTotal > 0.0f)) {
        ReportParticleDescOnce(mEffectDescriptor, "a life of 0 or less; its particles die at once");
        return false;
    }
    const float t = p.mLifeCurrent / p.mLifeTotal;
    const float old[3] = {p.mPos[0], p.mPos[1], p.mPos[2]};
    for (int i = 0; i < 3; ++i) p.mPos[i] = p.mOrigin[i] + (mDir[i] * d.mDrift + p.mVel[i]) * p.mLifeCurrent;

    // A fade of 0 percent has no ramp (it would divide by 0).
    const float fin = float(d.mFadeIn) / 100.0f;
    const float fout = 1.0f - float(d.mFadeOut) / 100.0f;
    float alpha = 1.0f;
    if (d.mFadeIn != 0 && t <= fin)
        alpha = t / fin;
    else if (d.mFadeOut != 0 && t >= fout)
        alpha = 1.0f - (t - fout) / (1.0f - fout);
    p.mColor[3] = alpha;
    p.mScale = p.mScaleOrigin + d.mScaleGrowth * p.mLifeCurrent;

    if (mEffectDescriptor->mComputeRotation) {
        const float dx = p.mPos[0] - old[0], dy = p.mPos[1] - old[1];
        if (dx != 0.0f || dy != 0.0f || p.mPos[2] != old[2]) {
            // Angle from the y axis to the displacement, about z, in [0, 2pi).
            float angle = std::atan2(-dx, dy);
            if (angle < 0.0f) angle += 6.2831853f;
            p.mRot = angle + 1.5707963f;
        }
    }
    return p.mLifeCurrent >= 0.0f && p.mLifeCurrent < p.mLifeTotal && alpha > 0.0f;
}

void cParticleEmitter::Emit(float dt) {
    cParticleRandomManager& random = cParticleManager::mRandomManager;
    const tParticleEffectValues& d = mEffectDescriptor->mValues;
    tParticle p{};
    random.Build4(cParticleManager::GetCurrentParticleColor(), d.mColorRange, p.mColor);
    float originBase[3];
    for (int i = 0; i < 3; ++i) originBase[i] = mPos[i] + d.mOriginOffset[i];
    random.Build(originBase, d.mOriginRange, p.mOrigin);
    std::memcpy(p.mPos, p.mOrigin, sizeof p.mPos);
    p.mLifeTotal = random.Build(d.mLifeBase, d.mLifeRange);
    p.mScale = p.mScaleOrigin = random.Build(d.mScaleBase, d.mScaleRange);
    random.Build(d.mVelocityBase, d.mVelocityRange, p.mVel);
    p.mRotVel = random.Build(d.mRotationSpeedBase, d.mRotationSpeedRange);
    p.mRot = 0.0f;
    p.mLifeCurrent = dt >= 0.0f ? 0.0f : p.mLifeTotal;
    if (p.mLifeTotal > 0.0f)
        mParticleList.push_back(p);
    else  // it would be drawn once at an age that divides by 0
        ReportParticleDescOnce(mEffectDescriptor, "a life of 0 or less; its particles die at once");

    const int32_t rate = random.Build(int32_t(d.mRateBase), int32_t(d.mRateRange));
    if (rate <= 0) {
        mStopped = true;  // no next emission time exists
        ReportParticleDescOnce(mEffectDescriptor, "an emission rate of 0 or less; the emitter stops");
        return;
    }
    mNextEmissionTime = mTime + 1.0f / float(rate);
}

uint32_t cParticleEmitter::Update(float dt, bool emit) {
    mTime += dt;
    std::erase_if(mParticleList, [&](tParticle& p) { return !UpdateParticle(p, dt); });
    const uint16_t duration = mEffectDescriptor->mValues.mEmissionDuration;
    if (!mStopped && emit && mTime >= 0.0f && (duration == 0 || mTime < float(duration)) && mTime > mNextEmissionTime)
        Emit(dt);
    return uint32_t(mParticleList.size());
}

// ---- effects ----

uint16_t cParticleEffect::CreateColorRGBA4(const float color[4]) {
    uint16_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float c = std::isfinite(color[i]) ? std::clamp(color[i], 0.0f, 1.0f) : 0.0f;
        packed = uint16_t(packed << 4 | ((int(255.0f * c) >> 4) & 0xF));
    }
    return packed;
}

void cParticleEffect::SetPosition(const float pos[3]) { std::memcpy(mEmitter.mPos, pos, sizeof mEmitter.mPos); }
void cParticleEffect::SetDirection(const float dir[3]) { std::memcpy(mEmitter.mDir, dir, sizeof mEmitter.mDir); }

uint32_t cParticleEffect::WriteQuads(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt, bool rotate) {
    mTime += dt;
    mParticleCount = uint16_t(std::min<uint32_t>(mEmitter.Update(dt, mValid), 0xFFFF));
    const float* right = view[0];
    const float* up = view[1];
    const float* forward = view[2];
    const float* camera = view[3];
    float toEmitter = 0.0f;
    for (int i = 0; i < 3; ++i) toEmitter += forward[i] * (mEmitter.mPos[i] - camera[i]);
    if (mParticleCount > budget || toEmitter < 0.0f) {
        mParticleCount = 0;
        return 0;
    }
    tParticleVertex* v = out;
    for (const tParticle& p : mEmitter.GetParticles()) {
        const float s = 0.5f * p.mScale;
        float r[3], u[3];
        const float c = rotate ? std::cos(p.mRot) : 1.0f, sn = rotate ? std::sin(p.mRot) : 0.0f;
        for (int i = 0; i < 3; ++i) {
            r[i] = (right[i] * c + up[i] * sn) * s;
            u[i] = (up[i] * c - right[i] * sn) * s;
        }
        const uint16_t colour = CreateColorRGBA4(p.mColor);
        const float corner[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        const uint8_t tex[4][2] = {{0, 0}, {0, 255}, {255, 255}, {255, 0}};
        for (int k = 0; k < 4; ++k, ++v) {
            v->x = p.mPos[0] + corner[k][0] * r[0] + corner[k][1] * u[0];
            v->y = p.mPos[1] + corner[k][0] * r[1] + corner[k][1] * u[1];
            v->z = p.mPos[2] + corner[k][0] * r[2] + corner[k][1] * u[2];
            v->mColor = colour;
            v->u = tex[k][0];
            v->v = tex[k][1];
        }
    }
    return uint32_t(mParticleCount) * 4u * sizeof(tParticleVertex);
}

uint32_t cDustEffect::Update(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt) {
    return WriteQuads(view, out, budget, dt, false);
}

uint32_t cSparkEffect::Update(const float view[4][4], tParticleVertex* out, uint32_t budget, float dt) {
    return WriteQuads(view, out, budget, dt, true);
}

// ---- descriptions and factory ----

bool cParticleEffectDescManager::SetDescription(const tParticleEffectValues& values, const tParticleTexture& texture) {
    if (values.mEffectType >= kParticleEffectTypes) {
        OSReport("Particles: a description names effect type %u, which does not exist\n", values.mEffectType);
        return false;
    }
    auto desc = std::make_unique<cParticleEffectDesc>();
    desc->mValues = values;
    tParticleEffectValues& v = desc->mValues;
    bool clamped = false;
    for (float* f : {&v.mLifeBase, &v.mLifeRange, &v.mScaleBase, &v.mScaleRange, &v.mScaleGrowth, &v.mRotationSpeedBase,
                     &v.mRotationSpeedRange, &v.mDrift})
        clamped |= SanitiseParticleFloat(*f);
    for (int i = 0; i < 4; ++i) clamped |= SanitiseParticleFloat(v.mColorRange[i]);
    for (int i = 0; i < 3; ++i) {
        clamped |= SanitiseParticleFloat(v.mOriginOffset[i]);
        clamped |= SanitiseParticleFloat(v.mOriginRange[i]);
        clamped |= SanitiseParticleFloat(v.mVelocityBase[i]);
        clamped |= SanitiseParticleFloat(v.mVelocityRange[i]);
    }
    if (clamped) ReportParticleDescOnce(desc.get(), "values not finite or out of range, limited");
    desc->mTexture = texture.mTexture;
    desc->mPalette = texture.mPalette;
    desc->mComputeRotation = values.mEffectType == eParticleEffect_MetalGrind;
    mEffectDescriptors[values.mEffectType] = std::move(desc);
    return true;
}

tParticleEffectValues cParticleEffectDescManager::ReadValues(uint64_t collectionKey) {
    const Attrib::Gen::particleeffects fx(collectionKey, 0);
    tParticleEffectValues v;
    v.mEffectType = fx.EffectType();
    const char* name = fx.TextureName().get();
    v.mTextureName = name ? name : "";
    v.mEmissionDuration = fx.EmissionDuration();
    v.mRateBase = fx.RateBase();
    v.mRateRange = fx.RateRange();
    v.mLifeBase = fx.LifeBase();
    v.mLifeRange = fx.LifeRange();
    v.mScaleBase = fx.ScaleBase();
    v.mScaleRange = fx.ScaleRange();
    v.mScaleGrowth = fx.ScaleGrowth();
    const Attrib::Gen::Vector4Value& colour = fx.ColorRange();
    v.mColorRange[0] = colour.x, v.mColorRange[1] = colour.y, v.mColorRange[2] = colour.z, v.mColorRange[3] = colour.w;
    const auto three = [](const Attrib::Gen::Vector3Value& from, float (&to)[3]) { to[0] = from.x, to[1] = from.y, to[2] = from.z; };
    three(fx.OriginOffset(), v.mOriginOffset);
    three(fx.OriginRange(), v.mOriginRange);
    three(fx.VelocityBase(), v.mVelocityBase);
    three(fx.VelocityRange(), v.mVelocityRange);
    v.mRotationSpeedBase = fx.RotationSpeedBase();
    v.mRotationSpeedRange = fx.RotationSpeedRange();
    v.mDrift = fx.Drift();
    v.mFadeIn = fx.FadeIn();
    v.mFadeOut = fx.FadeOut();
    v.mBlendMode = fx.BlendMode();
    return v;
}

uint32_t cParticleEffectDescManager::UpdateAttributes(ParticleTextureLookup lookup, const tParticleTexture& missing) {
    PurgeAttributes();
    AttribSysUtils::KeyVector leaves;
    AttribSysUtils::GetLeafCollections(Attrib::Gen::particleeffects::kClassKey, leaves);
    uint32_t made = 0;
    for (uint64_t key : leaves) {
        const tParticleEffectValues v = ReadValues(key);
        tParticleTexture texture = lookup && !v.mTextureName.empty() ? lookup(v.mTextureName.c_str()) : tParticleTexture{};
        if (texture.mTexture == nullptr) {
            OSReport("Particles: effect type %u: no texture \"%s\", the missing texture stands in\n", v.mEffectType,
                     v.mTextureName.c_str());
            texture = missing;
        }
        made += SetDescription(v, texture);
    }
    return made;
}

void cParticleEffectDescManager::PurgeAttributes() {
    for (auto& d : mEffectDescriptors) d.reset();
}

void cParticleEffectFactory::Purge() {
    for (auto& effects : mParticleVector) effects.clear();
    mEffectCount.fill(0);
    mRefusalReported.fill(false);
    mDescManager.PurgeAttributes();
}

cParticleEffect* cParticleEffectFactory::UseEffect(uint32_t type) {
    if (type >= kParticleEffectTypes) return nullptr;
    cParticleEffectDesc* desc = mDescManager.Get(type);
    auto& effects = mParticleVector[type];
    if (desc == nullptr || effects.size() >= kMaxEffectsPerType) {
        if (!mRefusalReported[type])
            OSReport("Particles: no effect of type %u (%s)\n", type,
                     desc == nullptr ? "no description" : "64 effects of the type exist");
        mRefusalReported[type] = true;
        return nullptr;
    }
    if (type == eParticleEffect_MetalGrind)
        effects.push_back(std::make_unique<cSparkEffect>(eParticleEffectTypeId(type), desc));
    else
        effects.push_back(std::make_unique<cDustEffect>(eParticleEffectTypeId(type), desc));
    ++mEffectCount[type];
    return effects.back().get();
}

void cParticleEffectFactory::Release(cParticleEffect* effect) {
    if (effect == nullptr || !effect->mValid) return;
    effect->mValid = false;
    if (mEffectCount[effect->mType] > 0) --mEffectCount[effect->mType];
}

uint32_t cParticleEffectFactory::Update(const float view[4][4], uint32_t type, tParticleVertex*& out, uint32_t budget, float dt) {
    auto& effects = mParticleVector[type];
    std::erase_if(effects, [](const std::unique_ptr<cParticleEffect>& e) { return !e->IsValid() && e->GetParticleCount() == 0; });
    uint32_t written = 0;
    for (auto& effect : effects) {
        const uint32_t bytes = effect->Update(view, out, budget - written, dt);
        out += bytes / sizeof(tParticleVertex);
        written += effect->GetParticleCount();
    }
    return written;
}

// ---- renderer buffers and manager ----

bool cParticleRender::InitResources() {
    if (HasResources()) return true;
    mVertexProgramState = RenderUtil::GetParticleVertexProgramState();
    renderengine::VertexBuffer::Parameters p;
    p.bufferSize = kBufferVertices * sizeof(tParticleVertex);
    for (int b = 0; b < 2 && mVertexProgramState; ++b) {
        mVertexBufferBlocks[b] = renderengine::AllocateRenderResource(renderengine::VertexBuffer::GetResourceDescriptor(p));
        mVertexBuffers[b] = renderengine::VertexBuffer::Initialize(mVertexBufferBlocks[b], p);
    }
    if (mVertexProgramState && mVertexBuffers[0] && mVertexBuffers[1]) return true;
    OSReport("Particles: no memory for the particle vertex buffers; particles are not drawn\n");
    for (int b = 0; b < 2; ++b) {
        renderengine::FreeRenderResource(mVertexBufferBlocks[b]);
        mVertexBufferBlocks[b] = zt::Resource();
        mVertexBuffers[b] = nullptr;
    }
    return false;
}

tParticleVertex* cParticleRender::Storage(int buffer) const {
    if (mVertexBuffers[buffer]) return reinterpret_cast<tParticleVertex*>(mVertexBuffers[buffer]->Data());
    return const_cast<tParticleVertex*>(mBuffers[buffer].data());
}

tParticleVertex* cParticleRender::Begin(uint32_t type) {
    if (type == 0) {
        mLocked[mActiveBuffer] = true;
        mParticleTotalCount = 0;
    }
    return Storage(mActiveBuffer) + 4 * mParticleTotalCount;
}

void cParticleRender::End(uint32_t type, uint32_t count) {
    mParticleCounts[type] = count;
    mParticleTotalCount += count;
    if (type == kParticleEffectTypes - 1) {
        mLocked[mActiveBuffer] = false;
        // The processor reads the buffer from memory: write the cache back and drop its copies.
        if (renderengine::VertexBuffer* vb = mVertexBuffers[mActiveBuffer]) {
            renderengine::VertexBuffer::BatchIterator it;
            if (vb->Lock(renderengine::LOCK_CPU_WRITE, &it, 0, mParticleTotalCount * 4 * sizeof(tParticleVertex)))
                vb->Unlock(it);
        }
    }
}

namespace {

void SetParticleBlendMode(uint32_t mode) {
    switch (mode) {
    case eParticleBlend_Additive: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_SET); break;
    case eParticleBlend_Alpha: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET); break;
    case eParticleBlend_Subtractive: GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_SRCALPHA, GX_BL_ZERO, GX_LO_SET); break;
    default: break;  // the state stays as it is
    }
}

}  // namespace

uint32_t cParticleRender::Render(cParticleEffectDescManager& descs) {
    if (mParticleTotalCount == 0) return 0;
    renderengine::VertexBuffer* vb = mVertexBuffers[mActiveBuffer];
    const renderengine::ProgramBuffer* pixel = RenderUtil::s_PixelProgram[8];
    if (!vb || !mVertexProgramState || !pixel) {
        if (!mReportedNoResources) OSReport("Particles: %u particles not drawn: no vertex buffers\n", mParticleTotalCount);
        mReportedNoResources = true;
        return 0;
    }
    renderengine::Device::SetState(mVertexProgramState);
    renderengine::Device::SetResource(pixel);
    renderengine::Device::SetResource(vb, 0);
    uint32_t start = 0, draws = 0;
    for (uint32_t type = 0; type < kParticleEffectTypes; ++type) {
        const uint32_t vertices = 4 * mParticleCounts[type];
        const cParticleEffectDesc* desc = descs.Get(type);
        if (vertices == 0 || desc == nullptr) {
            start += vertices;
            continue;
        }
        SetParticleBlendMode(desc->mValues.mBlendMode);
        const renderengine::Texture* texture = desc->mTexture ? desc->mTexture : RenderUtil::s_pTexture;
        if (texture) renderengine::Device::SetResource(texture, 0);
        if (desc->mPalette) renderengine::Device::SetResource(desc->mPalette, 0);
        // Dust lies on the ground it rises from: drawn a hundredth of the depth range nearer.
        const bool dust = type < eParticleEffect_MetalGrind;
        if (dust) GXSetZScaleOffset(1.0f, -0.01f);
        renderengine::DrawParameters draw;
        draw.m_startVertex = start;
        draw.m_vertexCount = vertices;
        draw.m_primitiveType = renderengine::PRIMITIVETYPE_QUADS;
        draws += renderengine::Device::Draw(draw);
        if (dust) GXSetZScaleOffset(1.0f, 0.0f);
        if (texture) renderengine::Device::UnSetResource(texture);
        if (desc->mPalette) renderengine::Device::UnSetResource(desc->mPalette);
        start += vertices;
    }
    renderengine::Device::UnSetResource(vb);
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    return draws;
}

cParticleRandomManager cParticleManager::mRandomManager{0x12345678u};
uint32_t cParticleManager::mBaseSeed = 0x12345678u;
float cParticleManager::mCurrentParticleColor[4] = {1, 1, 1, 1};
float cParticleManager::mParticleDarkColor[4] = {0.5f, 0.5f, 0.5f, 1};
float cParticleManager::mParticleLightColor[4] = {1, 1, 1, 1};
bool cParticleManager::mInShadow = false;

cParticleManager::cParticleManager() {
    mBaseSeed += 42;
    mRandomManager.SetSeed(mBaseSeed);
}

void cParticleManager::Init(const tParticleTexture& missing, bool device) {
    mEffectFactory.Init(missing);
    if (device) mRenderer.InitResources();
}

void cParticleManager::Purge() { mEffectFactory.Purge(); }

cParticleEffect* cParticleManager::CreateEffect(const float position[3], uint32_t type) {
    cParticleEffect* effect = mEffectFactory.UseEffect(type);
    if (effect != nullptr) effect->SetPosition(position);
    return effect;
}

void cParticleManager::DestroyEffect(cParticleEffect* effect) { mEffectFactory.Release(effect); }

void cParticleManager::SetParticleColors(const float dark[4], const float light[4]) {
    std::memcpy(mParticleDarkColor, dark, sizeof mParticleDarkColor);
    std::memcpy(mParticleLightColor, light, sizeof mParticleLightColor);
}

void cParticleManager::SetCurrentParticleColor(const float color[4]) {
    std::memcpy(mCurrentParticleColor, color, sizeof mCurrentParticleColor);
}

void cParticleManager::Update(const float view[4][4], float dt) {
    const float* target = mInShadow ? mParticleDarkColor : mParticleLightColor;
    for (int i = 0; i < 4; ++i) mCurrentParticleColor[i] = mCurrentParticleColor[i] * 0.9f + target[i] * 0.1f;
    mRenderer.FlipBuffer();
    for (uint32_t type = 0; type < kParticleEffectTypes; ++type) {
        tParticleVertex* out = mRenderer.Begin(type);
        const uint32_t count = mEffectFactory.Update(view, type, out, kParticleBudget - mRenderer.GetTotalCount(), dt);
        mRenderer.End(type, count);
    }
}

}  // namespace Vyk::ParticleSystem
