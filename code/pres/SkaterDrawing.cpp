// The presented skater's skinning and packets: half of its parts skinned in the first stage, the
// rest queued for the start of the second, then one skater packet per mesh.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "code/assets/SkaterAssetManager.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/SkaterPackets.h"
#include "code/pres/SkaterPresEntity.h"
#include "code/pres/skinning/SkinMesh.h"
#include "code/scene/sys/CharacterAnimSaver.h"
#include "code/scene/sys/SceneManager.h"
#include "code/sim/NISManager.h"
#include "code/sim/Simulation.h"
#include "didarez/WorldRender.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Resources.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"
#include "vykrender/RenderUtil.h"

namespace Vyk {

namespace {

Render::Vector4 Scaled(const Attrib::Gen::Vector4Value& v, float s) { return {float(v.x) * s, float(v.y) * s, float(v.z) * s, float(v.w) * s}; }
Render::Vector4 Normalised(const Attrib::Gen::Vector4Value& v) {
    const float x = float(v.x), y = float(v.y), z = float(v.z), length = std::sqrt(x * x + y * y + z * z);
    return length > 0.0f ? Render::Vector4{x / length, y / length, z / length, 0.0f} : Render::Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

}  // namespace

renderengine::Texture* SkaterMaterialChannel(const didarez::tRMaterial& m, const char* prefix) {
    for (uint32_t c = 0; c < uint32_t(m.m_uiNumChannels); ++c) {
        const didarez::tRMaterial::tChannel& ch = m.m_pChannels.get()[c];
        if (!ch.HasConstants() && InputBegins(ch.m_ShaderInput.Get(), prefix))
            return static_cast<renderengine::Texture*>(ch.m_Image.m_pStream.get());
    }
    return nullptr;
}

bool SkaterMaterialHasChannel(const didarez::tRMaterial& m, const char* prefix) {
    for (uint32_t c = 0; c < uint32_t(m.m_uiNumChannels); ++c)
        if (InputBegins(m.m_pChannels.get()[c].m_ShaderInput.Get(), prefix)) return true;
    return false;
}

void FillSkaterLighting(Render::Deferred::SkaterPacket& packet, const Attrib::Gen::rendering_lighting& light) {
    packet.m_vSunPosition = {float(light.SunVector().x), float(light.SunVector().y), float(light.SunVector().z), 1.0f};
    packet.m_vSunColor = TuningColour(light.SkaterSunColor());
    packet.m_vSunSpecularColor = TuningColour(light.SkaterSunSpecularColor());
    packet.m_fSunSpecularAmount = float(light.SkaterSunSpecularAmount());
    packet.m_fSunSpecularPower = float(light.SkaterSunSpecularPower());
    packet.m_vFloorColor = Scaled(light.SkaterFloorColor(), float(light.SkaterFloorAmount()));
    packet.m_vSkyColor = Scaled(light.SkaterSkyColor(), float(light.SkaterSkyAmount()));
    packet.m_vRimPosition = Normalised(light.SkaterRimPosition());
    packet.m_vRimColor = TuningColour(light.SkaterRimColor());
}

void FillSkinnedCommon(Render::Deferred::CommonPacketComponent& packet, renderengine::VertexBuffer* vb,
                       const didarez::tRMeshData& mesh) {
    packet.m_pVB = vb;
    packet.m_pIB = static_cast<renderengine::IndexBuffer*>(mesh.m_pIndexBuffer.get());
    packet.m_bIsIndexed = true;
    packet.m_DrawParams.m_pDrawIndexedParameters = reinterpret_cast<renderengine::DrawIndexedParameters*>(mesh.m_DrawParams.get());
    packet.m_pVertexDescriptor = RenderUtil::s_SkinVertexDescriptor;
}

Character::CharacterEntity* Presentation::Implementation::DrawableSkater() {
    cSkaterAssetManager* skaters = dizov::SingletonHolder<cSkaterAssetManager>::Get();
    CharacterAssetManager* characters = dizov::SingletonHolder<CharacterAssetManager>::Get();
    if (!skaters || !characters) return nullptr;
    // A swapped skater (a scene character, or the player's skater back after it) is asked for by
    // the recreate flag: the model is built again from the new recipe and drawing resumes. The
    // old entity goes even when the recipe comes back at the same address.
    if (skaters->MustRecreateSkater()) {
        if (m_RenderedSkater == mSkaterEntity) m_RenderedSkater = nullptr;
        delete mSkaterEntity;
        mSkaterEntity = nullptr;
        mSkaterRecipe = nullptr;
        const assman::cAssetID id = skaters->GetSkaterAssetID();
        const char* name = characters->EntityExists(id) ? characters->GetSchemaName(id) : nullptr;
        OSReport("Presentation: skater model recreated from %s\n", name ? name : "no recipe (nothing is drawn)");
        skaters->ResumeSkaterRendering();
    }
    if (!skaters->IsLoaded() || skaters->IsSkaterRenderingStopped()) return nullptr;
    // Without its pose (databases or bones missing, reported at set-up) there is no skater. In a
    // character cutscene the pose is the scene character's, whatever the recording holds.
    const bool cutscene = SkaterRestoreable::GetCutsceneCharacters() != nullptr;
    if (!mSkaterRestoreable->CanPose() ||
        (!cutscene && (!mSkaterRestoreable->HasRestored() || mSkaterRestoreable->GetIndexFromPlayerIndex(0) != 0)))
        return nullptr;
    Character::CharacterEntity* recipe = characters->GetRecipe(skaters->GetSkaterAssetID());
    if (!recipe || recipe->GetNumParts(0) == 0 || !recipe->GetTInstances(0)) return nullptr;
    if (!mSkaterEntity || mSkaterRecipe != recipe) {
        if (m_RenderedSkater == mSkaterEntity) m_RenderedSkater = nullptr;
        delete mSkaterEntity;
        mSkaterEntity = new SkaterPresEntity(recipe->GetTInstances(0), recipe->GetNumParts(0),
                                             mSkaterRestoreable->GetHierarchy());
        mSkaterRecipe = recipe;
        const PresentationEntity::Vec4 &lo = mSkaterEntity->GetBoundsMin(), &hi = mSkaterEntity->GetBoundsMax();
        OSReport("Presentation: skater entity for %u parts, LOD 0 bounds (%.2f %.2f %.2f)-(%.2f %.2f %.2f), radius %.2f\n",
                 recipe->GetNumParts(0), double(lo.x), double(lo.y), double(lo.z), double(hi.x), double(hi.y), double(hi.z),
                 double(mSkaterEntity->GetBoundingRadius()));
    }
    return mSkaterEntity->IsValid() ? recipe : nullptr;
}

// The skinning matrices: each bone's inverse bind pose, then its restored global matrix; the
// first is the hips relative to the root, as restored. A scene character's animation has already
// multiplied by its model's inverse bind pose when it had one: its matrices are taken as they are.
const Render::Skinning::Affine* Presentation::Implementation::SkaterBones(uint32_t& count) {
    const std::span<const Render::Skinning::Affine> global = mSkaterRestoreable->GetSkaterBoneBuffer(0);
    const std::vector<Render::Skinning::Affine>& ibp = mSkaterEntity->GetInvBindPoses();
    bool skinning = false;
    const Scene::SceneCharacterManager* characters = SkaterRestoreable::GetCutsceneCharacters();
    if (characters) characters->GetSkaterBoneBuffer(0, nullptr, &skinning);
    const int32_t kind = !characters ? 0 : skinning ? 2 : 1;
    if (kind != mSkaterBonesKind && kind)
        OSReport("Presentation: the scene character's %u bones %s\n", unsigned(global.size()),
                 skinning ? "carry its model's inverse bind pose: drawn as they are" : "are global: the skater's inverse bind pose applies");
    mSkaterBonesKind = kind;
    count = uint32_t(std::min({global.size(), ibp.size(), size_t(kSkaterBones)}));
    for (uint32_t b = 0; b < count; ++b) mSkaterBones[b] = skinning ? global[b] : b ? ibp[b] * global[b] : global[0];
    return mSkaterBones;
}

void Presentation::Implementation::SkinSkaterInstance() {
    Character::CharacterEntity* recipe = DrawableSkater();
    if (!recipe) return;
    // A recording of the skater's animation takes each restored pose as it is drawn.
    const Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get();
    if (Scene::CharacterAnimSaver* saver = scenes ? scenes->Saver() : nullptr; saver && saver->IsSaving()) {
        const std::span<const SkaterRestoreable::Affine> pose = mSkaterRestoreable->GetSkaterBoneBuffer(0);
        saver->SaveFrameBegin();
        saver->SavePoseBuffer(mSkaterRestoreable->GetSkaterRoot(0), pose.data(), uint32_t(pose.size()));
        saver->SaveFrameEnd();
    }
    mSkaterEntity->SwapSkinningBuffers();
    uint32_t boneCount = 0;
    const Render::Skinning::Affine* bones = SkaterBones(boneCount);
    const uint32_t parts = recipe->GetNumParts(0);
    didarez::tInstance** instances = recipe->GetTInstances(0);
    for (uint32_t p = 0; p < parts; ++p) {
        const didarez::tRModelData* model = instances[p] ? instances[p]->m_pRModel.get() : nullptr;
        if (!model) continue;
        for (uint32_t m = 0; m < uint32_t(model->m_iNumMeshes); ++m) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            // Past the queue's room the rest is skinned at once.
            if (SkinsInFirstStage(p, parts, m_uiDeferSkinInstances)) {
                const std::vector<uint32_t>& remap = mSkaterEntity->GetBoneRemap(p);
                Render::Skinning::SkinMesh(mesh, mSkaterEntity, bones, boneCount, remap.data(), uint32_t(remap.size()),
                                           mSkaterRestoreable->GetSkaterRoot(0), uint16_t(p), uint16_t(m));
            } else {
                m_vDeferSkinInstances[m_uiDeferSkinInstances++] = {mesh, p, m};
            }
        }
    }
    m_RenderedSkater = mSkaterEntity;
}

void Presentation::Implementation::SkinDeferredSkaterParts() {
    if (m_uiDeferSkinInstances && DrawableSkater()) {
        uint32_t boneCount = 0;
        const Render::Skinning::Affine* bones = SkaterBones(boneCount);
        for (uint32_t i = 0; i < m_uiDeferSkinInstances; ++i) {
            const DeferredSkaterPartSkinning& d = m_vDeferSkinInstances[i];
            const std::vector<uint32_t>& remap = mSkaterEntity->GetBoneRemap(d.m_i);
            Render::Skinning::SkinMesh(d.m_pMesh, mSkaterEntity, bones, boneCount, remap.data(), uint32_t(remap.size()),
                                       mSkaterRestoreable->GetSkaterRoot(0), uint16_t(d.m_i), uint16_t(d.m_j));
        }
    }
    m_uiDeferSkinInstances = 0;
}

float Presentation::Implementation::CutsceneOrRestoredAlpha(bool inCutscene, float cutsceneAlpha, uint32_t restored) {
    if (!inCutscene) return float(restored & 0xFF);
    // A script may give any number: what is not one, or lies past the integers, draws nothing.
    if (!std::isfinite(cutsceneAlpha) || cutsceneAlpha <= -2147483648.0f || cutsceneAlpha >= 2147483648.0f) return 0.0f;
    return std::trunc(cutsceneAlpha);
}

float Presentation::Implementation::SkaterAlphaNow() const {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const NISManager* nis = sim ? sim->GetNISManager() : nullptr;
    return CutsceneOrRestoredAlpha(nis && nis->IsInNIS(), nis ? nis->GetSkaterAlpha() : 255.0f,
                                   mSkaterRestoreable->GetInterpolatedData(0).opacity);
}

uint32_t Presentation::Implementation::RenderSkaterInstance() {
    using namespace Render::Deferred;
    Character::CharacterEntity* recipe = DrawableSkater();
    if (!recipe) return 0;
    const SkaterRestoreable::DataPostBlend& data = mSkaterRestoreable->GetInterpolatedData(0);
    mSkaterEntity->UpdateShadowScale(data.mHipsInShadow);
    // A scene character is lit about its own model.
    const bool cutscene = SkaterRestoreable::GetCutsceneCharacters() != nullptr;
    const uint8_t opacity = uint8_t(uint32_t(int32_t(SkaterAlphaNow())) & 0xFF);
    if (!opacity) return 0;
    const SkaterRestoreable::Vec3 hips = cutscene ? mSkaterRestoreable->GetSkaterRoot(0).wAxis : mSkaterRestoreable->GetHipsPos(0);
    const Attrib::Gen::rendering_lighting& light = Lighting();
    const float shadowOnSkater = float(light.SkaterShadowOnSkater());
    uint32_t filed = 0;
    didarez::tInstance** instances = recipe->GetTInstances(0);
    for (uint32_t p = 0; p < recipe->GetNumParts(0); ++p) {
        const didarez::tRModelData* model = instances[p] ? instances[p]->m_pRModel.get() : nullptr;
        if (!model) continue;
        for (uint32_t m = 0; m < uint32_t(model->m_iNumMeshes); ++m) {
            const didarez::tRMeshData* mesh = model->m_pMeshTable.get()[m].m_pMesh.get();
            const didarez::tRMaterial* material = model->m_pMeshTable.get()[m].m_pMaterial.get();
            if (!mesh || !material || !SkaterMaterialHasChannel(*material, "diff") || !SkaterMaterialHasChannel(*material, "spec")) continue;
            renderengine::VertexBuffer *vb = nullptr, *uv = nullptr;
            if (!SkinnedSources(p, m, mesh, vb, uv)) continue;
            SkaterPacket* packet = mDeferredMan.CreateSkaterPacket();
            if (!packet) return filed;
            std::memset(static_cast<void*>(packet), 0, sizeof *packet);
            FillSkinnedCommon(*packet, vb, *mesh);
            packet->m_pUVBuffer = uv;
            packet->m_pDiffuseTexture = SkaterMaterialChannel(*material, "diff");
            packet->m_pSpecularTexture = SkaterMaterialChannel(*material, "spec");
            packet->m_eCameraIndex = Render::CAMERAIDX_GAMEVIEWPORT1;
            packet->m_bForceZWrite = false;
            packet->m_fSkaterOpacity = opacity;
            packet->m_fShadowScale = shadowOnSkater + mSkaterEntity->GetShadowScale() * (1.0f - shadowOnSkater);
            packet->m_vSkaterPosition[0] = hips.x, packet->m_vSkaterPosition[1] = hips.y, packet->m_vSkaterPosition[2] = hips.z;
            FillSkaterLighting(*packet, light);
            ++filed;
        }
    }
    return filed;
}

bool Presentation::Implementation::SkinnedSources(uint32_t part, uint32_t mesh, const didarez::tRMeshData* data,
                                                  renderengine::VertexBuffer*& vb, renderengine::VertexBuffer*& uv) const {
    const auto* helper = data ? static_cast<const renderengine::MeshHelper*>(data->m_pMeshHelper.get()) : nullptr;
    vb = mSkaterEntity ? mSkaterEntity->GetReadBuffer(part, mesh) : nullptr;
    if (!vb || !helper || !data->m_pIndexBuffer.get() || !uint32_t(data->m_bIsIndexed)) return false;
    uv = const_cast<renderengine::VertexBuffer*>(helper->GetParameters().vertexBuffers[1]);
    return true;
}

void Presentation::Implementation::FinalizeSkaters() {
    if (m_RenderedSkater) m_RenderedSkater->FinalizeSkinningBuffers();
    m_RenderedSkater = nullptr;
}

}  // namespace Vyk
