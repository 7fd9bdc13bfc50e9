#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneChooser.h"
#include "code/scene/sys/tests/SceneImage.h"

namespace {

using namespace Vyk::Scene;

using scenetest::Build;
using scenetest::Image;

const char kList[] =
    "scene first type=Story track=7 length=2.5 location=1,2,3 orientation=0,0,1 hash=0x1234\n"
    "  character skater_a category=marquee db=scene/a.abin anim=a_0\n"
    "scene second type=Story hash=0x1234\n"  // the same hash: never seen
    "scene replay_story type=Story replay=1\n"
    "  character skater_b category=livingworld db=scene/b.abin anim=b_0\n"
    "scene fly type=Flythrough\n"
    "scene win type=ChallengeWin\n"
    "scene spot_outro type=SpotOutro\n"
    "scene view type=ViewMode\n"
    "  character skater_c db=scene/c.abin anim=c_0\n"
    "  character skater_d db=scene/d.abin anim=d_0\n";

struct Loaders : IAddLoader {
    std::vector<std::string> calls;
    void AddSceneCharacterLoader(uint32_t, const char* schema, Character::Category category) override {
        calls.push_back(std::string("char ") + schema + " " + std::to_string(category));
    }
    void AddSceneCharacterAnimLoader(uint32_t, const char* db) override { calls.push_back(std::string("anim ") + db); }
};

TEST(SceneDirectory, AnswersEveryQueryByHash) {
    const Image image = Build(kList);
    SceneBinDirectory d(image.data(), image.size);
    ASSERT_EQ(d.GetSceneCount(), 7u);
    EXPECT_EQ(d.GetSceneInfoCount(), 4u);
    const struct {
        const char* name;
        uint32_t hash;
        eSceneType type;
        bool skippable, replay, nonVis, characters;
    } cases[] = {
        {"first", 0x1234, SCENE_TYPE_STORY, true, false, true, true},          // first of two wins
        {"replay_story", 0, SCENE_TYPE_STORY, true, true, true, false},        // replay: no characters
        {"fly", 0, SCENE_TYPE_FLYTHROUGH, true, false, false, false},
        {"win", 0, SCENE_TYPE_CHALLENGE_WIN, false, false, true, false},
        {"spot_outro", 0, SCENE_TYPE_SPOT_OUTRO, true, false, true, false},
        {"view", 0, SCENE_TYPE_VIEW_MODE, true, false, true, true},             // above 12: with
        {"SceneNotFound", 0xABCDEF, SCENE_TYPE_NONE, false, false, true, false},  // absent
    };
    for (const auto& c : cases) {
        const uint32_t h = c.hash ? c.hash : SceneNameHash(c.name);
        EXPECT_EQ(d.GetSceneType(h), c.type) << c.name;
        EXPECT_EQ(d.IsSceneSkippable(h), c.skippable) << c.name;
        EXPECT_EQ(d.IsSceneControllingReplay(h), c.replay) << c.name;
        EXPECT_EQ(d.IsSceneNonVisIndicator(h), c.nonVis) << c.name;
        EXPECT_EQ(d.IsSceneWithCharacters(h), c.characters) << c.name;
        EXPECT_STREQ(d.GetSceneNamePtr(h), c.name);
    }
    const SceneBinProperties_t* first = d.GetSceneProperties(0x1234);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(d.GetSceneCameraTrack(0x1234), 7);
    EXPECT_FLOAT_EQ(first->mLength, 2.5f);
    EXPECT_FLOAT_EQ(first->mLocationZ, 3.0f);
    EXPECT_FLOAT_EQ(first->mOrientationZ, 1.0f);
    EXPECT_EQ(d.GetSceneHashFromIndex(1), 0x1234u);
    EXPECT_EQ(d.GetSceneHashFromIndex(7), 0u) << "past the end";
    EXPECT_EQ(d.GetSceneCharacterInfoFromIndex(4), nullptr);
}

TEST(SceneDirectory, HandsOutEachScenesCharactersInOrder) {
    const Image image = Build(kList);
    SceneBinDirectory d(image.data(), image.size);
    const struct {
        const char* scene;
        std::vector<std::string> calls;
    } cases[] = {
        {"view", {"char skater_c 4", "anim scene/c.abin", "char skater_d 4", "anim scene/d.abin"}},
        {"replay_story", {"char skater_b 1", "anim scene/b.abin"}},
        {"fly", {}},
        {"absent", {}},
    };
    for (const auto& c : cases) {
        Loaders loaders;
        d.AddLoaders(SceneNameHash(c.scene), loaders);
        EXPECT_EQ(loaders.calls, c.calls) << c.scene;
    }
}

TEST(SceneDirectory, NamesAreAlwaysTerminated) {
    const Image image = Build("scene abcdef type=Story\n");
    SceneBinDirectory d(image.data(), image.size);
    const struct {
        uint32_t size;
        const char* expected;
    } cases[] = {{3, "ab"}, {6, "abcde"}, {7, "abcdef"}, {64, "abcdef"}};
    for (const auto& c : cases) {
        char buffer[64];
        std::memset(buffer, 'x', sizeof(buffer));
        d.GetSceneName(SceneNameHash("abcdef"), buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
    }
    char type[8];
    d.GetSceneTypeName(SCENE_TYPE_TUTORIAL_OUTRO_SUCCESS, type, sizeof(type));
    EXPECT_STREQ(type, "Tutoria");
    EXPECT_STREQ(SceneBinDirectory::GetTypeName(SCENE_TYPE_VIEW_MODE), "ViewMode");
    EXPECT_STREQ(SceneBinDirectory::GetTypeName(eSceneType(22)), "Invalid Type");
    char path[32];
    SceneBinDirectory::BuildConsolePath(path, sizeof(path), "data\\", "scene\\scene.bin");
    EXPECT_STREQ(path, "data/scene/scene.bin");
}

// Each fault written into a good image: the whole file is refused and the directory is empty.
TEST(SceneDirectory, RefusesABadFileWhole) {
    const Image good = Build("scene s type=Story\n  character c db=scene/c.abin anim=c_0\n");
    ASSERT_EQ(SceneBinDirectory::Check(good.data(), good.size), nullptr);
    const uint32_t record = 16, character = 16 + 104;
    const struct {
        const char* fault;
        uint32_t cutTo;  // 0: keep the size
        uint32_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header cut short", 12, 0, {}},
        {"records past the file", good.size - 1, 0, {}},
        {"scene count too big", 0, 8, {0x00, 0x00, 0x01, 0x00}},
        {"character count huge", 0, 12, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"type 22", 0, record + 4, {22}},
        {"characters past the records", 0, record + 38, {0x00, 0x01}},
        {"two characters, one record", 0, record + 36, {0x00, 0x02}},
        {"unterminated scene name", 0, record + 40, std::vector<uint8_t>(64, 'n')},
        {"unterminated schema", 0, character, std::vector<uint8_t>(32, 's')},
        {"unterminated animation", 0, character + 112, std::vector<uint8_t>(36, 'a')},
        {"database above the data folder", 0, character + 48, {'.', '.', '/', 'x', 0}},
        {"database at the root", 0, character + 48, {'/', 'x', 0}},
    };
    for (const auto& c : cases) {
        Image bad = good;
        if (c.cutTo) bad.size = c.cutTo;
        if (!c.bytes.empty()) std::memcpy(bad.bytes() + c.offset, c.bytes.data(), c.bytes.size());
        EXPECT_NE(SceneBinDirectory::Check(bad.data(), bad.size), nullptr) << c.fault;
        SceneBinDirectory d(bad.data(), bad.size);
        EXPECT_EQ(d.GetSceneCount(), 0u) << c.fault;
        EXPECT_FALSE(d.IsSceneHashValid(SceneNameHash("s"))) << c.fault;
        EXPECT_STREQ(d.GetSceneNamePtr(SceneNameHash("s")), "SceneNotFound") << c.fault;
        EXPECT_TRUE(d.IsSceneNonVisIndicator(SceneNameHash("s"))) << c.fault;
    }
}

TEST(SceneChooser, MapsTricksAndFallsBackToTheTestFlythrough) {
    const Image image = Build("scene TestFlythrough1 type=Flythrough\nscene intro type=Story\n");
    SceneBinDirectory d(image.data(), image.size);
    SceneChooser chooser(d);
    EXPECT_EQ(chooser.GetTrickCount(), 102u);
    const struct {
        const char* trick;
        const char* anim;
    } tricks[] = {
        {"LATEKICKFLIP", "Trickbook_Late_Kickflip_A01_0"}, {"latekickflip", ""}, {"ollie", "Trickbook_Ollie_A01_0"},
        {"slidetail", "Trickbook_FS_Tailslide_A01_0"}, {"BS_5_O", "Trickbook_5_0_A01_0"}, {"", ""}, {nullptr, ""},
    };
    for (const auto& t : tricks) EXPECT_STREQ(chooser.ChooseTrick(t.trick), t.anim) << (t.trick ? t.trick : "null");
    EXPECT_EQ(chooser.VerifyScene("intro"), SceneNameHash("intro"));
    EXPECT_EQ(chooser.VerifyScene("nowhere"), SceneNameHash("TestFlythrough1"));
    EXPECT_EQ(chooser.VerifyScene(5, nullptr), SceneNameHash("TestFlythrough1"));
    // The first mapping of a name wins.
    chooser.AddTrickMapping("ollie", "Other");
    EXPECT_STREQ(chooser.ChooseTrick("ollie"), "Trickbook_Ollie_A01_0");
}

TEST(SceneDirectory, DemoDiscListBuildsItsEightScenes) {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/scene/scenes.txt", std::ios::binary);
    const Image image = Build(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    SceneBinDirectory d(image.data(), image.size);
    EXPECT_EQ(d.GetSceneCount(), 8u);
    EXPECT_EQ(d.GetSceneInfoCount(), 3u);
    EXPECT_EQ(d.GetSceneType(SceneNameHash("demo_race_decline_nis")), SCENE_TYPE_DOZOZ_INTRO_DECLINE);
    EXPECT_EQ(d.GetSceneType(SceneNameHash("ViewScene")), SCENE_TYPE_VIEW_MODE);
    EXPECT_EQ(d.GetSceneType(SceneNameHash("london_intro_nis")), SCENE_TYPE_FLYTHROUGH);
    EXPECT_EQ(d.GetSceneType(SceneNameHash("schoolyard_tutorial_intro")), SCENE_TYPE_FLYTHROUGH);
    EXPECT_EQ(d.GetSceneType(SceneNameHash("pro_nis_01")), SCENE_TYPE_PRO_INTRO);
    EXPECT_TRUE(d.IsSceneWithCharacters(SceneNameHash("pro_nis_01")));
    EXPECT_EQ(d.GetSceneType(SceneNameHash("tellon_contest_intro")), SCENE_TYPE_PRO_CHALLENGE_INTRO);
    EXPECT_TRUE(d.IsSceneHashValid(SceneNameHash("TestFlythrough1")));
    // The film's highlight reel replays recorded frames; it has no characters of its own.
    EXPECT_EQ(d.GetSceneType(SceneNameHash("demo_film_reel")), SCENE_TYPE_HIGHLIGHT);
    EXPECT_TRUE(d.IsSceneControllingReplay(SceneNameHash("demo_film_reel")));
    EXPECT_FALSE(d.IsSceneWithCharacters(SceneNameHash("demo_film_reel")));
}

}  // namespace
