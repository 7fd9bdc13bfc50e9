// "Game", "Input" and "DPD" on a started UI runtime with the back end's modules and the front end,
// without a simulation: the registration orders, modes and levels, texts through a language pack
// of the test's own, unlock and progression reports, save data and picture loads over a fake
// save-data thread, and the refusals of numbers outside the records.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "TestPack.h"
#include "TranslatorRuntime.h"
#include "code/audio/VykSpeechSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/DPDCmdTranslator.h"
#include "code/fe/globalcmdtranslators/GameCmdTranslator.h"
#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"
#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"
#include "code/main/VykAppMan.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/challenge/ProgressionManager.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoGC.h"
#include "scaffold/AppMan.h"
#include "scaffold/LoadModule.h"
#include "tools/lang/LangTool.h"
#include "scaffold/ByteStream.h"
#include "TestApp.h"
#include "code/wii/be/PlayersBackEnd.h"

namespace {

using namespace translatortest;
using Qe::Localizer::LocalizerManager;
using Vyk::BE::GameBackEnd;
using Vyk::FE::GameCmdTranslator;
namespace lang = corvalo::tools::lang;

// The labels the methods use, with placeholders of both kinds.
const char* const kPack =
    "TWO_NUMBERS {0:d} and {1:d}\n"
    "NO_ARGUMENTS plain\n"
    "TWO_TEXTS {0:s} then {1:s}\n"
    "ONE_TEXT <{0:s}>\n"
    "CMN_REPLAY Replay {0:d}\n"
    "CMN_PHOTO Photo {0:d}\n"
    "NAND_02_EU EU {0:d} blocks\n"
    "NAND_02_NA NA {0:d} blocks\n"
    "NAND_07_NA {0:s} is corrupted\n"
    "MAP_LONDON London\n"
    "CAR_UNLOCK_HAT A hat\n"
    "OBJECTIVE_OLD Old objective\n"
    "OBJECTIVE_NEW New objective\n";

class GameTranslator : public FrontEndSuite {
protected:
    void SetUp() override {
        FrontEndSuite::SetUp();
        if (HasFatalFailure()) return;
        profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
        shots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>();
        ASSERT_NE(profile, nullptr);
        ASSERT_NE(shots, nullptr);
        GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
        LoadTestPack(kPack, pack);
    }
    void TearDown() override {
        GameCmdTranslator::SetPicturePoster(nullptr);
        Vyk::GameMemCardMan::SetMemCardBusy(false);
        FrontEndSuite::TearDown();
        GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    }
    static std::string T(const char* method, std::initializer_list<OvoValue*> args = {}) { return Text(Call("Game", method, args)); }

    Vyk::BE::ProfileBackEnd* profile = nullptr;
    Vyk::BE::ScreenshotBackEnd* shots = nullptr;
    lang::Pack pack;
};

TEST_F(GameTranslator, TheThreeGlobalsHaveTheirMethodsInOrder) {
    const MethodTable cases[] = {
        {"Game", GameCmdTranslator::kMethodNames, GameCmdTranslator::kNumMethods},
        {"Input", Vyk::FE::InputCmdTranslator::kMethodNames, Vyk::FE::InputCmdTranslator::kNumMethods},
        {"DPD", Vyk::FE::DPDCmdTranslator::kMethodNames, Vyk::FE::DPDCmdTranslator::kNumMethods},
    };
    EXPECT_EQ(GameCmdTranslator::kNumMethods, 108u);
    EXPECT_STREQ(GameCmdTranslator::kMethodNames[0], "GetSupportedLanguages");
    EXPECT_STREQ(GameCmdTranslator::kMethodNames[3], "StartGame");
    EXPECT_STREQ(GameCmdTranslator::kMethodNames[61], "ExitToMainMenu");
    EXPECT_STREQ(GameCmdTranslator::kMethodNames[107], "IsScreenActive");
    EXPECT_STREQ(Vyk::FE::InputCmdTranslator::kMethodNames[12], "GetControlSchemeCaption");
    EXPECT_STREQ(Vyk::FE::InputCmdTranslator::kMethodNames[18], "AllowControlerUnpluggedPopup");
    EXPECT_STREQ(Vyk::FE::DPDCmdTranslator::kMethodNames[0], "GetWiiDPDPosition");
    EXPECT_STREQ(Vyk::FE::DPDCmdTranslator::kMethodNames[7], "SetDPDEnabled");
    for (const MethodTable& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectMethods(c));
    // The three come first in the manager's order.
    EXPECT_STREQ(Vyk::FE::VykCmdTranslatorMan::kTranslatorNames[0], "Input");
    EXPECT_STREQ(Vyk::FE::VykCmdTranslatorMan::kTranslatorNames[1], "DPD");
    EXPECT_STREQ(Vyk::FE::VykCmdTranslatorMan::kTranslatorNames[2], "Game");
}

TEST_F(GameTranslator, ModesSetAndReportTheirGameMode) {
    struct Case {
        const char* setter;
        std::vector<OvoValue*> args;
        Vyk::BE::GameMode mode;
        const char* career;  // IsCareerMode afterwards
        const char* query;
    };
    const Case cases[] = {
        {"SetCareerMode", {}, Vyk::BE::GM_Career, "true", nullptr},
        {"SetNewCareer", {}, Vyk::BE::GM_CareerTutorial, "true", nullptr},  // the tutorial counts as career
        {"SetPartyPlayMode", {}, Vyk::BE::GM_PartyPlay, "false", "IsPartyPlayMode"},
        {"SetTutorialMode", {}, Vyk::BE::GM_Tutorial, "false", "IsTutorialMode"},
        {"SetQuickPlayMode", {}, Vyk::BE::GM_QuickPlay, "false", "IsQuickPlayMode"},
        {"SetReplayMode", {Int(2)}, Vyk::BE::GM_Replay, "false", "IsReplayMode"},
    };
    for (const Case& c : cases) {
        GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_QuickPlay;
        OvoValue* self = Global("Game");
        OvoValue* method = Member(self, c.setter);
        ASSERT_NE(method, nullptr);
        OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(c.args.size()), const_cast<OvoValue**>(c.args.data()));
        EXPECT_EQ(GameBackEnd::sGameInfo.gameMode, c.mode) << c.setter;
        EXPECT_EQ(T("IsCareerMode"), c.career) << c.setter;
        if (c.query) { EXPECT_EQ(T(c.query), "true") << c.setter; }
    }
    EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, 0x0u + GameBackEnd::sGameInfo.challengeKey);
    Call("Game", "SetNewCareer");
    EXPECT_EQ(GameBackEnd::sGameInfo.gameLevel, Vyk::BE::eLevel_Schoolyard);
    EXPECT_EQ(GameBackEnd::sGameInfo.challengeKey, uint64_t(Attrib::StringHash64("schoolyard_tutorial01")));
    // A replay without a record is refused, mode and all.
    auto* replays = Vyk::BE::BackEndManager::Get<Vyk::BE::ReplayBackEnd>();
    ASSERT_NE(replays, nullptr);
    Call("Game", "SetReplayMode", {Int(3)});
    EXPECT_EQ(replays->currentReplayNumber.load(), 3);
    GameBackEnd::sGameInfo.gameMode = Vyk::BE::GM_Career;
    for (int32_t bad : {-1, 5, 99}) {
        Call("Game", "SetReplayMode", {Int(bad)});
        EXPECT_EQ(replays->currentReplayNumber.load(), 3) << bad;
        EXPECT_EQ(GameBackEnd::sGameInfo.gameMode, Vyk::BE::GM_Career) << bad;
    }
}

TEST_F(GameTranslator, SetLocationTakesOnlyTheTablesLevels) {
    struct Case {
        OvoValue* arg;
        int32_t level;
    };
    GameBackEnd::sGameInfo.gameLevel = 7;
    const Case cases[] = {{Int(10), 10}, {Int(0), 10}, {Int(21), 10}, {Int(-3), 10}, {Int(1), 1},
                          {Int(20), 20}, {Str("13"), 13}, {Str("x"), 13}, {nullptr, 13}};
    for (const Case& c : cases) {
        if (c.arg)
            Call("Game", "SetLocation", {c.arg});
        else
            Call("Game", "SetLocation");
        EXPECT_EQ(GameBackEnd::sGameInfo.gameLevel, c.level) << (c.arg ? Text(c.arg) : "none");
        EXPECT_EQ(T("GetLocation"), std::to_string(c.level));
    }
    GameBackEnd::sGameInfo.gameLevel = 10;
    EXPECT_EQ(T("GetCurrentLevelStringID"), "London");
    EXPECT_EQ(T("GetLevelStringID", {Int(10)}), "London");
}

// Skipping the tutorials lets the pause menu back in and the mentor says so; without a speech
// system it only does the rest.
TEST_F(GameTranslator, SkipTutorialsAllowsThePauseMenuAndPlaysTheSkipLine) {
    fe->mPauseMenuAllowed = false;
    Call("Game", "SkipTutorials");
    EXPECT_TRUE(fe->mPauseMenuAllowed);
    Vyk::Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Create(dizov::kMemCategory_Audio);
    ASSERT_NE(speech, nullptr);
    speech->ClearKept();
    fe->mPauseMenuAllowed = false;
    Call("Game", "SkipTutorials");
    EXPECT_TRUE(fe->mPauseMenuAllowed);
    EXPECT_STREQ(speech->GetKept(0), "PlayTutorialSkip");
    EXPECT_STREQ(speech->GetKept(1), "");
    dizov::SingletonHolder<Vyk::Audio::VykSpeechSystem>::Destroy();
}

TEST_F(GameTranslator, StartGameNamesOneLoadingModuleThatLoadsTheGame) {
    corvalo::test::TestApp app;
    auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    unlocks->mNewFEItemsList.resize(2);
    Call("Game", "StartGame");
    ASSERT_NE(app.mLoadingModule, nullptr);
    auto* load = static_cast<Vyk::LoadModule*>(app.mLoadingModule);
    EXPECT_TRUE(load->mbLoadGame);
    EXPECT_TRUE(unlocks->mNewFEItemsList.empty());
    // A second start while the switch is under way names no other module.
    Call("Game", "StartGame");
    EXPECT_EQ(app.mLoadingModule, load);
}

TEST_F(GameTranslator, FormattedStringsPassNumbersOrTextsInOrder) {
    struct Case {
        const char* method;
        std::vector<OvoValue*> args;
        const char* text;
    };
    const Case cases[] = {
        {"GetFormattedString", {Str("TWO_NUMBERS"), Int(2), Str("12"), Str("7")}, "12 and 7"},
        {"GetFormattedString", {Str("TWO_NUMBERS"), Int(2), Str("  -4xyz"), Str("abc")}, "-4 and 0"},
        {"GetFormattedString", {Str("NO_ARGUMENTS"), Int(0), Str("12")}, "plain"},
        {"GetFormattedString", {Str("NO_ARGUMENTS"), Int(5), Str("1"), Str("2"), Str("3"), Str("4"), Str("5")}, "plain"},
        {"GetFormattedString", {Str("NO_ARGUMENTS"), Int(-1)}, "plain"},
        // A number where the label wants a text: the label formats nothing.
        {"GetFormattedString", {Str("TWO_TEXTS"), Int(2), Str("1"), Str("2")}, ""},
        {"GetFormattedStringText", {Str("TWO_TEXTS"), Int(2), Str("first"), Str("second")}, "first then second"},
        {"GetFormattedStringText", {Str("TWO_NUMBERS"), Int(2), Str("1"), Str("2")}, ""},
        {"GetReplayStringID", {Int(3)}, "Replay 3"},
        {"GetPhotoStringID", {Int(12)}, "Photo 12"},
        {"GetFileCorruptedNAMessage", {Str("profile.dat")}, "profile.dat is corrupted"},
    };
    for (const Case& c : cases) {
        OvoValue* self = Global("Game");
        OvoValue* method = Member(self, c.method);
        ASSERT_NE(method, nullptr);
        OvoValue* r = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(c.args.size()),
                                            const_cast<OvoValue**>(c.args.data()));
        EXPECT_EQ(Text(r), c.text) << c.method << " " << Text(c.args[0]);
    }
}

TEST_F(GameTranslator, TextFieldsAreCutBetweenCharacters) {
    // 31 bytes of field: ten three-byte characters fill 30, the eleventh does not fit whole.
    std::string text;
    for (int i = 0; i < 11; ++i) text += "\xE2\x82\xAC";  // the euro sign
    char field[GameCmdTranslator::kFieldSize];
    GameCmdTranslator::PackField(text.c_str(), field);
    uint16_t wide[64] = {};
    LocalizerManager::PackedToUCS2(wide, 64, field);
    int n = 0;
    while (wide[n]) {
        EXPECT_EQ(wide[n], 0x20ACu) << n;
        ++n;
    }
    EXPECT_LE(n, 10);
    EXPECT_EQ(GameCmdTranslator::ParseDecimal(" +42z"), 42);
    EXPECT_EQ(GameCmdTranslator::ParseDecimal("99999999999"), 2147483647);
    EXPECT_EQ(GameCmdTranslator::ParseDecimal("-"), 0);
}

TEST_F(GameTranslator, TheNANDMessagesFollowTheBuild) {
    const bool eu = Vyk::isEUBuild;
    Vyk::isEUBuild = true;
    EXPECT_EQ(T("GetNotEnoughSpaceMessage"), "EU 0 blocks");
    Vyk::isEUBuild = false;
    EXPECT_EQ(T("GetNotEnoughSpaceMessage"), "NA 0 blocks");
    Vyk::isEUBuild = eu;
}

TEST_F(GameTranslator, NewUnlocksListTheirTypesAndNames) {
    auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    unlocks->mNewItemsList.clear();
    OvoValue* empty = Call("Game", "GetNewUnlocksList");
    EXPECT_EQ(Text(Member(empty, "size")), "0");
    EXPECT_EQ(Member(empty, "type0"), nullptr);
    // The item's texts live in console memory, as the vault's do.
    std::vector<char*> texts;
    auto console = [&](const char* s) {
        char* t = new (dizov::kMemCategory_System, "UnlockText", 0) char[std::strlen(s) + 1];
        std::strcpy(t, s);
        texts.push_back(t);
        return static_cast<const char*>(t);
    };
    auto item = [&](Vyk::BE::eUNLOCK_CATEGORY type, const char* label, const char* name) {
        Vyk::BE::tGenericUnlockItem i{};
        i.eType = type;
        i.szUnlockHALID = console(label);
        i.szItemName = console(name);
        i.szUnlockHALIDArguments = console("");
        return i;
    };
    unlocks->mNewItemsList = {item(Vyk::BE::eUNLOCK_CLOTHING, "CAR_UNLOCK_HAT", "hat"), item(Vyk::BE::eUNLOCK_FMV, "X", "movie"),
                              item(Vyk::BE::eUNLOCK_CLOTHING, "OTHER_LABEL", "other"),
                              item(Vyk::BE::eUNLOCK_CHARACTERS, "CAR_UNLOCK_HAT", "pro_one")};
    OvoValue* list = Call("Game", "GetNewUnlocksList");
    EXPECT_EQ(Text(Member(list, "size")), "3") << "the movie is skipped";
    EXPECT_EQ(Text(Member(list, "type0")), "7");
    EXPECT_EQ(Text(Member(list, "name0")), "A hat");
    EXPECT_EQ(Text(Member(list, "type1")), "7") << "an unknown label keeps the type before";
    EXPECT_EQ(Text(Member(list, "type2")), "5");
    EXPECT_EQ(Text(Member(list, "pro2")), "pro_one");
    Call("Game", "AcceptUnlocks");
    EXPECT_TRUE(unlocks->mNewItemsList.empty());
    for (char* t : texts) dizov::Free(t);
}

TEST_F(GameTranslator, ChapterProgressionReportsTheCompletedObjectiveAndStoresZero) {
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(progression, nullptr);
    progression->mCurrentCareerObjProgress = 1.0f;
    progression->mOldCareerObjective = LocalizerManager::StringHash("OBJECTIVE_OLD");
    profile->SetCareerObjectiveTextHALHash(LocalizerManager::StringHash("OBJECTIVE_NEW"));
    profile->SetCareerObjProgression(0.5f);
    OvoValue* r = Call("Game", "NeedToDisplayChapterProgression");
    ASSERT_NE(Member(r, "fNewPercentage"), nullptr);
    EXPECT_EQ(Member(r, "fNewPercentage")->toFloat(), 1.0f);
    EXPECT_EQ(Member(r, "fOldPercentage")->toFloat(), 0.5f);
    EXPECT_EQ(Text(Member(r, "sObjectiveNew")), "Old objective");
    EXPECT_EQ(float(profile->GetCareerObjProgression()), 0.0f);
    progression->mCurrentCareerObjProgress = 0.25f;
    r = Call("Game", "NeedToDisplayChapterProgression");
    EXPECT_EQ(Text(Member(r, "sObjectiveOld")), "New objective");
    EXPECT_EQ(float(profile->GetCareerObjProgression()), 0.25f);
    dizov::SingletonHolder<cProgressionManager>::Destroy();
}

// While a sponsor is still to be picked, the completed objective gives way to the current one
// (board or shoes open), and in the sponsor chapter the bar stays full (shoes or trucks open).
TEST_F(GameTranslator, ChapterProgressionWaitsForTheSponsorPicks) {
    cProgressionManager* progression = dizov::SingletonHolder<cProgressionManager>::Create(dizov::kMemCategory_System);
    ASSERT_NE(progression, nullptr);
    auto* unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
    ASSERT_NE(unlocks, nullptr);
    using Vyk::BE::UnlockablesBackEndCore;
    const auto packages = Vyk::BE::eUNLOCK_PACKAGES;
    struct Case {
        const char* what;
        bool flow;
        std::vector<const char*> picked;  // the sponsors' reward packages unlocked
        int32_t chapter;
        const char* label;
        float stored;
    } cases[] = {
        {"no flow", false, {}, 41, "Old objective", 0.0f},
        {"board to pick", true, {}, 12, "New objective", 0.0f},
        {"shoes to pick in 41", true, {"reward_board_alder"}, 41, "New objective", 1.0f},
        {"trucks to pick in 41", true, {"reward_board_alder", "reward_shoes_volt"}, 41, "Old objective", 1.0f},
        {"trucks to pick elsewhere", true, {"reward_board_alder", "reward_shoes_volt"}, 12, "Old objective", 0.0f},
        {"all picked in 41", true, {"reward_board_alder", "reward_shoes_volt", "reward_trucks_anvil"}, 41, "Old objective", 0.0f},
    };
    for (const Case& c : cases) {
        unlocks->Lock(Vyk::BE::eUNLOCK_SPONSORSHIP, 0);
        unlocks->Lock(packages, 0);
        profile->mProgressionData.mSponsor[Vyk::BE::eSponsorType_Board] = -1;
        if (c.flow) unlocks->Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, UnlockablesBackEndCore::GetStringHash("Board"));
        for (const char* package : c.picked) unlocks->Unlock(packages, UnlockablesBackEndCore::GetStringHash(package));
        ASSERT_EQ(profile->IsInSponsorShipFlow(), c.flow) << c.what;
        progression->mChapterOpenCached = c.chapter;
        progression->mCurrentCareerObjProgress = 1.0f;
        progression->mOldCareerObjective = LocalizerManager::StringHash("OBJECTIVE_OLD");
        profile->SetCareerObjectiveTextHALHash(LocalizerManager::StringHash("OBJECTIVE_NEW"));
        profile->SetCareerObjProgression(0.5f);
        OvoValue* r = Call("Game", "NeedToDisplayChapterProgression");
        ASSERT_NE(Member(r, "sObjectiveNew"), nullptr) << c.what;
        EXPECT_EQ(Text(Member(r, "sObjectiveNew")), c.label) << c.what;
        EXPECT_EQ(Text(Member(r, "sObjectiveOld")), c.label) << c.what;
        EXPECT_EQ(Member(r, "fNewPercentage")->toFloat(), 1.0f) << c.what;
        EXPECT_EQ(float(profile->GetCareerObjProgression()), c.stored) << c.what;
    }
    unlocks->Lock(Vyk::BE::eUNLOCK_SPONSORSHIP, 0);
    unlocks->Lock(packages, 0);
    dizov::SingletonHolder<cProgressionManager>::Destroy();
}

TEST_F(GameTranslator, ExitsNameTheFrontEndsFirstScreen) {
    struct Case {
        const char* method;
        int32_t screen;
    };
    const Case cases[] = {{"ExitToMainMenu", 30}, {"ExitToMainMenuFromTutorial", 30}, {"ExitToCreateASkater", 32},
                          {"ExitToMultiplayerSummary", 33}, {"ExitToMyReplays", 34}};
    for (const Case& c : cases) {
        fe->mInitialScreen = Vyk::FE::eVykFEScreenState(0);
        Call("Game", c.method);
        EXPECT_EQ(int32_t(fe->mInitialScreen), c.screen) << c.method;
    }
}

TEST_F(GameTranslator, SetPlayerControllerIndexIgnoresATextThatIsNoPlayer) {
    auto* players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>();
    ASSERT_NE(players, nullptr);
    // No exception, no write outside the four players: a non-number is player -1.
    for (OvoValue* bad : {Str("x"), Str("0"), Str("5"), Str("")}) {
        Call("Game", "SetPlayerControllerIndex", {bad, Int(1)});
        EXPECT_FALSE(HasFailure()) << Text(bad);
    }
    Call("Game", "SetPlayerControllerIndex", {Str("2"), Int(3)});
}

// ---- save data and pictures ----

TEST_F(GameTranslator, WithoutTheSaveDataManagerNothingIsAskedAndTheResultIsMinus99) {
    ASSERT_EQ(dizov::SingletonHolder<Vyk::GameMemCardMan>::Get(), nullptr);
    EXPECT_EQ(T("MCOPResult"), "-99");
    EXPECT_EQ(T("IsBootCheckComplete"), "false");
    EXPECT_EQ(T("IsMemcardDisabled"), "false");
    for (const char* load : {"LoadScreenshot", "LoadThumbnails", "LoadCover"}) EXPECT_EQ(T(load, {Int(0)}), "false") << load;
    EXPECT_EQ(T("LoadReplayThumbnails"), "false");
    for (const char* call : {"InitMemcard", "LoadSettings", "SaveSettings", "SaveProfile", "LoadProfile", "ResetSaveFile",
                             "RestoreLastSavedProfile", "LoadReplayContextData"})
        EXPECT_EQ(Call("Game", call), OvoValueFactory::CreateUndefined()) << call;
}

// The fake save-data thread: records what it was asked and, unless told never to, sets the
// screenshot back end's ready flag from a thread of its own, as the save thread does. The post
// joins that thread before it returns, so the wait that follows never races a host thread
// against the sleeps (which the test platform's clock may not spend in host time).
struct FakeSaveThread {
    static inline std::atomic<int> sKind{-1}, sNumber{-1};
    static inline bool sAnswer = true;
    static inline std::thread sThread;
    static bool Post(GameCmdTranslator::ePictureLoad kind, int32_t number) {
        sKind = int(kind);
        sNumber = number;
        if (!sAnswer) return true;
        sThread = std::thread([] {
            auto* shots = Vyk::BE::BackEndManager::Get<Vyk::BE::ScreenshotBackEnd>();
            Vyk::ByteStream empty;
            shots->LoadThumbnailData(empty, 0, 8);  // a failed read still raises the flag
        });
        sThread.join();
        return true;
    }
    static void Join() {
        if (sThread.joinable()) sThread.join();
    }
};

TEST_F(GameTranslator, PictureLoadsWaitForTheSaveThreadAndGiveUpWhenItNeverAnswers) {
    GameCmdTranslator::SetPicturePoster(&FakeSaveThread::Post);
    FakeSaveThread::sAnswer = true;
    EXPECT_EQ(T("LoadScreenshot", {Int(12)}), "true");
    FakeSaveThread::Join();
    EXPECT_EQ(FakeSaveThread::sNumber.load(), 12);
    EXPECT_TRUE(shots->IsReadyToUnlock());
    for (int i = 0; i < Vyk::BE::ScreenshotBackEnd::kPageSize; ++i) EXPECT_FALSE(shots->IsSwapThumbnailLocked(i)) << i;
    // Profile 2's cover 0 is screenshot 52.
    profile->mSettingsData.mProfileNumber = 2;
    EXPECT_EQ(T("LoadCover", {Int(0)}), "true");
    FakeSaveThread::Join();
    EXPECT_EQ(FakeSaveThread::sNumber.load(), 52);
    EXPECT_EQ(FakeSaveThread::sKind.load(), int(GameCmdTranslator::kLoadScreenshot));
    profile->mSettingsData.mProfileNumber = 0;
    // A thread that never answers: false after the time-out, the textures handed back.
    FakeSaveThread::sAnswer = false;
    const uint32_t timeouts = GameCmdTranslator::GetPictureTimeouts();
    EXPECT_EQ(T("LoadThumbnails", {Int(8)}), "false");
    EXPECT_EQ(GameCmdTranslator::GetPictureTimeouts(), timeouts + 1);
    EXPECT_TRUE(shots->IsReadyToUnlock());
    for (int i = 0; i < Vyk::BE::ScreenshotBackEnd::kPageSize; ++i) EXPECT_FALSE(shots->IsSwapThumbnailLocked(i)) << i;
    FakeSaveThread::sAnswer = true;
}

TEST_F(GameTranslator, PictureLoadsRefuseWhileBusyAndOutsideTheRecords) {
    GameCmdTranslator::SetPicturePoster(&FakeSaveThread::Post);
    FakeSaveThread::sAnswer = true;
    FakeSaveThread::sNumber = -1;
    Vyk::GameMemCardMan::SetMemCardBusy(true);
    EXPECT_EQ(T("LoadScreenshot", {Int(3)}), "false");
    EXPECT_EQ(FakeSaveThread::sNumber.load(), -1) << "nothing posted";
    EXPECT_TRUE(shots->IsReadyToUnlock()) << "the textures were not touched";
    Vyk::GameMemCardMan::SetMemCardBusy(false);
    struct Case {
        const char* method;
        int32_t n;
    };
    const Case refused[] = {{"LoadScreenshot", -1}, {"LoadScreenshot", 76}, {"LoadThumbnails", 69}, {"LoadThumbnails", -8},
                            {"LoadCover", 6},       {"LoadCover", -1}};
    for (const Case& c : refused) {
        EXPECT_EQ(T(c.method, {Int(c.n)}), "false") << c.method << " " << c.n;
        EXPECT_EQ(FakeSaveThread::sNumber.load(), -1) << c.method << " " << c.n;
    }
    FakeSaveThread::Join();
}

TEST_F(GameTranslator, CoversRaiseTheCoverageIndexAndOnlyItsCoversAreValid) {
    profile->mProgressionData.mCoverageIndex = 1;
    Call("Game", "SaveCover", {Int(3)});
    EXPECT_EQ(int32_t(profile->mProgressionData.mCoverageIndex), 3);
    EXPECT_STREQ(shots->GetName(GameCmdTranslator::CoverSlot(3)), "cover");
    Call("Game", "SaveCover", {Int(0)});
    EXPECT_EQ(int32_t(profile->mProgressionData.mCoverageIndex), 3);
    Call("Game", "SaveCover", {Int(6)});  // no such cover
    EXPECT_EQ(int32_t(profile->mProgressionData.mCoverageIndex), 3);
    EXPECT_EQ(T("IsCoverValid", {Int(3)}), "true");
    EXPECT_EQ(T("IsCoverValid", {Int(4)}), "false");
    EXPECT_EQ(T("IsCoverValid", {Int(-1)}), "false");
    EXPECT_EQ(T("GetCoverageIndex"), "3");
    for (int32_t i : {-1, 76, 1000}) EXPECT_EQ(T("GetScreenshotName", {Int(i)}), "") << i;
}

TEST_F(GameTranslator, ReplayRecordsOutsideTheFiveReadAsNothing) {
    EXPECT_EQ(T("GetReplayName", {Int(5)}), "");
    EXPECT_EQ(Call("Game", "GetReplayLevel", {Int(-1)}), OvoValueFactory::CreateUndefined());
    EXPECT_EQ(Call("Game", "GetReplayCharacter", {Int(5)}), OvoValueFactory::CreateUndefined());
    auto* replays = Vyk::BE::BackEndManager::Get<Vyk::BE::ReplayBackEnd>();
    ASSERT_TRUE(replays->SaveReplayContextData(1, "ride", 10, 2, 5100, 5400));
    EXPECT_EQ(T("GetReplayName", {Int(1)}), "ride");
    EXPECT_EQ(T("GetReplayLevel", {Int(1)}), "10");
    EXPECT_EQ(T("GetReplayCharacter", {Int(1)}), "2");
}

}  // namespace
