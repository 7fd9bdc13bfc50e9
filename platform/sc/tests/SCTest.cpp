#include <gtest/gtest.h>

#include "platform/sc/SC.h"
#include "platform/sc/SCHost.h"

namespace {

using platform::sc::Settings;

TEST(SystemSettings, DefaultToEnglishFourByThreeStereo) {
    platform::sc::Configure(Settings{});
    EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
    EXPECT_EQ(SCGetProgressiveMode(), 0);
    EXPECT_EQ(SCGetEuRgb60Mode(), 0);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_STEREO);
}

TEST(SystemSettings, OptionsReachTheCalls) {
    Settings s;
    ASSERT_TRUE(platform::sc::ParseLanguage("dutch", s));
    ASSERT_TRUE(platform::sc::ParseAspectRatio("16:9", s));
    ASSERT_TRUE(platform::sc::ParseProgressive("on", s));
    ASSERT_TRUE(platform::sc::ParseEuRgb60("on", s));
    ASSERT_TRUE(platform::sc::ParseSoundMode("surround", s));
    platform::sc::Configure(s);
    EXPECT_EQ(SCGetLanguage(), SC_LANG_DUTCH);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);
    EXPECT_EQ(SCGetProgressiveMode(), 1);
    EXPECT_EQ(SCGetEuRgb60Mode(), 1);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_SURROUND);
    ASSERT_TRUE(platform::sc::ParseLanguage("9", s));  // a language past the named ones
    platform::sc::Configure(s);
    EXPECT_EQ(SCGetLanguage(), 9);
    platform::sc::Configure(Settings{});
}

TEST(SystemSettings, BadValuesAreRefusedAndLeaveTheField) {
    struct Case {
        bool (*parse)(std::string_view, Settings&);
        const char* text;
    };
    const Case cases[] = {
        {platform::sc::ParseLanguage, "English"}, {platform::sc::ParseLanguage, "10"},
        {platform::sc::ParseLanguage, ""},        {platform::sc::ParseAspectRatio, "16x9"},
        {platform::sc::ParseProgressive, "yes"},  {platform::sc::ParseEuRgb60, "1"},
        {platform::sc::ParseSoundMode, "5.1"},
    };
    for (const Case& c : cases) {
        Settings s;
        EXPECT_FALSE(c.parse(c.text, s)) << c.text;
        EXPECT_EQ(s.language, Settings{}.language);
        EXPECT_EQ(s.aspectRatio, Settings{}.aspectRatio);
        EXPECT_EQ(s.soundMode, Settings{}.soundMode);
    }
}

}  // namespace
