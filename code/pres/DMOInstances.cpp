// The world's movable objects: the objects the arenas registered, drawn where the movable-object
// restoreable last put them, each with the planar shadow of the kind of ground it stands on.

#include <cmath>

#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/pres/MovableObjectPicks.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/splines/SplineManager.h"
#include "code/sim/Simulation.h"
#include "didarez/WorldRender.h"
#include "platform/os/OSReport.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/RenderUtil.h"
#include "vykworldpainter/LayerMan.h"

namespace Vyk {

namespace {

using namespace Render::Deferred;

// The stream of the material's first channel whose input begins with `prefix`, or null.
renderengine::Texture* ChannelStream(const didarez::tRMaterial& m, const char* prefix) {
    for (uint32_t c = 0; c < uint32_t(m.m_uiNumChannels); ++c) {
        const didarez::tRMaterial::tChannel& ch = m.m_pChannels.get()[c];
        if (!ch.HasConstants() && InputBegins(ch.m_ShaderInput.Get(), prefix))
            return static_cast<renderengine::Texture*>(ch.m_Image.m_pStream.get());
    }
    return nullptr;
}

renderengine::Texture* ThirdChannelStream(const didarez::tRMaterial& m) {
    if (uint32_t(m.m_uiNumChannels) < 3) return nullptr;
    const didarez::tRMaterial::tChannel& ch = m.m_pChannels.get()[2];
    return ch.HasConstants() ? nullptr : static_cast<renderengine::Texture*>(ch.m_Image.m_pStream.get());
}

tFloat2 ShadowRange(const Attrib::Gen::Vector2Value& v) { return {float(v.x), float(v.y)}; }

}  // namespace

Presentation::Implementation::DMOEntry* Presentation::Implementation::FindDMO(const didarez::tDMO* dmo) {
    for (DMOEntry& e : m_vDMOInstances)
        if (e.key == dmo) return &e;
    return nullptr;
}

Presentation::Implementation::DMOEntry* Presentation::Implementation::InsertDMO(const didarez::tDMO* dmo) {
    if (DMOEntry* e = FindDMO(dmo)) return e;
    for (DMOEntry& e : m_vDMOInstances)
        if (!e.key) {
            e.key = dmo;
            ++m_uiDMOInstances;
            return &e;
        }
    if (!mReportedDMOFull) OSReport("Presentation: more than %u movable objects; the rest are not drawn\n", kDMOCapacity);
    mReportedDMOFull = true;
    return nullptr;
}

void Presentation::Implementation::AddDMOInstance(const didarez::tDMO* dmo) {
    if (!dmo) return;
    DMOEntry* e = InsertDMO(dmo);
    if (!e) return;
    cGameAssetManager* assets = GetGameAssetManager();
    didarez::tInstance* instance = assets ? assets->GetRegistryObject<didarez::tInstance>(uint64_t(dmo->m_uiGuidInstance)) : nullptr;
    e->value = {instance, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}, 0};
}

void Presentation::Implementation::RemoveDMOInstance(const didarez::tDMO* dmo) {
    if (!dmo) return;
    DMOEntry* e = FindDMO(dmo);
    if (!e) return;
    *e = DMOEntry{};
    --m_uiDMOInstances;
}

bool Presentation::Implementation::TransformMoved(const float a[4][3], const float b[4][3]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(a[r][c] - b[r][c]) <= 1.0f / 65536.0f)) return true;
    return false;
}

Presentation::Implementation::RegionShadow Presentation::Implementation::RegionShadowOf(uint64_t region) const {
    using M = Attrib::Gen::rendering_misc;
    struct Kind {
        uint64_t region;
        const Attrib::Gen::Vector2Value& (M::*min)() const;
        const Attrib::Gen::Vector2Value& (M::*max)() const;
        const be<float>& (M::*height)() const;
    };
    static constexpr Kind kKinds[4] = {
        {0xd852b026096aec25ull, &M::DMORegion0ShadowMin, &M::DMORegion0ShadowMax, &M::DMORegion0ShadowHeight},
        {0x96c7c32b3a375b52ull, &M::DMORegion1ShadowMin, &M::DMORegion1ShadowMax, &M::DMORegion1ShadowHeight},
        {0x850000ea673971a4ull, &M::DMORegion2ShadowMin, &M::DMORegion2ShadowMax, &M::DMORegion2ShadowHeight},
        {0xd2ea6c6106bb36a8ull, &M::DMORegion3ShadowMin, &M::DMORegion3ShadowMax, &M::DMORegion3ShadowHeight},
    };
    for (uint32_t k = 0; k < 4; ++k)
        if (kKinds[k].region == region) {
            const M& misc = Misc();
            const Attrib::Gen::Vector4Value& sun = Lighting().SunVector();
            return {m_pDMOShadowTexture[k], {float(sun.x), float(sun.y), float(sun.z)}, ShadowRange((misc.*kKinds[k].min)()),
                    ShadowRange((misc.*kKinds[k].max)()), float((misc.*kKinds[k].height)())};
        }
    // Ground of no known kind: an even white shadow straight down.
    return {m_pWhiteTexture, {0.0f, 1000.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, 0.0f};
}

uint32_t Presentation::Implementation::RenderDMOInstance(const didarez::tInstance* instance, const float transform[4][3],
                                                         uint64_t region, bool selected, bool rollOver, bool teleportMode,
                                                         bool validTeleportPosition, bool useDefaultTexture) {
    const didarez::tRModelData* model = instance ? instance->m_pRModel.get() : nullptr;
    if (!model) return 0;
    const RegionShadow shadow = RegionShadowOf(region);
    const Attrib::Gen::rendering_lighting& light = Lighting();
    uint32_t filed = 0;
    for (uint32_t k = 0; k < uint32_t(model->m_iNumMeshes); ++k) {
        const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[k];
        const didarez::tRMeshData* mesh = part.m_pMesh.get();
        const didarez::tRMaterial* material = part.m_pMaterial.get();
        if (!mesh || !material) continue;
        renderengine::Texture* diffuse = ThirdChannelStream(*material);
        if (!diffuse) continue;
        DMOPacket* p = mDeferredMan.CreateDMOPacket();
        if (!p) {
            if (!mReportedFull) OSReport("Presentation: the packet layers are full; meshes are skipped\n");
            mReportedFull = true;
            continue;
        }
        FillMeshCommon(*p, *mesh);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) p->m_transform[r][c] = transform[r][c];
            p->m_transform[r][3] = r == 3 ? 1.0f : 0.0f;
        }
        p->mIsSelected = selected;
        p->mIsRollOver = rollOver;
        p->mIsTeleportMode = teleportMode;
        p->mIsValidTeleportPosition = validTeleportPosition;
        p->m_pDiffuseTexture = useDefaultTexture ? RenderUtil::s_pTexture : diffuse;
        renderengine::Texture* lightMap = ChannelStream(*material, "spec");
        p->m_pLightTexture = lightMap ? lightMap : m_pWhiteTexture;
        p->mSunSpecColor = TuningColour(light.SkaterSunSpecularColor());
        p->mfSunSpecularAmount = float(light.SkaterSunSpecularAmount());
        p->m_pShadowTexture = shadow.texture;
        p->SetShadowTransform(shadow.light, shadow.min, shadow.max, shadow.height);
        ++filed;
    }
    return filed;
}

uint32_t Presentation::Implementation::RenderDMOInstances() {
    if (!m_pGradientTexture || !m_pWhiteTexture) return 0;
    cGameAssetManager* assets = GetGameAssetManager();
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    // The placement mode's picks, as the objects they name.
    const MovableObjectPicks picks = GetMovableObjectPicks();
    const didarez::tDMO *selected = nullptr, *rollOver = nullptr;
    if (picks.placement && assets) {
        selected = assets->GetRegistryObject<didarez::tDMO>(picks.selected);
        rollOver = assets->GetRegistryObject<didarez::tDMO>(picks.rollOver);
    }
    const WorldPainter::LayerMan* painter = sim ? sim->GetWorldPainter() : nullptr;
    for (uint32_t i = 0; i < mMovableObjectRestoreable->GetNumObjects(); ++i) {
        const MovableObjectData data = mMovableObjectRestoreable->GetMovableObject(i);
        const didarez::tDMO* dmo = assets ? assets->GetRegistryObject<didarez::tDMO>(data.mGUID) : nullptr;
        if (!dmo) continue;
        DMOEntry* e = FindDMO(dmo);
        if (!e) {
            AddDMOInstance(dmo);
            e = FindDMO(dmo);
        }
        if (!e) continue;
        const float restored[4][3] = {{data.mTransform.xAxis.x, data.mTransform.xAxis.y, data.mTransform.xAxis.z},
                                      {data.mTransform.yAxis.x, data.mTransform.yAxis.y, data.mTransform.yAxis.z},
                                      {data.mTransform.zAxis.x, data.mTransform.zAxis.y, data.mTransform.zAxis.z},
                                      {data.mTransform.wAxis.x, data.mTransform.wAxis.y, data.mTransform.wAxis.z}};
        if (e->value.wpRegion == 0 || TransformMoved(e->value.transform, restored)) {
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) e->value.transform[r][c] = restored[r][c];
            e->value.wpRegion =
                painter ? painter->GetAttribData(WorldPainter::eMO_ObjectLayer, {restored[3][0], restored[3][2]}) : 0;
        }
    }
    const bool teleport = picks.teleport;
    uint32_t filed = 0;
    for (const DMOEntry& e : m_vDMOInstances) {
        if (!e.key) continue;
        filed += RenderDMOInstance(e.value.pInstance, e.value.transform, e.value.wpRegion, e.key == selected, e.key == rollOver,
                                   false, false, false);
        if (teleport && selected && e.key == selected) {
            float at[4][3];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) at[r][c] = e.value.transform[r][c];
            for (int c = 0; c < 3; ++c) at[3][c] = picks.teleportPosition[c];
            filed += RenderDMOInstance(e.value.pInstance, at, e.value.wpRegion, false, false, true, picks.validTeleport, false);
        }
    }
    return filed;
}

// Models bound to spline paths, placed where the spline manager put them; only those whose path
// moves its model are drawn, never with a region shadow.
uint32_t Presentation::Implementation::RenderSplinedInstances() {
    if (!m_pWhiteTexture) return 0;
    const cSplineManager* splines = dizov::SingletonHolder<cSplineManager>::Get();
    if (!splines) return 0;
    uint32_t filed = 0;
    for (const cSplineManager::cSplinedInstanceData& bound : splines->GetSplinedInstances())
        if (bound.m_Attributes.movemodel())
            filed += RenderDMOInstance(bound.m_pInstance, bound.m_mTransform, 0, false, false, false, false, false);
    return filed;
}

}  // namespace Vyk
