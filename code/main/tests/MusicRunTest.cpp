// A headless run on the demo disc whose front end plays its song: past the warning screen the
// front-end music logic starts the licensed demo song, whose map plays A (440 Hz) until the song
// may pause 6 s after its start, then takes control 100, so the node after the next is B (660 Hz):
// B starts 16 beats (8 s at 120 BPM) after A, to the sample, whatever the host's speed, as both
// requests are queued on one stream voice.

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

using corvalo::test::ReadBytes;

double Amplitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
    return 2.0 * std::sqrt(std::max(0.0, corvalo::test::Goertzel(x, from, n, 32000, hz))) / double(n);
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
    for (const char* line : {"MusicSystem: 1 licensed and 1 composed songs in the playlists", "SFXObj_DynMusic: music mode 4 -> 0 (FeMusicLogic)",
                             "Music: event 0x184f5c1 to track 0x11000001: 0", "MusicSystem: song 1 \"Front End Demo\" in play mode 1 at output sample ",
                             "MusicSystem: music volume 0.4989 (level 0.9977, song scale 0.50)", "MusicSystem: the song's call-back 0"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    // The song is the left speaker's alone (the front end's chime is on the right).
    const std::vector<float>& left = run.left;
    size_t s0 = 0;
    while (s0 < left.size() && std::fabs(left[s0]) < 0.002f) ++s0;
    ASSERT_LT(s0 + 300000, left.size()) << "the song starts early enough to be heard switching";
    EXPECT_GT(Amplitude(left, s0 + 3200, 3200, 440.0), 10.0 * Amplitude(left, s0 + 3200, 3200, 660.0)) << "A first";
    // Both speakers carry the song at equal power: their sum is the stem's RMS (0.5 / sqrt 2) at
    // the logged volume, within 1 dB.
    double sum = 0.0;
    for (size_t i = s0 + 3200; i < s0 + 35200; ++i) sum += double(left[i]) * left[i];
    const double rms = std::sqrt(2.0 * sum / 32000.0);
    EXPECT_NEAR(20.0 * std::log10(rms / (0.5 / std::sqrt(2.0) * 0.4989)), 0.0, 1.0);
    // Where 660 Hz overtakes 440 Hz, in 200-sample windows moved 4 samples at a time.
    size_t switchAt = 0;
    for (size_t a = s0 + 250000; a < s0 + 262000; a += 4)
        if (Amplitude(left, a, 200, 660.0) > Amplitude(left, a, 200, 440.0)) {
            switchAt = a + 100;
            break;
        }
    ASSERT_NE(switchAt, 0u) << "B comes";
    EXPECT_NEAR(double(switchAt), double(s0 + 256000), 32.0) << "16 beats after A";
    EXPECT_GT(Amplitude(left, s0 + 262000, 3200, 660.0), 10.0 * Amplitude(left, s0 + 262000, 3200, 440.0)) << "then B";
}

// From 16 s the front-end start fades the song out over 2 s and ends it; the front end's logic
// waits its 2 s between songs and starts the next (the same demo song, from A). The song is found
// by its own frequencies (B at 660 Hz while it fades, A at 440 Hz when it returns), in whatever
// else the front end plays.
TEST(CorvaloMusic, TheFrontEndSongFadesOutFromSixteenSecondsAndTheNextSongFollows) {
    FrontEndRun run;
    ASSERT_NO_FATAL_FAILURE(RunFrontEnd("music-fade-run", 1800, &run));
    const std::string& text = run.log;
    const size_t ended = text.find("MusicSystem: the song's call-back 2");
    ASSERT_NE(ended, std::string::npos) << "the song said it ended\n" << text;
    EXPECT_NE(text.find("Music: event 0x184f5c1 to track 0x11000001: 0", ended), std::string::npos) << "the next song starts\n" << text;

    const std::vector<float>& left = run.left;
    // The first 10 ms window (moved 1 ms at a time) from `from` whose level at `hz` passes `test`.
    auto find = [&](size_t from, double hz, auto test) -> size_t {
        for (size_t a = from; a + 320 < left.size(); a += 32)
            if (test(Amplitude(left, a, 320, hz))) return a;
        return 0;
    };
    const double tone = 0.5 * 0.4989 / std::sqrt(2.0);  // a speaker's amplitude of the song: the stem's 0.5 at the logged volume, -3 dB
    const size_t onset = find(0, 440.0, [&](double v) { return v > 0.3 * tone; });
    ASSERT_NE(onset, 0u) << "the song starts";
    const size_t s0 = onset + 160;
    const size_t fade = s0 + 16 * 32000;
    ASSERT_LT(fade + 5 * 32000, left.size());
    const double level = Amplitude(left, fade - 32000, 3200, 660.0);
    ASSERT_GT(level, 0.5 * tone) << "B plays before the fade";
    // 100 ms windows: the level against a line, fitted for where the fade starts and how long it takes.
    std::vector<double> at, measured;
    for (int32_t k = 0; k < 20; ++k) {
        at.push_back(0.1 * k + 0.05);
        measured.push_back(Amplitude(left, fade + size_t(k) * 3200, 3200, 660.0) / level);
    }
    double mx = 0.0, my = 0.0, sxy = 0.0, sxx = 0.0;
    for (int32_t k = 1; k < 19; ++k) mx += at[k] / 18.0, my += measured[k] / 18.0;
    for (int32_t k = 1; k < 19; ++k) sxy += (at[k] - mx) * (measured[k] - my), sxx += (at[k] - mx) * (at[k] - mx);
    const double slope = sxy / sxx, start = (1.0 - (my - slope * mx)) / slope;
    EXPECT_NEAR(start, 0.0, 0.05) << "the fade starts 16 s into the song";
    EXPECT_NEAR(-1.0 / slope, 2.0, 0.04) << "and takes 2 s";
    for (int32_t k = 0; k < 20; ++k) EXPECT_NEAR(measured[k], 1.0 - (at[k] - start) / 2.0, 0.02) << "window " << k;
    // Silent once the fade ends: no trace of B left (its last step, volume 1, is 0.8 % of the start).
    const size_t silent = find(fade, 660.0, [&](double v) { return v < 0.002 * level; });
    ASSERT_NE(silent, 0u);
    EXPECT_NEAR((double(silent) - double(fade)) / 32.0 - start * 1000.0, 2000.0, 20.0) << "ms from the fade's start";
    for (size_t a = silent; a < silent + 32000; a += 3200) EXPECT_LT(Amplitude(left, a, 3200, 660.0), 0.002 * level) << "stays silent";
    const size_t back = find(silent, 440.0, [&](double v) { return v > 0.3 * tone; });
    ASSERT_NE(back, 0u) << "the next song comes";
    const double after = (double(back + 160) - double(silent)) / 32000.0;
    EXPECT_GE(after, 2.0) << "the front end waits 2 s between songs";
    EXPECT_LE(after, 2.5);
}

}  // namespace
