// The layer components over the render device and the GP recorder: fitted samplers, the specular
// channel choice, the matrices and constants they load, and what they leave bound.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "renderengine_base/Device.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/render/deferred/LayerComponents.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using renderengine::Device;

class LayerComponents : public vykrender_test::GraphicsTest {
protected:
    void TearDown() override {
        for (zt::Resource& r : blocks) renderengine::FreeRenderResource(r);
        ShadowLayerComponent::ReleaseAttributes();
        LightMapLayerComponent::ReleaseAttributes();
        ReflectionLayerComponent::s_pReflectionTexture = nullptr;
        GraphicsTest::TearDown();
    }
    std::vector<std::string> Lines() { return Log(); }
    // The floats of the last line starting with `prefix`.
    static std::vector<float> Floats(const std::vector<std::string>& lines, const std::string& prefix) {
        std::vector<float> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) {
                out.clear();
                std::istringstream in(l.substr(prefix.size()));
                for (float f; in >> f;) out.push_back(f);
            }
        return out;
    }
    static void ExpectFloats(const std::vector<float>& got, const std::vector<float>& want, const char* what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " element " << i;
    }
    renderengine::Texture* MakeTexture(uint32_t w, uint32_t h, uint32_t levels) {
        renderengine::Texture::Parameters p;
        p.type = renderengine::Texture::TYPE_2D;
        p.format = renderengine::PIXELFORMAT_RGB565;
        p.flags = 0;
        p.width = w, p.height = h, p.mipLevels = levels;
        blocks.push_back(renderengine::AllocateRenderResource(renderengine::Texture::GetResourceDescriptor(p)));
        return renderengine::Texture::Initialize(blocks.back(), p);
    }
    // Camera 5 with a view of a quarter turn about z and a move, and an identity projection.
    void SetGameCamera() {
        const Matrix44 view = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}};
        const Matrix44 proj = {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 3, 0}, {0, 0, 0, 1}};
        ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
        cam.SetViewMatrix(view);
        cam.SetProjectionMatrix(proj);
    }

    std::vector<zt::Resource> blocks;
};

TEST_F(LayerComponents, DiffuseSamplersAreFittedToTheTexture) {
    DiffuseLayerComponent diffuse;
    diffuse.Init(3);
    struct Case {
        uint32_t w, h, levels;
        uint8_t u, v;
        bool mips;
        float minMip;
    } cases[] = {{256, 128, 9, GX_REPEAT, GX_REPEAT, true, 8.0f}, {100, 64, 1, GX_CLAMP, GX_REPEAT, false, 0.0f}};
    for (const Case& c : cases) {
        renderengine::Texture* t = MakeTexture(c.w, c.h, c.levels);
        ASSERT_NE(t, nullptr);
        DiffusePacketComponent packet{t};
        renderengine::SamplerState* const before = diffuse.m_DiffuseSampler.state;
        diffuse.SetDiffuseTexture(&packet);
        const renderengine::SamplerState* s = diffuse.m_DiffuseSampler.state;
        EXPECT_EQ(s, before) << "re-initialised in its own block";
        EXPECT_EQ(s->m_addressU, c.u) << c.w;
        EXPECT_EQ(s->m_addressV, c.v) << c.w;
        EXPECT_EQ(s->m_enableMipMapping != 0, c.mips) << c.w;
        EXPECT_EQ(float(s->m_minMipLevel), c.minMip) << c.w;
        EXPECT_EQ(float(s->m_maxMipLevel), 0.0f) << c.w;
        EXPECT_EQ(Device::BoundTexture(3), t);
        diffuse.ResetDiffuseTexture(&packet);
        EXPECT_EQ(Device::BoundTexture(3), nullptr);
    }
    diffuse.UnInit();
    EXPECT_EQ(diffuse.m_DiffuseSampler.state, nullptr);
}

TEST_F(LayerComponents, TheSpecularChannelIsTheNearestPowerFirstOnTies) {
    SpecularLayerComponent::s_SpecPower = {8, 32, 128, 0};
    EXPECT_EQ(SpecularLayerComponent::ChooseChannel(20), 0) << "|20 − 8| = |20 − 32|: the first";
    EXPECT_EQ(SpecularLayerComponent::ChooseChannel(90), 2);
    EXPECT_EQ(SpecularLayerComponent::ChooseChannel(33), 1);
    SpecularLayerComponent specular;
    specular.Init(2, Vyk::RenderUtil::s_pTexture, 4, 1, 0, -1);
    Lines();
    SpecularPacketComponent packet{nullptr, 90};
    specular.SetSpecularTexture(&packet);
    const std::vector<std::string> log = Lines();
    // Swap table 1 = (blue, blue, blue, blue): two registers of two channels each.
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KSEL2 swap_a=2 swap_b=2 kc0=0 ka0=0 kc1=0 ka1=0"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KSEL3 swap_a=2 swap_b=2 kc0=0 ka0=0 kc1=0 ka1=0"), log.end());
    EXPECT_EQ(Device::BoundTexture(4), Vyk::RenderUtil::s_pTexture) << "no mask: the default texture";
    specular.ResetSpecularTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(4), nullptr);
    specular.UnInit();
}

TEST_F(LayerComponents, SpecularAndReflectionMatricesInTheLog) {
    SetGameCamera();
    SpecularLayerComponent::s_SpecOffset = {0.25f, 0.75f};
    SpecularLayerComponent specular;
    specular.Init(2, Vyk::RenderUtil::s_pTexture, 4, 1, 0, -1);
    Lines();
    specular.SetSpecularStates();
    std::vector<std::string> log = Lines();
    // V = [[0 1 0 0] [−1 0 0 0] [0 0 1 0] [2 3 4 1]]: the first view column (0, −1, 0), the
    // second (1, 0, 0).
    ExpectFloats(Floats(log, "XF MTX row=30 "), {0, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f}, "sphere map");
    // P = V × diag(1, 2, 3, 1): rows (0 2 0 0), (−1 0 0 0), (0 0 3 0), (2 6 12 1).
    ExpectFloats(Floats(log, "XF MTX row=33 "), {0, -1, 0, 2, 2, 0, 0, 6, 0, 0, 0, 1}, "screen");
    ExpectFloats(Floats(log, "XF POSTMTX row=0 "), {0.25f, 0, 0, 0, 0, 0.75f, 0, 0, 0, 0, 1, 0}, "offset");
    EXPECT_EQ(Device::BoundTexture(2), Vyk::RenderUtil::s_pTexture);
    specular.ResetSpecularStates();
    EXPECT_EQ(Device::BoundTexture(2), nullptr);
    specular.UnInit();

    ReflectionLayerComponent::s_vNormalOffset = {0.5f, 0.125f};
    ReflectionLayerComponent refl;
    refl.Init(5, 6, 2, 1);
    Lines();
    refl.SetReflectionStates();
    log = Lines();
    ExpectFloats(Floats(log, "XF MTX row=30 "), {0, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f}, "reflection sphere map");
    ExpectFloats(Floats(log, "XF POSTMTX row=0 "), {0.5f, 0, 0, 0, 0, -0.125f, 0, 0, 0, 0, 1, 0}, "normal offset");
    refl.UnInit();
}

TEST_F(LayerComponents, ShadowMatricesAndConstants) {
    const Vyk::RenderUtil::Plane plane{0, 1, 0, -2};
    const float projection[3][4] = {{1, 0, 0, 0.5f}, {0, 0, 1, 0.25f}, {0, 0, 0, 1}};
    ShadowLayerComponent::UpdateAttributes(plane, projection, nullptr, nullptr, {1.0f, 0.5f, 0.0f, 1.0f});
    ShadowLayerComponent shadow;
    shadow.Init(6, 7, 1, 9, 8);
    Lines();
    shadow.SetShadowMapStates();
    std::vector<std::string> log = Lines();
    ExpectFloats(Floats(log, "XF MTX row=57 "), {1, 0, 0, 0.5f, 0, 0, 1, 0.25f, 0, 0, 0, 1}, "projection");
    ExpectFloats(Floats(log, "XF MTX row=54 "), {0, 1, 0, -2, 0, 0, 0, 0.5f}, "plane");
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST2 a=17 b=17"), log.end()) << "bias 0x11 in register 1";
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST6 a=255 b=255"), log.end()) << "red 255, alpha 255";
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST7 a=0 b=127"), log.end()) << "blue 0, green 127";
    // A dynamic object moved by (1, 2, 3): both matrices follow it.
    const float object[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    shadow.SetShadowMapStates(object);
    log = Lines();
    ExpectFloats(Floats(log, "XF MTX row=57 "), {1, 0, 0, 1.5f, 0, 0, 1, 3.25f, 0, 0, 0, 1}, "placed projection");
    ExpectFloats(Floats(log, "XF MTX row=54 "), {0, 1, 0, 0, 0, 0, 0, 0.5f}, "placed plane: height 2 + 2 − 2");
    EXPECT_NE(std::find(log.begin(), log.end(), "BP KONST2 a=15 b=15"), log.end()) << "bias 0x0F";
    // Before any shadow grab the default texture is bound, with the shared samplers.
    shadow.SetShadowMapTextures();
    EXPECT_EQ(Device::BoundTexture(6), Vyk::RenderUtil::s_pTexture);
    shadow.ResetShadowMapTextures();
    EXPECT_EQ(Device::BoundTexture(6), nullptr);
    EXPECT_EQ(Device::BoundTexture(7), nullptr);
}

TEST_F(LayerComponents, ResetTransformIsBitIdentical) {
    SetGameCamera();
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_GAMEVIEWPORT1);
    ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_GAMEVIEWPORT1];
    Matrix44 before;
    std::memcpy(before, cam.mV, sizeof before);
    TransformPacketComponent packet{{{0.3f, 0.1f, 0, 0}, {-0.1f, 0.3f, 0, 0}, {0, 0, 0.7f, 0}, {10.1f, -3.3f, 7.7f, 1}}};
    TransformLayerComponent transform;
    transform.SetTransform(&packet);
    EXPECT_NE(std::memcmp(before, cam.mV, sizeof before), 0);
    EXPECT_NEAR(cam.mV[3][0], 10.1f * 0 + -3.3f * -1 + 2, 1e-5f) << "object to world to view";
    transform.ResetTransform(&packet);
    EXPECT_EQ(std::memcmp(before, cam.mV, sizeof before), 0);
}

TEST_F(LayerComponents, ReflectionResetUnbindsWhatWasBound) {
    renderengine::Texture* sphere = MakeTexture(320, 240, 1);
    renderengine::Texture* other = MakeTexture(64, 64, 1);
    renderengine::Texture* mask = MakeTexture(64, 64, 7);
    ReflectionLayerComponent::s_pReflectionTexture = sphere;
    ReflectionLayerComponent refl;
    refl.Init(5, 6, 2, 1);
    ReflectionPacketComponent packet{other, mask};
    refl.SetReflectionTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(5), sphere) << "the shared sphere map, not the packet's texture";
    EXPECT_EQ(Device::BoundTexture(6), mask);
    EXPECT_FALSE(refl.m_ReflectionSampler.state->m_enableMipMapping) << "320 x 240: base level";
    EXPECT_EQ(refl.m_ReflectionSampler.state->m_addressU, uint8_t(GX_CLAMP));
    EXPECT_EQ(float(refl.m_ReflectionMaskSampler.state->m_minMipLevel), 6.0f);
    refl.ResetReflectionTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(5), nullptr) << "no slot keeps the grab";
    EXPECT_EQ(Device::BoundTexture(6), nullptr);
    ReflectionLayerComponent::s_pReflectionTexture = nullptr;
    refl.SetReflectionTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(5), Vyk::RenderUtil::s_pTexture) << "before any attribute update";
    refl.ResetReflectionTexture(&packet);
    refl.UnInit();
}

TEST_F(LayerComponents, LightMapLookupAndBindings) {
    LightMapLayerComponent::UpdateAttributes(nullptr);
    renderengine::SamplerState* const shared = LightMapLayerComponent::s_pGlobalColorRampSamplerState;
    ASSERT_NE(shared, nullptr);
    LightMapLayerComponent::UpdateAttributes(nullptr);
    EXPECT_EQ(LightMapLayerComponent::s_pGlobalColorRampSamplerState, shared) << "made once";
    LightMapLayerComponent lm;
    lm.Init(1, 2, 0, 3);
    renderengine::Texture* map = MakeTexture(32, 32, 6);
    LightMapPacketComponent packet{0, map};
    lm.SetLightMapTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(1), map);
    EXPECT_EQ(Device::BoundTexture(3), Vyk::RenderUtil::s_pTexture) << "no ramp yet: the default texture";
    EXPECT_EQ(lm.m_LightMapSampler.state->m_addressU, uint8_t(GX_CLAMP));
    EXPECT_EQ(float(lm.m_LightMapSampler.state->m_minMipLevel), 5.0f);
    lm.ResetLightMapTexture(&packet);
    EXPECT_EQ(Device::BoundTexture(1), nullptr);
    EXPECT_EQ(Device::BoundTexture(3), nullptr);
    Lines();
    lm.SetLightMapStates();
    const std::vector<std::string> log = Lines();
    EXPECT_FALSE(log.empty());
    lm.UnInit();
    LightMapLayerComponent::ReleaseAttributes();
    EXPECT_EQ(LightMapLayerComponent::s_pGlobalColorRampSamplerState, nullptr);
    LightMapLayerComponent::UpdateAttributes(nullptr);
    EXPECT_NE(LightMapLayerComponent::s_pGlobalColorRampSamplerState, nullptr) << "made again";
}

}  // namespace
