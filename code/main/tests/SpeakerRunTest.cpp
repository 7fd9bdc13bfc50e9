// The HOME menu's speaker sounds in a headless run: --dump-speaker holds each sound the menu
// played, from the frame of its press to at most two frames after it, and the TV's pictures and
// sound are the same with the dump as without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code/main/tests/RunSupport.h"
#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMSpeaker.h"
#include "tools/audio/SampleWriter.h"

namespace {

namespace fs = std::filesystem;
using corvalo::test::ReadBytes;

constexpr int kRate = 32000;
constexpr int kFrames = 900;

// A run of the HOME menu ride in `dir`; with a speaker dump when `speaker` is not empty.
void RunHomeRide(const fs::path& dir, const fs::path& speaker) {
    fs::remove_all(dir);
    fs::create_directories(dir / "frames");
    std::string command = corvalo::test::CorvaloCommand(dir / "nand") + " --input " + CORVALO_RIDES +
                          "/home_menu.txt --frames " + std::to_string(kFrames) + " --dump-frames " +
                          (dir / "frames").string() + " --dump-audio " + (dir / "tv.wav").string();
    if (!speaker.empty()) command += " --dump-speaker " + speaker.string();
    ASSERT_TRUE(corvalo::test::RunsClean(command + " >/dev/null 2>" + (dir / "err.txt").string(), dir / "err.txt"));
}

int16_t Be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

TEST(CorvaloSpeaker, TheHomeMenusSoundsFollowTheirPressesAndLeaveTheTvAlone) {
    const fs::path base = corvalo::test::DiscPath() / "speaker-run";
    const fs::path speaker = base / "speaker.wav";
    fs::remove_all(base);
    RunHomeRide(base / "with", speaker);
    RunHomeRide(base / "without", {});

    // The disc's sounds, as the menu reads them: the dump must hold them sample for sample.
    const std::vector<uint8_t> archive = ReadBytes(fs::path(CORVALO_DEMO_DISC) / "data/hbm/HomeButton2/SpeakerSe.arc");
    platform::hbm::SpeakerSounds sounds;
    ASSERT_TRUE(platform::hbm::ReadSpeakerArchive(archive.data(), uint32_t(archive.size()), sounds));
    ASSERT_EQ(sounds.rate, uint32_t(kRate)) << "the disc's sounds play at the output rate, unresampled";

    const std::vector<uint8_t> wav = ReadBytes(speaker);
    corvalo::tools::audio::SampleSource played;
    std::string reason;
    ASSERT_TRUE(corvalo::tools::audio::ReadWav(wav, &played, &reason)) << reason;
    ASSERT_EQ(played.channels, 2);
    ASSERT_EQ(played.sampleRate, uint32_t(kRate));
    ASSERT_GT(wav.size(), 44u);
    const size_t count = (wav.size() - 44) / 4;
    EXPECT_GE(count, size_t(kFrames - 10) * kRate / 60) << "the dump runs to the end of the run";
    auto left = [&](size_t i) { return int16_t(uint16_t(wav[44 + 4 * i] | wav[45 + 4 * i] << 8)); };
    auto right = [&](size_t i) { return int16_t(uint16_t(wav[46 + 4 * i] | wav[47 + 4 * i] << 8)); };

    // The ride's presses (tools/disc/rides/home_menu.txt) and what each must sound like: "close"
    // chosen is heard with the closing that comes with it.
    struct Press {
        const char* what;
        int frame;
        std::vector<int32_t> events;
    };
    const Press presses[] = {
        {"home opens the menu", 600, {HBM_SOUND_OPEN}},
        {"down moves the focus", 650, {HBM_SOUND_FOCUS}},
        {"up moves it back", 676, {HBM_SOUND_FOCUS}},
        {"A chooses close", 700, {HBM_SOUND_SELECT, HBM_SOUND_CLOSE}},
    };
    size_t silentFrom = 0;
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        const size_t pressAt = size_t(p.frame) * kRate / 60;
        for (size_t i = silentFrom; i < pressAt && i < count; ++i)
            ASSERT_EQ(left(i), 0) << "nothing before the press, sample " << i;
        size_t onset = pressAt;
        while (onset < count && left(onset) == 0) ++onset;
        ASSERT_LT(onset, count) << "a sound after the press";
        const int frame = int(onset * 60 / kRate);
        EXPECT_GE(frame, p.frame);
        EXPECT_LE(frame, p.frame + 2) << "in the second frame after the press at the latest; sample " << onset;
        // A sound's first sample may be 0: line the dump up with the first one that is not.
        uint32_t length = 0;
        for (int32_t e : p.events) length = std::max(length, sounds.sounds[size_t(e)].count);
        size_t lead = 0;
        auto expected = [&](uint32_t i) {
            int32_t sum = 0;
            for (int32_t e : p.events) {
                const platform::hbm::SpeakerSound& s = sounds.sounds[size_t(e)];
                if (i < s.count) sum += Be16(s.samples + 2 * i);
            }
            return int16_t(std::clamp(sum, -32768, 32767));
        };
        while (lead < length && expected(uint32_t(lead)) == 0) ++lead;
        ASSERT_LT(lead, length);
        const size_t start = onset - lead;
        for (uint32_t i = 0; i < length && start + i < count; ++i) {
            ASSERT_EQ(left(start + i), expected(i)) << "sample " << i << " of the sound";
            ASSERT_EQ(right(start + i), expected(i)) << "sample " << i << " of the sound";
        }
        silentFrom = start + length;
    }
    for (size_t i = silentFrom; i < count; ++i) ASSERT_EQ(left(i), 0) << "nothing after the closing, sample " << i;

    // The TV's sound and every frame are the same with the speaker dump as without it.
    EXPECT_EQ(ReadBytes(base / "with" / "tv.wav"), ReadBytes(base / "without" / "tv.wav"));
    std::vector<fs::path> frames;
    for (const fs::directory_entry& e : fs::directory_iterator(base / "with" / "frames")) frames.push_back(e.path().filename());
    ASSERT_GT(frames.size(), size_t(kFrames - 10));
    for (const fs::path& f : frames)
        ASSERT_EQ(ReadBytes(base / "with" / "frames" / f), ReadBytes(base / "without" / "frames" / f)) << f;
}

}  // namespace
