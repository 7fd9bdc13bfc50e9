// The clip stack and its matrix helpers, the render-list buffers and their hand-over between
// the update and the render side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderList.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoRenderingContext.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ovo/OvoRuntime.h"
#include "ovo/QeStringC.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

using OvoMath::Elements;
using OvoMath::Mat44_t;

std::vector<std::string> gCalls;

// A renderable that logs its drawing and its end.
class Probe : public OvoRefCounted<IOvoRenderable> {
public:
    explicit Probe(const char* name) : mName(name) {}
    ~Probe() override { gCalls.push_back(std::string("gone ") + mName); }
    void Render(const OvoRenderInfo& info, OvoRenderableGeometry*) override {
        gCalls.push_back(std::string("draw ") + mName + " level " + std::to_string(info.mnLevel));
    }
    OvoFile* GetFile() const override { return file; }
    OvoFile* file = nullptr;
    const char* mName;
};

void PushEffect(const OvoRenderInfo& info) { gCalls.push_back("push " + std::to_string(uintptr_t(info.mpEffect))); }
void PopEffect(const OvoRenderInfo& info) { gCalls.push_back("pop " + std::to_string(uintptr_t(info.mpEffect))); }
void DestroyEffect(void* e) { gCalls.push_back("destroy " + std::to_string(uintptr_t(e))); }

OvoRenderInfo Info(uint32_t level, OvoMaskRenderOperation op = OvoMaskRenderOperation_None, void* effect = nullptr) {
    OvoRenderInfo info;
    info.mnLevel = level;
    info.meMaskOper = op;
    info.mpEffect = effect;
    return info;
}

class RenderListTest : public ovotest::OvoRuntimeTest {
protected:
    void SetUp() override {
        OvoRuntimeTest::SetUp();
        gCalls.clear();
        gOvoFuncs.pfnPushEffect = PushEffect;
        gOvoFuncs.pfnPopEffect = PopEffect;
        gOvoFuncs.pfnDestroyEffect = DestroyEffect;
        OvoRenderList::Initialize();
        set = OvoRenderList::GetSet();
        ASSERT_NE(set, nullptr);
    }
    void TearDown() override {
        OvoRenderList::Shutdown();
        OvoMath::ClipStackShutdown();
        gOvoFuncs.pfnPushEffect = nullptr;
        gOvoFuncs.pfnPopEffect = nullptr;
        gOvoFuncs.pfnDestroyEffect = nullptr;
        OvoRuntimeTest::TearDown();
    }
    // One update's worth: open, add the elements, close. False when Open refused.
    bool Frame(std::initializer_list<IOvoRenderable*> renderables, uint32_t level = 0) {
        if (!OvoRenderList::Open()) return false;
        for (IOvoRenderable* r : renderables) OvoRenderList::Add(Info(level), nullptr, r, nullptr);
        OvoRenderList::Close();
        return true;
    }
    OvoRenderListSet* set = nullptr;
};

// --- the clip stack and the matrices ------------------------------------------------------------

TEST(OvoMathTest, TheStackBaseIsTheBlockWhenAlignedElseTheNextSixteenByteBoundary) {
    struct Case {
        uintptr_t block, base;
    } cases[] = {{0x1000, 0x1000}, {0x1008, 0x1010}, {0x1004, 0x1010}, {0x100C, 0x1010}, {0x1010, 0x1010}};
    for (const Case& c : cases) EXPECT_EQ(OvoMath::ClipStackAlignedBase(c.block), c.base) << std::hex << c.block;
}

TEST_F(RenderListTest, TheClipStackStartsWithAUnitEntryAndNeverPushesPastItsCapacity) {
    ASSERT_TRUE(OvoMath::ClipStackInit(128));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(OvoMath::m_pStackBase) % 16, 0u);
    const ClipTransform_t* top = OvoMath::_ClipStackGetTop();
    EXPECT_EQ(top->vColorMul4, 0xFFFFFFFFu);
    EXPECT_EQ(top->vColorAdd4, 0u);
    EXPECT_FLOAT_EQ(Elements(top->Pos44)[15], 1.0f);
    int pushed = 0;
    while (OvoMath::ClipStackPush()) ++pushed;
    EXPECT_EQ(pushed, 127) << "entry 0 is the base, 127 pushes fill it";
    EXPECT_EQ(OvoMath::m_nStackCount, 127);
    // MakeUnit resets only the top.
    OvoMath::_ClipStackGetTop()->vColorMul4 = 0x12345678;
    OvoMath::ClipStackPop();
    OvoMath::_ClipStackGetTop()->vColorMul4 = 0x11111111;
    OvoMath::ClipStackPush();
    OvoMath::ClipStackMakeUnit();
    EXPECT_EQ(OvoMath::_ClipStackGetTop()->vColorMul4, 0xFFFFFFFFu);
    EXPECT_EQ(OvoMath::m_pStackBase[126].vColorMul4, 0x11111111u);
}

TEST(OvoMathTest, MatMul2dWritesOnlyTheSixAffineElements) {
    Mat44_t a, b, out;
    OvoMatrix ma{2, 0, 0, 3, 10, 20}, mb{1, 1, 0, 1, 5, 7};
    OvoMath::MatConvert(&a, &ma);
    OvoMath::MatConvert(&b, &mb);
    float* o = Elements(out);
    for (int i = 0; i < 16; ++i) o[i] = 100.0f + float(i);
    OvoMath::MatMul2d(&out, &a, &b);
    OvoMatrix r;
    OvoMath::MatConvert(&r, &out);
    EXPECT_EQ(r, OvoMatrixConcat(ma, mb)) << "b first, then a";
    for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 14, 15}) EXPECT_FLOAT_EQ(o[i], 100.0f + float(i)) << i;
}

TEST(OvoMathTest, MatMul3dOfTheIdentityGivesTheOtherInColumnsZeroToTwo) {
    Mat44_t id, m, out;
    float* e = Elements(m);
    for (int i = 0; i < 16; ++i) e[i] = float(i + 1);
    float* o = Elements(out);
    for (int i = 0; i < 16; ++i) o[i] = -1.0f;
    OvoMath::MatMul3d(&out, &id, &m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(o[4 * r + c], e[4 * r + c]) << r << "," << c;
        EXPECT_FLOAT_EQ(o[4 * r + 3], -1.0f) << "column 3 is left alone";
    }
    OvoMath::MatMul3d(&out, &m, &id);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(o[4 * r + c], e[4 * r + c]);
}

TEST_F(RenderListTest, AnItemPushAppliesItsRotationsBeforeItsTranslationAndItsZ) {
    ASSERT_TRUE(OvoMath::ClipStackInit(8));
    OvoRenderItemSprite item(nullptr, 0);
    *item.GetPositionMatrixWritable() = OvoMatrix{1, 0, 0, 1, 30, 40};
    item.SetYRotation(90.0f);
    item.SetZPosition(5.0f);
    ASSERT_TRUE(OvoPushMatrices(item));
    const float* e = Elements(OvoMath::_ClipStackGetTop()->Pos44);
    // (1, 0, 0) of the item's space: row 0.
    EXPECT_NEAR(e[0], 0.0f, 1e-6f);
    EXPECT_NEAR(e[1], 0.0f, 1e-6f);
    EXPECT_NEAR(e[2], -1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(e[12], 30.0f);
    EXPECT_FLOAT_EQ(e[13], 40.0f);
    EXPECT_FLOAT_EQ(e[14], 5.0f);
    OvoPopMatrices();
    // X rotation: (0, 1, 0) goes to (0, cos, sin).
    item.SetYRotation(0.0f);
    item.SetXRotation(90.0f);
    ASSERT_TRUE(OvoPushMatrices(item));
    EXPECT_NEAR(e[4 + 4], 0.0f, 1e-6f);  // the next entry: e points at the old one
    const float* x = Elements(OvoMath::_ClipStackGetTop()->Pos44);
    EXPECT_NEAR(x[5], 0.0f, 1e-6f);
    EXPECT_NEAR(x[6], 1.0f, 1e-6f);
}

TEST(OvoMathTest, ColoursComposeByMultiplyOverTwoFiftyFiveAndClampedAdds) {
    struct Case {
        uint32_t parentMul, parentAdd, childMul, childAdd, mul, add;
    } cases[] = {
        {0x80FFFFFF, 0x00FA0000, 0xFF80FFFF, 0x000A0000, 0x8080FFFF, 0x00FF0000},
        {0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF, 0x00000000},
        {0x01010101, 0xF0F0F0F0, 0xFEFEFEFE, 0x20202020, 0x00000000, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        OvoCXForm child;
        child.scale.mnVal = c.childMul;
        child.translate.mnVal = c.childAdd;
        uint32_t mul, add;
        OvoComposeColour(c.parentMul, c.parentAdd, child, mul, add);
        EXPECT_EQ(mul, c.mul) << std::hex << c.parentMul;
        EXPECT_EQ(add, c.add) << std::hex << c.parentAdd;
    }
}

// --- the legacy rendering context ---------------------------------------------------------------

TEST(OvoRenderingContextTest, AppendedColoursComposeAsTheClipStackDoes) {
    OvoRenderingContext context;
    OvoCXForm parent, child;
    parent.scale.mnVal = 0x80FFFFFF, parent.translate.mnVal = 0x00FA0000;
    child.scale.mnVal = 0xFF80FFFF, child.translate.mnVal = 0x000A0000;
    context.appendColourTransform(&parent);
    context.appendColourTransform(&child);
    EXPECT_EQ(context.mColourTransform.scale.mnVal, 0x8080FFFFu);
    EXPECT_EQ(context.mColourTransform.translate.mnVal, 0x00FF0000u);
    context.appendColourTransform(&gIdentityCXForm);  // the identity object changes nothing
    EXPECT_EQ(context.mColourTransform.scale.mnVal, 0x8080FFFFu);
}

TEST(OvoRenderingContextTest, MatricesMultiplyInnerFirstAndBoundsWidenToTheCorners) {
    const OvoMatrix scale{2, 0, 0, 3, 10, 20}, shear{1, 0.5f, 0, 1, 1, 2};
    OvoMatrix out;
    multMatrix(&scale, &shear, &out);  // shear first, then scale
    EXPECT_FLOAT_EQ(out.a, 2);
    EXPECT_FLOAT_EQ(out.b, 1.5f);
    EXPECT_FLOAT_EQ(out.c, 0);
    EXPECT_FLOAT_EQ(out.d, 3);
    EXPECT_FLOAT_EQ(out.tx, 12);
    EXPECT_FLOAT_EQ(out.ty, 26);
    multMatrix(&gIdentityMatrix, &shear, &out);
    EXPECT_EQ(std::memcmp(&out, &shear, sizeof out), 0);
    multMatrix(&scale, &gIdentityMatrix, &out);
    EXPECT_EQ(std::memcmp(&out, &scale, sizeof out), 0);

    OvoRect bounds{5, 5, 6, 6};
    expandBoundingRect(OvoRect{0, 0, 1, 1}, &scale, bounds);
    EXPECT_FLOAT_EQ(bounds.left, 5);
    EXPECT_FLOAT_EQ(bounds.top, 5);
    EXPECT_FLOAT_EQ(bounds.right, 12);
    EXPECT_FLOAT_EQ(bounds.bottom, 23);
    expandBoundingRect(OvoRect{-1, -2, 0, 0}, nullptr, bounds);
    EXPECT_FLOAT_EQ(bounds.left, -1);
    EXPECT_FLOAT_EQ(bounds.top, -2);
}

std::vector<std::string> gPrinted;
void Print(const char* text, ...) { gPrinted.push_back(text); }

// Legacy mode: pushes save the context and pops restore it; the 17th nested push skips its
// subtree (nothing pushed), reported once; the clip stack is what elements read either way.
TEST_F(RenderListTest, LegacyPushesKeepTheContextAndTheSeventeenthIsSkipped) {
    ASSERT_TRUE(OvoMath::ClipStackInit(64));
    ASSERT_NE(OvoMath::ClipStackPush(), nullptr);
    OvoMath::ClipStackMakeUnit();
    const uint32_t flags = gOvoOptFlags;
    gOvoOptFlags = flags & ~kOvoOptClipStack;
    gOvoFuncs.pfnDebugPrint = Print;
    gPrinted.clear();
    gpRenderingContext->Reset();
    OvoRenderItemSprite item(nullptr, 0);
    *item.GetPositionMatrixWritable() = OvoMatrix{1, 0, 0, 1, 1, 0};
    OvoCXForm half(&gIdentityCXForm);
    half.scale.SetValue(1, 128);
    *item.GetColorMatrixWritable() = half;
    const uint32_t skipped = gnOvoSkippedSubtrees;
    int pushed = 0;
    while (pushed < 20 && OvoPushMatrices(item)) ++pushed;
    EXPECT_EQ(pushed, 16);
    EXPECT_FALSE(OvoPushMatrices(item)) << "still full";
    EXPECT_EQ(gnOvoSkippedSubtrees, skipped + 2);
    EXPECT_EQ(std::count_if(gPrinted.begin(), gPrinted.end(), [](const std::string& t) { return t.find("rendering context") != std::string::npos; }), 1);
    EXPECT_FLOAT_EQ(Elements(gpRenderingContext->mVertexMatrix)[12], 16.0f) << "sixteen placements of 1";
    EXPECT_FLOAT_EQ(Elements(OvoMath::_ClipStackGetTop()->Pos44)[12], 16.0f);
    EXPECT_EQ(gpRenderingContext->mColourTransform.scale.GetValue(1), 0u) << "halved sixteen times";
    // A glyph push in between saves nothing and restores nothing.
    ASSERT_TRUE(OvoPushGlyph(gIdentityMatrix, gIdentityCXForm));
    OvoPopMatrices();
    EXPECT_EQ(gpRenderingContext->Depth(), 16u);
    for (int i = 0; i < pushed; ++i) OvoPopMatrices();
    EXPECT_EQ(gpRenderingContext->Depth(), 0u);
    EXPECT_FLOAT_EQ(Elements(gpRenderingContext->mVertexMatrix)[12], 0.0f);
    EXPECT_TRUE(gpRenderingContext->mColourTransform.IsIdentity());
    gOvoOptFlags = flags;
    gOvoFuncs.pfnDebugPrint = nullptr;
}

// --- render lists -------------------------------------------------------------------------------

TEST_F(RenderListTest, TheFirstOpenFillsBufferOneAndTheHostDrawsIt) {
    EXPECT_EQ(set->muCurrent, 0u);
    Probe* p = new Probe("a");
    ASSERT_TRUE(Frame({p}));
    EXPECT_EQ(set->muCurrent, 1u);
    EXPECT_EQ(set->muComplete, 1u);
    EXPECT_TRUE(set->mLists[0].mbClosed) << "the empty buffer 0 was closed by the first Open";
    EXPECT_EQ(set->mLists[1].muSize, 1u);
    std::thread([] {
        OvoRenderList::Render(OvoAnimLevel_ALL);
        OvoRenderList::EndRender();
    }).join();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"draw a level 0"}));
    p->Release();
    EXPECT_EQ(p->GetRefCount(), 1) << "the element still holds it";
}

TEST_F(RenderListTest, OpenFailsWhileTheHostStillDrawsTheBufferItWouldFill) {
    Probe* p = new Probe("a");
    ASSERT_TRUE(Frame({p}));
    OvoRenderList::Render(OvoAnimLevel_ALL);  // buffer 1, held until EndRender
    ASSERT_TRUE(Frame({}));                   // 2
    ASSERT_TRUE(Frame({}));                   // 0
    EXPECT_FALSE(Frame({p})) << "buffer 1 is still drawn";
    EXPECT_EQ(set->muCurrent, 3u) << "the counter stays on the buffer last filled";
    EXPECT_EQ(p->GetRefCount(), 2);
    OvoRenderList::EndRender();
    EXPECT_TRUE(Frame({}));
    EXPECT_EQ(p->GetRefCount(), 1) << "reopening buffer 1 cleared it";
    p->Release();
    EXPECT_EQ(gCalls.back(), "gone a");
}

TEST_F(RenderListTest, TheShrinkThresholdFollowsTheLargestOfTheLastTenCloses) {
    struct Case {
        std::vector<uint32_t> sizes;
        uint32_t threshold;
    } cases[] = {
        {{3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, 4},
        {{3, 3, 100, 3, 3, 3, 3, 3, 3}, 4},  // nine closes: not yet
        {{3, 3, 100, 3, 3, 3, 3, 3, 3, 3}, 100},
        {{7, 9, 8, 1, 0, 0, 0, 0, 0, 2}, 9},
    };
    for (const Case& c : cases) {
        OvoRenderBuffer fresh;  // resets the shared ring
        for (uint32_t s : c.sizes) OvoRenderBuffer::SetCloseSize(s);
        EXPECT_EQ(OvoRenderBuffer::suShrinkThreshold, c.threshold) << c.sizes.size() << " closes";
    }
}

TEST_F(RenderListTest, AClosingBufferShrinksOnlyWhenRecentFramesNeedFarLess) {
    struct Case {
        uint32_t threshold, capacity;
    } cases[] = {{20, 20}, {16, 64}, {64, 64}, {100, 64}};
    for (const Case& c : cases) {
        OvoRenderBuffer buffer;
        for (int i = 0; i < 64; ++i) ASSERT_TRUE(buffer.Add(Info(0), nullptr, nullptr, nullptr));
        buffer.UnsafeClear();
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(buffer.Add(Info(0), nullptr, nullptr, nullptr));
        ASSERT_EQ(buffer.muCapacity, 64u);
        OvoRenderBuffer::suShrinkThreshold = c.threshold;
        OvoRenderBuffer::suCloseCount = 1;  // no recount at this close
        buffer.Close();
        EXPECT_EQ(buffer.muCapacity, c.capacity) << "threshold " << c.threshold;
        EXPECT_EQ(buffer.muSize, 10u);
        buffer.UnsafeClear();
    }
}

TEST_F(RenderListTest, ElementsKeepTheirReferencesWhenTheArrayGrows) {
    Probe* p = new Probe("a");
    OvoRenderBuffer buffer;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(buffer.Add(Info(uint32_t(i % 4)), nullptr, p, nullptr));
    EXPECT_EQ(buffer.muCapacity, 64u);
    EXPECT_EQ(p->GetRefCount(), 41);
    buffer.Close();
    buffer.Render(0b0001);
    EXPECT_EQ(gCalls.size(), 10u) << "only level 0 under the mask";
    buffer.Clear();
    EXPECT_EQ(p->GetRefCount(), 1);
    p->Release();
}

TEST_F(RenderListTest, EffectsReplayWhateverTheLevelMaskAndDrawingsOnlyOnTheirBit) {
    Probe* p = new Probe("three");
    void* effect = reinterpret_cast<void*>(uintptr_t(7));
    ASSERT_TRUE(OvoRenderList::Open());
    OvoRenderList::Add(Info(3, OvoMaskRenderOperation_Add, effect), nullptr, nullptr, nullptr);
    OvoRenderList::Add(Info(3), nullptr, p, nullptr);
    OvoRenderList::Add(Info(35), nullptr, p, nullptr);  // a remainder of 32 or more never matches
    OvoRenderList::Add(Info(3, OvoMaskRenderOperation_Subtract, effect), nullptr, nullptr, nullptr);
    OvoRenderList::Close();
    struct Case {
        uint32_t mask;
        std::vector<std::string> calls;
    } cases[] = {{0b0111, {"push 7", "pop 7"}}, {0b1000, {"push 7", "draw three level 3", "pop 7"}},
                 {0xFFFFFFFF, {"push 7", "draw three level 3", "pop 7"}}};
    for (const Case& c : cases) {
        gCalls.clear();
        OvoRenderList::Render(c.mask);
        OvoRenderList::EndRender();
        EXPECT_EQ(gCalls, c.calls) << std::hex << c.mask;
    }
    gCalls.clear();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Frame({}));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"destroy 7"})) << "the pop element hands the effect back once";
    p->Release();
}

TEST_F(RenderListTest, AFileWaitsForTheLastBufferDrawingSomethingOfIt) {
    OvoFile* file = new OvoFile(QeStringC("m"));
    ASSERT_NE(file, nullptr);
    Probe* p = new Probe("shape");
    p->file = file;
    ASSERT_TRUE(Frame({p}));
    OvoRenderList::Destroy(file);
    EXPECT_EQ(set->mFileFreeQueue.Size(), 1u) << "buffer 1 draws it";
    OvoRenderList::Destroy(file);
    EXPECT_EQ(set->mFileFreeQueue.Size(), 1u) << "queued once";
    ASSERT_TRUE(Frame({}));
    ASSERT_TRUE(Frame({}));
    EXPECT_EQ(set->mFileFreeQueue.Size(), 1u) << "buffer 1 still holds its element";
    ASSERT_TRUE(Frame({}));  // buffer 1 cleared, then closed
    EXPECT_EQ(set->mFileFreeQueue.Size(), 0u);
    p->Release();
}

TEST_F(RenderListTest, AStoppedSetRecordsNothingAndDestroysQueuedFiles) {
    OvoFile* file = new OvoFile(QeStringC("m"));
    Probe* p = new Probe("shape");
    p->file = file;
    ASSERT_TRUE(Frame({p}));
    OvoRenderList::Destroy(file);
    ASSERT_EQ(set->mFileFreeQueue.Size(), 1u);
    OvoRenderList::Stop();
    EXPECT_EQ(set->mFileFreeQueue.Size(), 0u);
    EXPECT_EQ(p->GetRefCount(), 1);
    ASSERT_TRUE(Frame({p}));
    EXPECT_EQ(set->GetList()->muSize, 0u);
    p->Release();
}

TEST(OvoRenderListArrayTest, GrowsByHalfPlusTwoAndRemovesEveryCopy) {
    ovotest::InstallHost();
    ASSERT_TRUE(OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000));
    {
        OvoRenderListArray a;
        int x, y;
        ASSERT_TRUE(a.Add(&x));
        EXPECT_EQ(a.capacity, 2u);
        ASSERT_TRUE(a.Add(&y));
        ASSERT_TRUE(a.Add(&x));
        EXPECT_EQ(a.capacity, 5u);
        EXPECT_EQ(a.Find(&y), a.first + 1);
        a.Remove(&x);
        EXPECT_EQ(a.Size(), 1u);
        EXPECT_EQ(a.first[0], &y);
        EXPECT_EQ(a.Find(&x), nullptr);
    }
    OvoAllocatorShutdown();
}

}  // namespace
