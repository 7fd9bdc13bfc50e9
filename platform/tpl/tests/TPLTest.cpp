// The texture container read in place: every format round trip through our writer, and files that
// are cut short or point outside themselves refused.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRecorder.h"
#include "platform/gx/Texels.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/tpl/TPL.h"
#include "tools/tpl/TplWriter.h"

namespace {

using corvalo::tools::tpl::Image;
using corvalo::tools::tpl::ImageOptions;
using platform::gx::PackRgba;

// A loaded file: 4-byte aligned as the reader's overlays need.
struct Loaded {
    explicit Loaded(const std::vector<uint8_t>& bytes) : words((bytes.size() + 3) / 4), size(uint32_t(bytes.size())) {
        if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    const TPLPalette* palette() const { return reinterpret_cast<const TPLPalette*>(words.data()); }
    std::vector<uint32_t> words;
    uint32_t size;
};

// An image whose colours every format in the case keeps exactly.
Image MakeImage(uint32_t w, uint32_t h, const std::vector<uint32_t>& colors, bool checker) {
    Image image{w, h, std::vector<uint32_t>(size_t(w) * h)};
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            size_t i = checker ? ((x / 4 + y / 4) & 1) + 2 * ((x / 8 + y / 8) & 1) : (x * 7 + y * 3);
            image.rgba[size_t(y) * w + x] = colors[i % colors.size()];
        }
    return image;
}

std::vector<uint32_t> Decode(const Loaded& file, uint32_t id) {
    TPLDescriptor d;
    EXPECT_TRUE(TPLGet(file.palette(), file.size, id, &d));
    std::vector<uint32_t> out(size_t(d.textureHeader->width) * d.textureHeader->height);
    std::span<const uint8_t> pal;
    uint32_t palFormat = 0;
    if (d.CLUTHeader) pal = {d.palette, size_t(d.CLUTHeader->numEntries) * 2}, palFormat = d.CLUTHeader->format;
    EXPECT_TRUE(platform::gx::DecodeTexture(d.textureHeader->format, {d.image, d.imageSize}, d.textureHeader->width,
                                            d.textureHeader->height, pal, palFormat, out));
    return out;
}

TEST(TPL, EveryFormatRoundTripsThroughWriterAndReader) {
    const uint32_t opaque[] = {PackRgba(0, 0, 0, 255), PackRgba(255, 255, 255, 255), PackRgba(255, 0, 0, 255),
                               PackRgba(0, 0, 255, 255)};
    const uint32_t grays[] = {PackRgba(0, 0, 0, 0), PackRgba(0x88, 0x88, 0x88, 0x88), PackRgba(255, 255, 255, 255)};
    const uint32_t grayOpaque[] = {PackRgba(0x11, 0x11, 0x11, 255), PackRgba(0xEE, 0xEE, 0xEE, 0x33)};
    struct Case {
        const char* format;
        std::vector<uint32_t> colors;
        bool checker;  // two colours per 4x4 block, as the block-compressed format keeps them
    };
    const Case cases[] = {
        {"I4", {grays[0], grays[1], grays[2]}, false},
        {"I8", {grays[0], grays[1], grays[2]}, false},
        {"IA4", {grayOpaque[0], grayOpaque[1]}, false},
        {"IA8", {grayOpaque[0], grayOpaque[1], PackRgba(0x42, 0x42, 0x42, 0x42)}, false},
        {"RGB565", {opaque[0], opaque[1], opaque[2], opaque[3]}, false},
        {"RGB5A3", {opaque[0], opaque[2], PackRgba(0x22, 0x44, 0x66, 0x92)}, false},
        {"RGBA8", {PackRgba(1, 2, 3, 4), PackRgba(250, 128, 7, 255), PackRgba(0, 0, 0, 0)}, false},
        {"CMPR", {opaque[0], opaque[1], opaque[2], PackRgba(0, 0, 0, 0)}, true},
        {"C4", {opaque[0], opaque[1], opaque[2], opaque[3]}, false},
        {"C8", {opaque[0], opaque[2], PackRgba(0x22, 0x44, 0x66, 0x92)}, false},
    };
    for (const Case& c : cases) {
        // 20 x 12 is no whole number of blocks in any format: the padding must not leak.
        Image image = MakeImage(20, 12, c.colors, c.checker);
        ImageOptions options;
        options.format = *corvalo::tools::tpl::ParseFormat(c.format);
        std::string error;
        std::vector<uint8_t> bytes = corvalo::tools::tpl::WriteTpl({image}, {options}, error);
        ASSERT_FALSE(bytes.empty()) << c.format << ": " << error;
        Loaded file(bytes);
        ASSERT_TRUE(TPLBind(file.palette(), file.size)) << c.format;
        EXPECT_EQ(Decode(file, 0), image.rgba) << c.format;
    }
}

TEST(TPL, SeveralImagesAreTheirOwn) {
    Image a = MakeImage(8, 8, {PackRgba(255, 0, 0, 255)}, false);
    Image b = MakeImage(16, 4, {PackRgba(0, 0, 255, 255), PackRgba(0, 0, 0, 255)}, false);
    ImageOptions oa, ob;
    oa.format = GX_TF_RGB565;
    ob.format = GX_TF_C8;
    std::string error;
    Loaded file(corvalo::tools::tpl::WriteTpl({a, b}, {oa, ob}, error));
    ASSERT_TRUE(TPLBind(file.palette(), file.size));
    EXPECT_EQ(file.palette()->numDescriptors, 2u);
    EXPECT_EQ(Decode(file, 0), a.rgba);
    EXPECT_EQ(Decode(file, 1), b.rgba);
    TPLDescriptor d;
    EXPECT_FALSE(TPLGet(file.palette(), file.size, 2, &d));
}

TEST(TPL, TooManyColoursForAnIndexedFormatIsAWriterError) {
    std::vector<uint32_t> colors;
    for (uint32_t i = 0; i < 17; ++i) colors.push_back(PackRgba(i * 8, 0, 0, 255));
    Image image = MakeImage(8, 8, colors, false);
    ImageOptions options;
    options.format = GX_TF_C4;
    std::string error;
    EXPECT_TRUE(corvalo::tools::tpl::WriteTpl({image}, {options}, error).empty());
    EXPECT_FALSE(error.empty());
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

TEST(TPL, TruncatedAndOutOfRangeFilesAreRefused) {
    Image image = MakeImage(8, 8, {PackRgba(0, 0, 0, 255), PackRgba(255, 255, 255, 255)}, false);
    ImageOptions options;
    options.format = GX_TF_C4;
    std::string error;
    const std::vector<uint8_t> good = corvalo::tools::tpl::WriteTpl({image}, {options}, error);
    ASSERT_TRUE(TPLBind(Loaded(good).palette(), uint32_t(good.size())));
    // Layout of this file: header 0-11, table 12-19, image header 20-55, palette header 56-67,
    // texels at 96, palette entries at 128; the rest is padding.
    const uint32_t end = 128 + 2 * 2;
    ASSERT_TRUE(TPLBind(Loaded(good).palette(), end));
    for (uint32_t size = 0; size < end; ++size) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + size);
        Loaded file(cut);
        EXPECT_FALSE(TPLBind(size ? file.palette() : nullptr, size)) << "cut to " << size;
    }
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"magic", 0, 0x0020AF31},
        {"no images", 4, 0},
        {"image count beyond the file", 4, 0x20000000},
        {"table beyond the file", 8, 0xFFFFFFF0},
        {"image header beyond the file", 12, uint32_t(good.size()) - 8},
        {"image header offset that wraps", 12, 0xFFFFFFFC},
        {"palette header beyond the file", 16, uint32_t(good.size())},
        {"indexed image without a palette", 16, 0},
        {"texel data beyond the file", 28, uint32_t(good.size())},
        {"texel data not on a 32-byte boundary", 28, 100},
        {"unknown format", 24, 7},
        {"palette entries beyond the file", 64, uint32_t(good.size()) - 0},
        {"unknown palette format", 60, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        Put32(bad, c.at, c.value);
        Loaded file(bad);
        EXPECT_FALSE(TPLBind(file.palette(), file.size)) << c.what;
        TPLDescriptor d;
        EXPECT_FALSE(TPLGet(file.palette(), file.size, 0, &d)) << c.what;
    }
    std::vector<uint8_t> wide = good;
    wide[20] = 0, wide[21] = 0;  // height 0
    EXPECT_FALSE(TPLBind(Loaded(wide).palette(), uint32_t(wide.size())));
}

TEST(TPL, ABoundImageLoadsIntoATextureMap) {
    Image image = MakeImage(32, 16, {PackRgba(255, 0, 0, 255), PackRgba(0, 0, 255, 255)}, false);
    ImageOptions options;
    options.format = GX_TF_CMPR;
    std::string error;
    std::vector<uint8_t> bytes = corvalo::tools::tpl::WriteTpl({image}, {options}, error);
    auto* memory = static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(uint32_t(bytes.size()), 32));
    std::memcpy(memory, bytes.data(), bytes.size());
    auto* palette = reinterpret_cast<const TPLPalette*>(memory);
    ASSERT_TRUE(TPLBind(palette, uint32_t(bytes.size())));
    TPLDescriptor d;
    ASSERT_TRUE(TPLGet(palette, uint32_t(bytes.size()), 0, &d));
    GXTexObj tex;
    TPLInitTexObj(d, &tex, nullptr, 0);

    static void* fifo = OSAllocFromMEM1ArenaLo(64 * 1024, 32);
    platform::gx::GpRecorder recorder;
    platform::gx::SetBackend(&recorder);
    GXInit(fifo, 64 * 1024);
    recorder.Clear();
    GXLoadTexObj(&tex, GX_TEXMAP3);
    GXDrawDone();
    platform::gx::SetBackend(nullptr);
    std::vector<std::string> log = recorder.Take();
    auto address = uint32_t(d.image - platform::os::MemoryBase());
    EXPECT_NE(std::find(log.begin(), log.end(), "BP TEXIMAGE0_3 w-1=31 h-1=15 fmt=14"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "BP TEXIMAGE3_3 addr/32=" + std::to_string(address >> 5)), log.end());
}

}  // namespace
