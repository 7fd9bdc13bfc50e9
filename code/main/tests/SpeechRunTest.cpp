// Headless runs on the demo disc that speak: the boot loads the voice project "Main" of the speech
// archive; a started game begins beside the sign-up film challenge, so the mentor's near-challenge
// line (event 37) is heard at once; and a player who then does nothing hears the mentor's idle
// line (event 13 with progression bits 17: kind 1, the plain line, or kind 2, the story's
// introduction, by the draw) fifteen seconds after the controller went idle:
// each line's tone, at its sample's length and level, in the run's audio.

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
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;

// A run under `dir`, its log's text; `profiles`, when given, is the flash folder's profiles file.
std::string RunCorvalo(const fs::path& dir, const std::string& arguments, const char* profiles = nullptr) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (profiles) corvalo::test::WriteProfilesIn(dir / "nand", profiles);
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " " + arguments + " --log " +
                                             (dir / "run.log").string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    return corvalo::test::ReadHostFile(dir / "run.log");
}

// The number after `prefix` in the log, -1 without the line.
long NumberAfter(const std::string& log, const std::string& prefix) {
    const size_t at = log.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + prefix.size(), nullptr, 10);
}

double Power(const std::vector<float>& channel, size_t from, size_t n, uint32_t rate, double hz) {
    return corvalo::test::Goertzel(channel, from, n, rate, hz);
}

// A run's WAV, its two speakers apart.
struct RunAudio {
    std::vector<float> left, right;
    uint32_t rate = 0;
    double Amplitude(const std::vector<float>& channel, size_t from, size_t n, double hz) const {
        return 2.0 * std::sqrt(std::max(0.0, Power(channel, from, n, rate, hz))) / double(n);
    }
};

void ReadRunAudio(const fs::path& wav, RunAudio& out) {
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(wav), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    out.rate = played.sampleRate;
    for (size_t i = 0; i + 1 < played.interleaved.size(); i += 2)
        out.left.push_back(played.interleaved[i]), out.right.push_back(played.interleaved[i + 1]);
}

// The output sample after the game intro's movie (two seconds from its first frame, which the log
// names; 3 s into the run without the line): how long the game's load took moves it.
size_t AfterIntroMovie(const std::string& log, uint32_t rate) {
    const long first = NumberAfter(log, "GameMoviePlayer: first frame shown at output sample ");
    return first < 0 ? size_t(rate) * 3 : size_t(first) + size_t(rate) * 21 / 10;
}

// The level sounds too (the spawn's emitter, the ambience), so a line is found by its own tone:
// from `after` (past the game intro's movie and its tone), the first stretch where `hz` stands
// above 0.05 in 10 ms windows; [start, end) in samples, 0 and 0 without one.
std::pair<size_t, size_t> FirstTone(const RunAudio& a, double hz, size_t after) {
    const size_t window = a.rate / 100;
    for (size_t i = after; i + window <= a.left.size(); i += window) {
        if (a.Amplitude(a.left, i, window, hz) < 0.05) continue;
        size_t end = i;
        while (end + window <= a.left.size() && a.Amplitude(a.left, end, window, hz) >= 0.05) end += window;
        return {i, end};
    }
    return {0, 0};
}

// The centred voice splits the sample's power between the two speakers: their sum is the
// sample's (a 0.3 sine: 0.045) at the full dialogue volume. In dB against that, over 0.1 s.
double ToneLevelDb(const RunAudio& a, size_t start, double hz) {
    const size_t from = start + a.rate / 20, n = a.rate / 10;
    const double l = a.Amplitude(a.left, from, n, hz), r = a.Amplitude(a.right, from, n, hz);
    return 10.0 * std::log10((l * l + r * r) / 2.0 / 0.045);
}

TEST(CorvaloSpeech, TheBootLoadsTheVoiceProjectOfTheSpeechArchive) {
    // A press ends the warning screen; the application's start-up then loads the audio singletons.
    const std::string log = RunCorvalo(corvalo::test::DiscPath() / "speech-boot", std::string("--frames 400 --input ") + CORVALO_RIDES + "/start.txt");
    EXPECT_NE(log.find("Speech: ENGLISH/Main/ loaded on channel 0: 30 event(s), 14 of 14 bank(s)"), std::string::npos) << log;
    EXPECT_EQ(log.find("speech.big is not mounted"), std::string::npos) << log;
}

// The player's profile has the music at 0, so the lines are the only sounds after the intro movie.
TEST(CorvaloSpeech, AStartedGameBeginsBesideTheFilmChallengeAndHearsTheMentorsNearLine) {
    const fs::path dir = corvalo::test::DiscPath() / "speech-near";
    const std::string log = RunCorvalo(dir,
                                       "--start-game --profile 0 --frames 1200 --dump-audio " + (dir / "game.wav").string() +
                                           " --trace-audio " + (dir / "trace.txt").string(),
                                       corvalo::test::kMutedMusicProfile);
    // The first line of the run: the first of the near-film line's three choices.
    const size_t posted = log.find("Speech: event ");
    ASSERT_NE(posted, std::string::npos) << log;
    EXPECT_EQ(log.compare(posted, 49, "Speech: event 37 (1024, 0, 4096, 0, 0) posted at "), 0) << log.substr(posted, 80);
    const std::string trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    const size_t speaking = trace.find(" speech=37");
    ASSERT_NE(speaking, std::string::npos) << "the trace names the event whose sample plays";
    EXPECT_NE(trace.find(" speech=-", speaking), std::string::npos) << "and its end";

    RunAudio audio;
    ReadRunAudio(dir / "game.wav", audio);
    if (HasFatalFailure()) return;
    const auto [start, end] = FirstTone(audio, 300.0, AfterIntroMovie(log, audio.rate));
    ASSERT_GT(start, 0u) << "no speech in the run's audio";
    // The line is a layer-3 stream at 8000 Hz led by PCM: it starts when the PCM line did, as long.
    EXPECT_NEAR(double(start) / audio.rate, 4.78, 0.07) << "the line's start in the run";
    EXPECT_NEAR(double(end - start) / audio.rate, 0.5, 0.02) << "the 0.5 s sample of event 37";
    EXPECT_NEAR(ToneLevelDb(audio, start, 300.0), 0.0, 1.0);
}

TEST(CorvaloSpeech, AnIdlePlayerHearsTheMentorsIdleLineFifteenSecondsOn) {
    const fs::path dir = corvalo::test::DiscPath() / "speech-idle";
    const std::string log = RunCorvalo(dir,
                                       "--start-game --profile 0 --frames 2700 --dump-audio " + (dir / "game.wav").string() +
                                           " --trace-audio " + (dir / "trace.txt").string(),
                                       corvalo::test::kMutedMusicProfile);
    const long idle = NumberAfter(log, "Speech: the idle check runs from tick ");
    // The first idle line: the plain line or, with a chance of 50, the story's introduction.
    const size_t line = log.find("Speech: event 13 (");
    ASSERT_NE(line, std::string::npos) << log;
    const long kind = std::strtol(log.c_str() + line + 18, nullptr, 10);
    ASSERT_TRUE(kind == 1 || kind == 2) << log.substr(line, 60);
    const long posted = NumberAfter(log.substr(line), "Speech: event 13 (" + std::to_string(kind) + ", 17) posted at tick ");
    ASSERT_GE(idle, 0) << log;
    ASSERT_GE(posted, 0) << log;
    // The 15 s period passed, beyond the lowest tier's 10 s: some 15 s of game ticks.
    EXPECT_GE(posted - idle, 890) << log;
    EXPECT_LE(posted - idle, 906) << log;
    EXPECT_EQ(corvalo::test::Count(log, "Speech: event 13 ("), 1u) << "one idle line in the 15 s after it\n" << log;
    // The near-challenge line at the start was over long before: the idle time counts from the
    // idle check's start.
    EXPECT_LT(log.find("Speech: event 37 "), log.find("Speech: the idle check runs from tick ")) << log;
    const std::string trace = corvalo::test::ReadHostFile(dir / "trace.txt");
    const size_t speaking = trace.find(" speech=13");
    ASSERT_NE(speaking, std::string::npos) << "the trace names the event whose sample plays";
    EXPECT_NE(trace.find(" speech=-", speaking), std::string::npos) << "and its end";
    EXPECT_LT(trace.find(" speech=-", trace.find(" speech=37")), speaking) << "the near line ended first";

    RunAudio audio;
    ReadRunAudio(dir / "game.wav", audio);
    if (HasFatalFailure()) return;
    // Kind 1 is a 0.6 s line at 660 Hz, kind 2 a 0.8 s line at 880 Hz; the story (kind 4) is 990 Hz.
    const double hz = kind == 1 ? 660.0 : 880.0, other = kind == 1 ? 880.0 : 660.0;
    const auto [start, end] = FirstTone(audio, hz, AfterIntroMovie(log, audio.rate));
    ASSERT_GT(start, 0u) << "no speech in the run's audio";
    EXPECT_NEAR(double(end - start) / audio.rate, kind == 1 ? 0.6 : 0.8, 0.02) << "the sample of kind " << kind;
    const size_t from = start + audio.rate / 20, n = audio.rate / 10;
    const double at = Power(audio.left, from, n, audio.rate, hz);
    EXPECT_GT(at, 10.0 * Power(audio.left, from, n, audio.rate, other)) << hz << " Hz: the line of kind " << kind;
    EXPECT_GT(at, 10.0 * Power(audio.left, from, n, audio.rate, 990.0)) << hz << " Hz, not the story";
    EXPECT_NEAR(ToneLevelDb(audio, start, hz), 0.0, 1.0);
}

}  // namespace
