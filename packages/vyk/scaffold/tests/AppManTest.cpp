#include <gtest/gtest.h>

#include <algorithm>

#include "TestApp.h"
#include "scaffold/Scheduler.h"
#include "scaffold/WiiExecutionMan.h"
#include "thread/Thread.h"
#include "tests/support/TestPlatform.h"
#include "ztcore/QeAssert.h"

namespace {

using corvalo::test::TestApp;
using corvalo::test::TestModule;
using Strings = std::vector<std::string>;

constexpr OSTime kPeriod60 = 1012500;

struct MainLoop : ::testing::Test {
    TestApp app;
    WiiExecutionMan em;

    int Run() {
        char name[] = "corvalo";
        char* argv[] = {name, nullptr};
        return app.Run(&em, 1, argv);
    }
    static void RequestExit(AppMan& app) { app.mRequestExitGame.SetValue(1); }
};

size_t IndexOf(const Strings& entries, const std::string& entry) {
    return size_t(std::find(entries.begin(), entries.end(), entry) - entries.begin());
}

struct AssertionCase {
    const char* name;
    bool handlerChosenBefore;  // the test support's handler, or nobody's (the library default)
};

struct AssertionHandler : MainLoop, ::testing::WithParamInterface<AssertionCase> {};

// The application ignores assertion failures unless the host chose a handler before it started;
// either way the handler found at the start is back once Run returns.
TEST_P(AssertionHandler, RunInstallsItsOwnOnlyWhereNobodyChoseOne) {
    const AssertionCase& c = GetParam();
    const Qe::Assert::FailureCallback testHandler = Qe::Assert::GetFailureCallback();
    ASSERT_NE(testHandler, Qe::Assert::GetDefaultFailureCallback());
    if (!c.handlerChosenBefore) Qe::Assert::SetFailureCallback(nullptr);
    const Qe::Assert::FailureCallback found = Qe::Assert::GetFailureCallback();
    Qe::Assert::FailureCallback during = nullptr;
    bool answer = false;
    int reachedTest = -1;
    app.onInit = [&](TestApp& a) {
        during = Qe::Assert::GetFailureCallback();
        corvalo::test::ExpectAssertions expect;
        answer = Qe::Assert::Failure("count > 0", "Thing.cpp", 7, "Load", "%s", "inside the run");
        reachedTest = expect.count();
        RequestExit(a);
    };
    Run();
    const Qe::Assert::FailureCallback after = Qe::Assert::GetFailureCallback();
    Qe::Assert::SetFailureCallback(testHandler);
    EXPECT_TRUE(answer);
    EXPECT_EQ(after, found);
    if (c.handlerChosenBefore) {
        EXPECT_EQ(during, testHandler);
        EXPECT_EQ(reachedTest, 1) << "a failure inside the run did not reach the test";
    } else {
        EXPECT_NE(during, found);
        EXPECT_EQ(reachedTest, 0) << "the application's handler passed the failure on";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AssertionHandler,
                         ::testing::Values(AssertionCase{"ChosenByTheHost", true}, AssertionCase{"NoneChosen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoop, SwitchesModulesWaitingForARefusedLoseFocus) {
    TestModule* game = nullptr;
    TestModule* front = nullptr;
    Qe::Thread::ThreadId mainThread = Qe::Thread::GetThreadId();
    app.onInit = [&](TestApp& a) {
        front = new TestModule("FE", a);
        front->loseFocusRefusals = 1;
        front->onUpdate = [&](TestModule& m) {
            if (m.updates == 3) {
                game = new TestModule("Game", app);
                game->type = AppModuleType::kGame;
                game->onUpdate = [](TestModule& g) {
                    if (g.updates == 30) RequestExit(*AppMan::sTheAppMan);
                };
                app.mLoadingModule = game;
            }
        };
        a.mLoadingModule = front;
    };
    EXPECT_EQ(Run(), 0);

    // The calls apart from the per-pass updates, in order.
    EXPECT_EQ(app.log.Without({"FE:Update", "Game:Update"}),
              (Strings{"App:Init", "App:Flush", "FE:Load", "FE:GainFocus", "App:Flush", "Game:Load",
                       "FE:LoseFocus=false", "FE:LoseFocus=true", "FE:Purge", "FE:Deleted", "Game:GainFocus",
                       "App:Flush", "App:Purge"}));
    // While its successor waits, the refusing module keeps being updated; it never is again once
    // it agreed, and the new module only after it gained the focus.
    Strings entries = app.log.Entries();
    size_t refused = IndexOf(entries, "FE:LoseFocus=false");
    size_t agreed = IndexOf(entries, "FE:LoseFocus=true");
    EXPECT_EQ(std::count(entries.begin() + refused, entries.begin() + agreed, "FE:Update"), 1);
    EXPECT_EQ(std::count(entries.begin() + agreed, entries.end(), "FE:Update"), 0);
    EXPECT_EQ(std::count(entries.begin(), entries.begin() + IndexOf(entries, "Game:GainFocus"), "Game:Update"), 0);
    EXPECT_EQ(app.log.Count("Game:Update"), 30);
    EXPECT_EQ(app.GetModuleUpdateTick(), app.log.Count("FE:Update") + 30);
    EXPECT_EQ(WiiExecutionMan::GetTimerThreadId(), nullptr);  // stopped by Run
    EXPECT_EQ(app.mActiveModule, game);
    EXPECT_NE(em.GetLoadThreadId(), mainThread);
}

// A stand-in for the game's simulation task: one step per call, noting the tick it stepped on.
struct StepTask : Vyk::ITask {
    TestApp* app;
    std::vector<int32_t> ticks;
    void OnTask(float, Vyk::IScheduler*, uint32_t) override { ticks.push_back(app->timerTicks.GetValue()); }
    const char* GetTaskName() override { return "StepTask"; }
};

TEST_F(MainLoop, RunsExactlyOneModuleUpdatePerTimerTick) {
    TestModule* module = nullptr;
    StepTask step;
    step.app = &app;
    Vyk::Scheduler<10, 5, 15> root;
    root.AddTask(&step, Vyk::DO_NOT_DELETE_ON_REMOVE, 0.0f);
    app.onInit = [&](TestApp& a) {
        module = new TestModule("Game", a);
        module->onUpdate = [&](TestModule& m) {
            root.Update(1.0f / 60.0f);
            if (m.updates == 120) RequestExit(*AppMan::sTheAppMan);
        };
        a.mLoadingModule = module;
    };
    Run();
    ASSERT_EQ(module->updates, 120);
    ASSERT_EQ(step.ticks.size(), 120u);
    for (size_t i = 1; i < step.ticks.size(); ++i) EXPECT_EQ(step.ticks[i], step.ticks[i - 1] + 1) << i;
    for (size_t i = 1; i < module->ticksAtUpdate.size(); ++i) {
        EXPECT_EQ(module->ticksAtUpdate[i], module->ticksAtUpdate[i - 1] + 1) << i;
        EXPECT_NEAR(double(module->timesAtUpdate[i] - module->timesAtUpdate[i - 1]), double(kPeriod60), 20000.0) << i;
    }
    EXPECT_EQ(module->loadThread, em.GetLoadThreadId());
}

struct UpdatePath : MainLoop, ::testing::WithParamInterface<bool> {};

// Holds the application mutex from another thread for 100 ms of console time.
struct MutexHolder {
    AppMan* app;
    Qe::Thread::AtomicInt32 holding{0};
    static int32_t Run(void* context) {
        auto* self = static_cast<MutexHolder*>(context);
        self->app->mMutex.Lock();
        self->holding.SetValue(1);
        Qe::Thread::ThreadSleep(100);
        self->holding.SetValue(0);
        self->app->mMutex.Unlock();
        return 0;
    }
};

TEST_P(UpdatePath, TakesTheApplicationMutexUnlessTheModuleIsThreadSafe) {
    bool threadSafe = GetParam();
    TestModule* module = nullptr;
    MutexHolder holder{&app};
    Qe::Thread::Thread holderThread;
    int updatesWhileHeld = 0;
    app.onInit = [&](TestApp& a) {
        module = new TestModule("Module", a);
        module->threadSafe = threadSafe;
        module->onUpdate = [&](TestModule& m) {
            if (m.updates == 1) holderThread.Begin(MutexHolder::Run, &holder);
            updatesWhileHeld += holder.holding.GetValue();
            if (m.updates == 20) RequestExit(app);
        };
        a.mLoadingModule = module;
    };
    Run();
    holderThread.WaitForEnd();
    ASSERT_EQ(module->updates, 20);
    if (!threadSafe) {
        for (int32_t count : module->mutexCountAtUpdate) EXPECT_EQ(count, 1);
    }
    if (threadSafe) {
        EXPECT_GT(updatesWhileHeld, 0);  // another thread's hold did not stop it
    } else {
        EXPECT_EQ(updatesWhileHeld, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, UpdatePath, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "ThreadSafe" : "NotThreadSafe");
});

struct Background {
    TestApp* app;
    static void Job(void* context) {
        Qe::Thread::ThreadSleep(50);
        static_cast<Background*>(context)->app->log.Add("Background:Job");
    }
    static void Done(void* context) { static_cast<Background*>(context)->app->log.Add("Background:Done"); }
};

TEST_F(MainLoop, LoadsAModuleNamedDuringABackgroundJobOnlyAfterItsCallback) {
    Background background{&app};
    TestModule* module = nullptr;
    AppMan::eLoadState stateWhenNamed = AppMan::kLoadIdle;
    int preUpdatesWithoutModule = 0;
    app.onInit = [&](TestApp& a) {
        a.mpBackgroundLoadFunction = Background::Job;
        a.mpBackgroundLoadCallback = Background::Done;
        a.mpBackgroundLoadContext = &background;
    };
    app.onPreUpdate = [&](TestApp& a) {
        if (!a.mActiveModule) ++preUpdatesWithoutModule;
        if (!module && a.mLoadState == AppMan::kLoadBackgroundActive) {
            stateWhenNamed = a.mLoadState;
            module = new TestModule("Module", a);
            module->onUpdate = [](TestModule& m) {
                if (m.updates == 2) RequestExit(*AppMan::sTheAppMan);
            };
            a.mLoadingModule = module;
        }
    };
    Run();
    EXPECT_EQ(stateWhenNamed, AppMan::kLoadBackgroundActive);
    EXPECT_EQ(app.log.Without({"Module:Update"}),
              (Strings{"App:Init", "App:Flush", "Background:Job", "Background:Done", "Module:Load", "Module:GainFocus",
                       "App:Flush", "App:Purge"}));
    EXPECT_EQ(app.mpBackgroundLoadFunction, nullptr);
    EXPECT_EQ(app.mpBackgroundLoadContext, nullptr);
    // Without a module the loop still asks the application every pass, and ends each pass.
    EXPECT_GT(preUpdatesWithoutModule, 2);
    EXPECT_EQ(app.postPostUpdateCalls, app.preUpdateCalls);
}

TEST_F(MainLoop, EndStateWaitsForTheModuleToLetGo) {
    TestModule* module = nullptr;
    int updatesInEndState = 0;
    app.onInit = [&](TestApp& a) {
        module = new TestModule("Module", a);
        module->loseFocusRefusals = 2;
        module->onUpdate = [&](TestModule& m) {
            if (app.mLoadState == AppMan::kLoadEnd) ++updatesInEndState;
            if (m.updates == 3) app.mLoadState = AppMan::kLoadEnd;
        };
        a.mLoadingModule = module;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(app.log.Without({"Module:Update"}),
              (Strings{"App:Init", "App:Flush", "Module:Load", "Module:GainFocus", "App:Flush",
                       "Module:LoseFocus=false", "Module:LoseFocus=false", "Module:LoseFocus=true", "Module:Purge",
                       "Module:Deleted", "App:Purge"}));
    EXPECT_EQ(app.mActiveModule, nullptr);
    EXPECT_GE(updatesInEndState, 1);
}

TEST_F(MainLoop, AnExitRequestWaitsWhileRenderingEnds) {
    TestModule* module = nullptr;
    int updatesAtRequest = -1;
    int passesAfterRequest = 0;
    app.onInit = [&](TestApp& a) {
        module = new TestModule("Module", a);
        module->onUpdate = [&](TestModule& m) {
            if (m.updates == 2) {
                updatesAtRequest = m.updates;
                app.mIsRenderEnding.SetValue(1);
                RequestExit(app);
            }
        };
        a.mLoadingModule = module;
    };
    OSTime endedAt = 0;
    app.onPostPostUpdate = [&](TestApp& a) {
        if (a.mRequestExitGame.GetValue() == 1 && ++passesAfterRequest == 5) {
            a.mIsRenderEnding.SetValue(0);
            endedAt = OSGetTime();
        }
    };
    OSTime before = OSGetTime();
    Run();
    EXPECT_EQ(passesAfterRequest, 5);
    EXPECT_EQ(module->updates, updatesAtRequest);  // no module update once the exit is requested
    EXPECT_GE(OSGetTime() - endedAt, OSMillisecondsToTicks(100));
    EXPECT_GT(endedAt, before);
}

TEST_F(MainLoop, AnExitRequestIsRefusedWhileTheApplicationCannotExit) {
    TestModule* module = nullptr;
    app.canExit = false;
    app.onInit = [&](TestApp& a) {
        module = new TestModule("Module", a);
        module->onUpdate = [&](TestModule& m) {
            if (m.updates == 2) RequestExit(app);
            if (m.updates == 6) app.canExit = true;
        };
        a.mLoadingModule = module;
    };
    Run();
    EXPECT_EQ(module->updates, 6);  // updates went on until the application agreed
}

TEST_F(MainLoop, IsLoadingWhileAModuleIsNamedOrLoading) {
    app.mExecutionMan = &em;
    em.Init(60);
    EXPECT_FALSE(app.IsLoading());
    app.mLoadingModule = new TestModule("Module", app);
    EXPECT_TRUE(app.IsLoading());
    delete app.mLoadingModule;
    app.mLoadingModule = nullptr;
    EXPECT_FALSE(app.IsLoading());
}

}  // namespace
