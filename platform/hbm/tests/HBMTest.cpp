// The home-button menu driven as the game drives it: one HBMUpdateSound, HBMCalc and HBMDraw a
// frame, with the Remotes' newest records read from a controller script.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/gx/tests/GxFixture.h"
#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMHost.h"
#include "platform/hbm/HBMLayout.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"

namespace {

using platform::hbm::CurrentView;
using platform::hbm::Item;
using platform::hbm::Phase;

std::vector<std::pair<int32_t, int32_t>> gSounds;
int32_t RecordSound(int32_t event, int32_t num) {
    gSounds.emplace_back(event, num);
    return 0;
}

HBMDataInfo GameInfo() {
    // What the game fills in; the archives' contents do not matter to the menu's pictures and
    // events. No speaker archive: its sounds have their own tests (tools/mkdisc/tests).
    static uint8_t archive[64];
    static uint8_t work[256];
    HBMDataInfo info{};
    info.layoutBuf = archive;
    info.spkSeBuf = nullptr;
    info.msgBuf = archive;
    info.configBuf = archive;
    info.configBufSize = sizeof archive;
    info.mem = work;
    info.memSize = sizeof work;
    info.sound_callback = RecordSound;
    info.backFlag = 1;
    info.region = 1;
    info.frameDelta = 1;
    info.adjust = {1.3684211f, 1.0f};
    return info;
}

// A record of a Remote that is there, with the given buttons.
KPADStatus Remote(uint32_t hold, uint32_t trig) {
    KPADStatus k{};
    k.hold = hold;
    k.trig = trig;
    k.dev_type = WPAD_DEV_CORE;
    return k;
}

class HomeButtonMenu : public gxtest::GxTest {
protected:
    void SetUp() override {
        GxTest::SetUp();
        platform::hbm::Reset();
        platform::pad::Reset();
        gSounds.clear();
        HBMDataInfo info = GameInfo();
        ASSERT_TRUE(HBMCreate(&info));
        static uint8_t soundBuffer[128];
        ASSERT_TRUE(HBMCreateSound(nullptr, soundBuffer, sizeof soundBuffer));
    }
    void TearDown() override {
        platform::pad::Reset();
        platform::hbm::Reset();
        GxTest::TearDown();
    }

    static void Play(const char* text) {
        platform::pad::ControllerScript script;
        std::string error;
        ASSERT_TRUE(platform::pad::ParseControllerScript(text, &script, &error)) << error;
        platform::pad::UseScript(std::move(script));
        KPADInit();
        for (int32_t chan = 0; chan < WPAD_MAX_CONTROLLERS; ++chan) KPADEnableDPD(chan);
    }

    // One frame of the game's menu loop: a frame's time passes, then each channel's newest record
    // goes to the menu.
    HBMSelectBtnNum Frame() {
        platform::os::AdvanceClock(platform::pad::kFrameTicks);
        HBMControllerData data{};
        KPADStatus records[4];
        for (int32_t chan = 0; chan < 4; ++chan) {
            if (KPADRead(chan, &records[chan], 1) == 1 && records[chan].dev_type != WPAD_DEV_NOT_FOUND)
                data.wiiCon[chan] = {&records[chan], HBM_DEVTYPE_REMOTE};
        }
        HBMUpdateSound();
        return HBMCalc(&data);
    }
    // Runs frames until the menu reports a result or `limit` frames have gone by.
    HBMSelectBtnNum RunUntilResult(int limit, int* frames = nullptr) {
        for (int f = 1; f <= limit; ++f) {
            HBMSelectBtnNum result = Frame();
            if (result != HBM_SELECT_NULL) {
                if (frames) *frames = f;
                return result;
            }
        }
        if (frames) *frames = limit;
        return HBM_SELECT_NULL;
    }
    // The DRAW lines and the vertex lines of one HBMDraw.
    std::vector<std::string> Draw() {
        Log();
        HBMDraw();
        return Log();
    }
};

int CountDraws(const std::vector<std::string>& log) {
    return int(std::count(log.begin(), log.end(), std::string("DRAW QUADS fmt=0 count=4")));
}

bool Contains(const std::vector<std::string>& log, const std::string& text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

struct Session {
    const char* name;
    const char* script;      // after "0ms 0 connect remote"
    HBMSelectBtnNum result;
    int frame;               // the frame whose HBMCalc reports it
};

// The pointer at (-0.42, 0) is on "menu", (0.42, 0) on "reset", (0, -0.9) on "close" and
// (0, 0.8) on nothing. A line at frame N is seen by frame N + 1 (the report after it); a close
// ends after the 10 frames of the fade-out.
const Session kSessions[] = {
    {"AOnTheFirstFocusCloses", "20f 0 press a\n+1f 0 release a\n", HBM_SELECT_HOMEBTN, 31},
    {"HomeCloses", "20f 0 press home\n+1f 0 release home\n", HBM_SELECT_HOMEBTN, 31},
    {"BClosesWithTheBackFlag", "20f 0 press b\n+1f 0 release b\n", HBM_SELECT_HOMEBTN, 31},
    {"DownThenAReturnsToTheMenu", "20f 0 press down\n+1f 0 release down\n+2f 0 press a\n", HBM_SELECT_BTN1, 24},
    {"DownRightThenAResets",
     "20f 0 press down\n+1f 0 release down\n+2f 0 press right\n+1f 0 release right\n+2f 0 press a\n",
     HBM_SELECT_BTN2, 27},
    {"PointerOnMenuThenA", "10f 0 pointer -0.42 0\n20f 0 press a\n", HBM_SELECT_BTN1, 21},
    {"PointerOnResetThenA", "10f 0 pointer 0.42 0\n20f 0 press a\n", HBM_SELECT_BTN2, 21},
    {"PointerOnCloseThenA", "10f 0 pointer 0.42 0\n15f 0 pointer 0 -0.9\n20f 0 press a\n", HBM_SELECT_HOMEBTN, 31},
    {"AWithThePointerOnNothingDoesNothing", "10f 0 pointer 0 0.8\n20f 0 press a\n+1f 0 release a\n40f 0 press home\n",
     HBM_SELECT_HOMEBTN, 51},
    {"TheHomePressThatOpenedTheMenuDoesNotCloseIt",
     "0ms 0 press home\n30f 0 release home\n40f 0 press home\n", HBM_SELECT_HOMEBTN, 51},
    {"AHeldAtTheOpeningCountsOnlyOnceLetGo", "0ms 0 press a\n30f 0 release a\n40f 0 press a\n", HBM_SELECT_HOMEBTN, 51},
    {"ASecondRemoteWorksTheMenuToo", "0ms 2 connect nunchuk\n10f 2 pointer 0.42 0\n20f 2 press a\n", HBM_SELECT_BTN2, 21},
};

TEST_F(HomeButtonMenu, ScriptedSessionsEndWithTheirResults) {
    for (const Session& s : kSessions) {
        SCOPED_TRACE(s.name);
        platform::pad::Reset();
        HBMInit();
        Play((std::string("0ms 0 connect remote\n") + s.script).c_str());
        int frames = 0;
        EXPECT_EQ(RunUntilResult(90, &frames), s.result);
        EXPECT_EQ(frames, s.frame);
        Phase expected = s.result == HBM_SELECT_HOMEBTN ? Phase::Closed : Phase::Chosen;
        EXPECT_EQ(CurrentView().phase, expected);
        EXPECT_EQ(Frame(), HBM_SELECT_NULL) << "a menu that has ended reports nothing more";
    }
}

TEST_F(HomeButtonMenu, WithoutInputTheMenuStaysOpen) {
    HBMInit();
    Play("0ms 0 connect remote\n");
    EXPECT_EQ(RunUntilResult(120), HBM_SELECT_NULL);
    EXPECT_EQ(CurrentView().phase, Phase::Open);
    EXPECT_EQ(CurrentView().fade, 1.0f);
    EXPECT_EQ(CurrentView().focus, Item::Close);
}

TEST_F(HomeButtonMenu, ThePadMovesTheFocusBetweenTheItems) {
    struct Step {
        const char* button;
        Item focus;
    };
    const Step steps[] = {
        {"left", Item::Close},   {"down", Item::ReturnToMenu}, {"left", Item::ReturnToMenu},
        {"right", Item::Reset},  {"right", Item::Reset},       {"down", Item::Reset},
        {"left", Item::ReturnToMenu}, {"right", Item::Reset},  {"up", Item::Close},
    };
    std::string script = "0ms 0 connect remote\n";
    for (size_t i = 0; i < std::size(steps); ++i) {
        int frame = 10 + 4 * int(i);
        script += std::to_string(frame) + "f 0 press " + steps[i].button + "\n";
        script += std::to_string(frame + 1) + "f 0 release " + steps[i].button + "\n";
    }
    HBMInit();
    Play(script.c_str());
    for (int f = 1; f < 10; ++f) Frame();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button);
        for (int f = 0; f < 4; ++f) ASSERT_EQ(Frame(), HBM_SELECT_NULL);
        EXPECT_EQ(CurrentView().focus, step.focus);
    }
}

TEST_F(HomeButtonMenu, ThePointerFocusesWhatItIsOverAndNothingElsewhere) {
    HBMInit();
    Play("0ms 0 connect remote\n"
         "5f 0 pointer -0.42 0\n"
         "10f 0 pointer 0 0.8\n"
         "15f 0 press right\n+1f 0 release right\n"  // the pad still works while the pointer rests
         "20f 0 pointer 0.42 0.1\n");
    struct Check {
        int frame;
        Item focus;
    };
    const Check checks[] = {{3, Item::Close}, {7, Item::ReturnToMenu}, {12, Item::None}, {17, Item::Close}, {22, Item::Reset}};
    int frame = 0;
    for (const Check& c : checks) {
        while (frame < c.frame) Frame(), ++frame;
        EXPECT_EQ(CurrentView().focus, c.focus) << "frame " << c.frame;
    }
}

TEST_F(HomeButtonMenu, SoundEventsReachTheCallbackAtTheNextSoundUpdate) {
    HBMInit();
    Play("0ms 0 connect remote\n10f 0 press down\n+1f 0 release down\n20f 0 press a\n");
    EXPECT_EQ(RunUntilResult(40), HBM_SELECT_BTN1);
    EXPECT_EQ(gSounds.size(), 2u) << "the choice is heard at the next update";
    HBMUpdateSound();
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {HBM_SOUND_OPEN, -1}, {HBM_SOUND_FOCUS, 1}, {HBM_SOUND_SELECT, 1}};
    EXPECT_EQ(gSounds, expected);

    // Without the sound set up the events are dropped.
    HBMDataInfo info = GameInfo();
    ASSERT_TRUE(HBMCreate(&info));
    EXPECT_FALSE(HBMCreateSound(nullptr, nullptr, 0));
    gSounds.clear();
    HBMInit();
    HBMUpdateSound();
    EXPECT_TRUE(gSounds.empty());
}

TEST_F(HomeButtonMenu, DrawingSendsTheMenusQuads) {
    EXPECT_TRUE(Draw().empty()) << "nothing to draw before the menu opens";
    HBMInit();
    Play("0ms 0 connect remote\n16f 0 pointer 0.5 -0.25\n");
    for (int f = 0; f < 15; ++f) Frame();
    std::vector<std::string> log = Draw();
    // Backdrop, the focus frame and three items.
    EXPECT_EQ(CountDraws(log), 5);
    EXPECT_TRUE(Contains(log, "BP BLENDMODE blend=1")) << "the menu blends over the paused game";
    EXPECT_TRUE(Contains(log, "XF MTX row=0"));
    EXPECT_TRUE(Contains(log, " pos=(-304,228) clr0=000000BF")) << "the dimmed backdrop";
    EXPECT_TRUE(Contains(log, " pos=(-304,228) clr0=78788CFF")) << "the focused close bar";
    EXPECT_TRUE(Contains(log, " pos=(-232,60) clr0=285ABEFF")) << "the menu item, not focused";

    // The focus moves and a pointer shows up: the colours and the cursor follow.
    for (int f = 0; f < 3; ++f) Frame();
    log = Draw();
    EXPECT_EQ(CountDraws(log), 6);
    EXPECT_EQ(CurrentView().focus, Item::Reset);
    EXPECT_TRUE(Contains(log, " pos=(-304,228) clr0=404048FF")) << "the close bar, not focused";
    EXPECT_TRUE(Contains(log, " pos=(24,60) clr0=F06450FF")) << "the focused reset item";
    EXPECT_TRUE(Contains(log, " pos=(145,64) clr0=FFFFFFFF")) << "the cursor's corner";
}

TEST_F(HomeButtonMenu, TheAdjustFlagWidensTheMenu) {
    HBMInit();
    HBMSetAdjustFlag(true);
    HBMCalc(nullptr);
    std::vector<std::string> log = Draw();
    ASSERT_FALSE(log.empty());
    std::string wide = *std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("XF MTX row=0"); });
    EXPECT_NE(wide.find("1.368"), std::string::npos) << wide;
    HBMSetAdjustFlag(false);
    log = Draw();
    std::string narrow = *std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("XF MTX row=0"); });
    EXPECT_EQ(narrow.find("1.368"), std::string::npos) << narrow;
}

TEST_F(HomeButtonMenu, ClosingFadesOutBeforeTheResult) {
    HBMInit();
    Play("0ms 0 connect remote\n20f 0 press home\n");
    for (int f = 0; f < 20; ++f) ASSERT_EQ(Frame(), HBM_SELECT_NULL);
    float previous = CurrentView().fade;
    EXPECT_EQ(previous, 1.0f);
    EXPECT_EQ(Frame(), HBM_SELECT_NULL);
    EXPECT_EQ(CurrentView().phase, Phase::Closing);
    for (int f = 0; f < 9; ++f) {
        ASSERT_EQ(Frame(), HBM_SELECT_NULL);
        EXPECT_LT(CurrentView().fade, previous);
        previous = CurrentView().fade;
    }
    EXPECT_EQ(Frame(), HBM_SELECT_HOMEBTN);
    EXPECT_TRUE(Draw().empty()) << "a closed menu draws nothing";
}

TEST_F(HomeButtonMenu, BlackOutFadesToBlackAndTakesNoMoreInput) {
    struct Case {
        float frameDelta;
        int frames;  // until fully black
    };
    for (Case c : {Case{1, 20}, Case{2, 10}}) {
        SCOPED_TRACE(c.frameDelta);
        HBMDataInfo info = GameInfo();
        info.frameDelta = c.frameDelta;
        ASSERT_TRUE(HBMCreate(&info));
        HBMInit();
        platform::pad::Reset();
        Play("0ms 0 connect remote\n10f 0 press right\n+1f 0 release right\n+1f 0 press a\n");
        for (int f = 0; f < 5; ++f) Frame();
        HBMStartBlackOut();
        float previous = 0;
        for (int f = 1; f <= c.frames; ++f) {
            ASSERT_EQ(Frame(), HBM_SELECT_NULL) << "no choice while the picture goes";
            float level = CurrentView().blackOut;
            EXPECT_GT(level, previous);
            previous = level;
            if (f < c.frames) {
                EXPECT_LT(level, 1.0f);
            }
        }
        EXPECT_EQ(CurrentView().blackOut, 1.0f);
        std::vector<std::string> log = Draw();
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(Contains(log, " pos=(-608,456) clr0=000000FF")) << "the black quad covers everything, last";
        EXPECT_NE(log.back().find("clr0=000000FF"), std::string::npos);
    }
}

TEST_F(HomeButtonMenu, BlackOutAfterAChoiceCoversTheFrozenMenu) {
    HBMInit();
    Play("0ms 0 connect remote\n10f 0 press down\n+1f 0 release down\n+1f 0 press a\n");
    EXPECT_EQ(RunUntilResult(30), HBM_SELECT_BTN1);
    HBMStartBlackOut();
    for (int f = 0; f < 10; ++f) Frame();
    std::vector<std::string> log = Draw();
    EXPECT_EQ(CountDraws(log), 6) << "the chosen menu stays, the black quad over it";
    EXPECT_NE(log.back().find("clr0=00000080"), std::string::npos) << log.back();
}

TEST_F(HomeButtonMenu, RecordsTheMenuCannotUseAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        KPADStatus record;
        int32_t devType;
    };
    KPADStatus error = Remote(WPAD_BUTTON_HOME, WPAD_BUTTON_HOME);
    error.wpad_err = WPAD_ERR_TRANSFER;
    KPADStatus gone = Remote(WPAD_BUTTON_HOME, WPAD_BUTTON_HOME);
    gone.dev_type = WPAD_DEV_NOT_FOUND;
    KPADStatus board = Remote(WPAD_BUTTON_HOME, WPAD_BUTTON_HOME);
    board.dev_type = WPAD_DEV_BALANCE_CHECKER;
    const Case cases[] = {
        {"an error", error, HBM_DEVTYPE_REMOTE},
        {"nothing there", gone, HBM_DEVTYPE_REMOTE},
        {"a board record", board, HBM_DEVTYPE_REMOTE},
        {"a board entry", Remote(WPAD_BUTTON_HOME, WPAD_BUTTON_HOME), HBM_DEVTYPE_BOARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HBMInit();
        HBMControllerData data{};
        KPADStatus idle = Remote(0, 0);
        data.wiiCon[1] = {&idle, HBM_DEVTYPE_REMOTE};
        EXPECT_EQ(HBMCalc(&data), HBM_SELECT_NULL);
        data.wiiCon[1] = {&c.record, c.devType};
        for (int f = 0; f < 20; ++f) EXPECT_EQ(HBMCalc(&data), HBM_SELECT_NULL);
        EXPECT_NE(CurrentView().phase, Phase::Closing);
    }

    // A pointer with nonsense positions is no pointer; the focus stays.
    HBMInit();
    for (KPADVec2D pos : {KPADVec2D{nan, 0}, KPADVec2D{0, std::numeric_limits<float>::infinity()}, KPADVec2D{50, 0}}) {
        KPADStatus k = Remote(0, 0);
        k.dpd_valid_fg = 2;
        k.pos = pos;
        HBMControllerData data{};
        data.wiiCon[0] = {&k, HBM_DEVTYPE_REMOTE};
        EXPECT_EQ(HBMCalc(&data), HBM_SELECT_NULL);
        EXPECT_EQ(CurrentView().focus, Item::Close);
    }
    EXPECT_EQ(HBMCalc(nullptr), HBM_SELECT_NULL) << "no controller data is no input";
}

TEST_F(HomeButtonMenu, AButtonHeldSinceBeforeCountsOnlyOnceLetGo) {
    // Records of channel 0, one a frame: ' ' nothing connected, 'i' idle, 'h' HOME held,
    // 'r' HOME held and repeating (in trig again), 'p' HOME pressed.
    struct Case {
        const char* frames;
        bool closes;
    };
    const Case cases[] = {
        {"ip", true},
        {"hr", false},     // held since the opening, then repeating
        {"hrip", true},
        {"i p", false},    // a Remote that comes back with HOME down
        {"i ip", true},
    };
    const KPADStatus idle = Remote(0, 0), held = Remote(WPAD_BUTTON_HOME, 0),
                     pressed = Remote(WPAD_BUTTON_HOME, WPAD_BUTTON_HOME);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        HBMInit();
        for (const char* f = c.frames; *f != 0; ++f) {
            HBMControllerData data{};
            const KPADStatus* k = *f == 'i' ? &idle : *f == 'h' ? &held : *f == ' ' ? nullptr : &pressed;
            data.wiiCon[0] = {k, HBM_DEVTYPE_REMOTE};
            HBMCalc(&data);
        }
        EXPECT_EQ(CurrentView().phase == Phase::Closing, c.closes);
    }
}

TEST_F(HomeButtonMenu, BadSetUpsDoNotBreakTheMenu) {
    platform::hbm::Reset();
    EXPECT_FALSE(HBMCreate(nullptr));
    HBMInit();
    EXPECT_EQ(HBMCalc(nullptr), HBM_SELECT_NULL);
    EXPECT_TRUE(Draw().empty()) << "no menu without HBMCreate";
    EXPECT_EQ(CurrentView().phase, Phase::Closed);

    // Null buffers and nonsense numbers: the menu runs as at 60 Hz with no adjustment.
    HBMDataInfo info{};
    info.frameDelta = std::numeric_limits<float>::quiet_NaN();
    info.adjust = {-3, 1e30f};
    ASSERT_TRUE(HBMCreate(&info));
    HBMInit();
    HBMSetAdjustFlag(true);
    for (int f = 0; f < 9; ++f) HBMCalc(nullptr);
    EXPECT_EQ(CurrentView().phase, Phase::Opening);
    HBMCalc(nullptr);
    EXPECT_EQ(CurrentView().phase, Phase::Open);
    std::vector<std::string> log = Draw();
    EXPECT_TRUE(Contains(log, "XF MTX row=0 1 0 0 0")) << "adjust values out of range count as 1";
}

// ---- the layout archive's labels ----

struct LabelPicture {
    uint8_t item;
    std::vector<std::string> rows;  // '#' set
};

std::vector<uint8_t> LayoutArchive(const std::vector<LabelPicture>& labels, uint16_t version = kHBMLayoutVersion) {
    std::vector<uint8_t> a = {0x48, 0x42, 0x4C, 0x42, uint8_t(version >> 8), uint8_t(version), 0, uint8_t(labels.size())};
    for (const LabelPicture& l : labels) {
        const uint32_t w = uint32_t(l.rows[0].size()), h = uint32_t(l.rows.size());
        const uint8_t header[8] = {l.item, 0, uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 8), uint8_t(h), 0, 0};
        a.insert(a.end(), header, header + 8);
        for (const std::string& row : l.rows) {
            std::vector<uint8_t> bits(HBMLabelRowBytes(w), 0);
            for (size_t x = 0; x < row.size(); ++x)
                if (row[x] == '#') bits[x / 8] |= uint8_t(0x80 >> (x % 8));
            a.insert(a.end(), bits.begin(), bits.end());
        }
    }
    return a;
}

std::vector<std::string> gReports;
void CaptureReport(std::string_view text, void*) { gReports.emplace_back(text); }

// The white quads of a draw log, as (x0, y0, x1, y1) of their first and third corners.
std::vector<platform::hbm::Bounds> WhiteQuads(const std::vector<std::string>& log) {
    std::vector<platform::hbm::Bounds> out;
    std::vector<std::pair<float, float>> corners;
    for (const std::string& l : log) {
        const size_t at = l.find(" pos=(");
        if (at == std::string::npos || l.find("clr0=FFFFFF") == std::string::npos) continue;
        float x = 0, y = 0;
        if (std::sscanf(l.c_str() + at, " pos=(%f,%f)", &x, &y) != 2) continue;
        corners.emplace_back(x, y);
        if (corners.size() == 4) {
            out.push_back({std::min(corners[0].first, corners[2].first), std::min(corners[0].second, corners[2].second),
                           std::max(corners[0].first, corners[2].first), std::max(corners[0].second, corners[2].second)});
            corners.clear();
        }
    }
    return out;
}

TEST_F(HomeButtonMenu, EachItemShowsTheLabelOfTheLayoutArchive) {
    // "close" gets a 3 x 2 picture with one run per row, "reset" two runs in one row; "menu" none.
    const std::vector<uint8_t> archive =
        LayoutArchive({{0, {"###", "#.."}}, {2, {"##.#"}}});
    HBMDataInfo info = GameInfo();
    info.layoutBuf = const_cast<uint8_t*>(archive.data());
    info.layoutBufSize = uint32_t(archive.size());
    gReports.clear();
    platform::os::SetReportSink(CaptureReport, nullptr);
    ASSERT_TRUE(HBMCreate(&info));
    platform::os::SetReportSink(nullptr, nullptr);
    EXPECT_TRUE(gReports.empty()) << gReports.front();
    EXPECT_EQ(CurrentView().labels, 2);
    HBMInit();
    for (int f = 0; f < 15; ++f) HBMCalc(nullptr);
    const std::vector<std::string> log = Draw();
    // The focus frame is white too: the label quads are the ones inside an item.
    std::vector<platform::hbm::Bounds> quads = WhiteQuads(log);
    auto inside = [](const platform::hbm::Bounds& q, platform::hbm::Item item) {
        const platform::hbm::Bounds b = platform::hbm::ItemBounds(item);
        return q.x0 >= b.x0 && q.x1 <= b.x1 && q.y0 >= b.y0 && q.y1 <= b.y1;
    };
    std::vector<platform::hbm::Bounds> close, menu, reset;
    for (const platform::hbm::Bounds& q : quads) {
        if (inside(q, Item::Close)) close.push_back(q);
        if (inside(q, Item::ReturnToMenu)) menu.push_back(q);
        if (inside(q, Item::Reset)) reset.push_back(q);
    }
    ASSERT_EQ(close.size(), 2u);
    EXPECT_TRUE(menu.empty()) << "an item the archive gives no label stays bare";
    ASSERT_EQ(reset.size(), 2u);
    // "close" (608 x 60, 8 units of margin): 44 / 2 rows limits the scale to 3, so the picture is
    // 9 x 6 units around the bar's centre (0, 198): the first row's run 9 wide, the second's 3.
    EXPECT_FLOAT_EQ(close[0].x0, -4.5f);
    EXPECT_FLOAT_EQ(close[0].x1, 4.5f);
    EXPECT_FLOAT_EQ(close[0].y1, 201.0f);
    EXPECT_FLOAT_EQ(close[1].x1 - close[1].x0, 3.0f);
    EXPECT_FLOAT_EQ(close[1].y0, 195.0f);
    // "reset": runs of 2 and 1 pixels with a gap, centred on x 128.
    EXPECT_FLOAT_EQ(reset[0].x0, 128.0f - 6.0f);
    EXPECT_FLOAT_EQ(reset[0].x1 - reset[0].x0, 6.0f);
    EXPECT_FLOAT_EQ(reset[1].x0 - reset[0].x1, 3.0f);

    // A label wider than its item shrinks to fit inside it.
    const std::vector<uint8_t> wide = LayoutArchive({{1, {std::string(400, '#')}}});
    info.layoutBuf = const_cast<uint8_t*>(wide.data());
    info.layoutBufSize = uint32_t(wide.size());
    ASSERT_TRUE(HBMCreate(&info));
    HBMInit();
    for (int f = 0; f < 15; ++f) HBMCalc(nullptr);
    quads = WhiteQuads(Draw());
    const platform::hbm::Bounds b = platform::hbm::ItemBounds(Item::ReturnToMenu);
    ASSERT_FALSE(quads.empty());
    EXPECT_NEAR(quads.back().x0, b.x0 + 8, 1e-3);
    EXPECT_NEAR(quads.back().x1, b.x1 - 8, 1e-3);
}

TEST_F(HomeButtonMenu, AnArchiveThatIsNoLayoutGivesNoLabelsAndSaysSoOnce) {
    const std::vector<uint8_t> good = LayoutArchive({{0, {"#"}}, {1, {"#"}}, {2, {"#"}}});
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> a = good;
        a[at] = value;
        return a;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> archive;
        uint32_t size;  // 0: the archive's own
    };
    const Case cases[] = {
        {"none", {}, 0},
        {"the placeholder text", std::vector<uint8_t>(good.size(), 'P'), 0},
        {"another magic", with(0, 'X'), 0},
        {"another version", LayoutArchive({{0, {"#"}}}, 2), 0},
        {"a count of four", with(7, 4), 0},
        {"no labels", LayoutArchive({}), 0},
        {"an item number of 3", with(8, 3), 0},
        {"one item twice", with(17, 0), 0},
        {"a width of 0", with(11, 0), 0},
        {"a height beyond the limit", with(12, 0x01), 0},
        {"cut inside a picture", good, uint32_t(good.size() - 1)},
        {"cut inside a label header", good, 12},
        {"cut inside the header", good, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HBMDataInfo info = GameInfo();
        info.layoutBuf = c.archive.empty() ? nullptr : const_cast<uint8_t*>(c.archive.data());
        info.layoutBufSize = c.size ? c.size : uint32_t(c.archive.size());
        gReports.clear();
        platform::os::SetReportSink(CaptureReport, nullptr);
        ASSERT_TRUE(HBMCreate(&info));
        HBMInit();
        for (int f = 0; f < 15; ++f) HBMCalc(nullptr);
        const std::vector<std::string> log = Draw();
        platform::os::SetReportSink(nullptr, nullptr);
        EXPECT_EQ(CurrentView().labels, 0);
        EXPECT_EQ(CountDraws(log), 5) << "the backdrop, the focus frame and three bare items";
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_NE(gReports[0].find("no labels"), std::string::npos) << gReports[0];
    }
    // The well-formed archive itself has all three.
    HBMDataInfo info = GameInfo();
    info.layoutBuf = const_cast<uint8_t*>(good.data());
    info.layoutBufSize = uint32_t(good.size());
    ASSERT_TRUE(HBMCreate(&info));
    EXPECT_EQ(CurrentView().labels, 3);
}

}  // namespace
