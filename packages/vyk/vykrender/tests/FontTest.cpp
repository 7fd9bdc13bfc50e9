// Bitmap fonts and the font manager over fonts our writer puts on a test disc, loaded through the
// game asset manager; what they draw is read back from the GP recorder.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <array>
#include <string>
#include <vector>

#include "assets/VykAssetManager.h"
#include "assets/tests/GameAssetTestSupport.h"
#include "dizov/XAllocator.h"
#include "eventsys/EventSys.h"
#include "platform/dvd/DiscHost.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Resources.h"
#include "scaffold/tests/ReportCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/font/FontWriter.h"
#include "tools/render/RenderResourceWriter.h"
#include "vykrender/FontManager.h"
#include "vykrender/ScreenUtil.h"
#include "vykrender/tests/GraphicsFixture.h"
#include "ztcore/ResourceAllocator.h"

namespace {

namespace fw = corvalo::tools::font;
using Vyk::Render::cFont;
using Vyk::Render::cFontManager;
using namespace Vyk::Render;

constexpr const char* kDisc = "fontdisc";

constexpr auto Box = corvalo::tools::font::BoxGlyphHex;

// The three glyphs of every fixture font:
//   'A'    2 x 12 at column 1, top 12 above the baseline (ascent 14), advance 8
//   'B'    8 x 16 filling its cell, advance 8
//   U+FF80 4 x 8 at column 0, top 10 above the baseline, advance 8
const fw::HexGlyphs& Glyphs() {
    static const fw::HexGlyphs glyphs = [] {
        fw::HexGlyphs g;
        std::string error;
        EXPECT_TRUE(fw::ParseHex(Box('A', 1, 3, 2, 14) + Box('B', 0, 8, 0, 16) + Box(0xFF80, 0, 4, 4, 12), g, error));
        return g;
    }();
    return glyphs;
}

// The drive lists the disc's files once; files written later need a new listing.
void Rescan() { platform::dvd::SetDiscRoot(platform::dvd::DiscRoot()); }

std::string FontFolder() { return (corvalo::test::DiscPath() / kDisc / "data/fe/fonts").string(); }

fw::FontFiles Fixture(const std::string& name) {
    fw::FontOptions options;
    options.name = name;
    options.ranges = {{'A', 'B'}, {0xFF80, 0xFF80}};
    fw::FontFiles files;
    std::string error;
    EXPECT_TRUE(fw::BuildFont(Glyphs(), options, files, error)) << error;
    return files;
}

void PutFont(const std::string& name, const fw::FontFiles& files) {
    std::string error;
    ASSERT_TRUE(fw::WriteFont(FontFolder(), name, files, error)) << error;
    Rescan();
}

// One primitive from the log: its vertex count and the positions and texture coordinates.
struct Drawn {
    uint32_t count = 0;
    std::vector<std::array<float, 3>> pos;
    std::vector<std::array<float, 2>> tex;
};
std::vector<Drawn> Quads(const std::vector<std::string>& lines) {
    std::vector<Drawn> out;
    for (const std::string& l : lines) {
        uint32_t count = 0;
        if (std::sscanf(l.c_str(), "DRAW QUADS fmt=%*u count=%u", &count) == 1) {
            out.push_back({count, {}, {}});
            continue;
        }
        if (out.empty() || l.rfind("  v", 0) != 0) continue;
        std::array<float, 3> p{};
        std::array<float, 2> t{};
        const size_t at = l.find("pos=("), tx = l.find("tex0=(");
        if (at != std::string::npos) std::sscanf(l.c_str() + at, "pos=(%f,%f,%f)", &p[0], &p[1], &p[2]);
        if (tx != std::string::npos) std::sscanf(l.c_str() + tx, "tex0=(%f,%f)", &t[0], &t[1]);
        out.back().pos.push_back(p);
        out.back().tex.push_back(t);
    }
    return out;
}

// The disc, the game asset manager and the fonts a test loads.
class FontDisc {
protected:
    void StartDisc() {
        assets::test::StartOnce();
        static const bool mounted = corvalo::test::MountTestDisc(kDisc);
        ASSERT_TRUE(mounted);
        renderengine::RegisterArenaReadCallbacks();
        renderengine::MeshHelper::RegisterArenaReadCallbacks();
        EventSys::ClearQueues(-1);
        assets = new cVykAssetManager(&registry, sim, pres);
    }
    void StopDisc() {
        fonts.UnloadAll();
        for (cFont* f : own) delete f;
        own.clear();
        // Arena blocks come from the category allocator, which the game's default allocator
        // frees; the render fixture's default is the console storage.
        zt::IResourceAllocator* fixture = zt::GetDefaultAllocator();
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(
            dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Default));
        assets->UpdateArenaRelease();
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(fixture);
        EventSys::ClearQueues(-1);
        delete assets;
    }
    // A font of its own at base scale 1, loaded by name.
    cFont* Load(const char* name) {
        own.push_back(new cFont);
        cFont* f = own.back();
        f->Init(assets, Vyk::RenderUtil::GetFontVertexProgramState(), Vyk::RenderUtil::s_PixelProgram[0]);
        f->LoadFont(name);
        f->SetBaseScale({1.0f, 1.0f});
        return f;
    }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* assets = nullptr;
    cFontManager fonts;
    std::vector<cFont*> own;
};

class FontTest : public vykrender_test::GraphicsTest, public FontDisc {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartDisc();
        for (const auto& row : cFontManager::m_fileMapping) PutFont(row.fileName, Fixture(row.fileName));
    }
    void TearDown() override {
        StopDisc();
        GraphicsTest::TearDown();
    }
    std::vector<Drawn> Draw(cFont* f, float x, float y, const char* text) {
        Log();
        f->Text(x, y, 0.0f, text);
        return Quads(Log());
    }
};

TEST_F(FontTest, TheHeaderGivesGlyphsThroughTheCharacterMap) {
    cFont* f = Load("tradebld");
    ASSERT_NE(f->GetTexture(), nullptr);
    EXPECT_EQ(f->GetFontType(), cFont::FONTTYPE_32BIT);
    EXPECT_EQ(f->GetNumGlyphs(), 3);
    EXPECT_EQ(f->GetMaxCharHeight(), 14.0f);
    EXPECT_EQ(f->GetLineHeight(), 16.0f);
    const cFont::tGlyph* a = f->FindChar('A');
    EXPECT_EQ(a->width, 2.0f);
    EXPECT_EQ(a->height, 12.0f);
    EXPECT_EQ(a->xoffset, 1.0f);
    EXPECT_EQ(a->yoffset, -12.0f);
    EXPECT_EQ(a->advance, 8.0f);
    EXPECT_EQ(f->FindChar(0xFF80)->width, 4.0f);
    EXPECT_EQ(f->CharAdvance('B', false), 8.0f);
    const cFont::tGlyph* missing = f->FindChar('C');
    EXPECT_EQ(missing, f->FindChar(0x1234)) << "one shared glyph";
    EXPECT_EQ(missing->width, 0.0f);
    EXPECT_EQ(missing->advance, 0.0f);
}

TEST_F(FontTest, MeasuringFollowsTheGlyphEdgesAndTheScale) {
    cFont* f = Load("tradebld");
    EXPECT_EQ(f->TextExtent(""), 0.0f);
    EXPECT_EQ(f->TextExtent("CCC"), 0.0f) << "unmapped characters take no room";
    EXPECT_EQ(f->TextExtent("A"), 3.0f) << "from 0 to A's right edge";
    EXPECT_EQ(f->TextExtent("AB"), 16.0f);
    EXPECT_EQ(f->TextExtent("\x80"), 4.0f) << "byte 0x80 is U+FF80";
    const uint16_t wide[] = {0xFF80, 'B', 0};
    EXPECT_EQ(f->TextExtent(wide), 16.0f);
    EXPECT_EQ(f->TextExtent(2.0f, 3.0f, "AB"), 32.0f);
    dizov::tRect r;
    EXPECT_EQ(f->TextExtent(1.0f, 2.0f, "AB", &r), 16.0f);
    EXPECT_EQ(r.X, 0.0f);
    EXPECT_EQ(r.Y, -28.0f) << "B's top, 14 above the baseline, at y scale 2";
    EXPECT_EQ(r.W, 16.0f);
    EXPECT_EQ(r.H, 32.0f);
    EXPECT_EQ(f->TextExtentf("%c%c", 'A', 'B'), 16.0f);
    f->SetScale(2.0f, 2.0f);
    EXPECT_EQ(f->TextExtent("AB"), 32.0f);
    EXPECT_EQ(f->TextExtent({1.0f, 1.0f}, "AB", &r), 16.0f);
}

TEST_F(FontTest, ScalesAreRelativeToTheBaseScale) {
    for (float base : {1.0f, 0.03625f, 0.06525f, 0.0745f}) {
        cFont f;
        f.SetBaseScale({base, base * 2.0f});
        f.SetScale(1.0f, 1.0f);
        EXPECT_EQ(f.GetScale().x, 1.0f) << base;
        EXPECT_EQ(f.GetScale().y, 1.0f) << base;
        f.SetScale({3.0f, 0.5f});
        EXPECT_FLOAT_EQ(f.GetScale().x, 3.0f);
        EXPECT_FLOAT_EQ(f.GetScale().y, 0.5f);
        f.ClearScale();
        EXPECT_EQ(f.GetScale().x, 1.0f);
    }
    cFont fresh;
    EXPECT_EQ(fresh.GetBaseScale().x, 2.0f);
    EXPECT_EQ(fresh.GetShadowOffset().x, 2.0f);
    EXPECT_EQ(fresh.GetShadowOffset().y, 2.0f);
    EXPECT_EQ(fresh.TextExtent("AB"), 0.0f) << "nothing loaded";
}

// Every corner of a character: the scale, the bearings, the ascent and the texture cell.
TEST_F(FontTest, EachCharacterIsOneQuadOfItsCell) {
    cFont* f = Load("tradebld");
    f->SetScale(2.0f, 3.0f);
    const std::vector<Drawn> d = Draw(f, 100.0f, 50.0f, "AB");
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].count, 8u);
    // A: left 100 + 2*1, top 50 + 3*(14-12); B: pen 100 + 2*8.
    const float want[8][2] = {{102, 56}, {106, 56}, {106, 92}, {102, 92}, {116, 50}, {132, 50}, {132, 98}, {116, 98}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(d[0].pos[i][0], want[i][0]) << i;
        EXPECT_FLOAT_EQ(d[0].pos[i][1], want[i][1]) << i;
    }
    const cFont::tGlyph* b = f->FindChar('B');
    const float w = f->GetTexture()->m_width, h = f->GetTexture()->m_height;  // a power of two already
    EXPECT_FLOAT_EQ(d[0].tex[4][0], b->u / w);
    EXPECT_FLOAT_EQ(d[0].tex[4][1], b->v / h);
    EXPECT_FLOAT_EQ(d[0].tex[6][0], (b->u + b->width) / w);
    EXPECT_FLOAT_EQ(d[0].tex[6][1], (b->v + b->height) / h);

    FontFace::tMatrix44 m;
    m.m[3][0] = 10.0f, m.m[3][2] = 5.0f;  // row-vector translation
    f->SetTransformationMatrix(m);
    const std::vector<Drawn> moved = Draw(f, 100.0f, 50.0f, "A");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FLOAT_EQ(moved[0].pos[0][0], 112.0f);
    EXPECT_FLOAT_EQ(moved[0].pos[0][2], 5.0f);
    f->ClearTransformationMatrix();
    EXPECT_EQ(f->GetTransformationMatrix().m[3][0], 0.0f);
}

TEST_F(FontTest, UnmappedCharactersDrawNothingAndAnEmptyStringNoBatch) {
    cFont* f = Load("tradebld");
    EXPECT_TRUE(Draw(f, 0, 0, "").empty());
    const std::vector<Drawn> d = Draw(f, 40.0f, 60.0f, "C\n");
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].count, 8u);
    for (const auto& p : d[0].pos) {
        EXPECT_EQ(p[0], 40.0f);  // every corner on one point: no pixel covered, no pen advance
        EXPECT_EQ(p[1], 60.0f + 14.0f);
    }
    const std::vector<Drawn> high = Draw(f, 0.0f, 0.0f, "\x80");
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].pos[1][0] - high[0].pos[0][0], 4.0f) << "byte 0x80 draws U+FF80";
    const uint16_t wide[] = {'B', 0xFF80, 0};
    Log();
    f->Text(0.0f, 0.0f, 0.0f, wide);
    const std::vector<Drawn> w = Quads(Log());
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].pos[5][0] - w[0].pos[4][0], 4.0f);
}

TEST_F(FontTest, TheShadowIsTwoUnitsRightAndDownAtAnyScale) {
    cFont* f = Load("tradebld");
    f->SetDrawShadow(true);
    for (float scale : {1.0f, 3.0f}) {
        f->SetScale(scale, scale);
        const std::vector<Drawn> d = Draw(f, 10.0f, 20.0f, "B");
        ASSERT_EQ(d.size(), 2u) << "the shadow first, then the text";
        EXPECT_EQ(d[0].pos[0][0] - d[1].pos[0][0], 2.0f) << scale;
        EXPECT_EQ(d[0].pos[0][1] - d[1].pos[0][1], 2.0f) << scale;
        EXPECT_EQ(d[1].pos[0][0], 10.0f);
    }
    f->ClearShadowOffset();
    const std::vector<Drawn> d = Draw(f, 10.0f, 20.0f, "B");
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].pos[0][0], d[1].pos[0][0]);
}

TEST_F(FontTest, CentredAndRightAlignedTextStartWhereTheirWidthSays) {
    cFont* f = Load("tradebld");
    f->SetScale(2.5f, 1.0f);
    ASSERT_EQ(f->TextExtent("BBBBB"), 100.0f);
    Log();
    f->CenterText(320.0f, 0.0f, "BBBBB");
    EXPECT_EQ(Quads(Log()).at(0).pos.at(0)[0], 270.0f);
    f->RightText(320.0f, 0.0f, "BBBBB");
    EXPECT_EQ(Quads(Log()).at(0).pos.at(0)[0], 220.0f);
    f->CenterTextf(320.0f, 0.0f, "%s", "BBBBB");
    EXPECT_EQ(Quads(Log()).at(0).pos.at(0)[0], 270.0f);
    f->ClearScale();
    f->CenterText(320.0f, 0.0f, 2.5f, 1.0f, "BBBBB");
    EXPECT_EQ(Quads(Log()).at(0).pos.at(0)[0], 270.0f) << "the scaled form";
    EXPECT_EQ(f->GetScale().x, 1.0f) << "a scaled form ends at the base scale";
    f->RightTextf(320.0f, 0.0f, {2.5f, 1.0f}, "%d", 0);
    EXPECT_EQ(Quads(Log()).at(0).count, 4u);
}

TEST_F(FontTest, FormattedTextIsCutToItsBuffer) {
    cFont* f = Load("tradebld");
    const std::string many(5000, 'B');
    Log();
    f->Printf(0.0f, 0.0f, "%s", many.c_str());
    std::vector<Drawn> d = Quads(Log());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 4u * 4095);
    f->Textf(0.0f, 0.0f, "%s", many.c_str());
    d = Quads(Log());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].count, 4u * 1023);
}

// A quad batch announces its vertex count in 16 bits: 16,384 characters would announce 0.
TEST_F(FontTest, LongStringsGoOutInBatchesOfAtMost16383Characters) {
    cFont* f = Load("tradebld");
    struct Case {
        size_t length;
        std::vector<uint32_t> counts;
    };
    const Case cases[] = {{16383, {65532}}, {16384, {65532, 4}}, {40000, {65532, 65532, 4 * 7234}}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'A');
        const std::vector<Drawn> d = Draw(f, 0.0f, 0.0f, text.c_str());
        ASSERT_EQ(d.size(), c.counts.size()) << c.length;
        for (size_t i = 0; i < d.size(); ++i) EXPECT_EQ(d[i].count, c.counts[i]) << c.length;
        // The pen runs on across batches.
        EXPECT_EQ(d.back().pos.back()[0], 1.0f + 8.0f * float(c.length - 1)) << c.length;
    }
}

TEST_F(FontTest, TheManagerMapsIdsAndMovieNames) {
    fonts.Init(assets, Vyk::RenderUtil::GetFontVertexProgramState(), Vyk::RenderUtil::s_PixelProgram[0]);
    ASSERT_NE(fonts.GetDebugFont(), nullptr);
    EXPECT_EQ(fonts.GetDebugFont(), fonts.GetFont(0));
    fonts.LoadAll();
    for (int32_t slot : {0, 2, 3, 4}) {
        ASSERT_TRUE(fonts.IsLoaded(slot)) << slot;
        EXPECT_NE(fonts.GetFont(slot)->GetTexture(), nullptr) << slot;
        EXPECT_EQ(fonts.GetFont(slot)->GetNumGlyphs(), 3) << slot;
    }
    EXPECT_FALSE(fonts.IsLoaded(1));
    EXPECT_EQ(fonts.GetFont(1), fonts.GetFont(2));
    EXPECT_EQ(fonts.GetFont(5), nullptr);
    EXPECT_EQ(fonts.GetFontByOvoName("flood std"), fonts.GetFont(2));
    EXPECT_EQ(fonts.GetFontByOvoName("COPAL STD SOLID"), fonts.GetFont(4));
    EXPECT_EQ(fonts.GetFontByOvoName("Copal Std"), fonts.GetFont(0)) << "a name must match whole";
    EXPECT_EQ(fonts.GetFontByOvoName(nullptr), fonts.GetFont(0));
    EXPECT_EQ(fonts.GetFontID(fonts.GetFont(3)), 3);
    EXPECT_EQ(fonts.GetFontID(nullptr), 0);
    EXPECT_STREQ(fonts.GetFontFileMapping(fonts.GetFont(1)).fileName, "TempoStd-HeavyCondensed");
    EXPECT_EQ(fonts.GetFont(2)->GetBaseScale().x, 0.06525f);
    EXPECT_EQ(fonts.GetFont(3)->GetScale().x, 1.0f);
    EXPECT_FLOAT_EQ(fonts.GetFont(4)->GetLineHeight(), 16.0f * 0.0745f);

    const assman::cAssetID arena = fonts.GetFont(0)->GetArenaID();
    EXPECT_NE(assets->GetAsset(arena), nullptr);
    fonts.UnloadAll();
    EXPECT_EQ(fonts.GetDebugFont(), nullptr);
    EXPECT_FALSE(fonts.IsLoaded(0));
    EXPECT_EQ(assets->GetAsset(arena), nullptr) << "the texture arena goes with its font";
    EXPECT_EQ(registry.GetAsset(assman::cAssetID("tradebld.Texture")), nullptr);
}

// Each broken header is refused whole: the font measures 0 and draws nothing, reported once.
TEST_F(FontTest, BrokenHeadersAreRefused) {
    const std::string good = Fixture("broken").header;
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    const size_t firstRecord = good.find('\n', good.find("GlyphMetricsMap")) + 1;
    struct Case {
        const char* what;
        std::string header;
    };
    const Case cases[] = {
        {"no Ascent", replace("Ascent", "Ascant")},
        {"no LineHeight", replace("LineHeight", "LineHight")},
        {"no glyph map", replace("GlyphMetricsMap", "GlyphMap")},
        {"no character map", replace("CharMapSet", "CharMap")},
        {"Ascent not a number", replace("Ascent 14", "Ascent x")},
        {"a negative glyph count", replace("GlyphMetricsMap 3", "GlyphMetricsMap -3")},
        {"more glyphs than bytes", replace("GlyphMetricsMap 3", "GlyphMetricsMap 2000000000")},
        {"a letter in a record", std::string(good).replace(firstRecord, 1, "x")},
        {"a record without its comma", replace(",\n1 0", "\n1 0")},
        {"a negative map count", replace("CharMapSet 3", "CharMapSet -1")},
        {"more map entries than bytes", replace("CharMapSet 3", "CharMapSet 99")},
        {"a field past 32 bits", std::string(good).replace(firstRecord, 1, "99999999999")},
        {"cut in the last entry", good.substr(0, good.size() - 3)},
        {"cut after the glyph count", good.substr(0, good.find("GlyphMetricsMap") + 17)},
        {"only spaces", "   "},
    };
    const fw::FontFiles texture = Fixture("broken");
    for (const Case& c : cases) {
        fw::FontFiles files = texture;
        files.header = c.header;
        PutFont("broken", files);
        corvalo::test::Reports reports;
        cFont* f = Load("broken");
        EXPECT_EQ(f->GetNumGlyphs(), 0) << c.what;
        EXPECT_EQ(f->TextExtent("AB"), 0.0f) << c.what;
        EXPECT_EQ(f->FindChar('A')->width, 0.0f) << c.what;
        const std::string text = reports.Text();
        EXPECT_NE(text.find("header refused"), std::string::npos) << c.what;
        EXPECT_EQ(text.find("header refused"), text.rfind("header refused")) << c.what << ": reported once";
        own.pop_back(), delete f;
    }
}

TEST_F(FontTest, ARepeatedGlyphCodeReplacesTheEarlierGlyph) {
    fw::FontFiles files = Fixture("repeat");
    const size_t first = files.header.find('\n', files.header.find("GlyphMetricsMap")) + 1;
    // A second record for glyph 0 (the A) with another advance.
    files.header.insert(files.header.find("CharMapSet"), "0 0 1 1 2 2 0 0 30,\n");
    const size_t count = files.header.find("GlyphMetricsMap 3");
    files.header.replace(count, 17, "GlyphMetricsMap 4");
    ASSERT_NE(first, std::string::npos);
    PutFont("repeat", files);
    cFont* f = Load("repeat");
    EXPECT_EQ(f->GetNumGlyphs(), 4);
    EXPECT_EQ(f->FindChar('A')->advance, 30.0f);
}

TEST_F(FontTest, WithoutItsTextureAFontMeasuresButDrawsNothing) {
    struct Case {
        const char* what;
        bool arena;
        const char* textureName;
    };
    const Case cases[] = {{"no arena file", false, nullptr}, {"no such entry", true, "other"}};
    for (const Case& c : cases) {
        fw::FontFiles files = Fixture("bare");
        if (c.arena) files.arena = Fixture(c.textureName).arena;
        PutFont("bare", files);
        if (!c.arena) std::filesystem::remove(FontFolder() + "/bare.rg2"), Rescan();
        corvalo::test::Reports reports;
        cFont* f = Load("bare");
        EXPECT_EQ(f->GetTexture(), nullptr) << c.what;
        EXPECT_EQ(f->GetFontType(), cFont::FONTTYPE_INVALID) << c.what;
        EXPECT_EQ(f->TextExtent("AB"), 16.0f) << c.what;
        EXPECT_TRUE(Draw(f, 0.0f, 0.0f, "AB").empty()) << c.what;
        EXPECT_FALSE(reports.Text().empty()) << c.what;
        own.pop_back(), delete f;
        EXPECT_EQ(assets->GetAssetInfoRefCount(assman::FilenameToAssetID("data\\fe/fonts/bare.rg2")), 0) << c.what;
    }
}

// The error screens bring their own header text and texture; a header without a terminator is
// read inside its size.
TEST_F(FontTest, AHeaderInMemoryIsReadInsideItsSize) {
    const fw::FontFiles files = Fixture("inline");
    PutFont("inline", files);
    std::vector<char> bytes(files.header.begin(), files.header.end());
    cFont f;
    f.SetBaseScale({1.0f, 1.0f});
    cFont* loaded = Load("inline");
    ASSERT_NE(loaded->GetTexture(), nullptr);
    EXPECT_TRUE(f.LoadFont(bytes.data(), uint32_t(bytes.size()), loaded->GetTexture()));
    EXPECT_EQ(f.GetNumGlyphs(), 3);
    EXPECT_EQ(f.TextExtent("AB"), 16.0f);
    EXPECT_FALSE(f.LoadFont(bytes.data(), uint32_t(bytes.size()), nullptr)) << "no texture";
    EXPECT_EQ(f.TextExtent("AB"), 16.0f) << "the glyphs stay";
}

// The demo disc's fonts drawn by the rasteriser: "Corvalo 73" in white with its black shadow at
// scale 1 at the top left, and "Centred" in red at scale 2 centred on x 320, on grey.
class FontGolden : public vykrender_test::GoldenGraphicsTest, public FontDisc {
protected:
    void SetUp() override {
        GoldenGraphicsTest::SetUp();
        StartDisc();
        std::string error;
        ASSERT_TRUE(fw::WriteGameFonts(fw::kUnifontHex, FontFolder(), error)) << error;
        Rescan();
    }
    void TearDown() override {
        StopDisc();
        GoldenGraphicsTest::TearDown();
    }
};

TEST_F(FontGolden, WhiteShadowedTextAndRedCentredTextOnGrey) {
    fonts.Init(assets, Vyk::RenderUtil::GetFontVertexProgramState(), Vyk::RenderUtil::s_PixelProgram[0]);
    cFont* font = fonts.GetFontByOvoName("Tempo Std Heavy Condensed");
    ASSERT_NE(font->GetTexture(), nullptr);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
    GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
    GfxMan->BeginFrame(true);
    static const Vyk::RenderUtil::Matrix44 kIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const Vyk::RenderUtil::tColour grey = {0.5f, 0.5f, 0.5f, 1.0f};
    Vyk::RenderUtil::RenderScreenSpaceQuad(0.0f, 0.0f, 640.0f, 480.0f, grey, kIdentity, kIdentity);
    GXSetCullMode(GX_CULL_NONE);  // the quad leaves front-face culling on; text callers turn it off
    // At user scale `unit` one Unifont pixel covers one screen unit: the font's ascent is 14
    // Unifont rows, so its texels a pixel are the ascent in texels over 14.
    const float texelsPerPixel = font->GetMaxCharHeight() / font->GetBaseScale().y / 14.0f;
    ASSERT_GT(texelsPerPixel, 0.5f);
    const float unit = 1.0f / font->GetBaseScale().x / texelsPerPixel;
    font->SetDrawShadow(true);
    font->SetColor(dizov::tRGBA::kWhite);
    font->SetScale(unit, unit);
    font->Text(40.0f, 60.0f, 0.0f, "Corvalo 73");
    font->SetDrawShadow(false);
    font->SetColor(dizov::tRGBA::kRed);
    font->CenterText(320.0f, 240.0f, 2.0f * unit, 2.0f * unit, "Centred");
    GXDrawDone();
    corvalo::test::ExpectGolden(CORVALO_FONT_GOLDEN_DIR, "font_text", Shown("font_text_frames"), 6);
}

}  // namespace
