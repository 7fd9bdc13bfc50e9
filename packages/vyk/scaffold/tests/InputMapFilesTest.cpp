// Input maps read from a disc: the pre-processor's includes and the demo map.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "input/InputStateNames.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "ReportCapture.h"
#include "scaffold/InputMap.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace Vyk::Input;

using corvalo::test::Reports;

// One disc for the binary: the demo map's files next to small fixtures.
void MakeDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::CopyHostFilesToDisc(std::filesystem::path(CORVALO_DEMO_DISC) / "data" / "config",
                                           "mapdisc/data/config");
        corvalo::test::WriteDiscFile("mapdisc/data/maps/main.cfg",
                                     "a = 1;\n#include \"sub/inc.cfg\"\n  #include \"missing.cfg\"\nb = nope;\n");
        corvalo::test::WriteDiscFile("mapdisc/data/maps/sub/inc.cfg", "/* two\nlines */ c = 2;\nd = oops;\n");
        corvalo::test::WriteDiscFile("mapdisc/data/maps/self.cfg", "#include \"self.cfg\"\ns = 1;\n");
        corvalo::test::WriteDiscFile("mapdisc/data/maps/twice.cfg",
                                     "#include \"twice.cfg\"\n#include \"twice.cfg\"\nt = 1;\n");
        corvalo::test::WriteDiscFile("mapdisc/data/maps/escape.cfg",
                                     "#include \"../config/input.cfg\"\n#include \"/abs.cfg\"\n#include \"dvd:x.cfg\"\n"
                                     "#bogus\n# include \"x.cfg\" trailing\ne = 1; // the end, no line end");
        return corvalo::test::MountTestDisc("mapdisc");
    }();
    ASSERT_TRUE(made);
}

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

std::string Merge(const char* path, int* errors = nullptr) {
    cInputPreProcessor pre;
    int size = 0;
    char* text = pre.LoadFileSize(path, &size);
    std::string merged(text, size_t(size));
    delete[] text;
    if (errors) *errors = pre.NumErrors();
    return merged;
}

TEST(InputMapFiles, IncludesAreMergedWithLineMarkers) {
    MakeDisc();
    EXPECT_EQ(Merge("maps/main.cfg"),
              "# 1 \"maps/main.cfg\"\n"
              "a = 1;\n"
              "# 1 \"maps/sub/inc.cfg\"\n"
              "\n c = 2;\n"
              "d = oops;\n"
              "# 3 \"maps/main.cfg\"\n"
              "  # 1 \"maps/missing.cfg\"\n"
              "# 4 \"maps/main.cfg\"\n"
              "b = nope;\n");
    Reports reports;
    const std::string text = Merge("maps/main.cfg");
    cInputMapParser parser(text.data(), text.size());
    EXPECT_EQ(parser.NumErrors(), 2);
    EXPECT_NE(reports.Text().find("maps/sub/inc.cfg(3): Unexpected identifier: 'oops'"), std::string::npos)
        << reports.Text();
    EXPECT_NE(reports.Text().find("maps/main.cfg(4): Unexpected identifier: 'nope'"), std::string::npos)
        << "the includer resumes its own numbering";
}

TEST(InputMapFiles, IncludesStayInsideTheDataFolderAndNestBoundedly) {
    MakeDisc();
    Reports reports;
    int errors = 0;
    const std::string self = Merge("maps/self.cfg", &errors);
    EXPECT_EQ(errors, 1);
    EXPECT_NE(reports.Text().find("maps/self.cfg(1): includes nested too deeply"), std::string::npos) << reports.Text();
    EXPECT_LT(self.size(), 2000u);
    const std::string escape = Merge("maps/escape.cfg", &errors);
    EXPECT_EQ(errors, 3) << reports.Text();
    EXPECT_EQ(escape.find("WiimoteTurn"), std::string::npos) << "nothing from outside the including folder's confinement";
    cInputMapParser parser(escape.data(), escape.size());
    EXPECT_EQ(parser.NumErrors(), 0);
    EXPECT_NE(parser.LookupIdentifierName("e"), nullptr) << "a final comment without a line end";
}

TEST(InputMapFiles, AFileIncludingItselfTwiceIsReadABoundedNumberOfTimes) {
    MakeDisc();
    Reports reports;
    int errors = 0;
    const std::string merged = Merge("maps/twice.cfg", &errors);
    size_t reads = 0;  // each file read starts with its line-1 marker
    for (size_t at = merged.find("# 1 \"maps/twice.cfg\""); at != std::string::npos;
         at = merged.find("# 1 \"maps/twice.cfg\"", at + 1))
        ++reads;
    EXPECT_EQ(reads, size_t(cInputPreProcessor::kMaxIncludes) + 1);
    EXPECT_GT(errors, 0);
    EXPECT_NE(reports.Text().find("maps/twice.cfg(2): too many includes; this one is left out"), std::string::npos)
        << reports.Text().substr(0, 2000);
    EXPECT_NE(merged.find("t = 1;"), std::string::npos);
}

// The demo map, compiled as the input manager will: every action, in order.
struct DemoMap {
    Reports reports;
    cInputMap map;
    int errors = 0;
    DemoMap() {
        MakeDisc();
        cInputPreProcessor pre;
        int size = 0;
        char* text = pre.LoadFileSize("config/input.cfg", &size);
        map.Init(kInputStateCount);
        map.LoadMapFile(text, uint64_t(size));
        delete[] text;
        for (int i = 0; i < kInputStateCount; ++i) map.CompileMap(i, kInputStateNames[i]);
        errors = map.Parser()->NumErrors() + pre.NumErrors();
        map.PurgeMapFile();
    }
    int Index(const char* name) const {
        for (int i = 0; i < kInputStateCount; ++i)
            if (std::string(kInputStateNames[i]) == name) return i;
        return -1;
    }
};

TEST(InputMapFiles, TheDemoMapDefinesEveryAction) {
    DemoMap demo;
    EXPECT_EQ(demo.errors, 0) << demo.reports.Text();
    EXPECT_TRUE(demo.reports.Text().empty()) << demo.reports.Text();
    for (int i = 0; i < kInputStateCount; ++i) EXPECT_GE(demo.map.MapOffset(i), 0) << kInputStateNames[i];
}

TEST(InputMapFiles, DemoActionsGiveTheirDocumentedValues) {
    DemoMap demo;
    // Remote with Nunchuk: A and Z held since the start, the stick full right, rolled right.
    float remote[62] = {};
    remote[0] = 1;   // A
    remote[5] = 1;   // Z
    remote[45] = 1;  // stick right
    remote[18] = 0.5f;
    remote[32] = 2;  // pointer valid
    remote[22] = 0.25f;
    cInputPad pad;
    for (int i = 0; i < 4; ++i) pad.Update(remote, 62, 1);
    float board[8] = {10, 30, 10, 30, 0.5f, 0.5f, 0.25f, 0.75f};
    cInputPad boardPad;
    boardPad.Update(board, 8, 3);
    const struct {
        const char* name;
        const cInputPad* pad;
        float value;
    } cases[] = {
        {"Grab", &pad, 1},
        {"WiimoteTurn", &pad, 0.5f},
        {"NunchuckTurn", &pad, 0.85f},
        {"MenuButton", &pad, 1},  // A pressed on this update
        {"MenuKey", &pad, 0},
        {"OvoRemoteValid", &pad, 1},
        {"OvoRemoteX", &pad, 0.25f},
        {"FeetHeld", &pad, 0},
        {"DebugReplayToggle", &pad, 0},
        {"BalanceBoardTurn", &boardPad, 0.5f},
        {"BalanceBoardWeightRearRight", &boardPad, 30},
        {"BalanceBoardManual", &boardPad, 0},
    };
    for (const auto& c : cases) {
        const int index = demo.Index(c.name);
        ASSERT_GE(index, 0) << c.name;
        EXPECT_NEAR(demo.map.GetValue(c.pad, index, 0, 0, 0, 0), c.value, 1e-5) << c.name;
    }
    cInputPad empty;
    for (int i = 0; i < kInputStateCount; ++i) EXPECT_FALSE(demo.map.GetState(&empty, i)) << kInputStateNames[i];
}

// A chord: the buttons held past the pad's debounce, then the one pressed (-1: none), and the
// actions that must and must not be on after the press.
struct Chord {
    const char* what;
    std::vector<int> held;
    int button;
    std::vector<const char*> on, off;
};

void ExpectChords(DemoMap& demo, const std::vector<Chord>& cases) {
    for (const Chord& c : cases) {
        SCOPED_TRACE(c.what);
        float remote[62] = {};
        for (int b : c.held) remote[b] = 1.0f;
        cInputPad pad;
        for (int i = 0; i < 4; ++i) pad.Update(remote, 62, 1);
        if (c.button >= 0) remote[c.button] = 1;
        pad.Update(remote, 62, 1);
        for (const char* name : c.on) {
            ASSERT_GE(demo.Index(name), 0) << name;
            EXPECT_TRUE(demo.map.GetState(&pad, demo.Index(name))) << name;
        }
        for (const char* name : c.off) {
            ASSERT_GE(demo.Index(name), 0) << name;
            EXPECT_FALSE(demo.map.GetState(&pad, demo.Index(name))) << name;
        }
    }
}

// Home held turns one, two and plus into the debug controls: the screens play opens on those
// buttons stay shut then, so that home + one turns the debug camera on without the phone (or the
// anywhere HUD) opening over it, and home + two, home + plus reach the replay and the movie skip
// alone. Each case holds home or not past the pad's debounce and then presses the button.
TEST(InputMapFiles, HomeHeldLeavesTheSharedButtonsToTheDebugControls) {
    DemoMap demo;
    const std::vector<Chord> cases = {
        {"one", {}, 2, {"OpenCellmo", "AnywhereHUDOpen"}, {"DebugCameraToggle"}},
        {"home + one", {7}, 2, {"DebugCameraToggle"}, {"OpenCellmo", "AnywhereHUDOpen"}},
        {"two", {}, 3, {"InGameMap"}, {"DebugReplayToggle"}},
        {"home + two", {7}, 3, {"DebugReplayToggle"}, {"InGameMap"}},
        {"plus", {}, 8, {"InGamePauseMenu"}, {"DbgMovieSkip"}},
        {"home + plus", {7}, 8, {"DbgMovieSkip"}, {"InGamePauseMenu"}},
        {"home alone", {7}, -1, {}, {"OpenCellmo", "AnywhereHUDOpen", "InGameMap", "InGamePauseMenu", "DebugCameraToggle"}},
    };
    ExpectChords(demo, cases);
}

// The movable-object editor opens on D-pad right alone: home + one stays the debug camera's
// alone, one the phone's and the anywhere HUD's, and the chords that share D-pad right (C for the
// gesture, home for the replay's step) open nothing else. Each case holds its modifiers past the
// pad's debounce and then presses its button.
TEST(InputMapFiles, TheMovableObjectEditorOpensOnAButtonNoOtherControlTakesThen) {
    DemoMap demo;
    const std::vector<Chord> cases = {
        {"right", {}, 10, {"MovableObjectOpen"}, {"DebugReplayNextFrameStep", "GestureRight", "DebugCameraToggle"}},
        {"home + one", {7}, 2, {"DebugCameraToggle"}, {"MovableObjectOpen", "OpenCellmo", "AnywhereHUDOpen"}},
        {"one", {}, 2, {"OpenCellmo", "AnywhereHUDOpen", "MovableObjectToggleHUD"}, {"MovableObjectOpen", "DebugCameraToggle"}},
        {"home + right", {7}, 10, {"DebugReplayNextFrameStep"}, {"MovableObjectOpen"}},
        {"C + right", {4}, 10, {"GestureRight"}, {"MovableObjectOpen"}},
        {"right held", {10}, -1, {}, {"MovableObjectOpen"}},
    };
    ExpectChords(demo, cases);
}

// Inside the movable-object editor B closes it the moment it goes down, so nothing that starts
// with B may turn an object: D-pad down held turns the one pointed at (not while A drags it), two
// asks for the reset and A alone drags.
TEST(InputMapFiles, InTheMovableObjectEditorBClosesAndDownHeldTurnsTheObject) {
    DemoMap demo;
    const std::vector<Chord> cases = {
        {"B", {}, 1, {"MovableObjectClose"}, {"MovableObjectRotateObject", "MovableObjectReset"}},
        {"B held", {1}, -1, {}, {"MovableObjectRotateObject", "MovableObjectClose"}},
        {"down held", {11}, -1, {"MovableObjectRotateObject"}, {"MovableObjectClose", "MovableObjectDragObject"}},
        {"A held, then down", {0}, 11, {"MovableObjectDragObject"}, {"MovableObjectRotateObject", "MovableObjectClose"}},
        {"two", {}, 3, {"MovableObjectReset"}, {"MovableObjectClose", "MovableObjectRotateObject"}},
        {"A held", {0}, -1, {"MovableObjectDragObject"}, {"MovableObjectRotateObject", "MovableObjectClose"}},
    };
    ExpectChords(demo, cases);
}

}  // namespace
