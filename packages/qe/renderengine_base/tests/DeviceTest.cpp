// The device over the platform: start parameters, tokens, bind slots and what draws send to
// the GP (through the recorder's log), and the frame pacing on the GP thread and VI.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gx/GpEfb.h"
#include "platform/gx/Texels.h"
#include "platform/os/OSInterrupts.h"
#include "platform/os/OSTime.h"
#include "renderengine_base/Helpers.h"
#include "renderengine_base/tests/DeviceFixture.h"

namespace renderengine {
namespace {

TEST(DeviceParameters, EachBadParameterIsRefusedAndNothingStarts) {
    struct Case {
        const char* what;
        void (*spoil)(Device::Parameters&);
    } cases[] = {
        {"back-buffer format", [](Device::Parameters& p) { p.m_backBufferFormat = p.m_depthStencilFormat = 3; }},
        {"depth format differs", [](Device::Parameters& p) { p.m_depthStencilFormat = PIXELFORMAT_RGB565_Z16; }},
        {"front-buffer format", [](Device::Parameters& p) { p.m_frontBufferFormat = PIXELFORMAT_RGB565; }},
        {"no render mode", [](Device::Parameters& p) { p.m_renderMode = nullptr; }},
        {"back-buffer width", [](Device::Parameters& p) { p.m_backBufferWidth = 600; }},
        {"back-buffer height", [](Device::Parameters& p) { p.m_backBufferHeight = 448; }},
        {"front-buffer width", [](Device::Parameters& p) { p.m_frontBufferWidth = 608; }},
        {"front-buffer height", [](Device::Parameters& p) { p.m_frontBufferHeight = 479; }},
        {"FIFO of 0", [](Device::Parameters& p) { p.m_fifoSize = 0; }},
        {"FIFO not a multiple of 32", [](Device::Parameters& p) { p.m_fifoSize = 0x40010; }},
        {"FIFO below 64 KiB", [](Device::Parameters& p) { p.m_fifoSize = 0x8000; }},
        {"FIFO above 24 MiB", [](Device::Parameters& p) { p.m_fifoSize = 24 * 1024 * 1024 + 32; }},
        {"latency 1", [](Device::Parameters& p) { p.m_latency = 1; }},
        {"latency 4", [](Device::Parameters& p) { p.m_latency = 4; }},
        {"compression 4", [](Device::Parameters& p) { p.m_compressionType = 4; }},
    };
    Device::Parameters good;
    good.Initialize(Device::DISPLAY_NTSC);
    EXPECT_TRUE(good.Validate());
    Device::Initialize();
    for (const Case& c : cases) {
        Device::Parameters p = good;
        c.spoil(p);
        EXPECT_FALSE(p.Validate()) << c.what;
        EXPECT_FALSE(Device::Start(p)) << c.what;
        EXPECT_EQ(Device::GetState(), Device::STATE_INITIALIZE);
    }
    for (uint32_t latency : {2u, 3u}) {
        Device::Parameters p = good;
        p.m_latency = latency;
        EXPECT_TRUE(p.Validate());
    }
}

TEST(DeviceParameters, DisplayTypesSelectTheirModes) {
    struct Case {
        uint32_t type;
        const GXRenderModeObj* mode;
    } cases[] = {{0, &GXNtsc480IntDf}, {1, &GXMpal480IntDf}, {2, &GXPal528IntDf}, {3, &GXEurgb60Hz480IntDf}};
    for (const Case& c : cases) {
        Device::Parameters p;
        p.m_latency = 2;
        p.Initialize(c.type);
        EXPECT_EQ(p.m_renderMode, c.mode);
        EXPECT_EQ(p.m_backBufferHeight, c.mode->xfbHeight);
        EXPECT_EQ(p.m_latency, 3u);
    }
    Device::Parameters p;
    p.Initialize(0);
    p.Initialize(9);
    EXPECT_EQ(p.m_renderMode, &GXNtsc480IntDf) << "an unknown type keeps the mode";
}

TEST_F(DeviceTest, TokenQueriesFollowTheReadBackValue) {
    struct Case {
        uint16_t seen, next, token;
        bool done;
    } cases[] = {
        {0xE000, 10, 5, false},  {0xFFFF, 10, 0xFFFF, false},  // nothing valid arrived
        {20, 30, 20, true},      {20, 30, 0, true},    {20, 30, 21, false}, {20, 30, 30, false},
        {20, 30, 31, true},      {20, 20, 20, true},   {20, 20, 21, true},
        {0xDFF0, 5, 0xDFF0, true}, {0xDFF0, 5, 6, true}, {0xDFF0, 5, 0xDFF1, false},  // wrapped
        {0xDFF0, 5, 5, false},   {0xDFF0, 5, 3, false},
    };
    for (const Case& c : cases) {
        GXSetDrawSync(c.seen);
        GXDrawDone();
        Device::SetTokenCounterForTest(c.next);
        EXPECT_EQ(Device::TokenQueryDone(c.token), c.done) << c.seen << " " << c.next << " " << c.token;
    }
}

TEST_F(DeviceTest, TokensWrapAndTheUnsentCurrentTokenIsSentBeforeWaiting) {
    Device::SetTokenCounterForTest(0xDFFF);
    Device::TokenSendNew();
    EXPECT_EQ(Device::TokenGetCurrent(), 0);
    const uint16_t fence = Device::TokenGetCurrent();
    Device::TokenWaitDone(fence);  // would spin for ever had it not been sent
    EXPECT_EQ(Device::TokenGetCurrent(), 1);
    EXPECT_TRUE(Device::TokenQueryDone(fence));
    EXPECT_EQ(GXReadDrawSync(), 0);
}

TEST_F(DeviceTest, SlotsOutOfRangeAreRefused) {
    Texture::Parameters tp;
    tp.type = Texture::TYPE_2D, tp.format = PIXELFORMAT_I8, tp.width = tp.height = 8, tp.mipLevels = 1;
    Texture* t = Make<Texture>(tp);
    Device::SetResource(t, 8);
    Device::SetResource(static_cast<const Palette*>(nullptr), 9);
    Device::SetResource(Make<VertexBuffer>(VertexBuffer::Parameters{1, 32}), 21);
    EXPECT_EQ(Device::TextureSamplerDirtyBits(), 0u);
    EXPECT_EQ(Device::PaletteDirtyBits(), 0u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Device::BoundTexture(i), nullptr);
}

// A position-colour triangle bound for drawing; returns its vertex buffer.
struct Triangle {
    VertexDescriptor* vd;
    VertexProgramState* vps;
    VertexBuffer* vb;
};
Triangle BindTriangle() {
    Triangle t{};
    t.vd = RenderTest::Make<VertexDescriptor>(PositionColor());
    t.vps = RenderTest::Make<VertexProgramState>({nullptr, t.vd});
    const std::vector<uint8_t> v = TriangleVertices();
    t.vb = RenderTest::Make<VertexBuffer>(VertexBuffer::Parameters{1, uint32_t(v.size())});
    std::memcpy(t.vb->Data(), v.data(), v.size());
    Device::SetState(t.vps);
    Device::SetResource(t.vb, 0);
    return t;
}

DrawParameters DrawOf(uint32_t start, uint32_t count, uint32_t prim = PRIMITIVETYPE_TRIANGLES) {
    DrawParameters d;
    d.m_startVertex = start, d.m_vertexCount = count, d.m_primitiveType = prim;
    return d;
}

TEST_F(DeviceTest, DrawStreamsTheVerticesAndOnlyDirtySlotsAreRebuilt) {
    BindTriangle();
    Texture::Parameters tp;
    tp.type = Texture::TYPE_2D, tp.format = PIXELFORMAT_RGB565, tp.width = tp.height = 8, tp.mipLevels = 1;
    Texture* a = Make<Texture>(tp);
    Texture* b = Make<Texture>(tp);
    SamplerState::Parameters sp{};
    sp.minFilter = FILTERMODE_LINEAR, sp.magFilter = FILTERMODE_LINEAR, sp.mipFilter = FILTERMODE_NONE;
    SamplerState* s = Make<SamplerState>(sp);
    Device::SetResource(a, 0), Device::SetState(s, 0);
    Device::SetResource(b, 3), Device::SetState(s, 3);
    Device::SetResource(a, 5);  // no sampler: not dispatched, stays dirty
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3)));
    std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "BP TEXIMAGE0_").size(), 2u);
    EXPECT_EQ(Matching(log, "BP TEXIMAGE0_5").size(), 0u);
    EXPECT_EQ(Matching(log, "DRAW TRIANGLES fmt=0 count=3").size(), 1u) << testing::PrintToString(log);
    EXPECT_EQ(Device::TextureSamplerDirtyBits(), 1u << 5);
    // Nothing rebinds: the next draw sends no texture state.
    ASSERT_TRUE(Device::Draw(DrawOf(1, 2, PRIMITIVETYPE_LINES)));
    log = Log();
    EXPECT_EQ(Matching(log, "BP TEXIMAGE0_").size(), 0u);
    EXPECT_EQ(Matching(log, "DRAW LINES").size(), 1u);
    Device::SetState(s, 3);
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3)));
    log = Log();
    ASSERT_EQ(Matching(log, "BP TEXIMAGE0_").size(), 1u);
    EXPECT_EQ(Matching(log, "BP TEXIMAGE0_3").size(), 1u);
}

TEST_F(DeviceTest, IndexedTexturesLowerTheirMipFilters) {
    BindTriangle();
    struct Case {
        uint32_t min, mip;
        uint8_t stored, sent;
    } cases[] = {{FILTERMODE_NEAREST, FILTERMODE_LINEAR, 4, 2}, {FILTERMODE_LINEAR, FILTERMODE_LINEAR, 5, 3},
                 {FILTERMODE_LINEAR, FILTERMODE_NEAREST, 3, 3}};
    Texture::Parameters tp;
    tp.type = Texture::TYPE_2D, tp.format = PIXELFORMAT_C8, tp.width = tp.height = 8;
    Texture* ci = Make<Texture>(tp);
    Texture::Parameters dp = tp;
    dp.format = PIXELFORMAT_I8;
    Texture* direct = Make<Texture>(dp);
    Palette* pal = Make<Palette>(Palette::Parameters{PIXELFORMAT_RGB5A3, 256});
    Device::SetResource(pal, 0);
    for (const Case& c : cases) {
        SamplerState::Parameters sp{};
        sp.minFilter = c.min, sp.mipFilter = c.mip, sp.magFilter = 1, sp.maxMipLevel = 3;
        SamplerState* s = Make<SamplerState>(sp);
        ASSERT_EQ(s->m_minFilter, c.stored);
        Device::SetResource(ci, 0), Device::SetState(s, 0);
        Device::SetResource(direct, 1), Device::SetState(s, 1);
        ASSERT_TRUE(Device::Draw(DrawOf(0, 3)));
        const std::vector<std::string> log = Log();
        const std::vector<std::string> mode0 = Matching(log, "BP TEXMODE0_0");
        const std::vector<std::string> mode1 = Matching(log, "BP TEXMODE0_1");
        ASSERT_EQ(mode0.size(), 1u) << testing::PrintToString(log);
        ASSERT_EQ(mode1.size(), 1u);
        EXPECT_NE(mode0[0].find("min=" + std::to_string(c.sent)), std::string::npos) << mode0[0];
        EXPECT_NE(mode1[0].find("min=" + std::to_string(c.stored)), std::string::npos) << mode1[0];
    }
}

TEST_F(DeviceTest, DisplayListsAreCalledWithRewrittenHeaders) {
    Triangle t = BindTriangle();
    // The list's data: three vertices as a raw stream would hold them.
    const std::vector<uint8_t> v = TriangleVertices();
    VertexBuffer* list = Make<VertexBuffer>(VertexBuffer::Parameters{kTypeDisplayList, uint32_t(v.size())});
    std::memcpy(list->Data() + 3, v.data(), v.size());
    Device::SetResource(list, 0);
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3, PRIMITIVETYPE_TRIANGLEFAN)));
    EXPECT_EQ(list->Data()[0], PRIMITIVETYPE_TRIANGLEFAN);
    EXPECT_EQ(list->Data()[2], 3);
    std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "CALL").size(), 0u) << "sent as its one draw: " << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "DRAW TRIANGLEFAN fmt=0 count=3").size(), 1u);
    // Same type again: the header stays as it is.
    list->Data()[2] = 7;
    Device::UpdateDisplayListHeader(list->Data(), PRIMITIVETYPE_TRIANGLEFAN, 3);
    EXPECT_EQ(list->Data()[2], 7);
    (void)t;
}

// A list buffer holding more than the draw's vertices: the bytes after them (here an EFB copy
// and a scissor) never reach the processor, for a vertex list and for an index list.
TEST_F(DeviceTest, ADisplayListRunsAsItsOneDrawAndNothingAfterIt) {
    Triangle t = BindTriangle();
    const std::vector<uint8_t> v = TriangleVertices();
    const uint8_t trailing[] = {0x61, 0x4B, 0x00, 0x00, 0x01,   // copy destination
                                0x61, 0x52, 0x00, 0x40, 0x00,   // copy execute
                                0x61, 0x20, 0x00, 0x10, 0x08};  // scissor
    VertexBuffer* list = Make<VertexBuffer>(VertexBuffer::Parameters{kTypeDisplayList, uint32_t(v.size() + sizeof trailing)});
    std::memcpy(list->Data() + 3, v.data(), v.size());
    std::memcpy(list->Data() + 3 + v.size(), trailing, sizeof trailing);
    Device::SetResource(list, 0);
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3, PRIMITIVETYPE_TRIANGLES)));
    std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "DRAW TRIANGLES fmt=0 count=3").size(), 1u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "BP COPY").size(), 0u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "BP SCISSOR").size(), 0u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "ERROR").size(), 0u) << testing::PrintToString(log);
    // Fewer vertices than the list holds: still one draw, of those.
    ASSERT_TRUE(Device::Draw(DrawOf(0, 1, PRIMITIVETYPE_POINTS)));
    log = Log();
    EXPECT_EQ(Matching(log, "DRAW POINTS fmt=0 count=1").size(), 1u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "BP").size(), 0u) << testing::PrintToString(log);

    VertexDescriptor::Parameters p = PositionColor();
    p.elements[0].attributeType = ATTRIBUTETYPE_INDEX8;
    p.elements[1].attributeType = ATTRIBUTETYPE_INDEX8;
    Device::SetState(Make<VertexProgramState>({nullptr, Make<VertexDescriptor>(p)}));
    IndexBuffer* indices = Make<IndexBuffer>(IndexBuffer::Parameters{kTypeDisplayList, 8, uint32_t(6 + sizeof trailing), 3});
    const uint8_t pairs[] = {0, 0, 1, 1, 2, 2};
    std::memcpy(indices->Data() + 3, pairs, sizeof pairs);
    std::memcpy(indices->Data() + 3 + sizeof pairs, trailing, sizeof trailing);
    Device::SetResource(indices);
    DrawIndexedParameters d;
    d.m_baseVertex = 0, d.m_indexCount = 3, d.m_primitiveType = PRIMITIVETYPE_TRIANGLES;
    ASSERT_TRUE(Device::Draw(d));
    log = Log();
    EXPECT_EQ(Matching(log, "DRAW TRIANGLES fmt=0 count=3").size(), 1u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "BP COPY").size() + Matching(log, "BP SCISSOR").size(), 0u) << testing::PrintToString(log);
    // A count the list's data cannot hold is refused.
    d.m_indexCount = 20;
    EXPECT_FALSE(Device::Draw(d));
    (void)t;
}

TEST_F(DeviceTest, IndexedDrawsWriteEachIndexPerElement) {
    Triangle t = BindTriangle();
    VertexDescriptor::Parameters p = PositionColor();
    p.elements[0].attributeType = ATTRIBUTETYPE_INDEX8;
    p.elements[1].attributeType = ATTRIBUTETYPE_INDEX8;
    VertexDescriptor* indexed = Make<VertexDescriptor>(p);
    Device::SetState(Make<VertexProgramState>({nullptr, indexed}));
    IndexBuffer* ib = Make<IndexBuffer>(IndexBuffer::Parameters{1, 8, 0, 3});
    ib->Data()[0] = 2, ib->Data()[1] = 0, ib->Data()[2] = 1;
    Device::SetResource(ib);
    DrawIndexedParameters d;
    d.m_baseVertex = 0, d.m_indexCount = 3, d.m_primitiveType = PRIMITIVETYPE_TRIANGLES;
    ASSERT_TRUE(Device::Draw(d));
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "DRAW TRIANGLES fmt=0 count=3").size(), 1u) << testing::PrintToString(log);
    (void)t;
}

TEST_F(DeviceTest, DrawsOutsideTheirBuffersOrWithoutBindingsAreRefused) {
    Triangle t = BindTriangle();
    EXPECT_FALSE(Device::Draw(DrawOf(1, 3))) << "vertices 1..4 of a buffer of three";
    EXPECT_FALSE(Device::Draw(DrawOf(0xFFFFFFFFu, 2))) << "a start that wraps";
    EXPECT_FALSE(Device::Draw(DrawOf(0, 3, 0x91)));
    DrawIndexedParameters d;
    d.m_baseVertex = 0, d.m_indexCount = 3, d.m_primitiveType = PRIMITIVETYPE_TRIANGLES;
    EXPECT_FALSE(Device::Draw(d)) << "no index buffer";
    IndexBuffer* ib = Make<IndexBuffer>(IndexBuffer::Parameters{1, 16, 0, 3});
    ib->Data()[1] = 2, ib->Data()[3] = 9;  // index 9 of a three-vertex buffer
    Device::SetResource(ib);
    EXPECT_FALSE(Device::Draw(d));
    ib->Data()[3] = 1;
    d.m_indexCount = 4;
    EXPECT_FALSE(Device::Draw(d)) << "more indices than the buffer holds";
    d.m_indexCount = 3;
    d.m_baseVertex = 1;
    EXPECT_FALSE(Device::Draw(d)) << "base vertex 1 moves index 2 past the end";
    Device::SetResource(static_cast<const VertexBuffer*>(nullptr), 0);
    EXPECT_FALSE(Device::Draw(DrawOf(0, 3))) << "stream 0 unbound";
    Device::SetState(static_cast<const VertexProgramState*>(nullptr));
    EXPECT_FALSE(Device::Draw(DrawOf(0, 3))) << "no vertex-program state";
    Device::DirectDraw::BatchIterator it;
    EXPECT_FALSE(Device::BeginDirectDraw({PRIMITIVETYPE_QUADS}, &it, false));
    EXPECT_TRUE(Matching(Log(), "DRAW").empty());
    (void)t;
}

TEST_F(DeviceTest, MemCopyToFifoKeepsTheBytesInOrder) {
    Triangle t = BindTriangle();
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_BYTE3;
    p.elements[0].stride = 3;
    Device::SetState(Make<VertexProgramState>({nullptr, Make<VertexDescriptor>(p)}));
    VertexBuffer* vb = Make<VertexBuffer>(VertexBuffer::Parameters{1, 9});
    const uint8_t bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(vb->Data(), bytes, 9);
    Device::SetResource(vb, 0);
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3, PRIMITIVETYPE_POINTS)));
    const std::vector<std::string> log = Log();
    const auto draws = Matching(log, "DRAW POINTS");
    ASSERT_EQ(draws.size(), 1u) << testing::PrintToString(log);
    EXPECT_EQ(Matching(log, "  v"), (std::vector<std::string>{"  v0 pos=(1,2,3)", "  v1 pos=(4,5,6)", "  v2 pos=(7,8,9)"}));
    (void)t;
}

TEST_F(DeviceTest, DirectDrawsWriteThroughTheIteratorsPortMode) {
    VertexDescriptor::Parameters p;
    p.elements[0].type = ELEMENTTYPE_POS, p.elements[0].format = VERTEXFORMAT_FLOAT3;
    Device::SetState(Make<VertexProgramState>({nullptr, Make<VertexDescriptor>(p)}));
    Device::DirectDraw::BatchIterator batch;
    ASSERT_TRUE(Device::BeginDirectDraw({PRIMITIVETYPE_POINTS}, &batch, false));
    EXPECT_EQ(batch.m_primType, uint32_t(PRIMITIVETYPE_POINTS));
    VertexIterator<VertexTypeFloat3> it;
    it.m_scale = 0;  // the write-gather port
    GXBegin(GX_POINTS, GX_VTXFMT0, 2);
    it.Write({1, 2, 3});
    it.Write({4, 5, 6});
    GXEnd();
    EXPECT_EQ(Matching(Log(), "  v"), (std::vector<std::string>{"  v0 pos=(1,2,3)", "  v1 pos=(4,5,6)"}));
}

TEST_F(DeviceTest, ClearSetsTheCopyClearOnlyWhenCopiesClear) {
    ClearColorParameters c;
    c.SetColor(1, 0.5f, 0, 1);
    ClearDepthStencilParameters d;
    d.m_depth = 1;
    Device::Clear(c, d, 0);
    std::vector<std::string> log = Log();
    ASSERT_EQ(Matching(log, "BP CLEAR_AR").size(), 1u) << testing::PrintToString(log);
    EXPECT_NE(Matching(log, "BP CLEAR_Z")[0].find("z=16777215"), std::string::npos) << testing::PrintToString(log);
    Device::SetCopyClear(false);
    Device::Clear(c, d, 0);
    EXPECT_TRUE(Matching(Log(), "BP CLEAR").empty());
    Device::SetCopyClear(true);
}

TEST_F(DeviceTest, StatesProgramTheGpAtOnce) {
    BlendState::Parameters bp;
    bp.m_alphaTestEnable = 2;  // off
    Device::SetState(Make<BlendState>(bp));
    Device::SetState(Make<DepthStencilState>({FUNCTION_GREATER, 1, 0}));
    Device::SetState(Make<RasterizerState>({CULLMODE_BACK}));
    GXCullMode cull;
    GXGetCullMode(&cull);
    EXPECT_EQ(cull, GX_CULL_FRONT) << "cull modes are GX codes: CULLMODE_BACK is GX front";
    const std::vector<std::string> log = Log();
    const std::vector<std::string> z = Matching(log, "BP ZMODE"), blend = Matching(log, "BP BLENDMODE");
    ASSERT_EQ(z.size(), 1u) << testing::PrintToString(log);
    EXPECT_NE(z[0].find("func=4"), std::string::npos) << z[0];
    EXPECT_NE(z[0].find("update=0"), std::string::npos) << z[0];
    const std::vector<std::string> ac = Matching(log, "BP ALPHACOMPARE");
    ASSERT_EQ(ac.size(), 1u);
    EXPECT_NE(ac[0].find("ref1=7"), std::string::npos) << "the test off lets every pixel pass: " << ac[0];
    ASSERT_FALSE(blend.empty());
    EXPECT_NE(blend.back().find("blend=1"), std::string::npos) << blend.back();
    EXPECT_TRUE(StateHelper::Initialize());
    EXPECT_EQ(StateHelper::m_defaultViewportParams.width, 640.0f);
    EXPECT_EQ(StateHelper::m_defaultViewportParams.height, 480.0f);
    EXPECT_EQ(StateHelper::m_defaultScissorRectParams.height, 480u);
}

TEST_F(DeviceTest, ResolveRefusesCopiesThatDoNotFitTheLevel) {
    Texture::Parameters tp;
    tp.type = Texture::TYPE_2D, tp.format = PIXELFORMAT_RGB565, tp.width = 320, tp.height = 240, tp.mipLevels = 2;
    Texture* t = Make<Texture>(tp);
    const PixelBuffer* pb = Device::GetDefaultBackBuffer();
    ASSERT_NE(pb, nullptr);
    uint8_t* after = t->GetPixelData() + t->LevelOffset(2);
    after[0] = 0xAB;
    EXPECT_FALSE(pb->Resolve(t, 0, PIXELFORMAT_RGB565, false, false, 0, 0)) << "640 x 480 into 320 x 240";
    EXPECT_FALSE(pb->Resolve(t, 2, PIXELFORMAT_RGB565, false, false, 16, 16)) << "a level it does not have";
    EXPECT_FALSE(pb->Resolve(t, 1, PIXELFORMAT_RGBA8, false, false, 160, 120)) << "RGBA8 into an RGB565 level";
    EXPECT_TRUE(Matching(Log(), "BP COPY ").empty());
    EXPECT_TRUE(pb->Resolve(t, 0, PIXELFORMAT_RGB565, false, true, 0, 0)) << "halved by the box filter, it fits";
    EXPECT_TRUE(pb->Resolve(t, 1, PIXELFORMAT_RGB565, false, false, 160, 120));
    EXPECT_EQ(Matching(Log(), "BP COPY ").size(), 2u);
    EXPECT_EQ(after[0], 0xAB);
}

// ---- Frame pacing ----

struct Sample {
    uint32_t retrace;
    void* xfb;
    uint8_t luma;
};

Sample Take() {
    const bool enabled = OSDisableInterrupts();
    Sample s{VIGetRetraceCount(), Device::GetDisplayedXFB(), 0};
    s.luma = s.xfb ? *static_cast<uint8_t*>(s.xfb) : 0;
    OSRestoreInterrupts(enabled);
    return s;
}

void ShowGrey(uint8_t grey) {
    ClearColorParameters c{{grey, grey, grey, 255}};
    ClearDepthStencilParameters d;
    d.m_depth = 1;
    Device::Clear(c, d, 0);
    Device::ShowPixelBuffer(nullptr);
}

uint8_t LumaOf(uint8_t grey) {
    uint8_t out[4];
    const uint32_t p = platform::gx::PackRgba(grey, grey, grey, 255);
    platform::gx::RgbPairToYCbCr(p, p, out);
    return out[0];
}

TEST_F(DeviceTest, AFullRingBlocksTheSubmitterUntilAHeldFrameIsReleased) {
    const uint32_t before = VIGetRetraceCount();
    Device::LockedFrontBuffer front;
    Device::LockFrontBuffer(&front);
    void* first = front.pixelData;
    // Frame 2 copies into the shown buffer, so it waits for frame 1's flip; frame 4 finds the
    // ring full behind it.
    for (uint8_t k = 1; k <= 4; ++k) ShowGrey(uint8_t(40 * k));
    EXPECT_GT(VIGetRetraceCount(), before) << "the fourth frame waited for a retrace";
    EXPECT_NE(Take().xfb, first) << "frame 1 was on screen before frame 4 was queued";
}

TEST_F(DeviceTest, FramesAreShownInOrderAndNeverOverwrittenWhileShown) {
    std::vector<Sample> samples;
    for (uint8_t k = 1; k <= 10; ++k) {
        ShowGrey(uint8_t(20 * k));
        samples.push_back(Take());
        VIWaitForRetrace();
        samples.push_back(Take());
    }
    for (int i = 0; i < 8; ++i) {
        VIWaitForRetrace();
        samples.push_back(Take());
    }
    std::vector<uint8_t> shown;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].xfb != samples[i - 1].xfb) {
            shown.push_back(samples[i].luma);
        } else if (samples[i].xfb) {
            EXPECT_EQ(samples[i].luma, samples[i - 1].luma) << "a shown buffer changed under the display at " << i;
        }
    }
    // Frame k shows what the copy of frame k - 1 cleared the EFB to; the first shows black.
    ASSERT_GE(shown.size(), 8u);
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], LumaOf(uint8_t(20 * i))) << i;
}

class SlowDeviceTest : public DeviceTest {
    void Adjust(Device::Parameters& p) override { p.m_vsyncs = 2; }
};

TEST_F(SlowDeviceTest, TwoRetracesPassBetweenFlips) {
    std::vector<Sample> samples{Take()};
    uint32_t flips = 0;
    for (int k = 0; k < 16; ++k) {
        ShowGrey(uint8_t(10 * k));
        VIWaitForRetrace();
        const Sample s = Take();
        if (s.xfb != samples.back().xfb) ++flips;
        samples.push_back(s);
    }
    // Between two flips at least two retraces: no two flips in consecutive retraces.
    uint32_t lastFlip = 0;
    bool any = false;
    for (size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].xfb == samples[i - 1].xfb) continue;
        if (any) {
            EXPECT_GE(samples[i].retrace - lastFlip, 2u) << "flip at retrace " << samples[i].retrace;
        }
        lastFlip = samples[i].retrace, any = true;
    }
    EXPECT_GE(flips, 4u);
}

// A mode drawn in two halves: anti-aliased, and as many XFB lines as the screen.
GXRenderModeObj TwoPassMode() {
    GXRenderModeObj m = GXNtsc480IntDf;
    m.aa = 1;
    m.efbHeight = 242;
    m.xfbHeight = 480;
    m.viHeight = 480;
    return m;
}
GXRenderModeObj gTwoPass = TwoPassMode();

class TwoPassDeviceTest : public DeviceTest {
    void Adjust(Device::Parameters& p) override { p.m_renderMode = &gTwoPass; }
};

TEST_F(TwoPassDeviceTest, EachFrameTakesTwoRingEntriesAndOneToken) {
    uint32_t n0, c0, tn0, tc0;
    Device::FrameCounts(&n0, &c0, &tn0, &tc0);
    const uint16_t token = Device::TokenGetCurrent();
    Device::ShowPixelBuffer(nullptr);  // top half
    Device::ShowPixelBuffer(nullptr);  // bottom half
    uint32_t n1, c1, tn1, tc1;
    Device::FrameCounts(&n1, &c1, &tn1, &tc1);
    EXPECT_EQ((n1 + 3 - n0) % 3, 2u);
    EXPECT_EQ((tn1 + 3 - tn0) % 3, 1u);
    EXPECT_EQ(uint16_t(Device::TokenGetCurrent() - token), 2u) << "both halves send a token";
    const std::vector<std::string> log = Log();
    EXPECT_EQ(Matching(log, "BP COPY ").size(), 2u) << testing::PrintToString(log);
    Device::LockedFrontBuffer front;
    Device::LockFrontBuffer(&front);
    void* shown = front.pixelData;
    for (int i = 0; i < 6 && Take().xfb == shown; ++i) VIWaitForRetrace();
    EXPECT_NE(Take().xfb, shown) << "the frame was shown once its bottom token returned";
}

TEST_F(DeviceTest, StopThenStartRebasesTheFifoWithoutReinitialisingGx) {
    GXSetCullMode(GX_CULL_NONE);
    ShowGrey(100);
    Device::Stop();
    EXPECT_EQ(Device::GetState(), Device::STATE_INITIALIZE);
    EXPECT_EQ(Device::GetDefaultBackBuffer(), nullptr);
    // Something else takes the freed block, so the next one lies elsewhere.
    zt::Resource other = AllocateRenderResource(zt::ResourceDescriptor(0x40000, 32));
    ASSERT_TRUE(Device::Start(params));
    Device::LockedFrontBuffer front;
    Device::LockFrontBuffer(&front);
    EXPECT_EQ(GXGetCPUFifo()->base, static_cast<uint8_t*>(front.pixelData) - params.m_fifoSize);
    GXCullMode cull;
    GXGetCullMode(&cull);
    EXPECT_EQ(cull, GX_CULL_NONE) << "GXInit would have reset the cull mode";
    BindTriangle();
    ASSERT_TRUE(Device::Draw(DrawOf(0, 3)));
    EXPECT_EQ(Matching(Log(), "DRAW TRIANGLES").size(), 1u);
    ShowGrey(50);
    FreeRenderResource(other);
}

}  // namespace
}  // namespace renderengine
