// The demo level's mix heard in started games, and the front end's chime. The audio trace gives
// each sound frame's output sample, listener, sound instances, globals and speech; the audio dump
// gives what was heard. Four rides:
// - push_ollie: the spawn's 11 kHz tone, the kicker zone's 5.5 kHz tone and the 110 Hz bed are
//   loops: steady inside the sphere and over the whole ride, no clicks but the seams';
// - pause and pause at speed: the pause menu silences the level's tones, the bed and the board's
//   rolling within 0.2 s of the effects' pause switch, and they come back when it opens;
// - phone: the phone screen pauses the level the same way; the mentor's idle lines keep 15 s
//   apart, and the call's line is heard alone.
// In all four the mix keeps 3 dB of headroom, the song plays at the level it always had, and the
// spawn's tone stays 10 dB under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::HannBandPower;
using corvalo::test::ToneLevel;

// The song's skating partial in game play (left plus right, median of 0.5 s windows), as the demo
// disc has always played it; every composed song has the same level.
constexpr double kSongLevelDb = -9.0;

struct TraceLine {
    size_t sample;
    std::string text;
    bool Has(const std::string& what) const { return text.find(what) != std::string::npos; }
};

struct RideAudio {
    uint32_t rate = 0;
    std::vector<float> left, right, mono;
    std::vector<TraceLine> trace;
    std::string log;
    size_t gamePlay = 0;  // the output sample of the first traced skater record
    size_t Samples(double seconds) const { return size_t(seconds * rate); }
    double Seconds(size_t sample) const { return double(sample) / rate; }
};

// The game on `args` with its audio dumped and traced, under a folder of its own.
void RunGame(const std::string& name, const std::string& args, RideAudio& run, bool game = true) {
    const fs::path dir = corvalo::test::DiscPath() / ("mix-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path wav = dir / "run.wav", trace = dir / "run.trace", log = dir / "run.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " " + args + " --dump-audio " + wav.string() +
                                             " --trace-audio " + trace.string() + " --log " + log.string() + " >/dev/null 2>" +
                                             (dir / "err.txt").string(),
                                         dir / "err.txt"));
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    run.rate = played.sampleRate;
    for (size_t i = 0; i + 1 < played.interleaved.size(); i += 2) {
        run.left.push_back(played.interleaved[i]);
        run.right.push_back(played.interleaved[i + 1]);
    }
    run.mono = corvalo::test::MonoOfStereo(played.interleaved);
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        size_t sample = 0;
        if (std::sscanf(line.c_str(), "frame %*u sample %zu", &sample) == 1) run.trace.push_back({sample, line});
    }
    for (const TraceLine& t : run.trace)
        if (t.Has(" skater:")) {
            run.gamePlay = t.sample;
            break;
        }
    run.log = corvalo::test::ReadHostFile(log);
    if (game) { ASSERT_GT(run.gamePlay, 0u) << "the ride reaches game play"; }
}

void RunRide(const std::string& ride, int frames, RideAudio& run) {
    RunGame(ride, "--start-game --input " + std::string(CORVALO_RIDES) + "/" + ride + ".txt --frames " + std::to_string(frames), run);
}

// The skating part's tone of the first composed song the run's log starts (the playlist is
// shuffled), 0 for none.
double SongTone(const RideAudio& run) {
    static const std::pair<int32_t, double> kTones[] = {{2, 330.0}, {15, 196.0}, {19, 277.0}, {24, 233.0}};
    const std::string key = "MusicSystem: song ";
    for (size_t p = run.log.find(key); p != std::string::npos; p = run.log.find(key, p + 1)) {
        const size_t eol = run.log.find('\n', p);
        if (run.log.substr(p, eol - p).find("in play mode 0 ") == std::string::npos) continue;
        const int32_t song = std::atoi(run.log.c_str() + p + key.size());
        for (const auto& [n, hz] : kTones)
            if (n == song) return hz;
        return 0.0;
    }
    return 0.0;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The listener's distance from the spawn sphere's centre (0, 1, -10) on a trace line; -1 without one.
double SphereDistance(const TraceLine& t) {
    const size_t at = t.text.find("listener=(");
    double x, y, z;
    if (at == std::string::npos || std::sscanf(t.text.c_str() + at, "listener=(%lf %lf %lf)", &x, &y, &z) != 3) return -1.0;
    return std::sqrt(x * x + (y - 1) * (y - 1) + (z + 10) * (z + 10));
}

// The headroom every ride keeps, the song's level and the spawn tone under it.
void ExpectTheMixKeepsItsHeadroom(const RideAudio& run) {
    float peak = 0.0f;
    size_t full = 0, peakAt = 0;
    for (size_t i = 0; i < run.left.size(); ++i)
        for (float v : {run.left[i], run.right[i]}) {
            if (std::fabs(v) > peak) peak = std::fabs(v), peakAt = i;
            full += std::fabs(v) >= 32767.0f / 32768.0f;
        }
    EXPECT_LE(20.0 * std::log10(peak), -3.0) << "the peak at " << run.Seconds(peakAt) << " s";
    EXPECT_EQ(full, 0u) << "samples at full scale";

    const size_t half = run.Samples(0.5);
    std::vector<double> song;
    const double songHz = SongTone(run);
    ASSERT_GT(songHz, 0.0) << "a composed song plays\n" << run.log;
    for (size_t i = run.gamePlay; i + half <= run.mono.size(); i += half) song.push_back(ToneLevel(run.mono, i, half, run.rate, songHz));
    EXPECT_NEAR(Median(song), kSongLevelDb, 3.0) << "the song's " << songHz << " Hz band in game play";

    // At the spawn: the half seconds of game play from 0.5 s on while the listener is near the centre
    // (the camera, 3 to 3.5 m behind the skater there).
    int checked = 0;
    size_t k = 0;
    for (size_t at = run.gamePlay + half; at < run.gamePlay + 5 * half && at + half <= run.mono.size(); at += half) {
        while (k + 1 < run.trace.size() && run.trace[k + 1].sample <= at) ++k;
        const double d = SphereDistance(run.trace[k]);
        if (d < 0.0 || d > 4.0) continue;
        const double tone = ToneLevel(run.mono, at, half, run.rate, 11000.0), music = ToneLevel(run.mono, at, half, run.rate, songHz);
        EXPECT_LE(tone, music - 10.0) << "the spawn's tone against the song at " << run.Seconds(at) << " s";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the listener starts at the spawn";
}

// A band the pause silences: a tone at `hz`, or for `hz` 0 the rolling's 400-1600 Hz band.
struct Band {
    const char* name;
    double hz;
    double floor;  // above this the band sounds
};
constexpr Band kTones[] = {{"11 kHz tone", 11000.0, -40.0}, {"5.5 kHz zone", 5500.0, -40.0}, {"110 Hz bed", 110.0, -40.0},
                           {"400-1600 Hz rolling", 0.0, -20.0}};
// The band's level in `n` samples from `from`: the tone's level, or the band's power.
double Level(const RideAudio& run, const Band& b, size_t from, size_t n) {
    return b.hz > 0.0 ? ToneLevel(run.mono, from, n, run.rate, b.hz) : HannBandPower(run.mono, from, n, run.rate, 400.0, 1600.0);
}
// As Level, but a tone that does not stand 10 dB over the levels beside it (a click from another
// sound spreads over all of them) reads as no tone at all.
double TonalLevel(const RideAudio& run, const Band& b, size_t from, size_t n) {
    const double level = Level(run, b, from, n);
    if (b.hz <= 0.0) return level;
    const double beside = std::max(ToneLevel(run.mono, from, n, run.rate, 0.6 * b.hz), ToneLevel(run.mono, from, n, run.rate, 1.5 * b.hz));
    return level > beside + 10.0 ? level : -300.0;
}

// The listener's distance from the spawn sphere's centre at output sample `at` (-1 when the
// trace has no listener there).
double SphereDistanceAt(const RideAudio& run, size_t at) {
    const TraceLine* last = nullptr;
    for (const TraceLine& t : run.trace)
        if (t.sample <= at && t.text.find("listener=(") != std::string::npos) last = &t;
    return last ? SphereDistance(*last) : -1.0;
}

// The output samples of the trace lines that switch the effects' pause on and off in game play;
// the end of the audio for an "off" the run does not reach.
void PauseSwitches(const RideAudio& run, size_t* on, size_t* off) {
    *on = *off = 0;
    for (const TraceLine& t : run.trace) {
        if (t.sample < run.gamePlay) continue;
        if (!*on && t.Has(" Pause_on_off_sfx=1")) *on = t.sample;
        if (*on && !*off && t.sample > *on && t.Has(" Pause_on_off_sfx=0")) *off = t.sample;
    }
    if (*on && !*off) *off = run.mono.size();
}

// Each band that sounded in the second before the switch falls 30 dB within 0.2 s and stays down
// while the switch is on (50 ms windows, a tone only where it stands as a tone); with `resumes`,
// it is back within 0.3 s of the switch going off. Returns how many bands sounded.
int ExpectThePauseSilences(const RideAudio& run, const std::vector<Band>& bands, bool resumes) {
    size_t on, off;
    PauseSwitches(run, &on, &off);
    EXPECT_GT(on, run.gamePlay) << "the effects' pause switched on in game play";
    if (!on) return 0;
    const size_t window = run.Samples(0.05);
    int sounded = 0;
    for (const Band& b : bands) {
        const double before = Level(run, b, on - run.Samples(1.0), run.Samples(1.0));
        if (before < b.floor) continue;
        ++sounded;
        double paused = -1e9;
        for (size_t i = on + run.Samples(0.2); i + window <= off; i += window) paused = std::max(paused, TonalLevel(run, b, i, window));
        EXPECT_LE(paused, before - 30.0) << b.name << ": " << before << " dB before the pause at " << run.Seconds(on) << " s";
        if (!resumes) continue;
        // The spawn's tone comes back only where its 12 m sphere still holds the listener (the
        // camera, behind the skater, may leave it while the menu is up).
        if (b.hz == 11000.0 && SphereDistanceAt(run, off + run.Samples(0.3)) > 12.0) continue;
        const double back = Level(run, b, off + run.Samples(0.3), run.Samples(0.2));
        EXPECT_GE(back, paused + 20.0) << b.name << ": back within 0.3 s of the resume at " << run.Seconds(off) << " s";
        EXPECT_GE(back, b.floor) << b.name << " after the resume";
    }
    return sounded;
}

TEST(CorvaloLevelMix, TheLevelsLoopsHoldSteadyAndOnlyTheSeamsClick) {
    RideAudio run;
    RunRide("push_ollie", 1800, run);
    if (HasFatalFailure()) return;
    ExpectTheMixKeepsItsHeadroom(run);

    // The sphere's tone, in 4 ms windows while the listener is well inside (9 m of 12), from 0.3 s
    // after the tone's instance starts (it fades in): no window 20 dB under the median of the
    // half second around it (the level follows the distance, slowly).
    const size_t w4 = run.Samples(0.004);
    size_t made = 0;
    for (const TraceLine& t : run.trace)
        if (!made && t.Has("+c_emitter")) made = t.sample;
    ASSERT_GT(made, 0u) << "the sphere's sound instance";
    std::vector<size_t> inside;
    for (size_t k = 0; k + 1 < run.trace.size(); ++k) {
        const double d = SphereDistance(run.trace[k]);
        if (run.trace[k].sample < made + run.Samples(0.3) || d < 0.0 || d > 9.0) continue;
        for (size_t i = run.trace[k].sample; i < run.trace[k + 1].sample; i += w4) inside.push_back(i);
    }
    ASSERT_GT(inside.size(), 500u) << "two seconds and more inside the sphere";
    std::vector<double> tone;
    for (size_t i : inside) tone.push_back(ToneLevel(run.mono, i, w4, run.rate, 11000.0));
    int dropouts = 0;
    for (size_t k = 0; k < inside.size(); ++k) {
        std::vector<double> around;
        for (size_t j = k >= 62 ? k - 62 : 0; j < std::min(inside.size(), k + 63); ++j) around.push_back(tone[j]);
        if (tone[k] < Median(around) - 20.0 && dropouts++ < 5)
            ADD_FAILURE() << "the 11 kHz tone drops to " << tone[k] << " dB at " << run.Seconds(inside[k]) << " s";
    }
    EXPECT_EQ(dropouts, 0);

    // Clicks: a 4 ms window whose 14-16 kHz power stands 20 dB over the median of the quarter
    // second around it (a click is short; the flips' and the whoosh's noise lasts), in game play,
    // only within two sound frames of a seam's sound starting.
    std::vector<size_t> seams;
    for (const TraceLine& t : run.trace)
        if (t.Has("+Class_Seams")) seams.push_back(t.sample);
    std::vector<double> high;
    const size_t from = run.gamePlay + run.Samples(0.3);
    for (size_t i = from; i + w4 <= run.mono.size(); i += w4) high.push_back(HannBandPower(run.mono, i, w4, run.rate, 14000.0, 16000.0));
    int clicks = 0;
    for (size_t k = 0; k < high.size(); ++k) {
        std::vector<double> around;
        for (size_t j = k >= 31 ? k - 31 : 0; j < std::min(high.size(), k + 32); ++j) around.push_back(high[j]);
        if (high[k] < Median(around) + 20.0) continue;
        const size_t at = from + k * w4;
        const bool seam = std::any_of(seams.begin(), seams.end(), [&](size_t s) { return at + 2200 >= s && at <= s + 2200; });
        if (!seam && clicks++ < 5) ADD_FAILURE() << "a click at " << run.Seconds(at) << " s, no seam near";
    }
    EXPECT_EQ(clicks, 0);

    // The bed over the whole ride from 0.3 s after game play begins: no 50 ms window 3 dB under its
    // median. Where another sound (the board's rolling, shifted down by the board's bus, or the
    // wind in the air) is loud beside 110 Hz, the bed cannot be read: those windows are left out.
    // A noise read at one frequency in 50 ms often falls well under its mean, so it is read at two
    // frequencies on each side of the bed's main lobe (110 +- 40 Hz), none in the song's.
    const size_t w50 = run.Samples(0.05);
    const double songHz = SongTone(run);
    std::vector<double> bed, beside;
    for (size_t i = from; i + w50 <= run.mono.size(); i += w50) {
        bed.push_back(ToneLevel(run.mono, i, w50, run.rate, 110.0));
        double loudest = -300.0;
        for (double hz : {50.0, 60.0, 160.0, 170.0})
            if (std::fabs(hz - songHz) > 40.0) loudest = std::max(loudest, ToneLevel(run.mono, i, w50, run.rate, hz));
        beside.push_back(loudest);
    }
    const double bedMedian = Median(bed);
    EXPECT_GT(bedMedian, -40.0) << "the bed hums";
    int dips = 0, read = 0;
    for (size_t k = 0; k < bed.size(); ++k) {
        if (beside[k] > bedMedian - 15.0) continue;
        ++read;
        if (bed[k] < bedMedian - 3.0 && dips++ < 5) ADD_FAILURE() << "the bed dips to " << bed[k] << " dB at " << run.Seconds(from + k * w50) << " s";
    }
    EXPECT_EQ(dips, 0);
    EXPECT_GT(read, int(bed.size() * 2 / 3)) << "the bed read over most of the ride";
}

struct PauseRide {
    const char* ride;
    int frames;
};
void PrintTo(const PauseRide& r, std::ostream* out) { *out << r.ride; }
class CorvaloLevelMixPause : public ::testing::TestWithParam<PauseRide> {};

TEST_P(CorvaloLevelMixPause, ThePauseMenuSilencesTheLevelAndTheBoardAndBringsThemBack) {
    RideAudio run;
    RunRide(GetParam().ride, GetParam().frames, run);
    if (HasFatalFailure()) return;
    ExpectTheMixKeepsItsHeadroom(run);
    const int sounded = ExpectThePauseSilences(run, std::vector<Band>(std::begin(kTones), std::end(kTones)), true);
    EXPECT_GE(sounded, 3) << "the bed, the zone's tone and the rolling at least sound before the pause";
}

INSTANTIATE_TEST_SUITE_P(Rides, CorvaloLevelMixPause,
                         ::testing::Values(PauseRide{"pause", 2000}, PauseRide{"pause_fast", 1700}),
                         [](const ::testing::TestParamInfo<PauseRide>& info) { return std::string(info.param.ride); });

TEST(CorvaloLevelMix, ThePhonePausesTheLevelSpacesTheIdleLinesAndTheCallIsHeardAlone) {
    RideAudio run;
    RunRide("phone", 2700, run);
    if (HasFatalFailure()) return;
    ExpectTheMixKeepsItsHeadroom(run);
    EXPECT_EQ(ExpectThePauseSilences(run, {kTones[0], kTones[2]}, false), 2) << "the spawn's tone and the bed sound before the phone";

    // The lines whose samples start, from the trace.
    std::vector<size_t> idle;
    size_t call = 0;
    std::string speaking = "-";
    for (const TraceLine& t : run.trace) {
        const size_t at = t.text.find(" speech=");
        if (at == std::string::npos) continue;
        const std::string now = t.text.substr(at + 8, t.text.find(' ', at + 8) - at - 8);
        if (now != speaking && now == "13") idle.push_back(t.sample);
        if (now != speaking && now == "9" && !call) call = t.sample;
        speaking = now;
    }
    ASSERT_FALSE(idle.empty()) << "the mentor's idle line while the player waits";
    for (size_t k = 1; k < idle.size(); ++k)
        EXPECT_GE(run.Seconds(idle[k] - idle[k - 1]), 15.0) << "idle lines at " << run.Seconds(idle[k - 1]) << " and " << run.Seconds(idle[k]) << " s";
    ASSERT_GT(call, 0u) << "the call's line\n" << run.log;
    const size_t from = call + run.Samples(0.03), n = run.Samples(0.25);
    const double at494 = ToneLevel(run.mono, from, n, run.rate, 494.0);
    EXPECT_GT(at494, -20.0) << "the call's 494 Hz line";
    for (double other : {300.0, 349.0, 392.0, 440.0, 523.0, 587.0, 659.0, 784.0, 880.0, 990.0})
        EXPECT_LE(ToneLevel(run.mono, from, n, run.rate, other), at494 - 20.0) << other << " Hz over the call";
}

// The front end's chime, on the front right speaker: the right speaker beyond the left is the
// chime alone (the song plays in the middle). At each chime's start and end the second difference
// stays under twice its RMS over 50 ms of the chime's middle: no step, no corner.
TEST(CorvaloLevelMix, TheFrontEndsChimeStartsAndEndsWithoutAClick) {
    RideAudio run;
    RunGame("fe", "--input " + std::string(CORVALO_RIDES) + "/start.txt --frames 2700", run, false);
    if (HasFatalFailure()) return;
    std::vector<float> chime(run.right.size());
    for (size_t i = 0; i < chime.size(); ++i) chime[i] = run.right[i] - run.left[i];
    const size_t gap = run.Samples(0.05), ms5 = run.Samples(0.005);
    std::vector<std::pair<size_t, size_t>> chimes;  // first and last samples above 0.01
    size_t quiet = gap, start = 0, last = 0;
    for (size_t i = 1; i + 1 < chime.size(); ++i) {
        if (std::fabs(chime[i]) <= 0.01f) {
            if (++quiet == gap && start) chimes.push_back({start, last}), start = 0;
            continue;
        }
        if (quiet >= gap) start = i;
        quiet = 0, last = i;
    }
    ASSERT_GE(chimes.size(), 30u) << "a chime a second";
    int clicks = 0;
    for (const auto& [s, e] : chimes) {
        ASSERT_GT(s, ms5);
        ASSERT_NEAR(run.Seconds(e - s), 0.2, 0.01) << "a 0.2 s chime at " << run.Seconds(s) << " s";
        double sum = 0.0;
        for (size_t i = s + run.Samples(0.075); i < s + run.Samples(0.125); ++i) sum += std::pow(corvalo::test::SecondDifference(chime, i), 2);
        const double rms = std::sqrt(sum / double(run.Samples(0.05)));
        for (size_t end : {s, e}) {
            double peak = 0.0;
            for (size_t i = end - ms5; i <= end + ms5 && i + 1 < chime.size(); ++i) peak = std::max(peak, std::fabs(corvalo::test::SecondDifference(chime, i)));
            if (peak >= 2.0 * rms && clicks++ < 5)
                ADD_FAILURE() << "a click at " << run.Seconds(end) << " s: second difference " << peak << " against an RMS of " << rms;
        }
    }
    EXPECT_EQ(clicks, 0);
}

}  // namespace
