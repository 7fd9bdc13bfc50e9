#include "code/pres/FlashPresentation.h"

#include <array>
#include <cstring>

#include "code/pres/PresentationSingletons.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/Resources.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/SimpleDraw.h"
#include "scaffold/AttribSysUtils.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "scaffold/CallTrace.h"
#include "vykparticlesystem/ParticleSystem.h"

namespace Vyk {

namespace {

// Corner targets: p0, p1 are the two corners of one edge and p2, p3 those of the opposite edge
// in the same direction, so the spawn rule's two blends cover the whole quad.
constexpr int16_t kFlashCornerTargets[4][2] = {{0, 0}, {512, 0}, {0, 512}, {512, 512}};

}  // namespace

void FlashPresentation::Init() {
    CallTrace("FlashPresentation::Init");
    const ParticleSystem::tParticleTexture t = EffectTextureOrMissing("cameraflash");
    mFlashTexture = t.mTexture;
    mFlashPalette = t.mPalette;
}

void FlashPresentation::Purge() {
    CallTrace("FlashPresentation::Purge");
    mNumFlashPlane = 0;
    mFlashList.clear();
    mQuads.clear();
    mRefusalReported = false;
}

bool FlashPresentation::SortPoints(tFlashPlane& plane, const VertexInputData vertices[4]) {
    for (int k = 0; k < 4; ++k) {
        const VertexInputData* found = nullptr;
        for (int i = 0; i < 4 && found == nullptr; ++i)
            if (vertices[i].uv[0] == kFlashCornerTargets[k][0] && vertices[i].uv[1] == kFlashCornerTargets[k][1])
                found = &vertices[i];
        if (found == nullptr) return false;
        for (int i = 0; i < 3; ++i) plane.mPoint[k][i] = found->pos[i];
    }
    return true;
}

bool FlashPresentation::AddFlashZone(const uint8_t* vertices, uint32_t count, uint32_t stride) {
    const char* refusal = nullptr;
    tFlashPlane plane{};
    VertexInputData corners[4];
    if (mNumFlashPlane >= kMaxFlashPlanes)
        refusal = "50 zones exist";
    else if (vertices == nullptr || count < 4 || stride != kZoneVertexStride)
        refusal = "its mesh is not four or more 16-byte vertices";
    else {
        std::memcpy(corners, vertices, sizeof corners);
        bool finite = true;
        for (const VertexInputData& c : corners)
            for (float f : c.pos) finite = finite && f == f && f - f == 0.0f;
        if (!finite)
            refusal = "a corner is not a finite position";
        else if (!SortPoints(plane, corners))
            refusal = "a corner's texture pair is missing";
    }
    if (refusal != nullptr) {
        if (!mRefusalReported) OSReport("Flashes: a flash zone is refused: %s\n", refusal);
        mRefusalReported = true;
        return false;
    }
    mFlashPlane[mNumFlashPlane++] = plane;
    return true;
}

bool FlashPresentation::IsFlashZone(const didarez::tInstance* instance) {
    const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
    if (!model || uint32_t(model->m_iNumMeshes) != 1 || !model->m_pMeshTable.get()) return false;
    const didarez::tRMaterial* material = model->m_pMeshTable.get()[0].m_pMaterial.get();
    return material && std::strcmp(material->Name(), "flash") == 0;
}

bool FlashPresentation::AddFlashZone(const didarez::tInstance* instance) {
    const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
    const didarez::tRMeshData* mesh = model && model->m_pMeshTable.get() ? model->m_pMeshTable.get()[0].m_pMesh.get() : nullptr;
    const auto* buffer = mesh ? static_cast<const renderengine::VertexBuffer*>(mesh->m_pVertexBuffer.get()) : nullptr;
    const auto* layout = mesh ? static_cast<const renderengine::VertexDescriptor*>(mesh->m_pVertexDescriptor.get()) : nullptr;
    const uint32_t stride = layout && layout->m_numElements ? uint32_t(layout->Elements()[0].stride) : 0;
    uint32_t count = mesh ? uint32_t(mesh->m_uiNumVerts) : 0;
    // Only vertices the buffer holds are read.
    if (buffer && stride && uint64_t(count) * stride > uint32_t(buffer->m_bufferSize)) count = uint32_t(buffer->m_bufferSize) / stride;
    return AddFlashZone(buffer ? buffer->Data() : nullptr, count, stride);
}

bool FlashPresentation::UpdateFlash(tFlash& flash, float dt) const {
    if (!(mAttribFlashEffects.mLife > 0.0f)) return false;  // no life: over at once
    flash.mLifePercent += dt / mAttribFlashEffects.mLife;
    return flash.mLifePercent < 1.0f;
}

bool FlashPresentation::ReadEffectValues(tFlashEffectValues& out) {
    AttribSysUtils::KeyVector keys;
    AttribSysUtils::GetCollections(Attrib::Gen::flasheffects::kClassKey, keys);
    if (keys.empty()) return false;
    const Attrib::Gen::flasheffects fx(keys.front(), 0);
    out.mLife = fx.Life();
    out.mMaxFlashes = fx.MaxFlashes();
    out.mFlashesPerUpdate = fx.FlashesPerUpdate();
    out.mSize = fx.Size();
    out.mOpacity = fx.Opacity();
    return true;
}

void FlashPresentation::Update(float dt) {
    CallTrace("FlashPresentation::Update");
    ++mUpdates;
    // The tuning follows the class's first collection; a game without one keeps what it has.
    ReadEffectValues(mAttribFlashEffects);
    std::erase_if(mFlashList, [&](tFlash& f) { return !UpdateFlash(f, dt); });
    const int32_t alive = int32_t(mFlashList.size());
    if (mNumFlashPlane <= 0 || !(mAttribFlashEffects.mLife > 0.0f)) return;
    ParticleSystem::cParticleRandomManager& random = ParticleSystem::cParticleManager::mRandomManager;
    for (int32_t spawned = 0; alive < mAttribFlashEffects.mMaxFlashes && spawned < mAttribFlashEffects.mFlashesPerUpdate;
         ++spawned) {
        int32_t index = random.Build(0, mNumFlashPlane - 1);
        if (index < 0 || index >= mNumFlashPlane) index = 0;
        const float u = random.Build(0.0f, 1.0f), v = random.Build(0.0f, 1.0f);
        const tFlashPlane& p = mFlashPlane[index];
        tFlash flash{};
        for (int i = 0; i < 3; ++i) {
            const float a = u * p.mPoint[0][i] + (1 - u) * p.mPoint[1][i];
            const float b = u * p.mPoint[2][i] + (1 - u) * p.mPoint[3][i];
            flash.mPos[i] = v * a + (1 - v) * b;
        }
        mFlashList.push_back(flash);
    }
}

void FlashPresentation::SetCamera(const float right[3], const float up[3]) {
    std::memcpy(mRight, right, sizeof mRight);
    std::memcpy(mUp, up, sizeof mUp);
}

void FlashPresentation::Draw() {
    CallTrace("FlashPresentation::Draw");
    ++mDraws;
    const float h = 0.5f * mAttribFlashEffects.mSize;
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    mQuads.clear();
    for (const tFlash& f : mFlashList)
        for (int k = 0; k < 4; ++k) {
            tFlashVertex v{};
            for (int i = 0; i < 3; ++i) v.pos[i] = f.mPos[i] + h * (corner[k][0] * mRight[i] + corner[k][1] * mUp[i]);
            v.uv[0] = corner[k][0] > 0 ? 1.0f : 0.0f;
            v.uv[1] = corner[k][1] > 0 ? 1.0f : 0.0f;
            mQuads.push_back(v);
        }
    if (mQuads.empty() || !Render::GfxMan || !mFlashTexture) return;
    std::vector<Render::Vector4> corners(mQuads.size());
    std::vector<std::array<float, 2>> uvs(mQuads.size());
    for (size_t i = 0; i < mQuads.size(); ++i) {
        corners[i] = {mQuads[i].pos[0], mQuads[i].pos[1], mQuads[i].pos[2], 1.0f};
        uvs[i] = {mQuads[i].uv[0], mQuads[i].uv[1]};
    }
    static const Render::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const dizov::tRGBA colour(1.0f, 1.0f, 1.0f, mAttribFlashEffects.mOpacity);
    const auto* uv = reinterpret_cast<const float(*)[2]>(uvs.data());
    const uint32_t n = uint32_t(corners.size());
    const bool drawn = mFlashPalette ? Render::SimpleDraw::Draw_QuadListTexturedPalettized(n, corners.data(), uv, mFlashTexture,
                                                                                          mFlashPalette, colour, kIdentity)
                                     : Render::SimpleDraw::Draw_QuadListTextured(n, corners.data(), uv, mFlashTexture, colour, kIdentity);
    if (drawn && !mReportedDrawn) {
        OSReport("Flashes: first flashes drawn: %u\n", unsigned(mFlashList.size()));
        mReportedDrawn = true;
    }
}

}  // namespace Vyk
