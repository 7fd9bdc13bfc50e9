// The application object on the virtual clock: its boot, its three stages, the modules it runs
// through (initialisation, front end, a loading screen, the front end again) and its teardown,
// followed on the call trace the services report on.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "code/assets/GameAssetManager.h"
#include "code/audio/AudioSystem.h"
#include "code/fe/FrontEndManager.h"
#include "code/input/InputManager.h"
#include "code/main/Boot.h"
#include "code/main/tests/BootScreenSupport.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/be/BackEndManager.h"
#include "dizov/SingletonHolder.h"
#include "platform/vi/VI.h"
#include "scaffold/AppInitModule.h"
#include "scaffold/CallTrace.h"
#include "scaffold/FEModule.h"
#include "scaffold/LoadModule.h"
#include "scaffold/PauseMan.h"
#include "scaffold/WiiExecutionMan.h"
#include "thread/ThreadTypes.h"

namespace {

using boottest::BootScreen;
using dizov::SingletonHolder;

struct Call {
    bool onLoadThread;
    std::string name;
};

// Every call reported on the trace, in order, with the thread it came from.
class CallLog {
public:
    static CallLog& Get() {
        static CallLog log;
        return log;
    }
    static void Record(const char* call) { Get().Add(call); }

    void Start(ExecutionMan* exec) {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.clear();
        mExec = exec;
        mGainFocusCount = 0;
        mUpdatesInSecondFrontEnd = 0;
        Vyk::SetCallTrace(&CallLog::Record);
    }
    void Stop() { Vyk::SetCallTrace(nullptr); }

    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    std::vector<std::string> Names(bool loadThread) {
        std::vector<std::string> names;
        for (const Call& c : Calls())
            if (c.onLoadThread == loadThread) names.push_back(c.name);
        return names;
    }
    // The second front end has run a few passes.
    bool SecondFrontEndRan() const { return mUpdatesInSecondFrontEnd.load() >= 3; }

private:
    void Add(const char* call) {
        std::lock_guard<std::mutex> lock(mMutex);
        const bool load = mExec && Qe::Thread::GetThreadId() == mExec->GetLoadThreadId();
        mCalls.push_back({load, call});
        const std::string name = call;
        if (name == "cProgressionManager::UpdateOpenChallenges") ++mGainFocusCount;
        if (name == "FrontEndManager::Update" && mGainFocusCount == 2) ++mUpdatesInSecondFrontEnd;
    }

    std::mutex mMutex;
    std::vector<Call> mCalls;  // mMutex
    ExecutionMan* mExec = nullptr;
    int mGainFocusCount = 0;  // mMutex
    std::atomic<int> mUpdatesInSecondFrontEnd{0};
};

// The index of `name` in `names` at or after `from`; names.size() when absent.
size_t Find(const std::vector<std::string>& names, const std::string& name, size_t from = 0) {
    auto it = std::find(names.begin() + std::min(from, names.size()), names.end(), name);
    return size_t(it - names.begin());
}

size_t Count(const std::vector<std::string>& names, const std::string& name, size_t from, size_t to) {
    return size_t(std::count(names.begin() + from, names.begin() + std::min(to, names.size()), name));
}

std::atomic<uint32_t> sRetraceLimit{0};

bool StopWhenDone() {
    return CallLog::Get().SecondFrontEndRan() || VIGetRetraceCount() >= sRetraceLimit.load();
}

TEST_F(BootScreen, TheApplicationRunsFromItsBootIntoTheFrontEndThroughALoadingScreenAndBack) {
    app.ConstructPreStubBootDependencies();
    app.ConstructGameBootDependencies();
    EXPECT_TRUE(app.IsInFE()) << "no module is current yet";
    // The menus will start loading screens; here the front end's stand-in starts one, back to
    // the front end, after its third update.
    Vyk::FE::FrontEndManager* frontEnd = SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(frontEnd, nullptr);
    frontEnd->RequestLoadingScreen(2, false);

    const uint32_t checks = Vyk::ExceptionManager::ChecksSoFar();
    WiiExecutionMan exec;
    CallLog::Get().Start(&exec);
    sRetraceLimit = VIGetRetraceCount() + 3000;
    boot::SetStopCheck(&StopWhenDone);
    EXPECT_EQ(app.Run(&exec, 0, nullptr), 0);
    boot::SetStopCheck(nullptr);
    ASSERT_TRUE(CallLog::Get().SecondFrontEndRan()) << "the run ended on its retrace limit";
    // The timer thread polled and cached for both groups; the system scheduler ran the checks.
    Vyk::Input::InputManager* input = app.GetInputManager();
    ASSERT_NE(input, nullptr);
    EXPECT_GT(input->GetCachedCount(Vyk::Input::kINPUT_SIM), 0u);
    EXPECT_EQ(input->GetCachedCount(Vyk::Input::kINPUT_PRES), input->GetCachedCount(Vyk::Input::kINPUT_SIM));
    EXPECT_GT(Vyk::ExceptionManager::ChecksSoFar(), checks);
    EXPECT_NE(app.GetSimInput(0), nullptr);

    const std::vector<std::string> main = CallLog::Get().Names(false);
    const std::vector<std::string> load = CallLog::Get().Names(true);
    const std::vector<std::string> boot = {
        "EventSystem", "ErrorCallbacks", "DebugOverlay", "SystemScheduler", "AudioCore",
        "AudioCore::InitializeAudioCore", "MoviePlayer", "GameMoviePlayer::Initialize", "BackEndManager", "BigFileMan",
        "LanguageManager", "LanguageManager::Initialize", "CharacterAssetManagers", "CharacterAssetManager::Init",
        "SceneManager", "SceneManager::Init", "PresentationManagers", "LayerMemory", "AppInitModule",
    };
    ASSERT_GE(main.size(), boot.size());
    EXPECT_EQ(std::vector<std::string>(main.begin(), main.begin() + boot.size()), boot);

    // The load thread: InitApp, then the front end's load, the loading screen's, the front end's.
    const std::vector<std::string> loads = {
        "SeedRandom", "TrickDatabase", "LoadLanguage",
        "LanguageManager::LoadLanguage", "Progression", "BackEndManager::Initialize",
        // the twelve modules in creation order, then their Init in slot order
        "new PlayersBackEnd", "new GameBackEnd", "new TricksBackEnd", "new UnlockablesBackEnd", "new CACBackEnd",
        "new ProfileBackEnd", "new ReplayBackEnd", "new LogBookBackend", "new StatsBackEnd", "new WipeoutBackEnd",
        "new MovableBackEnd", "new ScreenshotBackEnd", "GameBackEnd::Init", "PlayersBackEnd::Init", "TricksBackEnd::Init",
        "UnlockablesBackEnd::Init", "CACBackEnd::Init", "ProfileBackEnd::Init", "ReplayBackEnd::Init", "LogBookBackend::Init",
        "StatsBackEnd::Init", "WipeoutBackEnd::Init", "MovableBackEnd::Init", "ScreenshotBackEnd::Init",
        "cProgressionManager::LoadBinaryData",
        "SubtitleManager", "SubtitleManager::Init", "AudioSingletons", "AudioSystem::Initialize", "LoadSpeech Main 0 0",
        "MusicSystem::Initialize",
        "AudioSystem::LoadGlobalData", "PresentationSingletons",
        "FrontEndManager::LoadOvo", "AudioSystem::EnterFE",
        "LoadLoop::EnterLoadLoop",
        "FrontEndManager::LoadOvo", "AudioSystem::EnterFE",
    };
    EXPECT_EQ(load, loads);
    // Built on the load thread, the modules reach the main thread once published.
    ASSERT_TRUE(Vyk::BE::BackEndManager::IsValid());
    for (int32_t slot = 0; slot < Vyk::BE::eBE_MODULE_Total; ++slot)
        EXPECT_EQ(Vyk::BE::BackEndManager::GetInterface(slot) == nullptr, slot == 4 || slot == 7) << slot;

    // StartApp comes from the first module's update, after InitApp has finished on the load thread.
    const std::vector<Call> calls = CallLog::Get().Calls();
    auto at = [&](const std::string& name) {
        return size_t(std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }) - calls.begin());
    };
    EXPECT_LT(at("PresentationSingletons"), at("FrontEndManager"));
    EXPECT_LT(at("FrontEndManager"), at("FrontEndManager::LoadOvo")) << "the front end loads once named";

    // The main thread after the boot.
    const size_t start = Find(main, "FrontEndManager");
    ASSERT_LT(start, main.size());
    const std::vector<std::string> startApp = {"FrontEndManager", "FrontEndManager::Initialize", "GameMemCardMan", "FEModule"};
    EXPECT_EQ(std::vector<std::string>(main.begin() + start, main.begin() + std::min(main.size(), start + 4)), startApp);
    const size_t focus = Find(main, "cProgressionManager::UpdateOpenChallenges", start);
    ASSERT_LT(focus, main.size()) << "the front end gained focus";
    const std::vector<std::string> pass = {"CharacterAssetManager::Update", "AudioSystem::UpdateFE", "FrontEndManager::Update",
                                           "FrontEndManager::Render"};
    EXPECT_EQ(std::vector<std::string>(main.begin() + focus + 1, main.begin() + std::min(main.size(), focus + 5)), pass);
    const size_t unload = Find(main, "FrontEndManager::UnloadOvo", focus);
    const size_t exitFE = Find(main, "AudioSystem::ExitFE", focus);
    ASSERT_LT(unload, main.size());
    EXPECT_EQ(exitFE, unload + 1) << "the front end loses focus, then is purged";
    EXPECT_EQ(Count(main, "FrontEndManager::Update", focus, unload), 3u + Count(main, "OvoIntegration::CancelAllLoads", focus, unload));
    // Every pass after the loading module was named cancels the UI loads; none before.
    const size_t firstCancel = Find(main, "OvoIntegration::CancelAllLoads", focus);
    EXPECT_LT(firstCancel, unload);
    EXPECT_EQ(Count(main, "FrontEndManager::Update", focus, firstCancel), 3u);

    // The loading screen: at least its ten updates, no front end meanwhile, then the front end again.
    const size_t exitLoop = Find(main, "LoadLoop::ExitLoadLoop", exitFE);
    ASSERT_LT(exitLoop, main.size());
    EXPECT_GE(Count(main, "LoadLoop::UpdateLoadLoop", exitFE, exitLoop), 10u);
    EXPECT_EQ(Count(main, "FrontEndManager::Update", exitFE, exitLoop), 0u);
    EXPECT_EQ(Count(main, "FrontEndManager::Render", exitFE, exitLoop), 0u);
    EXPECT_EQ(Find(main, "cProgressionManager::UpdateOpenChallenges", exitLoop), exitLoop + 1);
    // A run that is asked to stop falls silent and lets only the audio singletons go, in their
    // exit order.
    const std::vector<std::string> audioExit = {
        "AudioCore::DisableAudio", "AudioSystem::ExitWorld", "StopAllSpeech", "AudioSystem::UnloadGlobalData",
        "AudioSystem::Shutdown", "UnLoadAllSpeech", "~AudioSystem", "~AudioNIS", "~AudioAssetManager",
        "MusicSystem::Uninitialize", "~MusicSystem", "~SpeechSystem", "SamplePlayerFactory::Release"};
    ASSERT_GE(main.size(), audioExit.size());
    EXPECT_EQ(std::vector<std::string>(main.end() - long(audioExit.size()), main.end()), audioExit);
    EXPECT_EQ(SingletonHolder<Vyk::Audio::AudioSystem>::Get(), nullptr);

    // The rest of the teardown the host stop skipped, in its order; a second one finds only what
    // the purges keep (the font and graphics managers) and the factory's release.
    CallLog::Get().Start(nullptr);
    app.PurgeApp();
    app.PurgeBoot();
    const std::vector<std::string> teardown = {
        "DeInitRenderUtil", "AudioCore::DisableAudio", "UnloadFonts", "FrontEndManager::Shutdown", "FrontEndManager::UnloadOvo", "~FrontEndManager",
        "SubtitleManager::Purge", "~SubtitleManager", "SamplePlayerFactory::Release", "AudioCore::ShutDownAudioCore", "~DebugOverlay", "LanguageManager::Shutdown", "~ProgressionManager", "~GameMemCardMan",
        "UninitLayerMemory", "PurgeGraphicsMan", "UnloadFonts", "~InputManager", "~CharacterAssetManager",
        "~SkaterAssetManager", "~TextureMan", "~GameMoviePlayer", "~HomeButton", "~ExceptionManager", "~PauseMan",
        "~SystemScheduler",
    };
    EXPECT_EQ(CallLog::Get().Names(false), teardown);
    EXPECT_EQ(Vyk::VYKApp, nullptr);
    CallLog::Get().Start(nullptr);
    app.PurgeApp();
    app.PurgeBoot();
    const std::vector<std::string> nothingLeft = {"UnloadFonts", "SamplePlayerFactory::Release", "PurgeGraphicsMan",
                                                  "UnloadFonts"};
    EXPECT_EQ(CallLog::Get().Names(false), nothingLeft);
    CallLog::Get().Stop();
    EXPECT_EQ(app.GetSimInput(0), nullptr) << "the input manager is gone";
}

}  // namespace
