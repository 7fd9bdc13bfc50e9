#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/gx/GX.h"
#include "platform/os/Host.h"
#include "platform/os/OS.h"
#include "platform/vi/VI.h"
#include "platform/vi/VIHost.h"
#include "tests/support/TestPlatform.h"

namespace {

constexpr uint32_t kWidth = 640;

uint8_t* Xfb(int i) {
    static uint8_t* buffers[2] = {static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(kWidth * 574 * 2, 32)),
                                  static_cast<uint8_t*>(OSAllocFromMEM1ArenaLo(kWidth * 574 * 2, 32))};
    return buffers[i];
}

class Video : public testing::Test {
protected:
    void SetUp() override {
        VIInit();
        VIConfigure(&GXNtsc480IntDf);
        VIWaitForRetrace();
    }
    void TearDown() override {
        VISetPreRetraceCallback(nullptr);
        VISetPostRetraceCallback(nullptr);
        platform::vi::SetFrameDumpFolder("");
    }
};

TEST_F(Video, RetracesComeAtTheModesRate) {
    struct Case {
        const GXRenderModeObj* mode;
        uint32_t perSecond;
    };
    const Case cases[] = {{&GXNtsc480IntDf, 60}, {&GXPal528IntDf, 50}, {&GXEurgb60Hz480Prog, 60}, {&GXMpal480IntDf, 60}};
    for (const Case& c : cases) {
        VIConfigure(c.mode);
        VIWaitForRetrace();
        uint32_t before = VIGetRetraceCount();
        platform::os::AdvanceClock(OSSecondsToTicks(1));
        EXPECT_EQ(VIGetRetraceCount() - before, c.perSecond) << c.mode->viTVmode;
    }
}

// Written by the retrace callbacks (interrupt lock held).
std::vector<std::string> gCalls;
uint8_t* gFlipTo = nullptr;

void Pre(uint32_t count) {
    gCalls.push_back("pre " + std::to_string(count));
    if (gFlipTo) {
        VISetNextFrameBuffer(gFlipTo);
        VIFlush();
        gFlipTo = nullptr;
    }
}

void Post(uint32_t count) {
    bool shown = VIGetCurrentFrameBuffer() == Xfb(1);
    gCalls.push_back("post " + std::to_string(count) + (shown ? " xfb1" : ""));
}

TEST_F(Video, PreAndPostCallbacksBracketEachRetraceAndAFlipInPreShowsAtOnce) {
    gCalls.clear();
    VISetPreRetraceCallback(Pre);
    VISetPostRetraceCallback(Post);
    uint32_t n = VIGetRetraceCount();
    bool enabled = OSDisableInterrupts();
    gFlipTo = Xfb(1);
    OSRestoreInterrupts(enabled);
    VIWaitForRetrace();
    VIWaitForRetrace();
    VISetPreRetraceCallback(nullptr);
    VISetPostRetraceCallback(nullptr);
    enabled = OSDisableInterrupts();
    std::vector<std::string> calls = gCalls;
    OSRestoreInterrupts(enabled);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0], "pre " + std::to_string(n + 1));
    EXPECT_EQ(calls[1], "post " + std::to_string(n + 1) + " xfb1");
    EXPECT_EQ(calls[2], "pre " + std::to_string(n + 2));
    EXPECT_EQ(calls[3], "post " + std::to_string(n + 2) + " xfb1");
}

TEST_F(Video, ChangesWaitForFlushAndTheNextRetrace) {
    VISetNextFrameBuffer(Xfb(0));
    VIFlush();
    VIWaitForRetrace();
    VISetNextFrameBuffer(Xfb(1));
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), Xfb(0)) << "not flushed yet";
    EXPECT_EQ(VIGetNextFrameBuffer(), Xfb(1));
    VIFlush();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), Xfb(0)) << "flushed, but no retrace yet";
    VIWaitForRetrace();
    EXPECT_EQ(VIGetCurrentFrameBuffer(), Xfb(1));
}

TEST_F(Video, FieldsAlternateOnlyWhenInterlaced) {
    uint32_t a = VIGetNextField();
    VIWaitForRetrace();
    EXPECT_NE(VIGetNextField(), a);
    VIConfigure(&GXNtsc480Prog);
    VIWaitForRetrace();
    EXPECT_EQ(VIGetNextField(), 1u);
    VIWaitForRetrace();
    EXPECT_EQ(VIGetNextField(), 1u);
}


// Under the real clock a host too busy to deliver the retraces on time skips the periods it
// missed; the count still counts them, as the console's does, so that a controller script's frame
// f stays retrace f (the script's reports are due by the time base, not by retraces delivered).
TEST_F(Video, UnderTheRealClockALateRetraceStillCountsThePeriodsItMissed) {
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    VIWaitForRetrace();
    const int64_t period = platform::vi::RetracePeriod();
    const uint32_t before = VIGetRetraceCount();
    const OSTime from = OSGetTime();
    {
        // The interrupt thread cannot deliver while the lock is held: eight periods go by.
        const bool enabled = OSDisableInterrupts();
        std::this_thread::sleep_for(std::chrono::milliseconds(8 * 1000 / 60 + 5));
        OSRestoreInterrupts(enabled);
    }
    VIWaitForRetrace();
    // Read as of now: this thread answers the late retrace's own event, one period on.
    uint32_t after = 0;
    std::thread([&] { after = VIGetRetraceCount(); }).join();
    const OSTime to = OSGetTime();
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    EXPECT_GE(after - before, uint32_t((to - from) / period) - 1) << "every period since, not the retraces delivered";
    EXPECT_LE(after - before, uint32_t((to - from) / period) + 1);
    EXPECT_GE(after - before, 8u);
}
TEST(VideoSettings, TvFormatAndCableComeFromTheHost) {
    platform::vi::SetTvFormat(VI_EURGB60);
    platform::vi::SetDTVStatus(true);
    EXPECT_EQ(VIGetTvFormat(), VI_EURGB60);
    EXPECT_EQ(VIGetDTVStatus(), 1u);
    platform::vi::SetTvFormat(VI_NTSC);
    platform::vi::SetDTVStatus(false);
    EXPECT_EQ(VIGetTvFormat(), VI_NTSC);
    EXPECT_EQ(VIGetDTVStatus(), 0u);
}

struct Rgb {
    uint8_t r, g, b;
};

std::vector<Rgb> ReadPng(const std::filesystem::path& path, uint32_t* width, uint32_t* height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    png.format = PNG_FORMAT_RGB;
    std::vector<Rgb> pixels(size_t(png.width) * png.height);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = png.width;
    *height = png.height;
    return pixels;
}

// Four vertical bars of known 4:2:2 values: black, white, red and blue.
void FillBars(uint8_t* xfb, uint32_t lines) {
    const uint8_t bars[4][4] = {{16, 128, 16, 128}, {235, 128, 235, 128}, {81, 90, 81, 240}, {41, 240, 41, 110}};
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < kWidth; x += 2) {
            const uint8_t* b = bars[x / (kWidth / 4)];
            std::copy(b, b + 4, xfb + (size_t(y) * kWidth + x) * 2);
        }
}

class FrameDump : public Video {
protected:
    void SetUp() override {
        Video::SetUp();
        folder = corvalo::test::DiscPath() / ("frames_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(platform::vi::SetFrameDumpFolder(folder.string()));
    }
    std::filesystem::path folder;
};

TEST_F(FrameDump, AKnownYCbCrPatternComesOutAsTheExpectedPicture) {
    struct Case {
        const GXRenderModeObj* mode;
        uint32_t lines;
    };
    const Case cases[] = {{&GXNtsc480IntDf, 480}, {&GXPal528IntDf, 528}};
    uint32_t frame = 0;
    for (const Case& c : cases) {
        GXRenderModeObj mode = *c.mode;
        VIConfigure(&mode);
        FillBars(Xfb(0), c.lines);
        VISetNextFrameBuffer(Xfb(0));
        VISetBlack(false);
        VIFlush();
        VIWaitForRetrace();
        platform::vi::FinishFrameDump();
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", frame++);
        uint32_t w = 0, h = 0;
        std::vector<Rgb> px = ReadPng(folder / name, &w, &h);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, c.lines);
        const Rgb expected[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
        for (uint32_t y = 0; y < h; y += 37)
            for (uint32_t x = 0; x < w; x += 13) {
                const Rgb& e = expected[x / (kWidth / 4)];
                const Rgb& p = px[size_t(y) * w + x];
                ASSERT_NEAR(p.r, e.r, 2) << x << "," << y;
                ASSERT_NEAR(p.g, e.g, 2) << x << "," << y;
                ASSERT_NEAR(p.b, e.b, 2) << x << "," << y;
            }
    }
    EXPECT_EQ(platform::vi::DumpedFrameCount(), 2u);
}

TEST_F(FrameDump, OnlyFlipsAreDumpedAndABlankedScreenIsBlack) {
    FillBars(Xfb(1), 480);
    VISetNextFrameBuffer(Xfb(1));
    VISetBlack(true);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    VIWaitForRetrace();
    EXPECT_EQ(platform::vi::DumpedFrameCount(), 1u) << "retraces without a flip show nothing new";
    platform::vi::FinishFrameDump();
    uint32_t w = 0, h = 0;
    std::vector<Rgb> px = ReadPng(folder / "frame_000000.png", &w, &h);
    ASSERT_EQ(px.size(), size_t(kWidth) * 480);
    EXPECT_EQ(px[kWidth * 100 + 400].r, 0);
    EXPECT_EQ(px[kWidth * 100 + 400].g, 0);
    EXPECT_FALSE(platform::vi::SetFrameDumpFolder((folder / "missing").string()));
}

// While the dump is held, each new frame takes its number and no file; once let go, the next
// frame is written under the number a dump of every frame would give it.
TEST_F(FrameDump, AHeldDumpCountsItsFramesAndWritesNone) {
    FillBars(Xfb(0), 480);
    FillBars(Xfb(1), 480);
    VISetBlack(false);
    platform::vi::HoldFrameDump(true);
    for (int f = 0; f < 2; ++f) {
        VISetNextFrameBuffer(Xfb(f));
        VIFlush();
        VIWaitForRetrace();
    }
    EXPECT_EQ(platform::vi::DumpedFrameCount(), 2u);
    platform::vi::HoldFrameDump(false);
    VISetNextFrameBuffer(Xfb(0));
    VIFlush();
    VIWaitForRetrace();
    platform::vi::FinishFrameDump();
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"frame_000002.png"});
}

// The texts of a PNG file, read through the library.
std::map<std::string, std::string> PngTexts(const std::filesystem::path& path) {
    std::map<std::string, std::string> texts;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return texts;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_textp text = nullptr;
        const int n = png_get_text(png, info, &text, nullptr);
        for (int i = 0; i < n; ++i) texts[text[i].key] = text[i].text;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return texts;
}

// A dumped frame names the retrace that first showed it and carries the note set before its
// flush; a frame flushed after a new note carries that one, frames without a note none.
TEST_F(FrameDump, AFrameNamesItsRetraceAndCarriesTheNoteOfItsFlush) {
    FillBars(Xfb(0), 480);
    VISetBlack(false);
    const char* notes[3] = {"", "skater 1 2 3 4\n", "skater 5 6 7 8\n"};
    uint32_t shownAt[3] = {};
    for (int f = 0; f < 3; ++f) {
        platform::vi::SetFrameNote(notes[f]);
        VISetNextFrameBuffer(Xfb(f % 2));
        VIFlush();
        if (f == 2) platform::vi::SetFrameNote("too late for frame 2");
        VIWaitForRetrace();
        shownAt[f] = VIGetRetraceCount();
        VIWaitForRetrace();
    }
    platform::vi::FinishFrameDump();
    platform::vi::SetFrameNote("");
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(f);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", f);
        const std::map<std::string, std::string> texts = PngTexts(folder / name);
        ASSERT_TRUE(texts.count("Retrace"));
        EXPECT_EQ(texts.at("Retrace"), std::to_string(shownAt[f]));
        EXPECT_EQ(texts.count("Note") ? texts.at("Note") : std::string(), notes[f]);
    }
}

// A frame shown again with the same pixels takes the first one's compressed rows: each file must
// hold exactly what the frame alone writes with its own retrace and note, also when the frame
// before it differs in one byte, in its gamma only, or is the blanked screen.
TEST_F(FrameDump, AFrameShownAgainIsTheFileItWouldBeAlone) {
    struct Step {
        int change;  // 0: as before; 1: one byte changed; 2: gamma 2.0; 3: blanked
        const char* note;
    };
    const Step steps[] = {{0, "first\n"}, {0, "again\n"}, {0, ""}, {1, "changed\n"}, {0, ""},
                          {2, "gamma\n"}, {0, ""},         {3, ""}, {3, "black\n"}, {0, "back\n"}};
    constexpr uint32_t kBytes = kWidth * 480 * 2;
    FillBars(Xfb(0), 480);
    VISetBlack(false);
    struct Shown {
        std::vector<uint8_t> frame;
        uint32_t gamma, retrace;
        std::string note;
    };
    std::vector<Shown> shown;
    VIGamma gamma = VI_GM_1_0;
    bool black = false;
    for (const Step& s : steps) {
        if (s.change == 1) Xfb(0)[kWidth * 2 * 200 + 301] ^= 0x40;
        if (s.change == 2) VISetGamma(gamma = VI_GM_2_0);
        if (s.change == 3) VISetBlack(black = true);
        if (s.change == 0 && black) VISetBlack(black = false);
        platform::vi::SetFrameNote(s.note);
        VISetNextFrameBuffer(Xfb(0));
        VIFlush();
        VIWaitForRetrace();
        Shown f{std::vector<uint8_t>(Xfb(0), Xfb(0) + kBytes), gamma, VIGetRetraceCount(), s.note};
        if (black)
            for (uint32_t i = 0; i < kBytes; i += 2) f.frame[i] = 16, f.frame[i + 1] = 128;
        shown.push_back(std::move(f));
        VIWaitForRetrace();
    }
    platform::vi::FinishFrameDump();
    platform::vi::SetFrameNote("");
    VISetGamma(VI_GM_1_0);
    VISetBlack(false);
    for (size_t k = 0; k < shown.size(); ++k) {
        SCOPED_TRACE(k);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06zu.png", k);
        const std::filesystem::path alone = folder / ("alone_" + std::string(name));
        const Shown& f = shown[k];
        ASSERT_TRUE(platform::vi::WriteFramePng(alone.string(), f.frame.data(), kWidth, 480, kWidth * 2, f.gamma, f.retrace, f.note));
        const std::string got = corvalo::test::ReadHostFile(folder / name);
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(got == corvalo::test::ReadHostFile(alone));
    }
}

// A run of flips faster than the writers: every frame is written, under its own number, with
// its own picture; a folder that goes away is reported once however many frames fail.
TEST_F(FrameDump, EveryFlipIsWrittenAndAFailingFolderIsReportedOnce) {
    constexpr uint32_t kFrames = 40;
    for (uint32_t f = 0; f < kFrames; ++f) {
        uint8_t* xfb = Xfb(int(f & 1));
        // Luma f * 4 + 20 everywhere, grey.
        for (uint32_t i = 0; i < kWidth * 480 * 2; i += 2) xfb[i] = uint8_t(20 + f * 4), xfb[i + 1] = 128;
        VISetNextFrameBuffer(xfb);
        VISetBlack(false);
        VIFlush();
        VIWaitForRetrace();
    }
    platform::vi::FinishFrameDump();
    EXPECT_EQ(platform::vi::DumpedFrameCount(), kFrames);
    for (uint32_t f = 0; f < kFrames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06u.png", f);
        uint32_t w = 0, h = 0;
        std::vector<Rgb> px = ReadPng(folder / name, &w, &h);
        ASSERT_EQ(px.size(), size_t(kWidth) * 480) << name;
        uint8_t rgb[6];
        const uint8_t pair[4] = {uint8_t(20 + f * 4), 128, uint8_t(20 + f * 4), 128};
        platform::vi::YCbCrPairToRgb(pair, rgb);
        EXPECT_EQ(px[kWidth * 300 + 123].g, rgb[1]) << name;
    }

    std::vector<std::string> reports;
    platform::os::SetReportSink([](std::string_view text, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(text);
    }, &reports);
    uint32_t failedBefore = platform::vi::FrameDumpFailures();
    std::filesystem::remove_all(folder);
    for (int f = 0; f < 5; ++f) {
        VISetNextFrameBuffer(Xfb(f & 1));
        VIFlush();
        VIWaitForRetrace();
    }
    platform::vi::FinishFrameDump();
    platform::os::SetReportSink(nullptr, nullptr);
    EXPECT_EQ(platform::vi::FrameDumpFailures() - failedBefore, 5u);
    size_t said = std::count_if(reports.begin(), reports.end(), [](const std::string& r) { return r.find("cannot write") != std::string::npos; });
    EXPECT_EQ(said, failedBefore == 0 ? 1u : 0u);
}

// The integer conversion against the double form it replaced, for every luma, Cb and Cr (the
// second luma takes a different value of the same range).
TEST(FrameDumpConversion, MatchesTheDoubleFormForEveryInput) {
    auto clamp8 = [](double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); };
    std::atomic<uint32_t> next{0}, bad{0}, example{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < std::clamp(std::thread::hardware_concurrency(), 1u, 16u); ++t)
        threads.emplace_back([&] {
            for (uint32_t y0 = next++; y0 < 256; y0 = next++)
                for (uint32_t c = 0; c < 65536; ++c) {
                    const uint8_t p[4] = {uint8_t(y0), uint8_t(c >> 8), uint8_t(y0 * 97 + c), uint8_t(c)};
                    uint8_t got[6], want[6];
                    platform::vi::YCbCrPairToRgb(p, got);
                    double cb = p[1] - 128.0, cr = p[3] - 128.0;
                    for (int i = 0; i < 2; ++i) {
                        double y = 1.164383 * (p[i * 2] - 16.0);
                        want[i * 3 + 0] = clamp8(y + 1.596027 * cr);
                        want[i * 3 + 1] = clamp8(y - 0.391762 * cb - 0.812968 * cr);
                        want[i * 3 + 2] = clamp8(y + 2.017232 * cb);
                    }
                    if (!std::equal(got, got + 6, want)) ++bad, example = y0 << 16 | c;
                }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(bad.load(), 0u) << "e.g. Y " << (example >> 16) << ", Cb Cr " << std::hex << (example & 0xFFFF);
}

}  // namespace
