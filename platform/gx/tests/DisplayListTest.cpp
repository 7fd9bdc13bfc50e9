// Display lists: built by the GX calls or loaded as bytes, they go through the same decoder.

#include <cstring>

#include "platform/gx/GpDecoder.h"
#include "platform/gx/GpRegisters.h"
#include "platform/gx/tests/GxFixture.h"

namespace {

using gxtest::GxTest;

constexpr uint32_t kListCapacity = 1024;

void BuildQuadList(GXVtxFmt fmt) {
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXBegin(GX_TRIANGLESTRIP, fmt, 4);
    for (int i = 0; i < 4; ++i) {
        GXPosition3s16(int16_t(i * 64), int16_t((i & 1) * 64), -8);
        GXColor4u8(uint8_t(i * 60), 255, 0, 128);
        GXTexCoord2s16(int16_t((i & 1) * 256), int16_t((i >> 1) * 256));
    }
    GXEnd();
}

class DisplayList : public GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        static void* built = gxtest::ConsoleAlloc(kListCapacity);
        static void* loaded = gxtest::ConsoleAlloc(kListCapacity);
        mBuilt = static_cast<uint8_t*>(built);
        mLoaded = static_cast<uint8_t*>(loaded);
        // Format 1: 16-bit positions with 4 fraction bits, RGBA8 colours, 8.8 texture coordinates.
        GXClearVtxDesc();
        GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
        GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
        GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_TEX0, GX_TEX_ST, GX_S16, 8);
        Log();
    }
    uint8_t* mBuilt = nullptr;
    uint8_t* mLoaded = nullptr;
};

TEST_F(DisplayList, BuiltAndLoadedListsDecodeIdentically) {
    GXBeginDisplayList(mBuilt, kListCapacity);
    BuildQuadList(GX_VTXFMT1);
    uint32_t size = GXEndDisplayList();
    ASSERT_GT(size, 0u);
    EXPECT_EQ(size % 32, 0u);
    EXPECT_TRUE(Log().empty()) << "building a list sends nothing to the processor";

    // The same bytes as a file would bring them: copied out and back into other memory.
    std::vector<uint8_t> file(mBuilt, mBuilt + size);
    std::memcpy(mLoaded, file.data(), file.size());

    GXCallDisplayList(mBuilt, size);
    std::vector<std::string> fromBuilt = Log();
    GXCallDisplayList(mLoaded, size);
    std::vector<std::string> fromLoaded = Log();
    ASSERT_FALSE(fromBuilt.empty());
    EXPECT_EQ(gxtest::Join(fromBuilt), gxtest::Join(fromLoaded));
    EXPECT_EQ(fromBuilt.front(), "CALL size=" + std::to_string(size));
    EXPECT_EQ(fromBuilt[1], "BP ZMODE enable=1 func=3 update=0");
    auto draw = std::find(fromBuilt.begin(), fromBuilt.end(), "DRAW TRIANGLESTRIP fmt=1 count=4");
    ASSERT_NE(draw, fromBuilt.end());
    EXPECT_EQ(draw[1], "  v0 pos=(0,0,-0.5) clr0=00FF0080 tex0=(0,0)");
    EXPECT_EQ(draw[4], "  v3 pos=(12,4,-0.5) clr0=B4FF0080 tex0=(1,1)");

}

TEST_F(DisplayList, DecoderAloneGivesTheSameLinesAsTheProcessor) {
    GXBeginDisplayList(mBuilt, kListCapacity);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_POS, GX_POS_XYZ, GX_S16, 4);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT2, GX_VA_TEX0, GX_TEX_ST, GX_S16, 8);
    BuildQuadList(GX_VTXFMT2);
    uint32_t size = GXEndDisplayList();
    ASSERT_GT(size, 0u);
    GXCallDisplayList(mBuilt, size);
    std::vector<std::string> viaFifo = Log();
    viaFifo.erase(viaFifo.begin());  // the CALL line

    platform::gx::GpState state;
    platform::gx::GpRecorder direct;
    platform::gx::GpDecoder decoder(state, direct);
    decoder.RunList(std::span<const uint8_t>(mBuilt, size));
    EXPECT_EQ(gxtest::Join(direct.Take()), gxtest::Join(viaFifo));
}

TEST_F(DisplayList, OverflowGivesZero) {
    GXBeginDisplayList(mBuilt, 32);
    BuildQuadList(GX_VTXFMT1);
    EXPECT_EQ(GXEndDisplayList(), 0u);
    // Writes go to the FIFO again afterwards.
    GXSetDrawSync(7);
    EXPECT_EQ(Log(), (std::vector<std::string>{"BP TOKEN_INT token=7"}));
}

TEST(DisplayListDecoding, BadListsAreReportedNotFollowed) {
    platform::gx::GpState state;
    platform::gx::GpRecorder rec;
    platform::gx::GpDecoder decoder(state, rec);
    struct Case {
        std::vector<uint8_t> bytes;
        std::string last;
    };
    const Case cases[] = {
        // A call from inside a list.
        {{0x40, 0, 0, 0x10, 0, 0, 0, 0, 32}, "ERROR display list called from a display list 0x1000"},
        // A pixel register write cut short.
        {{0x61, 0x40, 0x00}, "ERROR display list ends inside a command 0x3"},
        // A primitive announcing more vertices than the list holds (8 bytes each under this descriptor).
        {{0x80, 0x00, 0x02, 1, 2, 3, 4}, "ERROR display list ends inside a command 0x7"},
        // Nothing a processor knows.
        {{0x77}, "ERROR unknown opcode 0x77"},
    };
    state.cp[platform::gx::cp::kVcdLo] = platform::gx::cp::kVcdPos.Put(GX_DIRECT);
    state.cp[platform::gx::cp::kVatA] = GX_POS_XY | GX_F32 << 1;
    for (const Case& c : cases) {
        decoder.RunList(c.bytes);
        std::vector<std::string> lines = rec.Take();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }
}

}  // namespace
