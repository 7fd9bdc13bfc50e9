// Headless runs of the demo disc's cutscenes, asked for on the command line, as a player hears
// them: each speaking scene posts its own line (the event and parameter its speech id gives) and
// that line's tone is heard at its sample's length; the pro cutscene's sound sounds from its
// playback start to its stop; the contest intro moves the contest state.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "code/main/tests/SavedProfiles.h"
#include "tests/support/AudioBands.h"
#include "tests/support/TestPlatform.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 32000;
constexpr size_t kWindow = kRate / 100;       // 10 ms
constexpr size_t kFrame = kRate / 60;         // one presented frame of output samples
// The sound modules run every third 256-sample mix block (the engine keeps them at 41.6 Hz or
// more): a member change or a release reaches the voice at the next such tick, whose phase
// against the game's frames is set by when the first bank loaded.
constexpr size_t kModuleTick = 3 * 256;
constexpr double kHeard = 0.05, kQuiet = 0.01;  // amplitudes, full scale 1

struct CutsceneRun {
    std::string log;
    std::vector<float> left;
};

// The started game with the music off asks for `scene` once it runs; its log and left channel.
void RunCutscene(const std::string& scene, CutsceneRun& run) {
    const fs::path dir = corvalo::test::DiscPath() / ("cutscene-sound-" + scene);
    fs::remove_all(dir);
    fs::create_directories(dir);
    corvalo::test::WriteProfilesIn(dir / "nand", corvalo::test::kMutedMusicProfile);
    ASSERT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand") + " --start-game --profile 0 --cutscene " + scene +
                                             " --frames 1100 --dump-audio " + (dir / "run.wav").string() + " --log " +
                                             (dir / "run.log").string() + " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    run.log = corvalo::test::ReadHostFile(dir / "run.log");
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(corvalo::test::ReadBytes(dir / "run.wav"), &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2u);
    ASSERT_EQ(played.sampleRate, kRate);
    for (size_t i = 0; i + 1 < played.interleaved.size(); i += 2) run.left.push_back(played.interleaved[i]);
}

double Amplitude(const std::vector<float>& x, size_t from, double hz) {
    return 2.0 * std::sqrt(std::max(0.0, corvalo::test::Goertzel(x, from, kWindow, kRate, hz))) / double(kWindow);
}

// The stretches of 10 ms windows where `hz` stands above kHeard: [start, end) in samples.
std::vector<std::pair<size_t, size_t>> Stretches(const std::vector<float>& x, double hz) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i + kWindow <= x.size(); i += kWindow) {
        if (Amplitude(x, i, hz) < kHeard) continue;
        size_t end = i;
        while (end + kWindow <= x.size() && Amplitude(x, end, hz) >= kHeard) end += kWindow;
        out.emplace_back(i, end);
        i = end;
    }
    return out;
}

long NumberAfter(const std::string& log, const std::string& prefix) {
    const size_t at = log.find(prefix);
    return at == std::string::npos ? -1 : std::strtol(log.c_str() + at + prefix.size(), nullptr, 10);
}

struct SpeakingScene {
    const char* scene;
    const char* posted;  // the log's post line, up to " at tick"
    double hz;           // its line's tone (the voice project's bank for the event)
};

class CorvaloCutsceneSpeech : public ::testing::TestWithParam<SpeakingScene> {};

TEST_P(CorvaloCutsceneSpeech, TheScenePostsItsLineAndItIsHeardOnce) {
    const SpeakingScene& c = GetParam();
    CutsceneRun run;
    RunCutscene(c.scene, run);
    if (HasFatalFailure()) return;
    const std::string play = std::string("Scene: ") + c.scene + " play at retrace ";
    ASSERT_NE(run.log.find(play), std::string::npos) << run.log;
    const size_t posted = run.log.find(std::string(c.posted) + " posted at tick ");
    ASSERT_NE(posted, std::string::npos) << run.log;
    EXPECT_GT(posted, run.log.find(play)) << "the line comes with the scene";
    EXPECT_EQ(corvalo::test::Count(run.log, std::string(c.posted) + " "), 1u) << "one line a scene";
    EXPECT_EQ(run.log.find(" refused at tick "), std::string::npos) << run.log;
    const auto heard = Stretches(run.left, c.hz);
    ASSERT_EQ(heard.size(), 1u) << "the line's tone, once";
    EXPECT_NEAR(double(heard[0].second - heard[0].first) / kRate, 0.8, 0.03) << "the 0.8 s sample";
}

INSTANTIATE_TEST_SUITE_P(DemoScenes, CorvaloCutsceneSpeech,
                         ::testing::Values(SpeakingScene{"london_intro_nis", "Speech: event 5 (1)", 740.0},
                                           SpeakingScene{"demo_race_decline_nis", "Speech: event 15 (8, 0, 0)", 831.0},
                                           SpeakingScene{"pro_nis_01", "Speech: event 15 (16, 0, 0)", 932.0},
                                           SpeakingScene{"tellon_contest_intro", "Speech: event 35 (1)", 1047.0}),
                         [](const auto& info) { return std::string(info.param.scene); });

// The pro sound (its tone 1319 Hz) is prepared, silent, at the load, sounds from the playback start
// and stops with the scene's purge: each edge no earlier than its logged sample (one 10 ms window
// of slack) and no later than two presented frames and a module tick after it.
TEST(CorvaloCutsceneSound, TheProCutscenesSoundPlaysFromItsStartToItsStop) {
    CutsceneRun run;
    RunCutscene("pro_nis_01", run);
    if (HasFatalFailure()) return;
    EXPECT_NE(run.log.find("AudioNIS: pro cutscene sound type 14 prepared, volume 32767, whoosh 16384\n"), std::string::npos) << run.log;
    const long play = NumberAfter(run.log, "AudioNIS: pro cutscene sound plays at output sample ");
    const long stop = NumberAfter(run.log, "AudioNIS: pro cutscene sound stopped at output sample ");
    ASSERT_GT(play, 0) << run.log;
    ASSERT_GT(stop, play + long(kRate)) << run.log;
    ASSERT_LT(size_t(stop) + kRate / 2, run.left.size()) << "the run goes on past the stop";
    const auto heard = Stretches(run.left, 1319.0);
    ASSERT_EQ(heard.size(), 1u);
    for (const auto& [edge, logged] : {std::pair{heard[0].first, size_t(play)}, std::pair{heard[0].second, size_t(stop)}}) {
        EXPECT_GE(edge + kWindow, logged) << "heard at " << edge << ", logged at " << logged;
        EXPECT_LE(edge, logged + 2 * kFrame + kModuleTick) << "heard at " << edge << ", logged at " << logged;
    }
    // Nothing of it while the scene loads: the instance exists from the load but its Play is 0.
    for (size_t i = size_t(play) > kRate ? size_t(play) - kRate : 0; i + kWindow + 2 * kFrame < size_t(play); i += kWindow)
        EXPECT_LT(Amplitude(run.left, i, 1319.0), kQuiet) << "at sample " << i;
    EXPECT_NE(run.log.find("Speech: event 15 (16, 0, 0) posted at tick "), std::string::npos) << "its line";
}

TEST(CorvaloCutsceneSound, TheContestIntroStartsTheContestAndTheAnnouncerSpeaks) {
    CutsceneRun run;
    RunCutscene("tellon_contest_intro", run);
    if (HasFatalFailure()) return;
    const size_t play = run.log.find("Scene: tellon_contest_intro play at retrace ");
    ASSERT_NE(play, std::string::npos) << run.log;
    const size_t contest = run.log.find("AudioNIS: contest state 8 (the contest starts) after the cutscene's start");
    ASSERT_NE(contest, std::string::npos) << run.log;
    EXPECT_GT(contest, play);
    EXPECT_LT(contest, run.log.find("Scene: tellon_contest_intro stop ")) << "while the intro plays";
    EXPECT_NE(run.log.find("Speech: event 35 (1) posted at tick "), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("AudioNIS: pro cutscene sound"), std::string::npos) << "not a pro cutscene";
}

}  // namespace
