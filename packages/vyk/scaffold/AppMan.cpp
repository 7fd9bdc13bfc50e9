#include "scaffold/AppMan.h"

#include "scaffold/AppModule.h"
#include "dizov/XAllocator.h"
#include "scaffold/ExecutionMan.h"
#include "thread/ThreadTypes.h"
#include "ztcore/DebugHooks.h"
#include "ztcore/QeAssert.h"

AppMan* AppMan::sTheAppMan = nullptr;

namespace {

void IgnoreDebugMessage(const char*) {}
void IgnoreDebugChannelMessage(int, const char*) {}
void IgnoreDebugAssert(const char*, const char*, int, const char*) {}
bool IgnoreAssertionFailure(const char*, const char*, int, const char*, const char*, va_list) { return true; }

// Holds the application mutex for a scope; the mutex is waited for without a time limit.
class AppMutexLock {
public:
    explicit AppMutexLock(Qe::Thread::Mutex& mutex) : mMutex(mutex) { mMutex.Lock(Qe::Thread::kTimeoutNone); }
    ~AppMutexLock() { mMutex.Unlock(); }
    AppMutexLock(const AppMutexLock&) = delete;
    AppMutexLock& operator=(const AppMutexLock&) = delete;

private:
    Qe::Thread::Mutex& mMutex;
};

}  // namespace

AppMan::AppMan() { sTheAppMan = this; }

AppMan::~AppMan() {
    delete mActiveModule;
    delete mLoadingModule;
    if (sTheAppMan == this) sTheAppMan = nullptr;
}

int AppMan::Run(ExecutionMan* executionMan, int argc, char** argv) {
    mTimerHz = 60;
    mTimerPeriod = 1.0f / 60.0f;
    zt::core::debug::SetDebugMessageFunction(IgnoreDebugMessage);
    zt::core::debug::SetDebugMessageChannelFunction(IgnoreDebugChannelMessage);
    zt::core::debug::SetDebugPrintAssertFunction(IgnoreDebugAssert);
    // The game answers failed assertions and goes on; a handler the host installed
    // before (the tests' one, which fails the test) stays in force, so nothing is hidden there.
    const bool ownAssertions = Qe::Assert::GetFailureCallback() == Qe::Assert::GetDefaultFailureCallback();
    if (ownAssertions) Qe::Assert::SetFailureCallback(IgnoreAssertionFailure);
    mExecutionMan = executionMan;
    mExecutionMan->Init(mTimerHz);
    Init(argc, argv);
    mExecutionMan->InitRenderThread();
    MainLoop();
    mExecutionMan->PurgeTimerThread();
    Purge();
    // Whoever comes after the application finds the handler it found.
    if (ownAssertions && Qe::Assert::GetFailureCallback() == IgnoreAssertionFailure)
        Qe::Assert::SetFailureCallback(nullptr);
    return 0;
}

void AppMan::MainLoop() {
    Flush();
    for (;;) {
        mExecutionMan->Update();
        if (mRequestExitGame.GetValue() == 1 && CanExit()) {
            if (CanExit() && mIsRenderEnding.GetValue() == 0) {
                Qe::Thread::ThreadSleep(100);
                return;
            }
        } else {
            if (mLoadState == kLoadEnd) {
                if (EndModule()) return;
            } else {
                AdvanceLoadState();
            }
            if (mActiveModule) {
                UpdateActiveModule();
            } else if (!PreUpdate()) {
                mExecutionMan->Wait();
            }
        }
        PostPostUpdate();
    }
}

void AppMan::AdvanceLoadState() {
    switch (mLoadState) {
    case kLoadIdle:
        if (mLoadingModule && mExecutionMan->IsLoadDone()) {
            mExecutionMan->Load(LoadModuleFunction, mLoadingModule);
            mLoadState = kLoadModuleActive;
        } else if (mpBackgroundLoadFunction && mExecutionMan->IsLoadDone()) {
            mExecutionMan->Load(mpBackgroundLoadFunction, mpBackgroundLoadContext);
            mLoadState = kLoadBackgroundActive;
        }
        break;
    case kLoadModuleActive:
        if (mExecutionMan->IsLoadDone()) mLoadState = kLoadModuleFinished;
        else Qe::Thread::ThreadSleep(0);
        break;
    case kLoadModuleFinished: {
        AppMutexLock lock(mMutex);
        if (mActiveModule && mActiveModule->LoseFocus()) {
            mActiveModule->Purge();
            delete mActiveModule;
            mActiveModule = nullptr;
        }
        if (!mActiveModule) {
            mActiveModule = mLoadingModule;
            mLoadingModule = nullptr;
            if (mActiveModule) mActiveModule->GainFocus();
            Flush();
            mLoadState = kLoadIdle;
        }
        break;
    }
    case kLoadBackgroundActive:
        if (mExecutionMan->IsLoadDone()) mLoadState = kLoadBackgroundFinished;
        break;
    case kLoadBackgroundFinished:
        if (mpBackgroundLoadCallback) mpBackgroundLoadCallback(mpBackgroundLoadContext);
        mpBackgroundLoadFunction = nullptr;
        mpBackgroundLoadCallback = nullptr;
        mpBackgroundLoadContext = nullptr;
        mLoadState = kLoadIdle;
        break;
    case kLoadEnd:
        break;
    }
}

bool AppMan::EndModule() {
    AppMutexLock lock(mMutex);
    if (!mActiveModule) return true;
    if (!mActiveModule->LoseFocus()) return false;
    mActiveModule->Purge();
    delete mActiveModule;
    mActiveModule = nullptr;
    return true;
}

void AppMan::UpdateActiveModule() {
    AppModule* module = mActiveModule;
    bool threadSafe = module->IsThreadSafe();
    if (!threadSafe) mMutex.Lock(Qe::Thread::kTimeoutNone);
    if (module->PreUpdate(PreUpdate())) {
        module->Update();
        mUpdateTick.Increment();
    } else {
        mExecutionMan->Wait();
    }
    if (!threadSafe) mMutex.Unlock();
    Qe::Thread::ThreadSleep(0);
}

void AppMan::TimerFunction() {
    int32_t tick = mTimerTick;
    mTimerTick = tick + 1;
    TimerCallback(tick);
    mExecutionMan->Update();
    mExecutionMan->Wakeup();
}

void AppMan::LoadModuleFunction(void* module) { static_cast<AppModule*>(module)->Load(); }

bool AppMan::IsLoading() { return mLoadingModule || (mExecutionMan && !mExecutionMan->IsLoadDone()); }

void* AppModule::operator new(size_t size) noexcept {
    return ::operator new(size, dizov::kMemCategoryID_Default, "AppModule", 0);
}

void* AppModule::operator new(size_t size, dizov::MemCategoryID category, const char* tag) noexcept {
    return ::operator new(size, category, tag, 0);
}

void AppModule::operator delete(void* block) noexcept { dizov::Free(block); }
