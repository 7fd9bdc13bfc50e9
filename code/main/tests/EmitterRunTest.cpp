// The demo level's emitters heard in a started game: the ride of push_ollie.txt starts inside the
// spawn's emitter sphere and pushes out of it. The audio trace gives the camera listener of each
// sound frame with its output sample; the audio dump gives what was heard there. The sphere's
// 11 kHz tone is loudest where the listener is nearest the centre, falls as it leaves and is
// silent outside; the kicker's ambience zone plays its 5.5 kHz local sound, by the zone's
// proximity; the level's ambience bed hums at 110 Hz throughout.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;

// The amplitude of `hz` over 0.1 s from `from` (Goertzel), in full scale.
double Amplitude(const std::vector<float>& channel, size_t from, uint32_t rate, double hz) {
    const size_t n = rate / 10;
    return std::sqrt(std::max(0.0, corvalo::test::Goertzel(channel, from, n, rate, hz))) / (n / 2.0);
}

struct Heard {
    double distance;  // from the sphere's centre (0, 1, -10)
    double tone, zone, bed;
};

TEST(CorvaloEmitters, TheSpawnSpheresToneFollowsTheListenerAndTheKickersZonePlaysItsOwn) {
    const fs::path dir = corvalo::test::DiscPath() / "emitter-run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path wav = dir / "ride.wav", trace = dir / "ride.trace", log = dir / "ride.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --input " + CORVALO_RIDES +
                                             "/push_ollie.txt --frames 1800 --dump-audio " + wav.string() + " --trace-audio " +
                                             trace.string() + " --log " + log.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("AudioSystem: emitters in game play: 2 volume(s) from 1 data file(s)"), std::string::npos) << text;
    EXPECT_NE(text.find("SFXObj_Ambience: 2 of 2 ambience banks loaded"), std::string::npos) << text;
    EXPECT_EQ(text.find("not let go"), std::string::npos) << text;

    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    std::vector<float> left;
    for (size_t i = 0; i < played.interleaved.size(); i += played.channels) left.push_back(played.interleaved[i]);

    // Each traced sound frame of game play: the listener and what the next 0.1 s holds.
    std::vector<Heard> heard;
    bool emitterMade = false, zoneMade = false;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        emitterMade = emitterMade || line.find("+c_emitter") != std::string::npos;
        zoneMade = zoneMade || line.find("+Emitter_ambience") != std::string::npos;
        double sample = 0, x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "frame %*u sample %lf listener=(%lf %lf %lf)", &sample, &x, &y, &z) != 4) continue;
        if (line.find("skater:") == std::string::npos && heard.empty()) continue;  // before the ride's first record
        if (size_t(sample) + played.sampleRate / 10 >= left.size()) break;
        heard.push_back({std::sqrt(x * x + (y - 1) * (y - 1) + (z + 10) * (z + 10)), Amplitude(left, size_t(sample), played.sampleRate, 11000.0),
                         Amplitude(left, size_t(sample), played.sampleRate, 5500.0), Amplitude(left, size_t(sample), played.sampleRate, 110.0)});
    }
    EXPECT_TRUE(emitterMade) << "the sphere's sound instance";
    EXPECT_TRUE(zoneMade) << "the zone's local ambience";
    ASSERT_GT(heard.size(), 100u);

    // The tone by distance: loudest near the centre, lower towards the 12 m edge, none outside
    // (a frame or so of margin at the edge: the state goes on the next update).
    double nearest = 1e9, loudestNear = 0, loudestFar = 0, loudestOutside = 0;
    size_t nearestAt = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
        const Heard& h = heard[i];
        if (h.distance < nearest) nearest = h.distance, nearestAt = i;
        if (h.distance < 3.0) loudestNear = std::max(loudestNear, h.tone);
        if (h.distance > 7.0 && h.distance < 10.0) loudestFar = std::max(loudestFar, h.tone);
        if (h.distance > 13.0) loudestOutside = std::max(loudestOutside, h.tone);
    }
    EXPECT_LT(nearest, 3.0) << "the ride starts near the sphere's centre";
    // The emitter's volume scale (0.16) keeps the tone well under the music.
    EXPECT_GT(heard[nearestAt].tone, 0.03) << "the tone where the listener is nearest";
    EXPECT_LT(heard[nearestAt].tone, 0.08) << "and no louder";
    EXPECT_GT(loudestNear, 2.0 * loudestFar) << "louder at the centre than towards the edge";
    EXPECT_GT(loudestFar, 0.0015) << "still heard inside, towards the edge";
    EXPECT_LT(loudestOutside, 0.001) << "silent outside the sphere";

    double zone = 0, bed = 1;
    for (const Heard& h : heard) zone = std::max(zone, h.zone), bed = std::min(bed, h.bed);
    EXPECT_GT(zone, 0.015) << "the kicker's zone is heard";
    EXPECT_GT(bed, 0.02) << "the bed hums throughout game play";
}

}  // namespace
