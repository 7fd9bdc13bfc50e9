// The HOME menu's speaker archive: our writer's text to the archive, the menu's reader on sound,
// broken and cut archives, and the sounds the menu plays from it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/hbm/HBM.h"
#include "platform/hbm/HBMHost.h"
#include "platform/hbm/HBMSpeaker.h"
#include "platform/os/Host.h"
#include "platform/pad/KPAD.h"
#include "tools/mkdisc/SpeakerSounds.h"

namespace {

namespace hbm = platform::hbm;
using corvalo::tools::mkdisc::BuildSpeakerArchive;

std::vector<uint8_t> Build(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(BuildSpeakerArchive(text, bytes, error)) << error;
    return bytes;
}

int16_t SampleAt(const hbm::SpeakerSound& s, uint32_t i) { return int16_t(uint16_t(s.samples[2 * i] << 8 | s.samples[2 * i + 1])); }

TEST(SpeakerArchive, TheWritersTonesAndClicksReadBackAsTheirSounds) {
    struct Case {
        const char* line;
        int event;
        uint32_t samples;   // at 16 kHz
        double peak;        // of full scale
        int crossings;      // sign changes: twice the tone's cycles
        bool faded;         // starts without a step
    };
    const Case cases[] = {
        {"open tone 500 100 0.5", HBM_SOUND_OPEN, 1600, 0.5, 100, true},
        {"focus tone 2000 20 1", HBM_SOUND_FOCUS, 320, 1.0, 80, true},
        {"select click 10 0.8", HBM_SOUND_SELECT, 160, 0.8, 60, false},  // a 3 kHz square burst
        {"close tone 250 40 0.25", HBM_SOUND_CLOSE, 640, 0.25, 20, true},
    };
    std::string text = "# every kind of line\nrate 16000\n";
    for (const Case& c : cases) text += std::string(c.line) + "\r\n";
    const std::vector<uint8_t> bytes = Build(text);
    hbm::SpeakerSounds sounds;
    ASSERT_TRUE(hbm::ReadSpeakerArchive(bytes.data(), uint32_t(bytes.size()), sounds));
    EXPECT_EQ(sounds.rate, 16000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const hbm::SpeakerSound& s = sounds.sounds[size_t(c.event)];
        ASSERT_NE(s.samples, nullptr);
        ASSERT_EQ(s.count, c.samples);
        int peak = 0, crossings = 0;
        for (uint32_t i = 0; i < s.count; ++i) {
            peak = std::max(peak, std::abs(int(SampleAt(s, i))));
            if (i > 0 && (SampleAt(s, i) < 0) != (SampleAt(s, i - 1) < 0)) ++crossings;
        }
        EXPECT_NEAR(peak / 32767.0, c.peak, 0.02);
        EXPECT_NEAR(crossings, c.crossings, 2);
        if (c.faded) { EXPECT_LT(std::abs(int(SampleAt(s, 0))), 2000) << "no step at the start"; }
    }

    // An event the text leaves out is silent.
    const std::vector<uint8_t> one = Build("rate 32000\nselect tone 1000 10 0.5\n");
    ASSERT_TRUE(hbm::ReadSpeakerArchive(one.data(), uint32_t(one.size()), sounds));
    EXPECT_EQ(sounds.sounds[HBM_SOUND_OPEN].samples, nullptr);
    EXPECT_EQ(sounds.sounds[HBM_SOUND_SELECT].count, 320u);
}

TEST(SpeakerArchive, TheWriterRefusesWhatItCannotWrite) {
    const char* const texts[] = {
        "",                                                   // no sound at all
        "rate 32000\n",                                       // no sound at all
        "open tone 500 10 0.5\n",                             // no rate before the sound
        "rate 32000\nrate 16000\nopen tone 500 10 0.5\n",     // two rates
        "rate 500\nopen tone 100 10 0.5\n",                   // rate too low
        "rate 32000.5\nopen tone 100 10 0.5\n",               // not whole
        "rate 32000\nhover tone 500 10 0.5\n",                // no such event
        "rate 32000\nopen tone 500 10 0.5\nopen tone 600 10 0.5\n",
        "rate 16000\nopen tone 9000 10 0.5\n",                // above half the rate
        "rate 32000\nopen tone 500 10 1.5\n",                 // louder than full scale
        "rate 32000\nopen tone 500 3000 0.5\n",               // longer than a sound may be
        "rate 32000\nopen tone 500 ten 0.5\n",
        "rate 32000\nopen tone 500 10\n",
        "rate 32000\nopen click 10 0.5 7\n",
        "rate 32000\nopen buzz 10 0.5\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(BuildSpeakerArchive(text, bytes, error));
        EXPECT_FALSE(error.empty());
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(BuildSpeakerArchive("rate 32000\nopen tone 500 10 0.5\nclose tone 1 10 0.5\n", bytes, error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }

TEST(SpeakerArchive, ABrokenOrCutArchiveGivesNoSounds) {
    const std::vector<uint8_t> good = Build("rate 32000\nopen tone 800 5 0.5\nclose tone 400 5 0.5\n");
    hbm::SpeakerSounds sounds;
    ASSERT_TRUE(hbm::ReadSpeakerArchive(good.data(), uint32_t(good.size()), sounds));
    // Header at 0 (magic, version at 4, count at 6, rate at 8), entries from 12 (event, offset at
    // +4, samples at +8).
    struct Fault {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
    };
    const Fault faults[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"version", [](std::vector<uint8_t>& b) { Put16(b, 4, 2); }},
        {"no entries", [](std::vector<uint8_t>& b) { Put16(b, 6, 0); }},
        {"more entries than events", [](std::vector<uint8_t>& b) { Put16(b, 6, 5); }},
        {"rate 0", [](std::vector<uint8_t>& b) { Put32(b, 8, 0); }},
        {"rate too high", [](std::vector<uint8_t>& b) { Put32(b, 8, 96000); }},
        {"event out of range", [](std::vector<uint8_t>& b) { Put16(b, 12, 4); }},
        {"event twice", [](std::vector<uint8_t>& b) { Put16(b, 24, 0); }},
        {"sound inside the entries", [](std::vector<uint8_t>& b) { Put32(b, 16, 20); }},
        {"sound past the end", [](std::vector<uint8_t>& b) { Put32(b, 28, uint32_t(b.size()) - 10); }},
        {"offset past the end", [](std::vector<uint8_t>& b) { Put32(b, 28, 0xFFFFFFF0u); }},
        {"empty sound", [](std::vector<uint8_t>& b) { Put32(b, 20, 0); }},
        {"huge sound", [](std::vector<uint8_t>& b) { Put32(b, 20, 0x7FFFFFFFu); }},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        std::vector<uint8_t> bad = good;
        f.apply(bad);
        EXPECT_FALSE(hbm::ReadSpeakerArchive(bad.data(), uint32_t(bad.size()), sounds));
        EXPECT_EQ(sounds.rate, 0u);
        EXPECT_EQ(sounds.sounds[0].samples, nullptr);
    }
    // Every cut short of the whole file: the last sound runs to its end.
    for (uint32_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(hbm::ReadSpeakerArchive(good.data(), size, sounds)) << size << " bytes";
    EXPECT_FALSE(hbm::ReadSpeakerArchive(nullptr, 100, sounds));
}

// The menu as the game drives it, with the game's callback answering as each case says.
class SpeakerMenu : public ::testing::Test {
protected:
    void SetUp() override { hbm::Reset(); }
    void TearDown() override { hbm::Reset(); }

    static int32_t gAnswer;
    static int32_t Answer(int32_t, int32_t) { return gAnswer; }

    void Create(std::vector<uint8_t>& archive, uint32_t size) {
        HBMDataInfo info{};
        info.spkSeBuf = archive.data();
        info.spkSeBufSize = size;
        info.sound_callback = Answer;
        info.backFlag = 1;
        info.frameDelta = 1;
        ASSERT_TRUE(HBMCreate(&info));
        static uint8_t work[64];
        ASSERT_TRUE(HBMCreateSound(nullptr, work, sizeof work));
    }
    // What the speakers play over the next `frames` stereo samples.
    static std::vector<int16_t> Render(uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2, 0);
        hbm::RenderSpeaker(out.data(), frames);
        return out;
    }
    static std::vector<hbm::SpeakerStart> Starts() {
        hbm::SpeakerStart s[32];
        return {s, s + hbm::SpeakerStarts(s, 32)};
    }
    // One frame with `buttons` going down on Remote `channel` (the frame before shows them up).
    static void Press(int channel, uint32_t buttons) {
        KPADStatus records[4];
        std::memset(records, 0, sizeof records);
        HBMControllerData data{};
        for (int c = 0; c < 4; ++c) {
            records[c].dev_type = WPAD_DEV_CORE;
            data.wiiCon[c] = {&records[c], HBM_DEVTYPE_REMOTE};
        }
        HBMUpdateSound();
        HBMCalc(&data);
        records[channel].hold = records[channel].trig = buttons;
        HBMUpdateSound();
        HBMCalc(&data);
    }
};
int32_t SpeakerMenu::gAnswer = 0;

TEST_F(SpeakerMenu, AnEventTheGameLeavesToTheMenuPlaysItsSoundOnBothSides) {
    std::vector<uint8_t> archive = Build("rate 32000\nopen tone 1000 4 0.5\nfocus tone 2000 2 0.5\n");
    hbm::SpeakerSounds sounds;
    ASSERT_TRUE(hbm::ReadSpeakerArchive(archive.data(), uint32_t(archive.size()), sounds));
    const hbm::SpeakerSound& open = sounds.sounds[HBM_SOUND_OPEN];
    ASSERT_EQ(open.count, 128u);

    gAnswer = 0;
    Create(archive, uint32_t(archive.size()));
    HBMInit();  // the opening is heard at once
    std::vector<int16_t> played = Render(96);
    std::vector<int16_t> rest = Render(96);
    played.insert(played.end(), rest.begin(), rest.end());
    for (uint32_t i = 0; i < 192; ++i) {
        const int16_t want = i < open.count ? SampleAt(open, i) : 0;
        ASSERT_EQ(played[2 * i], want) << "sample " << i;
        ASSERT_EQ(played[2 * i + 1], want) << "sample " << i;
    }
    // The speakers add to what is there, and clip at full scale.
    HBMInit();
    std::vector<int16_t> loud(64, 32000);
    hbm::RenderSpeaker(loud.data(), 32);
    int16_t most = *std::max_element(loud.begin(), loud.end()), least = *std::min_element(loud.begin(), loud.end());
    EXPECT_EQ(most, 32767);
    EXPECT_LT(least, 32000);
    EXPECT_GT(least, 32000 - 16384 - 1);

    // A game that plays the sound itself (a non-zero answer) leaves the speakers quiet.
    gAnswer = 1;
    Create(archive, uint32_t(archive.size()));
    HBMInit();
    Press(0, WPAD_BUTTON_DOWN);
    EXPECT_TRUE(Starts().empty());
    for (int16_t v : Render(256)) ASSERT_EQ(v, 0);
}

TEST_F(SpeakerMenu, EachSoundIsTheRemoteDrivingTheMenus) {
    std::vector<uint8_t> archive = Build("rate 32000\nopen tone 1000 4 0.5\nfocus tone 2000 2 0.5\n"
                                         "select tone 1500 3 0.5\nclose tone 500 3 0.5\n");
    gAnswer = 0;
    Create(archive, uint32_t(archive.size()));
    HBMInit();
    Press(2, WPAD_BUTTON_DOWN);  // the focus to the item below "close"
    Press(2, WPAD_BUTTON_UP);    // and back
    Press(1, WPAD_BUTTON_A);     // "close" chosen: the choice and the closing
    HBMUpdateSound();
    const std::vector<hbm::SpeakerStart> starts = Starts();
    const std::vector<std::pair<int32_t, int32_t>> want = {
        {HBM_SOUND_OPEN, 0}, {HBM_SOUND_FOCUS, 2}, {HBM_SOUND_FOCUS, 2}, {HBM_SOUND_SELECT, 1}, {HBM_SOUND_CLOSE, 1}};
    ASSERT_EQ(starts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(starts[i].event, want[i].first) << i;
        EXPECT_EQ(starts[i].channel, want[i].second) << i;
    }
    // The choice and the closing started together are heard together, each to its end.
    hbm::SpeakerSounds sounds;
    ASSERT_TRUE(hbm::ReadSpeakerArchive(archive.data(), uint32_t(archive.size()), sounds));
    const hbm::SpeakerSound &select = sounds.sounds[HBM_SOUND_SELECT], &close = sounds.sounds[HBM_SOUND_CLOSE];
    Create(archive, uint32_t(archive.size()));
    HBMInit();
    Render(200);  // the opening rings out
    Press(1, WPAD_BUTTON_A);
    HBMUpdateSound();
    const std::vector<int16_t> both = Render(200);
    for (uint32_t i = 0; i < 200; ++i) {
        const int want2 = (i < select.count ? SampleAt(select, i) : 0) + (i < close.count ? SampleAt(close, i) : 0);
        ASSERT_EQ(both[2 * i], int16_t(std::clamp(want2, -32768, 32767))) << "sample " << i;
    }
}

TEST_F(SpeakerMenu, ACutOrMissingArchiveLeavesTheMenuSilent) {
    std::vector<uint8_t> archive = Build("rate 32000\nopen tone 1000 4 0.5\n");
    for (uint32_t size : {0u, 12u, uint32_t(archive.size()) - 1}) {
        SCOPED_TRACE(size);
        gAnswer = 0;
        static std::vector<std::string> reports;
        reports.clear();
        platform::os::SetReportSink([](std::string_view text, void*) {
            if (text.find("speaker") != std::string_view::npos) reports.emplace_back(text);
        }, nullptr);
        Create(archive, size);
        HBMInit();
        platform::os::SetReportSink(nullptr, nullptr);
        ASSERT_EQ(reports.size(), 1u) << "said once";
        Press(0, WPAD_BUTTON_DOWN);
        EXPECT_TRUE(Starts().empty());
        for (int16_t v : Render(256)) ASSERT_EQ(v, 0);
        EXPECT_EQ(hbm::CurrentView().phase, hbm::Phase::Opening) << "the menu itself runs";
    }
}

}  // namespace
