// The dump reads a built level back into its description: every model and placement of the
// source, also where the level was baked into world space and kept no placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "AttribSys/runtime/Key.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/Description.h"
#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelDump.h"
#include "ztcore/ZtHash.h"

namespace {

using namespace corvalo::tools::level;

struct Source {
    bool demo;  // the demo disc's level, else the fixture yard
    const char* file;
};

void PrintTo(const Source& s, std::ostream* os) { *os << s.file; }

class LevelDumpTest : public ::testing::TestWithParam<Source> {};

void ExpectNear(const std::array<float, 3>& got, const float* want, const std::string& what) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[size_t(k)], want[k], 1e-4) << what << " axis " << k;
}

TEST_P(LevelDumpTest, ListsEveryModelAndPlacementOfItsDescription) {
    const std::string folder = GetParam().demo ? std::string(CORVALO_DISC_SOURCES) + "/level" : std::string(CORVALO_LEVEL_FIXTURES);
    std::string text, error;
    ASSERT_TRUE(corvalo::tools::ReadHostFile(folder + "/" + GetParam().file, text));
    std::vector<Element> elements;
    ASSERT_TRUE(ReadDescription(text, elements, error)) << error;
    LevelFiles files;
    ASSERT_TRUE(BuildLevel(text, folder, files, error)) << error;
    DumpedLevel level;
    ASSERT_TRUE(DumpLevel(files.models, files.textures, level, error)) << error;
    EXPECT_EQ(level.name, files.name);
    EXPECT_EQ(level.modelArenaId, files.modelArenaId);
    EXPECT_EQ(level.textureArenaId, files.textureArenaId);
    const std::string* space = Attr(elements[0], "space");
    EXPECT_EQ(level.worldSpace, space && *space == "world");

    size_t models = 0, instances = 0, dmos = 0, zones = 0, textures = 0, splines = 0;
    for (const Element& e : elements) {
        if (e.parent != 0) continue;
        const std::string name = *Attr(e, "name");
        if (e.name == "texture") {
            ++textures;
            bool found = false;
            for (const DumpedTexture& t : level.textures) found |= t.name == name;
            EXPECT_TRUE(found) << "texture " << name;
        } else if (e.name == "model") {
            ++models;
            size_t parts = 0;
            for (size_t i = 0; i < elements.size(); ++i)
                parts += elements[i].name == "part" && &elements[size_t(elements[i].parent)] == &e;
            bool found = false;
            for (const DumpedModel& m : level.models)
                if (m.name == name) {
                    found = true;
                    EXPECT_EQ(m.parts.size(), parts) << name;
                }
            EXPECT_TRUE(found) << "model " << name;
        } else if (e.name == "instance" || e.name == "dmo") {
            const bool object = e.name == "dmo";
            ++(object ? dmos : instances);
            float at[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
            if (const std::string* a = Attr(e, "at")) { ASSERT_TRUE(FloatList(*a, at, 3)); }
            if (const std::string* a = Attr(e, "scale")) { ASSERT_TRUE(FloatList(*a, scale, 3)); }
            const DumpedPlacement* found = nullptr;
            for (const DumpedPlacement& p : object ? level.dmos : level.instances)
                if (p.name == name) found = &p;
            ASSERT_NE(found, nullptr) << e.name << " " << name;
            EXPECT_EQ(found->model, *Attr(e, "model")) << name;
            ExpectNear(found->at, at, name + " at");
            if (!object) ExpectNear(found->scale, scale, name + " scale");
            EXPECT_FALSE(found->rotated) << name;
        } else if (e.name == "spline") {
            // Found by its guid, the hash of its name; its points those the description lists,
            // the loop's closing one folded back into loop="1".
            ++splines;
            const DumpedSpline* found = nullptr;
            for (const DumpedSpline& sp : level.splines)
                if (sp.guid == zt::ZtHash64String(name.c_str(), zt::ZTHASH64_INIT)) found = &sp;
            ASSERT_NE(found, nullptr) << "spline " << name << "\n" << level.text;
            EXPECT_EQ(found->guidLocal, Attrib::StringToKey(name.c_str())) << name;
            std::string listed = *Attr(e, "points");
            const size_t n = size_t(std::count(listed.begin(), listed.end(), ',')) + 1;
            for (char& ch : listed) ch = ch == ',' ? ' ' : ch;
            std::vector<float> want(3 * n, 0.0f);
            ASSERT_EQ(found->points.size(), n) << name << ": " << *Attr(e, "points");
            ASSERT_TRUE(FloatList(listed, want.data(), 3 * n)) << name;
            for (size_t k = 0; k < n; ++k) ExpectNear(found->points[k], want.data() + 3 * k, name + " point " + std::to_string(k));
            const std::string* loop = Attr(e, "loop");
            EXPECT_EQ(found->loop, loop && *loop == "1") << name;
            EXPECT_FALSE(found->curved) << name;
        } else if (e.name == "flashzone") {
            ++zones;
            float c[12];
            ASSERT_TRUE(FloatList([&] {
                std::string s = *Attr(e, "corners");
                for (char& ch : s) ch = ch == ',' ? ' ' : ch;
                return s;
            }(), c, 12));
            ASSERT_FALSE(level.flashZones.empty());
            for (size_t k = 0; k < 4; ++k) ExpectNear(level.flashZones.back().corners[k], c + 3 * k, name + " corner");
        }
    }
    // Indicators are models of their own beside the description's.
    EXPECT_GE(level.models.size(), models);
    EXPECT_EQ(level.instances.size(), instances);
    EXPECT_EQ(level.dmos.size(), dmos);
    EXPECT_EQ(level.flashZones.size(), zones);
    EXPECT_EQ(level.textures.size(), textures);
    EXPECT_EQ(level.splines.size(), splines);
    EXPECT_EQ(level.text.find("model=\"?\""), std::string::npos) << level.text;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelDumpTest,
                         ::testing::Values(Source{true, "demo_level.xml"}, Source{false, "yard.xml"}),
                         [](const auto& info) { return std::filesystem::path(info.param.file).stem().string(); });

class LevelDumpDamage : public ::testing::Test {};

// A cut or scribbled arena is refused or read, never followed out of its bytes.
TEST_F(LevelDumpDamage, CutAndDamagedArenasAreRefusedOrReadWithoutCrashing) {
    std::string text, error;
    const std::string folder = std::string(CORVALO_DISC_SOURCES) + "/level";
    ASSERT_TRUE(corvalo::tools::ReadHostFile(folder + "/demo_level.xml", text));
    LevelFiles files;
    ASSERT_TRUE(BuildLevel(text, folder, files, error)) << error;
    DumpedLevel level;
    for (size_t cut : {size_t(0), size_t(16), files.models.size() / 2, files.models.size() - 1}) {
        std::vector<uint8_t> models(files.models.begin(), files.models.begin() + long(cut));
        EXPECT_FALSE(DumpLevel(models, files.textures, level, error)) << cut;
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> textures(files.textures.begin(), files.textures.begin() + long(files.textures.size() / 2));
    EXPECT_FALSE(DumpLevel(files.models, textures, level, error));
    EXPECT_EQ(error.rfind("textures: ", 0), 0u) << error;
    EXPECT_TRUE(DumpLevel(files.models, {}, level, error)) << "the texture arena is optional: " << error;
    EXPECT_TRUE(level.textures.empty());
}

}  // namespace
