#pragma once
// The fixture level as the render tests draw it: the level builder's two arenas loaded through
// the arena loader, the texture arena's entries registered as texture assets (as the arena
// processing registers them), every material bound by the texture manager, and a test producer
// that culls the placed instances against a view-projection matrix and files one world packet
// per visible mesh in the layer its material's name picks.
//
// World layers draw world-space geometry and the builder keeps a model's meshes in model space,
// so the producer draws each visible instance from a copy of its mesh's vertices moved by the
// instance's transform.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "assman/AssetRegistry.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRender.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSCache.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "tools/render/RenderResourceWriter.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/Culling.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/TextureMan.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace vykrender_test {

// Every component pointer of one world packet, as the renderer's factories hand them out for
// a material's name.
struct PacketComponents {
    PacketComponents(Vyk::Render::Deferred::DeferredMan& renderer, const char* name) {
        renderer.CreatePacketComponents(name, common, diffuse, lightMap, specular, sorting, reflection, detail, shadow);
    }
    Vyk::Render::Deferred::CommonPacketComponent* common = nullptr;
    Vyk::Render::Deferred::DiffusePacketComponent* diffuse = nullptr;
    Vyk::Render::Deferred::LightMapPacketComponent* lightMap = nullptr;
    Vyk::Render::Deferred::SpecularPacketComponent* specular = nullptr;
    Vyk::Render::Deferred::SortingPacketComponent* sorting = nullptr;
    Vyk::Render::Deferred::ReflectionPacketComponent* reflection = nullptr;
    Vyk::Render::Deferred::DetailPacketComponent* detail = nullptr;
    Vyk::Render::Deferred::ShadowPacketComponent* shadow = nullptr;
};

class LevelScene {
public:
    LevelScene() = default;
    LevelScene(const LevelScene&) = delete;
    LevelScene& operator=(const LevelScene&) = delete;
    ~LevelScene() {
        if (materials) manager.RemMaterial(materials);
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
        for (assman::cAsset* a : assets) registry.RemAsset(a), delete a;
        for (tGameTextureAsset* r : records) delete r;
    }

    // Builds and loads the level and binds its materials; a failure is added to the test.
    void Load() {
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        didarez::RegisterArenaTypes();
        std::string description, error;
        ASSERT_TRUE(corvalo::tools::ReadHostFile(std::string(CORVALO_LEVEL_FIXTURES) + "/yard.xml", description));
        ASSERT_TRUE(corvalo::tools::level::BuildLevel(description, CORVALO_LEVEL_FIXTURES, files, error)) << error;
        if (const char* why = models.Place(files.models.data(), files.models.size())) FAIL() << why;
        if (const char* why = models.Fixup()) FAIL() << why;
        if (const char* why = textures.Place(files.textures.data(), files.textures.size())) FAIL() << why;
        if (const char* why = textures.Fixup()) FAIL() << why;

        auto* texToc = static_cast<didarez::tTableOfContents*>(textures.arena()->IdToObject(files.textureToc));
        ASSERT_NE(texToc, nullptr);
        for (uint32_t i = 0; i < texToc->m_uiItemsCount; ++i) {
            const didarez::tTableOfContents::tTOCEntry& e = texToc->m_pArray.get()[i];
            auto* record = new tGameTextureAsset;
            record->mTexture = static_cast<renderengine::Texture*>(e.m_pObject.get());
            records.push_back(record);
            assets.push_back(new assman::cAsset(uint64_t(e.m_uiGuid), kAssetType_Texture, record));
            ASSERT_TRUE(registry.AddAsset(assets.back()));
            byKey[uint64_t(e.m_uiGuid)] = record->mTexture.get();
        }
        toc = static_cast<didarez::tTableOfContents*>(models.arena()->IdToObject(files.modelToc));
        ASSERT_NE(toc, nullptr);
        materials = static_cast<didarez::tRMaterialData*>(Listed(LevelKey("materials", "Materials")));
        instances = static_cast<didarez::tInstanceData*>(Listed(LevelKey("instances", "Instances")));
        ASSERT_NE(materials, nullptr);
        ASSERT_NE(instances, nullptr);
        manager.Init(&registry, "missingtexture.Texture");
        manager.AddMaterial(materials);
    }

    static uint64_t LevelKey(const char* object, const char* kind) {
        return corvalo::tools::level::LevelObjectKey("yard", object, kind);
    }
    // The model arena's object listed under `key`, or null.
    void* Listed(uint64_t key) const {
        for (uint32_t i = 0; i < toc->m_uiItemsCount; ++i)
            if (uint64_t(toc->m_pArray.get()[i].m_uiGuid) == key) return toc->m_pArray.get()[i].m_pObject.get();
        return nullptr;
    }

    // The texture a material's channel named `input` is bound to (channels from the third on).
    static renderengine::Texture* Input(const didarez::tRMaterial& m, const char* input) {
        for (uint32_t i = 2; i < m.m_uiNumChannels; ++i) {
            const didarez::tRMaterial::tChannel& c = m.m_pChannels.get()[i];
            if (!c.HasConstants() && c.m_ShaderInput.Get() && !std::strcmp(c.m_ShaderInput.Get(), input))
                return static_cast<renderengine::Texture*>(c.m_Image.m_pStream.get());
        }
        return nullptr;
    }
    // The fourth value of a constants channel named `input`, or `otherwise`.
    static float Constant(const didarez::tRMaterial& m, const char* input, float otherwise) {
        for (uint32_t i = 2; i < m.m_uiNumChannels; ++i) {
            const didarez::tRMaterial::tChannel& c = m.m_pChannels.get()[i];
            if (c.HasConstants() && c.m_ShaderInput.Get() && !std::strcmp(c.m_ShaderInput.Get(), input))
                return float(c.m_ShaderConstants.w);
        }
        return otherwise;
    }
    renderengine::Texture* Texture(const char* name) { return byKey[corvalo::tools::render::TextureKey(name)]; }

    // Culls every instance against `vp` (row-vector view-projection) and files a packet for each
    // mesh of those seen; returns the names of the instances seen, in the list's order.
    std::vector<std::string> Fill(Vyk::Render::Deferred::DeferredMan& renderer, const float vp[16]) {
        using namespace Vyk::Render::Deferred;
        std::vector<std::string> seen;
        for (uint32_t i = 0; i < instances->m_uiNumInstances; ++i) {
            const didarez::tInstance& inst = instances->m_Instances.get()[i];
            const didarez::tAABB& b = inst.m_BBox;
            // The stored bounds are big-endian: the box test takes host floats.
            const float box[8] = {b.m_Min.x, b.m_Min.y, b.m_Min.z, 0, b.m_Max.x, b.m_Max.y, b.m_Max.z, 0};
            uint32_t inside = 0;
            if (!Vyk::RenderUtil::FastFrustumCulling(box, vp, &inside)) continue;
            seen.push_back(inst.m_Name.Get());
            const didarez::tRModelData* model = inst.m_pRModel.get();
            EXPECT_NE(model, nullptr) << inst.m_Name.Get();
            if (model) FillModel(renderer, *model, inst.m_TransformMatrix, SortKey(b, vp), inst.m_Name.Get());
        }
        return seen;
    }

    // Files the packets of the model listed as `model` placed by `t`, as if an instance of it were
    // seen; `key` is its blended packets' sorting key. Returns whether the model is listed.
    bool Place(Vyk::Render::Deferred::DeferredMan& renderer, const char* model, const didarez::tAffine& t, int32_t key) {
        const auto* data = static_cast<const didarez::tRModelData*>(Listed(LevelKey(model, "Model")));
        EXPECT_NE(data, nullptr) << model;
        if (!data) return false;
        FillModel(renderer, *data, t, key, model);
        return true;
    }

    // One packet per mesh of `model` drawn through `t`, in the layer its material's name picks.
    void FillModel(Vyk::Render::Deferred::DeferredMan& renderer, const didarez::tRModelData& model,
                   const didarez::tAffine& t, int32_t key, const char* name) {
        using namespace Vyk::Render::Deferred;
        for (uint32_t k = 0; k < model.m_iNumMeshes; ++k) {
            const didarez::tRModelData::tMeshData& part = model.m_pMeshTable.get()[k];
            const didarez::tRMaterial& material = *part.m_pMaterial.get();
            const PacketComponents parts(renderer, material.Name());
            auto [common, diffuse, lightMap, specular, sorting, reflection, detail, shadow] = parts;
            EXPECT_NE(common, nullptr) << material.Name();
            if (!common) continue;
            FillCommon(*common, *part.m_pMesh.get(), t);
            // A material without a texture keeps the renderer's default (a jumbo screen's is
            // the frame's half-size copy).
            if (diffuse && Input(material, "diffuse")) diffuse->m_pDiffuseTexture = Input(material, "diffuse");
            if (lightMap) {
                lightMap->m_uiIllumChannel = 0;
                if (Input(material, "lightmap")) lightMap->m_pLightMapTexture = Input(material, "lightmap");
            }
            if (specular) {
                if (Input(material, "specmask")) specular->m_pLightTexture = Input(material, "specmask");
                specular->m_SpecPower = Constant(material, "specular", 32);
            }
            if (reflection && Input(material, "reflectionmask"))
                reflection->m_pReflectionMaskTexture = Input(material, "reflectionmask");
            if (detail) {
                if (Input(material, "detail")) detail->m_pDetailTexture = Input(material, "detail");
                detail->m_DetailTiling = 4;
            }
            // Only the skater's pictures cast a shadow over the fixture level.
            if (shadow) shadow->m_bIsShadowReceiver = shadowReceivers;
            if (sorting) {
                sorting->m_key = key;
                keys[name] = key;
            }
        }
    }

    // The box centre's projected depth times −2³¹, as the renderer sorts it (unsigned: far first).
    static int32_t SortKey(const didarez::tAABB& b, const float vp[16]) {
        const float c[4] = {0.5f * (float(b.m_Min.x) + float(b.m_Max.x)), 0.5f * (float(b.m_Min.y) + float(b.m_Max.y)),
                            0.5f * (float(b.m_Min.z) + float(b.m_Max.z)), 1};
        float z = 0, w = 0;
        for (int k = 0; k < 4; ++k) z += c[k] * vp[4 * k + 2], w += c[k] * vp[4 * k + 3];
        return int32_t(uint32_t(int64_t(double(z / w) * -2147483648.0)));
    }

    // The pictures' camera in slot 5: from a little above the ground down the yard, 45 degrees,
    // 4:3; `vp` gets its view-projection product.
    static void Camera(float vp[16]) {
        Vyk::Render::ViewCamera& cam = Vyk::Render::GfxMan->mCameras[Vyk::Render::CAMERAIDX_GAMEVIEWPORT1];
        cam.SetLookAt({0, -0.5f, -20, 1}, {0, 1.5f, 0, 1}, {0, 1, 0, 0});
        cam.SetPerspectiveMatrixDegrees(45.0f, 1.0f, 150.0f, -1.0f);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += cam.mV[i][k] * cam.mTP[k][j];
                vp[4 * i + j] = sum;
            }
    }

    // What the jumbo screen shows: eight vertical colour bars, white to black, written into the
    // frame's top-left 320 x 240 and copied into the half-size grab.
    static void BarsIntoTheHalfGrab() {
        static constexpr uint32_t kBars[8] = {0xFFFFFFFFu, 0xFFFF00FFu, 0x00FFFFFFu, 0x00FF00FFu,
                                              0xFF00FFFFu, 0xFF0000FFu, 0x0000FFFFu, 0x000000FFu};
        GXDrawDone();
        std::span<uint32_t> color = platform::gx::EfbColor();
        for (uint32_t y = 0; y < 240; ++y)
            for (uint32_t x = 0; x < 320; ++x) color[size_t(y) * platform::gx::kEfbWidth + x] = kBars[x / 40];
        ASSERT_TRUE(Vyk::Render::Deferred::DeferredMan::s_ColorScreenGrabHalf.Update(0, 0, false, false,
                                                                                     renderengine::PIXELFORMAT_NA));
        GXDrawDone();
    }

    // The pictures' lighting: a light-map ramp from blue to orange, the sun up and to the right,
    // specular powers 8, 32 and 128, and six coloured cube faces (+X red, −X cyan, +Y green, −Y
    // magenta, +Z blue, −Z yellow) for the sphere map.
    // `dmo` and `water` are the frame's dynamic-object and water settings (none by default),
    // `shadowProjection` the world-to-shadow-map matrix (zero: no skater shadow).
    void Light(Vyk::Render::Deferred::DeferredMan& renderer, const Vyk::Render::Deferred::tDMOParams& dmo = {},
               const Vyk::Render::Deferred::tWaterParams& water = {}, const float (*shadowProjection)[4] = nullptr) {
        using namespace Vyk::Render;
        const uint32_t faces[7] = {0xFF0000FFu, 0x00FFFFFFu, 0x00FF00FFu, 0xFF00FFFFu, 0x0000FFFFu, 0xFFFF00FFu,
                                   0xFFFFFFFFu};
        for (int i = 0; i < 7; ++i)
            if (!cube[i]) cube[i] = Made(16, 16, [&](uint32_t, uint32_t) { return faces[i]; });
        const Vyk::RenderUtil::Plane plane{0.0f, 1.0f, 0.0f, 1.0f};
        const float none[3][4] = {};
        const float (*projection)[4] = shadowProjection ? shadowProjection : none;
        renderer.UpdateAttributes({0.05f, 0.1f, 0.5f, 1}, {0.2f, 0.35f, 0.8f, 1}, {0.95f, 0.55f, 0.2f, 1}, 0.6f,
                                  {1.0f, 0.8f, 0.45f, 1}, {0, -1, 0, 0}, {1, 2, 3, 0}, false, 32, {8, 32, 128, 0},
                                  {0, 0}, false, 4, {0, 0}, false, dmo, 0, nullptr, water, cube, nullptr, plane,
                                  projection, {0, 0, 0, 1}, nullptr, {0, 0}, {0, 0}, 0);
    }

    corvalo::tools::level::LevelFiles files;
    corvalo::tools::arena::ArenaFileLoader models, textures;
    assman::cAssetRegistry registry;
    TextureMan manager;
    didarez::tTableOfContents* toc = nullptr;
    didarez::tRMaterialData* materials = nullptr;
    didarez::tInstanceData* instances = nullptr;
    std::map<uint64_t, renderengine::Texture*> byKey;
    std::map<std::string, int32_t> keys;  // sorting keys by instance name
    bool shadowReceivers = false;          // whether Fill's packets receive the skater's shadow

    // A render resource freed with the scene.
    void Own(const zt::Resource& block) { blocks.push_back(block); }
    // An RGBA8 texture of `f(x, y)` (RGBA), freed with the scene.
    template <class F> renderengine::Texture* Made(uint32_t w, uint32_t h, F f) {
        renderengine::Texture* t = nullptr;
        zt::Resource r;
        EXPECT_TRUE(Vyk::RenderUtil::CreateTexture(&t, &r, w, h, renderengine::PIXELFORMAT_RGBA8, false));
        if (!t) return nullptr;
        blocks.push_back(r);
        std::vector<uint32_t> px(size_t(w) * h);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) px[size_t(y) * w + x] = f(x, y);
        const uint32_t bytes = platform::gx::TextureSize(uint32_t(t->m_format) & 0xFF, w, h);
        EXPECT_TRUE(platform::gx::EncodeTexture(uint32_t(t->m_format) & 0xFF, px, w, h, {t->GetPixelData(), bytes}));
        DCFlushRange(t->GetPixelData(), bytes);
        return t;
    }

    // A dynamic-object packet for each mesh of each dynamic object, drawn from its own instance's
    // model through the object's transform; `selected` names the one in the selection tint. Each
    // samples `shadow` through the planar projection of `light` over the region
    // `regionMin`-`regionMax` at `height`. Returns the packets made.
    uint32_t FillDMOs(Vyk::Render::Deferred::DeferredMan& renderer, const char* selected, renderengine::Texture* shadow,
                      const float light[3], const Vyk::Render::Deferred::tFloat2& regionMin,
                      const Vyk::Render::Deferred::tFloat2& regionMax, float height) {
        using namespace Vyk::Render::Deferred;
        auto* dmos = static_cast<didarez::tDMOData*>(Listed(LevelKey("dmos", "DMOs")));
        auto* list = static_cast<didarez::tInstanceData*>(Listed(LevelKey("dmoinstances", "Instances")));
        EXPECT_NE(dmos, nullptr);
        EXPECT_NE(list, nullptr);
        if (!dmos || !list) return 0;
        uint32_t made = 0;
        for (uint32_t i = 0; i < dmos->m_uiNumDMOs; ++i) {
            const didarez::tDMO& object = dmos->m_DMOs.get()[i];
            const didarez::tInstance* instance = nullptr;
            for (uint32_t k = 0; k < list->m_uiNumInstances; ++k)
                if (uint64_t(list->m_Instances.get()[k].m_uiGuid) == uint64_t(object.m_uiGuidInstance))
                    instance = &list->m_Instances.get()[k];
            EXPECT_NE(instance, nullptr) << object.m_Name.Get();
            if (!instance || !instance->m_pRModel.get()) continue;
            const didarez::tRModelData* model = instance->m_pRModel.get();
            const didarez::tAffine& t = object.m_TransformMatrix;
            for (uint32_t k = 0; k < model->m_iNumMeshes; ++k) {
                const didarez::tRModelData::tMeshData& part = model->m_pMeshTable.get()[k];
                const didarez::tRMaterial& material = *part.m_pMaterial.get();
                DMOPacket* p = renderer.CreateDMOPacket();
                EXPECT_NE(p, nullptr);
                if (!p) return made;
                std::memset(static_cast<void*>(p), 0, sizeof *p);
                Common(*p, *part.m_pMesh.get(), static_cast<renderengine::VertexBuffer*>(part.m_pMesh.get()->m_pVertexBuffer.get()));
                p->m_pDiffuseTexture = Input(material, "diffuse") ? Input(material, "diffuse") : Vyk::RenderUtil::s_pTexture;
                p->m_pLightTexture = Input(material, "specmask") ? Input(material, "specmask") : Vyk::RenderUtil::s_pTexture;
                p->m_SpecPower = Constant(material, "specular", 32);
                const float rows[4][4] = {{t.xAxis.x, t.xAxis.y, t.xAxis.z, 0},
                                          {t.yAxis.x, t.yAxis.y, t.yAxis.z, 0},
                                          {t.zAxis.x, t.zAxis.y, t.zAxis.z, 0},
                                          {t.wAxis.x, t.wAxis.y, t.wAxis.z, 1}};
                std::memcpy(p->m_transform, rows, sizeof rows);
                p->mIsSelected = selected && !std::strcmp(object.m_Name.Get(), selected);
                p->m_pShadowTexture = shadow;
                p->SetShadowTransform(light, regionMin, regionMax, height);
                p->mSunSpecColor = {1.0f, 0.95f, 0.8f, 1.0f};
                p->mfSunSpecularAmount = 0.5f;
                ++made;
            }
        }
        return made;
    }

private:
    static void Common(Vyk::Render::Deferred::CommonPacketComponent& common, const didarez::tRMeshData& mesh,
                       renderengine::VertexBuffer* vb) {
        common.m_pVB = vb;
        common.m_pIB = nullptr;
        common.m_pVertexDescriptor = static_cast<renderengine::VertexDescriptor*>(mesh.m_pVertexDescriptor.get());
        common.m_bIsIndexed = false;
        common.m_DrawParams.m_pDrawParameters = reinterpret_cast<renderengine::DrawParameters*>(mesh.m_DrawParams.get());
    }

    // The packet draws a world-space copy of the mesh: positions moved by the instance's affine
    // transform (row-vector form), normals by its 3 x 3 part and renormalised.
    void FillCommon(Vyk::Render::Deferred::CommonPacketComponent& common, const didarez::tRMeshData& mesh,
                    const didarez::tAffine& t) {
        const auto* source = static_cast<const renderengine::VertexBuffer*>(mesh.m_pVertexBuffer.get());
        renderengine::VertexBuffer::Parameters p;
        p.bufferSize = source->m_bufferSize;
        zt::Resource block = renderengine::AllocateRenderResource(renderengine::VertexBuffer::GetResourceDescriptor(p));
        blocks.push_back(block);
        renderengine::VertexBuffer* copy = renderengine::VertexBuffer::Initialize(block, p);
        EXPECT_NE(copy, nullptr);
        if (!copy) return;
        const float m[4][3] = {{t.xAxis.x, t.xAxis.y, t.xAxis.z},
                               {t.yAxis.x, t.yAxis.y, t.yAxis.z},
                               {t.zAxis.x, t.zAxis.y, t.zAxis.z},
                               {t.wAxis.x, t.wAxis.y, t.wAxis.z}};
        const auto* in = reinterpret_cast<const zt::core::be<float>*>(source->Data());
        auto* out = reinterpret_cast<zt::core::be<float>*>(copy->Data());
        const uint32_t floats = corvalo::tools::level::kVertexStride / 4, count = p.bufferSize / (floats * 4);
        for (uint32_t v = 0; v < count; ++v) {
            const zt::core::be<float>* s = in + v * floats;
            zt::core::be<float>* d = out + v * floats;
            float n[3], len = 0;
            for (int j = 0; j < 3; ++j) {
                d[j] = float(s[0]) * m[0][j] + float(s[1]) * m[1][j] + float(s[2]) * m[2][j] + m[3][j];
                n[j] = float(s[3]) * m[0][j] + float(s[4]) * m[1][j] + float(s[5]) * m[2][j];
                len += n[j] * n[j];
            }
            len = len > 0 ? std::sqrt(len) : 1;
            for (int j = 0; j < 3; ++j) d[3 + j] = n[j] / len;
            for (uint32_t j = 6; j < floats; ++j) d[j] = float(s[j]);
        }
        DCFlushRange(copy->Data(), p.bufferSize);
        Common(common, mesh, copy);
    }

    std::vector<assman::cAsset*> assets;
    std::vector<tGameTextureAsset*> records;
    std::vector<zt::Resource> blocks;
    renderengine::Texture* cube[7] = {};
};

// Pictures of the fixture level: the renderer, its grabs and packet memory, the loaded and lit
// level and the pictures' camera.
class LevelGoldenTest : public GoldenGraphicsTest {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        Vyk::Render::Deferred::DeferredMan::InitScreenGrabs();
        ASSERT_TRUE(Vyk::Render::Deferred::LayerMemory::InitBuffer(Vyk::Render::Deferred::kLayerBufferBytes));
        renderer.Init();
        scene.Load();
        if (HasFatalFailure()) return;
        scene.Light(renderer);
        LevelScene::Camera(vp);
    }
    void TearDown() override {
        renderer.UnInit();
        Vyk::Render::Deferred::LayerMemory::UninitBuffer();
        Vyk::Render::Deferred::DeferredMan::UnInitScreenGrabs();
        GoldenGraphicsTest::TearDown();
    }
    // Starts a frame of the level: the colour bars into the half grab, a cleared frame, and a
    // packet for each visible mesh, sorted; returns the instances seen.
    std::vector<std::string> BeginLevelFrame() {
        LevelScene::BarsIntoTheHalfGrab();
        GfxMan->SetClearColor(0, 0, 0, 1);
        GfxMan->BeginFrame(true);
        renderer.PurgePackets();
        std::vector<std::string> seen = scene.Fill(renderer, vp);
        renderer.Sort();
        return seen;
    }

    Vyk::Render::Deferred::DeferredMan renderer;
    LevelScene scene;
    float vp[16] = {};
};

}  // namespace vykrender_test
