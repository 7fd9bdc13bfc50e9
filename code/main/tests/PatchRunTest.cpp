// The mastering voice is the one "Global.ptc" describes: on a copy of the demo disc whose
// "Master" gain defaults to 0.5 instead of 1.0, the front end's chime plays 6 dB lower.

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
#include "tests/support/TestPlatform.h"
#include "tools/audio/PtcWriter.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;

using corvalo::test::ReadBytes;

// The loudest sample of the chime on the right channel over the run, after a run of 600 frames with A pressed.
float ChimePeak(const fs::path& disc, const fs::path& dir, std::string* log) {
    fs::create_directories(dir);
    const fs::path script = dir / "press.txt", wav = dir / "fe.wav", logFile = dir / "run.log";
    std::ofstream(script) << "0ms 0 connect remote\n100f 0 press a\n+100ms 0 release a\n";
    EXPECT_TRUE(corvalo::test::RunsClean(corvalo::test::CorvaloCommand(dir / "nand", disc.string()) + " --frames 600 --input " +
                                             script.string() + " --dump-audio " + wav.string() + " --log " + logFile.string() +
                                             " >/dev/null 2>" + (dir / "err.txt").string(),
                                         dir / "err.txt"));
    *log = corvalo::test::ReadHostFile(logFile);
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    EXPECT_TRUE(corvalo::tools::audio::ReadWav(ReadBytes(wav), &played, &reason)) << reason;
    float peak = 0.0f;
    // The front end's song is the same on both speakers; the chime is the right's beyond it.
    for (size_t i = 1; i < played.interleaved.size(); i += 2)
        peak = std::max(peak, std::fabs(played.interleaved[i] - played.interleaved[i - 1]));
    return peak;
}

TEST(CorvaloPatches, AMasterGainOfAHalfInGlobalPtcPlaysTheChimeSixDecibelsLower) {
    const fs::path dir = corvalo::test::DiscPath() / "patch-run";
    fs::remove_all(dir);
    const fs::path copy = dir / "disc";
    fs::create_directories(copy);
    fs::copy(CORVALO_DEMO_DISC, copy, fs::copy_options::recursive);
    std::ifstream in(corvalo::test::SourcePath("tools/disc/audio/VoiceBuilder/Global.ptc.txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string from = "param f \"Gain 48878C7A\" 1.0";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), "param f \"Gain 48878C7A\" 0.5");
    const corvalo::tools::audio::Assembled global = corvalo::tools::audio::BuildPtc(text);
    ASSERT_EQ(global.error, "");
    std::ofstream(copy / "data/audio/VoiceBuilder/Global.ptc", std::ios::binary)
        .write(reinterpret_cast<const char*>(global.image.data()), std::streamsize(global.image.size()));

    std::string log, halfLog;
    const float full = ChimePeak(CORVALO_DEMO_DISC, dir / "full", &log);
    const float half = ChimePeak(copy, dir / "half", &halfLog);
    EXPECT_NE(log.find("AudioCore: 13 of 13 voice patches registered"), std::string::npos) << log;
    EXPECT_NE(log.find("AudioCore: \"Master\" of Global.ptc: SubMix, Gain, GainFader, VuMeter, Dac"), std::string::npos) << log;
    EXPECT_NE(halfLog.find("AudioCore: engine running"), std::string::npos) << halfLog;
    ASSERT_GT(full, 0.4f) << "the chime is heard";
    EXPECT_NEAR(20.0 * std::log10(full / half), 6.0, 0.2);
}

}  // namespace
