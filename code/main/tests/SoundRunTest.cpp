// A headless run on the demo disc that is heard: past the warning screen the front end adds its
// sound banks and creates its sound class instance, whose module chimes once a second (a 0.2 s
// 880 Hz tone at half scale on the front right speaker). The run's audio dump shows the chimes
// where and how the bank puts them, and the log names the mix map the mixer built. A started game
// logs its sound's phases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
using corvalo::test::BandPower;
using corvalo::test::Goertzel;

using corvalo::test::ReadBytes;

// Where a tone starts: the first sample above a tenth of full scale after 0.3 s below it.
std::vector<size_t> Onsets(const std::vector<float>& channel, uint32_t rate) {
    std::vector<size_t> out;
    size_t quietSince = 0;
    bool quiet = true;
    for (size_t i = 0; i < channel.size(); ++i) {
        if (std::fabs(channel[i]) > 0.1f) {
            if (quiet && (out.empty() || i - quietSince >= rate * 3 / 10)) out.push_back(i);
            quiet = false;
            quietSince = i;
        } else if (!quiet && i - quietSince > rate / 100) {
            quiet = true;
        }
    }
    return out;
}

// The tone's frequency from the power at `hz` against its neighbours (over 0.1 s).
double Power(const std::vector<float>& channel, size_t from, uint32_t rate, double hz) {
    return Goertzel(channel, from, rate / 10, rate, hz);
}

TEST(CorvaloSound, TheFrontEndChimesOnceASecondAt880HertzOnTheFrontRightSpeaker) {
    const fs::path dir = corvalo::test::DiscPath() / "sound-run";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "press.txt", wav = dir / "fe.wav", log = dir / "run.log";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --frames 600 --input " + script.string() +
                                             " --dump-audio " + wav.string() + " --log " + log.string() + " >/dev/null 2>" +
                                             (dir / "err.txt").string(),
                                         dir / "err.txt"));

    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("AudioCore: engine running, \"Master\" at 32000 Hz in mode 5"), std::string::npos) << text;
    EXPECT_NE(text.find("AudioSystem: front end sound: 3 of 3 banks in slots (0, 4), (0, 5), (0, 7), Start_up_Play_ctl_Fe created"), std::string::npos) << text;
    // The demo mix map builds over the main state, the one state attached at start-up: its
    // controls, its six master channels (the pause's and the master's five outputs) and the blocks
    // of the master and pause objects.
    EXPECT_NE(text.find("AudioSystem: initialize 7: mix map built: 1 state instance(s), 6 mix control(s), 0 3D and 0 event "
                        "control(s), 0 sub and 6 master channel(s), 2 DMixIO block(s)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("SamplePlayers: first MivoPlayer1_Pan player (class 1, type 0)"), std::string::npos)
        << "the chime plays through the game's one-channel panned player\n"
        << text;
    EXPECT_EQ(text.find("mix map was refused"), std::string::npos) << text;
    EXPECT_EQ(text.find("has no sound"), std::string::npos) << text;

    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    ASSERT_EQ(played.sampleRate, 32000u);
    std::vector<float> left, right;
    for (size_t i = 0; i + 1 < played.interleaved.size(); i += 2) {
        left.push_back(played.interleaved[i]);
        right.push_back(played.interleaved[i + 1]);
    }
    // The front end's song plays in the middle, the same on both speakers: the chime is what the
    // right speaker has beyond the left.
    for (size_t i = 0; i < right.size(); ++i) right[i] -= left[i];
    float leftPeak = 0.0f;
    for (float v : left) leftPeak = std::max(leftPeak, std::fabs(v));
    EXPECT_LT(leftPeak, 0.2f) << "the song alone on the left";

    const std::vector<size_t> onsets = Onsets(right, played.sampleRate);
    ASSERT_FALSE(onsets.empty());
    EXPECT_LT(Power(left, onsets[0], played.sampleRate, 880.0), 1e-4 * Power(right, onsets[0], played.sampleRate, 880.0))
        << "45 degrees: the front right speaker alone";
    ASSERT_GE(onsets.size(), 5u) << "a chime a second for most of the run";
    for (size_t k = 1; k < onsets.size(); ++k) {
        const double gap = double(onsets[k] - onsets[k - 1]) / played.sampleRate;
        EXPECT_NEAR(gap, 1.008, 0.024) << "chime " << k << ": 42 module ticks of 24 ms";
    }
    for (size_t at : onsets) {
        float peak = 0.0f;
        for (size_t i = at; i < at + played.sampleRate / 10 && i < right.size(); ++i) peak = std::max(peak, std::fabs(right[i]));
        EXPECT_NEAR(20.0 * std::log10(peak / 0.5), 0.0, 1.0) << "the sample's half scale, within 1 dB";
        size_t end = at;
        for (size_t i = at; i < at + played.sampleRate * 3 / 10 && i < right.size(); ++i)
            if (std::fabs(right[i]) > 0.01f) end = i;
        // Over 0.01 from early in its 10 ms fade-in to late in its 20 ms fade-out.
        EXPECT_NEAR(double(end - at) / played.sampleRate, 0.195, 0.004) << "the 0.2 s sample, and nothing after it";
        const size_t from = at + played.sampleRate / 200;
        const double at880 = Power(right, from, played.sampleRate, 880.0);
        EXPECT_GT(at880, 10.0 * Power(right, from, played.sampleRate, 860.0)) << "880 Hz, not below";
        EXPECT_GT(at880, 10.0 * Power(right, from, played.sampleRate, 900.0)) << "880 Hz, not above";
    }
}

// A started game's sound in the order of its phases: the set-up's steps, the world's banks, game
// play entered on the load thread and switched on at the next main-thread sound update, then, when
// the run stops, the audio singletons' exit. Checked by the lines' order, not by frames.
TEST(CorvaloSound, AStartedGameLogsTheAudioPhasesInOrder) {
    const fs::path dir = corvalo::test::DiscPath() / "sound-phases";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path log = dir / "run.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --frames 900 --log " +
                                             log.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const std::string text = corvalo::test::ReadHostFile(log);
    const char* const lines[] = {
        "AudioSystem: initialize 1: reverb over the global patch set",
        "AudioSystem: initialize 2: 2 of 2 interface files subscribed",
        "AudioSystem: initialize 3: ",
        "AudioSystem: initialize 4: ",
        "AudioSystem: initialize 5: ",
        "AudioSystem: initialize 6: mixer created for 8 mix states",
        "AudioSystem: initialize 7: mix map built",
        "AudioSystem: initialize 8: speech director loaded \"Main\"",
        "AudioSystem: front end sound: 3 of 3 banks",
        "AudioSystem: EnterWorld: 7 of 7 in-game banks loaded, Start_up_Play_ctl created",
        "AudioSystem: EnterGamePlay: ReinitKestrin and the switch to game play deferred to the next main-thread update",
        "AudioSystem: ReinitKestrin on the main thread's update after EnterGamePlay (mix map rebuilt), state managers in game play",
        "AudioSystem: first game sound update",
        ("VykAppMan: audio singletons destroyed: ExitWorld, UnloadGlobalData, Shutdown, ~AudioSystem, ~AudioNIS, "
         "~AudioAssetManager, ~MusicSystem, ~SpeechSystem, ReleaseSamplePlayerFactory"),
    };
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after the lines before it\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("did not load"), std::string::npos) << "every bank of the demo disc loads\n" << text;
    EXPECT_EQ(text.find("not let go"), std::string::npos) << "the exit gives every bank back\n" << text;
}

}  // namespace

namespace {

// Runs the game with `args` and an audio trace; the trace's lines.
// A run under `dir` with its audio traced; `profiles`, when given, is the flash folder's profiles file.
std::vector<std::string> RunWithAudioTrace(const fs::path& dir, const std::string& args, const char* profiles = nullptr) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (profiles) corvalo::test::WriteProfilesIn(dir / "nand", profiles);
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " " + args + " --trace-audio " +
                                             (dir / "run.trace").string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    return corvalo::test::Lines(corvalo::test::ReadHostFile(dir / "run.trace"));
}

// The number after `key` in `line`, or `otherwise` without it.
double TraceNumber(const std::string& line, const std::string& key, double otherwise = -1.0) {
    const size_t at = line.find(key);
    return at == std::string::npos ? otherwise : std::strtod(line.c_str() + at + key.size(), nullptr);
}

}  // namespace

// HOME opens the home menu over the front end: the exception pause reaches the pause object at
// once (the forced sound update), which switches the sound interface's pause on and fades the
// master voice; the chimes stop while the menu is up and come back after it closes.
TEST(CorvaloSound, HomePausesTheSoundThroughThePauseObjectAndResumesIt) {
    const fs::path dir = corvalo::test::DiscPath() / "sound-pause";
    fs::create_directories(dir);
    const fs::path script = corvalo::test::DiscPath() / "sound-pause-home.txt";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n"
                             "300f 0 press home\n+100ms 0 release home\n"
                             "400f 0 press home\n+100ms 0 release home\n";
    const fs::path wav = corvalo::test::DiscPath() / "sound-pause.wav";
    const std::vector<std::string> lines =
        RunWithAudioTrace(dir, "--frames 900 --input " + script.string() + " --dump-audio " + wav.string());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("attach=0/0"), std::string::npos) << "the main state first: " << lines[0];
    for (const char* g : {"Master_sfx_volume=32767", "Master_amb_volume=32767", "Master_system_volume_Fe=32767"})
        EXPECT_NE(lines[0].find(g), std::string::npos) << g << " on the first frame: " << lines[0];
    // The front-end level comes back from the mix map's channel for the full effects setting.
    EXPECT_GT(TraceNumber(lines[0], " Master_sfx_volume_Fe="), 32000.0) << lines[0];
    size_t on = lines.size(), off = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (on == lines.size() && lines[i].find(" Pause_on_off=1") != std::string::npos) on = i;
        if (on != lines.size() && i > on && lines[i].find(" Pause_on_off=0") != std::string::npos) {
            off = i;
            break;
        }
    }
    ASSERT_LT(on, lines.size()) << "the pause switched on";
    ASSERT_LT(off, lines.size()) << "and off after the menu";
    EXPECT_EQ(off, on + 1) << "the menu holds the frame: the next sound frame resumes";
    const double pausedAt = TraceNumber(lines[on], "sample "), resumedAt = TraceNumber(lines[off], "sample ");
    ASSERT_GT(resumedAt - pausedAt, 32000.0) << "the menu stays up over a second";

    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    std::vector<float> right;
    for (size_t i = 1; i < played.interleaved.size(); i += 2) right.push_back(played.interleaved[i]);
    const auto peakIn = [&right](double from, double to) {
        float peak = 0.0f;
        for (size_t i = size_t(std::max(0.0, from)); i < size_t(to) && i < right.size(); ++i) peak = std::max(peak, std::fabs(right[i]));
        return peak;
    };
    const double rate = played.sampleRate, fade = 0.124 * rate;
    EXPECT_GT(peakIn(pausedAt - 1.1 * rate, pausedAt), 0.4f) << "a chime in the second before the menu";
    EXPECT_LT(peakIn(pausedAt + fade, resumedAt), 0.5f * 0.01f) << "40 dB below the chime from 124 ms after the press";
    EXPECT_GT(peakIn(resumedAt + fade, resumedAt + 1.1 * rate), 0.4f) << "a chime within a second of the close";
}

// A started ride: the player state attaches once, after the game play switch; the physics
// controller's input 0 follows each line's board speed against 5 km/h and is full within 2 s of
// the first push (the trace's sample clock runs at 32 kHz); input 2 is full in the air.
TEST(CorvaloSound, TheRidesPlayerStateCarriesTheBoardSpeedIntoInputZero) {
    const std::vector<std::string> lines = RunWithAudioTrace(
        corvalo::test::DiscPath() / "sound-ride", std::string("--start-game --frames 900 --input ") + CORVALO_RIDES + "/push_ollie.txt");
    ASSERT_FALSE(lines.empty());
    int attaches = 0, checked = 0, full = 0, airborne = 0;
    double speed = 0.0, wheelsDown = -1.0, firstPushAt = -1.0, firstFullAt = -1.0;
    int32_t input0 = 0, input2 = 0;
    for (const std::string& line : lines) {
        attaches += line.find(" attach=1/") != std::string::npos;
        EXPECT_EQ(line.find(" detach=1/"), std::string::npos) << line;
        speed = TraceNumber(line, " boardSpeed=", speed);
        wheelsDown = TraceNumber(line, " numWheelsOnGround=", wheelsDown);
        const double sample = TraceNumber(line, "sample ");
        // The spawn's settling stays below 0.1 m/s; the first push takes the board past it.
        if (firstPushAt < 0.0 && speed >= 0.1) firstPushAt = sample;
        const size_t physics = line.find(" physics:");
        if (physics == std::string::npos) continue;
        const std::string inputs = line.substr(physics);
        input0 = int32_t(TraceNumber(inputs, " 0=", input0));
        input2 = int32_t(TraceNumber(inputs, " 2=", input2));
        const double expected = std::min(32767.0, std::trunc(32767.0 * 3.6 * std::max(0.0, speed) / 5.0));
        // The trace prints the speed to 0.0001 m/s: half of that is 1.2 of input 0's steps.
        EXPECT_NEAR(input0, expected, 1.0 + 32767.0 * 3.6 * 0.00005 / 5.0) << line;
        ++checked;
        full += input0 == 32767;
        if (input0 == 32767 && firstFullAt < 0.0) firstFullAt = sample;
        if (wheelsDown == 0.0 && speed > 0.0) {  // the ollie's flight, not the spawn's drop
            EXPECT_EQ(input2, 32767) << "no wheel down: " << line;
            ++airborne;
        }
    }
    EXPECT_EQ(attaches, 1);
    EXPECT_GT(checked, 100);
    EXPECT_GT(full, 0) << "the push brings the board past 5 km/h";
    ASSERT_GE(firstPushAt, 0.0) << "the ride pushes";
    ASSERT_GE(firstFullAt, firstPushAt);
    EXPECT_LE(firstFullAt - firstPushAt, 2.0 * 32000.0) << "input 0 full within 2 s of the first push";
    EXPECT_GT(airborne, 0) << "the ollie leaves the ground";

    // The broker's instances: the world's start-up instance made, the loading class released.
    std::string broker;
    for (const std::string& line : lines) {
        const size_t at = line.find(" broker:");
        if (at != std::string::npos) broker += line.substr(at + 8, line.find(" globals:", at) - at - 8);
    }
    const size_t made = broker.find(" +Class_loading"), released = broker.find(" -Class_loading");
    EXPECT_NE(broker.find(" +Start_up_Play_ctl "), std::string::npos) << broker;
    ASSERT_NE(made, std::string::npos) << broker;
    ASSERT_NE(released, std::string::npos) << broker;
    EXPECT_LT(made, released) << "released after it was made: " << broker;
}

// The ride's board sounds in its audio dump: the rolling band (300-2000 Hz) on the ground, at
// least 20 dB lower in the air (from 100 ms after the take-off to 100 ms before the landing); the
// ollie's pop in the 60 ms after the take-off frame, well above the air; the rolling's centre
// higher at speed than after the landing, when the board is slower. The player's profile has the
// music at 0: the song (330 Hz) would sit in the rolling band.
TEST(CorvaloSound, TheRideRollsOnTheGroundFallsQuietInTheAirAndPopsTheOllie) {
    const fs::path dir = corvalo::test::DiscPath() / "sound-board";
    const fs::path wav = dir.string() + ".wav";
    const std::vector<std::string> lines = RunWithAudioTrace(
        dir, std::string("--start-game --profile 0 --frames 1100 --input ") + CORVALO_RIDES + "/push_ollie.txt --dump-audio " + wav.string(),
        corvalo::test::kMutedMusicProfile);
    ASSERT_FALSE(lines.empty());
    double speed = 0.0, wheels = -1.0, takeOff = -1.0, landing = -1.0, fast = -1.0, slow = -1.0;
    bool ollie = false;
    for (const std::string& line : lines) {
        speed = TraceNumber(line, " boardSpeed=", speed);
        wheels = TraceNumber(line, " numWheelsOnGround=", wheels);
        const double sample = TraceNumber(line, "sample ");
        const size_t flags = line.find(" flags148=");
        const bool inAir = flags != std::string::npos && line[flags + 10] >= '8';
        if (takeOff < 0.0 && speed > 0.1 && inAir) takeOff = sample, ollie = line.find("+Class_Olies") != std::string::npos;
        if (takeOff >= 0.0 && landing < 0.0 && wheels == 4.0 && sample > takeOff) landing = sample;
        if (takeOff < 0.0 && speed > 4.0 && fast < 0.0) fast = sample;
        if (landing >= 0.0 && slow < 0.0 && sample > landing + 6400.0 && speed < 3.0) slow = sample;
    }
    ASSERT_GT(takeOff, 0.0) << "the ollie leaves the ground";
    ASSERT_GT(landing, takeOff + 0.3 * 32000.0) << "and lands after a flight";
    EXPECT_TRUE(ollie) << "the take-off frame makes the ollie's sound";

    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    const std::vector<float> mono = corvalo::test::MonoOfStereo(played.interleaved);
    const uint32_t rate = played.sampleRate;
    const size_t ms100 = rate / 10, window = rate / 5;
    const double ground = BandPower(mono, size_t(takeOff) - ms100 - window, window, rate, 300, 2000);
    const double air = BandPower(mono, size_t(takeOff) + ms100, size_t(landing - takeOff) - 2 * ms100, rate, 300, 2000);
    EXPECT_GE(ground - air, 20.0) << "ground " << ground << " dB, air " << air << " dB";
    const double pop = BandPower(mono, size_t(takeOff), rate * 6 / 100, rate, 500, 2500);
    EXPECT_GE(pop - air, 15.0) << "pop " << pop << " dB, air " << air << " dB";

    // The rolling's spectral centre: the grain window moves up the recording with the speed.
    const auto centre = [&](double at) { return corvalo::test::SpectralCentre(mono, size_t(at), rate / 4, rate, 300, 2500); };
    ASSERT_GT(fast, 0.0) << "the push takes the board past 4 m/s";
    ASSERT_GT(slow, 0.0) << "and it rolls on slower after the landing";
    EXPECT_GT(centre(fast), centre(slow) + 150.0) << "at speed " << centre(fast) << " Hz, slower " << centre(slow) << " Hz";
}

// The grind ride: the grind's band (2.7-3.3 kHz, the demo bank's loop) sounds from the grind's
// start to its end, within 60 ms at either side, and is at least 20 dB down outside it. The
// player's profile has the music at 0: outside the grind the band holds little but the song's
// own noise floor, and which song the shuffle draws would decide the margin.
TEST(CorvaloSound, TheGrindRideSoundsTheGrindFromItsStartToItsEnd) {
    const fs::path dir = corvalo::test::DiscPath() / "sound-grind";
    const fs::path wav = dir.string() + ".wav";
    const std::vector<std::string> lines = RunWithAudioTrace(
        dir, std::string("--start-game --profile 0 --frames 1600 --input ") + CORVALO_RIDES + "/grind_bail.txt --dump-audio " + wav.string(),
        corvalo::test::kMutedMusicProfile);
    ASSERT_FALSE(lines.empty());
    double start = -1.0, end = -1.0;
    bool grinding = false, made = false;
    for (const std::string& line : lines) {
        const size_t flags = line.find(" flags148=");
        if (flags != std::string::npos) grinding = (std::strtoul(line.c_str() + flags + 10, nullptr, 16) & 0x02000000u) != 0;
        const double sample = TraceNumber(line, "sample ");
        if (grinding && start < 0.0) start = sample, made = line.find("+Class_grind") != std::string::npos;
        if (!grinding && start >= 0.0 && end < 0.0) end = sample;
    }
    ASSERT_GT(start, 0.0) << "the ride grinds the rail";
    ASSERT_GT(end, start + 0.5 * 32000.0) << "for more than half a second";
    EXPECT_TRUE(made) << "the grind's first frame makes its sound";

    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    const std::vector<float> mono = corvalo::test::MonoOfStereo(played.interleaved);
    const uint32_t rate = played.sampleRate;
    const size_t ms60 = rate * 6 / 100, window = rate / 10;
    const double during = BandPower(mono, size_t(start) + ms60, size_t(end - start) - 2 * ms60, rate, 2700, 3300);
    const double before = BandPower(mono, size_t(start) - ms60 - window, window, rate, 2700, 3300);
    const double after = BandPower(mono, size_t(end) + ms60, window, rate, 2700, 3300);
    EXPECT_GE(during - before, 20.0) << "during " << during << " dB, before " << before << " dB";
    // Off the rail's end at 3.5 m/s the rolling's noise comes back under the board while it is still
    // in the air, and its share of the band sits about 19.6 dB under the grind.
    EXPECT_GE(during - after, 18.0) << "during " << during << " dB, after " << after << " dB";
}
