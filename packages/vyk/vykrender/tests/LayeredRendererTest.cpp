// The layered renderer's core: packet memory and layers, the world factories and their registry,
// the blended sort, the frame order, the attribute update and the screen grabs. The concrete
// layers are not built yet; the stand-ins report to an observer what they were asked to draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "renderengine_base/tests/RenderFixture.h"
#include "tests/support/CountingAllocator.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/RenderUtil.h"
#include "vykrender/render/deferred/DeferredMan.h"
#include "vykrender/tests/GraphicsFixture.h"

namespace {

using namespace Vyk::Render;
using namespace Vyk::Render::Deferred;

// A buffer of `bytes` for one test, given back at its end.
class ScopedBuffer {
public:
    explicit ScopedBuffer(uint32_t bytes) {
        EXPECT_TRUE(LayerMemory::InitBuffer(bytes));
        LayerMemory::Reset();
    }
    ~ScopedBuffer() { LayerMemory::UninitBuffer(); }
};

// ---- Layers over the packet memory ----

struct SmallPacket {
    int32_t m_key;
    uint32_t id;
};
struct BigPacket {
    void* pointer;
    uint8_t bytes[40];
};
struct BytePacket {
    uint8_t b;
};

// Records which packets it was asked to draw, in order.
class RecordingLayer {
public:
    void Render(SmallPacket** packets, uint32_t count) {
        drawn.clear();
        for (uint32_t i = 0; i < count; ++i) drawn.push_back(packets[i]->id);
        ++renders;
    }
    std::vector<uint32_t> drawn;
    int renders = 0;
};

template <uint32_t N> void HandOut(Layer<RecordingLayer, SmallPacket, N>& layer, uint32_t count) {
    for (uint32_t i = 1; i <= count; ++i) {
        SmallPacket* p = layer.GetNewPacket();
        EXPECT_NE(p, nullptr);
        if (!p) break;
        p->id = i;
        p->m_key = 0;
    }
}

TEST(LayerTable, AFullLayerHoldsTheLastPacketsOfTheFrame) {
    ScopedBuffer buffer(4096);
    Layer<RecordingLayer, SmallPacket, 1> one;
    HandOut(one, 3);
    one.Render();
    EXPECT_EQ(one.m_iPacketCursor, 3u);
    EXPECT_EQ(one.drawn, (std::vector<uint32_t>{3}));

    Layer<RecordingLayer, SmallPacket, 5> five;
    HandOut(five, 7);
    five.Render();
    EXPECT_EQ(five.m_iPacketCursor, 7u);
    EXPECT_EQ(five.drawn, (std::vector<uint32_t>{6, 7, 3, 4, 5}));

    Layer<RecordingLayer, SmallPacket, 5> two;
    HandOut(two, 2);
    two.Render();
    EXPECT_EQ(two.drawn, (std::vector<uint32_t>{1, 2}));

    // An empty layer is still asked to draw, with no packet.
    two.Empty();
    two.Render();
    EXPECT_EQ(two.renders, 2);
    EXPECT_TRUE(two.drawn.empty());
}

TEST(LayerTable, AnExhaustedBufferRefusesWithoutChangingTheLayer) {
    ScopedBuffer buffer(3 * sizeof(BigPacket) + sizeof(SmallPacket));
    Layer<RecordingLayer, SmallPacket, 4> small;
    Layer<RecordingLayer, SmallPacket, 4> unused;
    for (int i = 0; i < 3; ++i) EXPECT_NE(LayerMemory::GetPointer<BigPacket>(), nullptr);
    const uint32_t cursor = LayerMemory::m_cursor;
    EXPECT_EQ(LayerMemory::GetPointer<BigPacket>(), nullptr) << "too big for what is left";
    EXPECT_EQ(LayerMemory::m_cursor, cursor);

    // The smaller packet still fits, exactly: it is handed out and then everything fails.
    SmallPacket* last = small.GetNewPacket();
    ASSERT_NE(last, nullptr);
    last->id = 9;
    EXPECT_EQ(reinterpret_cast<uint8_t*>(last) + sizeof(SmallPacket), LayerMemory::m_buffer + LayerMemory::m_size);
    EXPECT_EQ(LayerMemory::m_cursor, LayerMemory::m_size);
    SmallPacket* const held = small.m_packets[1];
    EXPECT_EQ(small.GetNewPacket(), nullptr);
    EXPECT_EQ(LayerMemory::GetPointer<BytePacket>(), nullptr);
    EXPECT_EQ(small.m_iPacketCursor, 1u) << "the refused packet is not counted";
    EXPECT_EQ(small.m_packets[1], held) << "nor stored";

    // Emptying gives nothing back; only the reset does.
    small.Empty();
    EXPECT_EQ(unused.GetNewPacket(), nullptr);
    LayerMemory::Reset();
    EXPECT_NE(unused.GetNewPacket(), nullptr);
}

TEST(LayerTable, HandOutsStartOnTheirTypesAlignment) {
    ScopedBuffer buffer(sizeof(BytePacket) + 7 + sizeof(BigPacket));
    uint8_t* byte = reinterpret_cast<uint8_t*>(LayerMemory::GetPointer<BytePacket>());
    ASSERT_EQ(byte, LayerMemory::m_buffer);
    BigPacket* big = LayerMemory::GetPointer<BigPacket>();
    ASSERT_NE(big, nullptr) << "the aligned end is the exact end of the buffer";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(big) % alignof(BigPacket), 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(big), byte + 8);
    EXPECT_EQ(LayerMemory::GetPointer<BytePacket>(), nullptr);

    // Without a buffer nothing is handed out.
    LayerMemory::UninitBuffer();
    LayerMemory::Reset();
    EXPECT_EQ(LayerMemory::GetPointer<BytePacket>(), nullptr);
}

TEST(LayerTable, TheApplicationsBufferIsTheConsolesScaledForHostPointers) {
    // The world packets of common, diffuse and the like are twice their console size.
    EXPECT_EQ(sizeof(WorldOpaquePacket), 2u * WorldOpaquePacket::kConsoleSize);
    EXPECT_EQ(kLayerBufferBytes, 2u * kConsoleLayerBufferBytes);
    EXPECT_EQ(kLayerBufferBytes % 4096, 0u);
}

// ---- The renderer's layers, the factories and the registry ----

// Counts what each layer was asked to draw and in which order, without allocating.
class CountingObserver final : public LayerObserver {
public:
    static constexpr int kMax = 64;
    void OnLayerInit(const char* layer, const void* argument) override {
        if (inits < kMax) initNames[inits] = layer, initArgs[inits] = argument, ++inits;
    }
    void OnLayerRender(const char* layer, void* const* packets, uint32_t count) override {
        if (renders < kMax) renderNames[renders] = layer, renderCounts[renders] = count, ++renders;
        (void)packets;
    }
    uint32_t CountOf(const std::string& layer) const {
        for (int i = 0; i < renders; ++i)
            if (layer == renderNames[i]) return renderCounts[i];
        return UINT32_MAX;
    }
    const char* initNames[kMax] = {};
    const void* initArgs[kMax] = {};
    int inits = 0;
    const char* renderNames[kMax] = {};
    uint32_t renderCounts[kMax] = {};
    int renders = 0;
};

class ScopedObserver {
public:
    explicit ScopedObserver(LayerObserver* o) { LayerTrace::s_pObserver = o; }
    ~ScopedObserver() { LayerTrace::s_pObserver = nullptr; }
};

// A running graphics manager over the recorder: Render talks to the processor.
class LayeredRenderer : public renderengine::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        platform::gx::SetBackend(&recorder);
        platform::sc::Configure(platform::sc::Settings{});
        VIInit();
        Vyk::RenderUtil::InitRenderUtil();
        ASSERT_NE(Vyk::RenderUtil::s_pTexture, nullptr);
        tGraphicsManParameters params;
        params.missingTextureName = "missingtexture.Texture";
        ASSERT_TRUE(GraphicsManCreate(params));
        ASSERT_TRUE(GfxMan->Init());
        Lines();
    }
    void TearDown() override {
        LayerTrace::s_pObserver = nullptr;
        vykrender_test::RestoreTevState();
        if (GfxMan) GfxMan->Purge();
        Vyk::RenderUtil::DeInitRenderUtil();
        platform::gx::SetBackend(nullptr);
    }
    std::vector<std::string> Lines() {
        GXDrawDone();
        return recorder.Take();
    }

    struct Outputs {
        CommonPacketComponent* common;
        DiffusePacketComponent* diffuse;
        LightMapPacketComponent* lightMap;
        SpecularPacketComponent* specular;
        SortingPacketComponent* sorting;
        ReflectionPacketComponent* reflection;
        DetailPacketComponent* detail;
        ShadowPacketComponent* shadow;
        // Bits in output order: common 1, diffuse 2, light map 4, specular 8, sorting 16,
        // reflection 32, detail 64, shadow 128.
        uint32_t Mask() const {
            const void* all[] = {common, diffuse, lightMap, specular, sorting, reflection, detail, shadow};
            uint32_t m = 0;
            for (int i = 0; i < 8; ++i)
                if (all[i]) m |= 1u << i;
            return m;
        }
    };
    Outputs Create(const char* name) {
        Outputs o;
        std::memset(&o, 0x5A, sizeof o);  // every output must be written
        renderer.CreatePacketComponents(name, o.common, o.diffuse, o.lightMap, o.specular, o.sorting, o.reflection,
                                        o.detail, o.shadow);
        return o;
    }
    // Hands one more than its capacity to every one of the 25 layers, through the operations the
    // presentation uses.
    void FillEveryLayerPastCapacity() {
        const struct {
            const char* code;
            uint32_t capacity;
        } world[] = {{"diff", 200}, {"dbld", 100}, {"diat", 100}, {"dilm", 225}, {"dlbl", 100}, {"dalm", 100},
                     {"dslm", 200}, {"dslb", 100}, {"dasl", 100}, {"delm", 200}, {"delb", 100}, {"ddsl", 100},
                     {"sbox", 50},  {"sbbl", 50},  {"dmor", 10},  {"wafx", 25},  {"wflm", 25}};
        for (const auto& w : world)
            for (uint32_t i = 0; i <= w.capacity; ++i) {
                Outputs o = Create(w.code);
                ASSERT_NE(o.common, nullptr) << w.code;
                if (o.sorting) o.sorting->m_key = int32_t(i);
            }
        for (int i = 0; i <= 25; ++i) ASSERT_NE(renderer.CreateSkaterShadowPacket(), nullptr);
        for (int i = 0; i <= 25; ++i) ASSERT_NE(renderer.CreateSkaterPacket(), nullptr);
        for (int i = 0; i <= 100; ++i) ASSERT_NE(renderer.CreateDMOPacket(), nullptr);
        for (int i = 0; i <= 100; ++i) {
            VIPacket* vi = renderer.CreateVIPacket();
            ASSERT_NE(vi, nullptr);
            vi->m_key = 100 - i;
        }
        for (int i = 0; i <= 16; ++i) ASSERT_NE(renderer.CreateHud3DPacket(), nullptr);
        for (int i = 0; i <= 1; ++i) ASSERT_NE(renderer.CreatePostFXPacket(), nullptr);
        for (int i = 0; i <= 5; ++i) ASSERT_NE(renderer.CreateTransitionPacket(), nullptr);
        for (int i = 0; i <= 1; ++i) ASSERT_NE(renderer.CreateTheaterScreenPacket(), nullptr);
    }

    platform::gx::GpRecorder recorder;
    DeferredMan renderer;
};

struct LayerCapacity {
    const char* layer;
    uint32_t capacity;
};
const LayerCapacity kGameLayers[] = {
    {"WorldOpaqueLayer", 200},
    {"WorldBlendedLayer", 100},
    {"WorldAlphaTestedLayer", 100},
    {"WorldOpaqueLightMappedLayer", 225},
    {"WorldBlendedLightMappedLayer", 100},
    {"WorldAlphaTestedLightMappedLayer", 100},
    {"WorldOpaqueSpecularLightMappedLayer", 200},
    {"WorldBlendedSpecularLightMappedLayer", 100},
    {"WorldAlphaTestedSpecularLightMappedLayer", 100},
    {"WorldOpaqueReflectionLightMappedLayer", 200},
    {"WorldBlendedReflectionLightMappedLayer", 100},
    {"WorldOpaqueDetailSpecularLightMappedLayer", 100},
    {"SkaterShadowLayer", 25},
    {"SkaterLayer", 25},
    {"PostFXLayer", 1},
    {"SkyLayer", 50},
    {"SkyBlendedLayer", 50},
    {"DMOLayer", 100},
    {"DMORegionLayer", 10},
    {"VILayer", 100},
    {"Hud3DLayer", 16},
    {"TransitionLayer", 5},
    {"TheaterScreenLayer", 1},
    {"WaterLayer", 25},
    {"WaterLightMappedLayer", 25},
};

struct Attributes {
    Vector4 dark{0.1f, 0.2f, 0.3f, 1.0f}, midLeft{0.4f, 0.4f, 0.4f, 1.0f}, midRight{0.6f, 0.5f, 0.4f, 1.0f};
    float midDelta = 0.33f;
    Vector4 light{1.0f, 0.9f, 0.8f, 1.0f}, dmoLight{0.0f, -1.0f, 0.0f, 0.0f}, sun{1.0f, 2.0f, 3.0f, 0.0f};
    bool singlePower = false;
    float power = 7.0f;
    Vector4 powers{8.0f, 32.0f, 128.0f, 0.0f};
    tFloat2 specOffset{0.5f, 0.25f};
    bool detailTiling = true;
    float tiling = 4.0f;
    tFloat2 normalOffset{0.1f, 0.2f};
    bool dmoVisible = true;
    tDMOParams dmo{};
    uint8_t viAlpha = 200;
    renderengine::Texture* viTexture = nullptr;
    tWaterParams water{};
    renderengine::Texture* cube[7] = {};
    renderengine::Texture* normalOffsetTexture = nullptr;
    Vyk::RenderUtil::Plane plane{0.0f, 1.0f, 0.0f, -2.0f};
    float projection[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    Vector4 shadowColor{1.0f, 0.5f, 0.0f, 1.0f};
    renderengine::Texture* dmoShadow = nullptr;
    tFloat2 dmoMin{-1.0f, -2.0f}, dmoMax{3.0f, 4.0f};
    float dmoHeight = 5.0f;

    void ApplyTo(DeferredMan& r) const {
        r.UpdateAttributes(dark, midLeft, midRight, midDelta, light, dmoLight, sun, singlePower, power, powers,
                           specOffset, detailTiling, tiling, normalOffset, dmoVisible, dmo, viAlpha, viTexture, water,
                           const_cast<renderengine::Texture**>(cube), normalOffsetTexture, plane, projection,
                           shadowColor, dmoShadow, dmoMin, dmoMax, dmoHeight);
    }
};

TEST_F(LayeredRenderer, AFullLayerIsALimitAndAFrameAllocatesNothing) {
    ScopedBuffer buffer(1u << 20);
    CountingObserver observer;
    ScopedObserver watch(&observer);
    renderer.Init();
    Attributes attributes;
    attributes.ApplyTo(renderer);  // the shared samplers are made once, before the first frame
    for (int frame = 0; frame < 2; ++frame) {
        observer.renders = 0;
        attributes.midDelta += 0.01f;  // the ramp is rebuilt in place
        corvalo::test::CountingAllocator counting;
        {
            corvalo::test::ScopedDefaultAllocator scope(&counting);
            LayerMemory::Reset();
            renderer.PurgePackets();
            FillEveryLayerPastCapacity();
            renderer.Sort();
            attributes.ApplyTo(renderer);
            renderer.Render(false);
        }
        EXPECT_EQ(counting.mAllocs, 0) << "frame " << frame;
        for (const LayerCapacity& l : kGameLayers)
            EXPECT_EQ(observer.CountOf(l.layer), l.capacity) << l.layer << " frame " << frame;
    }
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 201u);
    renderer.UnInit();
}

TEST_F(LayeredRenderer, TheRegistryChoosesTheLayerAndTheComponents) {
    ScopedBuffer buffer(1u << 16);
    enum : uint32_t { C = 1, D = 2, L = 4, S = 8, K = 16, R = 32, T = 64, H = 128 };
    const struct {
        const char* name;
        const char* layer;
        uint32_t outputs;
    } cases[] = {
        {"inva_wall", "WorldOpaqueLayer", C | D},
        {"dbld", "WorldBlendedLayer", C | D | K},
        {"dslb_glass", "WorldBlendedSpecularLightMappedLayer", C | D | L | S | K | H},
        {"dilm", "WorldOpaqueLightMappedLayer", C | D | L | H},
        {"dslm", "WorldOpaqueSpecularLightMappedLayer", C | D | L | S | H},
        {"diff", "WorldOpaqueLayer", C | D},
        {"dlbl", "WorldBlendedLightMappedLayer", C | D | L | K | H},
        {"ddsl", "WorldOpaqueDetailSpecularLightMappedLayer", C | D | L | S | T | H},
        {"sbox", "SkyLayer", C | D},
        {"sbbl", "SkyBlendedLayer", C | D | K},
        {"diat", "WorldAlphaTestedLayer", C | D},
        {"dalm", "WorldAlphaTestedLightMappedLayer", C | D | L},
        {"dasl", "WorldAlphaTestedSpecularLightMappedLayer", C | D | L | S},
        {"delm", "WorldOpaqueReflectionLightMappedLayer", C | D | L | R | H},
        {"delb", "WorldBlendedReflectionLightMappedLayer", C | D | L | R | K | H},
        {"dmor", "DMORegionLayer", C | D},
        {"jumb", "WorldOpaqueLayer", C | D},
        {"wafx", "WaterLayer", C},
        {"wflm", "WaterLightMappedLayer", C | L},
        {"inv", "WorldOpaqueLayer", C | D},     // shorter than a code
        {"DIFF", "WorldOpaqueLayer", C | D},    // codes are case-sensitive
        {"xyzw", "WorldOpaqueLayer", C | D},    // no entry
        {nullptr, "WorldOpaqueLayer", C | D},   // no name
        {"", "WorldOpaqueLayer", C | D},
    };
    renderengine::Texture* const fallback = Vyk::RenderUtil::s_pTexture;
    for (const auto& c : cases) {
        const std::string at = c.name ? c.name : "(null)";
        CountingObserver observer;
        ScopedObserver watch(&observer);
        LayerMemory::Reset();
        std::memset(LayerMemory::m_buffer, 0, LayerMemory::m_size);
        renderer.PurgePackets();
        const Outputs o = Create(c.name);
        EXPECT_EQ(o.Mask(), c.outputs) << at;
        renderer.Render(false);
        for (const LayerCapacity& l : kGameLayers)
            EXPECT_EQ(observer.CountOf(l.layer), std::string(l.layer) == c.layer ? 1u : 0u) << at << " " << l.layer;
        if (o.diffuse) {
            EXPECT_EQ(o.diffuse->m_pDiffuseTexture, fallback) << at;
        }
        if (o.lightMap) {
            EXPECT_EQ(o.lightMap->m_pLightMapTexture, fallback) << at;
        }
        if (o.lightMap) {
            EXPECT_EQ(o.lightMap->m_uiIllumChannel, 0u) << at << ": the channel is the producer's";
        }
        if (o.specular) {
            EXPECT_EQ(o.specular->m_pLightTexture, fallback) << at;
        }
        if (o.detail) {
            EXPECT_EQ(o.detail->m_pDetailTexture, fallback) << at;
        }
        if (o.reflection) {
            EXPECT_EQ(o.reflection->m_pReflectionTexture, fallback) << at;
        }
        if (o.reflection) {
            EXPECT_EQ(o.reflection->m_pReflectionMaskTexture, fallback) << at;
        }
        if (o.shadow) {
            EXPECT_TRUE(o.shadow->m_bIsShadowReceiver) << at;
        }
        if (o.sorting) {
            EXPECT_EQ(o.sorting->m_key, 0) << at << ": the key is the producer's";
        }
    }
}

TEST_F(LayeredRenderer, VideoScreensShowTheHalfSizeFrameWhenThereIsOne) {
    ScopedBuffer buffer(1u << 12);
    ASSERT_FALSE(DeferredMan::s_ColorScreenGrabHalf.IsInitialized());
    EXPECT_EQ(Create("jumbotron").diffuse->m_pDiffuseTexture, Vyk::RenderUtil::s_pTexture);
    ASSERT_TRUE(DeferredMan::s_ColorScreenGrabHalf.Init(320, 240, renderengine::PIXELFORMAT_RGBA8, nullptr, true));
    EXPECT_EQ(Create("jumbotron").diffuse->m_pDiffuseTexture, DeferredMan::s_ColorScreenGrabHalf.GetTexture());
    EXPECT_EQ(Create("diff").diffuse->m_pDiffuseTexture, Vyk::RenderUtil::s_pTexture);
    DeferredMan::s_ColorScreenGrabHalf.Release();
}

TEST_F(LayeredRenderer, AnExhaustedBufferGivesEightNullOutputsAndCountsNothing) {
    ScopedBuffer buffer(sizeof(TheaterScreenPacket) - 1);
    for (const char* name : {"ddsl", "diff", "wafx", "jumb", "inv"}) {
        const Outputs o = Create(name);
        EXPECT_EQ(o.Mask(), 0u) << name;
    }
    EXPECT_EQ(renderer.m_WorldOpaqueDetailSpecularLightMappedLayer.m_iPacketCursor, 0u);
    EXPECT_EQ(renderer.m_WorldOpaqueLayer.m_iPacketCursor, 0u);
    EXPECT_EQ(renderer.m_WaterLayer.m_iPacketCursor, 0u);
    EXPECT_EQ(renderer.CreateSkaterPacket(), nullptr);
    EXPECT_EQ(renderer.CreateTheaterScreenPacket(), nullptr);
    EXPECT_EQ(renderer.m_TheaterScreenLayer.m_iPacketCursor, 0u);
}

// ---- Sorting ----

struct KeyCase {
    std::vector<int32_t> keys;
    std::vector<uint32_t> order;  // submission numbers, from 1
};

template <uint32_t N> std::vector<uint32_t> SortedIds(Layer<RecordingLayer, SmallPacket, N>& layer) {
    layer.Sort();
    layer.Render();
    return layer.drawn;
}

TEST(BlendedSort, OrdersByTheUnsignedKeyAndKeepsEqualKeysInSlotOrder) {
    const KeyCase cases[] = {
        {{5, 3, 5, 1}, {4, 2, 1, 3}},
        {{INT32_MIN, -1, INT32_MAX, 0}, {4, 3, 1, 2}},
        {{0x01000000, 0x00010000, 0x00000100, 1, 0}, {5, 4, 3, 2, 1}},
        {{0x7F, 0x7F00, 0x7F0000, 0x7F000000}, {1, 2, 3, 4}},
        {{42}, {1}},
        {{}, {}},
    };
    for (const KeyCase& c : cases) {
        ScopedBuffer buffer(4096);
        Layer<RecordingLayer, SmallPacket, 8> layer;
        for (uint32_t i = 0; i < c.keys.size(); ++i) {
            SmallPacket* p = layer.GetNewPacket();
            ASSERT_NE(p, nullptr);
            p->id = i + 1;
            p->m_key = c.keys[i];
        }
        SmallPacket* const before[8] = {layer.m_packets[0], layer.m_packets[1], layer.m_packets[2], layer.m_packets[3],
                                        layer.m_packets[4], layer.m_packets[5], layer.m_packets[6], layer.m_packets[7]};
        EXPECT_EQ(SortedIds(layer), c.order) << c.keys.size() << " keys";
        for (uint32_t i = uint32_t(c.keys.size()); i < 8; ++i) EXPECT_EQ(layer.m_packets[i], before[i]);
    }
}

TEST(BlendedSort, AWrappedLayerSortsExactlyThePacketsItHolds) {
    ScopedBuffer buffer(130 * sizeof(SmallPacket));
    Layer<RecordingLayer, SmallPacket, 100> layer;
    for (uint32_t i = 1; i <= 130; ++i) {
        SmallPacket* p = layer.GetNewPacket();
        ASSERT_NE(p, nullptr);
        p->id = i;
        p->m_key = int32_t(1000 - i);  // later packets are farther
    }
    const std::vector<uint32_t> ids = SortedIds(layer);
    ASSERT_EQ(ids.size(), 100u);
    for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(ids[i], 130 - i) << "position " << i;
}

TEST(BlendedSort, RandomLayersMatchAStableSortOnTheUnsignedKeys) {
    std::mt19937 random(69);
    for (int round = 0; round < 200; ++round) {
        ScopedBuffer buffer(160 * sizeof(SmallPacket));
        Layer<RecordingLayer, SmallPacket, 100> layer;
        const uint32_t count = random() % 160;
        const uint32_t spread = round % 3 == 0 ? 4 : round % 3 == 1 ? 300 : 0;  // many equal keys, or few
        for (uint32_t i = 1; i <= count; ++i) {
            SmallPacket* p = layer.GetNewPacket();
            ASSERT_NE(p, nullptr);
            p->id = i;
            p->m_key = int32_t(spread ? random() % spread * 0x01010101u : random());
        }
        std::vector<SmallPacket*> expected(layer.m_packets, layer.m_packets + layer.GetHeldCount());
        std::stable_sort(expected.begin(), expected.end(), [](const SmallPacket* a, const SmallPacket* b) {
            return uint32_t(a->m_key) < uint32_t(b->m_key);
        });
        layer.Sort();
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), layer.m_packets)) << "round " << round;
    }
}

TEST_F(LayeredRenderer, SortOrdersTheSixBlendedLayersOnly) {
    ScopedBuffer buffer(1u << 20);
    FillEveryLayerPastCapacity();
    renderer.Sort();
    auto ascending = [](auto& layer) {
        for (uint32_t i = 1; i < layer.GetHeldCount(); ++i)
            if (uint32_t(layer.m_packets[i - 1]->m_key) > uint32_t(layer.m_packets[i]->m_key)) return false;
        return true;
    };
    EXPECT_TRUE(ascending(renderer.m_WorldBlendedLayer));
    EXPECT_TRUE(ascending(renderer.m_WorldBlendedLightMappedLayer));
    EXPECT_TRUE(ascending(renderer.m_WorldBlendedSpecularLightMappedLayer));
    EXPECT_TRUE(ascending(renderer.m_WorldBlendedReflectionLightMappedLayer));
    EXPECT_TRUE(ascending(renderer.m_VILayer));
    EXPECT_TRUE(ascending(renderer.m_SkyBlendedLayer));
    // The keys were handed out rising, so the wrapped slot (the last packet) now comes last.
    EXPECT_EQ(renderer.m_WorldBlendedLayer.m_packets[99]->m_key, 100);
    EXPECT_EQ(renderer.m_VILayer.m_packets[0]->m_key, 0) << "the VI keys were handed out falling";
}

// ---- Attributes ----

TEST_F(LayeredRenderer, TheRampIsRebuiltOnlyWhenItsInputsChange) {
    renderer.Init();
    ASSERT_NE(renderer.m_pLightMapColorRamp, nullptr);
    const uint32_t rampBytes = DeferredMan::kRampWidth * DeferredMan::kRampHeight * 4;
    uint8_t* texels = renderer.m_pLightMapColorRamp->GetPixelData();
    Attributes a;
    a.ApplyTo(renderer);
    EXPECT_EQ(LightMapLayerComponent::s_pGlobalColorRamp, renderer.m_pLightMapColorRamp);
    const std::vector<uint8_t> built(texels, texels + rampBytes);
    std::memset(texels, 0xEE, rampBytes);  // a rebuild would overwrite this
    a.ApplyTo(renderer);
    EXPECT_EQ(texels[0], 0xEE) << "equal inputs: not rebuilt";
    const struct {
        const char* what;
        void (*change)(Attributes&);
    } changes[] = {
        {"dark alpha", [](Attributes& x) { x.dark.w = 0.5f; }},
        {"left middle", [](Attributes& x) { x.midLeft.y = 0.0f; }},
        {"right middle", [](Attributes& x) { x.midRight.x = 0.0f; }},
        {"width", [](Attributes& x) { x.midDelta = 0.5f; }},
        {"light", [](Attributes& x) { x.light.z = 0.0f; }},
    };
    for (const auto& c : changes) {
        Attributes changed = a;
        c.change(changed);
        std::memset(texels, 0xEE, rampBytes);
        changed.ApplyTo(renderer);
        EXPECT_NE(texels[0], 0xEE) << c.what;
        std::memset(texels, 0xEE, rampBytes);
        changed.ApplyTo(renderer);
        EXPECT_EQ(texels[0], 0xEE) << c.what << " again";
    }
    // Back to the first inputs: the same ramp as the first time.
    a.ApplyTo(renderer);
    EXPECT_TRUE(std::equal(built.begin(), built.end(), texels));
    renderer.UnInit();
}

// One texel of the tiled RGBA8 ramp as 0xRRGGBBAA.
uint32_t RampTexel(const renderengine::Texture* ramp, uint32_t x, uint32_t y) {
    const uint8_t* tile = ramp->GetPixelData() + (size_t(y / 4) * (DeferredMan::kRampWidth / 4) + x / 4) * 64 +
                          (y % 4) * 8 + (x % 4) * 2;
    return uint32_t(tile[1]) << 24 | uint32_t(tile[32]) << 16 | uint32_t(tile[33]) << 8 | tile[0];
}

TEST_F(LayeredRenderer, TheRampRunsFromTheDarkToTheLightColour) {
    renderer.Init();
    ASSERT_NE(renderer.m_pLightMapColorRamp, nullptr);
    const renderengine::Texture* ramp = renderer.m_pLightMapColorRamp;
    for (uint32_t x = 0; x < DeferredMan::kRampWidth; ++x)
        for (uint32_t y = 0; y < DeferredMan::kRampHeight; ++y)
            ASSERT_EQ(RampTexel(ramp, x, y), 0x000000FFu) << "black after Init, matching the stored inputs: " << x;
    Attributes a;
    a.dark = {0.25f, 0.5f, 0.75f, 0.0f};
    a.midLeft = a.midRight = {0.5f, 0.5f, 0.5f, 1.0f};
    a.light = {1.0f, 0.5f, 0.0f, 1.0f};
    a.ApplyTo(renderer);
    for (uint32_t y = 0; y < DeferredMan::kRampHeight; ++y) {
        EXPECT_EQ(RampTexel(ramp, 0, y), 0x3F7FBFFFu) << "255 x the dark colour, truncated";
        EXPECT_EQ(RampTexel(ramp, 256, y), 0x7F7F7FFFu) << "the middle segment";
        EXPECT_EQ(RampTexel(ramp, 511, y), 0xFF7F00FFu) << "255 x the light colour";
    }
    // Colours past 1 wrap modulo 256 rather than saturating.
    a.light = {1.5f, 0.5f, 0.0f, 1.0f};
    a.ApplyTo(renderer);
    EXPECT_EQ(RampTexel(ramp, 511, 0) >> 24, uint32_t(int(255 * 1.5f) & 0xFF));
    renderer.UnInit();
}

TEST_F(LayeredRenderer, TheAttributesReachTheirStatics) {
    renderer.Init();
    renderengine::Texture* const fallback = Vyk::RenderUtil::s_pTexture;
    Attributes a;
    a.singlePower = true;
    a.dmo.selectedDMOColor = {0.25f, 0.5f, 0.75f, 1.0f};
    renderer.m_pShadowMask = fallback;
    a.ApplyTo(renderer);
    for (float p : {renderer.m_SpecPower.x, renderer.m_SpecPower.y, renderer.m_SpecPower.z, renderer.m_SpecPower.w})
        EXPECT_EQ(p, 7.0f);
    EXPECT_EQ(SpecularLayerComponent::s_SpecPower.y, 32.0f) << "the component keeps the per-channel powers";
    EXPECT_EQ(renderer.m_SpecSunPosition.z, 3.0f);
    EXPECT_EQ(SpecularLayerComponent::s_SunPosition.y, 2.0f);
    EXPECT_EQ(SpecularLayerComponent::s_SpecOffset.y, 0.25f);
    EXPECT_TRUE(DetailLayerComponent::s_UseDetailTiling);
    EXPECT_EQ(DetailLayerComponent::s_DetailTiling, 4.0f);
    EXPECT_EQ(ReflectionLayerComponent::s_vNormalOffset.y, 0.2f);
    EXPECT_EQ(ReflectionLayerComponent::s_pReflectionTexture, fallback) << "no sphere map: the default texture";
    EXPECT_EQ(VILayer::s_AlphaAnimation, 200);
    EXPECT_EQ(DMOLayer::s_SelectedDMOColor.z, 0.75f);
    EXPECT_TRUE(DMORegionLayer::s_bVisible);
    // Light straight down over the region (-1, -2)-(3, 4): s = (x + 1) / 4, t = (z + 2) / 6.
    EXPECT_FLOAT_EQ(DMORegionLayer::s_ShadowTransform[0][0], 0.25f);
    EXPECT_FLOAT_EQ(DMORegionLayer::s_ShadowTransform[0][3], 0.25f);
    EXPECT_FLOAT_EQ(DMORegionLayer::s_ShadowTransform[1][2], 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(DMORegionLayer::s_ShadowTransform[1][3], 2.0f / 6.0f);
    EXPECT_EQ(ShadowLayerComponent::s_ShadowPlane.d, -2.0f);
    EXPECT_EQ(ShadowLayerComponent::s_vShadowColor.y, 0.5f);
    EXPECT_EQ(ShadowLayerComponent::s_pShadowMap, fallback) << "no shadow grab: the default texture";
    EXPECT_EQ(ShadowLayerComponent::s_pShadowMask, fallback);
    EXPECT_EQ(renderer.m_pCubeTextures, a.cube);
    ASSERT_NE(LightMapLayerComponent::s_pGlobalColorRampSamplerState, nullptr);
    renderengine::SamplerState* const sampler = LightMapLayerComponent::s_pGlobalColorRampSamplerState;
    a.singlePower = false;
    a.ApplyTo(renderer);
    EXPECT_EQ(renderer.m_SpecPower.z, 128.0f);
    EXPECT_EQ(LightMapLayerComponent::s_pGlobalColorRampSamplerState, sampler) << "made once";
    renderer.UnInit();
    EXPECT_EQ(LightMapLayerComponent::s_pGlobalColorRampSamplerState, nullptr);
    EXPECT_EQ(ShadowLayerComponent::s_pShadowMapSamplerState, nullptr);
    EXPECT_EQ(DeferredMan::m_pInstance, nullptr);
}

TEST_F(LayeredRenderer, InitSetsTheLayersUpInItsOrder) {
    CountingObserver observer;
    ScopedObserver watch(&observer);
    EXPECT_EQ(DeferredMan::m_pInstance, nullptr);
    renderer.SetViewportOffset(3.0f, 4.0f);
    renderer.m_bEnableScissorOffset = true;
    renderer.Init();
    EXPECT_EQ(DeferredMan::m_pInstance, &renderer);
    EXPECT_FALSE(renderer.m_bEnableScissorOffset);
    EXPECT_EQ(renderer.m_fOffsetX, 0.0f);
    EXPECT_EQ(renderer.m_vPrevLightMapMidRightColor.w, 255.0f);
    EXPECT_EQ(renderer.m_fPrevLightMapMidDelta, 0.33f);
    const char* const order[] = {"SkaterShadowLayer",
                                 "SkaterLayer",
                                 "WorldOpaqueLayer",
                                 "WorldBlendedLayer",
                                 "WorldAlphaTestedLayer",
                                 "WorldOpaqueLightMappedLayer",
                                 "WorldBlendedLightMappedLayer",
                                 "WorldAlphaTestedLightMappedLayer",
                                 "WorldOpaqueSpecularLightMappedLayer",
                                 "WorldBlendedSpecularLightMappedLayer",
                                 "WorldAlphaTestedSpecularLightMappedLayer",
                                 "WorldOpaqueReflectionLightMappedLayer",
                                 "WorldBlendedReflectionLightMappedLayer",
                                 "WorldOpaqueDetailSpecularLightMappedLayer",
                                 "PostFXLayer",
                                 "SkyLayer",
                                 "SkyBlendedLayer",
                                 "DMOLayer",
                                 "DMORegionLayer",
                                 "VILayer",
                                 "Hud3DLayer",
                                 "WaterLayer",
                                 "WaterLightMappedLayer"};
    ASSERT_EQ(observer.inits, int(std::size(order)));
    for (int i = 0; i < observer.inits; ++i) EXPECT_STREQ(observer.initNames[i], order[i]);
    EXPECT_EQ(observer.initArgs[0], &DeferredMan::s_ShadowMap);
    for (int i = 8; i <= 10; ++i) EXPECT_EQ(observer.initArgs[i], Vyk::RenderUtil::s_pTexture) << "no specular map yet";
    EXPECT_EQ(observer.initArgs[13], Vyk::RenderUtil::s_pTexture);
    const auto* params = static_cast<const PostFXLayer::PostFXLayerParams*>(observer.initArgs[14]);
    EXPECT_EQ(params->m_pColorScreenGrabRestoreHalf, &DeferredMan::s_ColorScreenGrabRestoreHalf);
    EXPECT_EQ(params->m_pDepthScreenGrab, &DeferredMan::s_DepthScreenGrabFull);
    renderer.UnInit();
    EXPECT_EQ(renderer.m_pLightMapColorRamp, nullptr);
}

// ---- The frame, on a running device ----

class LayeredRendererFrame : public LayeredRenderer {
protected:
    void TearDown() override {
        sFrame = nullptr;
        LayeredRenderer::TearDown();
    }
    // The register write a call makes, as the recorder prints it.
    std::string WriteOf(void (*call)()) {
        Lines();
        call();
        const std::vector<std::string> lines = Lines();
        for (auto l = lines.rbegin(); l != lines.rend(); ++l)
            if (l->rfind("BP DRAWDONE", 0) != 0) return *l;
        return std::string();
    }

    // Each layer, callback and watched register write of a frame, in order, with the camera a
    // layer drew under.
    class Trace final : public LayerObserver {
    public:
        explicit Trace(LayeredRendererFrame* f) : frame(f) {}
        void OnLayerInit(const char*, const void*) override {}
        void OnLayerRender(const char* layer, void* const*, uint32_t) override {
            Note(std::string(layer) + " cam " + std::to_string(GfxMan->GetCurrentCameraIndex()));
        }
        void Note(const std::string& what) {
            for (const std::string& line : frame->Lines())
                for (const auto& [write, name] : frame->watched)
                    if (line == write) steps.push_back(name);
            steps.push_back(what);
        }
        LayeredRendererFrame* frame;
        std::vector<std::string> steps;
    };
    static void Sprites() { sFrame->trace->Note("sprites"); }
    static void Particles() { sFrame->trace->Note("particles"); }
    static void SkaterDone() { sFrame->trace->Note("skater done"); }

    std::vector<std::string> RenderFrame(bool skipSkater, bool callbacks) {
        watched = {{WriteOf([] { GXSetZCompLoc(GX_FALSE); }), "z after texturing"},
                   {WriteOf([] { GXSetZCompLoc(GX_TRUE); }), "z before texturing"},
                   {WriteOf([] { GXSetScissorBoxOffset(2, -2); }), "offset 2 -2"},
                   {WriteOf([] { GXSetScissorBoxOffset(0, 0); }), "offset 0 0"}};
        Trace t(this);
        trace = &t;
        sFrame = this;
        LayerTrace::s_pObserver = &t;
        if (callbacks) {
            renderer.SetSpritesRenderCallback(Sprites);
            renderer.SetParticleRenderCallback(Particles);
            renderer.SetSkaterDoneRenderingCallback(SkaterDone);
        }
        renderer.Render(skipSkater);
        t.Note("end");
        LayerTrace::s_pObserver = nullptr;
        return t.steps;
    }

    std::vector<std::pair<std::string, std::string>> watched;
    Trace* trace = nullptr;
    static inline LayeredRendererFrame* sFrame = nullptr;
};

std::vector<std::string> ExpectedFrame(bool skipSkater, bool offset, bool callbacks) {
    std::vector<std::string> s;
    if (offset) s.push_back("offset 2 -2");
    s.push_back("SpecTexture cam 1");
    s.push_back("MapSphereTexture cam 1");
    if (!skipSkater) s.push_back("SkaterShadowLayer cam 10");
    for (const char* l : {"WorldOpaqueLayer", "WorldOpaqueLightMappedLayer", "WorldOpaqueSpecularLightMappedLayer",
                          "WorldOpaqueReflectionLightMappedLayer", "WorldOpaqueDetailSpecularLightMappedLayer",
                          "DMOLayer", "DMORegionLayer", "SkyLayer", "SkyBlendedLayer", "WaterLayer",
                          "WaterLightMappedLayer"})
        s.push_back(std::string(l) + " cam 5");
    s.push_back("z after texturing");
    for (const char* l :
         {"WorldAlphaTestedLayer", "WorldAlphaTestedLightMappedLayer", "WorldAlphaTestedSpecularLightMappedLayer"})
        s.push_back(std::string(l) + " cam 5");
    if (callbacks) s.push_back("sprites");
    s.push_back("z before texturing");
    for (const char* l : {"WorldBlendedLayer", "WorldBlendedLightMappedLayer", "WorldBlendedSpecularLightMappedLayer",
                          "WorldBlendedReflectionLightMappedLayer", "VILayer"})
        s.push_back(std::string(l) + " cam 5");
    if (!skipSkater) {
        s.push_back("SkaterLayer cam 5");
        if (callbacks) s.push_back("skater done");
    }
    if (callbacks) s.push_back("particles");
    if (offset) s.push_back("offset 0 0");
    for (const char* l : {"PostFXLayer", "TheaterScreenLayer", "Hud3DLayer", "TransitionLayer"})
        s.push_back(std::string(l) + " cam 5");
    s.push_back("end");
    return s;
}

TEST_F(LayeredRendererFrame, TheFifteenStepsRunInTheirOrder) {
    const struct {
        bool skipSkater, offset, callbacks;
    } cases[] = {{false, true, true}, {true, true, true}, {false, false, true}, {true, false, false}};
    for (const auto& c : cases) {
        GfxMan->SetCurrentCameraIndex(CAMERAIDX_ORTHO_SCREENSPACE);
        renderer.SetSpritesRenderCallback(nullptr);
        renderer.SetParticleRenderCallback(nullptr);
        renderer.SetSkaterDoneRenderingCallback(nullptr);
        renderer.m_bEnableScissorOffset = c.offset;
        renderer.SetViewportOffset(2.7f, -2.7f);  // truncated toward zero: 2 and -2
        EXPECT_EQ(RenderFrame(c.skipSkater, c.callbacks), ExpectedFrame(c.skipSkater, c.offset, c.callbacks))
            << "skip " << c.skipSkater << " offset " << c.offset << " callbacks " << c.callbacks;
    }
}

TEST_F(LayeredRendererFrame, OffsetsSaturateAndAreNotRounded) {
    renderer.m_bEnableScissorOffset = true;
    renderer.SetViewportOffset(-2.9f, 1e20f);
    Lines();
    renderer.Render(true);
    const std::vector<std::string> frame = Lines();
    const std::string expected = WriteOf([] { GXSetScissorBoxOffset(-2, INT32_MAX); });
    ASSERT_FALSE(frame.empty());
    EXPECT_NE(std::find(frame.begin(), frame.end(), expected), frame.end());
    EXPECT_NE(expected, WriteOf([] { GXSetScissorBoxOffset(-3, INT32_MAX); })) << "the test tells -2 from -3";
}

// ---- Screen grabs ----

TEST_F(LayeredRendererFrame, TheGrabsLiveInThePostEffectContainerAndGoWhileAMovieBorrowsIt) {
    dizov::XAllocator* allocator = dizov::XAllocator::Instance();
    const dizov::tHeapInfo* container = nullptr;
    for (uint32_t i = 0; i < allocator->GetNumHeaps(); ++i)
        if (std::string(allocator->GetHeapInfo(i)->mName) == "Mem1Container") container = allocator->GetHeapInfo(i);
    ASSERT_NE(container, nullptr);
    ScreenGrab* const owners[] = {&DeferredMan::s_IntensityScreenGrabFull,    &DeferredMan::s_DepthScreenGrabFull,
                                  &DeferredMan::s_ColorScreenGrabRestoreHalf, &DeferredMan::s_ColorScreenGrabHalf,
                                  &DeferredMan::s_ColorScreenGrabQuarter,     &DeferredMan::s_ColorScreenGrabThumbnail,
                                  &DeferredMan::s_ShadowMap,                  &DeferredMan::s_SpecMap};
    auto copies = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("BP COPY ", 0) == 0; });
    };
    // The blocks of the eight grabs that own one, after checking they lie in the container heap
    // within the category's budget.
    auto blocks = [&](const char* when) {
        std::vector<const void*> out;
        uint32_t total = 0;
        for (ScreenGrab* g : owners) {
            EXPECT_TRUE(g->IsInitialized()) << when;
            const auto* block = static_cast<const uint8_t*>(g->m_resource.m_baseResources[0]);
            const auto* base = static_cast<const uint8_t*>(container->mHeapBase);
            EXPECT_TRUE(block >= base && block < base + container->mHeapSize) << when;
            total += allocator->GetBlockSize(block);
            out.push_back(block);
        }
        EXPECT_TRUE(DeferredMan::s_SphereMap.IsInitialized()) << when;
        EXPECT_EQ(DeferredMan::s_SphereMap.GetPixels(), DeferredMan::s_ColorScreenGrabRestoreHalf.GetPixels()) << when;
        EXPECT_GT(total, 0x190000u) << when;
        EXPECT_LE(total, 0x198800u) << when;
        return out;
    };
    Lines();
    DeferredMan::InitScreenGrabs();
    const std::vector<const void*> booted = blocks("after the boot");
    EXPECT_EQ(copies(Lines()), 8) << "every grab but the thumbnail is refreshed";
    EXPECT_EQ(DeferredMan::GetScreenGrab(), &DeferredMan::s_DepthScreenGrabFull);

    allocator->SwapOutContainerCategory(dizov::kMemCategory_Mem1Container_PostFX);
    for (ScreenGrab* g : owners) EXPECT_FALSE(g->IsInitialized()) << "the movie has the container";
    EXPECT_FALSE(DeferredMan::s_SphereMap.IsInitialized());
    EXPECT_EQ(copies(Lines()), 8) << "the last frame is copied before the memory goes";
    EXPECT_EQ(ScreenGrab::GetFaultReports(), 0u) << "the sharer goes before its owner";

    // While the grabs are gone, factories and layers use the default texture.
    {
        ScopedBuffer buffer(1u << 12);
        const Outputs o = Create("jumb");
        ASSERT_NE(o.diffuse, nullptr);
        EXPECT_EQ(o.diffuse->m_pDiffuseTexture, Vyk::RenderUtil::s_pTexture);
    }

    allocator->SwapInContainerCategory(dizov::kMemCategory_Mem1Container_PostFX);
    EXPECT_EQ(blocks("after the movie"), booted) << "every block went back and the same ones are had again";
    EXPECT_EQ(copies(Lines()), 8) << "re-created and refreshed";

    DeferredMan::UnInitScreenGrabs();
    for (ScreenGrab* g : owners) EXPECT_FALSE(g->IsInitialized());
}

}  // namespace
