// Rides of the demo level heard with their audio trace: the wheels' clicks where the trace shows
// a wheel's material change (the click's own band, 14-15.5 kHz), the pre-landing whoosh (7-9 kHz)
// from the take-off to the landing, and the wind (noise of 80-250 Hz) made from the flapping's speed on.
// The player's profile has the music at 0. The trace's sample clock and what played differ by the
// module runtime's tick and the output's alarms (tens of milliseconds): the checks keep margins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::BandPower;

constexpr uint32_t kRate = 32000;
constexpr uint32_t kMs = kRate / 1000;

// One sound frame of the trace, with the values it carries on (a field is written when it changes).
struct TraceFrame {
    double sample = 0.0;
    int32_t material[4] = {83, 83, 83, 83};
    bool inAir = false;
    int32_t wheelsDown = 0;
    double boardSpeed = 0.0, playerSpeed = 0.0;
    std::string line;
    int Count(const std::string& token) const {
        int n = 0;
        for (size_t at = line.find(token); at != std::string::npos; at = line.find(token, at + 1)) ++n;
        return n;
    }
};

// A run of a ride script with its audio dumped and traced.
struct HeardRide {
    std::vector<TraceFrame> frames;
    std::vector<float> mono;         // left plus right
    std::vector<float> interleaved;  // as played, full scale 1
};

double Number(const std::string& line, const std::string& key, double otherwise) {
    const size_t at = line.find(key);
    return at == std::string::npos ? otherwise : std::strtod(line.c_str() + at + key.size(), nullptr);
}

HeardRide RideHeard(const std::string& name, const char* ride, int frames) {
    HeardRide out;
    const fs::path dir = corvalo::test::DiscPath() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", corvalo::test::kMutedMusicProfile);
    const fs::path wav = dir / "ride.wav", trace = dir / "ride.trace";
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --profile 0 --frames " +
                                             std::to_string(frames) + " --input " + CORVALO_RIDES + "/" + ride + " --dump-audio " +
                                             wav.string() + " --trace-audio " + trace.string() + " >/dev/null 2>" +
                                             (dir / "err.txt").string(),
                                         dir / "err.txt"));
    std::ifstream in(trace);
    TraceFrame f;
    for (std::string line; std::getline(in, line);) {
        f.line = line;
        f.sample = Number(line, "sample ", f.sample);
        for (int w = 0; w < 4; ++w) f.material[w] = int32_t(Number(line, " wheelMaterial" + std::to_string(w) + "=", f.material[w]));
        const size_t flags = line.find(" flags148=");
        if (flags != std::string::npos) f.inAir = (std::strtoul(line.c_str() + flags + 10, nullptr, 16) & 0x80000000u) != 0;
        f.wheelsDown = int32_t(Number(line, " numWheelsOnGround=", f.wheelsDown));
        f.boardSpeed = Number(line, " boardSpeed=", f.boardSpeed);
        f.playerSpeed = Number(line, " playerSpeed=", f.playerSpeed);
        out.frames.push_back(f);
    }
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    EXPECT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    EXPECT_EQ(played.sampleRate, kRate);
    out.mono = corvalo::test::MonoOfStereo(played.interleaved);
    out.interleaved = std::move(played.interleaved);
    return out;
}

// The band's level (dB) in a Hann window: a strong tone nearby (the level's 110 Hz hum) does not
// spill into a low band through the window's edges.
double WindowedBand(const std::vector<float>& x, size_t from, size_t n, double lo, double hi) {
    std::vector<float> w(n, 0.0f);
    for (size_t i = 0; i < n && from + i < x.size(); ++i)
        w[i] = float(x[from + i] * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n))));
    double sum = 0.0;
    for (double hz = lo; hz <= hi; hz += 5.0) sum += corvalo::test::Goertzel(w, 0, n, kRate, hz);
    return 10.0 * std::log10(sum / double(n) + 1e-30);
}

// The wheels whose material changed on frame i from the last real material each rolled on (a wheel
// on no material keeps its last), counted only once it touched one since the last flight.
int ExpectedClicks(const TraceFrame& f, int32_t (&last)[4]) {
    int clicks = 0;
    for (int w = 0; w < 4; ++w) {
        if (f.inAir) {
            last[w] = 83;
            continue;
        }
        const int32_t now = f.material[w];
        if (now >= 83 || now < 0) continue;
        if (last[w] != 83 && last[w] != now) ++clicks;
        last[w] = now;
    }
    return clicks;
}

// The seams a ride makes against its trace, and in its audio: within 90 ms after each frame whose
// wheels changed material the click band's loudest 5 ms stand 12 dB above the band's median over
// the 300 ms before (the windows near earlier clicks left out). Returns the number of such frames.
int CheckSeams(const HeardRide& ride) {
    int32_t last[4] = {83, 83, 83, 83};
    std::vector<double> clicksAt;
    for (size_t i = 0; i < ride.frames.size(); ++i) {
        const int expected = ExpectedClicks(ride.frames[i], last);
        EXPECT_EQ(ride.frames[i].Count("+Class_Seams"), expected) << ride.frames[i].line;
        if (expected) clicksAt.push_back(ride.frames[i].sample);
    }
    const size_t window = 5 * kMs;
    const auto band = [&](size_t at) { return BandPower(ride.mono, at, window, kRate, 14000, 15500); };
    for (double at : clicksAt) {
        std::vector<double> before;
        for (size_t s = size_t(at) - 300 * kMs; s + window <= size_t(at) - 10 * kMs; s += window) {
            const bool nearClick = std::any_of(clicksAt.begin(), clicksAt.end(), [&](double c) { return s + window > c && s < c + 100 * kMs; });
            if (!nearClick) before.push_back(band(s));
        }
        if (before.size() < 10) continue;  // too close after other clicks to tell them apart
        std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
        const double median = before[before.size() / 2];
        double peak = -1e9;
        for (size_t s = size_t(at); s + window <= size_t(at) + 90 * kMs; s += window) peak = std::max(peak, band(s));
        EXPECT_GE(peak - median, 12.0) << "a click after sample " << at << ": " << peak << " dB, before " << median << " dB";
        std::printf("click after sample %.0f: %.1f dB over %.1f\n", at, peak, median);
    }
    return int(clicksAt.size());
}

}  // namespace

// Straight up the kicker and back down: the front pair clicks onto it and the back pair after it,
// and again each wheel rolling backwards onto the floor.
TEST(CorvaloBodySounds, EachWheelClicksWhereTheTraceShowsItsMaterialChanging) {
    const HeardRide ride = RideHeard("body-kicker", "kicker.txt", 1500);
    ASSERT_FALSE(ride.frames.empty());
    bool onKicker = false;
    for (const TraceFrame& f : ride.frames) onKicker = onKicker || f.material[0] == 1;
    ASSERT_TRUE(onKicker) << "the ride reaches the kicker (material 1)";
    EXPECT_GE(CheckSeams(ride), 4) << "onto the kicker and back off it, each pair";
}

// Push, carve and ollie: the whoosh sounds from the take-off frame to the landing frame only;
// the wind is made when the skater's speed reaches a tenth of Flap_Max_Speed and heard in the
// flight (the demo bank scales it by that speed, so it goes on in the air while the rolling is
// silenced); no material changes, so no seam.
TEST(CorvaloBodySounds, TheWhooshFillsTheFlightAndTheWindComesWithSpeed) {
    const HeardRide ride = RideHeard("body-ollie", "push_ollie.txt", 1800);
    ASSERT_FALSE(ride.frames.empty());
    EXPECT_EQ(CheckSeams(ride), 0);
    double takeOff = -1.0, landing = -1.0, firstPush = -1.0;
    for (const TraceFrame& f : ride.frames) {
        if (firstPush < 0.0 && f.boardSpeed >= 0.1) firstPush = f.sample;
        if (takeOff < 0.0 && f.boardSpeed > 0.1 && f.inAir) {
            takeOff = f.sample;
            EXPECT_EQ(f.Count("+Class_Pre_landing"), 1) << "the take-off frame makes the whoosh: " << f.line;
        } else if (takeOff >= 0.0 && landing < 0.0 && !f.inAir) {
            landing = f.sample;
            EXPECT_EQ(f.Count("-Class_Pre_landing"), 1) << "the landing frame ends it: " << f.line;
        } else {
            EXPECT_EQ(f.Count("Class_Pre_landing"), 0) << f.line;
        }
        // The flapping follows the skater's speed against Flap_Max_Speed (10 m/s): made from 1 m/s on.
        if (f.Count("+c_cloth_flapping")) {
            EXPECT_GE(f.playerSpeed, 0.9999) << f.line;
        }
        if (f.Count("-c_cloth_flapping")) {
            EXPECT_LT(f.playerSpeed, 1.0001) << f.line;
        }
    }
    ASSERT_GT(firstPush, 0.0);
    ASSERT_GT(takeOff, firstPush) << "the ollie leaves the ground";
    ASSERT_GT(landing, takeOff + 0.3 * kRate) << "and lands after a flight";

    const size_t ms60 = 60 * kMs, window = 200 * kMs;
    const auto whoosh = [&](double from, double n) { return BandPower(ride.mono, size_t(from), size_t(n), kRate, 7000, 9000); };
    const double before = whoosh(takeOff - ms60 - window, window);
    const double during = whoosh(takeOff + ms60, landing - takeOff - ms60);
    const double after = whoosh(landing + ms60, window);
    EXPECT_GE(during - before, 10.0) << "during " << during << " dB, before " << before << " dB";
    EXPECT_GE(during - after, 10.0) << "during " << during << " dB, after " << after << " dB";

    // The wind in the flight, where the rolling is silenced, against the skater at rest before the
    // first push (no flapping): the wind's loudest part, below the level's 110 Hz hum.
    const auto wind = [&](double from, double n) { return WindowedBand(ride.mono, size_t(from), size_t(n), 70, 100); };
    const double flight = landing - takeOff - 2 * ms60;
    const double rest = wind(firstPush - 20 * kMs - flight, flight), air = wind(takeOff + ms60, flight);
    EXPECT_GE(air - rest, 6.0) << "in the flight " << air << " dB, at rest " << rest << " dB";
}

// The grind ride and its bail on the kicker: its seams (the back wheel that comes down on the rail
// a frame after the front one clicks, the wheels onto the kicker and off it in the bail) against
// the trace, the whoosh of each flight made and ended with it, and the body's slide in the bail,
// made only above Slide_Start_Speed (100 of 10 m/s).
TEST(CorvaloBodySounds, TheGrindRidesSeamsWhooshesAndBodySlideFollowItsTrace) {
    const HeardRide ride = RideHeard("body-grind", "grind_bail.txt", 2300);
    ASSERT_FALSE(ride.frames.empty());
    CheckSeams(ride);
    bool wasInAir = false;
    int flights = 0, slides = 0;
    for (const TraceFrame& f : ride.frames) {
        if (f.Count("+c_body_slide")) {
            EXPECT_GT(f.playerSpeed, 1.0) << f.line;
        }
        slides += f.Count("+c_body_slide");
        if (f.inAir != wasInAir && f.boardSpeed > 0.1) {
            EXPECT_EQ(f.Count(f.inAir ? "+Class_Pre_landing" : "-Class_Pre_landing"), 1) << f.line;
            flights += f.inAir;
        }
        wasInAir = f.inAir;
    }
    EXPECT_GE(flights, 1) << "the ollie onto the rail";
    EXPECT_GE(slides, 1) << "the body slides in the bail";

    // The body's impacts in the bail: each `body:PART=LEVEL` word with its collision sounds in the
    // same frame, no part again within its cool-down (10 frames), and the first one's thud
    // (40-90 Hz) 20 dB above the 200 ms before the bail's first body sound.
    int lastHit[8] = {-100, -100, -100, -100, -100, -100, -100, -100};
    double firstHit = -1.0;
    int hits = 0;
    for (size_t i = 0; i < ride.frames.size(); ++i) {
        const TraceFrame& f = ride.frames[i];
        for (size_t at = f.line.find(" body:"); at != std::string::npos; at = f.line.find(" body:", at + 1)) {
            const int part = std::atoi(f.line.c_str() + at + 6);
            const int level = std::atoi(f.line.c_str() + f.line.find('=', at) + 1);
            ASSERT_GE(part, 0);
            ASSERT_LT(part, 6) << "the feet make no impact sound";
            EXPECT_GT(level, 0);
            EXPECT_LE(level, 1000);
            EXPECT_GE(int(i) - lastHit[part], 10) << "part " << part << " again within its cool-down: " << f.line;
            EXPECT_GE(f.Count("+Class_Collision"), 1) << f.line;
            lastHit[part] = int(i);
            if (firstHit < 0.0) firstHit = f.sample;
            ++hits;
        }
    }
    ASSERT_GE(hits, 1) << "the bail's body impacts";
    // Before the bail: the body may slide a few frames before it first strikes, and that slide is
    // the bail's own sound, so the quiet to beat ends where the bail's first body sound starts.
    double bailStart = firstHit;
    for (const TraceFrame& f : ride.frames)
        if (f.Count("+c_body_slide") && f.sample < bailStart && f.sample > firstHit - 1000.0 * kMs) bailStart = f.sample;
    const size_t window = 200 * kMs;
    const double before = WindowedBand(ride.mono, size_t(bailStart) - window - 20 * kMs, window, 40, 90);
    const double thud = WindowedBand(ride.mono, size_t(firstHit), window, 40, 90);
    std::printf("the first body impact at sample %.0f: 40-90 Hz %.1f dB, before %.1f dB\n", firstHit, thud, before);
    EXPECT_GE(thud - before, 20.0) << "the thud " << thud << " dB, before " << before << " dB";

    // The bail's strikes come close together, each with its cloth and bone: however they add up,
    // nothing reaches full scale.
    float peak = 0.0f;
    size_t full = 0, peakAt = 0;
    for (size_t i = 0; i < ride.interleaved.size(); ++i) {
        const float v = std::fabs(ride.interleaved[i]);
        if (v > peak) peak = v, peakAt = i / 2;
        full += v >= 32767.0f / 32768.0f;
    }
    std::printf("the ride's peak: %.1f dB at sample %zu\n", 20.0 * std::log10(peak + 1e-30), peakAt);
    EXPECT_EQ(full, 0u) << "samples at full scale; the peak at sample " << peakAt;
}

// No bail, no body impact: the kicker and the push and ollie ride make no `body:` word.
TEST(CorvaloBodySounds, RidesWithoutABailMakeNoBodyImpact) {
    for (const char* ride : {"kicker.txt", "push_ollie.txt"}) {
        SCOPED_TRACE(ride);
        const HeardRide heard = RideHeard(std::string("body-none-") + ride, ride, 1500);
        ASSERT_FALSE(heard.frames.empty());
        for (const TraceFrame& f : heard.frames) EXPECT_EQ(f.Count(" body:"), 0) << f.line;
    }
}
