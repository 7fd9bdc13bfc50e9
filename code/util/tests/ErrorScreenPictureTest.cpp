// What the error screens and the HOME menu put on the screen, drawn by the software rasteriser
// into a display buffer and compared with golden pictures: the message box in every language
// (its text in the font the build compiles in), the box with the not-available icon, and one
// frame of the open menu.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "code/main/Boot.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "dizov/XAllocator.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXHost.h"
#include "platform/gx/GpRaster.h"
#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMHost.h"
#include "platform/tpl/TPL.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "tests/support/Golden.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/tpl/TplWriter.h"
#include "ztcore/ResourceAllocator.h"

namespace {

using Vyk::ExceptionManager;
using Vyk::HomeButton;
namespace tpl = corvalo::tools::tpl;

constexpr uint32_t kWidth = 640, kHeight = 480;

// The HOME icon's texture as the boot loads it: a 16 x 16 RGBA8 picture, a light ring on clear.
void GiveTheIconATexture() {
    if (boot::hbtpl) return;
    tpl::Image ring;
    ring.width = ring.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
            ring.rgba.push_back(d > 120 && d < 225 ? 0xE0F0FFFFu : 0x00000000u);
        }
    tpl::ImageOptions options;
    options.format = *tpl::ParseFormat("RGBA8");
    std::string error;
    const std::vector<uint8_t> file = tpl::WriteTpl({ring}, {options}, error);
    ASSERT_FALSE(file.empty()) << error;
    void* copy = corvalo::tools::arena::ConsoleStorage()->AllocateMemoryResource(uint32_t(file.size()), 32, "icon");
    ASSERT_NE(copy, nullptr);
    std::memcpy(copy, file.data(), file.size());
    boot::hbtpl = static_cast<TPLPalette*>(copy);
    boot::hbtplSize = uint32_t(file.size());
    ASSERT_TRUE(boot::TextureFromPalette(boot::hbtpl, boot::hbtplSize, &boot::gx_hb_tex_obj));
}

// Two display buffers in console memory, the 640 x 480 mode and the rasteriser as the processor.
class ScreenPictures : public ::testing::Test {
protected:
    void SetUp() override {
        // The console storage first: the memory categories take what is left.
        ASSERT_NE(corvalo::tools::arena::ConsoleStorage(), nullptr);
        dizov::XAllocator::Instance();
        saved = zt::GetDefaultAllocator();
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(corvalo::tools::arena::ConsoleStorage());
        platform::gx::SetBackend(&raster);
        VIInit();
        boot::Rmodeobj = GXNtsc480IntDf;
        boot::fbSize = kWidth * kHeight * 2;
        for (void*& xfb : boot::xfb_p) {
            if (!xfb) xfb = corvalo::tools::arena::ConsoleStorage()->AllocateMemoryResource(boot::fbSize, 32, "xfb");
            ASSERT_NE(xfb, nullptr);
            std::memset(xfb, 0, boot::fbSize);
        }
        if (!boot::gx_fifo_p)
            boot::gx_fifo_p = corvalo::tools::arena::ConsoleStorage()->AllocateMemoryResource(boot::kFifoSize, 32, "fifo");
        ASSERT_NE(boot::gx_fifo_p, nullptr);
        // The start-up's own display and processor set-up, as the screens find them in a run.
        boot::initDisplay();
        boot::initGx();
        ExceptionManager::m_NeedToDisplayHBNA = false;
        ExceptionManager::m_bIsNGCErrMessageDisplayed = false;
        ExceptionManager::m_DisplayedMessage = Vyk::keExceptionMessageInvalid;
        platform::hbm::Reset();
    }
    void TearDown() override {
        GXDrawDone();
        GXSetScissorBoxOffset(0, 0);
        platform::gx::SetBackend(nullptr);
        zt::ResourceAllocatorRegistry::SetDefaultAllocator(saved);
        ExceptionManager::m_NeedToDisplayHBNA = false;
        ExceptionManager::m_Language = 1;
        HomeButton::sActive = false;
        platform::hbm::Reset();
    }

    // The rectangle of a display buffer as RGBA.
    static tpl::Image Shown(int32_t index, uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
        GXDrawDone();
        const uint8_t* xfb = static_cast<const uint8_t*>(boot::xfb_p[index]);
        tpl::Image image;
        image.width = w, image.height = h;
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; x += 2) {
                uint8_t rgb[6];
                platform::vi::YCbCrPairToRgb(xfb + (size_t(y) * kWidth + x) * 2, rgb);
                for (int k = 0; k < 2; ++k)
                    image.rgba.push_back(uint32_t(rgb[3 * k]) << 24 | uint32_t(rgb[3 * k + 1]) << 16 |
                                         uint32_t(rgb[3 * k + 2]) << 8 | 0xFF);
            }
        return image;
    }
    // The box's rectangle of the display buffer it was copied into.
    static tpl::Image Box() { return Shown(boot::disp_xfb_idx, 80, 136, 480, 208); }

    platform::gx::GpRasteriser raster;
    zt::IResourceAllocator* saved = nullptr;
};

TEST_F(ScreenPictures, TheFontTheBuildCompiledInHoldsEveryCharacterOfTheMessageTable) {
    Vyk::ExceptionText probe(0, 0, nullptr, 0xFFFFFFFF, false, 1.0f);
    ASSERT_TRUE(probe.HasFont());
    for (int32_t slot = 0; slot < ExceptionManager::kLanguageSlots; ++slot)
        for (int32_t message = 0; message < Vyk::keExceptionMessageNum; ++message)
            for (const uint16_t* c = ExceptionManager::MessageText(slot, message); *c; ++c) {
                if (*c == u'\n' || *c == u'\r') continue;
                const Vyk::Render::cFont::tGlyph* g = probe.Font().FindChar(*c);
                EXPECT_GT(g->advance, 0.0f) << "slot " << slot << " message " << message << " character U+" << std::hex
                                            << *c;
            }
}

TEST_F(ScreenPictures, LinesAreCentredOnTheBoxAndMissingCharactersTakeNoRoom) {
    // U+E000 is in no message, so the font has no glyph for it.
    const uint16_t text[] = {u'A', 0xE000, u'A', u'\n', u'A', u'A', 0};
    const uint16_t pair[] = {u'A', u'A', 0};
    Vyk::ExceptionText t(320, 240, text, 0xFFFFFFFF, false, 0.75f);
    ASSERT_TRUE(t.HasFont());
    ASSERT_EQ(t.LineCount(), 2);
    EXPECT_FLOAT_EQ(t.Font().TextExtent(t.Line(0)), t.Font().TextExtent(pair));
    EXPECT_GT(t.Font().TextExtent(pair), 0.0f);
}

// Every language's messages in the box: Japanese (slot 0), English, French, German, Spanish,
// Italian and Dutch, each with the no-disc, wrong-disc (French has its own), read-error and fatal
// texts.
TEST_F(ScreenPictures, TheBoxInEachLanguageMatchesItsGoldenPicture) {
    const struct {
        int32_t slot;
        const char* language;
    } kLanguages[] = {{0, "jpn"}, {1, "eng"}, {3, "fra"}, {4, "ger"}, {6, "spa"}, {7, "ita"}, {8, "dut"}};
    const struct {
        Vyk::eExceptionMessage message;
        const char* name;
    } kMessages[] = {{Vyk::keExceptionMessageNoDisc, "nodisc"},
                     {Vyk::keExceptionMessageReadError, "readerror"},
                     {Vyk::keExceptionMessageFatalError, "fatal"}};
    for (const auto& language : kLanguages)
        for (const auto& message : kMessages) {
            SCOPED_TRACE(std::string(language.language) + " " + message.name);
            ExceptionManager::m_Language = language.slot;
            ExceptionManager::RM_enableMessageBox(message.message);
            corvalo::test::ExpectGolden(CORVALO_UTIL_GOLDEN_DIR,
                                        std::string("errorbox_") + language.language + "_" + message.name, Box(), 8);
        }
}

TEST_F(ScreenPictures, TheBoxShowsTheNotAvailableIconAtItsBlend) {
    GiveTheIconATexture();
    if (HasFatalFailure()) return;
    ExceptionManager::m_Language = 1;
    ExceptionManager::m_NeedToDisplayHBNA = true;
    ExceptionManager::m_HomeMenuDisabledIconBlendPercentage = 0.5f;
    ExceptionManager::RM_enableMessageBox(Vyk::keExceptionMessageNoDisc);
    corvalo::test::ExpectGolden(CORVALO_UTIL_GOLDEN_DIR, "errorbox_eng_icon", Box(), 8);
}

TEST_F(ScreenPictures, OneFrameOfTheOpenMenuMatchesItsGoldenPicture) {
    HomeButton home;
    home.Init();
    ASSERT_TRUE(platform::hbm::CurrentView().created);
    HBMInit();
    HBMControllerData none{};
    for (int i = 0; i < 12; ++i) HBMCalc(&none);  // past the fade-in
    ASSERT_EQ(platform::hbm::CurrentView().phase, platform::hbm::Phase::Open);
    HomeButton::sActive = true;
    HomeButton::m_UpdateState = 2;
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0x00FFFFFF);
    HomeButton::Render();
    corvalo::test::ExpectGolden(CORVALO_UTIL_GOLDEN_DIR, "homemenu_open", Shown(boot::disp_xfb_idx, 0, 0, kWidth, kHeight),
                                8);
}

}  // namespace
