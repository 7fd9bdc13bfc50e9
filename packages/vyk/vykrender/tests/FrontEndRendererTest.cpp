// The menus' renderer over the GP recorder, driven by a scripted stand-in for the UI runtime's
// drawing callbacks: packet routing, the skater's two half passes and their composite, photos.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "code/fe/FERenderingManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "Localizer/LocalizerManager.h"
#include "code/fe/VykOvoString.h"
#include "tools/cli/HostFiles.h"
#include "tools/font/FontWriter.h"
#include "vykrender/Font.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/ScreenUtil.h"
#include "renderengine_base/Device.h"
#include "vykrender/render/deferred/DeferredManFE.h"
#include "vykrender/render/deferred/LayerMemory.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LayerTestSupport.h"
#include "vykrender/tests/LevelScene.h"
#include "vykrender/tests/SkaterFigure.h"
#include "tests/support/TestLabels.h"
#include "code/be/cac/CACManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykcac/CACManager.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykrecipes/CharacterRecipeLoader.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;
using vykrender_test::DrawableQuad;
using vykrender_test::Zeroed;

// What the scripted UI runtime was asked to do, in order.
std::vector<std::string> gCalls;
void SetMatrix(const OvoMath::Mat44_t& m) { gCalls.push_back("matrix " + std::to_string(int(m.m[3][0]))); }
void SetCXForm(const OvoCXForm& c) { gCalls.push_back("cxform " + std::to_string(c.scale.mnVal)); }
void DrawUnit(uint32_t unit, const OvoRenderInfo& info) {
    gCalls.push_back("unit " + std::to_string(unit) + " level " + std::to_string(info.mnLevel));
}
void DrawString(void* text, const OvoRenderInfo& info) {
    gCalls.push_back(std::string("string ") + static_cast<const char*>(text) + " level " + std::to_string(info.mnLevel));
}
int gSkaterDone = 0;
void SkaterDone() {
    ++gSkaterDone;
    gCalls.push_back("skater done");
}

OvoUserFunctions Runtime() {
    OvoUserFunctions f;
    f.pfnSetVertexMatrix = SetMatrix;
    f.pfnSetColourTransform = SetCXForm;
    f.pfnDrawRenderingUnit = DrawUnit;
    f.pfnDrawString = DrawString;
    return f;
}

struct Viewport {
    float x, y, w, h, zScale;
};
std::vector<Viewport> Viewports(const std::vector<std::string>& lines) {
    std::vector<Viewport> out;
    for (const std::string& l : lines) {
        float a, b, c, d, e, f;
        if (std::sscanf(l.c_str(), "XF VIEWPORT %f %f %f %f %f %f", &a, &b, &c, &d, &e, &f) != 6) continue;
        const float w = 2 * a, h = -2 * b;
        out.push_back({d - 342.0f - w / 2, e - 342.0f - h / 2, w, h, c / 16777215.0f});
    }
    return out;
}

// The quads drawn: first corner, size, and the first and third corners' texture coordinates.
struct Quad {
    float x, y, w, h, s0, t0, s1, t1;
};
std::vector<Quad> Quads(const std::vector<std::string>& lines) {
    std::vector<Quad> out;
    for (size_t i = 0; i + 4 < lines.size(); ++i) {
        if (lines[i].rfind("DRAW QUADS", 0) != 0) continue;
        float p[4][3] = {}, t[4][2] = {};
        for (int v = 0; v < 4; ++v) {
            const std::string& l = lines[i + 1 + v];
            const size_t at = l.find("pos=("), tx = l.find("tex0=(");
            if (at != std::string::npos) std::sscanf(l.c_str() + at, "pos=(%f,%f,%f)", &p[v][0], &p[v][1], &p[v][2]);
            if (tx != std::string::npos) std::sscanf(l.c_str() + tx, "tex0=(%f,%f)", &t[v][0], &t[v][1]);
        }
        out.push_back({p[0][0], p[0][1], p[2][0] - p[0][0], p[2][1] - p[0][1], t[0][0], t[0][1], t[2][0], t[2][1]});
    }
    return out;
}

class FrontEndRenderer : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(LayerMemory::InitBuffer(0x10000));
        LayerMemory::Reset();
        quad.emplace();
        fe.Init();
        fe.SetSkaterDoneRenderingCallback(SkaterDone);
        fe.SetOvoUserFunctions(Runtime());
        fe.SetOvoFontTexture(Vyk::RenderUtil::s_pTexture);
        gCalls.clear();
        gSkaterDone = 0;
        Log();
    }
    void TearDown() override {
        DeferredManFE::UnInitSkaterScreenGrab();
        fe.UnInit();
        quad.reset();
        LayerMemory::UninitBuffer();
        GraphicsTest::TearDown();
    }
    OvoPacket* Ui(uint32_t unit, const char* text, uint32_t level) {
        OvoPacket* p = fe.CreateOvoPacket();
        EXPECT_NE(p, nullptr);
        *p = Zeroed<OvoPacket>();
        p->m_RenderingUnit = unit;
        p->m_String = const_cast<char*>(text);
        p->m_RenderInfo.mnLevel = level;
        p->m_Matrix.m[3][0] = float(level);
        p->m_CXForm.scale.mnVal = level;
        return p;
    }
    void Skater() {
        SkaterPacket* p = fe.CreateSkaterPacket();
        ASSERT_NE(p, nullptr);
        *p = Zeroed<SkaterPacket>();
        p->m_eCameraIndex = CAMERAIDX_CAC_CAMERA;
        quad->Fill(*p);
    }
    PhotoPacket* Photo(float fx, float fy) {
        PhotoPacket* p = fe.CreatePhotoPacket();
        EXPECT_NE(p, nullptr);
        *p = Zeroed<PhotoPacket>();
        p->m_x = 40, p->m_y = 60, p->m_w = 200, p->m_h = 150;
        p->m_xFractionOfPhoto = fx, p->m_yFractionOfPhoto = fy;
        p->m_photoTexture = Vyk::RenderUtil::s_pTexture;
        return p;
    }

    DeferredManFE fe;
    std::optional<DrawableQuad> quad;
};

TEST_F(FrontEndRenderer, WithoutSkaterOrPhotoEveryUiPacketIsBehindAndNoViewportChanges) {
    Ui(1, nullptr, 10);
    Ui(0, "menu", 11);
    Ui(0, nullptr, 12);  // neither: only its matrix and colour transform
    EXPECT_EQ(fe.m_OvoBackLayer.GetHeldCount(), 3u);
    EXPECT_EQ(fe.m_OvoFrontLayer.GetHeldCount(), 0u);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    fe.Render();
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Viewports(log).empty());
    EXPECT_EQ(GfxMan->GetCurrentCameraIndex(), CAMERAIDX_OVO_SCREENSCAMERA);
    const std::vector<std::string> want = {"matrix 10", "cxform 10", "unit 1 level 10", "matrix 11", "cxform 11",
                                           "string menu level 11", "matrix 12", "cxform 12"};
    EXPECT_EQ(gCalls, want);
    EXPECT_EQ(gSkaterDone, 0);
}

TEST_F(FrontEndRenderer, UnsetCallbacksAreSkippedAndAUnitWinsOverAString) {
    OvoUserFunctions only;
    only.pfnDrawString = DrawString;
    fe.SetOvoUserFunctions(only);
    Ui(7, "both", 1);
    Ui(8, nullptr, 2);
    fe.Render();
    EXPECT_EQ(gCalls, std::vector<std::string>{"string both level 1"}) << "without the unit callback the string draws";
    fe.PurgePackets();
    gCalls.clear();
    fe.SetOvoUserFunctions(Runtime());
    Ui(7, "both", 1);
    fe.Render();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"matrix 1", "cxform 1", "unit 7 level 1"}));
}

TEST_F(FrontEndRenderer, APhotoAloneMovesLaterUiForwardWithoutASkaterPass) {
    Ui(1, nullptr, 1);
    Photo(1.0f, 1.0f);
    Ui(2, nullptr, 2);
    Ui(3, nullptr, 3);
    EXPECT_EQ(fe.m_OvoBackLayer.GetHeldCount(), 1u);
    EXPECT_EQ(fe.m_OvoFrontLayer.GetHeldCount(), 2u);
    fe.Render();
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Viewports(log).empty()) << "no skater pass";
    EXPECT_EQ(gSkaterDone, 0);
    EXPECT_EQ(Quads(log).size(), 1u) << "the photo; no composite";
    const std::vector<std::string> want = {"matrix 1", "cxform 1", "unit 1 level 1", "matrix 2", "cxform 2",
                                           "unit 2 level 2", "matrix 3", "cxform 3", "unit 3 level 3"};
    EXPECT_EQ(gCalls, want);
    fe.PurgePackets();
    EXPECT_FALSE(fe.m_PostPhoto);
    Ui(4, nullptr, 4);
    EXPECT_EQ(fe.m_OvoBackLayer.GetHeldCount(), 1u) << "the next frame starts behind again";
}

TEST_F(FrontEndRenderer, PhotoFractionsShowTheCentredPart) {
    Photo(0.5f, 0.5f);
    fe.Render();
    const std::vector<std::string> log = Log();
    const std::vector<Quad> q = Quads(log);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x, 40.0f);
    EXPECT_EQ(q[0].y, 60.0f);
    EXPECT_EQ(q[0].w, 200.0f);
    EXPECT_EQ(q[0].h, 150.0f);
    // The corners' coordinates 0 and 1 go through texture matrix 0 (rows s and t of 2 x 4).
    float m[8] = {};
    bool loaded = false;
    for (const std::string& l : log)
        loaded = loaded || std::sscanf(l.c_str(), "XF MTX row=30 %f %f %f %f %f %f %f %f", &m[0], &m[1], &m[2], &m[3],
                                       &m[4], &m[5], &m[6], &m[7]) == 8;
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(q[0].s0 * m[0] + m[3], 0.25f);
    EXPECT_FLOAT_EQ(q[0].s1 * m[0] + m[3], 0.75f);
    EXPECT_FLOAT_EQ(q[0].t0 * m[5] + m[7], 0.25f);
    EXPECT_FLOAT_EQ(q[0].t1 * m[5] + m[7], 0.75f);
}

// Two half passes at 640 x 960 with the compressed depth, each followed by the callback, then the
// composite into the right half.
class FrontEndSkater : public FrontEndRenderer, public testing::WithParamInterface<bool> {
protected:
    bool Wide() const override { return GetParam(); }
};

TEST_P(FrontEndSkater, TheSkaterIsDrawnInTwoHalvesAndCompositedOnTheRight) {
    DeferredManFE::InitSkaterScreenGrab();
    ASSERT_NE(DeferredManFE::s_ColorScreenGrabFullTop.GetTexture(), nullptr);
    Ui(1, nullptr, 1);
    Skater();
    Ui(2, nullptr, 2);
    fe.Render();
    const std::vector<std::string> log = Log();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"skater done", "skater done", "matrix 1", "cxform 1", "unit 1 level 1",
                                                "matrix 2", "cxform 2", "unit 2 level 2"}));
    const std::vector<Viewport> v = Viewports(log);
    // The depth scale is written with the viewport in force, so each change shows as a viewport.
    const Viewport want[] = {{0, 0, 640, 480, 0.01f}, {0, 0, 640, 960, 0.01f}, {0, -480, 640, 960, 0.01f},
                             {0, 0, 640, 480, 0.01f}, {0, 0, 640, 480, 0.01f}, {0, 0, 640, 480, 1.0f}};
    ASSERT_EQ(v.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_FLOAT_EQ(v[i].x, want[i].x) << i;
        EXPECT_FLOAT_EQ(v[i].y, want[i].y) << i;
        EXPECT_FLOAT_EQ(v[i].w, want[i].w) << i;
        EXPECT_FLOAT_EQ(v[i].h, want[i].h) << i;
        EXPECT_NEAR(v[i].zScale, want[i].zScale, 1e-6f) << i;
    }
    const float half = GetParam() ? 427.0f : 320.0f;
    std::vector<Quad> composites;
    for (const Quad& q : Quads(log))
        if (q.x == half) composites.push_back(q);
    ASSERT_EQ(composites.size(), 2u);
    EXPECT_EQ(composites[0].y, 0.0f);
    EXPECT_EQ(composites[0].w, half);
    EXPECT_EQ(composites[0].h, 240.0f);
    EXPECT_EQ(composites[1].y, 240.0f);
    EXPECT_EQ(composites[1].h, 240.0f);
    EXPECT_EQ(GfxMan->GetCurrentCameraIndex(), CAMERAIDX_OVO_SCREENSCAMERA);
}

TEST_P(FrontEndSkater, APairOfGrabsThatCouldNotBeHadIsNotComposited) {
    DeferredManFE::InitSkaterScreenGrab();
    DeferredManFE::s_ColorScreenGrabFullBottomAlpha.Release();  // as if its block had been refused
    Skater();
    fe.Render();
    const float half = GetParam() ? 427.0f : 320.0f;
    size_t composites = 0;
    for (const Quad& q : Quads(Log())) composites += q.x == half && q.w == half;
    EXPECT_EQ(composites, 1u) << "the top pair only";
    EXPECT_EQ(gSkaterDone, 2);
}

INSTANTIATE_TEST_SUITE_P(Aspect, FrontEndSkater, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Wide" : "FourByThree"; });

// The front end's rendering integration between a scripted UI runtime (drawing through the host
// table the integration filled) and the renderer it owns.
class FrontEndIntegration : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ASSERT_TRUE(LayerMemory::InitBuffer(0x10000));
        LayerMemory::Reset();
        quad.emplace();
        Vyk::FE::OvoRenderingIntegration::ClearRenderingUnits();
        gSkaterDone = 0;
    }
    void TearDown() override {
        quad.reset();
        LayerMemory::UninitBuffer();
        GraphicsTest::TearDown();
    }
    // What the UI runtime does while walking its movies: matrix, colour transform, then a unit
    // or a string, for each request.
    struct Script {
        OvoUserFunctions* table;
        Vyk::FE::VykOvoRenderingIntegration* integration;
        const Vyk::FE::tCharacterMesh* character;
        uint32_t unit;
        void* label;  // a text object of the string integration, without a font: it draws nothing
        int step = 0;
    };
    // A text object as the runtime would have the host make it, in a font the host does not have.
    static void* Label(const char* text) {
        OvoAllocateStringParameters p;
        p.szFontName = "absent";
        p.szString = text;
        return Vyk::FE::OvoStringIntegration::AllocateString(&p);
    }
    static void Walk(void* context) {
        Script& s = *static_cast<Script*>(context);
        OvoMath::Mat44_t m;
        m.m[3][0] = 100, m.m[3][1] = 20;
        OvoCXForm half(&gIdentityCXForm);
        half.scale.mnVal = 0xFFFFFF80u;  // alpha halved
        s.table->pfnSetVertexMatrix(m);
        s.table->pfnSetColourTransform(half);
        OvoRenderInfo info;
        info.mnLevel = 3;
        s.table->pfnDrawRenderingUnit(s.unit, info);
        if (s.character) {
            EXPECT_TRUE(s.integration->Render3DCharacter(s.character, 1, Vyk::FE::tCharacterLighting{}));
        }
        info.mnLevel = 4;
        s.table->pfnDrawString(s.label, info);
        ++s.step;
    }
    std::optional<DrawableQuad> quad;
};

TEST_F(FrontEndIntegration, TheRuntimesRequestsBecomePacketsReplayedByImmediateDrawing) {
    Vyk::FE::VykOvoRenderingIntegration integration(SkaterDone, Vyk::RenderUtil::s_pTexture);
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::sInstance, &integration);
    OvoUserFunctions table;
    integration.ApplyRenderingCallbacks(table);
    EXPECT_EQ(table.pfnDrawRenderingUnit, &Vyk::FE::VykOvoRenderingIntegration::DeferredDrawRenderingUnit);
    EXPECT_EQ(table.pfnCustomControlRender, &Vyk::FE::VykOvoRenderingIntegration::CustomControlRender);
    EXPECT_NE(table.pfnCustomControlUpdate, nullptr);
    const uint32_t unit = Vyk::FE::OvoRenderingIntegration::AddRenderingUnit({10, 30, 200, 50, 0x2040C0FFu, nullptr});
    ASSERT_EQ(unit, 1u);
    Script script{&table, &integration, nullptr, unit, Label("label")};
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    Log();
    integration.Render(0, Walk, &script);
    EXPECT_EQ(script.step, 1);
    EXPECT_EQ(GfxMan->GetCurrentCameraIndex(), CAMERAIDX_OVO_SCREENSCAMERA);
    // Both requests went behind (no skater or photo), each with the kept matrix and transform.
    DeferredManFE& fe = integration.Renderer();
    ASSERT_EQ(fe.m_OvoBackLayer.GetHeldCount(), 2u);
    const OvoPacket* p = fe.m_OvoBackLayer.m_packets[0];
    EXPECT_EQ(p->m_RenderingUnit, unit);
    EXPECT_EQ(p->m_String, nullptr);
    EXPECT_EQ(p->m_RenderInfo.mnLevel, 3u);
    EXPECT_EQ(p->m_Matrix.m[3][0], 100.0f);
    EXPECT_EQ(p->m_CXForm.scale.mnVal, 0xFFFFFF80u);
    const OvoPacket* text = fe.m_OvoBackLayer.m_packets[1];
    EXPECT_EQ(text->m_RenderingUnit, 0u);
    EXPECT_EQ(text->m_String, script.label);
    EXPECT_EQ(text->m_RenderInfo.mnLevel, 4u);
    // The replay drew the unit's quad through the matrix, in its colour with half the alpha.
    const std::vector<Quad> q = Quads(Log());
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x, 10.0f);
    EXPECT_EQ(q[0].w, 200.0f);
    EXPECT_EQ(Vyk::FE::OvoRenderingIntegration::sColourTransform.scale.mnVal, 0xFFFFFF80u);
    EXPECT_EQ(Vyk::FE::OvoRenderingIntegration::sVertexMatrix.m[3][1], 20.0f);
    Vyk::FE::OvoStringIntegration::DeallocateString(script.label, 2);
}

TEST_F(FrontEndIntegration, TheCharacterAndPhotosMoveLaterRequestsForwardAndUnloadingDropsTheGrabs) {
    {
        Vyk::FE::VykOvoRenderingIntegration integration(SkaterDone, nullptr);
        OvoUserFunctions table;
        integration.ApplyRenderingCallbacks(table);
        integration.Load3DCharacter();
        ASSERT_NE(DeferredManFE::s_ColorScreenGrabFullTop.GetTexture(), nullptr);
        CommonPacketComponent geometry = Zeroed<CommonPacketComponent>();
        quad->Fill(geometry);
        const Vyk::FE::tCharacterMesh mesh{&geometry, quad->vb, Vyk::RenderUtil::s_pTexture, Vyk::RenderUtil::s_pTexture};
        Script script{&table, &integration, &mesh, 0, Label("label")};
        integration.Render(0, Walk, &script);
        DeferredManFE& fe = integration.Renderer();
        EXPECT_EQ(fe.m_OvoBackLayer.GetHeldCount(), 1u) << "the unit before the character";
        EXPECT_EQ(fe.m_OvoFrontLayer.GetHeldCount(), 1u) << "the string after it";
        ASSERT_EQ(fe.m_SkaterLayer.GetHeldCount(), 1u);
        const SkaterPacket* s = fe.m_SkaterLayer.m_packets[0];
        EXPECT_EQ(s->m_eCameraIndex, CAMERAIDX_CAC_CAMERA);
        EXPECT_FALSE(s->m_bForceZWrite);
        EXPECT_EQ(s->m_pVB, quad->vb);
        EXPECT_EQ(gSkaterDone, 2) << "both halves";
        // A photo alone in the next frame; the unload flag drops the grabs first.
        integration.Render(Vyk::FE::VykOvoRenderingIntegration::kRenderUnload3DCharacter, nullptr, nullptr);
        EXPECT_EQ(DeferredManFE::s_ColorScreenGrabFullTop.GetTexture(), nullptr);
        EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::mCaCSkater, nullptr) << "the preview goes with the grabs";
        EXPECT_FALSE(Vyk::FE::VYKCACManager::Get().IsLoaded());
        EXPECT_TRUE(integration.RenderPhoto(40, 60, 200, 150, 0.5f, 0.5f, Vyk::RenderUtil::s_pTexture));
        EXPECT_EQ(fe.m_PhotoLayer.GetHeldCount(), 1u);
        OvoRenderInfo info;
        table.pfnDrawString(script.label, info);
        EXPECT_EQ(fe.m_OvoFrontLayer.GetHeldCount(), 1u);
        Vyk::FE::OvoStringIntegration::DeallocateString(script.label, 2);
    }
    // Without the integration the table's deferring slots do nothing.
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::sInstance, nullptr);
    OvoRenderInfo info;
    Vyk::FE::VykOvoRenderingIntegration::DeferredDrawString(const_cast<char*>("late"), info);
    Vyk::FE::VykOvoRenderingIntegration::DeferredDrawRenderingUnit(1, info);
}

// An editor that is up at once: a named character whose loader counts as loaded when asked, on
// an animator that has loaded (the front end's own needs the character assets and the disc).
struct InstantLoader : Character::CharacterRecipeLoader {
    InstantLoader() : CharacterRecipeLoader(nullptr, nullptr) {}
    void LoadImpl() override { mState = State_Loaded; }
    void LoadCompleteImpl() override {}
    void ApplyAttributesImpl(int32_t) override {}
};
struct InstantEntities : Vyk::CAC::ICACEntityLoader {
    Character::CharacterRecipeLoader* CreateMarqueeLoader(int32_t, bool) override { return nullptr; }
    Character::CharacterRecipeLoader* CreateMarqueeLoader(const char*, bool) override {
        return new (dizov::kMemCategory_Recipe, "CharacterRecipeLoader", 0) InstantLoader;
    }
    Character::CharacterRecipeLoader* CreateCaCLoader(const char*, Character::CharacterEntity*, Vyk::CAC::ICACMessageHandler*,
                                                      Character::tInstanceCloneType, const Vyk::CAC::tPartMap&) override {
        return nullptr;
    }
    Character::CharacterRecipeLoader* CreateCaCPartsLoader(const char*, Character::CharacterEntity*, const Vyk::CAC::tPartMap&) override {
        return nullptr;
    }
};
struct LoadedAnimator : Vyk::CAC::ICACAnimator {
    void Init() override {}
    void Purge() override {}
    void AssociateToEntity(Vyk::Entity*) override {}
    void DisassociateFromEntity() override {}
    void Update(uint32_t) override {}
    void PlayAnimation(Vyk::CAC::eCaCAnimation a) override { played = a; }
    void SetIdleAnimation(Vyk::CAC::eCaCAnimation a, bool) override { idle = a; }
    bool Enabled() override { return true; }
    bool IsAnimLoaded() override { return true; }
    bool IsAnimLoading() override { return false; }
    Vyk::CAC::eCaCAnimation idle = Vyk::CAC::eCaCAnimation_None, played = Vyk::CAC::eCaCAnimation_None;
};
InstantEntities sEntities;
LoadedAnimator sAnimator;

bool StartInstantEditor() {
    Vyk::FE::VYKCACManager& cac = Vyk::FE::VYKCACManager::Get();
    cac.ShutdownAndWait(nullptr);
    sAnimator = LoadedAnimator{};
    cac.Startup(Vyk::eCACFlowCommands_InitialCAC, Vyk::BE::eCharacter(10), nullptr, sEntities, nullptr, nullptr, &sAnimator);
    for (int i = 0; i < 4 && !cac.IsLoaded(); ++i) cac.Update(33);
    return cac.IsLoaded();
}
void StopInstantEditor() { Vyk::FE::VYKCACManager::Get().ShutdownAndWait(nullptr); }

// The customisation preview between updates of its control: turn requests, easing to the
// target, the state's pivot, and nothing at all while the manager is not loaded.
class CustomisationPreview : public testing::Test {
protected:
    using R = Vyk::FE::VykOvoRenderingIntegration;
    void SetUp() override {
        Vyk::CAC::tCaCPosition positions[2];
        positions[0].state = Vyk::CAC::eCaCState_CAS_Default_FS;
        positions[0].characterPivot[1] = 1.0f;
        positions[0].offset[0] = 0.5f, positions[0].offset[2] = -0.25f;
        positions[0].rotationY = -0.5f, positions[0].rotationX = 0.1f;
        positions[1].state = Vyk::CAC::eCaCState_CAS_Deck_FS;
        positions[1].boardPivot[0] = 2.0f, positions[1].characterPivot[0] = 9.0f;
        positions[1].rotationY = 1.0f;
        Vyk::FE::VYKCACManager::Get().SetPositions(positions, 2);
        ASSERT_TRUE(StartInstantEditor());
        skater.Init();
        R::mCaCSkater = &skater;
        R::mRotateLeft = R::mRotateRight = 0;
    }
    void TearDown() override {
        R::mCaCSkater = nullptr;
        R::mRotateLeft = R::mRotateRight = 0;
        StopInstantEditor();
        Vyk::FE::VYKCACManager::Get().SetPositions(nullptr, 0);
    }
    Vyk::CaCSkater skater;
};

TEST_F(CustomisationPreview, TurningLeftFromJustAboveZeroWrapsAroundOnce) {
    R::SetCACState(Vyk::CAC::eCaCState_CAS_Default_FS, true);
    R::mRotationY = R::mTargetRotationY = 0.01f;
    R::mRotateLeft = 1;
    EXPECT_EQ(R::CustomControlUpdate(nullptr), 1);
    EXPECT_FLOAT_EQ(R::mRotationY, 0.01f - 0.025f + 6.2831855f);
    EXPECT_EQ(R::mTargetRotationY, R::mRotationY);
    EXPECT_EQ(skater.GetUpdateCount(), 1u);
    // Right from just below a full turn comes back over 2 pi.
    R::mRotateLeft = 0, R::mRotateRight = 1;
    R::mRotationY = R::mTargetRotationY = 6.27f;
    R::CustomControlUpdate(nullptr);
    EXPECT_FLOAT_EQ(R::mRotationY, 6.27f + 0.025f - 6.2831855f);
}

TEST_F(CustomisationPreview, TheTargetIsEasedTowardsAndTakenWhenWithinAThousandth) {
    R::SetCACState(Vyk::CAC::eCaCState_CAS_Default_FS, true);
    // The first offset goes to z, the third to x; snapping brings the Y rotation into 0..2 pi.
    EXPECT_FLOAT_EQ(R::mPosition[0], -0.25f);
    EXPECT_FLOAT_EQ(R::mPosition[1], 1.0f);
    EXPECT_FLOAT_EQ(R::mPosition[2], 0.5f);
    EXPECT_FLOAT_EQ(R::mRotationY, -0.5f + 6.2831855f);
    EXPECT_EQ(sAnimator.idle, Vyk::CAC::eCaCAnimation_Idle);
    R::mTargetPosition[0] = 1.0f;
    R::mTargetRotationX = R::mRotationX + 0.0009f;
    R::mTargetRotationY = R::mRotationY;
    R::CustomControlUpdate(nullptr);
    EXPECT_FLOAT_EQ(R::mPosition[0], -0.25f + 1.25f * 0.1f) << "a tenth of the way";
    EXPECT_EQ(R::mRotationX, R::mTargetRotationX) << "within 0.001: reached exactly";
    // Without the manager nothing moves.
    Vyk::FE::VYKCACManager::Get().Shutdown();
    const float before = R::mPosition[0];
    R::CustomControlUpdate(nullptr);
    EXPECT_EQ(R::mPosition[0], before);
    EXPECT_EQ(skater.GetUpdateCount(), 1u);
}

TEST_F(CustomisationPreview, BoardStatesPivotOnTheBoardAndUnknownStatesStayPut) {
    R::SetCACState(Vyk::CAC::eCaCState_CAS_Deck_FS, true);
    EXPECT_EQ(R::mIsRenderingSkater, 0);
    EXPECT_FLOAT_EQ(R::mRotationOffset[0], 2.0f) << "the board pivot";
    EXPECT_FLOAT_EQ(R::mRotationY, 1.0f);
    R::SetCACState(Vyk::CAC::eCaCState_CAS_Hat_WS, false);  // no record: only the idle changes
    EXPECT_EQ(R::mIsRenderingSkater, 1);
    EXPECT_EQ(sAnimator.idle, Vyk::CAC::eCaCAnimation_HeadIdle);
    EXPECT_FLOAT_EQ(R::mRotationOffset[0], 2.0f);
    R::PlayAnimation(Vyk::CAC::eCaCState_CAS_Shoes_WS);
    EXPECT_EQ(sAnimator.played, Vyk::CAC::eCaCAnimation_ShoesPositive);
    R::PlayGestureAnimation(Vyk::BE::eCACCharacterGestures_Punk);
    EXPECT_EQ(sAnimator.played, Vyk::CAC::eCaCAnimation_GesturesPunk);
    R::PlayGestureAnimation(9);
    EXPECT_EQ(sAnimator.played, Vyk::CAC::eCaCAnimation_GesturesPunk);
}

// The render pass's levels: each visible HUD's own bit and always the root movie's.
TEST(FrontEndRenderPass, OnlyTheVisibleHudLevelsAreDrawn) {
    static const char* sVisible = nullptr;
    auto visible = [](const char* name) { return sVisible && std::string(name) == sVisible; };
    sVisible = "CentralHUD";
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::RenderMask(visible), 0x41u);
    sVisible = "AnywhereToggleHUD";
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::RenderMask(visible), 0x5u);
    sVisible = nullptr;
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::RenderMask(visible), 0x1u);
}

// "3DCharacter" lights the preview (lights 0 and 1 loaded) only while the customisation manager
// is loaded and the preview's animation plays (the in-process editor run shows it lit); other
// control names draw nothing.
TEST_F(FrontEndIntegration, TheCharacterControlLightsThePreviewOnlyOnceItIsLoaded) {
    Vyk::FE::VykOvoRenderingIntegration integration(SkaterDone, nullptr);
    OvoUserFunctions table;
    integration.ApplyRenderingCallbacks(table);
    ASSERT_NE(table.pfnCustomControlRender, nullptr);
    auto lights = [&] {
        const std::vector<std::string> log = Log();
        return std::make_pair(Matching(log, "XF LIGHT0").size(), Matching(log, "XF LIGHT1").size());
    };
    Log();
    table.pfnCustomControlRender("3DCharacter", "", nullptr, "", OvoRenderInfo{});
    EXPECT_EQ(lights(), std::make_pair(size_t(0), size_t(0))) << "no preview yet";
    integration.Load3DCharacter();
    EXPECT_FALSE(Vyk::FE::VYKCACManager::Get().IsLoaded()) << "no character assets here: the editor never loads";
    ASSERT_TRUE(StartInstantEditor());
    ASSERT_NE(Vyk::FE::VykOvoRenderingIntegration::mCaCSkater, nullptr);
    Log();
    table.pfnCustomControlRender("Gauge", "", nullptr, "", OvoRenderInfo{});
    EXPECT_EQ(lights(), std::make_pair(size_t(0), size_t(0)));
    table.pfnCustomControlRender("3DCharacter", "", nullptr, "", OvoRenderInfo{});
    EXPECT_EQ(lights(), std::make_pair(size_t(0), size_t(0))) << "loaded, but the preview has no animated pose yet";
    EXPECT_EQ(table.pfnCustomControlUpdate(nullptr), 1);
    EXPECT_EQ(Vyk::FE::VykOvoRenderingIntegration::mCaCSkater->GetUpdateCount(), 1u);
    StopInstantEditor();
}

TEST(FrontEndUnits, TheUnitTableIsAFixedCapacity) {
    Vyk::FE::OvoRenderingIntegration::ClearRenderingUnits();
    for (uint32_t i = 1; i <= Vyk::FE::OvoRenderingIntegration::kMaxRenderingUnits; ++i)
        EXPECT_EQ(Vyk::FE::OvoRenderingIntegration::AddRenderingUnit({}), i);
    EXPECT_EQ(Vyk::FE::OvoRenderingIntegration::AddRenderingUnit({}), 0u) << "full";
    Vyk::FE::OvoRenderingIntegration::ClearRenderingUnits();
}

// A Unifont font of the printable ASCII codes, laid out in memory, on a texture of its atlas, at
// base scale 1 (one glyph pixel a screen unit): glyphs are 8 wide (16 for wide ones) and 16 high.
class UnifontText {
public:
    explicit UnifontText(vykrender_test::LevelScene& textures) {
        static const std::string hex = [] {
            std::string text;
            corvalo::tools::ReadHostFile(corvalo::tools::font::kUnifontHex, text);
            return text;
        }();
        namespace fw = corvalo::tools::font;
        fw::HexGlyphs glyphs;
        fw::FontAtlas atlas;
        std::string error;
        fw::FontOptions options;
        options.name = "ui";
        // Some ideographs and CJK punctuation (16 wide) for the line-breaking rules.
        options.ranges = {{0x20, 0x7E}, {0x3001, 0x3002}, {0x300C, 0x300D}, {0x4E00, 0x4E0F}};
        if (!fw::ParseHex(hex, glyphs, error) || !fw::LayOutFont(glyphs, options, atlas, error)) return;
        const renderengine::Texture* texture =
            textures.Made(atlas.width, atlas.height, [&](uint32_t x, uint32_t y) { return atlas.rgba[y * atlas.width + x]; });
        font.Init(nullptr, Vyk::RenderUtil::GetFontVertexProgramState(), Vyk::RenderUtil::s_PixelProgram[0]);
        font.SetBaseScale({1.0f, 1.0f});
        loaded = font.LoadFont(atlas.header.data(), uint32_t(atlas.header.size()), texture);
    }
    Vyk::Render::cFont font;
    bool loaded = false;
};

UnifontText* gTextFont = nullptr;
Vyk::FE::OvoStringIntegration::tFontChoice TextFont(const char* name) {
    if (!gTextFont || !name || std::string(name) != "Sans") return {};
    return {&gTextFont->font, 0.0f, 0.0f, 1.25f};
}

class UiTextTest : public vykrender_test::GoldenGraphicsTest {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        text.emplace(textures);
        ASSERT_TRUE(text->loaded);
        gTextFont = &*text;
        Vyk::FE::OvoStringIntegration::sFontLookup = TextFont;
    }
    void TearDown() override {
        Vyk::FE::OvoStringIntegration::sFontLookup = nullptr;
        gTextFont = nullptr;
        text.reset();
        GoldenGraphicsTest::TearDown();
    }
    static std::string Utf8(const uint16_t* line) {
        std::string s;
        for (; line && *line; ++line) s += *line < 0x80 ? char(*line) : '?';
        return s;
    }
    vykrender_test::LevelScene textures;
    std::optional<UnifontText> text;
};

TEST_F(UiTextTest, FieldsBreakAtSpacesAndEscapesOrFitOneLine) {
    struct Case {
        const char* text;
        float width;
        bool multiline;
        OvoStringAlignment box;
        std::vector<std::string> lines;
        float textWidth;  // 0: the widest line as the font measures it
    } cases[] = {
        {"two words", 60, true, OvoStringAlignment_None, {"two", "words"}, 0},  // the space goes
        {"a\\nb", 200, true, OvoStringAlignment_None, {"a ", "b"}, 0},        // an escape breaks even when it fits
        {"fits well", 200, true, OvoStringAlignment_None, {"fits well"}, 0},
        {"cut at the box", 50, false, OvoStringAlignment_None, {"cut at"}, 48},  // six advances of 8 fit in 50
        {"auto sized", 20, false, OvoStringAlignment_Left, {"auto sized"}, 0},
    };
    Vyk::Render::cFont& font = text->font;
    for (const Case& c : cases) {
        OvoAllocateStringParameters p;
        p.szFontName = "Sans";
        p.x0 = 10, p.y0 = 20, p.x1 = 10 + c.width, p.y1 = 60;
        p.bMultiline = c.multiline;
        p.eBoxAlignment = c.box;
        p.fFontHeight = 1.0f;
        p.szString = c.text;
        auto* s = static_cast<Vyk::FE::VykOvoString*>(Vyk::FE::OvoStringIntegration::AllocateString(&p));
        ASSERT_NE(s, nullptr);
        std::vector<std::string> lines;
        float widest = 0;
        for (int i = 0; i < s->LineCount(); ++i) {
            lines.push_back(Utf8(s->Line(i)));
            widest = std::max(widest, font.TextExtent(lines.back().c_str()));
        }
        EXPECT_EQ(lines, c.lines) << c.text;
        const float width = c.textWidth ? c.textWidth : widest;
        EXPECT_FLOAT_EQ(p.fTextWidth, width) << c.text;
        EXPECT_EQ(p.nMaxScroll, c.lines.size()) << c.text;
        EXPECT_FLOAT_EQ(p.fTextHeight, font.GetMaxCharHeight()) << c.text;
        if (c.box == OvoStringAlignment_None) EXPECT_FLOAT_EQ(p.x1, 10 + c.width) << "the box stays: " << c.text;
        else EXPECT_FLOAT_EQ(p.x1, 10 + width) << "an auto-sized box takes the width: " << c.text;
        Vyk::FE::OvoStringIntegration::DeallocateString(s, 2);
    }
}

TEST_F(UiTextTest, ADollarTextIsALabelTheLocaliserMayHave) {
    corvalo::test::ClearLabels();
    ASSERT_TRUE(corvalo::test::SetLabel("TITLE", "Skate"));
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {{"$TITLE", "Skate"}, {"$ELSEWHERE", "$ELSEWHERE"}, {"TITLE", "TITLE"}, {"$", "$"}};
    for (const auto& c : cases) {
        OvoAllocateStringParameters p;
        p.szFontName = "Sans";
        p.x1 = 400, p.y1 = 40;
        p.fFontHeight = 1.0f;
        p.szString = c.text;
        auto* s = static_cast<Vyk::FE::VykOvoString*>(Vyk::FE::OvoStringIntegration::AllocateString(&p));
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->LineCount(), 1) << c.text;
        EXPECT_EQ(Utf8(s->Line(0)), c.shown) << c.text;
        Vyk::FE::OvoStringIntegration::DeallocateString(s, 2);
    }
    corvalo::test::ClearLabels();
}

TEST_F(UiTextTest, ClosingPunctuationNeverStartsALineAndOpeningNeverEndsOne) {
    EXPECT_TRUE(Vyk::FE::VykOvoString::IsDontBreakBefore(0x3002));  // ideographic full stop
    EXPECT_TRUE(Vyk::FE::VykOvoString::IsDontBreakBefore(0x30C3));  // small tsu
    EXPECT_TRUE(Vyk::FE::VykOvoString::IsDontBreakAfter(0x300C));   // opening corner bracket
    EXPECT_FALSE(Vyk::FE::VykOvoString::IsDontBreakBefore(0x4E00));
    EXPECT_FALSE(Vyk::FE::VykOvoString::IsDontBreakAfter(0x4E00));
}

// Ideographs break anywhere but never before closing punctuation and never after an opening
// bracket: each break moves back to the last place both rules allow.
TEST_F(UiTextTest, IdeographsBreakWhereThePunctuationRulesAllow) {
    struct Case {
        std::u16string text;
        float width;  // ideographs are 16 wide
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"\u4E00\u4E01\u4E02\u4E03\u4E04\u4E05", 64, {u"\u4E00\u4E01\u4E02\u4E03", u"\u4E04\u4E05"}},
        // the full stop would begin the second line: the break moves before the ideograph ahead of it
        {u"\u4E00\u4E01\u4E02\u4E03\u3002\u4E05", 64, {u"\u4E00\u4E01\u4E02", u"\u4E03\u3002\u4E05"}},
        // the opening bracket would end the first line: it begins the second instead
        {u"\u4E00\u4E01\u300C\u4E03\u4E04", 48, {u"\u4E00\u4E01", u"\u300C\u4E03\u4E04"}},
        // Latin text inside breaks only at its spaces
        {u"\u4E00ab cd", 40, {u"\u4E00ab", u"cd"}},
    };
    for (const Case& c : cases) {
        std::string utf8;
        for (char16_t ch : c.text) {
            if (ch < 0x80) utf8 += char(ch);
            else utf8 += {char(0xE0 | (ch >> 12)), char(0x80 | ((ch >> 6) & 0x3F)), char(0x80 | (ch & 0x3F))};
        }
        OvoAllocateStringParameters p;
        p.x1 = c.width, p.y1 = 100;
        p.bMultiline = true;
        p.fFontHeight = 1.0f;
        p.szString = utf8.c_str();
        Vyk::FE::VykOvoString s(&p, &text->font, 0, 0, 1);
        std::vector<std::u16string> lines;
        for (int i = 0; i < s.LineCount(); ++i) lines.emplace_back(reinterpret_cast<const char16_t*>(s.Line(i)));
        EXPECT_EQ(lines, c.lines) << utf8;
    }
}

// Where each line starts: right-aligned lines end at the box's right edge (plus the font's x
// offset), centred and unaligned ones sit in the middle, and justified text or an alignment the
// runtime should never send start at the left like left-aligned ones.
TEST_F(UiTextTest, LinesStartByTheFieldsAlignmentAndJustifiedIsLeft) {
    const float x0 = 10, width = 200, xOffset = 3;
    struct Case {
        int alignment;
        float share;  // of the room left in the box that lies before the line
    } cases[] = {
        {OvoStringAlignment_Left, 0},   {OvoStringAlignment_Right, 1},   {OvoStringAlignment_Center, 0.5f},
        {OvoStringAlignment_None, 0.5f}, {OvoStringAlignment_Justify, 0}, {7, 0},
    };
    for (const Case& c : cases) {
        OvoAllocateStringParameters p;
        p.x0 = x0, p.x1 = x0 + width, p.y1 = 100;
        p.bMultiline = true;
        p.eAlignment = OvoStringAlignment(c.alignment);
        p.fFontHeight = 1.0f;
        p.szString = "ab cd\\nefgh";
        Vyk::FE::VykOvoString s(&p, &text->font, xOffset, 0, 1);
        ASSERT_EQ(s.LineCount(), 2);
        for (int k = 0; k < 2; ++k) {
            // The line's inked width: a right-aligned line ends at the box's right edge.
            const float inked = text->font.TextExtent(1.0f, 1.0f, s.Line(k));
            EXPECT_GT(inked, 30.0f);
            EXPECT_FLOAT_EQ(s.LineX(k), x0 + xOffset + c.share * (width - inked)) << c.alignment << " line " << k;
        }
    }
}

// A text that would wrap into more lines than a field holds stops at the 30th; an empty text is
// one empty line.
TEST_F(UiTextTest, TextPastThirtyLinesStopsAtTheThirtieth) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += (i ? " w" : "w") + std::to_string(10 + i);
    OvoAllocateStringParameters p;
    p.x1 = 30, p.y1 = 100;  // one three-letter word a line
    p.bMultiline = true;
    p.fFontHeight = 1.0f;
    p.szString = words.c_str();
    Vyk::FE::VykOvoString s(&p, &text->font, 0, 0, 1);
    ASSERT_EQ(s.LineCount(), Vyk::FE::VykOvoString::kMaxLines);
    EXPECT_EQ(p.nMaxScroll, 30u);
    EXPECT_EQ(Utf8(s.Line(0)), "w10");
    EXPECT_EQ(Utf8(s.Line(29)), "w39");

    OvoAllocateStringParameters empty;
    empty.x1 = 30, empty.y1 = 100;
    empty.bMultiline = true;
    empty.szString = "";
    Vyk::FE::VykOvoString none(&empty, &text->font, 0, 0, 1);
    ASSERT_EQ(none.LineCount(), 1);
    EXPECT_EQ(Utf8(none.Line(0)), "");
}

// What a text field sends to the processor: one quad a character, placed from the field through
// the runtime's matrix onto the stage and from the stage onto the screen camera (x by 640 / 1280
// from the full-screen rectangle's left edge at -107, y by 480 / 720), at the units' depth; the
// depth compare is "always" with no mask open and "less or equal" under one.
class UiTextLog : public vykrender_test::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        text.emplace(textures);
        ASSERT_TRUE(text->loaded);
    }
    void TearDown() override {
        text.reset();
        Vyk::FE::OvoRenderingIntegration::maskCount = 0;
        GraphicsTest::TearDown();
    }
    vykrender_test::LevelScene textures;
    std::optional<UnifontText> text;
};

TEST_F(UiTextLog, AFieldsGlyphsGoThroughTheStageOntoTheScreen) {
    OvoAllocateStringParameters p;
    p.x1 = 400, p.y1 = 40;
    p.fFontHeight = 2.0f;
    p.szString = "Hi";
    Vyk::FE::VykOvoString field(&p, &text->font, 0, 0, 1);
    OvoMath::Mat44_t placed;
    placed.m[3][0] = 93, placed.m[3][1] = 30;  // the field at (93, 30) on the stage
    const Vyk::Render::cFont::tGlyph* h = text->font.FindChar('H');
    const float ascent = text->font.GetMaxCharHeight();
    const float stageX = 93 + 2 * h->xoffset, stageY = 30 + 2 * (ascent + h->yoffset);
    char first[96];
    std::snprintf(first, sizeof first, "  v0 pos=(%g,%g,0)", (stageX + 107) * 0.5f, stageY * (480.0f / 720.0f));
    for (int masks : {0, 1}) {
        Vyk::FE::OvoRenderingIntegration::maskCount = masks;
        Vyk::FE::OvoRenderingIntegration::SetVertexMatrix(placed);
        Vyk::FE::OvoRenderingIntegration::SetColourTransform(OvoCXForm(&gIdentityCXForm));
        Vyk::FE::OvoRenderingIntegration::DrawString(&field, OvoRenderInfo{});
        const std::vector<std::string> log = Log();
        const auto draw = std::find(log.begin(), log.end(), "DRAW QUADS fmt=0 count=8");
        ASSERT_NE(draw, log.end()) << "two characters, four corners each";
        EXPECT_EQ(draw[1].substr(0, draw[1].find(" tex0")), first);
        const std::vector<std::string> depth = Matching(log, "BP ZMODE");
        ASSERT_FALSE(depth.empty());
        EXPECT_EQ(depth.front(), masks ? "BP ZMODE enable=1 func=3 update=0" : "BP ZMODE enable=1 func=7 update=0");
    }
}

// A whole texture on the screen: one quad of its own size from the position, blended, without
// the depth test, and the depth test and writes back on afterwards; a name the registry does
// not hold draws nothing.
TEST_F(UiTextLog, ATextureIsOneQuadOfItsOwnSizeBlendedWithoutDepth) {
    EXPECT_FALSE(Vyk::FE::FERenderingManager::RenderTexture("nothing.Texture", 10, 20, dizov::tRGBA(1, 1, 1, 1)));
    EXPECT_EQ(Draws(Log()), 0u);
    const renderengine::Texture& texture = *Vyk::RenderUtil::s_pTexture;
    Vyk::FE::FERenderingManager::RenderTexture(texture, 10, 20, dizov::tRGBA(1, 1, 1, 0.5f));
    const std::vector<std::string> log = Log();
    const auto draw = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("DRAW QUADS", 0) == 0; });
    ASSERT_NE(draw, log.end());
    EXPECT_NE(draw->find("count=4"), std::string::npos) << *draw;
    ASSERT_LE(draw + 5, log.end());
    char corner[64];
    std::snprintf(corner, sizeof corner, "  v2 pos=(%g,%g,", 10.0f + float(texture.m_width), 20.0f + float(texture.m_height));
    EXPECT_EQ(draw[3].rfind(corner, 0), 0u) << draw[3];
    const std::vector<std::string> depth = Matching(log, "BP ZMODE");
    ASSERT_GE(depth.size(), 2u);
    EXPECT_EQ(depth.front(), "BP ZMODE enable=0 func=7 update=0");
    EXPECT_EQ(depth.back(), "BP ZMODE enable=1 func=3 update=1");
    EXPECT_EQ(Matching(log, "BP BLENDMODE").front().find("blend=1"), std::string("BP BLENDMODE ").size()) << "blended";
}

// A menu frame through the integration, EndFrame and the PNG dump: UI panels behind, a photo,
// the posed figure composited on the right and a translucent bar in front.
class FrontEndGolden : public UiTextTest {
protected:
    void SetUp() override {
        UiTextTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(LayerMemory::InitBuffer(0x10000));
        LayerMemory::Reset();
        Vyk::FE::OvoRenderingIntegration::ClearRenderingUnits();
    }
    void TearDown() override {
        Vyk::FE::OvoRenderingIntegration::ClearRenderingUnits();
        LayerMemory::UninitBuffer();
        UiTextTest::TearDown();
    }
    struct Frame {
        OvoUserFunctions* table;
        Vyk::FE::VykOvoRenderingIntegration* integration;
        const Vyk::FE::tCharacterMesh* character;
        const renderengine::Texture* photo;
        uint32_t back, panel, bar;
        void* title = nullptr;  // the bar's text, a host text object of the string integration
    };
    // The movies' walk: two panels, the photo, the character, then the bar over everything.
    static void Walk(void* context) {
        Frame& f = *static_cast<Frame*>(context);
        const OvoRenderInfo info;
        f.table->pfnSetVertexMatrix(OvoMath::Mat44_t{});
        f.table->pfnSetColourTransform(OvoCXForm(&gIdentityCXForm));
        f.table->pfnDrawRenderingUnit(f.back, info);
        f.table->pfnDrawRenderingUnit(f.panel, info);
        EXPECT_TRUE(f.integration->RenderPhoto(40, 150, 240, 180, 1.0f, 1.0f, f.photo));
        Vyk::FE::tCharacterLighting light;
        light.sunColor = {0.55f, 0.5f, 0.4f, 1}, light.sunPosition = {-60, 100, 60, 1};
        light.skyColor = {0.15f, 0.3f, 0.7f, 1}, light.floorColor = {0.35f, 0.2f, 0.08f, 1};
        light.rimColor = {0.9f, 0.95f, 1.0f, 1}, light.rimPosition = {0.7f, 0.2f, -0.7f, 0};
        EXPECT_TRUE(f.integration->Render3DCharacter(f.character, 1, light));
        OvoCXForm translucent(&gIdentityCXForm);
        translucent.scale.mnVal = 0xFFFFFF99u;
        f.table->pfnSetColourTransform(translucent);
        f.table->pfnDrawRenderingUnit(f.bar, info);
        if (f.title) {
            f.table->pfnSetColourTransform(OvoCXForm(&gIdentityCXForm));
            f.table->pfnDrawString(f.title, info);
        }
    }
};

// Looked at: a dark blue screen with a lighter blue panel inset; on the left the test card (eight
// colour bars over a grey grid) as the photo; in the right half the posed figure composited
// from the two half passes (lilac weave, left arm raised, right arm out, the far leg brown in the
// floor colour), squeezed to the half's width; over the bottom a translucent white bar across
// the screen, the figure's feet showing through it, and on the bar "Press A to skate" in dark
// blue Unifont, twice its height and one and a half times its width, centred (the string drawn
// after the character and the bar, placed from the stage as the movies' text is).
TEST_F(FrontEndGolden, PanelsPhotoSkaterAndBar) {
    vykrender_test::SkaterFigure figure;
    const float at[3] = {0, 0, 0};
    const std::vector<float> vertices = figure.SkinnedFigure(at);
    ASSERT_FALSE(vertices.empty());
    figure.Upload(vertices);
    // The character camera frames the figure for the 640 x 960 half passes.
    ViewCamera& cam = GfxMan->mCameras[CAMERAIDX_CAC_CAMERA];
    cam.SetLookAt({0, 1.0f, 0, 1}, {0, 1.2f, 4.2f, 1}, {0, 1, 0, 0});
    cam.SetPerspectiveMatrixDegrees(40.0f, 0.5f, 50.0f, 640.0f / 960.0f);
    cam.mType = CAMERA_TYPE_CAC;
    // The test card: eight colour bars over a grey grid.
    const renderengine::Texture* card = textures.Made(64, 48, [](uint32_t x, uint32_t y) {
        static constexpr uint32_t kBars[8] = {0xFFFFFFFFu, 0xFFFF00FFu, 0x00FFFFFFu, 0x00FF00FFu,
                                              0xFF00FFFFu, 0xFF0000FFu, 0x0000FFFFu, 0x000000FFu};
        if (y < 32) return kBars[x / 8];
        return (x % 8 == 0 || y % 8 == 0) ? 0xFFFFFFFFu : 0x808080FFu;
    });
    CommonPacketComponent geometry = vykrender_test::Zeroed<CommonPacketComponent>();
    figure.Fill(geometry);
    renderengine::Texture* weave = textures.Made(8, 8, [](uint32_t x, uint32_t y) {
        return (x / 2 + y / 2) % 2 ? 0xE8E0D0FFu : 0xC8C0B0FFu;
    });
    renderengine::Texture* shine = textures.Made(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    const Vyk::FE::tCharacterMesh mesh{&geometry, figure.vb, weave, shine};

    Vyk::FE::VykOvoRenderingIntegration integration(nullptr, nullptr);
    OvoUserFunctions table;
    integration.ApplyRenderingCallbacks(table);
    integration.Load3DCharacter();
    using Unit = Vyk::FE::tRenderingUnit;
    Frame frame{&table, &integration, &mesh, card,
                Vyk::FE::OvoRenderingIntegration::AddRenderingUnit(Unit{0, 0, 640, 480, 0x10204CFFu, nullptr}),
                Vyk::FE::OvoRenderingIntegration::AddRenderingUnit(Unit{20, 40, 600, 400, 0x2A52A8FFu, nullptr}),
                Vyk::FE::OvoRenderingIntegration::AddRenderingUnit(Unit{0, 390, 640, 60, 0xF0F0F0FFu, nullptr})};
    // The bar's title, laid out by the host as the runtime asks: a field on the stage (1280 x
    // 720, its full-screen rectangle from -107 to 1173) across the bar, centred in dark blue at
    // three times the font's size (on the 640 x 480 frame 1.5 times as wide, twice as high).
    OvoAllocateStringParameters title;
    title.szFontName = "Sans";
    title.x0 = -107, title.y0 = 606, title.x1 = 1173, title.y1 = 660;
    title.eAlignment = OvoStringAlignment_Center;
    title.nColour = 0xFF102060u;
    title.fFontHeight = 3.0f;
    title.szString = "Press A to skate";
    ASSERT_NE(table.pfnAllocateString, nullptr);
    frame.title = table.pfnAllocateString(&title);
    ASSERT_NE(frame.title, nullptr);
    GfxMan->SetClearColor(0, 0, 0, 1);
    GfxMan->BeginFrame(true);
    integration.Render(0, Walk, &frame);
    table.pfnDeallocateString(frame.title, 2);
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "frontend", Shown("frontend_frames"), 6);
}

}  // namespace
