// The health-and-safety screen on the virtual clock: what each frame draws, read back from the
// recorded commands, against the screen's times and controller rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "code/main/Boot.h"
#include "code/main/tests/BootScreenSupport.h"
#include "platform/gx/tests/WarningScreenFrame.h"
#include "platform/os/Host.h"
#include "platform/tpl/TPL.h"

namespace {

using boottest::BootScreen;
using boottest::Frame;
using boottest::kFrameMs;

// The fade-out's first frame: it is drawn at the fade's start, still at full alpha (the clock does
// not move between the fade's first two reads), so it is the one before the first frame whose
// alpha falls. frames.size() when no frame after `main` falls.
size_t FadeOutStart(const std::vector<Frame>& frames, size_t main) {
    size_t falling = main;
    while (falling < frames.size() && frames[falling].warningAlpha == 255) ++falling;
    if (falling >= frames.size()) return frames.size();
    return falling > main ? falling - 1 : falling;
}

// The first frame at or after `from` whose texture map is `map`.
size_t FirstWithMap(const std::vector<Frame>& frames, size_t from, int map) {
    for (size_t i = from; i < frames.size(); ++i)
        if (frames[i].warningMap == map) return i;
    return frames.size();
}

TEST_F(BootScreen, WithoutControllersTheScreenFadesShowsABABAndEndsAlone) {
    ASSERT_TRUE(RunScreen());
    ASSERT_GT(frames.size(), 1000u);
    // Every frame: the exception callback, the disconnection check, then the drawing (retrace).
    std::vector<char> calls = boottest::ScreenApp::Calls();
    // A retrace may fall after the screen's last frame, before the test takes its callback away.
    if (calls.size() == frames.size() * 3 + 1 && calls.back() == 'R') calls.pop_back();
    ASSERT_EQ(calls.size(), frames.size() * 3);
    for (size_t i = 0; i < calls.size(); i += 3) {
        ASSERT_EQ(calls[i], 'E') << i;
        ASSERT_EQ(calls[i + 1], 'D') << i;
        ASSERT_EQ(calls[i + 2], 'R') << i;
    }
    // Fade-in: alpha follows elapsed / 500 x 255 and never falls.
    const size_t main = MainStart();
    EXPECT_NEAR(Ms(frames[main]), 500, kFrameMs);
    EXPECT_EQ(frames[0].warningAlpha, 0);
    for (size_t i = 0; i < main; ++i) {
        EXPECT_NEAR(frames[i].warningAlpha, Ms(frames[i]) / 500 * 255, 1.0) << i;
        if (i) {
            EXPECT_GE(frames[i].warningAlpha, frames[i - 1].warningAlpha);
        }
        EXPECT_EQ(frames[i].warningMap, 0);
        EXPECT_TRUE(frames[i].warningDrawn);
    }
    // A, B, A, B for 5 s each, each change within one frame of its time.
    size_t b1 = FirstWithMap(frames, main, 2);
    size_t a2 = FirstWithMap(frames, b1, 0);
    size_t b2 = FirstWithMap(frames, a2, 2);
    ASSERT_LT(b2, frames.size());
    const double changes[3] = {MainMs(b1), MainMs(a2), MainMs(b2)};
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(changes[k], 5000.0 * (k + 1)) << k;
        EXPECT_LE(changes[k], 5000.0 * (k + 1) + kFrameMs + 1) << k;
    }
    // The end: the fade-out starts at 20 s and lasts 500 ms, alpha falling to nothing.
    const size_t fadeOut = FadeOutStart(frames, main);
    ASSERT_LT(fadeOut, frames.size());
    EXPECT_GE(MainMs(fadeOut), 20000.0);
    EXPECT_LE(MainMs(fadeOut), 20000.0 + 2 * kFrameMs);
    // The fade's last frame is the last one drawn before 500 ms have gone.
    const double fadeMs = Ms(frames.back()) - Ms(frames[fadeOut]);
    EXPECT_LT(fadeMs, 500.0);
    EXPECT_GE(fadeMs, 500.0 - kFrameMs - 0.001);
    for (size_t i = fadeOut; i < frames.size(); ++i) {
        double elapsed = Ms(frames[i]) - Ms(frames[fadeOut]);
        EXPECT_NEAR(frames[i].warningAlpha, (1 - elapsed / 500) * 255, 2.0) << i;
        EXPECT_EQ(frames[i].warningMap, 2);
    }
    EXPECT_LT(frames.back().warningAlpha, 10);
    for (const Frame& f : frames) EXPECT_FALSE(f.icon);
}

// A press in the main phase's first second is ignored; the same button pressed again ends it.
TEST_F(BootScreen, OnlyAPressAfterTheFirstSecondEndsTheScreen) {
    UseScript(
        "0ms 0 connect remote\n"
        "1000ms 0 press a\n"
        "1100ms 0 release a\n"
        "3000ms 0 press a\n");
    ASSERT_TRUE(RunScreen());
    const size_t fadeOut = FadeOutStart(frames, MainStart());
    ASSERT_LT(fadeOut, frames.size());
    // Script time 3000 is about 2500 ms into the main phase (the screen started with the script).
    EXPECT_NEAR(Ms(frames[fadeOut]), 3000, 2 * kFrameMs);
    EXPECT_NEAR(Ms(frames.back()) - Ms(frames[fadeOut]), 500, kFrameMs);
}

TEST_F(BootScreen, ControllerRulesThatNeverEndTheScreen) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"a press before 1000 ms, never released", "0ms 0 connect remote\n600ms 0 press a\n"},
        {"a Balance Board", "0ms 1 connect board\n2000ms 1 press a\n2100ms 1 release a\n3000ms 1 press a\n"},
        {"a controller reporting an error", "0ms 2 connect remote\n0ms 2 error busy\n2000ms 2 press b\n"},
        {"a Remote with an unreadable extension", "0ms 3 connect unsupported\n2000ms 3 press a\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetControllers();
        UseScript(c.script);
        ASSERT_TRUE(RunScreen());
        const size_t fadeOut = FadeOutStart(frames, MainStart());
        EXPECT_GE(MainMs(fadeOut), 20000.0);
    }
}

// A controller connected during the screen is skipped on the pass that first finds it and read
// from the next: the same press ends the screen one frame later than on a controller that was
// there from the start. Passes check after each frame's retrace, so the pass that sees a press
// made at P is the frame before the first one starting at or after P.
TEST_F(BootScreen, ALateControllerIsReadFromItsSecondPass) {
    auto framesAfterPress = [&](const char* script) {
        ResetControllers();
        UseScript(script);
        const OSTime press = OSGetTime() + OSMillisecondsToTicks(2990);  // the first line of either script
        // Let the first report (5 ms) come, so that the probe finds what is connected at 0 ms.
        platform::os::AdvanceClock(OSMillisecondsToTicks(6));
        EXPECT_TRUE(RunScreen());
        const size_t fadeOut = FadeOutStart(frames, MainStart());
        EXPECT_LT(fadeOut, frames.size());
        if (fadeOut >= frames.size()) return -1.0;
        return double(frames[fadeOut].time - press) / double(OSMillisecondsToTicks(1)) / kFrameMs;
    };
    double early = framesAfterPress("0ms 0 connect remote\n2990ms 0 press a\n");
    EXPECT_GE(early, 0.0);
    EXPECT_LT(early, 1.0);
    // The input manager's poll at the start of each pass reads the Remote's reports, so a press
    // that came with the connection is gone by the second pass: press on the next frame instead.
    double late = framesAfterPress("2990ms 0 connect remote\n+1f 0 press a\n");
    EXPECT_GE(late, 1.0);
    EXPECT_LT(late, 2.0);
}

TEST_F(BootScreen, HomeShowsTheIconInThreePhasesAndNeverEndsTheScreen) {
    UseScript(
        "0ms 0 connect remote\n"
        "2000ms 0 press home\n"
        "2100ms 0 release home\n"
        "2600ms 0 press home\n");  // while the icon shows: changes nothing
    ASSERT_TRUE(RunScreen());
    size_t first = 0;
    while (first < frames.size() && !frames[first].icon) ++first;
    ASSERT_LT(first, frames.size());
    EXPECT_NEAR(Ms(frames[first]), 2000, 2 * kFrameMs);
    size_t last = first;
    while (last + 1 < frames.size() && frames[last + 1].icon) ++last;
    // 250 ms in, 1000 ms held, 250 ms out (each phase ends on the first frame past its time): one
    // run of 1.5 s, the second HOME adding nothing.
    auto since = [&](size_t i) { return Ms(frames[i]) - Ms(frames[first]); };
    EXPECT_GE(since(last), 1500 - kFrameMs);
    EXPECT_LE(since(last), 1500 + 3 * kFrameMs);
    for (size_t i = last + 1; i < frames.size(); ++i) EXPECT_FALSE(frames[i].icon) << i;
    size_t full = first;
    while (full <= last && frames[full].iconAlpha != 255) ++full;
    size_t fullEnd = full;
    while (fullEnd + 1 <= last && frames[fullEnd + 1].iconAlpha == 255) ++fullEnd;
    EXPECT_NEAR(since(full), 250, kFrameMs + 1);
    EXPECT_NEAR(since(fullEnd) - since(full), 1000, 2 * kFrameMs);
    EXPECT_LT(frames[first].iconAlpha, 20);
    for (size_t i = first; i <= last; ++i) {
        EXPECT_TRUE(frames[i].iconDrawn);
        if (i < full) {
            EXPECT_NEAR(frames[i].iconAlpha, since(i) / 250 * 255.9, 1.0) << i;
        }
        if (i > first && i <= full) {
            EXPECT_GT(frames[i].iconAlpha, frames[i - 1].iconAlpha) << i;
        }
        if (i > fullEnd) {
            EXPECT_LE(frames[i].iconAlpha, frames[i - 1].iconAlpha) << i;
            if (frames[i - 1].iconAlpha > 0) {
                EXPECT_LT(frames[i].iconAlpha, frames[i - 1].iconAlpha) << i;
            }
        }
    }
    EXPECT_LT(frames[last].iconAlpha, 20);
    // The warning itself went on to its own end.
    const size_t main = MainStart();
    size_t fadeOut = main;
    while (fadeOut < frames.size() && frames[fadeOut].warningAlpha == 255) ++fadeOut;
    EXPECT_GE(MainMs(fadeOut), 20000.0);
}

// The frame as the boot issues it matches the shared drawing of the screen, for the icon in the
// 4:3 case and with the wide factors.
TEST_F(BootScreen, AFrameIssuesTheSharedWarningDrawing) {
    struct Case {
        bool wide;
        float iconScale, safeW, safeH;
    };
    for (const Case& c : {Case{false, 1.0f, 0.844f, 0.808f}, Case{true, 0.75f, 0.87f, 0.87f}}) {
        SCOPED_TRACE(c.wide ? "16:9" : "4:3");
        UseSettings(1, c.wide);
        boot::gColor = GXColor{255, 255, 255, 77};
        boot::warningAdisplayed = false;
        boot::gHomeButtonOn = true;
        boot::gHBIconMode = 1;  // holding: the alpha stays as set
        boot::gHBIconAlpha = 200;
        boot::gHBIconTime = OSGetTime();
        gxtest::WarningFrame expected;
        expected.warningA = false;
        expected.color = boot::gColor;
        expected.halfWidth = boot::gRectHalfWidth;
        expected.halfHeight = boot::gRectHalfHeight;
        expected.homeOn = true;
        expected.iconAlpha = 200;
        expected.iconWidth = 16;
        expected.iconHeight = 8;
        // Both start from the state the other leaves, since a partial register write shows the
        // register's other fields as they stand.
        gxtest::DrawWarningQuads(expected);
        GXDrawDone();
        recorder.Clear();
        boot::renderWarning();
        GXDrawDone();
        std::vector<std::string> got = recorder.Take();
        gxtest::DrawWarningQuads(expected);
        GXDrawDone();
        std::vector<std::string> want = recorder.Take();
        want.pop_back();  // the marker of our own draw-done
        if (c.wide) {
            // The shared drawing is the 4:3 icon: the wide one sits by the other factors.
            size_t draws = 0, i = 0;
            while (i < want.size() && !(want[i].rfind("DRAW QUADS", 0) == 0 && ++draws == 2)) ++i;
            ASSERT_LT(i + 4, want.size());
            for (size_t k = 1; k <= 4; ++k) want[i + k].clear();
            float w = 640 * c.safeW, h = 480 * c.safeH, iw = 16 * c.iconScale;
            char v0[96], v2[96];
            std::snprintf(v0, sizeof v0, "  v0 pos=(%g,%g) tex0=(1,0)", 9 - w / 2, 63 + 8 - h / 2);
            std::snprintf(v2, sizeof v2, "  v2 pos=(%g,%g) tex0=(0,1)", 9 + iw - w / 2, 63 - h / 2);
            EXPECT_NE(std::find(got.begin(), got.end(), std::string(v0)), got.end()) << v0;
            EXPECT_NE(std::find(got.begin(), got.end(), std::string(v2)), got.end()) << v2;
        }
        ASSERT_GE(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            if (want[i].empty()) continue;
            EXPECT_EQ(got[i + 1], want[i]) << i;  // got[0] is the frame's opening draw-done marker
        }
        EXPECT_EQ(boot::gRectHalfWidth, c.wide ? float(64 * 0.7502930760383606) : 32.0f);
        EXPECT_EQ(boot::gRectHalfHeight, c.wide ? 32.0f : 16.0f);
    }
}

// A strap file that is missing, cut short, not a texture file or too large to allocate leaves its
// place empty while the screen keeps its times.
TEST_F(BootScreen, ABrokenWarningTextureDrawsNothingInItsTurn) {
    struct Case {
        uint8_t language;
        const char* what;
    };
    for (const Case& c : {Case{2, "missing"}, Case{5, "truncated"}, Case{6, "corrupt"}, Case{4, "unallocatable"}}) {
        SCOPED_TRACE(c.what);
        UseSettings(c.language, false);
        EXPECT_EQ(boot::tpl, nullptr);
        ASSERT_NE(boot::tplB, nullptr);
        ResetControllers();
        UseScript("0ms 0 connect remote\n11000ms 0 press a\n");
        ASSERT_TRUE(RunScreen());
        const size_t main = MainStart();
        size_t b1 = FirstWithMap(frames, main, 2);
        size_t a2 = FirstWithMap(frames, b1, 0);
        ASSERT_LT(a2, frames.size());
        EXPECT_NEAR(MainMs(b1), 5000, kFrameMs + 1);
        EXPECT_NEAR(MainMs(a2), 10000, kFrameMs + 1);
        for (const Frame& f : frames) EXPECT_EQ(f.warningDrawn, f.warningMap == 2);
        // B's size sets the quad when A is absent.
        EXPECT_EQ(boot::gRectHalfWidth, 32.0f);
    }
    // Nothing at all (French): the screen still runs its course, drawing nothing.
    UseSettings(3, false);
    EXPECT_EQ(boot::tpl, nullptr);
    EXPECT_EQ(boot::tplB, nullptr);
    ResetControllers();
    UseScript("0ms 0 connect remote\n6000ms 0 press a\n");
    ASSERT_TRUE(RunScreen());
    for (const Frame& f : frames) EXPECT_FALSE(f.warningDrawn);
    EXPECT_NEAR(Ms(frames[MainStart()]), 500, kFrameMs);
}

TEST_F(BootScreen, WithoutTheIconFileHomeStillRunsItsTimesButDrawsNothing) {
    boot::FreePalette(&boot::hbtpl, &boot::hbtplSize);
    UseScript("0ms 0 connect remote\n2000ms 0 press home\n2100ms 0 release home\n4000ms 0 press a\n");
    ASSERT_TRUE(RunScreen());
    size_t shown = 0;
    for (const Frame& f : frames) {
        shown += f.icon;
        EXPECT_FALSE(f.iconDrawn);
    }
    EXPECT_GE(shown * kFrameMs, 1500 - kFrameMs);
    EXPECT_LE(shown * kFrameMs, 1500 + 4 * kFrameMs);
}

TEST_F(BootScreen, AStopRequestEndsTheScreenAtOnce) {
    static int left;
    left = 40;
    boot::SetStopCheck([] { return --left < 0; });
    EXPECT_FALSE(RunScreen());
    boot::SetStopCheck(nullptr);
    EXPECT_EQ(frames.size(), 41u);
}

TEST(StrapTextureName, EveryLanguageRegionAndAspect) {
    struct Row {
        uint8_t language;
        const char* region;     // without the region file
        const char* euRegion;   // with it
        const char* text;
    };
    const Row rows[] = {
        {0, "jp", "jp", "jap"}, {1, "us", "eu", "eng"}, {2, "eu", "eu", "ger"}, {3, "us", "eu", "fra"},
        {4, "us", "eu", "spa"}, {5, "eu", "eu", "ita"}, {6, "eu", "eu", "dut"}, {7, "us", "us", "eng"},
        {9, "us", "us", "eng"}, {200, "us", "us", "eng"},
    };
    for (const Row& r : rows) {
        for (bool eu : {false, true}) {
            for (bool wide : {false, true}) {
                for (char letter : {'A', 'B'}) {
                    std::string want = std::string("data/strap/") + (eu ? r.euRegion : r.region) + "_strap" + letter +
                                       "_" + r.text + (wide ? "_ws" : "_pd") + ".tpl";
                    EXPECT_EQ(boot::StrapTextureName(r.language, eu, wide, letter), want);
                }
            }
        }
    }
    EXPECT_EQ(boot::StrapTextureName(1, false, true, 'A'), "data/strap/us_strapA_eng_ws.tpl");
}

}  // namespace
