// The rides on the demo disc rumble: the game's motor commands, as --trace-input writes them,
// hold the Remote's motor on from a landing and through a grind, against the ride's own skater
// trace (so a ride that is retimed moves its check with it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::Lines;

constexpr int kFirstStepFrame = 420;  // the game's step s runs in frame 420 + s
constexpr int kGrindState = 401;

struct Ride {
    std::map<int, bool> motor;  // channel 0's motor from each frame a line changed it
    struct Step {
        int step, state, wheels;
    };
    std::vector<Step> steps;

    // Channel 0's motor as of the end of `frame`.
    bool MotorOn(int frame) const {
        auto at = motor.upper_bound(frame);
        return at != motor.begin() && std::prev(at)->second;
    }
    // The first frame from `from` to `to` whose line turned the motor on and held it `hold` frames.
    int HeldOnFrom(int from, int to, int hold) const {
        for (auto [frame, on] : motor) {
            if (frame < from || frame > to || !on) continue;
            bool held = true;
            for (int f = frame; f < frame + hold && held; ++f) held = MotorOn(f);
            if (held) return frame;
        }
        return -1;
    }
};

Ride RunRide(const std::string& name, int frames) {
    const fs::path dir = corvalo::test::DiscPath() / ("rumble-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "input.txt", skater = dir / "skater.txt", err = dir / "err.txt";
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --input " +
                                             CORVALO_RIDES + "/" + name + " --frames " + std::to_string(frames) +
                                             " --trace-input " + input.string() + " --trace-skater " + skater.string() +
                                             " >/dev/null 2>" + err.string(),
                                         err));
    Ride ride;
    for (const std::string& line : Lines(corvalo::test::ReadHostFile(input))) {
        std::istringstream words(line);
        std::string frameWord, motorWord, state;
        int frame = 0, channel = -1;
        if (!(words >> frameWord >> frame >> motorWord) || motorWord != "motor") continue;
        EXPECT_TRUE(words >> channel >> state) << line;
        EXPECT_TRUE(state == "on" || state == "off") << line;
        EXPECT_EQ(channel, 0) << "only player 0's Remote rumbles: " << line;
        if (channel == 0) ride.motor[frame] = state == "on";
    }
    for (const std::string& line : Lines(corvalo::test::ReadHostFile(skater))) {
        std::istringstream words(line);
        std::string w[13];
        for (std::string& word : w) words >> word;
        Ride::Step s{std::atoi(w[1].c_str()), std::atoi(w[5].c_str()), 0};
        words >> s.wheels;
        ride.steps.push_back(s);
    }
    return ride;
}

TEST(CorvaloRumble, ALandingTurnsTheMotorOnAndRollingOnlyPulsesIt) {
    const Ride ride = RunRide("push_ollie.txt", 1000);
    ASSERT_FALSE(ride.steps.empty());
    // The landing: the first step with a wheel down after the ollie's air (20 steps or more).
    int landing = -1, air = 0;
    for (const Ride::Step& s : ride.steps) {
        if (s.wheels == 0) {
            ++air;
            continue;
        }
        if (air >= 20) {
            landing = s.step;
            break;
        }
        air = 0;
    }
    ASSERT_GT(landing, 0) << "no ollie's landing in the skater trace";
    const int frame = kFirstStepFrame + landing;
    EXPECT_GE(ride.HeldOnFrom(frame - 1, frame + 5, 10), 0) << "the motor held on within 5 frames of the landing (frame "
                                                               << frame << ")";
    // Rolling before the ollie pulses the motor, never holding it.
    int pulses = 0;
    for (int f = 650; f < 850; ++f) pulses += ride.motor.count(f) && ride.motor.at(f);
    EXPECT_GT(pulses, 10) << "the ride rumbles while it rolls";
    EXPECT_EQ(ride.HeldOnFrom(650, 850, 3), -1) << "a light rumble while rolling";
}

TEST(CorvaloRumble, TheMotorIsOnThroughAGrind) {
    const Ride ride = RunRide("grind_bail.txt", 1700);
    int first = -1, last = -1;
    for (const Ride::Step& s : ride.steps) {
        if (s.state != kGrindState) {
            if (first >= 0) break;
            continue;
        }
        if (first < 0) first = s.step;
        last = s.step;
    }
    ASSERT_GT(first, 0) << "no grind in the skater trace";
    ASSERT_GT(last - first, 30) << "a grind of half a second or more";
    // The grind's rumble follows the filtered physics state, which takes a few steps to say grind.
    for (int f = kFirstStepFrame + first + 5; f <= kFirstStepFrame + last; ++f)
        EXPECT_TRUE(ride.MotorOn(f)) << "frame " << f << " of the grind from frame " << kFirstStepFrame + first;
}

}  // namespace
