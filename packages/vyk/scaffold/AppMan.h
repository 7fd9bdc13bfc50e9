#pragma once
// The application framework's base: owns the main thread's loop, switches between application
// modules (loading the next on the load thread while the current one runs) and is ticked by the
// execution manager's timer. The game derives its one application object from it.

#include <cstdint>

#include "thread/AtomicInt.h"
#include "thread/Mutex.h"

class AppModule;
class ExecutionMan;

namespace Vyk::Input {
class InputManager;
}

class AppMan {
public:
    enum eLoadState : int32_t {
        kLoadIdle = 0,
        kLoadModuleActive = 1,
        kLoadModuleFinished = 2,
        kLoadBackgroundActive = 3,
        kLoadBackgroundFinished = 4,
        kLoadEnd = 5,
    };
    using BackgroundFunction = void (*)(void* context);
    using ExceptionCallback = void (*)();

    AppMan();            // becomes sTheAppMan
    virtual ~AppMan();   // deletes the modules it still owns
    AppMan(const AppMan&) = delete;
    AppMan& operator=(const AppMan&) = delete;

    virtual void SystemEvent() = 0;
    virtual bool CanExit() = 0;
    virtual ExceptionCallback GetExceptionCallback() = 0;
    virtual Vyk::Input::InputManager* GetInputManager() = 0;
    virtual int32_t GetModuleUpdateTick() = 0;
    virtual void ConstructGameBootDependencies() = 0;
    virtual void ConstructPreStubBootDependencies() = 0;
    virtual void InBootControllerDisconnection() = 0;
    virtual bool IsInFE() = 0;
    virtual void Init(int argc, char** argv) = 0;
    virtual void Purge() = 0;
    virtual void Flush() = 0;
    virtual bool PreUpdate() = 0;      // false: nothing to do before the next tick
    virtual void PostPostUpdate() = 0;
    virtual void TimerCallback(int32_t tick) = 0;  // on the timer thread, once per tick
    virtual void PanicExit() = 0;
    virtual void PanicExitPrep() = 0;

    // The whole life of the application: init, the loop, then the timer stopped and the
    // application purged. Returns 0.
    int Run(ExecutionMan* executionMan, int argc, char** argv);
    void MainLoop();                           // the main thread's loop; returns when the application ends
    void TimerFunction();                      // the timer thread's work for one tick
    static void LoadModuleFunction(void* module);  // the load-thread job that loads a module
    bool IsLoading();

    static AppMan* sTheAppMan;

    ExecutionMan* mExecutionMan = nullptr;  // not owned
    AppModule* mActiveModule = nullptr;     // owned; the module that is updated
    AppModule* mLoadingModule = nullptr;    // owned; the module to switch to next
    Qe::Thread::Mutex mMutex;               // the application mutex: switches, non-thread-safe updates
    int32_t mTimerHz = 0;
    float mTimerPeriod = 0.0f;
    int32_t mTimerTick = 0;                 // written only by the timer thread
    Qe::Thread::AtomicInt32 mUpdateTick{0};
    Qe::Thread::AtomicInt32 mRenderTick{0};  // not advanced
    BackgroundFunction mpBackgroundLoadFunction = nullptr;  // main thread
    BackgroundFunction mpBackgroundLoadCallback = nullptr;  // called on the main thread when done
    void* mpBackgroundLoadContext = nullptr;
    eLoadState mLoadState = kLoadIdle;       // main thread
    Qe::Thread::AtomicInt32 mIsRenderEnding{0};  // while non-zero an exit request waits
    Qe::Thread::AtomicInt32 mIsFileError{0};
    Qe::Thread::AtomicInt32 mRequestExitGame{0};  // 1 asks the loop to end

private:
    void AdvanceLoadState();
    bool EndModule();  // the end state's work; true when the loop may end
    void UpdateActiveModule();
};
