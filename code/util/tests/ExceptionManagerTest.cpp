// The HOME-button menu's owner and the system error screens: the archives, when HOME may open the
// menu, the not-available icon, the error loop over injected drive faults, and the reset and
// power buttons (those that end the program run in a child process).

#include <gtest/gtest.h>

#include "TwMalloc/ICoreAllocator.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "code/audio/AudioSystem.h"
#include "code/fe/LanguageManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/movieplayer/GameMoviePlayer.h"
#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/ax/AX.h"
#include "platform/dvd/DiscHost.h"
#include "platform/hbm/HBMHost.h"
#include "platform/os/Host.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSTime.h"
#include "platform/pad/KPAD.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/WPAD.h"
#include "platform/sc/SCHost.h"
#include "platform/vi/VI.h"
#include "scaffold/PauseMan.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"

namespace {

using Vyk::ExceptionManager;
using Vyk::HomeButton;
using dizov::SingletonHolder;
using Vyk::Input::cInputDeviceMgr;
using Vyk::Input::cPadDevice;

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void MakeDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile("hbmdisc/data/hbm/HomeButton2/homeBtn_ENG.arc", "english layout");
        corvalo::test::WriteDiscFile("hbmdisc/data/hbm/HomeButton2/homeBtn_FRA.arc", "french layout");
        corvalo::test::WriteDiscFile("hbmdisc/data/hbm/HomeButton2/SpeakerSe.arc", "speaker");
        corvalo::test::WriteDiscFile("hbmdisc/data/hbm/HomeButton2/home.csv", "messages");
        return corvalo::test::MountTestDisc("hbmdisc");
    }();
    ASSERT_TRUE(made);
}

// A pad whose newest controller-library record the test sets.
class RecordPad : public cPadDevice {
public:
    int SampleButtons(float*, int, uint8_t) override { return 0; }
    void UpdateActuators() override {}
    int NumActuators() override { return 0; }
    void SetActuator(int, float) override {}
    const KPADStatus* GetKPADStatus() const override { return &record; }
    KPADStatus record{};
};

void AdvanceMs(int64_t ms) { platform::os::AdvanceClock(OSMillisecondsToTicks(ms)); }

class ExceptionScreens : public ::testing::Test {
protected:
    void SetUp() override {
        MakeDisc();
        savedSettings = platform::sc::Current();
        platform::hbm::Reset();
        platform::dvd::InjectDriveStatus(0, 0);
        ResetStatics();
    }
    void TearDown() override {
        DestroyInputs();
        SingletonHolder<Vyk::GameMemCardMan>::Destroy();
        SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Destroy();
        SingletonHolder<Vyk::PauseMan>::Destroy();
        Vyk::MemCardMan::mFatalError = false;
        platform::dvd::InjectDriveStatus(0, 0);
        platform::sc::Configure(savedSettings);
        platform::hbm::Reset();
        boot::isEUBuild = false;
        ResetStatics();
    }
    static void ResetStatics() {
        ExceptionManager::HWResetPressed = 0;
        ExceptionManager::HWPowerPressed = 0;
        ExceptionManager::bEnableReset = true;
        ExceptionManager::bEnablePowerOff = true;
        ExceptionManager::m_DisplayedMessage = Vyk::keExceptionMessageInvalid;
        ExceptionManager::m_bIsNGCErrMessageDisplayed = false;
        ExceptionManager::m_NeedToDisplayHBNA = false;
        ExceptionManager::m_HomePressedTime = 0;
        ExceptionManager::m_HBNAAlreadyDisplayedDelay = 0;
        ExceptionManager::m_bIsReturnToWiiMenuRequested = false;
        ExceptionManager::m_StorageErrorSeen = false;
        ExceptionManager::sDisconnectionPopupAllowed = true;
        ExceptionManager::sUnreadableData = false;
        ExceptionManager::SetLeaveCheck(nullptr);
        HomeButton::SetHBMAvailable(false);
        HomeButton::m_DeactivateHBMDuration = 0;
        HomeButton::m_IsHBMDisplayed = false;
        HomeButton::sActive = false;
        for (bool& latch : HomeButton::m_WasHomeButtonPressed) latch = false;
    }
    void MakeInputs() {
        im = SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(im, nullptr);
        for (auto*& pad : pads) pad = new RecordPad;
        cPadDevice* devices[] = {pads[0], pads[1], pads[2], pads[3]};
        im->InitWithDevices(devices, 4);
    }
    void DestroyInputs() {
        if (!im) return;
        SingletonHolder<Vyk::Input::InputManager>::Destroy();
        im = nullptr;
    }
    void Hold(int pad, bool held, bool triggered = false) {
        pads[pad]->record.dev_type = WPAD_DEV_CORE;
        pads[pad]->record.hold = held ? HomeButton::kHomeBit : 0;
        pads[pad]->record.trig = triggered ? HomeButton::kHomeBit : 0;
    }

    platform::sc::Settings savedSettings{};
    Vyk::Input::InputManager* im = nullptr;
    RecordPad* pads[4] = {};
};

// ---- the menu's archives ----

TEST_F(ExceptionScreens, TheLayoutArchiveFollowsTheConsoleLanguage) {
    const struct {
        uint8_t language;
        const char* name;
        int32_t region;
    } cases[] = {{0, "\\homeBtn.arc", 0},     {1, "\\homeBtn_ENG.arc", 1}, {3, "\\homeBtn_FRA.arc", 3},
                 {6, "\\homeBtn_NED.arc", 6}, {7, "\\homeBtn_ENG.arc", 1}, {9, "\\homeBtn_ENG.arc", 1}};
    for (const auto& c : cases) {
        EXPECT_STREQ(HomeButton::LayoutArchiveName(c.language), c.name) << int(c.language);
        EXPECT_EQ(HomeButton::RegionForLanguage(c.language), c.region) << int(c.language);
    }
}

TEST_F(ExceptionScreens, InitLoadsWhatIsOnTheDiscAndCreatesTheMenuAnyway) {
    platform::sc::Settings s = savedSettings;
    s.language = 9;
    platform::sc::Configure(s);
    HomeButton home;
    home.Init();
    const HBMDataInfo& info = HomeButton::m_HbmInfo;
    ASSERT_NE(info.layoutBuf, nullptr);
    EXPECT_EQ(std::memcmp(info.layoutBuf, "english layout", 14), 0);
    EXPECT_NE(info.spkSeBuf, nullptr);
    EXPECT_NE(info.msgBuf, nullptr);
    EXPECT_EQ(info.configBuf, nullptr) << "config.txt is not on this disc";
    EXPECT_EQ(info.configBufSize, 0u);
    EXPECT_EQ(HomeButton::m_HbmSoundData, nullptr);
    EXPECT_EQ(info.region, 1);
    EXPECT_EQ(info.backFlag, 1);
    EXPECT_EQ(info.memSize, 0x80000u);
    EXPECT_FLOAT_EQ(info.frameDelta, 1.0f);
    EXPECT_FLOAT_EQ(info.adjust.x, 1.3684211f);
    EXPECT_FLOAT_EQ(info.adjust.y, 1.0f);
    ASSERT_NE(info.sound_callback, nullptr);
    EXPECT_EQ(info.sound_callback(0, 0), 0);
    EXPECT_TRUE(platform::hbm::CurrentView().created);
    EXPECT_TRUE(platform::hbm::CurrentView().soundCreated);

    s.language = 3;
    platform::sc::Configure(s);
    home.Init();
    ASSERT_NE(HomeButton::m_HbmInfo.layoutBuf, nullptr);
    EXPECT_EQ(std::memcmp(HomeButton::m_HbmInfo.layoutBuf, "french layout", 13), 0);
    EXPECT_EQ(HomeButton::m_HbmInfo.region, 3);
}

// ---- HOME presses and availability ----

TEST_F(ExceptionScreens, HoldingHomeCountsOnceUntilItIsLetGo) {
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed()) << "no input manager";
    MakeInputs();
    Hold(1, true, true);
    EXPECT_TRUE(HomeButton::IsHomeButtonPressed());
    Hold(1, true, false);
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed());
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed());
    Hold(1, false);
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed());
    Hold(1, true, true);
    EXPECT_TRUE(HomeButton::IsHomeButtonPressed());

    // Records of an empty channel or with an error are skipped.
    Hold(2, true, true);
    pads[2]->record.dev_type = WPAD_DEV_NOT_FOUND;
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed());
    Hold(2, true, true);
    pads[2]->record.wpad_err = -1;
    EXPECT_FALSE(HomeButton::IsHomeButtonPressed());
}

TEST_F(ExceptionScreens, TheMenuIsUnavailableBeforeBootDuringASaveAMovieOrADisabledSpell) {
    EXPECT_FALSE(HomeButton::IsHomeButtonAvailable()) << "before the game has booted";
    HomeButton::SetHBMAvailable(true);
    EXPECT_TRUE(HomeButton::IsHomeButtonAvailable());

    auto* cards = SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_System);
    cards->SetMemCardBusy(true);
    EXPECT_FALSE(HomeButton::IsHomeButtonAvailable()) << "a save is being written";
    cards->SetMemCardBusy(false);

    auto* movie = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Create(dizov::kMemCategory_System);
    movie->Initialize(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    movie->PlayMovie("intro");
    EXPECT_FALSE(HomeButton::IsHomeButtonAvailable());
    movie->StopMovieAndRestoreControl();
    EXPECT_TRUE(HomeButton::IsHomeButtonAvailable());

    HomeButton::DisableHBMForDuration(3000);
    AdvanceMs(2900);
    EXPECT_FALSE(HomeButton::IsHomeButtonAvailable());
    AdvanceMs(200);
    EXPECT_TRUE(HomeButton::IsHomeButtonAvailable());
}

TEST_F(ExceptionScreens, AHomePressWhileDisabledStartsTheIconInsteadOfTheMenu) {
    MakeInputs();
    HomeButton::SetHBMAvailable(true);
    HomeButton::DisableHBMForDuration(3000);
    Hold(0, true, true);
    ExceptionManager::NGCSpecialChecks();
    EXPECT_FALSE(HomeButton::IsActive());
    EXPECT_FALSE(HomeButton::m_IsHBMDisplayed) << "the menu never opened";
    EXPECT_TRUE(HomeButton::m_IsInHomeButtonTransition);
    EXPECT_EQ(HomeButton::m_TransitionHBIconMode, 0);
}

TEST_F(ExceptionScreens, TheIconsAlphaFollowsItsTimeline) {
    HomeButton::StartIconTransition();
    const int64_t t0 = HomeButton::m_TransitionHBIconTime;
    // Times are from the start; each step moves on from the previous one.
    const struct {
        int64_t at;
        int mode;
        int alpha;
        bool running;
    } steps[] = {{0, 0, 0, true},       {125, 0, 127, true},  {249, 0, 254, true}, {250, 1, 255, true},
                 {1249, 1, 255, true},  {1250, 2, 255, true}, {1375, 2, 127, true}, {1499, 2, 1, true},
                 {1500, 2, 0, false}};
    for (const auto& s : steps) {
        const uint8_t alpha = HomeButton::AdvanceIconTransition(t0 + s.at);
        EXPECT_EQ(int(alpha), s.alpha) << s.at;
        EXPECT_EQ(int(HomeButton::m_TransitionHBIconMode), s.mode) << s.at;
        EXPECT_EQ(HomeButton::m_IsInHomeButtonTransition, s.running) << s.at;
    }
    HomeButton::StartIconTransition();
    HomeButton::SetHBMAvailable(true);
    EXPECT_FALSE(HomeButton::m_IsInHomeButtonTransition) << "enabling the menu ends the icon";
}

TEST_F(ExceptionScreens, TheIconCentreIsFixed) {
    float x = 0, y = 0;
    HomeButton::GetIconCenterPos(x, y);
    EXPECT_FLOAT_EQ(x, 320.0f);
    EXPECT_NEAR(y, 268.43, 0.01);
}

// ---- the message table and its text ----

TEST_F(ExceptionScreens, TheLanguageSlotFollowsTheRegionAndTheSettings) {
    const struct {
        uint8_t console;
        bool eu;
        int slot;
    } consoleCases[] = {{0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 1}, {2, false, 4}, {3, true, 3},
                        {3, false, 2}, {4, true, 6}, {4, false, 5}, {5, false, 7}, {6, true, 8}, {9, false, 0}, {9, true, 1}};
    platform::sc::Settings s = savedSettings;
    for (const auto& c : consoleCases) {
        s.language = c.console;
        platform::sc::Configure(s);
        boot::isEUBuild = c.eu;
        EXPECT_EQ(ExceptionManager::ChooseLanguage(), c.slot) << int(c.console) << " eu " << c.eu;
    }
    using Vyk::FE::LanguageManager;
    const bool wasInitialised = LanguageManager::IsInitialized();
    if (!wasInitialised) LanguageManager::Initialize(false);
    const struct {
        int fe;
        bool eu;
        int slot;
    } feCases[] = {{0, true, 1}, {1, true, 3}, {1, false, 2}, {2, false, 4}, {3, false, 7}, {4, true, 6}, {5, false, 8}, {7, false, 0}};
    for (const auto& c : feCases) {
        LanguageManager::SetLanguage(LanguageManager::eLanguages(c.fe));
        boot::isEUBuild = c.eu;
        EXPECT_EQ(ExceptionManager::ChooseLanguage(), c.slot) << c.fe << " eu " << c.eu;
    }
    LanguageManager::SetLanguage(LanguageManager::eLANGUAGE_ENGLISH);
    if (!wasInitialised) LanguageManager::Shutdown();
}

std::u16string Text(int slot, int message) {
    const uint16_t* t = ExceptionManager::MessageText(slot, message);
    std::u16string out;
    for (; t && *t; ++t) out.push_back(char16_t(*t));
    return out;
}

TEST_F(ExceptionScreens, TheMessageTableHoldsEachSlotsTexts) {
    EXPECT_EQ(Text(1, 1), u"Please insert the\nCorvalo Game Disc.");
    EXPECT_EQ(Text(1, 0), Text(1, 2));
    EXPECT_EQ(Text(3, 1), u"Veuillez insérer le disque\nCorvalo.");
    EXPECT_EQ(Text(3, 2), u"Veuillez insérer le disque\nCorvalo. ") << "one trailing blank";
    EXPECT_EQ(Text(2, 3), Text(3, 3));
    EXPECT_EQ(Text(0, 1), u"Corvaloのディスクを\r\nセットしてください。");
    EXPECT_EQ(Text(8, 1), u"Voer de disk van\nCorvalo in.");
    EXPECT_EQ(ExceptionManager::MessageText(9, 0), nullptr);
    EXPECT_EQ(ExceptionManager::MessageText(1, 5), nullptr);
    for (int slot = 0; slot < ExceptionManager::kLanguageSlots; ++slot)
        for (int m = 0; m < Vyk::keExceptionMessageNum; ++m) {
            const std::u16string t = Text(slot, m);
            EXPECT_FALSE(t.empty()) << slot << "/" << m;
            EXPECT_LT(t.size(), size_t(Vyk::ExceptionText::kMaxUnits)) << slot << "/" << m;
            Vyk::ExceptionText text(0, 0, ExceptionManager::MessageText(slot, m), 0xFFFFFFFF, false, 0.75f);
            EXPECT_LE(text.LineCount(), Vyk::ExceptionText::kMaxLines);
        }
}

std::u16string Line(const Vyk::ExceptionText& t, int i) {
    std::u16string out;
    for (const uint16_t* p = t.Line(i); p && *p; ++p) out.push_back(char16_t(*p));
    return out;
}

TEST_F(ExceptionScreens, AMessageIsSplitAtLineFeedsAndBoundTo256UnitsAnd7Lines) {
    const std::u16string english = Text(1, 4);
    Vyk::ExceptionText fatal(0, 0, ExceptionManager::MessageText(1, 4), 0xFFFFFFFF, false, 0.75f);
    ASSERT_EQ(fatal.LineCount(), 6);
    EXPECT_EQ(Line(fatal, 0), u"An error has occurred.");
    EXPECT_EQ(Line(fatal, 3), u" power off.");
    EXPECT_EQ(Line(fatal, 5), u"for more information.");
    EXPECT_EQ(fatal.Line(6), nullptr);

    std::vector<uint16_t> many;
    for (int i = 0; i < 10; ++i) many.insert(many.end(), {uint16_t('a' + i), uint16_t('\n')});
    many.push_back(0);
    Vyk::ExceptionText tall(0, 0, many.data(), 0, false, 1.0f);
    EXPECT_EQ(tall.LineCount(), 7);
    EXPECT_EQ(Line(tall, 6), u"g");

    std::vector<uint16_t> longText(600, uint16_t('x'));
    longText.push_back(0);
    Vyk::ExceptionText wide(0, 0, longText.data(), 0, false, 1.0f);
    EXPECT_EQ(Line(wide, 0).size(), size_t(Vyk::ExceptionText::kMaxUnits - 1));
    Vyk::ExceptionText none(0, 0, nullptr, 0, false, 1.0f);
    EXPECT_EQ(none.LineCount(), 1);
    EXPECT_EQ(Line(none, 0), u"");
}

// ---- the fade ----

TEST_F(ExceptionScreens, FadingConvergesToBlackWithinItsBound) {
    std::vector<uint8_t> buffer(640 * 4);
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = uint8_t(i * 37 + 11);
    int passes = 0;
    while (Vyk::FadeFrameBufferStep(buffer.data(), uint32_t(buffer.size()))) ++passes;
    EXPECT_LE(passes, ExceptionManager::kMaxFadePasses);
    for (size_t i = 0; i < buffer.size(); ++i) {
        if (i % 2 == 0) {
            EXPECT_LE(buffer[i], 16) << i;
        } else {
            EXPECT_GE(buffer[i], 124) << i;
            EXPECT_LE(buffer[i], 132) << i;
        }
    }
    std::vector<uint8_t> black = {16, 128, 16, 128};
    EXPECT_FALSE(Vyk::FadeFrameBufferStep(black.data(), 4));
    std::vector<uint8_t> one = {20, 255, 10, 0};
    EXPECT_TRUE(Vyk::FadeFrameBufferStep(one.data(), 4));
    EXPECT_EQ(one, (std::vector<uint8_t>{16, 251, 10, 4}));
}

// ---- drive faults ----

TEST_F(ExceptionScreens, EachDriveStatusShowsItsMessageUntilItClears) {
    const struct {
        int32_t status;
        Vyk::eExceptionMessage message;
    } cases[] = {{DVD_STATE_NO_DISK, Vyk::keExceptionMessageNoDisc},
                 {DVD_STATE_WRONG_DISK, Vyk::keExceptionMessageWrongDisc},
                 {DVD_STATE_MOTOR_STOPPED, Vyk::keExceptionMessageReadError},
                 {DVD_STATE_RETRY, Vyk::keExceptionMessageReadError},
                 {DVD_STATE_FATAL_ERROR, Vyk::keExceptionMessageFatalError}};
    for (const auto& c : cases) {
        ResetStatics();
        const uint32_t boxes = ExceptionManager::sBoxesDrawn;
        platform::dvd::InjectDriveStatus(c.status, 5);
        const OSTime before = OSGetTime();
        ExceptionManager::NGCSpecialChecks();
        EXPECT_EQ(ExceptionManager::m_DisplayedMessage, c.message) << c.status;
        EXPECT_EQ(ExceptionManager::sBoxesDrawn, boxes + 1) << "drawn once, not every pass";
        EXPECT_GE(OSTicksToMilliseconds(OSGetTime() - before), 15) << "the loop sleeps on the platform clock";
        EXPECT_FALSE(ExceptionManager::m_bIsNGCErrMessageDisplayed) << "closed once the drive recovered";
    }
    EXPECT_FALSE(ExceptionManager::bEnableReset) << "a fatal error stops reset and power";
    EXPECT_FALSE(ExceptionManager::bEnablePowerOff);
}

TEST_F(ExceptionScreens, AFrenchEuropeanBuildShowsSlot3AndEnglishShowsSlot1) {
    platform::sc::Settings s = savedSettings;
    const struct {
        uint8_t language;
        bool eu;
        int slot;
    } cases[] = {{3, true, 3}, {1, true, 1}, {1, false, 1}};
    for (const auto& c : cases) {
        s.language = c.language;
        platform::sc::Configure(s);
        boot::isEUBuild = c.eu;
        platform::dvd::InjectDriveStatus(DVD_STATE_NO_DISK, 2);
        ExceptionManager::NGCSpecialChecks();
        EXPECT_EQ(ExceptionManager::m_Language, c.slot);
    }
}

TEST_F(ExceptionScreens, AReinsertedDiscResumesThePausedMovieAndTheGame) {
    auto* movie = SingletonHolder<Vyk::GameMoviePlayer::GameMoviePlayer>::Create(dizov::kMemCategory_System);
    auto* pause = SingletonHolder<Vyk::PauseMan>::Create(dizov::kMemCategory_System);
    ASSERT_NE(pause, nullptr);
    movie->Initialize(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    movie->PlayMovie("intro");
    platform::dvd::InjectDriveStatus(DVD_STATE_NO_DISK, 4);
    ExceptionManager::NGCSpecialChecks();
    EXPECT_EQ(movie->GetState(), 1) << "paused for the error, playing again after it";
    EXPECT_TRUE(movie->IsPlaying());
}

TEST_F(ExceptionScreens, ASaveInProgressHoldsOffTheDriveMessage) {
    auto* cards = SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_System);
    cards->SetMemCardBusy(true);
    const uint32_t boxes = ExceptionManager::sBoxesDrawn;
    platform::dvd::InjectDriveStatus(DVD_STATE_NO_DISK, 3);
    ExceptionManager::NGCSpecialChecks();
    EXPECT_EQ(ExceptionManager::sBoxesDrawn, boxes);
    EXPECT_EQ(ExceptionManager::m_DisplayedMessage, Vyk::keExceptionMessageInvalid);
    platform::dvd::InjectDriveStatus(0, 0);
}

// ---- HOME on an error screen ----

TEST_F(ExceptionScreens, HomeOnAnErrorScreenShowsTheIconForOneAndAHalfSeconds) {
    MakeInputs();
    Hold(0, true, true);
    ExceptionManager::UpdateHomeButton();
    ASSERT_TRUE(ExceptionManager::m_NeedToDisplayHBNA);
    const int64_t pressed = ExceptionManager::m_HomePressedTime;
    const struct {
        int64_t at;
        float blend;
        bool pending;
    } steps[] = {{100, 0.4f, true}, {1000, 1.0f, true}, {1375, 0.5f, true}, {1501, 0.5f, false}};
    for (const auto& s : steps) {
        // A second press within 2 s of the first is ignored.
        Hold(0, false);
        HomeButton::IsHomeButtonPressed();
        Hold(0, true, true);
        AdvanceMs(pressed + s.at - HomeButton::NowMs());
        ExceptionManager::UpdateHomeButton();
        EXPECT_EQ(ExceptionManager::m_NeedToDisplayHBNA, s.pending) << s.at;
        EXPECT_NEAR(ExceptionManager::m_HomeMenuDisabledIconBlendPercentage, s.blend, 0.02f) << s.at;
        EXPECT_EQ(ExceptionManager::m_HomePressedTime, pressed) << s.at;
    }
    Hold(0, false);
    HomeButton::IsHomeButtonPressed();
    AdvanceMs(pressed + 2001 - HomeButton::NowMs());
    Hold(0, true, true);
    ExceptionManager::UpdateHomeButton();
    EXPECT_TRUE(ExceptionManager::m_NeedToDisplayHBNA) << "a press after 2 s shows it again";
    EXPECT_GT(ExceptionManager::m_HomePressedTime, pressed);
}

// ---- reset and power ----

void ExitWithKind(platform::os::ShutdownKind kind) { std::_Exit(10 + int(kind)); }
int Code(platform::os::ShutdownKind kind) { return 10 + int(kind); }

TEST_F(ExceptionScreens, ButtonCallbacksOnlyRaiseFlags) {
    ExceptionManager em;
    em.InitExceptionManager();
    auto* holder = SingletonHolder<ExceptionManager>::Get();
    (void)holder;
    ExceptionManager::ResetCallback();
    ExceptionManager::ResetCallback();
    EXPECT_EQ(ExceptionManager::HWResetPressed.load(), 1);
    ExceptionManager::PowerCallback();
    EXPECT_EQ(ExceptionManager::HWPowerPressed.load(), 1);
}

TEST_F(ExceptionScreens, ResetDuringASaveWaitsThenRestarts) {
    auto* cards = SingletonHolder<Vyk::GameMemCardMan>::Create(dizov::kMemCategory_System);
    cards->SetMemCardBusy(true);
    ExceptionManager::HWResetPressed = 1;
    EXPECT_FALSE(ExceptionManager::IsResetDetected());
    EXPECT_EQ(ExceptionManager::HWResetPressed.load(), 2) << "deferred";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            cards->SetMemCardBusy(false);
            ExceptionManager::NGCSpecialChecks();
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(Code(platform::os::ShutdownKind::Restart)), "");
}

TEST_F(ExceptionScreens, ResetOnTheNoDiscMessageReturnsToTheMenu) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            ExceptionManager::HWResetPressed = 1;
            ExceptionManager::m_DisplayedMessage = Vyk::keExceptionMessageNoDisc;
            ExceptionManager::IsResetDetected();
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(Code(platform::os::ShutdownKind::ReturnToMenu)), "");
}

TEST_F(ExceptionScreens, PowerShutsDownExceptOnTheFatalMessage) {
    ExceptionManager::HWPowerPressed = 1;
    ExceptionManager::m_DisplayedMessage = Vyk::keExceptionMessageFatalError;
    EXPECT_FALSE(ExceptionManager::IsPowerOffDetected());
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            ExceptionManager::m_DisplayedMessage = Vyk::keExceptionMessageInvalid;
            ExceptionManager::IsPowerOffDetected();
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(Code(platform::os::ShutdownKind::Shutdown)), "");
}

TEST_F(ExceptionScreens, PowerOnTheFatalDriveMessageDoesNotShutDown) {
    // Ending the program here would fail the test with the kind's code.
    platform::os::SetShutdownHandler(ExitWithKind);
    platform::dvd::InjectDriveStatus(DVD_STATE_FATAL_ERROR, 1 << 30);
    const uint32_t boxes = ExceptionManager::sBoxesDrawn;
    std::thread console([boxes] {
        while (ExceptionManager::sBoxesDrawn == boxes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ExceptionManager::PowerCallback();
        // The message's loop (15 ms of console time a pass) goes round a few times with the press
        // taken before the drive recovers.
        const OSTime pressedAt = OSGetTime();
        corvalo::test::WaitUntil([pressedAt] { return OSGetTime() - pressedAt >= OSMillisecondsToTicks(60); },
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        platform::dvd::InjectDriveStatus(0, 0);
    });
    ExceptionManager::NGCSpecialChecks();
    console.join();
    platform::os::SetShutdownHandler(nullptr);
    EXPECT_EQ(ExceptionManager::m_DisplayedMessage, Vyk::keExceptionMessageFatalError);
    EXPECT_EQ(ExceptionManager::HWPowerPressed.load(), 1) << "pressed, and ignored";
    EXPECT_FALSE(ExceptionManager::bEnablePowerOff);
}

// Game data the program cannot use (a damaged root movie of the menus) shows the message of a
// disc that cannot be read and holds it with the drive in order: only the host's request to end
// leaves the loop, and reset on it returns to the console menu.
int sLeavePasses = 0;
bool LeaveAfterFivePasses() { return ++sLeavePasses >= 5; }

TEST_F(ExceptionScreens, UnusableGameDataHoldsTheReadErrorUntilTheHostEndsTheProgram) {
    ExceptionManager::NGCSpecialChecks();
    EXPECT_EQ(ExceptionManager::m_DisplayedMessage, Vyk::keExceptionMessageInvalid) << "nothing to show yet";
    ExceptionManager::ReportUnreadableData();
    ExceptionManager::SetLeaveCheck(LeaveAfterFivePasses);
    sLeavePasses = 0;
    const uint32_t boxes = ExceptionManager::sBoxesDrawn;
    const OSTime before = OSGetTime();
    ExceptionManager::NGCSpecialChecks();
    EXPECT_EQ(ExceptionManager::m_DisplayedMessage, Vyk::keExceptionMessageReadError);
    EXPECT_EQ(ExceptionManager::sBoxesDrawn, boxes + 1) << "drawn once, not every pass";
    EXPECT_EQ(sLeavePasses, 5) << "held, pass after pass, until the host asked to end";
    EXPECT_GE(OSTicksToMilliseconds(OSGetTime() - before), 5 * 15);
    EXPECT_TRUE(ExceptionManager::bEnableReset) << "reset and power still work on it";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::os::SetShutdownHandler(ExitWithKind);
            ExceptionManager::ReportUnreadableData();
            // Reset pressed while the message shows (the loop's first pass has drawn it).
            ExceptionManager::SetLeaveCheck([] {
                ExceptionManager::HWResetPressed = 1;
                return false;
            });
            ExceptionManager::NGCSpecialChecks();
            std::_Exit(1);
        },
        ::testing::ExitedWithCode(Code(platform::os::ShutdownKind::ReturnToMenu)), "");
}

TEST_F(ExceptionScreens, AStorageErrorStopsResetAndPowerWithoutHoldingTheGame) {
    platform::os::SetShutdownHandler(ExitWithKind);  // ending the program would fail the test
    Vyk::MemCardMan::mFatalError = true;
    const OSTime before = OSGetTime();
    ExceptionManager::NGCSpecialChecks();
    EXPECT_FALSE(ExceptionManager::bEnableReset);
    EXPECT_FALSE(ExceptionManager::bEnablePowerOff);
    EXPECT_TRUE(ExceptionManager::m_StorageErrorSeen);
    EXPECT_GE(OSTicksToMilliseconds(OSGetTime() - before), 15);
    ExceptionManager::HWResetPressed = 1;
    ExceptionManager::HWPowerPressed = 1;
    ExceptionManager::NGCSpecialChecks();  // both ignored, and the call returns
    platform::os::SetShutdownHandler(nullptr);
    EXPECT_EQ(ExceptionManager::HWResetPressed.load(), 1);
}

// Before a restart or a shutdown nothing of the game may be called any more: the mixer's effect
// callbacks go when the audio system exists (an application without one left them to others).
TEST_F(ExceptionScreens, SystemCleanupUnhooksTheMixersEffectsOfTheAudioSystem) {
    const struct {
        bool audio;
        bool unhooked;
    } kCases[] = {{true, true}, {false, false}};
    static int marker = 0;
    auto effect = [](int32_t*, void*) {};
    for (const auto& c : kCases) {
        if (c.audio) {
            ASSERT_NE(SingletonHolder<Vyk::Audio::AudioSystem>::Create(dizov::kMemCategory_System), nullptr);
        }
        for (uint32_t bus : {uint32_t(AX_AUX_A), uint32_t(AX_AUX_B), uint32_t(AX_AUX_C)})
            AXRegisterAuxCallback(bus, effect, &marker);
        ExceptionManager::SystemCleanup();
        for (uint32_t bus : {uint32_t(AX_AUX_A), uint32_t(AX_AUX_B), uint32_t(AX_AUX_C)}) {
            AXAuxCallback callback = nullptr;
            void* context = nullptr;
            AXGetAuxCallback(bus, &callback, &context);
            EXPECT_EQ(callback == nullptr, c.unhooked) << "bus " << bus << (c.audio ? " with" : " without") << " audio";
            AXRegisterAuxCallback(bus, nullptr, nullptr);
        }
        SingletonHolder<Vyk::Audio::AudioSystem>::Destroy();
    }
}

// ---- the modal menu ----

// The game's timer as far as the menu sees it: the input manager polled at every retrace.
struct Poller {
    Vyk::Input::InputManager* im;
    std::atomic<bool> stop{false};
    int polls = 0;
    static int32_t Run(void* context) {
        auto* self = static_cast<Poller*>(context);
        while (!self->stop.load()) {
            VIWaitForRetrace();
            self->im->PollHardwareForInput();
            ++self->polls;
        }
        return 0;
    }
};

TEST_F(ExceptionScreens, TheMenuRunsModallyAndRestoresEveryLockEvenAfterAControllerLeft) {
    VIInit();
    HomeButton home;
    home.Init();
    MakeInputs();
    platform::pad::ControllerScript script;
    std::string error;
    ASSERT_TRUE(platform::pad::ParseControllerScript("0ms 0 connect remote\n0ms 1 connect remote\n0ms 2 connect remote\n"
                                                     "60f 1 disconnect\n"
                                                     "90f 0 press home\n+2f 0 release home\n",
                                                     &script, &error))
        << error;
    platform::pad::UseScript(std::move(script));
    KPADInit();
    cInputDeviceMgr* devices = im->GetInputDeviceMgr();
    devices->CheckControllerConnectionState();
    im->LockControllerAndDeviceFilter(0, 2, Vyk::Input::DT_FILTER_DEV_CORE);
    im->LockControllerAndDeviceFilter(1, 1, Vyk::Input::DT_FILTER_DEV_CORE);
    devices->SetDPDStateForController(0, false);
    devices->SetDPDStateForController(1, true);
    im->EnableUnplugMonitoring(false);

    // The timer thread goes on polling, once a frame, while the menu holds the main thread: it is
    // what sees the controller leave. It polls only the connections, never the buttons the menu reads.
    Poller poller{im};
    Qe::Thread::Thread timer;
    ASSERT_NE(timer.Begin(Poller::Run, &poller), Qe::Thread::kThreadIdInvalid);
    const OSTime opened = OSGetTime();
    HomeButton::Activate();
    const OSTime open = OSGetTime() - opened;
    poller.stop.store(true);
    timer.WaitForEnd();  // the main thread's wait moves the clock on to the retrace that ends it
    EXPECT_GT(poller.polls, 90) << "it polled through the menu's frames";

    EXPECT_FALSE(HomeButton::IsActive());
    // Console time, not the loop's count: a loaded host may let a frame span several retraces.
    EXPECT_GE(open, OSMillisecondsToTicks(85 * 1000 / 60)) << "open until the first HOME press";
    EXPECT_LT(HomeButton::sMenuFrames, HomeButton::kMaxMenuFrames) << "closed by HOME, not by the bound";
    EXPECT_EQ(platform::hbm::CurrentView().phase, platform::hbm::Phase::Closed);
    EXPECT_EQ(im->GetControllerChannelForPlayer(0), 2);
    EXPECT_EQ(im->GetControllerChannelForPlayer(1), 1) << "restored although its controller left";
    EXPECT_FALSE(devices->GetDPDStateForController(0));
    EXPECT_TRUE(devices->GetDPDStateForController(1));
    EXPECT_FALSE(devices->IsUnplugMonitoringOn());
    platform::pad::Reset();
}

}  // namespace
