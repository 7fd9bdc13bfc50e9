// The stylised look's starting colour from the attribute collection "default" of class "postfx",
// over vaults our writer makes on a test disc: with the field, and without it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "code/main/vykattribsys/AttribSys.h"
#include "code/main/vykattribsys/tests/VaultDisc.h"
#include "tools/vault/VaultFile.h"
#include "vykrender/render/deferred/PostFXLayers.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

namespace vault = corvalo::tools::vault;
using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

// Four big-endian floats as the writer's "bytes" value.
std::string Vector(const float v[4]) {
    std::string out = "bytes";
    for (int i = 0; i < 4; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &v[i], 4);
        char hex[16];
        std::snprintf(hex, sizeof hex, " %02x %02x %02x %02x", bits >> 24, (bits >> 16) & 255, (bits >> 8) & 255,
                      bits & 255);
        out += hex;
    }
    return out;
}

class PostFXVault : public vykrender_test::GraphicsTest {
protected:
    // Loads a vault whose "default" collection has the colour (when given) and another field,
    // initialises a post-effect layer over it and returns the stylised layer's colour.
    Vector4 ColourAfterInit(const float* colour, const char* folder) {
        corvalo::test::MountVaultDisc();
        std::string schema = "type UMath::Vector4 16\ntype Qe::Reflection::Float 4\nclass postfx\n"
                             "  field Stylized_Colorization_Color UMath::Vector4\n"
                             "  field Bloom_Scale Qe::Reflection::Float\nend\n";
        std::string sources = "collection postfx default\n  Bloom_Scale = 2.5\n";
        if (colour) sources += "  Stylized_Colorization_Color = " + Vector(colour) + "\n";
        sources += "end\n";
        vault::Schema parsed;
        std::string error;
        EXPECT_TRUE(vault::ParseSchema(schema, parsed, error)) << error;
        std::vector<vault::SourceCollection> collections;
        EXPECT_TRUE(vault::ParseSources(sources, collections, error)) << error;
        vault::VaultFiles files;
        EXPECT_TRUE(vault::WriteVault(parsed, collections, {}, files, error)) << error;
        const std::string path = std::string(folder) + "/data/db/";
        corvalo::test::PutOnVaultDisc(path, files);
        Vyk::AttribSys system;
        Attrib::Vault* loaded = system.LoadAttributeSystemVault((path + "skater.vlt").c_str());
        EXPECT_NE(loaded, nullptr);
        PostFXLayer layer;
        layer.Init({});
        const Vector4 got = layer.m_postFXStylizedLayer.m_vColorizeTargetColor;
        layer.UnInit();
        if (loaded) {
            loaded->Deinitialize(false);
            EXPECT_TRUE(loaded->Release());
        }
        return got;
    }
};

TEST_F(PostFXVault, TheColourComesFromTheDefaultCollection) {
    const float colour[4] = {0.75f, 0.25f, 0.5f, 1.0f};
    const Vector4 got = ColourAfterInit(colour, "postfxcolour");
    EXPECT_EQ(got.x, 0.75f);
    EXPECT_EQ(got.y, 0.25f);
    EXPECT_EQ(got.z, 0.5f);
    EXPECT_EQ(got.w, 1.0f);
}

TEST_F(PostFXVault, WithoutTheFieldTheColourIsZero) {
    const Vector4 got = ColourAfterInit(nullptr, "postfxplain");
    EXPECT_EQ(got.x, 0.0f);
    EXPECT_EQ(got.y, 0.0f);
    EXPECT_EQ(got.z, 0.0f);
    EXPECT_EQ(got.w, 0.0f);
}

TEST_F(PostFXVault, WithoutTheCollectionTheColourIsZero) {
    PostFXLayer layer;
    layer.Init({});
    EXPECT_EQ(layer.m_postFXStylizedLayer.m_vColorizeTargetColor.x, 0.0f);
    EXPECT_EQ(layer.m_postFXStylizedLayer.m_vColorizeTargetColor.w, 0.0f);
    layer.UnInit();
}

}  // namespace
