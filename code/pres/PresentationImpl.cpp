#include "platform/vi/VI.h"
#include "code/pres/PresentationImpl.h"
#include "code/pres/SkaterPresEntity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "assman/AssetRequestCallback.h"
#include "code/assets/GameAssetManager.h"
#include "code/assets/SkaterAssetManager.h"
#include "code/audio/AudioSystem.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/pres/PVSCullingSystem.h"
#include "code/pres/PresentationSingletons.h"
#include "code/screenshot/ScreenshotManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/main/VykAppMan.h"
#include "code/scene/sys/SceneManager.h"
#include "code/sim/Simulation.h"
#include "dataman/DataMan.h"
#include "ZadivoFormat/DataFormat.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykrender/Culling.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/TextureMan.h"
#include "platform/os/OSReport.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "ztcore/ZtHash.h"

namespace Vyk {

namespace {

using namespace Render::Deferred;

constexpr uint32_t kPresentationRestoreableID = 1;
constexpr uint32_t kCameraRestoreableID = 2;
constexpr uint32_t kSkaterRestoreableID = 3;
constexpr uint32_t kAudioRestoreableID = 4;
constexpr uint32_t kMovableObjectRestoreableID = 5;

// Technique names and the tags the renderer picks the packet kind by.
struct TechniqueTag {
    const char* name;
    char tag[4];
};
constexpr TechniqueTag kTechniqueTags[] = {
    {"invalid", {'i', 'n', 'v', 'a'}},       {"dif_bld", {'d', 'b', 'l', 'd'}},
    {"dif_spc_lm_bld", {'d', 's', 'l', 'b'}}, {"dif_lm", {'d', 'i', 'l', 'm'}},
    {"dif_spc_lm", {'d', 's', 'l', 'm'}},     {"dif", {'d', 'i', 'f', 'f'}},
    {"dif_lm_bld", {'d', 'l', 'b', 'l'}},     {"dif_dtl_spc_lm", {'d', 'd', 's', 'l'}},
    {"skybox", {'s', 'b', 'o', 'x'}},         {"skybox_bld", {'s', 'b', 'b', 'l'}},
    {"dif_at", {'d', 'i', 'a', 't'}},         {"dif_at_lm", {'d', 'a', 'l', 'm'}},
    {"dif_at_spc_lm", {'d', 'a', 's', 'l'}},  {"dif_env_lm", {'d', 'e', 'l', 'm'}},
    {"dif_env_lm_bld", {'d', 'e', 'l', 'b'}}, {"dmo_region", {'d', 'm', 'o', 'r'}},
    {"jumbotron", {'j', 'u', 'm', 'b'}},      {"waterfx", {'w', 'a', 'f', 'x'}},
    {"waterfx_lm", {'w', 'f', 'l', 'm'}},
};

}  // namespace

// The game camera's view times the transpose of its projection: the row-vector view-projection.
void Presentation::Implementation::GameViewProjection(float vp[16]) {
    const Render::ViewCamera& cam = Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += cam.mV[i][k] * cam.mTP[k][j];
            vp[4 * i + j] = sum;
        }
}

Presentation::Implementation::Implementation(DataSystem::DataMan* dataMan, Zadivo::PlaybackDataManager* playback,
                                             float period, ::Events::Queues::ThreadSafeSinglePortBroadcaster* pres,
                                             ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim,
                                             ExternalDebugDraw* debugDraw)
    : mDataMan(dataMan), mPlaybackDataMan(playback), mNormalSimulationUpdateRate(period), mSimulationUpdateRate(period),
      mSimBroadcaster(sim), mPresBroadcaster(pres), mAssetRefCounter(std::make_unique<assman::cAssetRefCounter<4096, 2048>>()),
      mExternalDebugDraw(debugDraw) {
    m_vInstances.reserve(kInstanceCapacity);
    mPresRestoreable = new PresentationRestoreable;
    mAudioRestoreable = new AudioRestoreable;
    mCameraRestoreable = new CameraRestoreable;
    mSkaterRestoreable = new SkaterRestoreable;
    mMovableObjectRestoreable = new MovableObjectRestoreable(pres);
    mSkaterRestoreable->Init();
    if (mDataMan) {
        mDataMan->RegisterIRestoreable(kPresentationRestoreableID, mPresRestoreable);
        mDataMan->RegisterIRestoreable(kAudioRestoreableID, mAudioRestoreable);
        mDataMan->RegisterIRestoreable(kCameraRestoreableID, mCameraRestoreable);
        mDataMan->RegisterIRestoreable(kSkaterRestoreableID, mSkaterRestoreable);
        mDataMan->RegisterIRestoreable(kMovableObjectRestoreableID, mMovableObjectRestoreable);
    }
    if (pres) {
        using I = Implementation;
        int h = 0;
        mHandles[h++] = pres->AddHandler<cMsgAssetPresRegArena, I, I>(this, &I::ReceiveRegArenaMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgAssetPresDRegArena, I, I>(this, &I::ReceiveDRegArenaMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgAssetPresCollection, I, I>(this, &I::ReceiveCollectionMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgAssetPresCallback, I, I>(this, &I::ReceiveCallbackMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgPresentationTransitionStart, I, I>(this, &I::ReceiveTransitionStartMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgPresentationTransitionComplete, I, I>(this, &I::ReceiveTransitionCompleteMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgStartEndgameFadeMsg, I, I>(this, &I::ReceiveEndgameFadeMsg, 0);
        mHandles[h++] = pres->AddHandler<cMsgOutOfBoundsEffect, I, I>(this, &I::ReceiveOutOfBounds, 0);
        mHandles[h++] = pres->AddHandler<cMsgOutOfBoundsEffectOver, I, I>(this, &I::ReceiveOutOfBoundsOver, 0);
        mHandles[h++] = pres->AddHandler<cMsgNISEnterReplay, I, I>(this, &I::ReceiveNISEnterReplay, 0);
        mHandles[h++] = pres->AddHandler<cMsgTriggerPhotoFX, I, I>(this, &I::ReceiveTriggerPhotoFX, 0);
        mHandles[h++] = pres->AddHandler<cMsgNISPhotoSelect, I, I>(this, &I::ReceiveNISPhotoSelect, 0);
        if (Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem())
            mHandles[h++] = challenges->EventBroadcaster.AddHandler<cMsgFreezeFrameDetected, I, I>(
                this, &I::ReceiveFreezeFrameDetected, 0);
    }
    m_PVSCullingSystem = new (dizov::kMemCategory_Render, "PVSCullingSystem", 0) PVSCullingSystem(BE::GameBackEnd::sGameInfo.gameLevel);
    mTimeController.reset(CreateRealTimeController());
    InitAttribulatorKeys();
}

Presentation::Implementation::~Implementation() {
    if (mDataMan) {
        mDataMan->DeregisterIRestoreable(kPresentationRestoreableID);
        mDataMan->DeregisterIRestoreable(kCameraRestoreableID);
        mDataMan->DeregisterIRestoreable(kSkaterRestoreableID);
        mDataMan->DeregisterIRestoreable(kAudioRestoreableID);
        mDataMan->DeregisterIRestoreable(kMovableObjectRestoreableID);
    }
    delete mPresRestoreable;
    delete mCameraRestoreable;
    delete mSkaterRestoreable;
    delete mAudioRestoreable;
    delete mMovableObjectRestoreable;
    dizov::Delete(m_PVSCullingSystem);
    m_PVSCullingSystem = nullptr;
    delete mSkaterEntity;
    if (m_pPhotoTexture) {
        m_pPhotoTexture->Release();
        renderengine::FreeRenderResource(m_PhotoTextureResource);
        m_pPhotoTexture = nullptr;
    }
    if (mFocused) mDeferredMan.UnInit();
    for (HHANDLER& h : mHandles) {
        if (h) Postrel::Handler::Destroy(h);
        h = nullptr;
    }
}

DataSystem::ITimeController* Presentation::Implementation::CreateRealTimeController() const {
    return new DataSystem::RealTimeController(mDataMan, mSimulationUpdateRate, mPresRestoreable);
}

void Presentation::Implementation::GainFocus() {
    if (mFocused || !Render::GfxMan) return;
    mDeferredMan.Init();
    mDeferredMan.SetSkaterDoneRenderingCallback(&OnSkaterRenderingDone);
    mDeferredMan.SetParticleRenderCallback(&OnParticleRender);
    mDeferredMan.SetSpritesRenderCallback(&OnSpritesRender);
    mFocused = true;
}

void Presentation::Implementation::OnSkaterRenderingDone() {
    Presentation* pres = dizov::SingletonHolder<Presentation>::Get();
    if (Implementation* impl = pres ? pres->GetImplementation() : nullptr) impl->FinalizeSkaters();
}

void Presentation::Implementation::OnParticleRender() {
    renderengine::Device::SetState(RenderUtil::s_pSamplerState, 0);
    GXSetCullMode(GX_CULL_NONE);
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_GAMEVIEWPORT1);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    if (ParticlePresentation* particles = dizov::SingletonHolder<ParticlePresentation>::Get()) particles->Draw();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    if (FlashPresentation* flashes = dizov::SingletonHolder<FlashPresentation>::Get()) flashes->Draw();
    GXSetBlendMode(GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_SET);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXSetCullMode(GX_CULL_FRONT);  // the renderer's default
}

void Presentation::Implementation::OnSpritesRender() {
    renderengine::Device::SetState(RenderUtil::s_pSamplerState, 0);
    float cameraToWorld[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (Render::GfxMan) {
        Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_GAMEVIEWPORT1);
        CameraToWorldOfView(Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1].mV, cameraToWorld);
    }
    GXSetCullMode(GX_CULL_NONE);
    GXSetAlphaCompare(GX_GEQUAL, 100, GX_AOP_AND, GX_ALWAYS, 0);
    if (cSpriteManager* sprites = dizov::SingletonHolder<cSpriteManager>::Get()) sprites->RenderSprites(cameraToWorld);
    GXSetCullMode(GX_CULL_FRONT);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    if (Render::GfxMan) Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_GAMEVIEWPORT1);
}

// ---- registration ----

void Presentation::Implementation::ReceiveRegArenaMsg(const cMsgAssetPresRegArena& m) {
    if (!mAssetRefCounter->AddAsset(m.fArenaID)) return;
    cGameAssetManager* assets = GetGameAssetManager();
    RegArena(m.fArenaID, assets ? assets->GetRegistryObject<cArena>(m.fArenaID) : nullptr);
}

void Presentation::Implementation::ReceiveDRegArenaMsg(const cMsgAssetPresDRegArena& m) {
    // An arena never counted here has nothing to withdraw.
    if (!mAssetRefCounter->RemAsset(m.fArenaID)) return;
    cGameAssetManager* assets = GetGameAssetManager();
    DRegArena(m.fArenaID, assets ? assets->GetRegistryObject<cArena>(m.fArenaID) : nullptr);
}

void Presentation::Implementation::ReceiveCollectionMsg(const cMsgAssetPresCollection& m) {
    cGameAssetManager* assets = GetGameAssetManager();
    cCollection* collection = assets ? assets->GetRegistryObject<cCollection>(m.fHighID) : nullptr;
    if (m.fHighState == 1 || m.fHighState == 0) {
        if (collection)
            for (assman::cAsset* a : *collection) {
                if (!a) continue;
                if (m.fHighState == 1 && mAssetRefCounter->AddAsset(a->mAssetID))
                    RegArena(a->mAssetID, assets->GetRegistryObject<cArena>(a->mAssetID));
                if (m.fHighState == 0 && mAssetRefCounter->RemAsset(a->mAssetID))
                    DRegArena(a->mAssetID, assets->GetRegistryObject<cArena>(a->mAssetID));
            }
        // The acknowledgement names the other direction, as the level loader expects it.
        if (mPresBroadcaster) {
            if (m.fHighState == 1) {
                cMsgAssetPresDRegCollection own(m.fHighID);
                mPresBroadcaster->Post(own);
            } else {
                cMsgAssetPresRegCollection own(m.fHighID);
                mPresBroadcaster->Post(own);
            }
        }
    }
    if (m.fHighCallback && mPresBroadcaster) {
        cMsgAssetPresCallback done(m.fHighID, m.fHighCallback);
        mPresBroadcaster->Post(done);
    }
}

void Presentation::Implementation::ReceiveCallbackMsg(const cMsgAssetPresCallback& m) {
    if (m.fCallback) m.fCallback->OnComplete(m.fAssetID);
}

void Presentation::Implementation::RegArena(assman::cAssetID, void* list) {
    auto* arena = static_cast<cArena*>(list);
    if (!arena) return;
    cSplineManager* splines = dizov::SingletonHolder<cSplineManager>::Get();
    FlashPresentation* flashes = dizov::SingletonHolder<FlashPresentation>::Get();
    for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance)) {
        auto* instance = static_cast<didarez::tInstance*>(it.Asset()->mAssetData);
        if (FlashPresentation::IsFlashZone(instance)) {
            if (flashes && flashes->AddFlashZone(instance)) ++mFlashZones;
        } else if (splines && cSplineManager::IsTypedSplineInstance(instance))
            splines->AddInstance(instance);
        else
            AddInstance(instance);
    }
    if (mFlashZones && !mReportedFlashZones) {
        OSReport("Presentation: %u flash zones registered\n", mFlashZones);
        mReportedFlashZones = true;
    }
    for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO)) {
        const auto* dmo = static_cast<const didarez::tDMO*>(it.Asset()->mAssetData);
        if (dmo && uint64_t(dmo->m_uiGuidInstance) != uint64_t(assman::kInvalidAssetID)) AddDMOInstance(dmo);
    }
    if (const TextureMan* textures = dizov::SingletonHolder<TextureMan>::Get())
        for (auto it = arena->Begin(kAssetType_Material); it.Asset(); it.Next(kAssetType_Material))
            textures->AddMaterial(static_cast<didarez::tRMaterialData*>(it.Asset()->mAssetData));
    for (auto it = arena->Begin(kAssetType_Ribbon); it.Asset(); it.Next(kAssetType_Ribbon))
        RegisterVIModel(it.Asset()->mAssetID, static_cast<const didarez::tInstance*>(it.Asset()->mAssetData));
    if (splines)
        for (auto it = arena->Begin(kAssetType_TypedSplineList); it.Asset(); it.Next(kAssetType_TypedSplineList)) {
            auto* list = static_cast<didarez::tTypedSplineData*>(it.Asset()->mAssetData);
            if (list && uint32_t(list->m_TypeID) == uint32_t(didarez::kAssetType_Spline_Path)) splines->AddSpline(list);
        }
}

void Presentation::Implementation::DRegArena(assman::cAssetID, void* list) {
    auto* arena = static_cast<cArena*>(list);
    if (!arena) return;
    cSplineManager* splines = dizov::SingletonHolder<cSplineManager>::Get();
    FlashPresentation* flashes = dizov::SingletonHolder<FlashPresentation>::Get();
    for (auto it = arena->Begin(kAssetType_EnviroInstance); it.Asset(); it.Next(kAssetType_EnviroInstance)) {
        auto* instance = static_cast<didarez::tInstance*>(it.Asset()->mAssetData);
        if (FlashPresentation::IsFlashZone(instance)) {
            if (flashes) flashes->RemoveFlashZone(instance);
        } else if (splines && cSplineManager::IsTypedSplineInstance(instance))
            splines->RemoveInstance(instance);
        else
            RemoveInstance(instance);
    }
    for (auto it = arena->Begin(kAssetType_DMO); it.Asset(); it.Next(kAssetType_DMO)) {
        const auto* dmo = static_cast<const didarez::tDMO*>(it.Asset()->mAssetData);
        if (dmo && uint64_t(dmo->m_uiGuidInstance) != uint64_t(assman::kInvalidAssetID)) RemoveDMOInstance(dmo);
    }
    if (const TextureMan* textures = dizov::SingletonHolder<TextureMan>::Get())
        for (auto it = arena->Begin(kAssetType_Material); it.Asset(); it.Next(kAssetType_Material))
            textures->RemMaterial(static_cast<didarez::tRMaterialData*>(it.Asset()->mAssetData));
    for (auto it = arena->Begin(kAssetType_Ribbon); it.Asset(); it.Next(kAssetType_Ribbon))
        ForgetVIModel(static_cast<const didarez::tInstance*>(it.Asset()->mAssetData));
    if (splines)
        for (auto it = arena->Begin(kAssetType_TypedSplineList); it.Asset(); it.Next(kAssetType_TypedSplineList))
            splines->RemoveSpline(static_cast<didarez::tTypedSplineData*>(it.Asset()->mAssetData));
}

// ---- world instances ----

void Presentation::Implementation::TagTechniques(didarez::tRModelData* model) {
    if (!model) return;
    for (uint32_t k = 0; k < uint32_t(model->m_iNumMeshes); ++k) {
        didarez::tRMaterial* material = model->m_pMeshTable.get()[k].m_pMaterial.get();
        if (!material || uint32_t(material->m_uiNumChannels) < 2) continue;
        didarez::tRMaterial::tChannel& technique = material->m_pChannels.get()[1];
        if (technique.HasConstants()) continue;
        char* name = const_cast<char*>(technique.m_Image.m_StreamName.Get());
        if (!name) continue;
        for (const TechniqueTag& t : kTechniqueTags)
            if (!std::strcmp(name, t.name)) {
                std::memcpy(name, t.tag, 4);
                break;
            }
    }
}

void Presentation::Implementation::AddInstance(didarez::tInstance* instance) {
    if (!instance) return;
    TagTechniques(instance->m_pRModel.get());
    m_vInstances.push_back(instance);
    ++m_uiInstances;
}

void Presentation::Implementation::RemoveInstance(didarez::tInstance* instance) {
    // Whatever AddInstance listed goes, with or without a model.
    if (!instance) return;
    for (auto it = m_vInstances.begin(); it != m_vInstances.end(); ++it)
        if (*it == instance) {
            m_vInstances.erase(it);
            --m_uiInstances;
            return;
        }
}

bool Presentation::Implementation::NearHips(const didarez::tAABB& b, const SkaterRestoreable::Vec3& hips) {
    const float lo[3] = {b.m_Min.x, b.m_Min.y, b.m_Min.z}, hi[3] = {b.m_Max.x, b.m_Max.y, b.m_Max.z};
    const float p[3] = {hips.x, hips.y, hips.z};
    float half = 0, far = 0;
    for (int k = 0; k < 3; ++k) {
        const float c = 0.5f * (lo[k] + hi[k]), e = 0.5f * (hi[k] - lo[k]);
        half += e * e;
        far += (p[k] - c) * (p[k] - c);
    }
    const float reach = std::sqrt(half) + 2.5f;
    return far <= reach * reach;
}

int32_t Presentation::Implementation::SortKey(const didarez::tAABB& b, const float vp[16]) {
    const float c[4] = {0.5f * (float(b.m_Min.x) + float(b.m_Max.x)), 0.5f * (float(b.m_Min.y) + float(b.m_Max.y)),
                        0.5f * (float(b.m_Min.z) + float(b.m_Max.z)), 1};
    float z = 0, w = 0;
    for (int k = 0; k < 4; ++k) z += c[k] * vp[4 * k + 2], w += c[k] * vp[4 * k + 3];
    // Depth outside [-1, 1] (or not a number) would overflow the key: clamp it.
    float d = w != 0.0f ? z / w : 0.0f;
    if (!(d >= -1.0f)) d = -1.0f;
    if (d > 1.0f) d = 1.0f;
    return int32_t(uint32_t(int64_t(double(d) * -2147483648.0)));
}

void Presentation::Implementation::FillMeshCommon(CommonPacketComponent& packet, const didarez::tRMeshData& mesh) {
    packet.m_pVB = static_cast<renderengine::VertexBuffer*>(mesh.m_pVertexBuffer.get());
    packet.m_pIB = static_cast<renderengine::IndexBuffer*>(mesh.m_pIndexBuffer.get());
    packet.m_pVertexDescriptor = static_cast<renderengine::VertexDescriptor*>(mesh.m_pVertexDescriptor.get());
    packet.m_bIsIndexed = uint32_t(mesh.m_bIsIndexed) != 0;
    packet.m_DrawParams.m_pDrawParameters = reinterpret_cast<renderengine::DrawParameters*>(mesh.m_DrawParams.get());
}

uint32_t Presentation::Implementation::RenderEnvironmentInstances() {
    mPacketsFiled = 0;
    mPVSCulled = 0;
    if (!m_pShadowMaskTexture || !Render::GfxMan) return 0;
    if (m_PVSCullingSystem) m_PVSCullingSystem->Update();
    float vp[16];
    GameViewProjection(vp);
    for (didarez::tInstance* inst : m_vInstances) {
        const didarez::tRModelData* model = inst->m_pRModel.get();
        if (!model) continue;
        for (uint32_t k = 0; k < uint32_t(model->m_iNumMeshes); ++k) {
            const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[k];
            const didarez::tRMeshData* mesh = part.m_pMesh.get();
            const didarez::tRMaterial* material = part.m_pMaterial.get();
            if (!mesh || !material) continue;
            const didarez::tAABB& b = mesh->m_BBox;
            const float box[8] = {b.m_Min.x, b.m_Min.y, b.m_Min.z, 0, b.m_Max.x, b.m_Max.y, b.m_Max.z, 0};
            uint32_t inside = 0;
            if (!RenderUtil::FastFrustumCulling(box, vp, &inside)) continue;
            if (m_PVSCullingSystem && m_PVSCullingSystem->CullBoundingBox(b)) {
                ++mPVSCulled;
                continue;
            }
            CommonPacketComponent* common = nullptr;
            DiffusePacketComponent* diffuse = nullptr;
            LightMapPacketComponent* lightMap = nullptr;
            SpecularPacketComponent* specular = nullptr;
            SortingPacketComponent* sorting = nullptr;
            ReflectionPacketComponent* reflection = nullptr;
            DetailPacketComponent* detail = nullptr;
            ShadowPacketComponent* shadow = nullptr;
            mDeferredMan.CreatePacketComponents(material->Name(), common, diffuse, lightMap, specular, sorting, reflection,
                                                detail, shadow);
            if (!common) {
                if (!mReportedFull) OSReport("Presentation: the packet layers are full; meshes are skipped\n");
                mReportedFull = true;
                continue;
            }
            FillMeshCommon(*common, *mesh);
            bool receives = false;
            for (uint32_t c = 0; c < uint32_t(material->m_uiNumChannels); ++c) {
                const didarez::tRMaterial::tChannel& ch = material->m_pChannels.get()[c];
                const char* input = ch.m_ShaderInput.Get();
                auto* texture = ch.HasConstants() ? nullptr : static_cast<renderengine::Texture*>(ch.m_Image.m_pStream.get());
                if (ch.HasConstants()) {
                    const float value = float(ch.m_ShaderConstants.w);
                    if (InputBegins(input, "Rece")) receives = value != 0.0f;
                    else if (InputBegins(input, "Spec") && specular) specular->m_SpecPower = value;
                    else if (InputBegins(input, "Deta") && detail) detail->m_DetailTiling = value;
                    continue;
                }
                if (!texture) continue;
                if (InputBegins(input, "diff") && diffuse) diffuse->m_pDiffuseTexture = texture;
                else if (InputBegins(input, "ligh") && lightMap) {
                    lightMap->m_uiIllumChannel = uint16_t(ch.m_uiImageChannel);
                    lightMap->m_pLightMapTexture = texture;
                } else if (InputBegins(input, "spec") && specular) specular->m_pLightTexture = texture;
                else if (InputBegins(input, "deta") && detail) detail->m_pDetailTexture = texture;
                else if (InputBegins(input, "refl") && reflection) reflection->m_pReflectionMaskTexture = texture;
                else if (InputBegins(input, "envm") && reflection) reflection->m_pReflectionTexture = texture;
            }
            if (sorting) sorting->m_key = SortKey(b, vp);
            if (shadow)
                shadow->m_bIsShadowReceiver = receives && mSkaterRestoreable->GetLocalPlayerIndex() >= 0 &&
                                              NearHips(b, mSkaterRestoreable->GetHipsPos(0));
            ++mPacketsFiled;
        }
    }
    return mPacketsFiled;
}

// ---- the stages ----

void Presentation::Implementation::CheckInput(bool newInput) {
    if (!newInput) return;
    if (Scene::SceneManager* scenes = dizov::SingletonHolder<Scene::SceneManager>::Get()) scenes->UpdateInput();
}

// The game sound's frame: the time step in seconds, the frame the time controller presents (the
// invalid frame without one) and the listener records restored with it.
void Presentation::Implementation::UpdateAudio(float dt) {
    Audio::AudioSystem* audio = dizov::SingletonHolder<Audio::AudioSystem>::Get();
    if (!audio) return;
    Audio::PresentedAudioFrame frame;
    if (mTimeController) frame.frame = mTimeController->GetCurrentTime()._frame;
    if (mTimeController) frame.inReplay = mTimeController->IsInReplay();
    if (mAudioRestoreable) {
        frame.skaterCount = mAudioRestoreable->mCount, frame.localSkater = mAudioRestoreable->mLocal;
        frame.skaters = mAudioRestoreable->mSkater;
        frame.gameSpeed = mAudioRestoreable->mGameSpeed, frame.isRewinding = mAudioRestoreable->mIsRewinding;
    }
    if (mCameraRestoreable) frame.camera = &mCameraRestoreable->GetCameraMatrix();
    audio->Update(dt, frame);
}

void Presentation::Implementation::Stage1(float dt) {
    using dizov::SingletonHolder;
    if (mPresBroadcaster) mPresBroadcaster->Dispatch();
    CheckInput(VYKApp && VYKApp->LastInput(1));
    Scene::SceneManager* scenes = SingletonHolder<Scene::SceneManager>::Get();
    if (scenes) scenes->UpdateFrameBegin(dt);
    if (mTimeController) {
        mTimeController->Update(dt);
        const DataSystem::ITimeController::TimeInfo t = mTimeController->GetCurrentTime();
        const uint32_t restores = mSkaterRestoreable ? mSkaterRestoreable->GetRestores() : 0;
        if (mDataMan)
            mDataMan->RestoreData(t._frame, t._delta, t._rate,
                                  t._TimeDirection == DataSystem::kTimeControllerTimeDirection_Rewinding);
        // A replayed frame's skater, as restored: a replay can be held against the run it recorded.
        if (mTimeController->IsInReplay() && mSkaterRestoreable && mSkaterRestoreable->GetRestores() != restores) {
            const auto& root = mSkaterRestoreable->GetInterpolatedData(0).root.wAxis;
            OSReport("Replay: frame %u + %.3f restores frames %u to %u, skater root (%.3f %.3f %.3f)\n", unsigned(t._frame),
                     double(t._delta), unsigned(mDataMan ? mDataMan->GetRestoredFrameNumber(1) : 0),
                     unsigned(mDataMan ? mDataMan->GetRestoredFrameNumber(0) : 0), double(root.x), double(root.y),
                     double(root.z));
        }
    }
    if (scenes) scenes->UpdateFrameEnd();
    // The cutscene camera's matrix of this frame is written after the restore: shown now.
    if (mCameraRestoreable) mCameraRestoreable->ApplyVAZView();
    if (CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Get()) characters->Update();
    if (cSpriteManager* sprites = SingletonHolder<cSpriteManager>::Get()) {
        float camera[3] = {};
        if (Render::GfxMan) CameraPositionOfView(Render::GfxMan->mCameras[Render::CAMERAIDX_GAMEVIEWPORT1].mV, camera);
        sprites->Update(camera, dt);
    }
    if (ParticlePresentation* particles = SingletonHolder<ParticlePresentation>::Get()) {
        // Particles follow the recorded-frame clock, so they run backwards while a replay rewinds.
        if (mTimeController) {
            if (mCameraRestoreable) {
                const CameraRestoreable::Matrix& m = mCameraRestoreable->GetCameraMatrix();
                const float view[4][4] = {{m.xAxis.x, m.xAxis.y, m.xAxis.z, 0}, {m.yAxis.x, m.yAxis.y, m.yAxis.z, 0},
                                          {m.zAxis.x, m.zAxis.y, m.zAxis.z, 0}, {m.wAxis.x, m.wAxis.y, m.wAxis.z, 0}};
                particles->SetView(view);
                if (FlashPresentation* flashes = SingletonHolder<FlashPresentation>::Get()) flashes->SetCamera(view[0], view[1]);
            }
            const Render::Vector4 &dark = mParticleDark, &light = mParticleLight;
            const float darkColour[4] = {dark.x, dark.y, dark.z, dark.w}, lightColour[4] = {light.x, light.y, light.z, light.w};
            particles->SetLighting(darkColour, lightColour,
                                   mSkaterRestoreable && mSkaterRestoreable->GetInterpolatedData(0).mHipsInShadow);
            const bool skater = mAudioRestoreable && mAudioRestoreable->mCount > 0;
            if (skater) Particle::ReadSkaterSoundRecord(mAudioRestoreable->mInterpolatedSkater[0], mParticleSkater);
            particles->SetSkater(skater ? &mParticleSkater : nullptr);
            const DataSystem::ITimeController::TimeInfo t = mTimeController->GetCurrentTime();
            particles->Update(float(t._frame), t._delta);
        }
    }
    if (FlashPresentation* flashes = SingletonHolder<FlashPresentation>::Get()) flashes->Update(dt);
    if (EndgameManager* endgame = SingletonHolder<EndgameManager>::Get()) endgame->Update();
    if (cSplineManager* splines = SingletonHolder<cSplineManager>::Get()) splines->Update(dt);
    // Without the renderer (before focus) there are no layers to fill.
    if (mFocused) {
        LayerMemory::Reset();
        mDeferredMan.PurgePackets();
        SkinSkaterInstance();
        const uint32_t filed = RenderEnvironmentInstances();
        if (filed && !mReportedFirstWorld) {
            OSReport("Presentation: first world frame: %u instances registered, %u meshes drawn, camera restored %u times, "
                     "%d visibility sets, %u meshes culled by them\n",
                     m_uiInstances, filed, mCameraRestoreable->GetRestores(),
                     m_PVSCullingSystem ? m_PVSCullingSystem->GetNumberOfVisibleSets() : 0, mPVSCulled);
            mReportedFirstWorld = true;
        }
        const uint32_t dmos = RenderDMOInstances();
        if (dmos && !mReportedFirstDMO) {
            OSReport("Presentation: first movable objects drawn: %u meshes\n", dmos);
            mReportedFirstDMO = true;
        }
        RenderVIInstances(dt);
        RenderHud3DInstances(dt);
        const uint32_t splined = RenderSplinedInstances();
        if (splined && !mReportedFirstSplined) {
            OSReport("Presentation: first models on spline paths drawn: %u meshes\n", splined);
            mReportedFirstSplined = true;
        }
        mShadowPackets = RenderSkaterShadow();
        if (mShadowPackets && !mReportedShadow) {
            OSReport("Presentation: first skater shadow: %u meshes\n", mShadowPackets);
            mReportedShadow = true;
        }
        mSkaterPackets = RenderSkaterInstance();
        if (mSkaterPackets && !mReportedSkater) {
            const SkaterRestoreable::Vec3 root = mSkaterRestoreable->GetSkaterRoot(0).wAxis;
            OSReport("Presentation: first skater frame: %u meshes at (%.2f %.2f %.2f)\n", mSkaterPackets, root.x, root.y, root.z);
            mReportedSkater = true;
        }
    }
    // The fades run (and report their ends) with or without the renderer; only their packets need it.
    RenderPostFX(dt);
    RenderTransition(dt);
    RenderTheaterScreen(dt);
    RenderEndgameFade(dt);
    if (mFocused) {
        mDeferredMan.Sort();
        if (sFrameNote) NoteFrame();
    }
    UpdateAudio(dt);
    UpdatePostFXEvents(dt);
}

// The presented skater's wrists and shoulders on the screen ("hands lx ly rx ry" and "shoulders
// lx ly rx ry", pixels through the game camera), for the run tests that look at its posture; a
// pair is left out when either bone lies behind the camera or the skeleton lacks it.
static void NoteLimbs(const SkaterRestoreable& skater, const float (&vp)[16], std::string& out) {
    const Zadivo::HierarchyData* h = skater.GetHierarchy();
    const std::span<const SkaterRestoreable::Affine> bones = skater.GetSkaterBoneBuffer(0);
    if (!h || SkaterRestoreable::GetCutsceneCharacters()) return;
    const SkaterRestoreable::Affine root = skater.GetSkaterRoot(0);
    const struct {
        const char *label, *bones[2];
    } pairs[] = {{"hands", {"LeftHand", "RightHand"}}, {"shoulders", {"LeftArm", "RightArm"}}};
    for (const auto& pair : pairs) {
        float xy[4];
        bool seen = true;
        for (int k = 0; k < 2 && seen; ++k) {
            const int32_t bone = h->GetBone(Util::FastString<30>(pair.bones[k]));
            seen = bone > 0 && size_t(bone) < bones.size();
            if (!seen) break;
            const SkaterRestoreable::Vec3 p = zt::math::fpu::TransformPoint(bones[size_t(bone)].wAxis, root);
            float clip[4];
            for (int j = 0; j < 4; ++j) clip[j] = p.x * vp[j] + p.y * vp[4 + j] + p.z * vp[8 + j] + vp[12 + j];
            seen = clip[3] > 0.01f;
            xy[2 * k] = (clip[0] / clip[3] + 1.0f) * 320.0f, xy[2 * k + 1] = (1.0f - clip[1] / clip[3]) * 240.0f;
        }
        if (!seen) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%s %.0f %.0f %.0f %.0f\n", pair.label, xy[0], xy[1], xy[2], xy[3]);
        out += line;
    }
}

void Presentation::Implementation::NoteFrame() {
    float vp[16];
    GameViewProjection(vp);
    mFrameNote.clear();
    // The retrace the frame was drawn at: its content is of that moment, whenever the host got
    // it onto the screen (a loaded host's drawing can run past a retrace or two).
    {
        char drawn[32];
        std::snprintf(drawn, sizeof drawn, "drawn %u\n", unsigned(VIGetRetraceCount()));
        mFrameNote += drawn;
    }
    // The pixels of the box through the game camera; false when a corner lies behind it.
    const auto note = [&](const char* name, const SkaterRestoreable::Affine& frame, const float lo[3], const float hi[3]) {
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (int k = 0; k < 8; ++k) {
            const SkaterRestoreable::Vec3 c(k & 1 ? hi[0] : lo[0], k & 2 ? hi[1] : lo[1], k & 4 ? hi[2] : lo[2]);
            const SkaterRestoreable::Vec3 p = zt::math::fpu::TransformPoint(c, frame);
            float clip[4];
            for (int j = 0; j < 4; ++j) clip[j] = p.x * vp[j] + p.y * vp[4 + j] + p.z * vp[8 + j] + vp[12 + j];
            if (!(clip[3] > 0.01f)) return;
            const float x = (clip[0] / clip[3] + 1.0f) * 320.0f, y = (1.0f - clip[1] / clip[3]) * 240.0f;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
        char line[96];
        std::snprintf(line, sizeof line, "%s %.0f %.0f %.0f %.0f\n", name, left, top, right, bottom);
        mFrameNote += line;
    };
    if (mSkaterPackets) {
        // The skater's reach about its root: arms out, upright, the board under it. A scene
        // character's root is its hips (the model is moved by them), about 1 m up.
        const bool cutscene = SkaterRestoreable::GetCutsceneCharacters() != nullptr;
        const float lo[3] = {-0.8f, cutscene ? -1.1f : 0.0f, -0.6f}, hi[3] = {0.8f, cutscene ? 0.9f : 1.9f, 0.6f};
        note("skater", mSkaterRestoreable->GetSkaterRoot(0), lo, hi);
        NoteLimbs(*mSkaterRestoreable, vp, mFrameNote);
    }
    const SkaterRestoreable::Affine world = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    NoteSpritesAndSplines(note);
    for (didarez::tInstance* instance : m_vInstances) {
        if (!instance || !instance->m_pRModel.get()) continue;
        const didarez::tAABB& b = instance->m_BBox;
        const float lo[3] = {float(b.m_Min.x), float(b.m_Min.y), float(b.m_Min.z)};
        const float hi[3] = {float(b.m_Max.x), float(b.m_Max.y), float(b.m_Max.z)};
        const char* name = instance->m_Name.Get();
        note(name && *name ? name : "instance", world, lo, hi);
    }
    // The flash zones' quads ("flashzone<i>") and the presented skater's rear wheels ("wheel2",
    // "wheel3", 10 cm boxes), where flashes and power-slide dust show.
    if (const FlashPresentation* flashes = dizov::SingletonHolder<FlashPresentation>::Get())
        for (int32_t i = 0; i < flashes->GetNumFlashPlanes(); ++i) {
            const FlashPresentation::tFlashPlane& plane = flashes->GetFlashPlane(i);
            float lo[3], hi[3];
            for (int j = 0; j < 3; ++j) {
                lo[j] = hi[j] = plane.mPoint[0][j];
                for (int k = 1; k < 4; ++k) lo[j] = std::min(lo[j], plane.mPoint[k][j]), hi[j] = std::max(hi[j], plane.mPoint[k][j]);
            }
            char name[24];
            std::snprintf(name, sizeof name, "flashzone%d", int(i));
            note(name, world, lo, hi);
        }
    if (mAudioRestoreable && mAudioRestoreable->mCount > 0)
        for (int w = 2; w < 4; ++w) {
            const float* p = mParticleSkater.wheelPos[w];
            const float lo[3] = {p[0] - 0.05f, p[1] - 0.05f, p[2] - 0.05f}, hi[3] = {p[0] + 0.05f, p[1] + 0.05f, p[2] + 0.05f};
            note(w == 2 ? "wheel2" : "wheel3", world, lo, hi);
        }
    // The indicator arrows ("arrow<i>", in list order) through their models' boxes.
    for (size_t i = 0; i < m_vVIArrowInstances.size(); ++i) {
        const tVIArrowInstance& a = m_vVIArrowInstances[i];
        const didarez::tInstance* model = a.m_Type >= 0 && a.m_Type < kVIInstanceType_Max ? mVIModel[a.m_Type] : nullptr;
        if (!model || !model->m_pRModel.get()) continue;
        const didarez::tAABB& b = model->m_pRModel.get()->m_BBox;
        const float lo[3] = {float(b.m_Min.x), float(b.m_Min.y), float(b.m_Min.z)};
        const float hi[3] = {float(b.m_Max.x), float(b.m_Max.y), float(b.m_Max.z)};
        char name[16];
        std::snprintf(name, sizeof name, "arrow%u", unsigned(i));
        note(name, a.m_TransformMatrix, lo, hi);
    }
}

// The level's placed sprites by location ("sprite_NAME"), the swarms' sprites ("swarmK_I"), the
// spline paths' boxes in registration order ("pathK") and the models on them ("splined_NAME").
template <typename Note>
void Presentation::Implementation::NoteSpritesAndSplines(const Note& note) {
    const SkaterRestoreable::Affine world = zt::math::fpu::GetMatrix44Affine_IdentityTemplate<float>();
    char name[96];
    const auto box = [&](const char* what, const cSprite& s) {
        const Attrib::Gen::Vector2Value& size = s.GetTemplate().sizeXY();
        const float* p = s.GetPosition();
        const float hx = 0.5f * float(size.x), hy = 0.5f * float(size.y);
        const float lo[3] = {p[0] - hx, p[1] - hy, p[2] - hx}, hi[3] = {p[0] + hx, p[1] + hy, p[2] + hx};
        note(what, world, lo, hi);
    };
    if (const cSpriteManager* sprites = dizov::SingletonHolder<cSpriteManager>::Get()) {
        for (const cSprite* s : sprites->GetSprites(SC_LEVEL))
            if (s->IsFixed()) {
                std::snprintf(name, sizeof name, "sprite_%s", s->GetLocationName().c_str());
                box(name, *s);
            }
        uint32_t k = 0;
        for (const cSpriteFlock* f : sprites->GetFlocks(SC_LEVEL)) {
            if (f->GetType() != cSpriteFlock::ESPRITEFLOCK_SWARMSPLINE) continue;
            for (const cSprite* s : f->GetSprites()) {
                std::snprintf(name, sizeof name, "swarm%u_%u", k, s->GetIndex());
                box(name, *s);
            }
            ++k;
        }
    }
    const cSplineManager* splines = dizov::SingletonHolder<cSplineManager>::Get();
    if (!splines) return;
    for (uint32_t k = 0; k < 64; ++k) {
        float lo[3], hi[3];
        if (!splines->GetPathBox(k, lo, hi)) break;
        std::snprintf(name, sizeof name, "path%u", k);
        note(name, world, lo, hi);
    }
    for (const cSplineManager::cSplinedInstanceData& bound : splines->GetSplinedInstances()) {
        const didarez::tRModelData* model = bound.m_pInstance->m_pRModel.get();
        if (!model) continue;
        const float lo[3] = {float(model->m_BBox.m_Min.x), float(model->m_BBox.m_Min.y), float(model->m_BBox.m_Min.z)};
        const float hi[3] = {float(model->m_BBox.m_Max.x), float(model->m_BBox.m_Max.y), float(model->m_BBox.m_Max.z)};
        SkaterRestoreable::Affine placed = world;
        const float(*t)[3] = bound.m_mTransform;
        placed.xAxis = SkaterRestoreable::Vec3(t[0][0], t[0][1], t[0][2]);
        placed.yAxis = SkaterRestoreable::Vec3(t[1][0], t[1][1], t[1][2]);
        placed.zAxis = SkaterRestoreable::Vec3(t[2][0], t[2][1], t[2][2]);
        placed.wAxis = SkaterRestoreable::Vec3(t[3][0], t[3][1], t[3][2]);
        const char* n = bound.m_pInstance->m_Name.Get();
        std::snprintf(name, sizeof name, "splined_%s", n && *n ? n : "instance");
        note(name, placed, lo, hi);
    }
}

bool Presentation::Implementation::DrawsLayers(bool waitForIntroNIS, bool waitForSkaterTeleport, int32_t gameMode,
                                               bool replayEditorLoaded) {
    if (waitForIntroNIS || waitForSkaterTeleport) return false;
    return gameMode != BE::GM_Replay || replayEditorLoaded;
}

void Presentation::Implementation::Stage2() {
    if (!mFocused || !Render::GfxMan) return;
    SkinDeferredSkaterParts();
    Render::GfxMan->SetClearColor(0, 0, 0, 1);
    Render::GfxMan->mClearDepthStencilParams.m_depth = 1.0f;
    Render::GfxMan->BeginFrame(true);
    Render::GfxMan->SetCurrentCameraIndex(Render::CAMERAIDX_GAMEVIEWPORT1);
    SetupSunLight();
    UpdateAttributes();
    const bool movie = GameMoviePlayer::IsMoviePlaying();
    Screenshot::ScreenshotManager* screenshots = dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get();
    if (!movie && screenshots)
        screenshots->UpdateScreenshot_ResizePhase(&DeferredMan::s_ColorScreenGrabHalf, &DeferredMan::s_ColorScreenGrabThumbnail);
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (!movie && DrawsLayers(game && game->mWaitForIntroNIS, game && game->mWaitForSkaterTeleport,
                              BE::GameBackEnd::sGameInfo.gameMode, m_bReplayEditorLoaded)) {
        // The skater and its shadow layers are drawn while the skater is loaded and not stopped.
        const cSkaterAssetManager* skaters = dizov::SingletonHolder<cSkaterAssetManager>::Get();
        mDeferredMan.Render(!skaters || !skaters->IsLoaded() || skaters->IsSkaterRenderingStopped());
    }
    if (!movie && screenshots) screenshots->UpdateScreenshot_GrabPhase(&DeferredMan::s_ColorScreenGrabHalf);
    RenderOutOfBatteries();
    RenderWaitIcon();
    RenderImmediateMode();
    RenderUtil::RenderSafeZone();
    if (sFrameNote) sFrameNote(mFrameNote.c_str(), sFrameNoteContext);
    Render::GfxMan->EndFrame();
    if (cGameAssetManager* assets = GetGameAssetManager()) assets->UpdateArenaRelease();
}

void Presentation::Implementation::Movie(float dt) {
    UpdateAudio(dt);
    Render::WiiGraphicsMan* graphics = Render::GfxMan;
    GameMoviePlayer::GameMoviePlayer* movies = dizov::SingletonHolder<GameMoviePlayer::GameMoviePlayer>::Get();
    if (!graphics || !movies) return;
    graphics->SetClearColor(0, 0, 0, 1);
    graphics->BeginFrame(true);
    movies->Render();
    if (HomeButton::m_IsInHomeButtonTransition)
        if (HomeButton* home = dizov::SingletonHolder<HomeButton>::Get()) home->DrawHomeButtonDisabledIcon();
    graphics->EndFrame();
}

bool Presentation::Implementation::SkipsFERender(bool endgameSkipFe, eFadeTransitionType fade, float transition,
                                                 bool waitForIntroNIS, bool waitForSkaterTeleport, int32_t mainChallengeType) {
    bool skip = endgameSkipFe;
    const bool fadedToBlack = fade == eFadeToBlack && transition >= 1.0f;
    if ((fadedToBlack || waitForIntroNIS || waitForSkaterTeleport) && mainChallengeType >= 0) {
        if (mainChallengeType == kChallengeTypeProChallenge) skip = true;
        else if (mainChallengeType == kChallengeTypeTutorial && waitForIntroNIS) skip = true;
        else if (waitForSkaterTeleport) skip = true;
    }
    return skip;
}

bool Presentation::Implementation::ShouldSkipFERender() const {
    const BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    const Challenge::VykChallengeSystem* challenges = Simulation::GetChallengeSystem();
    const ChallengeRuntime::cActivity* main =
        challenges && challenges->ActivityManager ? challenges->ActivityManager->GetMainChallenge() : nullptr;
    return SkipsFERender(mEndgameSkipFe, m_eFadeTransitionType, m_fTransition, game && game->mWaitForIntroNIS,
                         game && game->mWaitForSkaterTeleport, main ? main->GetChallengeType() : -1);
}

}  // namespace Vyk
