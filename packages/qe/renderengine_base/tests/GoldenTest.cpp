// A frame drawn through the device from loaded resources and shown by ShowPixelBuffer, taken from
// VI's PNG dump: a test card, a colour-indexed ramp through its palette and an indexed
// display-list fan, on grey.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/gx/GpRaster.h"
#include "platform/vi/VIHost.h"
#include "renderengine_base/tests/DeviceFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/TestPlatform.h"

namespace renderengine {
namespace {

void Ortho() {
    float m[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 480, 0, 1}, {0, 0, -1, -1}, {0, 0, 0, 1}};
    GXSetProjection(m, GX_ORTHOGRAPHIC);
    float id[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(id, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
}

// Set-up programs, named by the arena's program buffers.
void TexturedProgram() {
    Ortho();
    GXSetNumChans(0);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
}
void ColoredProgram() {
    Ortho();
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
}

class GoldenDeviceTest : public DeviceTest {
    platform::gx::IGpBackend* Backend() override { return &raster; }
    platform::gx::GpRasteriser raster;
};

void PutF(std::vector<uint8_t>& v, float f) {
    be<float> b(f);
    const auto* p = reinterpret_cast<const uint8_t*>(&b);
    v.insert(v.end(), p, p + 4);
}

// A quad of position and texture coordinate (stride 20).
std::vector<uint8_t> Quad(float x0, float y0, float x1, float y1) {
    std::vector<uint8_t> v;
    const float c[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    for (const auto& q : c) PutF(v, q[0]), PutF(v, q[1]), PutF(v, -0.5f), PutF(v, q[2]), PutF(v, q[3]);
    return v;
}

uint16_t Rgb5a3(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)); }

TEST_F(GoldenDeviceTest, DeviceResources) {
    ASSERT_NE(ProgramBuffer::RegisterProgram("renderengine.test.textured", TexturedProgram), 0u);
    ASSERT_NE(ProgramBuffer::RegisterProgram("renderengine.test.colored", ColoredProgram), 0u);

    RenderResourceWriter w(0x67000010);
    // The test card: red, green, blue and white quadrants.
    std::vector<uint32_t> card(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            card[y * 64 + x] = x < 32 ? (y < 32 ? 0xFF0000FFu : 0x0000FFFFu) : (y < 32 ? 0x00FF00FFu : 0xFFFFFFFFu);
    corvalo::tools::render::TextureRecord cardTex;
    std::string error;
    ASSERT_TRUE(corvalo::tools::render::EncodeTexture(PIXELFORMAT_RGB565, 64, 64, card, false, cardTex, error));
    const uint32_t cardId = w.AddTexture(cardTex);
    std::vector<uint8_t> ramp(32 * 8);
    for (uint32_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t((i % 32) * 8);
    const uint32_t rampId = w.AddTexture(corvalo::tools::render::IndexedTexture(PIXELFORMAT_C8, 32, 8, ramp));
    std::vector<uint16_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = Rgb5a3(i, i, 255 - i);  // blue to yellow
    const uint32_t paletteId = w.AddPalette(PIXELFORMAT_RGB5A3, palette);
    SamplerState::Parameters sp{};
    sp.mipFilter = FILTERMODE_NONE;
    const uint32_t samplerId = w.AddSamplerState(sp);

    VertexDescriptor::Parameters texturedDesc;
    texturedDesc.elements[0].type = ELEMENTTYPE_POS, texturedDesc.elements[0].format = VERTEXFORMAT_FLOAT3;
    texturedDesc.elements[1].type = ELEMENTTYPE_TEX0, texturedDesc.elements[1].format = VERTEXFORMAT_FLOAT2;
    const uint32_t texturedVps = w.AddVertexProgramState(
        w.AddVertexDescriptor(texturedDesc), w.AddProgramBuffer(ProgramBuffer::TYPE_VERTEX, "renderengine.test.textured"));
    const uint32_t cardQuad = w.AddVertexBuffer(Quad(40, 40, 200, 200));
    const uint32_t rampQuad = w.AddVertexBuffer(Quad(240, 40, 400, 200));
    const uint32_t quadDraw = w.AddDraw(0, 4, PRIMITIVETYPE_QUADS);

    // The fan: positions and colours in two streams, reached through 16-bit indices in a list.
    VertexDescriptor::Parameters fanDesc;
    fanDesc.elements[0].type = ELEMENTTYPE_POS, fanDesc.elements[0].format = VERTEXFORMAT_FLOAT3;
    fanDesc.elements[0].attributeType = ATTRIBUTETYPE_INDEX16;
    fanDesc.elements[1].type = ELEMENTTYPE_CLR0, fanDesc.elements[1].format = VERTEXFORMAT_COLOR_RGBA8;
    fanDesc.elements[1].attributeType = ATTRIBUTETYPE_INDEX16, fanDesc.elements[1].stream = 1;
    const uint32_t fanVps = w.AddVertexProgramState(
        w.AddVertexDescriptor(fanDesc), w.AddProgramBuffer(ProgramBuffer::TYPE_VERTEX, "renderengine.test.colored"));
    const float fan[6][2] = {{520, 300}, {520, 240}, {580, 280}, {560, 360}, {480, 360}, {460, 280}};
    std::vector<uint8_t> positions, colors, list;
    const uint8_t rgba[6][4] = {{255, 255, 255, 255}, {255, 0, 0, 255}, {255, 255, 0, 255},
                                {0, 255, 0, 255},     {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (int i = 0; i < 6; ++i) {
        PutF(positions, fan[i][0]), PutF(positions, fan[i][1]), PutF(positions, -0.5f);
        colors.insert(colors.end(), rgba[i], rgba[i] + 4);
        for (int k = 0; k < 2; ++k) list.push_back(0), list.push_back(uint8_t(i));  // position, colour index
    }
    const uint32_t fanPositions = w.AddVertexBuffer(positions);
    const uint32_t fanColors = w.AddVertexBuffer(colors);
    const uint32_t fanList = w.AddIndexList(list, 6);
    const uint32_t fanDraw = w.AddDrawIndexed(0, 6, PRIMITIVETYPE_TRIANGLEFAN);
    const uint32_t grey = w.AddClearColor(128, 128, 128, 255);
    const uint32_t depth = w.AddClearDepth(1.0f);
    const uint32_t noCull = w.AddRasterizerState(CULLMODE_NONE);
    const uint32_t noDepth = w.AddDepthStencilState({FUNCTION_ALWAYS, 0, 0});
    BlendState::Parameters opaque;
    opaque.m_type = BlendState::TYPE_NONE;
    const uint32_t blend = w.AddBlendState(opaque);
    ASSERT_EQ(Load(w.Write()), nullptr);

    const std::filesystem::path folder = corvalo::test::DiscPath() / "device_frames";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(platform::vi::SetFrameDumpFolder(folder.string()));

    // The first frame's copy clears the EFB to grey for the second.
    Device::Clear(*Object<ClearColorParameters>(grey), *Object<ClearDepthStencilParameters>(depth), 0);
    Device::ShowPixelBuffer(nullptr);
    Device::SetState(Object<RasterizerState>(noCull));
    Device::SetState(Object<DepthStencilState>(noDepth));
    Device::SetState(Object<BlendState>(blend));
    Device::SetViewport(ViewportParameters(*Device::GetDefaultBackBuffer(), 0, 1), 0);

    Device::SetState(Object<VertexProgramState>(texturedVps));
    Device::SetState(Object<SamplerState>(samplerId), 0);
    Device::SetResource(Object<Texture>(cardId), 0);
    Device::SetResource(Object<VertexBuffer>(cardQuad), 0);
    ASSERT_TRUE(Device::Draw(*Object<DrawParameters>(quadDraw)));
    Device::SetResource(Object<Texture>(rampId), 0);
    Device::SetResource(Object<Palette>(paletteId), 0);
    Device::SetResource(Object<VertexBuffer>(rampQuad), 0);
    ASSERT_TRUE(Device::Draw(*Object<DrawParameters>(quadDraw)));

    Device::SetState(Object<VertexProgramState>(fanVps));
    Device::SetResource(Object<VertexBuffer>(fanPositions), 0);
    Device::SetResource(Object<VertexBuffer>(fanColors), 1);
    Device::SetResource(Object<IndexBuffer>(fanList));
    ASSERT_TRUE(Device::Draw(*Object<DrawIndexedParameters>(fanDraw)));
    Device::ShowPixelBuffer(nullptr);

    // Shown at a retrace once its token is back; the dump follows the scan-out.
    const uint32_t before = platform::vi::DumpedFrameCount();
    for (int i = 0; i < 10 && platform::vi::DumpedFrameCount() < before + 2; ++i) VIWaitForRetrace();
    const uint32_t frames = platform::vi::DumpedFrameCount();
    platform::vi::SetFrameDumpFolder("");
    ASSERT_GT(frames, 0u);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", frames - 1);
    corvalo::tools::tpl::Image shown;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((folder / name).string(), shown, error)) << error;
    corvalo::test::ExpectGolden(CORVALO_RENDER_GOLDEN_DIR, "device_resources", shown, 6);
}

// A picture without a golden fails the test and is left in this binary's own scratch folder, so
// that parallel runs and other clones never write over it.
TEST(Golden, AMissingGoldenLeavesTheCandidateInTheTestsScratchFolder) {
    static corvalo::tools::tpl::Image picture;
    picture.width = 2, picture.height = 1;
    picture.rgba = {0xFF0000FFu, 0x00FF00FFu};
    const std::filesystem::path dir = corvalo::test::GoldenCandidateDir();
    if (const char* scratch = std::getenv("TEST_TMPDIR")) {
        EXPECT_EQ(dir, std::filesystem::path(scratch) / "golden");
    }
    std::filesystem::remove(dir / "no_such_golden.png");
    EXPECT_NONFATAL_FAILURE(corvalo::test::ExpectGolden("no/such/folder", "no_such_golden", picture, 0),
                            "no golden picture");
    corvalo::tools::tpl::Image left;
    std::string error;
    ASSERT_TRUE(corvalo::tools::tpl::ReadPng((dir / "no_such_golden.png").string(), left, error)) << error;
    EXPECT_EQ(left.rgba, picture.rgba);
    EXPECT_TRUE(std::filesystem::exists(dir / "no_such_golden_x4.png"));
}

}  // namespace
}  // namespace renderengine
