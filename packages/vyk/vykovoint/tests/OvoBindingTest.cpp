// The UI binding: the geometry reader and its damaged files, the units' drawing and masks, movie
// names, and the binding with the runtime loading a movie the movie writer made from a disc
// folder through the game's file loader.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "code/fe/FrontEndManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestPlatform.h"
#include "thread/ThreadTypes.h"
#include "tools/ovo/OvoAssembler.h"
#include "vykovoint/OvoGeometry.h"
#include "vykovoint/OvoInputIntegration.h"
#include "vykovoint/OvoIntegration.h"
#include "vykovoint/OvoLoadingIntegration.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace Vyk::FE;
using Bytes = std::vector<uint8_t>;

void Start() {
    static const bool started = [] {
        dizov::XAllocator::Instance();
        return true;
    }();
    (void)started;
}

// ---- Big-endian images ----

void Put32(Bytes& b, size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
void Add32(Bytes& b, uint32_t v) { Put32(b, b.size(), v); }
void AddF(Bytes& b, float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    Add32(b, u);
}

// One shape (id 7) of one element: `type`, colour, texture 3, `prims`, then `floats` floats.
Bytes OneElement(uint32_t type, int32_t prims, uint32_t floats, dizov::tRGBA colour = {0.5f, 0.5f, 0.5f, 1}) {
    Bytes b = {'G', 'E', 'O', '1'};
    Add32(b, 1);
    Add32(b, 12);  // the shape
    Add32(b, 7);
    Add32(b, 1);
    Add32(b, 24);  // the element
    Add32(b, type);
    AddF(b, colour.x), AddF(b, colour.y), AddF(b, colour.z), AddF(b, colour.w);
    Add32(b, 3);
    for (float m : {2.0f, 0.0f, 0.0f, 4.0f, 8.0f, 16.0f}) AddF(b, m);
    Add32(b, uint32_t(prims));
    for (uint32_t i = 0; i < floats; ++i) AddF(b, float(i));
    return b;
}

OvoGeometryInfo* Build(const Bytes& b) { return OvoGeometryInfo::Build(b.data(), uint32_t(b.size())); }

// ---- A recording draw target ----

struct Drawn {
    uint32_t count;
    std::vector<std::array<float, 4>> vertices;
    dizov::tRGBA colour;
};
std::vector<Drawn> gDrawn;

class Recording {
public:
    Recording() : mSaved(gOvoUnitDrawTarget) {
        gDrawn.clear();
        gOvoUnitDrawTarget.solid = [](uint32_t n, const float (*v)[4], const dizov::tRGBA& c) {
            Drawn d{n, {}, c};
            for (uint32_t i = 0; i < n; ++i) d.vertices.push_back({v[i][0], v[i][1], v[i][2], v[i][3]});
            gDrawn.push_back(d);
        };
        gOvoUnitDrawTarget.textured = [](const tOvoTextureInfo&, const float (*v)[4], const float (*)[2],
                                         const dizov::tRGBA& c, bool) {
            Drawn d{6, {}, c};
            for (uint32_t i = 0; i < 6; ++i) d.vertices.push_back({v[i][0], v[i][1], v[i][2], v[i][3]});
            gDrawn.push_back(d);
        };
    }
    ~Recording() { gOvoUnitDrawTarget = mSaved; }

private:
    OvoUnitDrawTarget mSaved;
};

TEST(OvoGeometry, TheWritersShapesBuildInFileOrderWithLinesLeftOutAndSixTexturedVertices) {
    Start();
    const char* source = R"(movie shapes
bitmap picture
shape square
  bounds 0 0 10 10
  solid 1 0 0 1
    vertex 0 0 10 0 10 10
    vertex 0 0 10 10 0 10
  end
  line 1 1 1 1
    vertex 0 0 10 10
  end
  clamped 1 1 1 1 texture picture prims 0
    vertex 0 0 10 0 10 10 0 0 10 10 0 10
  end
  wrapped 1 1 1 0.5 texture picture
    vertex 0 0 10 0 10 10 0 0 10 10 0 10
  end
end
frame
end
)";
    corvalo::tools::ovo::OvoFiles files;
    corvalo::tools::ovo::BuildError error;
    ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(source, files, error)) << error.message;
    OvoGeometryInfo* geo = Build(files.geo);
    ASSERT_NE(geo, nullptr);
    ASSERT_EQ(geo->NumShapes, 1);
    OvoShape* square = geo->GetGEO(2);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(geo->GetGEO(1), nullptr) << "the bitmap has no geometry";
    ASSERT_EQ(square->NumUnits, 4);
    ASSERT_NE(square->ppRenderingUnits[0], nullptr);
    EXPECT_EQ(square->ppRenderingUnits[1], nullptr) << "a line draws nothing";
    auto* solid = static_cast<OvoVectorUnit*>(square->ppRenderingUnits[0]);
    EXPECT_EQ(solid->m_pStrips[0].NumVerts, 6u);
    EXPECT_EQ(solid->m_pStrips[0].pPositions[2][0], 10.0f);
    EXPECT_EQ(solid->m_pStrips[0].pPositions[2][2], OvoRenderingUnit::ZDepth);
    for (int i : {2, 3}) {  // prims 0 and the writer's 2
        auto* t = static_cast<OvoTextureUnit*>(square->ppRenderingUnits[i]);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_strip.NumVerts, 6u);
        EXPECT_EQ(t->m_ovoTextureID, 1);
        EXPECT_EQ(t->m_type, i == 2 ? OVORENDERTYPE_TEXTURECLAMPED : OVORENDERTYPE_TEXTUREWRAPPED);
    }
    dizov::Delete(geo);
}

TEST(OvoGeometry, DamagedFilesGiveNoShapesAndAnyTagIsRead) {
    Start();
    const Bytes good = OneElement(OVORENDERTYPE_SOLID, 2, 12);
    OvoGeometryInfo* geo = Build(good);
    ASSERT_NE(geo, nullptr);
    dizov::Delete(geo);
    Bytes tag = good;
    std::memcpy(tag.data(), "\xFF\x00zz", 4);
    geo = Build(tag);
    EXPECT_NE(geo, nullptr) << "the tag is not checked";
    dizov::Delete(geo);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"no header", [](Bytes& b) { b.resize(6); }},
        {"a negative shape count", [](Bytes& b) { Put32(b, 4, 0xFFFFFFFFu); }},
        {"more shape offsets than bytes", [](Bytes& b) { Put32(b, 4, 0x10000000u); }},
        {"a shape past the end", [](Bytes& b) { Put32(b, 8, 0x1000u); }},
        {"a shape offset off its alignment", [](Bytes& b) { Put32(b, 8, 13u); }},
        {"a negative element count", [](Bytes& b) { Put32(b, 16, 0x80000000u); }},
        {"an element past the end", [](Bytes& b) { Put32(b, 20, uint32_t(b.size()) - 8); }},
        {"more triangles than data", [](Bytes& b) { Put32(b, 24 + 48, 3); }},
        {"a negative triangle count", [](Bytes& b) { Put32(b, 24 + 48, 0xFFFFFFF0u); }},
        {"a textured element cut short", [](Bytes& b) { Put32(b, 24, OVORENDERTYPE_TEXTUREWRAPPED), b.resize(b.size() - 4); }},
        {"the vertices cut short", [](Bytes& b) { b.resize(b.size() - 4); }},
    };
    for (const Case& c : cases) {
        Bytes bad = good;
        c.damage(bad);
        EXPECT_EQ(Build(bad), nullptr) << c.what;
    }
    EXPECT_EQ(OvoGeometryInfo::Build(nullptr, 64), nullptr);
}

TEST(OvoGeometry, UnitsDrawTheirColourTimesTheTransformAndLongStripsInBatchesOfTwelve) {
    Start();
    OvoGeometryInfo* geo = Build(OneElement(OVORENDERTYPE_SOLID, 13, 13 * 6, {0.5f, 0.25f, 1.0f, 1.0f}));
    ASSERT_NE(geo, nullptr);
    const OvoShape* shape = geo->GetGEO(7);
    ASSERT_NE(shape, nullptr);
    Recording rec;
    OvoMath::Mat44_t m;
    m.m[3][0] = 100;  // move right by 100
    shape->Draw(m, {1, 1, 1, 0.5f}, {0.25f, 0, 0, 0}, false, 0);
    ASSERT_EQ(gDrawn.size(), 2u);
    EXPECT_EQ(gDrawn[0].count, 36u);
    EXPECT_EQ(gDrawn[1].count, 3u);
    EXPECT_EQ(gDrawn[0].vertices[1][0], 102.0f) << "x of the second vertex, moved";
    EXPECT_EQ(gDrawn[1].vertices[0][0], 100.0f + 72.0f) << "the 37th vertex";
    EXPECT_EQ(gDrawn[0].vertices[0][2], -100.0f);
    EXPECT_FLOAT_EQ(gDrawn[0].colour.x, 0.75f);
    EXPECT_FLOAT_EQ(gDrawn[0].colour.y, 0.25f);
    EXPECT_FLOAT_EQ(gDrawn[0].colour.w, 0.5f);
    gDrawn.clear();
    shape->Draw(m, {1, 1, 1, 1}, {0, 0, 0, 0}, true, -105.0f);
    EXPECT_EQ(gDrawn[0].vertices[5][2], -105.0f) << "the depth given";
    gDrawn.clear();
    shape->Draw(m, {1, 1, 1, 0}, {0, 0, 0, 0}, false, 0);
    shape->Draw(m, {1, 1, 1, 1}, {0, 0, 0, -1}, false, 0);
    EXPECT_TRUE(gDrawn.empty()) << "no alpha, nothing drawn";
    // A textured unit draws only once both its textures are bound.
    OvoGeometryInfo* tex = Build(OneElement(OVORENDERTYPE_TEXTURECLAMPED, 2, 12));
    ASSERT_NE(tex, nullptr);
    tex->GetGEO(7)->Draw(m, {1, 1, 1, 1}, {0, 0, 0, 0}, false, 0);
    EXPECT_TRUE(gDrawn.empty());
    const tOvoTextureInfo half{};
    EXPECT_FALSE(tex->BindTexture(3, &half)) << "no textures in the record";
    dizov::Delete(tex);
    dizov::Delete(geo);
}

// ---- Drawing callbacks and masks ----

TEST(OvoDrawing, TheStageBackgroundAndNestedMasks) {
    Start();
    OvoUserFunctions table;
    OvoRenderingIntegration::ApplyRenderingCallbacks(table);
    ASSERT_NE(table.pfnGetStageWidth, nullptr);
    EXPECT_EQ(table.pfnGetStageWidth(), 1280.0f);
    EXPECT_EQ(table.pfnGetStageHeight(), 720.0f);
    EXPECT_EQ(table.pfnPointHitTest, nullptr);
    table.pfnSetBackgroundColour(0x80FF0000u);
    EXPECT_EQ(OvoRenderingIntegration::BackgroundColour.x, 1.0f);
    EXPECT_EQ(OvoRenderingIntegration::BackgroundColour.y, 0.0f);
    EXPECT_NEAR(OvoRenderingIntegration::BackgroundColour.w, 0.502f, 0.0005f);

    Recording rec;  // after the callbacks, which set the device target
    OvoGeometryInfo* geo = Build(OneElement(OVORENDERTYPE_SOLID, 1, 6));
    ASSERT_NE(geo, nullptr);
    OvoAnimation record("movie", geo, nullptr, nullptr, 0, "data/fe/wii_source/vyk/movie");
    const uint32_t unit = OvoLoadingIntegration::LoadRenderingUnit(&record, 7);
    EXPECT_GE(unit, OvoLoadingIntegration::kFirstShapeHandle);
    EXPECT_EQ(OvoLoadingIntegration::LoadRenderingUnit(&record, 8), 0u) << "no such shape";
    OvoRenderInfo info;
    OvoRenderingIntegration::SetColourTransform(OvoCXForm(&gIdentityCXForm));
    table.pfnDrawRenderingUnit(unit, info);
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn[0].vertices[0][2], -100.0f) << "no mask: the unit's own depth";
    gDrawn.clear();
    info.meMaskOper = OvoMaskRenderOperation_Add;
    table.pfnDrawRenderingUnit(unit, info);
    table.pfnDrawRenderingUnit(unit, info);
    EXPECT_EQ(OvoRenderingIntegration::maskCount, 2);
    EXPECT_FLOAT_EQ(OvoRenderingIntegration::Depth, -110.0f + 2 * 0.0861f);
    ASSERT_EQ(gDrawn.size(), 3u) << "the stage reset once, then both masks";
    EXPECT_EQ(gDrawn[0].count, 6u);
    EXPECT_EQ(gDrawn[0].vertices[0][0], -107.0f);
    EXPECT_EQ(gDrawn[0].vertices[2][0], 1173.0f);
    EXPECT_EQ(gDrawn[0].vertices[0][2], -108.0f);
    EXPECT_FLOAT_EQ(gDrawn[1].vertices[0][2], -110.0f + 0.0861f);
    EXPECT_FLOAT_EQ(gDrawn[2].vertices[0][2], -110.0f + 2 * 0.0861f);
    gDrawn.clear();
    info.meMaskOper = OvoMaskRenderOperation_None;
    table.pfnDrawRenderingUnit(unit, info);
    EXPECT_EQ(gDrawn[0].vertices[0][2], OvoRenderingIntegration::kMaskedContentDepth) << "between stage and masks";
    info.meMaskOper = OvoMaskRenderOperation_Subtract;
    table.pfnDrawRenderingUnit(unit, info);
    table.pfnDrawRenderingUnit(unit, info);
    EXPECT_EQ(OvoRenderingIntegration::maskCount, 0);
    EXPECT_NEAR(OvoRenderingIntegration::Depth, -110.0f, 1e-4f);
    info.meMaskOper = OvoMaskRenderOperation(5);
    gDrawn.clear();
    table.pfnDrawRenderingUnit(unit, info);
    EXPECT_TRUE(gDrawn.empty()) << "an unknown operation draws nothing";
    OvoLoadingIntegration::FreeRenderingUnit(unit);
    EXPECT_EQ(OvoLoadingIntegration::ShapeOfHandle(unit), nullptr);
}

// ---- The "Photo" control ----

TEST(OvoDrawing, PhotoParametersAndTheShownPartOfThePicture) {
    struct Case {
        const char* text;
        bool wide;
        int32_t x, y, w, h, thumb;
        float u, v;
    };
    const Case cases[] = {
        {"__w=800&__h=400", true, 0, 0, 800, 400, -1, 1.0f, 0.8895833f},
        {"__x=10&__y=20&__thumb=3", false, 10, 20, 640, 480, 3, 1.0f, 1.0f},
        {"", true, 0, 0, 640, 480, -1, 1.3333334f / 1.7791667f, 1.0f},
        {"colour=7&__w=300&=5&__h&__h=600", false, 0, 0, 300, 600, -1, 0.5f / 1.3333334f, 1.0f},
    };
    for (const Case& c : cases) {
        const auto p = VykOvoRenderingIntegration::ParsePhotoParameters(c.text, c.wide);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        EXPECT_EQ(p.width, c.w) << c.text;
        EXPECT_EQ(p.height, c.h) << c.text;
        EXPECT_EQ(p.thumbnail, c.thumb) << c.text;
        EXPECT_FLOAT_EQ(p.uScale, c.u) << c.text;
        EXPECT_FLOAT_EQ(p.vScale, c.v) << c.text;
    }
}

// ---- Movie names ----

TEST(OvoLoading, MovieNamesStayInTheMovieFolder) {
    struct Case {
        const char* name;
        const char* path;  // null: refused
    };
    const Case cases[] = {
        {"main", "data\\fe\\wii_source\\vyk\\main"},
        {"hud\\central", "data\\fe\\wii_source\\vyk\\hud\\central"},
        {"..\\shared\\popup", "data\\fe\\wii_source\\shared\\popup"},
        {"..\\..\\system", nullptr},
        {"hud\\..\\..\\x", nullptr},
        {"\\root", nullptr},
        {"/root", nullptr},
        {"c:main", nullptr},
        {"", nullptr},
        {"..", nullptr},
    };
    for (const Case& c : cases) {
        char out[256] = "x";
        EXPECT_EQ(OvoLoadingIntegration::GenerateFullFilename(c.name, out, sizeof out), c.path != nullptr) << c.name;
        EXPECT_STREQ(out, c.path ? c.path : "") << c.name;
    }
    char small[8];
    EXPECT_FALSE(OvoLoadingIntegration::GenerateFullFilename("main", small, sizeof small)) << "too long for the buffer";
}

TEST(OvoLoading, SixtyFourLoadsAtOnceAndCancelsFromTheLast) {
    Start();
    OvoLoadingIntegration loading;
    const OvoSharedPtr<OvoFile> none;
    std::vector<tAsyncLoads*> loads;
    for (uint32_t i = 0; i < OvoLoadingIntegration::kMaxLoads; ++i) {
        loads.push_back(loading.LoadAnimation("data\\fe\\wii_source\\vyk\\m", none, i % 2 == 0, false));
        ASSERT_NE(loads.back(), nullptr) << i;
    }
    EXPECT_STREQ(loads[0]->LoadFileName, "data/fe/wii_source/vyk/m") << "slashes only";
    EXPECT_STREQ(loads[0]->BaseFileName, "m");
    EXPECT_EQ(loads[0]->Status, eLoadStatus_Queued);
    EXPECT_EQ(loading.LoadAnimation("data\\fe\\wii_source\\vyk\\m", none, true, false), nullptr) << "the 65th";
    EXPECT_TRUE(OvoLoadingIntegration::IsAnimationLoading());
    loading.CancelAllLoads();
    EXPECT_EQ(loading.GetLoadCount(), OvoLoadingIntegration::kMaxLoads / 2) << "those that may not be cancelled stay";
    EXPECT_EQ(loading.GetLoad(0), loads[1]);
}

// ---- The binding on a disc ----

const char* const kMainSource = R"(movie main
shape block
  bounds 0 0 100 50
  solid 0 0.5 1 1
    vertex 0 0 100 0 100 50
    vertex 0 0 100 50 0 50
  end
end
frame
  action
    PushString "_global"
    GetVariable
    PushString "MCScreen_UpdateMsg"
    DefineFunction "" "t"
      PushString "msg "
      PushString "t"
      GetVariable
      Add2
      Return
    end
    SetMember
    Stop
  end
  place depth 1 char block matrix 1 0 0 1 10 20
end
)";


// A root movie whose functions read and write extern variables, send a command and call a
// translator method, as the front end's scripts do.
const char* const kScriptsSource = R"(movie mainoverlay
frame
  action
    PushString "_global"
    GetVariable
    PushString "HUDTutorial_PlayAnim"
    DefineFunction "" "n"
      PushString "extern"
      GetVariable
      PushString "n"
      GetVariable
      GetMember
      Return
    end
    SetMember
    PushString "_global"
    GetVariable
    PushString "HUDTutorial_ChangeScheme"
    DefineFunction "" "n" "v"
      PushString "extern"
      GetVariable
      PushString "n"
      GetVariable
      PushString "v"
      GetVariable
      SetMember
      PushString "extern"
      GetVariable
      PushString "n"
      GetVariable
      GetMember
      Return
    end
    SetMember
    PushString "_global"
    GetVariable
    PushString "displayChyron"
    DefineFunction ""
      Push 0
      PushString "Flow"
      GetVariable
      PushString "InitialScreen"
      CallMethod
      Return
    end
    SetMember
    PushString "_global"
    GetVariable
    PushString "displaySaveIcon"
    DefineFunction "" "v"
      PushString "FSCommand:draggingControllerId"
      PushString "v"
      GetVariable
      GetUrl2
      PushString "extern"
      GetVariable
      PushString "draggingControllerId"
      GetMember
      Return
    end
    SetMember
    Stop
  end
end
)";

// A root movie with a Key listener that writes down each key it is told of, as code:controller,
// and a function that hands the list back.
const char* const kKeysSource = R"(movie main
frame
  action
    PushString "_global"
    GetVariable
    PushString "keys"
    PushString ""
    SetMember
    PushString "l"
    Push 0
    PushString "Object"
    NewObject
    SetVariable
    PushString "l"
    GetVariable
    PushString "onKeyDown"
    DefineFunction ""
      PushString "_global"
      GetVariable
      PushString "keys"
      PushString "_global"
      GetVariable
      PushString "keys"
      GetMember
      Push 0
      PushString "Key"
      GetVariable
      PushString "getCode"
      CallMethod
      Add2
      PushString ":"
      Add2
      Push 0
      PushString "Key"
      GetVariable
      PushString "getController"
      CallMethod
      Add2
      PushString ","
      Add2
      SetMember
    end
    SetMember
    PushString "l"
    GetVariable
    Push 1
    PushString "Key"
    GetVariable
    PushString "addListener"
    CallMethod
    Pop
    PushString "_global"
    GetVariable
    PushString "MCScreen_UpdateMsg"
    DefineFunction "" "t"
      PushString "_global"
      GetVariable
      PushString "keys"
      GetMember
      Return
    end
    SetMember
    Stop
  end
end
)";

class OvoBinding : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Start();
        std::filesystem::create_directories(corvalo::test::DiscPath() / "uidisc");
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "uidisc").string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
    }
    static void TearDownTestSuite() {
        dizov::FileLoaderHolder::Destroy();
        zt::core::filesys::Manager::DestroyInstance();
    }
    void SetUp() override {
        corvalo::tools::ovo::BuildError error;
        ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kMainSource, files, error)) << error.message;
        Put(files);
    }
    void TearDown() override { ovo.DeInit(); }
    static void Put(const corvalo::tools::ovo::OvoFiles& f, bool withConst = true) {
        const std::string dir = "uidisc/data/fe/wii_source/vyk/";
        std::filesystem::remove_all(corvalo::test::DiscPath() / "uidisc/data");
        corvalo::test::WriteDiscFile(dir + "main.ovo", f.ovo);
        if (withConst) corvalo::test::WriteDiscFile(dir + "main.const", f.constants);
        corvalo::test::WriteDiscFile(dir + "main.geo", f.geo);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "uidisc").string());
    }
    // The overlay root movie in the folder as `f`.
    static void PutOverlay(const corvalo::tools::ovo::OvoFiles& f) {
        const std::string dir = "uidisc/data/fe/wii_source/vyk/";
        corvalo::test::WriteDiscFile(dir + "mainoverlay.ovo", f.ovo);
        corvalo::test::WriteDiscFile(dir + "mainoverlay.const", f.constants);
        corvalo::test::WriteDiscFile(dir + "mainoverlay.geo", f.geo);
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "uidisc").string());
    }
    // The demo disc's overlay root (built into `overlay`) and the HUD's screens beside it, each
    // reporting its load.
    static ::testing::AssertionResult PutDemoOverlay(corvalo::tools::ovo::OvoFiles& overlay) {
        const std::string source = std::string(CORVALO_DISC_SOURCE) + "/fe/mainoverlay.ovs";
        const std::string text = corvalo::test::ReadHostFile(source);
        if (text.empty()) return ::testing::AssertionFailure() << "cannot read " << source;
        corvalo::tools::ovo::BuildError error;
        if (!corvalo::tools::ovo::OvoAssembler::Build(text, overlay, error, corvalo::tools::ovo::HostIncludeReader(source)))
            return ::testing::AssertionFailure() << error.message;
        PutOverlay(overlay);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(CORVALO_DISC_SOURCE) + "/fe/hud")) {
            if (entry.path().extension() != ".ovs") continue;
            const std::string screenSource = entry.path().string();
            corvalo::tools::ovo::OvoFiles screen;
            if (!corvalo::tools::ovo::OvoAssembler::Build(corvalo::test::ReadHostFile(screenSource), screen, error,
                                                          corvalo::tools::ovo::HostIncludeReader(screenSource)))
                return ::testing::AssertionFailure() << screenSource << ": " << error.message;
            const std::string dir = "uidisc/data/fe/wii_source/vyk/fe/hud/" + entry.path().stem().string();
            corvalo::test::WriteDiscFile(dir + ".ovo", screen.ovo);
            corvalo::test::WriteDiscFile(dir + ".const", screen.constants);
            corvalo::test::WriteDiscFile(dir + ".geo", screen.geo);
        }
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "uidisc").string());
        return ::testing::AssertionSuccess();
    }
    // Updates of 16 ms, letting the reads finish between them, until the root movie's load ends;
    // the load states seen after each update.
    std::vector<eLoadStatus> UpdateUntilReady() {
        std::vector<eLoadStatus> seen;
        for (int i = 0; i < 5000 && !ovo.IsRootMovieReady(); ++i) {  // bounded, ends when ready
            ovo.Update(16, false, false, true);
            const tAsyncLoads* load = ovo.GetLoadingIntegration()->GetLoad(0);
            if (load && (seen.empty() || seen.back() != load->Status)) seen.push_back(load->Status);
            Qe::Thread::ThreadSleep(1);
        }
        return seen;
    }
    corvalo::tools::ovo::OvoFiles files;
    OvoIntegration ovo;
};

TEST_F(OvoBinding, TheRootMovieIsReadAStepAtATimeAndAnswersCallsUntilDeInit) {
    const char* args[] = {"hi"};
    char result[32] = "unset";
    ovo.CallFunction(eASCall_MCScreen_UpdateMsg, false, result, sizeof result, nullptr, 1, args);
    EXPECT_EQ(ovo.GetCallCount(), 1u) << "recorded";
    EXPECT_EQ(ovo.GetScriptCallCount(), 0u) << "but not made: no runtime";
    ovo.Initialize(false);
    EXPECT_STREQ(ovo.GetRootMovieName(), "main");
    EXPECT_FALSE(ovo.IsRootMovieReady());
    const std::vector<eLoadStatus> seen = UpdateUntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    // One read at a time, in order, each started on a later update than the one before.
    const std::vector<eLoadStatus> order = {eLoadStatus_LoadingOvo, eLoadStatus_LoadingConst, eLoadStatus_LoadingGeo};
    EXPECT_EQ(seen, order);
    EXPECT_EQ(ovo.GetLoadingIntegration()->GetLoadCount(), 0u);
    EXPECT_EQ(ovo.GetLoadingIntegration()->GetActiveAnimationCount(), 1u);
    for (int i = 0; i < 3; ++i) ovo.Update(16, false, false, true);
    ovo.CallFunction(eASCall_MCScreen_UpdateMsg, false, result, sizeof result, nullptr, 1, args);
    EXPECT_STREQ(result, "msg hi");
    ovo.CallFunction(eASCall(75), false, result, sizeof result, nullptr, 1, args);
    ovo.CallFunction(eASCall(-1), false, result, sizeof result, nullptr, 1, args);
    EXPECT_EQ(ovo.GetCallCount(), 2u) << "indices outside 0 to 74 are ignored";
    EXPECT_STREQ(VykOvoVariableIntegration::GetActionScriptCall(74), "_global.HUDTutorial_ChangeScheme");
    EXPECT_STREQ(VykOvoVariableIntegration::GetActionScriptCall(68), "_global.setMoveableObjectActive");
    ovo.DeInit();
    ovo.DeInit();
    EXPECT_FALSE(ovo.IsInitialized());
    ovo.CallFunction(eASCall_MCScreen_UpdateMsg, false, result, sizeof result, nullptr, 1, args);
    EXPECT_EQ(ovo.GetScriptCallCount(), 1u) << "after DeInit nothing reaches the runtime";
    // And it starts again, as each UI load does.
    ovo.Initialize(true);
    EXPECT_STREQ(ovo.GetRootMovieName(), "mainoverlay");
    UpdateUntilReady();
    EXPECT_TRUE(ovo.IsRootMovieReady());
    EXPECT_FALSE(ovo.IsRootMovieLoaded()) << "the folder has no overlay movie";
}

TEST_F(OvoBinding, MissingOrDamagedFilesEndTheLoadWithoutAMovie) {
    struct Case {
        const char* what;
        std::function<void(corvalo::tools::ovo::OvoFiles&, bool&)> damage;
    };
    const Case cases[] = {
        {"no constant file", [](corvalo::tools::ovo::OvoFiles&, bool& withConst) { withConst = false; }},
        {"an empty image", [](corvalo::tools::ovo::OvoFiles& f, bool&) { f.ovo.clear(); }},
        {"a short image", [](corvalo::tools::ovo::OvoFiles& f, bool&) { f.ovo.resize(f.ovo.size() / 2); }},
        {"short constants", [](corvalo::tools::ovo::OvoFiles& f, bool&) { f.constants.resize(3); }},
    };
    for (const Case& c : cases) {
        corvalo::tools::ovo::OvoFiles f = files;
        bool withConst = true;
        c.damage(f, withConst);
        Put(f, withConst);
        ovo.Initialize(false);
        UpdateUntilReady();
        EXPECT_TRUE(ovo.IsRootMovieReady()) << c.what;
        EXPECT_FALSE(ovo.IsRootMovieLoaded()) << c.what;
        EXPECT_EQ(ovo.GetLoadingIntegration()->GetActiveAnimationCount(), 0u) << c.what;
        ovo.DeInit();
    }
    // A damaged geometry file still loads the movie; its shapes draw nothing.
    corvalo::tools::ovo::OvoFiles f = files;
    f.geo.resize(5);
    Put(f);
    ovo.Initialize(false);
    UpdateUntilReady();
    EXPECT_TRUE(ovo.IsRootMovieLoaded());
}

TEST_F(OvoBinding, InGameOnlyTheHUDLevelsStillUpdatingRunOnceTheHUDIsReady) {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(fe, nullptr);
    EXPECT_EQ(OvoIntegration::LevelMask(true, true), 0x1u);
    Vyk::HUD::IHUDComponent* signUp = fe->GetHUDManager()->GetComponent("SignUpHUD");
    signUp->Show(true);
    EXPECT_EQ(OvoIntegration::LevelMask(true, true), 0x1u) << "not counted yet";
    signUp->Update(16);
    EXPECT_EQ(OvoIntegration::LevelMask(true, true), 0x11u);
    signUp->Show(false);
    for (int i = 0; i < 59; ++i) signUp->Update(16);
    EXPECT_EQ(OvoIntegration::LevelMask(true, true), 0x11u) << "a hidden screen plays on for 60 updates";
    signUp->Update(16);
    EXPECT_EQ(OvoIntegration::LevelMask(true, true), 0x1u);
    EXPECT_EQ(OvoIntegration::LevelMask(true, false), 0xFFFFFFFFu);
    EXPECT_EQ(OvoIntegration::LevelMask(false, true), 0xFFFFFFFFu);
    dizov::SingletonHolder<FrontEndManager>::Destroy();
}

TEST_F(OvoBinding, ScriptsReadTheGamesExternsSendCommandsAndCallTranslators) {
    corvalo::tools::ovo::OvoFiles scripts;
    corvalo::tools::ovo::BuildError error;
    ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kScriptsSource, scripts, error)) << error.message;
    const std::string dir = "uidisc/data/fe/wii_source/vyk/";
    corvalo::test::WriteDiscFile(dir + "mainoverlay.ovo", scripts.ovo);
    corvalo::test::WriteDiscFile(dir + "mainoverlay.const", scripts.constants);
    corvalo::test::WriteDiscFile(dir + "mainoverlay.geo", scripts.geo);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "uidisc").string());  // the disc sees the new files
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(fe, nullptr);
    fe->mInitialScreen = eVykFEScreenState_MainMenu;
    ovo.Initialize(true);
    UpdateUntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    ovo.Update(16, true, false, false);
    struct Case {
        eASCall call;
        std::vector<const char*> args;
        const char* result;
    };
    const Case cases[] = {
        {eASCall_HUDTutorial_PlayAnim, {"Overlay"}, "1"},  // in game
        {eASCall_HUDTutorial_PlayAnim, {"NumControllers"}, "3"},
        {eASCall_HUDTutorial_PlayAnim, {"Nothing"}, "pickle"},
        {eASCall_HUDTutorial_ChangeScheme, {"draggingControllerId", "1"}, "1"},
        {eASCall_HUDTutorial_ChangeScheme, {"Unregistered", "1"}, "pickle"},
        {eASCall_DisplaySaveIcon, {"2"}, "2"},  // by command
        {eASCall_DisplaySaveIcon, {"7"}, "2"},  // not a controller: refused
        {eASCall_DisplayChyron, {}, "fe/main/F01_MainMenu"},
    };
    for (const Case& c : cases) {
        char result[64] = "unset";
        ovo.CallFunction(c.call, false, result, sizeof result, nullptr, uint32_t(c.args.size()), c.args.data());
        EXPECT_STREQ(result, c.result) << VykOvoVariableIntegration::GetActionScriptCall(c.call) << " "
                                       << (c.args.empty() ? "" : c.args[0]);
    }
    ovo.DeInit();
    dizov::SingletonHolder<FrontEndManager>::Destroy();
}

// The front-end manager's load of the root movie through its own binding. In game it waits until
// the overlay's script (the demo disc's mainoverlay) has registered the templates and the three
// standing HUD groups have reported; an overlay whose script never registers ends the wait after
// the time-out's updates, the groups not made. In the front end it returns at once.
TEST_F(OvoBinding, TheInGameLoadReturnsOnceTheOverlaysThreeHUDGroupsReportAndTheFrontEndsAtOnce) {
    corvalo::tools::ovo::OvoFiles overlay;
    ASSERT_TRUE(PutDemoOverlay(overlay));
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(fe, nullptr);
    OvoIntegration* binding = dizov::SingletonHolder<OvoIntegration>::Get();
    ASSERT_NE(binding, nullptr);
    fe->InitHandlers();
    fe->mIsFEOverlay = true;
    fe->LoadOvo();
    EXPECT_TRUE(binding->IsRootMovieLoaded());
    EXPECT_TRUE(fe->mHUDReady);
    EXPECT_EQ(fe->GetHUDGroupsToLoad(), 3);
    EXPECT_EQ(fe->GetHUDGroupsLoaded(), 3);
    for (const char* group : {"PreloadedHUDElements", "MainHUDs", "MoveableObjects"}) {
        const Vyk::HUD::HUDGroup* made = fe->GetHUDManager()->GetGroup(group);
        ASSERT_NE(made, nullptr) << group;
        EXPECT_TRUE(fe->GetHUDManager()->IsGroupActive(made)) << group;
        EXPECT_TRUE(made->IsLoaded()) << group;
    }
    fe->Shutdown();
    EXPECT_FALSE(binding->IsInitialized());
    EXPECT_FALSE(fe->mHUDReady);

    // An overlay without the screen script: nothing registers, the wait gives up.
    PutOverlay(files);
    fe->InitHandlers();
    fe->SetLoadOvoTimeout(5);
    fe->LoadOvo();
    EXPECT_TRUE(binding->IsInitialized());
    EXPECT_FALSE(fe->mHUDReady);
    EXPECT_EQ(fe->GetHUDGroupsToLoad(), 0);
    fe->UnloadOvo();

    // The front end starts "main" and does not wait for it.
    fe->mIsFEOverlay = false;
    fe->SetLoadOvoTimeout(1u << 30);
    fe->LoadOvo();
    EXPECT_TRUE(binding->IsInitialized());
    EXPECT_STREQ(binding->GetRootMovieName(), "main");
    EXPECT_FALSE(binding->IsRootMovieReady()) << "its reads take updates of their own";
    fe->UnloadOvo();
    dizov::SingletonHolder<FrontEndManager>::Destroy();
    EXPECT_EQ(dizov::SingletonHolder<OvoIntegration>::Get(), nullptr);
}

TEST_F(OvoBinding, PlayersButtonsReachTheScriptsKeyListenersInTableOrder) {
    corvalo::tools::ovo::OvoFiles keys;
    corvalo::tools::ovo::BuildError error;
    ASSERT_TRUE(corvalo::tools::ovo::OvoAssembler::Build(kKeysSource, keys, error)) << error.message;
    Put(keys);
    ovo.Initialize(false);
    UpdateUntilReady();
    ASSERT_TRUE(ovo.IsRootMovieLoaded());
    ASSERT_NE(ovo.GetInputIntegration(), nullptr);
    ovo.Update(16, false, false, false);
    OvoInputIntegration::tPlayerInput players[OvoInputIntegration::kNumPlayersRead];
    for (auto& p : players) p.connected = p.buttonsUpdated = true;
    players[0].actions[1] = true;   // "OvoSelect": 300
    players[0].actions[3] = true;   // "OvoNext": the same group, held back
    players[1].actions[11] = true;  // "OvoUp": 14, on player 1
    ovo.GetInputIntegration()->Process(players, false);
    // Inputs are routed at the end of a movie frame (33 ms), their handlers run at the next.
    for (int i = 0; i < 6; ++i) ovo.Update(16, false, false, false);
    char result[64] = "unset";
    ovo.CallFunction(eASCall_MCScreen_UpdateMsg, false, result, sizeof result, nullptr, 0, nullptr);
    // Select as itself, up as the key code 38; the scripts count controllers from the first pad,
    // so they see the players' numbers. Next was held back by select.
    EXPECT_STREQ(result, "300:0,38:1,");
    ovo.DeInit();
}

TEST_F(OvoBinding, ASaveOperationThatEndedTellsTheScriptsOnce) {
    Vyk::GameMemCardMan* saves = dizov::SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(saves, nullptr);
    ovo.Initialize(false);
    saves->MCOpComplete();
    ovo.Update(16, false, false, true);
    ovo.Update(16, false, false, true);
    saves->MCOpCancel();
    ovo.Update(16, false, false, true);
    std::vector<int32_t> calls;
    for (uint32_t i = 0; i < ovo.GetCallCount(); ++i) calls.push_back(ovo.GetKeptCallIndex(i));
    EXPECT_EQ(calls, (std::vector<int32_t>{eASCall_gblMCOPComplete, eASCall_gblMCOPCancel}));
    ovo.DeInit();
    dizov::SingletonHolder<Vyk::GameMemCardMan>::Destroy();
}

// The demo disc's popup under the player's buttons: it opens with the button its caller chose lit,
// left and right move the light along the row and stop at its ends, and select answers the lit
// button, whose callback alone runs. A popup without buttons takes no answer.
int gAnswer = -1;
template <int N> void Answer() { gAnswer = N; }

TEST_F(OvoBinding, TheDemoPopupAnswersTheButtonThePlayerLights) {
    corvalo::tools::ovo::OvoFiles overlay;
    ASSERT_TRUE(PutDemoOverlay(overlay));
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(fe, nullptr);
    OvoIntegration* binding = dizov::SingletonHolder<OvoIntegration>::Get();
    ASSERT_NE(binding, nullptr);
    fe->InitHandlers();
    fe->mIsFEOverlay = true;
    fe->LoadOvo();
    ASSERT_TRUE(fe->mHUDReady);
    ASSERT_NE(binding->GetInputIntegration(), nullptr);
    // The map's entries a Remote's buttons turn on: A is select; the D-pad's left and right are
    // the previous and next inputs as well as the directions.
    enum { kSelect = 1, kNext = 3, kPrevious = 4, kLeft = 13, kRight = 14 };
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) binding->Update(16, true, true, false);
    };
    auto press = [&](std::initializer_list<int> actions) {
        OvoInputIntegration::tPlayerInput players[OvoInputIntegration::kNumPlayersRead];
        for (auto& p : players) p.connected = p.buttonsUpdated = true;
        for (int a : actions) players[0].actions[a] = true;
        binding->GetInputIntegration()->Process(players, false);
        frames(3);
        for (auto& p : players) std::fill(std::begin(p.actions), std::end(p.actions), false);
        for (int i = 0; i < 8; ++i) {  // past the groups' hold
            binding->GetInputIntegration()->Process(players, false);
            frames(1);
        }
    };
    using Texts = std::vector<const char*>;
    const char* bb = "#Wii Balance Board Settings";
    struct Case {
        const char* what;
        Texts texts;
        const char* moves;  // L left, R right
        int answer;         // -1: none
    };
    const Case cases[] = {
        {"stance, goofy lit", {bb, "$POP_71", "2", "0", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "", 0},
        {"stance, regular lit", {bb, "$POP_71", "2", "1", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "", 1},
        {"stance, goofy lit, then right", {bb, "$POP_71", "2", "0", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "R", 1},
        {"stance, regular lit, then left", {bb, "$POP_71", "2", "1", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "L", 0},
        {"right stops at the last", {bb, "$POP_71", "2", "0", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "RRR", 1},
        {"left stops at the first", {bb, "$POP_71", "2", "1", "2", "0", "$CAS_GOOFY", "$CAS_REGULAR"}, "LLLR", 1},
        {"reset question, no lit", {"$POP_WARNING", "$POP_67", "2", "1", "0", "0", "$CMN_YES", "$CMN_NO"}, "", 1},
        {"reset question, yes", {"$POP_WARNING", "$POP_67", "2", "1", "0", "0", "$CMN_YES", "$CMN_NO"}, "L", 0},
        {"one button", {bb, "$POP_68", "1", "0", "3", "0", "$POP_DISABLE_BB"}, "RL", 0},
        {"four buttons, the lit one past the row", {"#T", "$M", "4", "9", "0", "0", "a", "b", "c", "d"}, "L", 2},
        {"the fourth button", {"#T", "$M", "4", "0", "0", "0", "a", "b", "c", "d"}, "RRR", 3},
        {"more buttons than four", {"#T", "$M", "7", "0", "0", "0", "a", "b", "c", "d"}, "RRRRRR", 3},
        {"a lit button that is no number", {"#T", "$M", "3", "x", "0", "0", "a", "b", "c"}, "R", 1},
        {"fewer labels than buttons", {"#T", "$M", "2", "1", "0", "0"}, "", 1},
        {"no buttons", {bb, "$POP_59", "0", "0", "1", "0"}, "RL", -1},
        {"a count that is no number", {bb, "$POP_59", "two", "0", "1", "0", "a", "b"}, "R", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAnswer = -1;
        fe->SetPopupCallbacks(&Answer<0>, &Answer<1>, &Answer<2>, &Answer<3>);
        fe->OpenPopup(int32_t(c.texts.size()), c.texts.data());
        frames(3);
        for (const char* m = c.moves; *m; ++m) {
            if (*m == 'L') press({kPrevious, kLeft});
            else press({kNext, kRight});
        }
        press({kSelect});
        EXPECT_EQ(gAnswer, c.answer);
        EXPECT_EQ(fe->mPopupActive, c.answer < 0) << "an answer closes the popup";
        if (c.answer >= 0) {
            // Closed: a second select reaches nobody.
            gAnswer = -1;
            fe->SetPopupCallbacks(&Answer<0>, &Answer<1>, &Answer<2>, &Answer<3>);
            press({kSelect});
            EXPECT_EQ(gAnswer, -1);
        }
        fe->CloseCurrentPopup(false);
    }
    fe->Shutdown();
    dizov::SingletonHolder<FrontEndManager>::Destroy();
}

}  // namespace
