// The language manager: detection by the archives on a disc, the demo disc's English and French
// packs (every label the code names), distances and labels with arguments.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "code/fe/LanguageManager.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestLabels.h"
#include "tests/support/TestPlatform.h"

namespace {

namespace fs = std::filesystem;
using Qe::Localizer::LocalizerManager;
using Vyk::FE::LanguageManager;

// The labels the game's code asks the localiser for by name.
constexpr const char* kCodeLabels[] = {
    "ID_LOADING", "ID_COMMON_DATE_FORMAT", "ID_COMMON_TIME_FORMAT", "ID_COMMON_SORTING_FORMAT", "ID_COMMON_CURRENCY_FORMAT",
    "ID_COMMON_NUMBER_FORMAT", "CMN_METRIC_METERS", "CMN_METRIC_METER_FLOAT", "CMN_METRIC_FEET", "CMN_METRIC_TIME_FLOAT",
    "CMN_METRIC_DEGREES", "CMN_TIME", "CMN_SCORE", "CMN_SECOND", "CMN_SECONDS", "CMN_MEDICAL_BILL_TO_BEAT",
    "CMN_GATE_PASSED_BONUS", "MUL_MEDICALBILL", "MUL_TIMETOBEAT", "MUL_SCORETOBEAT", "MUL_DRAW", "POP_ROUND",
    "PARTY_PLAY_EVENT_FINISHED", "MUL_PLAYER_1", "MUL_PLAYER_2", "MUL_PLAYER_3", "MUL_PLAYER_4", "MUL_PLAYER_NAME_1",
    "MUL_PLAYER_NAME_2", "MUL_PLAYER_NAME_3", "MUL_PLAYER_NAME_4", "BKP_RECORD_UNIT_METRES", "BKP_RECORD_UNIT_FEET",
    "BKP_RECORD_SECONDS", "BKP_RECORD_NOT_SET", "BKP_RECORD_PERCENT", "BKP_RECORD_BRUISES", "BKP_RECORD_SPRAINS",
    "BKP_RECORD_BREAKS", "BKP_RECORD_PROGRESS", "FE_WELCOME",
    // the popups' messages and buttons (the Balance Board's and the movable objects' reset)
    "POP_WARNING", "POP_67", "POP_59", "POP_42", "POP_65", "POP_62", "POP_68", "POP_69", "POP_71", "POP_DISABLE_BB",
    "CMN_YES", "CMN_NO", "CAS_GOOFY", "CAS_REGULAR",
};

class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool mounted = corvalo::test::MountTestDisc("languages");
        ASSERT_TRUE(mounted);
    }
    void TearDown() override {
        if (LanguageManager::IsInitialized()) LanguageManager::Shutdown();
        corvalo::test::ClearLabels();
        LanguageManager::mUnitType = 1;
    }
    // A disc folder with the given archives and, when asked, the demo disc's language packs.
    static fs::path Disc(const std::string& name, std::vector<std::string> archives, bool packs) {
        const fs::path root = corvalo::test::DiscPath() / ("languages-" + name);
        fs::remove_all(root);
        fs::create_directories(root / "data" / "big");
        for (const std::string& a : archives) std::ofstream(root / "data" / "big" / (a + ".big")) << "";
        if (packs) fs::create_directories(root / "data" / "fe");
        if (packs)
            fs::copy(fs::path(CORVALO_DEMO_DISC) / "data" / "fe" / "languages", root / "data" / "fe" / "languages",
                     fs::copy_options::recursive);
        platform::dvd::SetDiscRoot(root.string());
        return root;
    }
    static std::u16string Wide(const char* label) {
        uint16_t out[128];
        LocalizerManager::PackedToUCS2(out, 128, LocalizerManager::GetPackedString(label, true));
        return std::u16string(reinterpret_cast<const char16_t*>(out));
    }
};

TEST_F(LanguageManagerTest, TheLanguageIsTheFirstArchiveOnTheDiscJapaneseFirst) {
    const struct {
        const char* name;
        std::vector<std::string> archives;
        LanguageManager::eLanguages language;
    } cases[] = {{"french", {"french"}, LanguageManager::eLANGUAGE_FRENCH},
                 {"japanese", {"english", "french", "japanese"}, LanguageManager::eLANGUAGE_JAPANESE},
                 {"none", {}, LanguageManager::eLANGUAGE_JAPANESE},
                 {"order", {"dutch", "german"}, LanguageManager::eLANGUAGE_GERMAN},
                 {"english", {"english", "french"}, LanguageManager::eLANGUAGE_ENGLISH}};
    for (const auto& c : cases) {
        Disc(c.name, c.archives, false);
        EXPECT_EQ(LanguageManager::DetectConsoleLanguage(), c.language) << c.name;
    }
}

TEST_F(LanguageManagerTest, TheDemoPacksHoldEveryLabelTheCodeNames) {
    Disc("demo", {"english", "french"}, true);
    LanguageManager::Initialize(false);
    EXPECT_STREQ(LanguageManager::GetCurrentLanguageName(), "ENGLISH");
    LanguageManager::LoadLanguage();
    EXPECT_EQ(LanguageManager::GetLoadedCategoryCount(), 3);
    for (const char* label : kCodeLabels) EXPECT_TRUE(LocalizerManager::DoesStringExist(LocalizerManager::StringHash(label))) << label;
    EXPECT_EQ(Wide("FE_WELCOME"), u"Ride the park, land the tricks");
    EXPECT_STREQ(LocalizerManager::GetPackedString("NO_SUCH_LABEL", true), " ") << "a missing label reads as one space";
    char date[16];
    LocalizerManager::FormatDate(date, sizeof date, 5, 3, 2007, false);
    EXPECT_STREQ(date, "03/05/2007") << "the English date label is in effect";

    LanguageManager::SetLanguage(LanguageManager::eLANGUAGE_FRENCH);
    EXPECT_STREQ(LanguageManager::GetCurrentLanguageName(), "FRENCH");
    EXPECT_EQ(LanguageManager::GetLoadedCategoryCount(), 3);
    for (const char* label : kCodeLabels) EXPECT_TRUE(LocalizerManager::DoesStringExist(LocalizerManager::StringHash(label))) << label;
    EXPECT_EQ(Wide("FE_WELCOME"), u"Roule dans le parc, r\u00e9ussis les figures");
    EXPECT_EQ(Wide("MUL_DRAW"), u"\u00c9galit\u00e9 !");
    LocalizerManager::FormatDate(date, sizeof date, 5, 3, 2007, false);
    EXPECT_STREQ(date, "05/03/2007");
    char money[32];
    LocalizerManager::FormatCurrency(money, sizeof money, 1234.5f, false);
    uint16_t wide[32];
    LocalizerManager::PackedToUCS2(wide, 32, money);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)), u"1 235 \u20ac");

    // A language no row has reloads the current one. (The count itself: any number past the
    // enumeration's range would be no language value at all.)
    LanguageManager::SetLanguage(LanguageManager::eLANGUAGE_MAX);
    EXPECT_STREQ(LanguageManager::GetCurrentLanguageName(), "FRENCH");
    EXPECT_EQ(LanguageManager::GetLoadedCategoryCount(), 3);
    EXPECT_GE(LanguageManager::mLocalizerDatabaseID, 0);
}

TEST_F(LanguageManagerTest, AMissingPackIsLeftOutAndTheOthersLoad) {
    const fs::path root = Disc("missing", {"english"}, true);
    fs::remove(root / "data" / "fe" / "languages" / "english" / "LANGUAGE_English_FrontEnd.BIN");
    std::ofstream(root / "data" / "fe" / "languages" / "english" / "LANGUAGE_English_InGame.BIN") << "broken";
    LanguageManager::Initialize(false);
    LanguageManager::LoadLanguage();
    EXPECT_EQ(LanguageManager::GetLoadedCategoryCount(), 1);
    EXPECT_TRUE(LocalizerManager::DoesStringExist(LocalizerManager::StringHash("CMN_TIME")));
    EXPECT_FALSE(LocalizerManager::DoesStringExist(LocalizerManager::StringHash("ID_LOADING")));
}

TEST_F(LanguageManagerTest, DistancesInTheProfilesUnits) {
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_METERS", "{0:f.0} m"));
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_METER_FLOAT", "{0:f.1} m"));
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_FEET", "{0:d} ft"));
    ASSERT_TRUE(corvalo::test::SetLabel("MY_UNIT", "{0:d} units"));
    const struct {
        int units;
        float metres;
        const char* label;
        bool decimal, withUnit;
        const char* out;
    } cases[] = {{1, 10.0f, nullptr, false, true, "30 ft"},  {1, 10.0f, nullptr, true, false, "30"},
                 {1, 10.9f, nullptr, false, true, "32 ft"},  {1, 10.0f, "MY_UNIT", false, true, "30 units"},
                 {0, 10.0f, nullptr, false, true, "10 m"},   {0, 12.25f, nullptr, true, true, "12.3 m"},
                 {0, 12.25f, nullptr, true, false, "12.3"},  {0, 12.25f, nullptr, false, false, "12"},
                 {2, 10.0f, nullptr, false, true, ""}};
    for (const auto& c : cases) {
        LanguageManager::mUnitType = c.units;
        char out[32] = "x";
        LanguageManager::FormatDistance(out, sizeof out, c.metres, c.label ? LocalizerManager::StringHash(c.label) : 0, c.decimal,
                                        c.withUnit);
        EXPECT_STREQ(out, c.out) << c.units << " " << c.metres;
    }
}

TEST_F(LanguageManagerTest, LabelsWithArguments) {
    LanguageManager::mUnitType = 0;
    ASSERT_TRUE(corvalo::test::SetLabel("GOAL", "{0:d} and {1:~}"));
    ASSERT_TRUE(corvalo::test::SetLabel("LABEL_X", "the x"));
    ASSERT_TRUE(corvalo::test::SetLabel("GAP", "{0:s}!"));
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_METER_FLOAT", "{0:f.1} m"));
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_TIME_FLOAT", "{0:f.2} s"));
    ASSERT_TRUE(corvalo::test::SetLabel("CMN_METRIC_DEGREES", "{0:d} deg"));
    ASSERT_TRUE(corvalo::test::SetLabel("ELEVEN", "{0:d}"));
    const std::string longText(130, 'a');
    const struct {
        const char* label;
        const char* args;
        const char* out;
    } cases[] = {{"GOAL", "d:5,$LABEL_X", "5 and the x"},
                 {"$GOAL", "d:5,,LABEL_X", "5 and the x"},
                 {"$NOT_IN_ANY_PACK", "d:5", "$NOT_IN_ANY_PACK"},
                 {"GAP", "q:10", "10.0 m!"},
                 {"GAP", "t:1.5", "1.50 s!"},
                 {"GAP", "s:90", "90 deg!"},
                 {"GAP", "plain", "plain!"},
                 {"ELEVEN", "d:1,d:2,d:3,d:4,d:5,d:6,d:7,d:8,d:9,d:10,d:11", ""},
                 {"GAP", longText.c_str(), ""}};
    for (const auto& c : cases) {
        char out[64] = "x";
        LanguageManager::FormatStringWithArguments(out, sizeof out, c.label, c.args);
        EXPECT_STREQ(out, c.out) << c.label << " " << c.args;
    }
}

}  // namespace
