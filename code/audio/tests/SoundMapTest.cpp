// The front end's sound maps: the map text as the sound designers write it (line ends, blank
// lines, delimiters, repeats, capacity) and the two maps' plays, starts and stops. No broker runs
// here, so the sounds' instances are made without a module behind them; the heard chime is in
// AudioSystemTest.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code/audio/SoundMap.h"

namespace {

using Vyk::Audio::cFeSingleSoundMap;
using Vyk::Audio::cPersistentSoundMap;

struct Entry {
    std::string name;
    int32_t value;
    bool operator==(const Entry&) const = default;
};

template <class Map> std::vector<Entry> Entries(const Map& map) {
    std::vector<Entry> out;
    for (int32_t i = 0; i < map.GetNumSounds(); ++i) out.push_back({map.GetKey(i), map.GetValue(i)});
    return out;
}

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<Entry> entries;
};

TEST(SoundMapTest, TheMapTextGivesItsEntriesInFileOrder) {
    const std::string overlong(64, 'n'), longest(63, 'l');
    const ParseCase cases[] = {
        {"carriage returns dropped, the rest of a line ignored", "ui_a 3\r\nui_b 7 two more\r\n", {{"ui_a", 3}, {"ui_b", 7}}},
        {"an empty line between entries is skipped", "ui_a 3\n\nui_b 7\n", {{"ui_a", 3}, {"ui_b", 7}}},
        {"a blank line at the end adds one empty entry", "ui_a 3\nui_b 7\n\n", {{"ui_a", 3}, {"ui_b", 7}, {"", 0}}},
        {"\"(\" ends the name and the number's token is empty", "ui_a(5)\n", {{"ui_a", 0}}},
        {"a comma ends the name too", "ui_a,5\n", {{"ui_a", 0}}},
        {"a name alone takes the next line's first token and loses the line", "ui_a\nui_b 7\nui_c 2\n", {{"ui_a", 0}, {"ui_c", 2}}},
        {"signs, and digits up to the first other character", "ui_a -4x\nui_b +12)\n", {{"ui_a", -4}, {"ui_b", 12}}},
        {"tabs, vertical tabs and form feeds are white space; no final line end", "\tui_a\v\f3", {{"ui_a", 3}}},
        {"an overflowing number saturates", "ui_a 99999999999\n", {{"ui_a", 2147483647}}},
        {"a name of 64 characters is dropped, one of 63 kept", overlong + " 1\n" + longest + " 2\n", {{longest, 2}}},
        {"an empty text has no entries", "", {}},
    };
    for (const ParseCase& c : cases) {
        cFeSingleSoundMap map;
        map.Parse(c.text.data(), uint32_t(c.text.size()));
        EXPECT_EQ(Entries(map), c.entries) << c.what;
    }
}

TEST(SoundMapTest, EntriesPastTheCapacityAreIgnored) {
    std::string text;
    for (int i = 0; i < 101; ++i) text += "s" + std::to_string(i) + " " + std::to_string(i) + "\n";
    cFeSingleSoundMap single;
    single.Parse(text.data(), uint32_t(text.size()));
    EXPECT_EQ(single.GetNumSounds(), 100);
    EXPECT_EQ(single.Find("s99"), 99);
    EXPECT_EQ(single.Find("s100"), -1) << "the 101st";
    cPersistentSoundMap persistent;
    persistent.Parse(text.data(), uint32_t(text.size()));
    EXPECT_EQ(persistent.GetNumSounds(), 50);
    EXPECT_EQ(persistent.Find("s50"), -1) << "the 51st";
}

TEST(SoundMapTest, PlayFindsTheFirstOfEqualNamesExactlyAndMakesOneInstance) {
    const std::string text = "ui_a 3\nui_a 4\nui_b 5\n";
    cFeSingleSoundMap map;
    map.Parse(text.data(), uint32_t(text.size()));
    EXPECT_EQ(map.Find("ui_a"), 0);
    EXPECT_EQ(map.GetValue(map.Find("ui_a")), 3) << "the first duplicate wins";
    map.play("ui_a");
    map.play("UI_A");
    map.play("ui_");
    map.play(nullptr);
    ASSERT_EQ(map.GetPlayCount(), 1u) << "names compare exactly; unknown names play nothing";
    EXPECT_STREQ(map.GetKept(0), "ui_a");
    EXPECT_EQ(map.GetCreatedInstances(), 0u) << "without the broker the instance has no module";
}

TEST(SoundMapTest, ALoopStartsOnceAndStopsOnce) {
    const std::string text = "ui_loop 2\nui_other 1\n";
    cPersistentSoundMap map;
    map.Parse(text.data(), uint32_t(text.size()));
    map.startPersistentSound("ui_loop", 100, 7);
    map.startPersistentSound("ui_loop", 100, 7);
    EXPECT_EQ(map.GetStartCount(), 1u) << "two starts, one instance";
    EXPECT_TRUE(map.IsPlaying("ui_loop"));
    EXPECT_EQ(map.GetPlayingCount(), 1);
    map.startPersistentSound("ui_unknown", 0, 0);
    EXPECT_EQ(map.GetPlayingCount(), 1) << "an unknown name starts nothing";
    map.stopPersistentSound("ui_loop");
    map.stopPersistentSound("ui_loop");
    map.stopPersistentSound("ui_other");
    EXPECT_EQ(map.GetStopCount(), 1u) << "the second stop, and a stop of a loop that never ran, do nothing";
    EXPECT_FALSE(map.IsPlaying("ui_loop"));
    map.startPersistentSound("ui_loop", 0, 0);
    EXPECT_TRUE(map.IsPlaying("ui_loop")) << "a stopped loop starts again";
    map.StopAll();
    EXPECT_EQ(map.GetPlayingCount(), 0) << "the map's end deletes its running loops";
}

TEST(SoundMapTest, AMissingFileLeavesTheMapEmpty) {
    cFeSingleSoundMap map;
    EXPECT_FALSE(map.load("data\\audio/fe/no_such_map.txt"));
    EXPECT_FALSE(map.load("data\\audio/fe/no_such_map.txt")) << "reported once, still false";
    EXPECT_EQ(map.GetNumSounds(), 0);
    map.play("ui_gate_pass");
    EXPECT_EQ(map.GetPlayCount(), 0u);
}

}  // namespace
