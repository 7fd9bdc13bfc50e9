// A headless run on the demo disc whose front end plays its songs: past the warning screen the
// front-end music logic starts a licensed song of the shuffled playlist. Every licensed song's map
// plays A until the song may pause 6 s after its start, then takes control 100, so the node after
// the next is B: B starts 16 beats (8 s at 120 BPM) after A, to the sample, whatever the host's
// speed, as both requests are queued on one stream voice. Each song has its own pair of tones.

#include <gtest/gtest.h>

#include <algorithm>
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

using corvalo::test::ReadBytes;

double Amplitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
    return 2.0 * std::sqrt(std::max(0.0, corvalo::test::Goertzel(x, from, n, 32000, hz))) / double(n);
}

// A licensed song's two tones (A, then B), by song number; {0, 0} for another number.
struct Tones {
    double a, b;
};
Tones LicensedTones(int32_t song) {
    static const std::pair<int32_t, Tones> kTones[] = {{1, {440, 660}}, {3, {494, 741}}, {4, {523, 784}}, {5, {554, 831}},
                                                       {6, {587, 880}}, {7, {622, 933}}, {8, {698, 1047}}};
    for (const auto& [n, t] : kTones)
        if (n == song) return t;
    return {0, 0};
}

// The number of the first song started in front-end play mode in `log` from `from` on, or 0.
int32_t FrontEndSongAfter(const std::string& log, size_t from, size_t* at = nullptr) {
    for (size_t p = log.find("MusicSystem: song ", from); p != std::string::npos; p = log.find("MusicSystem: song ", p + 1)) {
        const size_t eol = log.find('\n', p);
        if (log.substr(p, eol - p).find("in play mode 1 ") == std::string::npos) continue;
        if (at) *at = p;
        return std::atoi(log.c_str() + p + 18);
    }
    return 0;
}

// Runs the front end for `frames` with A pressed at frame 100 (whatever menu it opens); the run's
// log and the left speaker of its audio dump.
struct FrontEndRun {
    std::string log;
    std::vector<float> left;
};
void RunFrontEnd(const char* name, int frames, FrontEndRun* run) {
    const fs::path dir = corvalo::test::DiscPath() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path script = dir / "fe.txt", wav = dir / "fe.wav", log = dir / "fe.log";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --frames " + std::to_string(frames) +
                                             " --input " + script.string() + " --dump-audio " + wav.string() + " --log " +
                                             log.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    run->log = corvalo::test::ReadHostFile(log);
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    for (size_t i = 0; i < played.interleaved.size(); i += 2) run->left.push_back(played.interleaved[i]);
}

TEST(CorvaloMusic, TheFrontEndSongPlaysAThenBSixteenBeatsLaterAtItsVolume) {
    FrontEndRun run;
    ASSERT_NO_FATAL_FAILURE(RunFrontEnd("music-run", 900, &run));
    const std::string& text = run.log;
    for (const char* line : {"MusicSystem: 7 licensed and 4 composed songs in the playlists", "SFXObj_DynMusic: music mode 4 -> 0 (FeMusicLogic)",
                             "Music: event 0x184f5c1 to track 0x11000001: 0", "MusicSystem: music volume 0.4989 (level 0.9977, song scale 0.50)",
                             "MusicSystem: the song's call-back 0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const Tones tones = LicensedTones(FrontEndSongAfter(text, 0));
    ASSERT_GT(tones.a, 0.0) << "a licensed song of the disc starts\n" << text;

    // The song is the left speaker's alone (the front end's chime is on the right).
    const std::vector<float>& left = run.left;
    size_t s0 = 0;
    while (s0 < left.size() && std::fabs(left[s0]) < 0.002f) ++s0;
    ASSERT_LT(s0 + 300000, left.size()) << "the song starts early enough to be heard switching";
    EXPECT_GT(Amplitude(left, s0 + 3200, 3200, tones.a), 10.0 * Amplitude(left, s0 + 3200, 3200, tones.b)) << "A first";
    // Both speakers carry the song at equal power: their sum is the stem's RMS (0.5 / sqrt 2) at
    // the logged volume, within 1 dB.
    double sum = 0.0;
    for (size_t i = s0 + 3200; i < s0 + 35200; ++i) sum += double(left[i]) * left[i];
    const double rms = std::sqrt(2.0 * sum / 32000.0);
    EXPECT_NEAR(20.0 * std::log10(rms / (0.5 / std::sqrt(2.0) * 0.4989)), 0.0, 1.0);
    // Where B overtakes A, in 200-sample windows moved 4 samples at a time.
    size_t switchAt = 0;
    for (size_t a = s0 + 250000; a < s0 + 262000; a += 4)
        if (Amplitude(left, a, 200, tones.b) > Amplitude(left, a, 200, tones.a)) {
            switchAt = a + 100;
            break;
        }
    ASSERT_NE(switchAt, 0u) << "B comes";
    EXPECT_NEAR(double(switchAt), double(s0 + 256000), 32.0) << "16 beats after A";
    EXPECT_GT(Amplitude(left, s0 + 262000, 3200, tones.b), 10.0 * Amplitude(left, s0 + 262000, 3200, tones.a)) << "then B";
}

// From 16 s the front-end start fades the song out over 2 s and ends it; the front end's logic
// waits its 2 s between songs and starts the next of the shuffled playlist, from A. The songs are
// found by their own tones (B while it fades, the next song's A when it returns), in whatever
// else the front end plays.
TEST(CorvaloMusic, TheFrontEndSongFadesOutFromSixteenSecondsAndTheNextSongFollows) {
    FrontEndRun run;
    ASSERT_NO_FATAL_FAILURE(RunFrontEnd("music-fade-run", 1800, &run));
    const std::string& text = run.log;
    const size_t ended = text.find("MusicSystem: the song's call-back 2");
    ASSERT_NE(ended, std::string::npos) << "the song said it ended\n" << text;
    const Tones tones = LicensedTones(FrontEndSongAfter(text, 0)), next = LicensedTones(FrontEndSongAfter(text, ended));
    ASSERT_GT(tones.a, 0.0) << text;
    ASSERT_GT(next.a, 0.0) << "the next song is a licensed one too\n" << text;
    EXPECT_NE(text.find("Music: event 0x184f5c1 to track 0x11000001: 0", ended), std::string::npos) << "the next song starts\n" << text;

    const std::vector<float>& left = run.left;
    // The first 10 ms window (moved 1 ms at a time) from `from` whose level at `hz` passes `test`.
    auto find = [&](size_t from, double hz, auto test) -> size_t {
        for (size_t a = from; a + 320 < left.size(); a += 32)
            if (test(Amplitude(left, a, 320, hz))) return a;
        return 0;
    };
    const double tone = 0.5 * 0.4989 / std::sqrt(2.0);  // a speaker's amplitude of the song: the stem's 0.5 at the logged volume, -3 dB
    const size_t onset = find(0, tones.a, [&](double v) { return v > 0.3 * tone; });
    ASSERT_NE(onset, 0u) << "the song starts";
    const size_t s0 = onset + 160;
    const size_t fade = s0 + 16 * 32000;
    ASSERT_LT(fade + 5 * 32000, left.size());
    const double level = Amplitude(left, fade - 32000, 3200, tones.b);
    ASSERT_GT(level, 0.5 * tone) << "B plays before the fade";
    // 100 ms windows: the level against a line, fitted for where the fade starts and how long it takes.
    std::vector<double> at, measured;
    for (int32_t k = 0; k < 20; ++k) {
        at.push_back(0.1 * k + 0.05);
        measured.push_back(Amplitude(left, fade + size_t(k) * 3200, 3200, tones.b) / level);
    }
    double mx = 0.0, my = 0.0, sxy = 0.0, sxx = 0.0;
    for (int32_t k = 1; k < 19; ++k) mx += at[k] / 18.0, my += measured[k] / 18.0;
    for (int32_t k = 1; k < 19; ++k) sxy += (at[k] - mx) * (measured[k] - my), sxx += (at[k] - mx) * (at[k] - mx);
    const double slope = sxy / sxx, start = (1.0 - (my - slope * mx)) / slope;
    EXPECT_NEAR(start, 0.0, 0.05) << "the fade starts 16 s into the song";
    EXPECT_NEAR(-1.0 / slope, 2.0, 0.04) << "and takes 2 s";
    for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(measured[k], 1.0 - (at[k] - start) / 2.0, 0.02) << "window " << k;
    // Silent once the fade ends: no trace of B left (its last step, volume 1, is 0.8 % of the start).
    const size_t silent = find(fade, tones.b, [&](double v) { return v < 0.002 * level; });
    ASSERT_NE(silent, 0u);
    EXPECT_NEAR((double(silent) - double(fade)) / 32.0 - start * 1000.0, 2000.0, 20.0) << "ms from the fade's start";
    for (size_t a = silent; a < silent + 32000; a += 3200) EXPECT_LT(Amplitude(left, a, 3200, tones.b), 0.002 * level) << "stays silent";
    const size_t back = find(silent, next.a, [&](double v) { return v > 0.3 * tone; });
    ASSERT_NE(back, 0u) << "the next song comes";
    const double after = (double(back + 160) - double(silent)) / 32000.0;
    EXPECT_GE(after, 2.0) << "the front end waits 2 s between songs";
    EXPECT_LE(after, 2.5);
}

// The long value after `key` in the log from `from` on ("... at output sample N"), or -1.
long long NumberAfter(const std::string& log, const std::string& key, size_t from, size_t* at = nullptr) {
    const size_t p = log.find(key, from);
    if (p == std::string::npos) return -1;
    if (at) *at = p;
    return std::atoll(log.c_str() + p + key.size());
}

// tools/disc/rides/music.txt in free skating, twice into the music menu of the pause menu. The
// first visit leaves song 24 (the skating part at 233 Hz) alone among the composed songs; the
// second turns it off while it plays and turns song 19 (277 Hz) on. Song numbers of the starts
// come from the log, so nothing hangs on which song the shuffle picks first.
TEST(CorvaloMusic, TheMusicMenuCutsThePlaylistAndASongTurnedOffGivesWayAfterTheAbruptEndDelay) {
    const fs::path dir = corvalo::test::DiscPath() / "music-menu-run";
    fs::remove_all(dir);
    fs::create_directories(dir / "nand");
    const fs::path wav = dir / "ride.wav", log = dir / "ride.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --frames 3400 --input " +
                                             std::string(CORVALO_RIDES) + "/music.txt --dump-audio " + wav.string() + " --log " +
                                             log.string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    const std::string text = corvalo::test::ReadHostFile(log);
    EXPECT_NE(text.find("MusicSystem: 7 licensed and 4 composed songs in the playlists"), std::string::npos) << text;

    // The first visit: three songs off, and the playlist is song 24's alone from then on.
    size_t firstLeft = 0;
    ASSERT_NE(firstLeft = text.find("Playlist: the music menu is left"), std::string::npos) << text;
    for (const char* line : {"Playlist: song 2 \"Free Skate Demo\" turned off", "Playlist: song 15 \"Warehouse Loop\" turned off",
                             "Playlist: song 19 \"Bowl Drift\" turned off"}) {
        const size_t at = text.find(line);
        EXPECT_LT(at, firstLeft) << line << "\n" << text;
    }
    const size_t secondLeft = text.find("Playlist: the music menu is left", firstLeft + 1);
    ASSERT_NE(secondLeft, std::string::npos) << text;
    const std::string between = text.substr(firstLeft, secondLeft - firstLeft);
    for (size_t at = between.find("MusicSystem: song "); at != std::string::npos; at = between.find("MusicSystem: song ", at + 1))
        EXPECT_EQ(std::atoi(between.c_str() + at + 18), 24) << "only the song left on plays\n" << between;

    // The second visit: song 24 is turned off while it plays; nothing stops before the menu is left.
    const size_t off = text.find("Playlist: song 24 \"Last Run\" turned off", firstLeft);
    ASSERT_LT(off, secondLeft) << text;
    EXPECT_EQ(text.find("MusicSystem: song 24, playing, is turned off"), text.find("MusicSystem: song 24, playing, is turned off", secondLeft))
        << "checked off only as the menu is left";
    size_t stopAt = 0, nextAt = 0;
    const long long stopped = NumberAfter(text, "Music: event 0x1a6208f to track 0x11000001: 0 at output sample ", secondLeft, &stopAt);
    ASSERT_GE(stopped, 0) << "the song is stopped\n" << text;
    const long long started = NumberAfter(text, "MusicSystem: song 19 \"Bowl Drift\" in play mode 0 at output sample ", stopAt, &nextAt);
    ASSERT_GE(started, 0) << "song 19, the only one on, comes next\n" << text;
    EXPECT_EQ(text.find("MusicSystem: song ", stopAt), nextAt) << "no other song in between";
    // SwitchSongDelay_World_AbruptEnd is 2 s of game ticks; the output runs at 32 kHz, within a tick.
    EXPECT_NEAR(double(started - stopped), 2.0 * 32000.0, 600.0);

    // What was heard: 233 Hz before the stop, silence in the pause, 277 Hz after it.
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    std::vector<float> left;
    for (size_t i = 0; i < played.interleaved.size(); i += 2) left.push_back(played.interleaved[i]);
    ASSERT_LT(size_t(started) + 64000, left.size());
    struct Window {
        size_t from;
        double louder, quieter;
        const char* what;
    };
    const Window windows[] = {
        {size_t(stopped) - 48000, 233.0, 277.0, "song 24 before the stop"},
        {size_t(started) + 16000, 277.0, 233.0, "song 19 after the delay"},
        {size_t(started) + 48000, 277.0, 233.0, "and it goes on"},
    };
    for (const Window& w : windows) {
        const double a = Amplitude(left, w.from, 3200, w.louder), b = Amplitude(left, w.from, 3200, w.quieter);
        EXPECT_GT(a, 0.05) << w.what;
        EXPECT_GT(a, 4.0 * b) << w.what;
    }
    for (size_t a = size_t(stopped) + 16000; a + 3200 < size_t(started); a += 3200)
        for (double hz : {233.0, 277.0}) EXPECT_LT(Amplitude(left, a, 3200, hz), 0.01) << "silent between the songs at " << a;
    // With song 19 the only one on, it is all that plays to the end of the ride: no other song's
    // part (the composed songs' intros and skating parts) in any window, quiet or a quarter of
    // song 19's level at most, and no other start logged; song 19 is still heard at the end.
    const double otherParts[] = {196.0, 220.0, 233.0, 247.0, 262.0, 294.0, 330.0};
    for (size_t a = size_t(started) + 3200; a + 3200 < left.size(); a += 3200) {
        const double lone = Amplitude(left, a, 3200, 277.0);
        for (double hz : otherParts) EXPECT_LT(Amplitude(left, a, 3200, hz), std::max(0.01, lone / 4.0)) << hz << " Hz at " << a;
    }
    EXPECT_GT(Amplitude(left, left.size() - 6400, 3200, 277.0), 0.05) << "song 19 at the ride's end";
    for (size_t at = text.find("MusicSystem: song ", nextAt); at != std::string::npos; at = text.find("MusicSystem: song ", at + 1))
        EXPECT_EQ(std::atoi(text.c_str() + at + 18), 19) << text.substr(at, 80);

    // The flags were saved with the settings: the next game plays song 19 alone.
    const fs::path again = dir / "again.log";
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --frames 700 --log " +
                                             again.string() + " >/dev/null 2>" + (dir / "err2.txt").string(),
                                         dir / "err2.txt"));
    const std::string next = corvalo::test::ReadHostFile(again);
    size_t first = 0;
    ASSERT_GE(NumberAfter(next, "MusicSystem: song ", 0, &first), 0) << next;
    for (size_t at = first; at != std::string::npos; at = next.find("MusicSystem: song ", at + 1))
        EXPECT_EQ(std::atoi(next.c_str() + at + 18), 19) << next.substr(at, 80);
}

}  // namespace
