// The application object's hooks and the modules it runs, each driven by hand: the loading
// screen, the front end, the module selector and the application's per-pass and timer work.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Localizer/LocalizerManager.h"
#include "assman/AssetRequestCallback.h"
#include "code/assets/GameAssetManager.h"
#include "code/input/InputManager.h"
#include "code/main/tests/BootScreenSupport.h"
#include "code/util/ExceptionManager.h"
#include "dizov/SingletonHolder.h"
#include "event/Broadcaster.h"
#include "platform/sc/SCHost.h"
#include "scaffold/AppInitModule.h"
#include "scaffold/AppModuleFactory.h"
#include "scaffold/FEModule.h"
#include "scaffold/GameModule.h"
#include "scaffold/LoadModule.h"
#include "tests/support/SoiledStack.h"
#include "motionkit/lmInterface.h"
#include "motionkit/motion.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "platform/pad/PadHost.h"
#include "scaffold/PauseMan.h"
#include "scaffold/WiiInputTestModule.h"
#include "tests/support/TestPlatform.h"
#include "tools/lmc/LmcBuild.h"
#include "scaffold/Scheduler.h"
#include "scaffold/tests/ReportCapture.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrender/Deferred.h"
#include "vykrender/FontManager.h"
#include "vykrender/GraphicsMan.h"
#include "vykrender/ScreenGrab.h"
#include "tests/support/TestLabels.h"

namespace {

using boottest::BootScreen;
using dizov::SingletonHolder;

Vyk::Render::cFont* LoadingFont() {
    Vyk::Render::cFontManager* fonts = SingletonHolder<Vyk::Render::cFontManager>::Get();
    return fonts ? fonts->GetFontByOvoName("NOT FOR USE IN OVO") : nullptr;
}

size_t Draws(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.rfind("DRAW", 0) == 0;
    return n;
}

TEST_F(BootScreen, TheApplicationReportsTheSizesOfTheEngineVectorAndMatrixTypes) {
    corvalo::test::Reports reports;
    Vyk::VykAppMan another;
    EXPECT_EQ(reports.Text(),
              "Sizeof(fpu::Vector3) = 12\nSizeof(fpu::Matrix44Affine) = 48\nSizeof(fpu::Matrix44) = 64\n"
              "Sizeof(vpu::Vector3) = 16\nSizeof(vpu::Matrix44Affine) = 64\nSizeof(vpu::Matrix44) = 64\n");
}

TEST_F(BootScreen, TheLoadingModuleNamesItsSuccessorOnItsTenthUpdateOnce) {
    struct Case {
        bool loadGame;
        int32_t type;
    };
    for (const Case c : {Case{false, AppModuleType::kFrontEnd}, Case{true, AppModuleType::kGame}}) {
        Vyk::LoadModule loading(c.loadGame);
        EXPECT_EQ(loading.GetType(), AppModuleType::kLoading);
        EXPECT_TRUE(loading.PreUpdate(false));
        for (int i = 1; i < Vyk::LoadModule::kUpdatesBeforeNext; ++i) {
            loading.Update();
            EXPECT_EQ(app.mLoadingModule, nullptr) << i;
        }
        loading.Update();
        ASSERT_NE(app.mLoadingModule, nullptr);
        AppModule* next = app.mLoadingModule;
        EXPECT_EQ(next->GetType(), c.type);
        for (int i = 0; i < 30; ++i) loading.Update();
        EXPECT_EQ(app.mLoadingModule, next) << "named once";
        delete app.mLoadingModule;
        app.mLoadingModule = nullptr;
    }
    Vyk::GameModule game;
    EXPECT_FALSE(game.PreUpdate(true)) << "not running yet";
}

// The first quad batch the processor was sent: its vertex count and its first vertex's position.
struct FirstQuads {
    uint32_t count = 0;
    float x = 0, y = 0;
};
FirstQuads FirstQuadsDrawn(const std::vector<std::string>& lines) {
    FirstQuads q;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (std::sscanf(lines[i].c_str(), "DRAW QUADS fmt=%*u count=%u", &q.count) != 1) continue;
        const size_t pos = lines[i + 1].find("pos=(");
        if (pos != std::string::npos) std::sscanf(lines[i + 1].c_str() + pos, "pos=(%f,%f", &q.x, &q.y);
        return q;
    }
    return q;
}

TEST_F(BootScreen, TheLoadingTextEndsAtTheSameSpotWhileItsDotsCount) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    corvalo::test::SetLabel("ID_LOADING", "Loading");
    Vyk::Render::cFont* font = LoadingFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->GetTexture(), nullptr) << "the boot disc has the game's fonts";
    // Where the word starts at scale 28: its left edge is the first glyph's bearing past the pen.
    font->SetScale(28.0f, 28.0f);
    const float sx = 28.0f * font->GetBaseScale().x, sy = 28.0f * font->GetBaseScale().y;
    const float pen = 0.85f * 640.0f - font->TextExtent("Loading");
    const float left = pen + sx * font->FindChar('L')->xoffset;
    const float top = 408.0f + sy * font->FindChar('L')->yoffset + 28.0f * font->GetMaxCharHeight();
    font->SetScale(3.0f, 4.0f);
    const dizov::tRGBA before(0.5f, 0.25f, 0.125f, 1.0f);
    font->SetColor(before);
    Vyk::LoadModule loading(false);
    EXPECT_STREQ(loading.m_LoadingWord, "Loading");
    struct Case {
        int32_t count;
        const char* text;
    };
    const Case cases[] = {{0, "Loading    "},  {29, "Loading    "}, {30, "Loading .  "},
                          {60, "Loading .. "}, {90, "Loading ..."}, {120, "Loading    "}};
    for (const Case& c : cases) {
        loading.iCnt = c.count;
        recorder.Clear();
        loading.RenderText();
        GXDrawDone();
        const FirstQuads q = FirstQuadsDrawn(recorder.Take());
        EXPECT_EQ(q.count, 4 * std::strlen(c.text)) << c.count;
        EXPECT_FLOAT_EQ(q.x, left) << "the word alone is measured at scale 28";
        EXPECT_FLOAT_EQ(q.y, top);
    }
    EXPECT_EQ(font->GetScale().x, 3.0f);
    EXPECT_EQ(font->GetScale().y, 4.0f);
    EXPECT_EQ(font->GetColor(), before);
    EXPECT_EQ(Vyk::Render::GfxMan->GetCurrentCameraIndex(), 1);

    // On a wide screen the word ends at 0.85 of 854 pixels.
    platform::sc::Settings wide;
    wide.aspectRatio = SC_ASPECT_RATIO_16x9;
    platform::sc::Configure(wide);
    Vyk::Render::GfxMan->Init();
    recorder.Clear();
    loading.RenderText();
    GXDrawDone();
    EXPECT_FLOAT_EQ(FirstQuadsDrawn(recorder.Take()).x, left + 0.85f * (854.0f - 640.0f));
}

// Without language packs the loading word is empty, whatever the stack held before.
TEST(LoadingScreen, WithoutLanguagePacksTheWordIsEmpty) {
    Qe::Localizer::LocalizerManager::Shutdown();
    // The first call goes through the dynamic linker, whose own use of the stack would hide the
    // soiling: the second one is looked at.
    { Vyk::LoadModule first(false); }
    corvalo::test::SoilStack();
    Vyk::LoadModule loading(false);
    EXPECT_STREQ(loading.m_LoadingWord, "");
}

TEST_F(BootScreen, ALongLocalisedLoadingTextIsCutToSixtyThreeCharacters) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    const std::string longText(100, 'W');
    corvalo::test::SetLabel("ID_LOADING", longText.c_str());
    Vyk::LoadModule loading(false);
    EXPECT_EQ(std::string(loading.m_LoadingWord), longText.substr(0, 63));
    loading.iCnt = 90;
    recorder.Clear();
    loading.RenderText();
    GXDrawDone();
    EXPECT_EQ(FirstQuadsDrawn(recorder.Take()).count, 4u * (63 + 4)) << "the word and \" ...\"";
}

TEST_F(BootScreen, TheLoadingScreenShowsTheGrabOnlyOnTheWayIntoAGame) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    Vyk::Render::Deferred::DeferredMan::InitScreenGrabs();
    {
        // Back to the front end: nothing is grabbed, and the frame holds only the text on black.
        Vyk::LoadModule loading(false);
        Vyk::LoadModule::UpdateScreenGrab();
        EXPECT_FALSE(Vyk::LoadModule::s_ScreenGrabTaken);
        recorder.Clear();
        Vyk::Render::GfxMan->SetClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        loading.Render(16.0f);
        GXDrawDone();  // the device hands the frame over without waiting for the processor
        EXPECT_EQ(Draws(recorder.Take()), 1u) << "the text";
        EXPECT_EQ(Vyk::Render::GfxMan->GetClearColor(), 0x000000FFu) << "opaque black";
    }
    {
        // Into a game: the front end's frame is grabbed, then drawn once as a full-screen quad.
        Vyk::LoadModule loading(true);
        EXPECT_TRUE(Vyk::LoadModule::s_TakeScreenGrab);
        Vyk::LoadModule::UpdateScreenGrab();
        EXPECT_TRUE(Vyk::LoadModule::s_ScreenGrabTaken);
        EXPECT_EQ(Vyk::LoadModule::s_ScreenGrabLoading.GetPixels(),
                  Vyk::Render::Deferred::DeferredMan::GetScreenGrab()->GetPixels())
            << "the grab shares the renderer's pixels";
        recorder.Clear();
        loading.Render(16.0f);
        GXDrawDone();
        EXPECT_EQ(Draws(recorder.Take()), 2u) << "the grab, then the text";
        EXPECT_FALSE(Vyk::LoadModule::s_TakeScreenGrab) << "taken only once";
        loading.Purge();
        EXPECT_EQ(Vyk::LoadModule::s_ScreenGrabLoading.GetPixels(), nullptr);
    }
    EXPECT_FALSE(Vyk::LoadModule::s_TakeScreenGrab);
    EXPECT_FALSE(Vyk::LoadModule::s_ScreenGrabTaken);
    // Without the renderer's grab there are no pixels to show: the screen stays text on black.
    Vyk::Render::Deferred::DeferredMan::UnInitScreenGrabs();
    Vyk::LoadModule loading(true);
    Vyk::LoadModule::UpdateScreenGrab();
    recorder.Clear();
    loading.Render(16.0f);
    GXDrawDone();
    EXPECT_EQ(Draws(recorder.Take()), 1u) << "the text alone";
}

TEST(FEModuleBrightness, TheGammaSettingFollowsTheBrightnessTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float brightness;
        bool changes;
        uint32_t gamma;
    };
    const Case cases[] = {
        {0.0f, true, 5},   {0.05f, true, 5},  {0.1f, true, 6},    {0.45f, true, 9},  {0.5f, true, 10},
        {0.54f, true, 10}, {0.55f, true, 11}, {0.7f, true, 14},   {0.99f, true, 19}, {1.0f, true, 20},
        {1.7f, true, 20},  {inf, true, 20},   {-0.01f, false, 0}, {-inf, false, 0},  {nan, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t gamma = 0;
        EXPECT_EQ(Vyk::FEModule::GammaForBrightness(c.brightness, &gamma), c.changes) << c.brightness;
        if (c.changes) {
            EXPECT_EQ(gamma, c.gamma) << c.brightness;
        }
    }
}

class Completion : public assman::cAssetRequestCallback {
public:
    void OnComplete(assman::cAssetID id) override { ids.push_back(uint64_t(id)); }
    std::vector<uint64_t> ids;
};

TEST_F(BootScreen, TheFrontEndRunsPresentationCallbacksAndCancelsUILoadsWhileAModuleLoads) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();  // the event system
    delete app.mLoadingModule;
    app.mLoadingModule = nullptr;
    Vyk::FE::OvoIntegration* apt = SingletonHolder<Vyk::FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    Vyk::PresThreadBroadcaster* pres = SingletonHolder<Vyk::PresThreadBroadcaster>::Get();
    ASSERT_NE(pres, nullptr);
    Completion done;
    {
        Vyk::FEModule frontEnd;
        EXPECT_EQ(frontEnd.GetType(), AppModuleType::kFrontEnd);
        EXPECT_FALSE(frontEnd.IsThreadSafe());
        EXPECT_TRUE(frontEnd.PreUpdate(false));
        cMsgAssetPresCallback message(assman::cAssetID(uint64_t(0x1234)), &done);
        pres->Post(message);
        cMsgAssetPresCallback empty(assman::cAssetID(uint64_t(7)), nullptr);
        pres->Post(empty);
        pres->Dispatch();
        EXPECT_EQ(done.ids, std::vector<uint64_t>{0x1234});

        const uint32_t cancels = apt->GetCancelCount();
        frontEnd.Update();
        EXPECT_EQ(apt->GetCancelCount(), cancels) << "nothing loads";
        app.mLoadingModule = new Vyk::GameModule();
        frontEnd.Update();
        frontEnd.Update();
        EXPECT_EQ(apt->GetCancelCount(), cancels + 2) << "every pass while a module loads";
        delete app.mLoadingModule;
        app.mLoadingModule = nullptr;
        frontEnd.Update();
        EXPECT_EQ(apt->GetCancelCount(), cancels + 2);
    }
    // A character still loading when the front end goes is finished by its purge, with the console
    // checks running meanwhile.
    {
        Vyk::FEModule frontEnd;
        Completion character;
        CharacterAssetManager* characters = SingletonHolder<CharacterAssetManager>::Get();
        ASSERT_NE(characters, nullptr);
        // Nothing by this name is on the test disc: the request still ends, without a recipe.
        characters->LoadSchemaFromFile("Some_Skater", Character::Category_Test, nullptr, &character, dizov::kMemCategory_System,
                                       nullptr, Character::CloneType_NoClone);
        ASSERT_TRUE(characters->IsPendingRequests());
        const uint32_t checks = Vyk::ExceptionManager::ChecksSoFar();
        frontEnd.Purge();
        EXPECT_FALSE(characters->IsPendingRequests());
        EXPECT_EQ(character.ids, std::vector<uint64_t>{uint64_t(assman::kNullAssetID)});
        EXPECT_GT(Vyk::ExceptionManager::ChecksSoFar(), checks);
    }
    // The subscription went with the module.
    cMsgAssetPresCallback late(assman::cAssetID(uint64_t(0x99)), &done);
    pres->Post(late);
    pres->Dispatch();
    EXPECT_EQ(done.ids, std::vector<uint64_t>{0x1234});
}

TEST_F(BootScreen, PreUpdateSkipsTheAssetManagerWhilePausedAndStillAnswersTrue) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    cGameAssetManager* assets = Vyk::GetGameAssetManager();
    ASSERT_NE(assets, nullptr);
    int32_t passes = assets->GetGarbageCollectIndex();
    EXPECT_TRUE(app.PreUpdate());
    EXPECT_EQ(assets->GetGarbageCollectIndex(), ++passes) << "no pause manager: the assets update";
    Vyk::PauseMan* pause = SingletonHolder<Vyk::PauseMan>::Create(dizov::kMemCategory_System);
    ASSERT_NE(pause, nullptr);
    for (Vyk::ePauseState state : {Vyk::kPAUSE_STATE_MOVIEPLAYER, Vyk::kPAUSE_STATE_EXCEPTION}) {
        pause->Push(state);
        EXPECT_TRUE(app.PreUpdate());
        EXPECT_EQ(assets->GetGarbageCollectIndex(), passes) << state;
        pause->Pull(state);
        EXPECT_TRUE(app.PreUpdate());
        EXPECT_EQ(assets->GetGarbageCollectIndex(), ++passes) << state;
    }
}

TEST_F(BootScreen, IsInFEHoldsWithoutAModuleAndInTheFrontEndOnly) {
    EXPECT_TRUE(app.IsInFE());
    struct Case {
        AppModule* module;
        bool inFE;
    };
    const Case cases[] = {{new Vyk::AppInitModule(), false}, {new Vyk::LoadModule(false), false},
                          {new Vyk::GameModule(), false}, {new Vyk::FEModule(), true}};
    for (const Case& c : cases) {
        app.mActiveModule = c.module;
        EXPECT_EQ(app.IsInFE(), c.inFE) << c.module->GetType();
        delete c.module;
        app.mActiveModule = nullptr;
    }
}

TEST_F(BootScreen, InputComesFromTheInputManagerAndTheTimerCachesItForBothGroups) {
    SingletonHolder<Vyk::Input::InputManager>::Destroy();  // as before the pre-boot phase
    EXPECT_EQ(app.GetSimInput(0), nullptr);
    EXPECT_EQ(app.GetPresInput(0), nullptr);
    EXPECT_FALSE(app.NextInput(0));
    EXPECT_FALSE(app.LastInput(0));
    app.TimerCallback(0);  // nothing to poll
    app.Flush();

    app.ConstructPreStubBootDependencies();
    Vyk::Input::InputManager* input = app.GetInputManager();
    ASSERT_NE(input, nullptr);
    ASSERT_NE(app.GetSimInput(0), nullptr);
    EXPECT_NE(app.GetSimInput(0), app.GetPresInput(0));
    EXPECT_EQ(app.GetSimInput(Vyk::Input::InputManager::kNumPlayers), nullptr);
    EXPECT_EQ(app.GetPresInput(-1), nullptr);

    const uint32_t polls = input->GetPollCount();
    app.TimerCallback(1);
    EXPECT_EQ(input->GetPollCount(), polls + 1);
    EXPECT_TRUE(app.NextInput(Vyk::Input::kINPUT_SIM));
    EXPECT_FALSE(app.LastInput(Vyk::Input::kINPUT_SIM)) << "one sample a tick, taken once";
    EXPECT_TRUE(app.LastInput(Vyk::Input::kINPUT_PRES)) << "each group has its own";
    EXPECT_FALSE(app.NextInput(Vyk::Input::kINPUT_PRES));
    app.TimerCallback(2);
    app.Flush();
    EXPECT_FALSE(app.LastInput(Vyk::Input::kINPUT_SIM));
    EXPECT_FALSE(app.LastInput(Vyk::Input::kINPUT_PRES));
}

TEST_F(BootScreen, TheSystemSchedulerRunsTheConsoleChecksEverySixtiethOfASecond) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    app.InitBoot();
    EXPECT_EQ(Vyk::VYKApp, &app);
    ASSERT_NE(app.mLoadingModule, nullptr);
    EXPECT_EQ(app.mLoadingModule->GetType(), AppModuleType::kAppInit);
    EXPECT_TRUE(app.mLoadingModule->IsThreadSafe());
    auto* scheduler = static_cast<Vyk::Scheduler<2, 5, 7>*>(app.GetSystemScheduler());
    ASSERT_NE(scheduler, nullptr);
    const auto* task = scheduler->FindDeterministicTask(app.GetSystemChecksTaskHandle());
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->mSecondsBetweenUpdates, 0.016666668f);
    EXPECT_STREQ(task->mitask->GetTaskName(), "NGCSpecialChecksTask");
    struct Case {
        float seconds;
        uint32_t checks;
    };
    // A pass of half a second or more is ignored by the periodic task.
    for (const Case c : {Case{0.016666668f, 1}, Case{0.5f, 0}, Case{0.75f, 0}, Case{0.04f, 2}}) {
        const uint32_t before = Vyk::ExceptionManager::ChecksSoFar();
        scheduler->Update(c.seconds);
        EXPECT_EQ(Vyk::ExceptionManager::ChecksSoFar() - before, c.checks) << c.seconds;
    }
    EXPECT_EQ(Vyk::Render::Deferred::LayerMemory::GetBufferSize(), 2u * 0x19000u) << "twice the console's: host pointers double the largest packets";
    EXPECT_EQ(app.GetModuleUpdateTick(), 0);
}

// A selector whose input is a script of moves and selections.
class ScriptedSelector : public AppModuleSelectorModule {
public:
    using AppModuleSelectorModule::AppModuleSelectorModule;
    int32_t GetType() override { return 0; }
    void ReadInput() override {
        mDelta = delta;
        mSelect = select;
    }
    int32_t delta = 0;
    bool select = false;
};

class MakeGame : public AppModuleCreator {
public:
    AppModule* CreateModule(void*) override {
        ++made;
        return new Vyk::GameModule();
    }
    int made = 0;
};

TEST_F(BootScreen, TheModuleSelectorWrapsAtBothEndsAndNamesTheChosenModule) {
    auto* factory = new AppModuleFactory();
    MakeGame game;
    EXPECT_TRUE(factory->AddModule("Game", &game, false));
    EXPECT_TRUE(factory->AddModule("Other", &game, false));
    EXPECT_TRUE(factory->AddModule("Game", nullptr, false));
    EXPECT_EQ(factory->FindModule("Game"), factory->GetModule(0)) << "the first of a name";
    EXPECT_EQ(factory->FindModule("Missing"), nullptr);
    EXPECT_EQ(factory->FindModule(nullptr), nullptr);
    EXPECT_EQ(factory->CreateModule("Missing", nullptr), nullptr);
    ScriptedSelector selector(factory, true);
    selector.Update();
    EXPECT_FALSE(selector.mChanged) << "inactive until it has focus";
    selector.GainFocus();
    struct Step {
        int32_t delta;
        int32_t index;
    };
    for (const Step s : {Step{-1, 2}, Step{1, 0}, Step{1, 1}, Step{1, 2}, Step{1, 0}, Step{0, 0}}) {
        selector.delta = s.delta;
        selector.Update();
        EXPECT_EQ(selector.mCurrentItemIndex, s.index) << s.delta;
        EXPECT_EQ(selector.mChanged, s.delta != 0);
        selector.Render(16.0f);
        EXPECT_FALSE(selector.mChanged);
    }
    selector.delta = 1;
    selector.select = true;
    selector.Update();
    ASSERT_NE(app.mLoadingModule, nullptr);
    EXPECT_EQ(app.mLoadingModule->GetType(), AppModuleType::kGame);
    EXPECT_EQ(game.made, 1);
    EXPECT_FALSE(selector.mIsActive);
    delete app.mLoadingModule;
    app.mLoadingModule = nullptr;
    for (uint32_t i = factory->GetNumModules(); i < AppModuleFactory::kMaxModules; ++i)
        EXPECT_TRUE(factory->AddModule("More", &game, false));
    EXPECT_FALSE(factory->AddModule("Full", &game, false));
}

TEST(WiiInputTestModule, RenormalizeScalesPastTheDeadZoneAndKeepsTheSign) {
    struct Case {
        float v, low, high, out;
    };
    const Case cases[] = {{0.55f, 0.3f, 0.8f, 0.5f}, {-0.55f, 0.3f, 0.8f, -0.5f}, {0.2f, 0.3f, 0.8f, 0.0f},
                          {1.0f, 0.3f, 0.8f, 1.0f},   {-2.0f, 0.3f, 0.5f, -1.0f}, {0.4f, 0.3f, 0.5f, 0.5f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Vyk::WiiInputTestModule::Renormalize(c.v, c.low, c.high), c.out) << c.v;
}

TEST_F(BootScreen, TheInputTestModuleLoadsItsClassifierWhenTheFileHoldsOne) {
    {
        Vyk::WiiInputTestModule module;
        EXPECT_EQ(module.GetType(), AppModuleType::kInputTest);
        module.Update();
        EXPECT_TRUE(module.mSystemInitialized);
        EXPECT_NE(module.mLMAcc, nullptr);
        EXPECT_EQ(module.mLMClassifier, nullptr) << "no file";
    }
    // A file that is there is offered to the kit, which reads a classifier only from a real one.
    corvalo::test::WriteDiscFile("bootdisc/data/Buttonless.lmc", std::string_view("not a classifier"));
    platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());  // the file table again, with the new file
    {
        Vyk::WiiInputTestModule module;
        module.Update();
        EXPECT_EQ(module.mLMClassifier, nullptr);
    }
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(corvalo::tools::lmc::BuildLmc("classes up down\narray 0 5 0,0,1 0,0,2 0,0,3\n"
                                              "array 1 5 0,0,-1 0,0,-2 0,0,-3\n",
                                              file, error))
        << error;
    corvalo::test::WriteDiscFile("bootdisc/data/Buttonless.lmc",
                                 std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
    platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());
    Vyk::WiiInputTestModule module;
    module.Update();
    EXPECT_NE(module.mLMClassifier, nullptr);
    EXPECT_FALSE(lmIsButtonlessClassifier(module.mLMClassifier));
}

TEST_F(BootScreen, TheInputTestModuleStartsAndEndsMotionsAtItsThresholds) {
    Vyk::WiiInputTestModule module;
    module.Update();
    // Report n comes n x 5 ms after the script starts.
    UseScript(
        "0ms 0 connect remote\n"
        "0ms 0 acc 0 0 1\n"
        "55ms 0 acc 0 0 2.75 0 0 1\n"   // report 11: exactly at the start threshold, no motion
        "105ms 0 acc 0 0 3 0 0 1.25\n"  // report 21 starts a motion; quiet from report 22
        "115ms 0 acc 0 0 1.5\n"         // reports 23 on: moving, not quiet
        "155ms 0 acc 0 0 0.75\n"        // reports 31 on: quiet
        "300ms 0 press plus\n"
        "310ms 0 release plus\n"
        "320ms 0 press plus minus\n");
    const uint32_t base = module.mPadTick;
    lmMotion* recorded = lmBeginRecording(module.mLMAcc);
    ASSERT_NE(recorded, nullptr);
    uint32_t reports = 0;
    auto until = [&](uint32_t report) {
        platform::os::AdvanceClock(OSTime(report - reports) * platform::pad::kSamplePeriod);
        reports = report;
        module.Update();
    };
    // At most 16 records a read, so no read here spans more.
    until(10);
    until(20);
    EXPECT_FALSE(module.mMotionInProgress);
    EXPECT_EQ(module.mPadTick - base, 20u);
    until(22);
    ASSERT_TRUE(module.mMotionInProgress);
    EXPECT_EQ(module.mTimer, 1u) << "records are taken oldest first: the start, then one quiet sample";
    until(30);
    EXPECT_EQ(module.mTimer, 1u) << "moving samples do not count";
    until(40);
    until(54);
    EXPECT_TRUE(module.mMotionInProgress);
    EXPECT_EQ(module.mTimer, 25u);
    until(55);
    EXPECT_FALSE(module.mMotionInProgress) << "the 26th quiet sample ends it";
    EXPECT_EQ(module.mTimer, 0u);
    EXPECT_FALSE(module.mSteeringOn);
    until(70);
    EXPECT_FALSE(module.mSteeringOn) << "plus pressed twice";
    EXPECT_TRUE(module.mManualOn);
    EXPECT_EQ(module.mPadTick - base, 70u);
    lmEndRecording(module.mLMAcc);
    EXPECT_EQ(recorded->graw.size(), size_t(module.mPadTick - base)) << "every sample reaches the tracker";
}

}  // namespace
