// The controls file over the default map: good lines rebind their source, bad ones are reported
// with their line and keep the default, and a file too long is refused whole.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/Controls.h"
#include "platform/pad/WPAD.h"

namespace {

using namespace platform::desktop;

GestureTable Gestures() {
    GestureTable t = FlickGestures();
    EXPECT_EQ(AddGestureShapes("# classes\nOllie  pitch up\nFlipLeft roll left\nShuvRight360 yaw right 2\n"
                               "Broken  twist left\n",
                               &t),
              3);
    return t;
}

const Target* Bound(const Controls& c, Source s) {
    std::vector<const Binding*> b = c.Find(s);
    return b.size() == 1 ? &b[0]->target : nullptr;
}

constexpr Source kSpace{SourceKind::Key, SDL_SCANCODE_SPACE, 0};
constexpr Source kF{SourceKind::Key, SDL_SCANCODE_F, 0};

TEST(ControlsFile, LinesRebindOrAreReportedKeepingTheirDefault) {
    const GestureTable gestures = Gestures();
    const Target remoteB{TargetKind::RemoteButton, WPAD_BUTTON_B, 0, -1};
    const Target remoteA{TargetKind::RemoteButton, WPAD_BUTTON_A, 0, -1};
    struct Case {
        const char* name;
        std::string text;
        Source source;
        Target expected;      // what the source is bound to afterwards
        std::string problem;  // empty: none
    };
    const std::vector<Case> cases = {
        {"good", "key Space remote a\n", kSpace, remoteA, ""},
        {"a gesture class by name", "key f gesture ollie\n", kF, {TargetKind::Gesture, 0, 0, gestures.Find("Ollie")}, ""},
        {"an axis to the stick",
         "pad rightx nunchuk stick-y\n",
         {SourceKind::PadAxis, SDL_CONTROLLER_AXIS_RIGHTX, 0},
         {TargetKind::StickY, 0, 0, -1},
         ""},
        {"a key pushes the stick",
         "key U nunchuk stick-x -\n",
         {SourceKind::Key, SDL_SCANCODE_U, 0},
         {TargetKind::StickX, 0, -1, -1},
         ""},
        {"half an axis presses",
         "pad lefttrigger+ nunchuk z\n",
         {SourceKind::PadHalfAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1},
         {TargetKind::NunchukButton, WPAD_BUTTON_Z, 0, -1},
         ""},
        {"CRLF and a comment", "# mine\r\nkey Space remote a  # A on space\r\n", kSpace, remoteA, ""},
        {"unknown key", "\nkey Spacebar remote a\n", kSpace, remoteB, "controls.txt:2: unknown key Spacebar"},
        {"unknown target", "key Space remote q\n", kSpace, remoteB, "controls.txt:1: unknown target remote q"},
        {"unknown gesture", "key Space gesture Kickflip\n", kSpace, remoteB, "controls.txt:1: unknown gesture Kickflip"},
        {"an axis on a button",
         "pad leftx remote a\n",
         {SourceKind::PadAxis, SDL_CONTROLLER_AXIS_LEFTX, 0},
         {TargetKind::StickX, 0, 0, -1},
         "controls.txt:1: an axis drives stick-x, stick-y, roll, lean-x or lean-y (use leftx+ or - for a press)"},
        {"an axis leans the board",
         "pad lefty board lean-y\n",
         {SourceKind::PadAxis, SDL_CONTROLLER_AXIS_LEFTY, 0},
         {TargetKind::BoardLeanY, 0, 0, -1},
         ""},
        {"a button plugs the board", "pad y board plug\n", {SourceKind::PadButton, SDL_CONTROLLER_BUTTON_Y, 0},
         {TargetKind::BoardPlug, 0, 0, -1}, ""},
        {"a key adds weight", "key Space board weight +\n", kSpace, {TargetKind::BoardWeight, 0, 1, -1}, ""},
        {"an axis on the weight",
         "pad rightx board weight\n",
         {SourceKind::PadAxis, SDL_CONTROLLER_AXIS_RIGHTX, 0},
         {TargetKind::Roll, 0, 0, -1},
         "controls.txt:1: an axis cannot set the weight (use rightx+ or -)"},
        {"a key leans without a sign", "key Space board lean-x\n", kSpace, remoteB,
         "controls.txt:1: lean-x from a key or button wants + or -"},
        {"a key on an axis without a sign", "key Space remote roll\n", kSpace, remoteB,
         "controls.txt:1: roll from a key or button wants + or -"},
        {"a word too many", "key Space remote a now\n", kSpace, remoteB, "controls.txt:1: unexpected now"},
        {"duplicate", "key Space remote a\nkey Space remote home\n", kSpace, remoteA,
         "controls.txt:2: key space is bound already on line 1"},
        {"NUL", std::string("key Space remote a\0\n", 20), kSpace, remoteB, "controls.txt:1: a NUL byte in the line"},
        {"70 KiB", "key Space remote a\n" + std::string(70 * 1024, '#'), kSpace, remoteB,
         "controls.txt: over 64 KiB, not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controls controls = DefaultControls(gestures);
        std::vector<std::string> problems;
        ApplyControls(c.text, "controls.txt", gestures, &controls, &problems);
        const Target* t = Bound(controls, c.source);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(*t, c.expected);
        if (c.problem.empty())
            EXPECT_TRUE(problems.empty()) << problems[0];
        else
            EXPECT_EQ(problems, std::vector<std::string>{c.problem});
    }
}

TEST(ControlsFile, TheDefaultMapBindsWhatTheDocsList) {
    const GestureTable gestures = Gestures();
    const Controls c = DefaultControls(gestures);
    struct Row {
        Source source;
        Target target;
    };
    const Row rows[] = {
        {kSpace, {TargetKind::RemoteButton, WPAD_BUTTON_B, 0, -1}},
        {{SourceKind::PadButton, SDL_CONTROLLER_BUTTON_A, 0}, {TargetKind::RemoteButton, WPAD_BUTTON_B, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_RETURN, 0}, {TargetKind::RemoteButton, WPAD_BUTTON_A, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_LEFT, 0}, {TargetKind::StickX, 0, -1, -1}},
        {{SourceKind::Key, SDL_SCANCODE_ESCAPE, 0}, {TargetKind::RemoteButton, WPAD_BUTTON_HOME, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_EQUALS, 0}, {TargetKind::RemoteButton, WPAD_BUTTON_PLUS, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_I, 0}, {TargetKind::Gesture, 0, 0, gestures.Find("flick pitch-up")}},
        {{SourceKind::PadHalfAxis, SDL_CONTROLLER_AXIS_RIGHTX, 1},
         {TargetKind::Gesture, 0, 0, gestures.Find("flick roll-right")}},
        {{SourceKind::Mouse, 1, 0}, {TargetKind::RemoteButton, WPAD_BUTTON_A, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_B, 0}, {TargetKind::BoardPlug, 0, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_N, 0}, {TargetKind::BoardStep, 0, 0, -1}},
        {{SourceKind::Key, SDL_SCANCODE_H, 0}, {TargetKind::BoardLeanX, 0, 1, -1}},
        {{SourceKind::Key, SDL_SCANCODE_G, 0}, {TargetKind::BoardLeanY, 0, -1, -1}},
        {{SourceKind::Key, SDL_SCANCODE_LEFTBRACKET, 0}, {TargetKind::BoardWeight, 0, -1, -1}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(SourceName(r.source));
        const Target* t = Bound(c, r.source);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(*t, r.target);
    }
}

TEST(ControlsFile, AFileIsReadByItsNameAndAMissingOneOnlyMattersWhenAskedFor) {
    const GestureTable gestures = Gestures();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "controls";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "controls.txt") << "key Space remote a\nkey Nope remote a\n";
    Controls c = DefaultControls(gestures);
    std::vector<std::string> problems;
    EXPECT_EQ(LoadControls((dir / "controls.txt").string(), false, gestures, &c, &problems), 1);
    EXPECT_EQ(problems, std::vector<std::string>{"controls.txt:2: unknown key Nope"});
    problems.clear();
    EXPECT_EQ(LoadControls((dir / "none.txt").string(), true, gestures, &c, &problems), 0);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(LoadControls((dir / "none.txt").string(), false, gestures, &c, &problems), 0);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot read"), std::string::npos);
}

TEST(GestureShapes, AFlickIsOneSinePeriodFromRestBackToRest) {
    const GestureTable gestures = Gestures();
    const std::vector<float> up = GestureSamples(gestures.shapes[size_t(gestures.Find("flick pitch-up"))]);
    ASSERT_EQ(up.size(), 30u * 3);
    EXPECT_NEAR(up[2], 1 + 3.2f * std::sin(2 * 3.14159265f / 30), 1e-4);  // 1.67, as the ride scripts have it
    EXPECT_FLOAT_EQ(up[3 * 7 + 2], 3.4f) << "clamped";
    EXPECT_NEAR(up[up.size() - 1], 1, 1e-4);
    for (size_t i = 0; i < up.size(); i += 3) EXPECT_EQ(up[i], 0.0f);
    const std::vector<float> left = GestureSamples(gestures.shapes[size_t(gestures.Find("FlipLeft"))]);
    EXPECT_LT(left[0], 0) << "roll left is along -x";
    // Two yaw lobes last twice a flick.
    EXPECT_EQ(GestureSamples(gestures.shapes[size_t(gestures.Find("ShuvRight360"))]).size(), 60u * 3);
    EXPECT_EQ(gestures.Find("Broken"), -1) << "a line that does not read is skipped";
}

}  // namespace
