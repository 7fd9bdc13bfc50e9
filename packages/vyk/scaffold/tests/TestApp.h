#pragma once
// An application of our own for the framework tests: it records what the framework calls on it
// and its modules, and lets a test shape each answer.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/OSTime.h"
#include "scaffold/AppMan.h"
#include "scaffold/AppModule.h"
#include "thread/AtomicInt.h"
#include "thread/Semaphore.h"
#include "thread/ThreadTypes.h"

namespace corvalo::test {

// A log that the main, load and timer threads may all write.
class CallLog {
public:
    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEntries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEntries;
    }
    // The entries without the given ones (per-pass noise such as updates).
    std::vector<std::string> Without(const std::vector<std::string>& skipped) const {
        std::vector<std::string> kept;
        for (const std::string& e : Entries()) {
            bool skip = false;
            for (const std::string& s : skipped) skip = skip || e == s;
            if (!skip) kept.push_back(e);
        }
        return kept;
    }
    int Count(const std::string& entry) const {
        int n = 0;
        for (const std::string& e : Entries()) n += e == entry;
        return n;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mEntries;
};

class TestApp : public AppMan {
public:
    struct TickRecord {
        int32_t tick;
        OSTime time;
        Qe::Thread::ThreadId thread;
    };

    // Room for the ticks of a long ride, so the timer thread's record does not allocate in the
    // middle of a step that a test counts the host allocations of.
    TestApp() { mTicks.reserve(kReservedTicks); }
    // The modules log into this object: they go while it is still whole.
    ~TestApp() override {
        delete mActiveModule;
        delete mLoadingModule;
        mActiveModule = mLoadingModule = nullptr;
    }

    CallLog log;
    Qe::Thread::AtomicInt32 timerTicks{0};  // ticks seen by TimerCallback
    int32_t preUpdateCalls = 0;
    int32_t postPostUpdateCalls = 0;
    bool preUpdateAnswer = true;  // the application's PreUpdate answer while a module is active
    bool canExit = true;
    std::function<void(TestApp&)> onInit;
    std::function<void(TestApp&)> onPreUpdate;      // main thread, every pass
    std::function<void(TestApp&)> onPostPostUpdate;  // main thread, every pass
    // Timer thread: the first tick waits here for `releaseFirstTick` when set.
    std::function<void(TestApp&, int32_t)> onTimerTick;  // timer thread, every tick
    bool holdFirstTick = false;
    Qe::Thread::Semaphore firstTickEntered{0};
    Qe::Thread::Semaphore releaseFirstTick{0};

    std::vector<TickRecord> Ticks() {
        std::lock_guard<std::mutex> lock(mTickMutex);
        return mTicks;
    }

    void SystemEvent() override {}
    bool CanExit() override { return canExit; }
    ExceptionCallback GetExceptionCallback() override { return nullptr; }
    Vyk::Input::InputManager* GetInputManager() override { return nullptr; }
    int32_t GetModuleUpdateTick() override { return mUpdateTick.GetValue(); }
    void ConstructGameBootDependencies() override {}
    void ConstructPreStubBootDependencies() override {}
    void InBootControllerDisconnection() override {}
    bool IsInFE() override { return !mActiveModule || mActiveModule->GetType() == AppModuleType::kFrontEnd; }
    void Init(int, char**) override {
        log.Add("App:Init");
        if (onInit) onInit(*this);
    }
    void Purge() override { log.Add("App:Purge"); }
    void Flush() override { log.Add("App:Flush"); }
    bool PreUpdate() override {
        ++preUpdateCalls;
        if (onPreUpdate) onPreUpdate(*this);
        return mActiveModule ? preUpdateAnswer : false;
    }
    void PostPostUpdate() override {
        ++postPostUpdateCalls;
        if (onPostPostUpdate) onPostPostUpdate(*this);
    }
    void TimerCallback(int32_t tick) override {
        {
            std::lock_guard<std::mutex> lock(mTickMutex);
            mTicks.push_back({tick, OSGetTime(), Qe::Thread::GetThreadId()});
        }
        if (holdFirstTick && tick == 0) {
            firstTickEntered.Post();
            releaseFirstTick.Wait();
        }
        if (onTimerTick) onTimerTick(*this, tick);
        timerTicks.Increment();
    }
    void PanicExit() override {}
    void PanicExitPrep() override {}

private:
    static constexpr size_t kReservedTicks = 16384;
    std::mutex mTickMutex;
    std::vector<TickRecord> mTicks;
};

// A module that logs its calls as "<name>:<call>" and wants an update once per new timer tick.
class TestModule : public AppModule {
public:
    TestModule(std::string name, TestApp& app) : mName(std::move(name)), mApp(app) {}
    ~TestModule() override { mApp.log.Add(mName + ":Deleted"); }

    int32_t type = AppModuleType::kFrontEnd;
    bool threadSafe = false;
    int loseFocusRefusals = 0;  // how many LoseFocus calls answer false before one agrees
    std::function<void(TestModule&)> onUpdate;
    Qe::Thread::ThreadId loadThread = Qe::Thread::kThreadIdInvalid;
    std::vector<int32_t> ticksAtUpdate;   // the timer tick count each update saw
    std::vector<OSTime> timesAtUpdate;
    std::vector<int32_t> mutexCountAtUpdate;  // lock count of the application mutex during Update
    int updates = 0;

    int32_t GetType() override { return type; }
    void Load() override {
        loadThread = Qe::Thread::GetThreadId();
        mApp.log.Add(mName + ":Load");
    }
    void Purge() override { mApp.log.Add(mName + ":Purge"); }
    void GainFocus() override {
        mLastTick = mApp.timerTicks.GetValue();
        mApp.log.Add(mName + ":GainFocus");
    }
    bool LoseFocus() override {
        if (loseFocusRefusals > 0) {
            --loseFocusRefusals;
            mApp.log.Add(mName + ":LoseFocus=false");
            return false;
        }
        mApp.log.Add(mName + ":LoseFocus=true");
        return true;
    }
    bool PreUpdate(bool appReady) override {
        int32_t ticks = mApp.timerTicks.GetValue();
        if (!appReady || ticks == mLastTick) return false;
        mLastTick = ticks;
        return true;
    }
    void Update() override {
        ++updates;
        ticksAtUpdate.push_back(mLastTick);
        timesAtUpdate.push_back(OSGetTime());
        mutexCountAtUpdate.push_back(mApp.mMutex.GetLockCount());
        mApp.log.Add(mName + ":Update");
        if (onUpdate) onUpdate(*this);
    }
    bool IsThreadSafe() override { return threadSafe; }

private:
    std::string mName;
    TestApp& mApp;
    int32_t mLastTick = 0;
};

}  // namespace corvalo::test
