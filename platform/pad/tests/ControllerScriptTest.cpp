#include <gtest/gtest.h>

#include <string>

#include "platform/os/OSTime.h"
#include "platform/pad/ControllerScript.h"
#include "platform/pad/PAD.h"
#include "platform/pad/WPAD.h"
#include "tests/support/TestPlatform.h"

namespace {

using namespace platform::pad;

TEST(ControllerScript, ParsesTimesChannelsAndCommands) {
    ControllerScript script;
    std::string error;
    ASSERT_TRUE(ParseControllerScript("# a session\n"
                                      "0ms 0 connect nunchuk\n"
                                      "\n"
                                      "1.5s 0 press a b   # two buttons\n"
                                      "+20ms 0 release a\n"
                                      "93f 3 board 10 20.5 0 1.25\n"
                                      "93f gc1 press start z\n"
                                      "2s 0 acc 0 -1 0 1.5 2 -3\n"
                                      "2s 0 pointer 0.25 -0.5 2\n"
                                      "2s 0 pointer off\n"
                                      "2s 0 error busy\n"
                                      "2s gc1 stick -128 127\n",
                                      &script, &error))
        << error;
    ASSERT_EQ(script.events.size(), 10u);
    const ScriptEvent& connect = script.events[0];
    EXPECT_EQ(connect.time, 0);
    EXPECT_EQ(connect.channel, 0);
    EXPECT_EQ(connect.op, ScriptOp::Connect);
    EXPECT_EQ(connect.value, WPAD_DEV_FREESTYLE);
    EXPECT_EQ(connect.line, 2);
    EXPECT_EQ(script.events[1].time, OSMillisecondsToTicks(1500));
    EXPECT_EQ(script.events[1].value, WPAD_BUTTON_A | WPAD_BUTTON_B);
    EXPECT_EQ(script.events[1].line, 4);
    EXPECT_EQ(script.events[2].time, OSMillisecondsToTicks(1520)) << "+ counts from the line before";
    EXPECT_EQ(script.events[2].op, ScriptOp::Release);
    EXPECT_EQ(script.events[3].time, 93 * kFrameTicks);
    EXPECT_EQ(script.events[3].time, OSMillisecondsToTicks(1550));
    EXPECT_EQ(script.events[3].channel, 3);
    EXPECT_EQ(script.events[3].numbers, (std::vector<float>{10, 20.5f, 0, 1.25f}));
    EXPECT_EQ(script.events[4].channel, kGameCubeChannel0 + 1);
    EXPECT_EQ(script.events[4].value, uint32_t(PAD_BUTTON_START | PAD_TRIGGER_Z));
    EXPECT_EQ(script.events[5].numbers.size(), 6u);
    EXPECT_EQ(script.events[6].numbers, (std::vector<float>{0.25f, -0.5f, 2}));
    EXPECT_EQ(script.events[7].op, ScriptOp::PointerOff);
    EXPECT_EQ(int8_t(script.events[8].value), WPAD_ERR_BUSY);
    EXPECT_EQ(script.events[9].numbers, (std::vector<float>{-128, 127}));
}

TEST(ControllerScript, MalformedLinesGiveTheirNumberAndReason) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0ms 0 connect remote\n1s 0", "line 2: a line is TIME CHANNEL COMMAND"},
        {"10 0 press a", "line 1: bad time '10'"},
        {"-5ms 0 press a", "line 1: bad time '-5ms'"},
        {"1.5q 0 press a", "line 1: bad time"},
        {"2s 0 press a\n1s 0 release a", "line 2: time goes backwards"},
        {"0ms 4 press a", "line 1: bad channel '4'"},
        {"0ms gc press a", "line 1: bad channel 'gc'"},
        {"0ms 0 jump", "line 1: unknown command 'jump' for a Remote channel"},
        {"0ms gc0 pointer 0 0", "line 1: unknown command 'pointer' for a GameCube port"},
        {"0ms 0 connect wheel", "line 1: unknown device 'wheel'"},
        {"0ms 0 connect", "line 1: 'connect' takes one device"},
        {"0ms 0 press q", "line 1: unknown button 'q'"},
        {"0ms gc0 press home", "line 1: unknown button 'home'"},
        {"0ms 0 press", "line 1: 'press' needs at least one button"},
        {"0ms 0 acc 1 2", "line 1: 'acc' takes x y z"},
        {"0ms 0 acc 1 2 x", "line 1: 'x' is not a number"},
        {"0ms 0 acc 1 2 nan", "line 1: 'nan' is not a number"},
        {"0ms 0 acc 0 0 11", "line 1: acceleration '11' is outside"},
        {"0ms 0 stick 0 1.5", "line 1: '1.5' is outside -1 to 1"},
        {"0ms 0 board 1 2 3", "line 1: 'board' takes 4 numbers"},
        {"0ms 0 board 1 2 3 -1", "line 1: '-1' is outside 0 to 300"},
        {"0ms 0 battery 5", "line 1: '5' is not a whole number from 0 to 4"},
        {"0ms 0 temperature 1.5", "line 1: '1.5' is not a whole number"},
        {"0ms 0 pointer 0 0 0", "line 1: pointer distance must be above 0"},
        {"0ms 0 disconnect now", "line 1: 'disconnect' takes nothing after it"},
        {"0ms 0 error broken", "line 1: unknown error 'broken'"},
        {"0ms gc0 stick 1.5 0", "line 1: '1.5' is not a whole number"},
        {"0ms gc0 triggers 0 256", "line 1: '256' is outside 0 to 255"},
    };
    for (const Case& c : cases) {
        ControllerScript script;
        std::string error;
        EXPECT_FALSE(ParseControllerScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_TRUE(script.events.empty());
    }
}

TEST(ControllerScript, FilesReportTheirPath) {
    ControllerScript script;
    std::string error;
    auto good = corvalo::test::WriteDiscFile("scripts/good.txt", "0ms 0 connect remote\r\n10ms 0 press home\r\n");
    EXPECT_TRUE(LoadControllerScript(good.string(), &script, &error)) << error;
    EXPECT_EQ(script.events.size(), 2u);
    auto bad = corvalo::test::WriteDiscFile("scripts/bad.txt", "0ms 0 connect remote\n\n5ms 0 wave\n");
    EXPECT_FALSE(LoadControllerScript(bad.string(), &script, &error));
    EXPECT_EQ(error, bad.string() + ":3: unknown command 'wave' for a Remote channel");
    EXPECT_FALSE(LoadControllerScript((corvalo::test::DiscPath() / "missing.txt").string(), &script, &error));
    EXPECT_NE(error.find("cannot read the controller script"), std::string::npos);
}

}  // namespace
