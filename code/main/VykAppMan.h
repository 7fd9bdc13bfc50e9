#pragma once
// The game's one application object. The boot code calls its two boot phases (the few things
// the health-and-safety screen needs, then the game's own systems) around the screen; the main
// loop then calls Init (InitBoot), which names the application-initialisation module; that
// module's load runs InitApp on the load thread and its first update StartApp, which names the
// front end. Most long-lived services are created here as singletons and go in the purges.

#include <cstdint>

#include "dizov/StopWatch.h"
#include "scaffold/AppMan.h"
#include "vykrender/render/deferred/Packets.h"
#include "scaffold/Scheduler.h"

class cGameAssetManager;

namespace Vyk {

class BigFileMan;

namespace Render {
class cMenuDrawVyk;
}
namespace Input {
class InputVYK;
}

extern bool isEUBuild;                  // the disc holds "data/buildID.EU"
extern const char* szMissingTexture;    // "missingtexture.Texture"

// The game asset manager made by the game boot phase, null before.
cGameAssetManager* GetGameAssetManager();

// The console checks, every 1/60 s on the system scheduler.
class NGCSpecialChecksTask : public ITask {
public:
    void OnTask(float seconds, IScheduler* scheduler, uint32_t taskHandle) override;
    const char* GetTaskName() override { return "NGCSpecialChecksTask"; }
};

class VykAppMan : public AppMan {
public:
    static constexpr float kSystemChecksPeriod = 0.016666668f;
    static constexpr float kSystemIgnoreTime = 0.5f;  // longer passes do not advance the checks
    // The console's 0x19000-byte packet buffer, scaled for the host's larger packets.
    static constexpr uint32_t kLayerMemoryBytes = Render::Deferred::kLayerBufferBytes;

    VykAppMan();  // reports the engine's vector and matrix sizes
    ~VykAppMan() override;

    void SystemEvent() override {}
    bool CanExit() override { return true; }
    ExceptionCallback GetExceptionCallback() override;
    Vyk::Input::InputManager* GetInputManager() override;
    int32_t GetModuleUpdateTick() override;        // read with interrupts disabled
    void ConstructGameBootDependencies() override;
    void ConstructPreStubBootDependencies() override;
    void InBootControllerDisconnection() override;
    bool IsInFE() override;                        // no module yet, or the front end's
    void Init(int argc, char** argv) override;     // InitBoot
    void Purge() override;
    void Flush() override;                         // both input groups' caches
    bool PreUpdate() override;                     // the asset manager's update unless paused; true
    void PostPostUpdate() override;                // times the pass and runs the system scheduler
    void TimerCallback(int32_t tick) override;     // polls and caches input; a host stop request ends the loop
    void PanicExit() override {}
    void PanicExitPrep() override {}

    // The camera-take runtime's singletons, made at program start with the application object
    // (logs "VAZ: 92 elements, 13 contexts") and gone with it.
    static void ConstructCameraTakeRuntime();
    static void PurgeCameraTakeRuntime();
    void InitBoot();   // main thread, from Run
    void InitApp();    // load thread, from the application-initialisation module's load
    void StartApp();   // main thread, from that module's first update after InitApp
    void PurgeApp();   // each step skipped when its service does not exist
    void PurgeBoot();
    void CreateAudioSingletons();
    void DestroyAudioSingletons();

    Input::InputVYK* GetSimInput(int32_t player);   // null without an input manager
    Input::InputVYK* GetPresInput(int32_t player);
    bool NextInput(int32_t group);                  // false without an input manager
    bool LastInput(int32_t group);
    bool IsDemoBuild() const { return false; }
    void PurgeTimerThread();

    // Each boot step names itself on the call trace as it starts (tests follow the order with it).
    using BootTrace = void (*)(const char* step);
    static void SetBootTrace(BootTrace trace);
    // The input manager's trace (--trace-input), given to it when the boot makes it.
    static void SetInputTrace(void (*fn)(void* ctx, const char* line), void* ctx);

    // The pre-boot phase's texture step: the two warnings for the console's language, region and
    // aspect, and the HOME icon. Textures loaded before are given back first.
    void LoadWarningTextures();

    bool IsWideScreen() const { return mWideScreen; }
    bool IsAppInitialized() const { return mbAppInitalized; }
    bool IsAppStarted() const { return mbAppStarted; }
    BigFileMan* GetBigFileMan() const { return mBigFileMan; }
    IScheduler* GetSystemScheduler() const { return mSystemScheduler; }
    uint32_t GetSystemChecksTaskHandle() const { return mSystemChecksTaskHandle; }

    bool mbAppInitalized = false;  // written by the load thread; read after the load is seen done
    bool mbAppStarted = false;
    void* mRenderMan = nullptr;
    int32_t mLocalPlayerIndex = 0;
    void* mMemLog = nullptr;
    void* mSimThreadMsgMan = nullptr;
    void* mPresThreadMsgMan = nullptr;
    void* mDataSysMan = nullptr;
    void* mFlowMan = nullptr;
    BigFileMan* mBigFileMan = nullptr;  // owned
    void* mSplashMan = nullptr;
    Render::cMenuDrawVyk* mMenuRenderer = nullptr;  // owned: the debug menus' renderer, from the boot on
    void* mWiiProfilerMemory = nullptr;
    uint32_t mWiiProfilerMemorySize = 0;
    IScheduler* mSystemScheduler = nullptr;  // owned: a Scheduler<2,5,7>
    dizov::StopWatch mTimerCallbackTimer{zt::core::timer::Stopwatch::UnitsSeconds};

private:
    bool mWideScreen = false;
    NGCSpecialChecksTask* mSystemChecksTask = nullptr;  // owned once the scheduler is gone
    uint32_t mSystemChecksTaskHandle = 0;
};

// The application object from InitBoot until it is purged; null otherwise.
extern VykAppMan* VYKApp;

}  // namespace Vyk
