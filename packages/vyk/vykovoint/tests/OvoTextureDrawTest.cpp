// A textured unit's drawing as the graphics processor records it: both textures, the swap table
// that feeds the alpha texture's green to the second stage, the blend, six vertices with their
// texture coordinates, and the state put back afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vykovoint/OvoGeometry.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

class OvoTextureDraw : public vykrender_test::GraphicsTest {};

// Each wanted line, in order, somewhere in the log; the first one missing, or empty.
std::string MissingInOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& w : wanted) {
        while (at < log.size() && log[at].rfind(w, 0) != 0) ++at;
        if (at == log.size()) return w;
        ++at;
    }
    return {};
}

TEST_F(OvoTextureDraw, DrawTexturesLogsBothTexturesTheSwapTheBlendAndSixVertices) {
    renderengine::Texture *colour = nullptr, *alpha = nullptr;
    zt::Resource colourBlock, alphaBlock;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&colour, &colourBlock, 16, 8, renderengine::PIXELFORMAT_RGB565, false));
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&alpha, &alphaBlock, 16, 8, renderengine::PIXELFORMAT_I8, false));
    const float vertices[6][4] = {{0, 0, -100, 1},  {16, 0, -100, 1}, {16, 8, -100, 1},
                                  {0, 0, -100, 1},  {16, 8, -100, 1}, {0, 8, -100, 1}};
    const float uvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Log();
    ASSERT_TRUE(Vyk::FE::OvoDrawTextures(colour, alpha, vertices, uvs, {1.0f, 0.5f, 0.25f, 0.8f}, identity));
    const std::vector<std::string> log = Log();
    // The colour (1, 0.5, 0.25, 0.8) as bytes, truncated: FF 7F 3F CC.
    EXPECT_EQ(MissingInOrder(log, {"XF MATERIAL0 0xFF7F3FCC", "XF AMBIENT0 0xFF7F3FCC", "XF MATERIAL1 0xFF7F3FCC",
                                   "XF AMBIENT1 0xFF7F3FCC", "BP TEVREG2 a=255 b=204", "BP TEVREG3 a=63 b=127",
                                   "BP TEVREG4 a=255 b=204", "BP TEVREG6 a=255 b=204"}),
              "");
    // Swap table 3 all green on stage 1, the blend, both textures, six vertices; then put back.
    EXPECT_EQ(MissingInOrder(log, {"BP KSEL6 swap_a=1 swap_b=1", "BP KSEL7 swap_a=1 swap_b=1",
                                   "BP TEV_ALPHA1 rswap=3 tswap=3", "BP BLENDMODE blend=1 logic=0 dither=1 color=1 alpha=1 dst=5 src=4",
                                   "BP TEXIMAGE0_0 w-1=15 h-1=7 fmt=4", "BP TEXIMAGE0_1 w-1=15 h-1=7 fmt=1",
                                   "BP TEV_ALPHA1 rswap=3 tswap=3 d=7 c=1 b=4 a=7", "DRAW TRIANGLES fmt=0 count=6",
                                   "  v0 pos=(0,0,-100) tex0=(0,0)", "  v2 pos=(16,8,-100) tex0=(1,1)",
                                   "  v5 pos=(0,8,-100) tex0=(0,1)", "BP BLENDMODE blend=0", "BP KSEL6 swap_a=2 swap_b=2",
                                   "BP KSEL7 swap_a=2 swap_b=3", "BP TEV_ALPHA1 rswap=0 tswap=0"}),
              "");
    EXPECT_EQ(Draws(log), 1u);
    EXPECT_FALSE(Vyk::FE::OvoDrawTextures(colour, nullptr, vertices, uvs, {1, 1, 1, 1}, identity))
        << "no alpha texture, nothing drawn";
    EXPECT_EQ(Draws(Log()), 0u);
    renderengine::FreeRenderResource(colourBlock);
    renderengine::FreeRenderResource(alphaBlock);
}

// A clamped unit samples both textures through a clamping sampler (its edge texels repeat past the
// edges), a wrapped one through the repeating sampler; each draw programs both slots' modes.
TEST_F(OvoTextureDraw, ClampedUnitsClampBothTexturesAndWrappedOnesRepeat) {
    renderengine::Texture *colour = nullptr, *alpha = nullptr;
    zt::Resource colourBlock, alphaBlock;
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&colour, &colourBlock, 16, 8, renderengine::PIXELFORMAT_RGB565, false));
    ASSERT_TRUE(Vyk::RenderUtil::CreateTexture(&alpha, &alphaBlock, 16, 8, renderengine::PIXELFORMAT_I8, false));
    const float vertices[6][4] = {{0, 0, -100, 1},  {16, 0, -100, 1}, {16, 8, -100, 1},
                                  {0, 0, -100, 1},  {16, 8, -100, 1}, {0, 8, -100, 1}};
    const float uvs[6][2] = {{-1, -1}, {2, -1}, {2, 2}, {-1, -1}, {2, 2}, {-1, 2}};
    const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const struct {
        bool wrapped;
        const char* mode;  // GX_CLAMP 0, GX_REPEAT 1
    } cases[] = {{false, "wrap_s=0 wrap_t=0"}, {true, "wrap_s=1 wrap_t=1"}, {false, "wrap_s=0 wrap_t=0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrapped ? "wrapped" : "clamped");
        Log();
        ASSERT_TRUE(Vyk::FE::OvoDrawTextures(colour, alpha, vertices, uvs, {1, 1, 1, 1}, identity, c.wrapped));
        const std::vector<std::string> log = Log();
        EXPECT_EQ(MissingInOrder(log, {std::string("BP TEXMODE0_0 ") + c.mode, "DRAW TRIANGLES"}), "");
        EXPECT_EQ(MissingInOrder(log, {std::string("BP TEXMODE0_1 ") + c.mode, "DRAW TRIANGLES"}), "");
    }
    renderengine::FreeRenderResource(colourBlock);
    renderengine::FreeRenderResource(alphaBlock);
}

}  // namespace
