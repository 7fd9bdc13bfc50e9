// The demo level's emitters heard in a started game: the ride of push_ollie.txt starts inside the
// spawn's emitter sphere and pushes out of it. The audio trace gives the camera listener of each
// sound frame with its output sample; the audio dump gives what was heard there. The sphere's
// 11 kHz tone is loudest where the listener is nearest the centre, falls as it leaves and is
// silent outside; the kicker's ambience zone plays its 5.5 kHz local sound, by the zone's
// proximity; the level's ambience bed hums at 110 Hz throughout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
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
    double sample;    // the output sample the sound frame starts at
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
        heard.push_back({sample, std::sqrt(x * x + (y - 1) * (y - 1) + (z + 10) * (z + 10)), Amplitude(left, size_t(sample), played.sampleRate, 11000.0),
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

    // The bed from its fade-in on: where game play's first record falls on the bed's first rise
    // depends on when the front end's files finished loading, which a busy host moves by a frame.
    double zone = 0, bed = 1;
    const double bedFrom = heard.front().sample + 0.25 * played.sampleRate;
    for (const Heard& h : heard) {
        zone = std::max(zone, h.zone);
        if (h.sample >= bedFrom) bed = std::min(bed, h.bed);
    }
    EXPECT_GT(zone, 0.015) << "the kicker's zone is heard";
    EXPECT_GT(bed, 0.02) << "the bed hums throughout game play";
}

// One sound frame of the trace: its output sample, the game camera's listener, the listener the
// emitters used when it differs, the skater, and the emitter states attached or detached.
struct Traced {
    size_t sample = 0;
    double listener[3] = {}, emitters[3] = {}, skater[3] = {};
    bool ownListener = false, hasSkater = false;
    std::string line;
};

bool ReadVector(const std::string& line, const char* word, double out[3]) {
    const size_t at = line.find(word);
    return at != std::string::npos && std::sscanf(line.c_str() + at + std::strlen(word), "(%lf %lf %lf)", &out[0], &out[1], &out[2]) == 3;
}

double FromSphereCentre(const double p[3]) { return std::sqrt(p[0] * p[0] + (p[1] - 1) * (p[1] - 1) + (p[2] + 10) * (p[2] + 10)); }

// The debug camera takes over as the emitters' listener: home + one at frame 600 turns it on at the
// origin (inside the spawn's 12 m sphere), Z with the stick flies it some 20 m along +x while the
// skater stands at the spawn, and one twice more (orbit, then off) hands the listener back to the
// game camera. The profile has heard the level's first call, so no phone rings over the presses.
// The run also reads the world box the emitters, trigger volumes and activities were given.
TEST(CorvaloEmitters, TheDebugCameraListensForTheEmittersAndLeavesTheSphereWhileTheSkaterStaysInIt) {
    const fs::path dir = corvalo::test::DiscPath() / "emitter-debug-listener";
    fs::remove_all(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", "profiles\nslot 0 name \"CAM\" fresh call 0 1\n");
    if (HasFatalFailure()) return;
    const fs::path wav = dir / "ride.wav", trace = dir / "ride.trace", log = dir / "ride.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --profile 0 --input " + CORVALO_RIDES +
                                             "/debug_listener.txt --frames 1600 --dump-audio " + wav.string() + " --trace-audio " +
                                             trace.string() + " --log " + log.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const std::string text = corvalo::test::ReadHostFile(log);
    size_t from = 0;
    for (const char* step : {"Camera: debug camera mode 1", "Camera: debug camera mode 2", "Camera: debug camera mode 0"}) {
        from = text.find(step, from);
        ASSERT_NE(from, std::string::npos) << "missing, or out of order: " << step << "\n" << text;
    }
    EXPECT_EQ(text.find("G11_Cellmo\" opens"), std::string::npos) << "the phone stays shut";

    // The box the emitters, the trigger volumes and the activities were given is the loaded
    // world's: the demo level's 60 m ground, 2 m up.
    for (const char* line : {"AudioSystem: emitters in game play: ", "cTriggerVolumeManager: world box", "cActivityManager: world box"}) {
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << text;
        double lo[3], hi[3];
        ASSERT_EQ(std::sscanf(text.c_str() + text.find("world box ", at), "world box (%lf %lf %lf)-(%lf %lf %lf)", &lo[0], &lo[1], &lo[2],
                              &hi[0], &hi[1], &hi[2]),
                  6)
            << line;
        for (int axis : {0, 2}) {
            EXPECT_NEAR(lo[axis], -30.0, 0.5) << line << " axis " << axis;
            EXPECT_NEAR(hi[axis], 30.0, 0.5) << line << " axis " << axis;
        }
        EXPECT_NEAR(lo[1], 0.0, 0.1) << line;
        EXPECT_NEAR(hi[1], 2.0, 0.1) << line;
    }

    std::vector<Traced> frames;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        Traced t;
        if (std::sscanf(line.c_str(), "frame %*u sample %zu", &t.sample) != 1 || !ReadVector(line, "listener=", t.listener)) continue;
        t.ownListener = ReadVector(line, "emitters=", t.emitters);
        t.hasSkater = ReadVector(line, "skaterPos=", t.skater);
        t.line = line;
        frames.push_back(t);
    }
    // The three stretches: before the debug camera, while it flies (mode 1 and 2), after it.
    size_t on = frames.size(), off = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].ownListener && on == frames.size()) on = i;
        if (on < i && !frames[i].ownListener && off == frames.size()) off = i;
    }
    ASSERT_LT(on, frames.size()) << "an emitters= word: the debug camera as listener";
    ASSERT_LT(off, frames.size()) << "the listener handed back";
    for (size_t i = off; i < frames.size(); ++i) EXPECT_FALSE(frames[i].ownListener) << frames[i].line;
    double farthest = 0.0, lastSkater = 0.0;
    size_t detached = 0, outside = 0;
    for (size_t i = on; i < off; ++i) {
        const Traced& t = frames[i];
        if (t.hasSkater) lastSkater = FromSphereCentre(t.skater);
        EXPECT_LT(lastSkater, 12.0) << "the skater stays in the sphere: " << t.line;
        farthest = std::max(farthest, t.emitters[0]);
        if (FromSphereCentre(t.emitters) > 12.0 && !outside) outside = i;
        if (t.line.find(" detach=6/0") != std::string::npos && !detached) detached = i;
    }
    EXPECT_NEAR(frames[on].emitters[0], 0.0, 1e-3) << "the debug camera starts at the origin";
    EXPECT_GT(farthest, 20.0) << "flown 20 m along x";
    ASSERT_GT(outside, 0u) << "the debug camera leaves the sphere";
    ASSERT_GE(detached, outside) << "the sphere's emitter state is let go once its listener is out";
    EXPECT_NE(frames[detached].line.find("-c_emitter"), std::string::npos) << frames[detached].line;
    bool back = false;
    for (size_t i = detached + 1; i < frames.size(); ++i) back = back || frames[i].line.find(" attach=6/0") != std::string::npos;
    EXPECT_TRUE(back) << "attached again once the listener is back in the sphere";

    // What was heard: the 11 kHz tone in quarter seconds. In the sphere before, none from 0.3 s
    // after the state went until the camera was back near the skater, as loud as before once the
    // game camera listens again.
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    const std::vector<float> mono = corvalo::test::MonoOfStereo(played.interleaved);
    const size_t quarter = played.sampleRate / 4, settle = size_t(0.3 * played.sampleRate);
    const auto tone = [&](size_t at) { return corvalo::test::ToneLevel(mono, at, quarter, played.sampleRate, 11000.0); };
    size_t returned = off;
    while (returned > detached && frames[returned - 1].emitters[0] < 1.0) --returned;  // the orbit's frames, near the skater
    ASSERT_LT(frames[off].sample + settle + 4 * quarter, mono.size()) << "the run goes on after the hand-back";
    const double before = tone(frames[on].sample - quarter - settle);
    EXPECT_GT(before, -35.0) << "the tone in the sphere before the debug camera";
    for (size_t at = frames[detached].sample + settle; at + quarter <= frames[returned].sample; at += quarter)
        EXPECT_LT(tone(at), before - 50.0) << "the tone with the listener out of the sphere, at " << double(at) / played.sampleRate << " s";
    for (size_t k = 0; k < 4; ++k) {
        const size_t at = frames[off].sample + settle + k * quarter;
        EXPECT_NEAR(tone(at), before, 3.0) << "the tone back at " << double(at) / played.sampleRate << " s";
    }
}

// The kicker's ride crosses its ambience zone: in game play each `reverb=` word gives the gains into
// the two reverbs from the level's global in-volume (0.3) and the zone's (0.5), cross-faded by the
// zone's influence i: 0.3 (1 - i) and 0.5 i, the influence rising well into the zone.
TEST(CorvaloEmitters, TheKickersZoneCrossFadesTheInputFromTheGlobalReverbToTheLocalOne) {
    const fs::path dir = corvalo::test::DiscPath() / "emitter-kicker-reverb";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path trace = dir / "ride.trace";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --input " + CORVALO_RIDES +
                                             "/kicker.txt --frames 1500 --trace-audio " + trace.string() + " >/dev/null 2>" +
                                             (dir / "err.txt").string(),
                                         dir / "err.txt"));
    std::ifstream lines(trace);
    bool inGame = false;
    int words = 0;
    double most = 0.0;
    for (std::string line; std::getline(lines, line);) {
        inGame = inGame || line.find(" skater:") != std::string::npos;
        const size_t at = line.find(" reverb=");
        double global = 0, local = 0, influence = 0;
        if (!inGame || at == std::string::npos || std::sscanf(line.c_str() + at, " reverb=%lf,%lf,%lf", &global, &local, &influence) != 3) continue;
        ++words;
        EXPECT_NEAR(global, 0.3 * (1.0 - influence), 0.0015) << line;
        EXPECT_NEAR(local, 0.5 * influence, 0.0015) << line;
        most = std::max(most, influence);
    }
    EXPECT_GT(words, 20) << "the influence changes as the ride crosses the zone";
    EXPECT_GT(most, 0.3) << "well into the zone";
}

}  // namespace
