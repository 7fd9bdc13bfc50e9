// The fixture level drawn by DeferredMan::Render from the game camera (slot 5) on the rasteriser,
// shown through EndFrame and the PNG frame dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Golden.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "vykrender/tests/LevelScene.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

using WorldGolden = vykrender_test::LevelGoldenTest;

// Looked at: the brick ground runs from deep blue on the left to orange on the right (the light
// map's columns through the ramp); the small specular box left of the panes is washed pale by
// its highlight; the larger box further left shows the sphere map's faces (blue, magenta,
// yellow); the fence on the right is cut to its bars; the two glass panes in the middle are
// bluer where they overlap; the far wall carries the detail checker with the white sign in
// front; the jumbo screen top right shows the eight colour bars; the sky fills the rest.
TEST_F(WorldGolden, TheFixtureLevelFromTheGameCamera) {
    const std::vector<std::string> seen = BeginLevelFrame();
    EXPECT_EQ(seen.size(), 11u) << "all but the box behind the camera";
    ASSERT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 2u);
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_packets[0]->m_pDiffuseTexture,
              DeferredMan::s_ColorScreenGrabHalf.GetTexture());
    renderer.Render(true);
    corvalo::test::ExpectGolden(CORVALO_DEFERRED_GOLDEN_DIR, "world", Shown("world_frames"), 6);
}

}  // namespace
