// Which pads rumble: the game's motor, the window's focus, a pulled pad, the board on channel 3
// and the end of the run, step by step, as the host asks SDL.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/Rumble.h"

namespace {

using namespace platform::desktop;
using Ask = RumbleSlots::Ask;

TEST(Rumble, APadRumblesOnlyWhileItsMotorIsOnAndTheWindowHasTheFocus) {
    RumbleSlots rumble;
    RumbleSlots::Inputs in;
    in.pad = {true, true, false, true};
    struct Step {
        const char* what;
        uint64_t ms;
        void (*change)(RumbleSlots::Inputs&);
        RumbleSlots::Asks asks;
    };
    const Step steps[] = {
        {"nothing on", 0, [](RumbleSlots::Inputs&) {}, {}},
        {"motor 0 on", 10, [](RumbleSlots::Inputs& i) { i.motor[0] = true; }, {Ask::Start}},
        {"still on: asked once", 20, [](RumbleSlots::Inputs&) {}, {}},
        {"asked again before the ask runs out", 10 + RumbleSlots::kRenewMs, [](RumbleSlots::Inputs&) {}, {Ask::Start}},
        {"motor 2 on: no pad there", 2100, [](RumbleSlots::Inputs& i) { i.motor[2] = true; }, {}},
        {"focus lost", 2200, [](RumbleSlots::Inputs& i) { i.focused = false; }, {Ask::Stop}},
        {"motor 1 on without the focus", 2300, [](RumbleSlots::Inputs& i) { i.motor[1] = true; }, {}},
        {"focus back", 2400, [](RumbleSlots::Inputs& i) { i.focused = true; }, {Ask::Start, Ask::Start}},
        {"motor 3 on", 2500, [](RumbleSlots::Inputs& i) { i.motor[3] = true; }, {Ask::None, Ask::None, Ask::None, Ask::Start}},
        {"the board takes channel 3", 2600, [](RumbleSlots::Inputs& i) { i.boardHoldsChannel3 = true; },
         {Ask::None, Ask::None, Ask::None, Ask::Stop}},
        {"motor 0 off", 2700, [](RumbleSlots::Inputs& i) { i.motor[0] = false; }, {Ask::Stop}},
        // A pulse on and off again between two updates: the start is seen, and stopped next time.
        {"motor 0 pulsed between updates", 2710, [](RumbleSlots::Inputs& i) { ++i.starts[0]; }, {Ask::Start}},
        {"after the pulse", 2720, [](RumbleSlots::Inputs&) {}, {Ask::Stop}},
        {"motor 0 on again, one start", 2730,
         [](RumbleSlots::Inputs& i) { i.motor[0] = true, ++i.starts[0]; }, {Ask::Start}},
        {"held on", 2740, [](RumbleSlots::Inputs&) {}, {}},
        {"motor 0 off again", 2750, [](RumbleSlots::Inputs& i) { i.motor[0] = false; }, {Ask::Stop}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(in);
        const RumbleSlots::Asks asks = rumble.Update(s.ms, in);
        for (size_t slot = 0; slot < asks.size(); ++slot) EXPECT_EQ(int(asks[slot]), int(s.asks[slot])) << "slot " << slot;
    }
    // Slot 1 rumbles; pulled, it is stopped once, and a pad plugged into the slot later starts
    // afresh.
    EXPECT_TRUE(rumble.Rumbling(1));
    EXPECT_EQ(rumble.Pulled(1), Ask::Stop);
    EXPECT_EQ(rumble.Pulled(1), Ask::None);
    in.pad[1] = false;
    EXPECT_EQ(int(rumble.Update(2800, in)[1]), int(Ask::None));
    in.pad[1] = true;
    EXPECT_EQ(int(rumble.Update(2900, in)[1]), int(Ask::Start));
    // The run ends: every pad still rumbling is stopped.
    const RumbleSlots::Asks last = rumble.End();
    EXPECT_EQ(int(last[0]), int(Ask::None));
    EXPECT_EQ(int(last[1]), int(Ask::Stop));
    EXPECT_FALSE(rumble.Rumbling(1));
}

}  // namespace
