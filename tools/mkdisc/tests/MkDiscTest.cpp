// The disc maker on the demo disc's own sources and on broken ones.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "code/wii/be/GameBackEnd.h"
#include "platform/gx/Texels.h"
#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMHost.h"
#include "platform/tpl/TPL.h"
#include "tests/support/TestPlatform.h"
#include "tools/level/LevelBuilder.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/mkdisc/BitmapFont.h"
#include "tools/mkdisc/MkDisc.h"
#include "tools/stategraph/StateGraphTool.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/vault/VaultFile.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "tools/worldstream/WorldStreamWriter.h"

namespace {

namespace fs = std::filesystem;
namespace mkdisc = corvalo::tools::mkdisc;

struct Decoded {
    uint32_t width = 0, height = 0, format = 0;
    std::vector<uint32_t> rgba;
};

// A texture file read as the game reads it (bound, then image 0 decoded); false when refused.
bool Decode(const fs::path& path, Decoded& out) {
    std::string bytes = corvalo::test::ReadHostFile(path);
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    if (bytes.empty()) return false;
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    auto* file = reinterpret_cast<const TPLPalette*>(aligned.data());
    TPLDescriptor d;
    if (!TPLBind(file, uint32_t(bytes.size())) || !TPLGet(file, uint32_t(bytes.size()), 0, &d)) return false;
    out.width = d.textureHeader->width;
    out.height = d.textureHeader->height;
    out.format = d.textureHeader->format;
    out.rgba.resize(size_t(out.width) * out.height);
    return platform::gx::DecodeTexture(out.format, {d.image, d.imageSize}, out.width, out.height, {}, 0, out.rgba);
}

std::set<uint32_t> Colours(const Decoded& d) { return std::set<uint32_t>(d.rgba.begin(), d.rgba.end()); }

class MkDisc : public testing::Test {
protected:
    static const fs::path& Built() {
        static fs::path out = [] {
            fs::path dir = corvalo::test::DiscPath() / "demo";
            mkdisc::Options options{CORVALO_DISC_SOURCES, dir.string(), CORVALO_SCHEMA, false, {}};
            std::string error;
            EXPECT_TRUE(mkdisc::MakeDisc(options, error)) << error;
            return dir;
        }();
        return out;
    }
};

TEST_F(MkDisc, EveryStrapOfTheTableIsOnTheDiscAndReadsBack) {
    const char* pairs[][2] = {{"jp", "jap"}, {"us", "eng"}, {"eu", "eng"}, {"eu", "ger"}, {"us", "fra"},
                              {"eu", "fra"}, {"us", "spa"}, {"eu", "spa"}, {"eu", "ita"}, {"eu", "dut"}};
    size_t files = 0;
    for (auto& pair : pairs) {
        const char* region = pair[0];
        const char* language = pair[1];
        for (bool wide : {false, true}) {
            Decoded a, b;
            auto name = [&](char letter) {
                return std::string(region) + "_strap" + letter + "_" + language + (wide ? "_ws" : "_pd") + ".tpl";
            };
            ASSERT_TRUE(Decode(Built() / "data/strap" / name('A'), a)) << name('A');
            ASSERT_TRUE(Decode(Built() / "data/strap" / name('B'), b)) << name('B');
            files += 2;
            EXPECT_EQ(a.width, 608u);
            EXPECT_EQ(a.height, 448u);
            EXPECT_EQ(b.width, a.width);
            // Text on a background: two colours each (CMPR keeps both exactly), A's and B's
            // backgrounds differ and the text is the same white.
            std::set<uint32_t> ca = Colours(a), cb = Colours(b);
            EXPECT_EQ(ca.size(), 2u) << name('A');
            EXPECT_EQ(cb.size(), 2u) << name('B');
            EXPECT_TRUE(ca.count(0xFFFFFFFF));
            EXPECT_TRUE(cb.count(0xFFFFFFFF));
            EXPECT_NE(a.rgba[0], b.rgba[0]);
        }
    }
    size_t onDisc = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(Built() / "data/strap"))
        onDisc += e.path().filename().string().find("_strap") != std::string::npos;
    EXPECT_EQ(onDisc, files);
}

TEST_F(MkDisc, TheWideStrapIsDrawnWiderAndTheOtherPicturesRead) {
    Decoded pd, ws;
    ASSERT_TRUE(Decode(Built() / "data/strap/us_strapA_eng_pd.tpl", pd));
    ASSERT_TRUE(Decode(Built() / "data/strap/us_strapA_eng_ws.tpl", ws));
    auto textSpan = [](const Decoded& d) {
        uint32_t lo = d.width, hi = 0;
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                if (d.rgba[y * d.width + x] == 0xFFFFFFFF) lo = std::min(lo, x), hi = std::max(hi, x);
        return hi - lo + 1;
    };
    EXPECT_NEAR(double(textSpan(ws)) / textSpan(pd), 4.0 / 3.0, 0.02);
    struct Picture {
        const char* path;
        uint32_t width, height;
    };
    for (const Picture& p : {Picture{"data/strap/homeBtnIcon.tpl", 64, 24}, Picture{"data/savebanner/vyk_wii.tpl", 48, 48},
                             Picture{"data/savebanner/VYK_Ban_wii.tpl", 192, 64}}) {
        Decoded d;
        ASSERT_TRUE(Decode(Built() / p.path, d)) << p.path;
        EXPECT_EQ(d.width, p.width);
        EXPECT_EQ(d.height, p.height);
        EXPECT_GT(Colours(d).size(), 1u) << p.path;  // the text shows
    }
}

// The HOME menu's layout archive of every console language gives the menu its three labels; the
// languages' labels differ.
TEST_F(MkDisc, EveryHomeMenuArchiveGivesTheMenuItsThreeLabels) {
    std::set<std::string> contents;
    for (const char* name : {"homeBtn.arc", "homeBtn_ENG.arc", "homeBtn_GER.arc", "homeBtn_FRA.arc", "homeBtn_SPA.arc",
                             "homeBtn_ITA.arc", "homeBtn_NED.arc"}) {
        SCOPED_TRACE(name);
        std::string bytes = corvalo::test::ReadHostFile(Built() / "data/hbm/HomeButton2" / name);
        ASSERT_FALSE(bytes.empty());
        HBMDataInfo info{};
        info.layoutBuf = bytes.data();
        info.layoutBufSize = uint32_t(bytes.size());
        ASSERT_TRUE(HBMCreate(&info));
        EXPECT_EQ(platform::hbm::CurrentView().labels, 3);
        platform::hbm::Reset();
        if (std::string(name) != "homeBtn.arc") contents.insert(bytes);
    }
    EXPECT_EQ(contents.size(), 6u) << "each language its own labels";
}

TEST_F(MkDisc, TheVaultAndTheCopiedDataAreThereAndEuFollowsTheOption) {
    fs::path eu = corvalo::test::DiscPath() / "eu";
    std::string error;
    ASSERT_TRUE(mkdisc::MakeDisc({CORVALO_DISC_SOURCES, eu.string(), CORVALO_SCHEMA, true, {}}, error)) << error;
    EXPECT_GT(fs::file_size(eu / "data/db/skater.vlt"), 0u);
    EXPECT_TRUE(fs::exists(eu / "data/db/skater_1.dat"));
    EXPECT_EQ(corvalo::test::ReadHostFile(eu / "data/config/input.cfg"),
              corvalo::test::ReadHostFile(fs::path(CORVALO_DISC_SOURCES) / "data/config/input.cfg"));
    EXPECT_TRUE(fs::exists(eu / "data/buildID.EU"));
    ASSERT_TRUE(mkdisc::MakeDisc({CORVALO_DISC_SOURCES, eu.string(), CORVALO_SCHEMA, false, {}}, error)) << error;
    EXPECT_FALSE(fs::exists(eu / "data/buildID.EU"));
}

// The level's two streams read back whole; every arena loads, and only the presentation's and the
// ribbons' list environment instances.
TEST_F(MkDisc, TheLevelsStreamsAndArenasReadBack) {
    const fs::path& disc = Built();
    for (const char* file : {"DIST_corvalo_London_Pres.wsm", "DIST_corvalo_London_Pres.wst", "DIST_corvalo_London_pres.wsf",
                             "DIST_corvalo_London_Sim.wsm", "DIST_corvalo_London_Sim.wst", "DIST_corvalo_London_sim.wsf"}) {
        const std::string bytes = corvalo::test::ReadHostFile(disc / "data/level/DIST_corvalo_London" / file);
        std::FILE* sink = std::tmpfile();
        ASSERT_NE(sink, nullptr);
        EXPECT_TRUE(corvalo::tools::worldstream::Dump(file, std::vector<uint8_t>(bytes.begin(), bytes.end()), sink)) << file;
        std::fclose(sink);
    }
    const struct {
        const char* path;
        bool instances;
        const char* entries;
    } arenas[] = {
        {"data/content/textures/DIST_corvalo_London.rg2", false, ": 2 entries"},
        // The indicator models' texture arena: their material has no picture.
        {"data/content/world/models/visual_treatments_wii_Textures.rg2", false, ": 1 entries"},
    };
    for (const auto& a : arenas) {
        const std::string bytes = corvalo::test::ReadHostFile(disc / a.path);
        std::string out;
        ASSERT_TRUE(corvalo::tools::worlddata::DumpWorldData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out))
            << a.path << ": " << out;
        EXPECT_EQ(out.find("INSTANCEDATA") != std::string::npos, a.instances) << a.path;
        // A version (the level's texture arenas) and the table of contents: no textures yet.
        EXPECT_NE(out.find(a.entries), std::string::npos) << a.path << ": " << out;
    }
    // The arenas with render resources (the world dumper does not load those): the compass's and
    // the effects' textures in common.rg2 and the indicator models' instances, each listed under its key
    // (big-endian in the table of contents).
    const auto listed = [&](const char* path, uint64_t key) {
        const std::string bytes = corvalo::test::ReadHostFile(disc / path);
        std::string be(8, '\0');
        for (int i = 0; i < 8; ++i) be[size_t(i)] = char(uint8_t(key >> (56 - 8 * i)));
        return bytes.find(be) != std::string::npos;
    };
    for (const char* name : {"compass_arrow", "compass_circle", "dust", "spark", "trix", "cameraflash"})
        EXPECT_TRUE(listed("data/content/textures/common.rg2", corvalo::tools::render::TextureKey(name))) << name;
    EXPECT_TRUE(listed("data/content/world/models/visual_treatments_wii.rg2",
                       corvalo::tools::level::LevelObjectKey("visual_treatments_wii", "instances", "Instances")));
    // The level's sprite sheet: one 32 x 16 colour-indexed texture (4 x 2 frames of 8 pixels) with
    // its palette of the eight colours, both listed as "demo_sprites".
    const std::string sheet = corvalo::test::ReadHostFile(disc / "data/content/sprites/DIST_corvalo_London_sprites.rg2");
    std::string dumped;
    ASSERT_TRUE(corvalo::tools::render::DumpRenderArena(reinterpret_cast<const uint8_t*>(sheet.data()), sheet.size(), dumped))
        << dumped;
    EXPECT_NE(dumped.find("Texture format 0x10809 32x16"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("Palette format 0x1005 length 8"), std::string::npos) << dumped;
    EXPECT_TRUE(listed("data/content/sprites/DIST_corvalo_London_sprites.rg2", corvalo::tools::render::PaletteKey("demo_sprites")));
    EXPECT_NE(dumped.find("demo_sprites"), std::string::npos) << dumped;
}

// The state graphs go onto the disc with twins written afresh: an old twin left on the disc is
// replaced by the one the XML compiles to now.
TEST_F(MkDisc, StateGraphsAndFreshTwins) {
    const fs::path disc = corvalo::test::DiscPath() / "twins";
    const char* const graphs[] = {"ActionGraph_OnBoard", "MotionGraph_OnBoard"};
    for (const char* g : graphs)
        corvalo::test::WriteDiscFile("twins/data/state/" + std::string(g) + ".stategraph", "stale");
    std::string error;
    ASSERT_TRUE(mkdisc::MakeDisc({CORVALO_DISC_SOURCES, disc.string(), CORVALO_SCHEMA, false, {}}, error)) << error;
    for (const char* g : graphs) {
        const std::string xml = corvalo::test::ReadHostFile(fs::path(CORVALO_DISC_SOURCES) / "state" / (std::string(g) + ".xml"));
        ASSERT_FALSE(xml.empty()) << g;
        EXPECT_EQ(corvalo::test::ReadHostFile(disc / "data/state" / (std::string(g) + ".xml")), xml) << g;
        std::vector<uint8_t> twin;
        ASSERT_TRUE(corvalo::tools::stategraph::Compile(xml, "data/state/", twin, error)) << error;
        const std::string written = corvalo::test::ReadHostFile(disc / "data/state" / (std::string(g) + ".stategraph"));
        EXPECT_EQ(written, std::string(twin.begin(), twin.end())) << g;
    }
    // A graph the compiler refuses stops the disc, naming the file.
    const fs::path src = corvalo::test::DiscPath() / "badgraph";
    corvalo::test::WriteDiscFile("badgraph/state/sub/broken.xml", "<?xml version=\"1.0\"?><state name=\"A\"/>");
    EXPECT_FALSE(mkdisc::MakeDisc({src.string(), (src / "out").string(), CORVALO_SCHEMA, false, {}}, error));
    EXPECT_NE(error.find("broken.xml"), std::string::npos) << error;
}

// Broken sources are refused with the file named, never written past the picture or the disc.
TEST_F(MkDisc, BrokenSourcesAreRefusedWithTheirFile) {
    struct Case {
        const char* what;
        const char* straps;
        const char* images;
        const char* labels;
        const char* expected;  // part of the error
    };
    const char* goodStraps = "size 64 32\nformat I8\ntext A\nA\nend\ntext B\nB\nend\npair us eng\n";
    const char* goodImages = "image data/x.tpl 16 16 I8 000000FF FFFFFFFF 1 1\nX\nend\n";
    const char* goodLabels = "text homeBtn_ENG.arc\nCLOSE\nMENU\nRESET\nend\n";
    const Case cases[] = {
        {"a line wider than its picture", "size 16 32\nformat I8\ntext A\nWIDE TEXT\nend\ntext B\nB\nend\npair us eng\n",
         goodImages, goodLabels, "wider than the picture"},
        {"an unknown format", "size 64 32\nformat XYZ\n", goodImages, goodLabels, "unknown format"},
        {"a pair that is not a name", "size 64 32\nformat I8\npair ../x eng\n", goodImages, goodLabels, "straps.txt:3"},
        {"a text without end", "size 64 32\ntext A\nA\n", goodImages, goodLabels, "has no end"},
        {"an image outside the disc", goodStraps, "image ../x.tpl 16 16 I8 000000FF FFFFFFFF 1 1\nX\nend\n", goodLabels, "images.txt:1"},
        {"an image too large", goodStraps, "image data/x.tpl 2048 16 I8 000000FF FFFFFFFF 1 1\nX\nend\n", goodLabels, "images.txt:1"},
        {"too many lines", goodStraps, "image data/x.tpl 16 8 I8 000000FF FFFFFFFF 1 1\nX\nY\nend\n", goodLabels, "do not fit"},
        {"labels of only two items", goodStraps, goodImages, "text homeBtn_ENG.arc\nCLOSE\nMENU\nend\n", "three label lines"},
        {"an archive of another name", goodStraps, goodImages, "text ../x.arc\nA\nB\nC\nend\n", "three label lines"},
        {"a label too wide", goodStraps, goodImages,
         "text homeBtn.arc\nA\nB\nTHIS LABEL HAS FAR TOO MANY LETTERS FOR ANY ITEM OF THE MENU TO HOLD, EVEN IN ITS WIDEST "
         "LAYOUT\nend\n",
         "too large"},
        {"no archive", goodStraps, goodImages, "# nothing\n", "no archive"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path src = corvalo::test::DiscPath() / ("broken" + std::to_string(n++));
        corvalo::test::WriteDiscFile((src.filename() / "strap/straps.txt").string(), c.straps);
        corvalo::test::WriteDiscFile((src.filename() / "images.txt").string(), c.images);
        corvalo::test::WriteDiscFile((src.filename() / "strap/home_labels.txt").string(), c.labels);
        fs::path out = src / "out";
        std::string error;
        EXPECT_FALSE(mkdisc::MakeDisc({src.string(), out.string(), CORVALO_SCHEMA, false, {}}, error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(src / "x.tpl"));
    }
}

// ---- Sign-up places ----
// A challenge's sign-up trigger is the box of its location radius to every side of its place (40 m
// without a radius, as the activity manager takes it). Two sign-ups of one level whose boxes
// overlap can be met together, and the player then gets whichever the game picks first.
namespace vault = corvalo::tools::vault;
using Places = std::function<std::vector<mkdisc::LevelPlace>(const std::string& level)>;

const vault::SourceValue* Field(const vault::SourceCollection& c, const char* name) {
    for (const vault::SourceValue& v : c.mValues)
        if (v.mField == name && !v.mItems.empty()) return &v;
    return nullptr;
}

// A text item as the source reader keeps it: its opening quote, then the text.
std::string Unquoted(const std::string& item) { return !item.empty() && item.front() == '"' ? item.substr(1) : item; }

// What is wrong with the sign-up places of `collections` (one line a fault, none when sound): a
// place its level lacks, or two sign-ups of one level whose trigger boxes overlap.
std::vector<std::string> SignUpFaults(const std::vector<vault::SourceCollection>& collections, const Places& places) {
    std::map<std::string, const vault::SourceCollection*> global;
    for (const vault::SourceCollection& c : collections)
        if (c.mClass == "challenge_global_data") global[c.mName] = &c;
    struct SignUp {
        std::string challenge, place;
        std::array<float, 3> at;
        float half;
    };
    std::map<std::string, std::vector<SignUp>> byLevel;
    std::vector<std::string> faults;
    for (const vault::SourceCollection& c : collections) {
        if (c.mClass != "challenges") continue;
        const vault::SourceValue* ref = Field(c, "GlobalData");
        if (!ref) continue;
        const std::string& item = ref->mItems[0];
        const auto data = global.find(item.substr(item.rfind(' ') + 1));
        if (data == global.end()) continue;
        const vault::SourceValue* location = Field(*data->second, "LocationName");
        const vault::SourceValue* map = Field(*data->second, "ChallengeMap");
        if (!location || !map) continue;
        const int level = std::atoi(map->mItems[0].c_str());
        if (level <= 0 || level >= int(Vyk::BE::kLevelName.size())) {
            faults.push_back(c.mName + ": no level " + map->mItems[0]);
            continue;
        }
        const vault::SourceValue* radius = Field(c, "LocationRadius");
        const float r = radius ? std::strtof(radius->mItems[0].c_str(), nullptr) : 0.0f;
        SignUp s{c.mName, Unquoted(location->mItems[0]), {}, r > 0.0f ? r : 40.0f};
        bool found = false;
        for (const mkdisc::LevelPlace& p : places(Vyk::BE::kLevelName[size_t(level)]))
            if (p.name == s.place) s.at = p.at, found = true;
        if (!found) {
            faults.push_back(c.mName + ": level " + std::to_string(level) + " has no place \"" + s.place + "\"");
            continue;
        }
        byLevel[Vyk::BE::kLevelName[size_t(level)]].push_back(s);
    }
    for (const auto& [level, signUps] : byLevel)
        for (size_t i = 0; i < signUps.size(); ++i)
            for (size_t j = i + 1; j < signUps.size(); ++j) {
                const SignUp &a = signUps[i], &b = signUps[j];
                bool apart = false;
                for (size_t k = 0; k < 3; ++k) apart = apart || std::fabs(a.at[k] - b.at[k]) > a.half + b.half;
                if (!apart) faults.push_back(level + ": " + a.challenge + " and " + b.challenge + " sign up together");
            }
    return faults;
}

std::vector<vault::SourceCollection> Sources(const std::string& text) {
    std::vector<vault::SourceCollection> out;
    std::string error;
    EXPECT_TRUE(vault::ParseSources(text, out, error)) << error;
    return out;
}

// A challenge signed up at `place` on level `map`, with `radius` (none: the default).
std::string SignUpChallenge(const std::string& name, int map, const std::string& place, const char* radius) {
    return "collection challenge_global_data " + name + "\n  ChallengeMap = " + std::to_string(map) +
           "\n  LocationName = \"" + place + "\"\nend\ncollection challenges " + name + "\n" +
           (radius ? std::string("  LocationRadius = ") + radius + "\n" : std::string()) +
           "  GlobalData = ref challenge_global_data " + name + "\nend\n";
}

TEST(SignUpPlaces, OverlappingTriggersOrAMissingPlaceAreFaults) {
    // Level 11's places; level 14 has the same names elsewhere.
    const Places places = [](const std::string& level) {
        if (level == "DIST_Corvalo_Matrix")
            return std::vector<mkdisc::LevelPlace>{{"a", {0, 0, 0}}, {"b", {0, 0, -3}}, {"c", {6.5f, 0, 0}},
                                                 {"d", {0, 0, 0}}, {"e", {0, 0, 6}}};
        if (level == "DIST_Corvalo_Ferro") return std::vector<mkdisc::LevelPlace>{{"b", {0, 0, 0}}};
        return std::vector<mkdisc::LevelPlace>{};
    };
    struct Case {
        const char* what;
        std::string sources;
        size_t faults;
        const char* named;  // part of the first fault
    };
    const Case cases[] = {
        {"one place for two", SignUpChallenge("one", 11, "a", "3") + SignUpChallenge("two", 11, "d", "3"), 1,
         "one and two sign up together"},
        {"3 m apart with 3 m radii", SignUpChallenge("one", 11, "a", "3") + SignUpChallenge("two", 11, "b", "3"), 1, "sign up together"},
        {"boxes that touch", SignUpChallenge("one", 11, "a", "3") + SignUpChallenge("two", 11, "e", "3"), 1, "sign up together"},
        {"boxes half a metre apart", SignUpChallenge("one", 11, "a", "3") + SignUpChallenge("two", 11, "c", "3"), 0, ""},
        {"the default radius reaches far", SignUpChallenge("one", 11, "a", nullptr) + SignUpChallenge("two", 11, "c", "3"), 1,
         "sign up together"},
        {"the same spot on two levels", SignUpChallenge("one", 11, "b", "3") + SignUpChallenge("two", 14, "b", "3"), 0, ""},
        {"a place the level lacks", SignUpChallenge("one", 14, "a", "3"), 1, "level 14 has no place \"a\""},
        {"a level out of the table", SignUpChallenge("one", 99, "a", "3"), 1, "no level 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = SignUpFaults(Sources(c.sources), places);
        ASSERT_EQ(faults.size(), c.faults) << (faults.empty() ? "" : faults[0]);
        if (!faults.empty()) { EXPECT_NE(faults[0].find(c.named), std::string::npos) << faults[0]; }
    }
}

// The disc's own challenges, read back from its vault, at the places its levels were built with.
TEST_F(MkDisc, NoTwoSignUpsOfALevelCanBeMetTogether) {
    const fs::path dump = corvalo::test::DiscPath() / "signup-vault" / "vault.txt";
    fs::create_directories(dump.parent_path());
    const std::string vaultPath = (Built() / "data/db/skater.vlt").string(), out = dump.string();
    const char* const argv[] = {"vault", "dump", vaultPath.c_str(), "-o", out.c_str()};
    ASSERT_EQ(vault::Run(5, argv), 0);
    const std::vector<vault::SourceCollection> collections = Sources(corvalo::test::ReadHostFile(dump));
    size_t signUps = 0;
    for (const vault::SourceCollection& c : collections) signUps += c.mClass == "challenge_global_data" && Field(c, "LocationName");
    ASSERT_GT(signUps, 1u) << "the vault holds the challenges' places";
    for (const std::string& fault : SignUpFaults(collections, mkdisc::LevelPlaces)) ADD_FAILURE() << fault;
}

TEST(BitmapFont, GlyphsDrawWithinTheirCellsAndLowerCaseIsUpper) {
    corvalo::tools::tpl::Image image;
    image.width = 40;
    image.height = 12;
    image.rgba.assign(40 * 12, 0);
    mkdisc::DrawText(image, 0, 0, "Hi", 1, 1, 1);
    mkdisc::DrawText(image, 20, 0, "HI", 2, 1, 1);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 12; ++x) EXPECT_EQ(image.rgba[y * 40 + x] != 0, image.rgba[y * 40 + x + 20] != 0) << x << "," << y;
    EXPECT_EQ(mkdisc::TextWidth("HI", 1), 11);
    EXPECT_EQ(mkdisc::TextWidth("HI", 3), 33);
    // Drawing past the edge drops pixels instead of writing outside the image.
    mkdisc::DrawText(image, 38, 10, "WWW", 3, 4, 4);
    EXPECT_EQ(image.rgba.size(), 40u * 12u);
}

}  // namespace

namespace {

// The names in a folder (none when it is missing).
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) out.insert(e.path().filename().string());
    return out;
}

}  // namespace

// The languages a disc names are the only ones on it: their packs and archives written, the other
// languages' removed from a disc made before with every pack (the game would take Japanese while
// its archive is there); the fonts hold the named packs' characters; a name without a pack folder
// stops the disc, naming it.
TEST_F(MkDisc, TheLanguagesOptionWritesOnlyTheNamedPacks) {
    const fs::path disc = corvalo::test::DiscPath() / "languages";
    fs::remove_all(disc);
    std::string error;
    ASSERT_TRUE(mkdisc::MakeDisc({CORVALO_DISC_SOURCES, disc.string(), CORVALO_SCHEMA, false, {}}, error)) << error;
    const std::set<std::string> every = {"dutch.big", "english.big", "french.big", "german.big",
                                         "italian.big", "japanese.big", "spanish.big"};
    EXPECT_EQ(Names(disc / "data/big"), every) << "no option: every pack";
    const struct {
        std::vector<std::string> languages;
        std::set<std::string> archives, packs;
        bool japaneseInFont;  // whether the fonts then hold the Japanese pack's 語
    } cases[] = {
        {{"japanese"}, {"japanese.big"}, {"japanese"}, true},
        {{"english", "german"}, {"english.big", "german.big"}, {"english", "german"}, false},
    };
    for (const auto& c : cases) {
        mkdisc::Options options{CORVALO_DISC_SOURCES, disc.string(), CORVALO_SCHEMA, false, {}};
        options.languages = c.languages;
        ASSERT_TRUE(mkdisc::MakeDisc(options, error)) << error;
        EXPECT_EQ(Names(disc / "data/big"), c.archives);
        EXPECT_EQ(Names(disc / "data/fe/languages"), c.packs);
        const std::string header = corvalo::test::ReadHostFile(disc / "data/fe/fonts/FloodStd.bmpFont");
        ASSERT_NE(header.find("CharMapSet "), std::string::npos);
        EXPECT_EQ(header.find("\n" + std::to_string(0x8A9E) + " ") != std::string::npos, c.japaneseInFont);
    }
    mkdisc::Options unknown{CORVALO_DISC_SOURCES, disc.string(), CORVALO_SCHEMA, false, {}};
    unknown.languages = {"english", "latin"};
    EXPECT_FALSE(mkdisc::MakeDisc(unknown, error));
    EXPECT_NE(error.find("latin"), std::string::npos) << error;
}
