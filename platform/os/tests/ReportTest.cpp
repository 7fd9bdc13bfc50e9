// Under the virtual clock a report that another platform thread makes takes its place in the log
// from the main thread's waits, not from the moment the host happened to run that thread: the
// worker's line comes out where the main thread's next wait finds every thread waiting, whether
// the host ran the worker before the main thread's own next line or after it. Each case fixes one
// host order with spins on flags (never with sleeps), so a log that followed the host's order
// would differ between the rows that must agree.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Host.h"
#include "platform/os/OS.h"

namespace {

using platform::os::ClockMode;

class Capture {
public:
    Capture() { platform::os::SetReportSink(&Capture::Sink, this); }
    ~Capture() { platform::os::SetReportSink(nullptr, nullptr); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::string Text() {
        std::lock_guard<std::mutex> lk(mLock);
        return mText;
    }

private:
    static void Sink(std::string_view text, void* ctx) {
        auto* self = static_cast<Capture*>(ctx);
        std::lock_guard<std::mutex> lk(self->mLock);
        self->mText.append(text);
    }
    std::mutex mLock;
    std::string mText;
};

// A platform thread that, for each post of `go`, reports its line once every flag in `after` is
// set (spinning on the host until then, so it counts as running throughout).
struct Reporter {
    OSThread thread{};
    OSSemaphore go{};
    std::string line;
    std::vector<const std::atomic<bool>*> after;
    std::atomic<bool> reported{false};
    std::atomic<bool> stop{false};

    static void* Entry(void* p) {
        auto* self = static_cast<Reporter*>(p);
        for (;;) {
            OSWaitSemaphore(&self->go);
            if (self->stop.load()) return nullptr;
            for (const std::atomic<bool>* flag : self->after)
                while (!flag->load()) {
                }
            OSReport("%s\n", self->line.c_str());
            self->reported = true;
        }
    }
    explicit Reporter(std::string text) : line(std::move(text)) {
        OSInitSemaphore(&go, 0);
        OSCreateThread(&thread, Entry, this, nullptr, 65536, 16, 0);
        OSResumeThread(&thread);
    }
    ~Reporter() {
        stop = true;
        OSSignalSemaphore(&go);
        OSJoinThread(&thread, nullptr);
    }
};

void Yield() { OSYieldThread(); }
void SleepAMillisecond() { OSSleepTicks(OSMillisecondsToTicks(1)); }

// The host order of one case: whether the workers report before the main thread's next line or
// only after it, and whether the worker started second reports before the one started first.
struct Case {
    const char* name;
    ClockMode clock;
    int workers;
    bool mainFirst;
    bool secondFirst;
    void (*wait)();  // the main thread's wait after its line
    const char* log;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string TestName(const char* text) {
    std::string name;
    for (const char* p = text; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class HeldReports : public ::testing::TestWithParam<Case> {
protected:
    void TearDown() override { platform::os::SetClockMode(ClockMode::Virtual); }
};

TEST_P(HeldReports, AWorkersLineLandsWhereTheMainThreadsWaitPutsItWhateverTheHostOrder) {
    const Case& c = GetParam();
    platform::os::SetClockMode(c.clock);
    std::string text;
    {
        Capture capture;
        std::atomic<bool> mainRanOn{false};
        Reporter a("worker A: done");
        Reporter b("worker B: done");
        std::vector<Reporter*> workers = {&a};
        if (c.workers > 1) workers.push_back(&b);
        if (c.mainFirst)
            for (Reporter* w : workers) w->after.push_back(&mainRanOn);
        if (c.workers > 1) {
            if (c.secondFirst) a.after.push_back(&b.reported);
            else b.after.push_back(&a.reported);
        }
        OSReport("main: asks\n");
        for (Reporter* w : workers) OSSignalSemaphore(&w->go);
        if (!c.mainFirst)
            for (Reporter* w : workers)
                while (!w->reported.load()) {
                }
        OSReport("main: runs on\n");
        mainRanOn = true;
        c.wait();
        OSReport("main: after its wait\n");
        for (Reporter* w : workers) EXPECT_TRUE(w->reported.load()) << c.name << ": the wait let the worker finish";
        text = capture.Text();
    }
    EXPECT_EQ(text, c.log) << c.name;
}

const char kOneWorker[] = "main: asks\nmain: runs on\nworker A: done\nmain: after its wait\n";
const char kTwoWorkers[] = "main: asks\nmain: runs on\nworker A: done\nworker B: done\nmain: after its wait\n";

const Case kCases[] = {
    {"the worker reports before the main thread's next line", ClockMode::Virtual, 1, false, false, Yield, kOneWorker},
    {"the worker reports after the main thread's next line", ClockMode::Virtual, 1, true, false, Yield, kOneWorker},
    {"the worker reports first, the main thread sleeps", ClockMode::Virtual, 1, false, false, SleepAMillisecond, kOneWorker},
    {"the worker reports last, the main thread sleeps", ClockMode::Virtual, 1, true, false, SleepAMillisecond, kOneWorker},
    {"two workers before the main thread, in their order", ClockMode::Virtual, 2, false, false, Yield, kTwoWorkers},
    {"two workers before the main thread, the second first", ClockMode::Virtual, 2, false, true, Yield, kTwoWorkers},
    {"two workers after the main thread, the second first", ClockMode::Virtual, 2, true, true, SleepAMillisecond, kTwoWorkers},
    // The real clock keeps the host's order.
    {"the real clock, the worker first", ClockMode::Real, 1, false, false, Yield,
     "main: asks\nworker A: done\nmain: runs on\nmain: after its wait\n"},
    {"the real clock, two workers, the second first", ClockMode::Real, 2, false, true, Yield,
     "main: asks\nworker B: done\nworker A: done\nmain: runs on\nmain: after its wait\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HeldReports, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return TestName(info.param.name); });

// A wait of the main thread that another thread's post ends finds every thread waiting or not, as
// the host ran them: a poller that yielded there (a loader looking at work done elsewhere) makes
// such a quiet moment only if the worker beside it had finished. The worker's line must land in the
// same place either way: at the next point every host reaches, here the main thread's sleep.
struct PostOrder {
    const char* name;
    bool workerFirst;  // the worker reports and the poller yields before it posts; else the poller
                       // posts at once and the worker reports only after the main thread's next line
};

void PrintTo(const PostOrder& o, std::ostream* os) { *os << o.name; }

class HeldReportsInAPostedWait : public ::testing::TestWithParam<PostOrder> {};

TEST_P(HeldReportsInAPostedWait, TheWorkersLineLandsAtTheSamePointWhetherItFinishedBeforeThePostOrAfter) {
    const PostOrder& order = GetParam();
    std::string text;
    {
        Capture capture;
        std::atomic<bool> mainRanOn{false};
        Reporter worker("worker: saved");
        if (!order.workerFirst) worker.after.push_back(&mainRanOn);
        struct Poller {
            OSThread thread{};
            OSSemaphore done{};
            const std::atomic<bool>* workerReported = nullptr;
            bool yields = false;
            static void* Entry(void* p) {
                auto* self = static_cast<Poller*>(p);
                if (self->yields) {
                    while (!self->workerReported->load()) {
                    }
                    // Once the main thread waits for the post, a yield here lasts until every
                    // other thread waits: a quiet moment inside that wait, after the worker's line.
                    while (std::atomic_ref<OSThread*>(self->done.queue.head).load() == nullptr) {
                    }
                    OSYieldThread();
                }
                OSSignalSemaphore(&self->done);
                return nullptr;
            }
        } poller;
        OSInitSemaphore(&poller.done, 0);
        poller.workerReported = &worker.reported;
        poller.yields = order.workerFirst;
        OSReport("main: asks\n");
        OSSignalSemaphore(&worker.go);
        OSCreateThread(&poller.thread, Poller::Entry, &poller, nullptr, 65536, 16, 0);
        OSResumeThread(&poller.thread);
        OSWaitSemaphore(&poller.done);
        OSReport("main: after the post\n");
        mainRanOn = true;
        SleepAMillisecond();
        OSReport("main: after its sleep\n");
        EXPECT_TRUE(worker.reported.load()) << order.name;
        OSJoinThread(&poller.thread, nullptr);
        text = capture.Text();
    }
    EXPECT_EQ(text, "main: asks\nmain: after the post\nworker: saved\nmain: after its sleep\n") << order.name;
}

const PostOrder kPostOrders[] = {
    {"the worker finished and the poller yielded before the post", true},
    {"the poller posted while the worker still ran", false},
};

INSTANTIATE_TEST_SUITE_P(Orders, HeldReportsInAPostedWait, ::testing::ValuesIn(kPostOrders),
                         [](const ::testing::TestParamInfo<PostOrder>& info) { return TestName(info.param.name); });

// A report of an alarm's handler, made in a step of the main thread's sleep, comes before what the
// main thread says once the sleep is over, and a worker the handler woke reports after it.
OSSemaphore gAlarmWoke;
void ReportAndWake(OSAlarm*, OSContext*) {
    OSReport("alarm: due\n");
    OSSignalSemaphore(&gAlarmWoke);
}

TEST(HeldReports, AnAlarmsLineAndTheLineOfTheWorkerItWokeComeBeforeTheMainThreadsNext) {
    Capture capture;
    OSInitSemaphore(&gAlarmWoke, 0);
    struct Woken {
        OSThread thread{};
        static void* Entry(void*) {
            OSWaitSemaphore(&gAlarmWoke);
            OSReport("worker: woken by the alarm\n");
            return nullptr;
        }
    } woken;
    OSCreateThread(&woken.thread, Woken::Entry, nullptr, nullptr, 65536, 16, 0);
    OSResumeThread(&woken.thread);
    OSAlarm alarm;
    OSCreateAlarm(&alarm);
    OSSetAlarm(&alarm, OSMillisecondsToTicks(1), ReportAndWake);
    OSReport("main: sleeps\n");
    OSSleepTicks(OSMillisecondsToTicks(2));
    OSReport("main: awake\n");
    OSJoinThread(&woken.thread, nullptr);
    EXPECT_EQ(capture.Text(), "main: sleeps\nalarm: due\nworker: woken by the alarm\nmain: awake\n");
}

// Held lines belong to the sink that was there when they were made: a sink changed before the
// main thread waits gets none of them, and the one it replaced gets every one.
TEST(HeldReports, ChangingTheSinkFirstWritesWhatIsHeldToTheOldOne) {
    std::string before, after;
    {
        Capture old;
        Reporter worker("worker: done");
        OSSignalSemaphore(&worker.go);
        while (!worker.reported.load()) {
        }
        before = old.Text();
        {
            Capture next;
            OSYieldThread();
            after = next.Text();
        }
        EXPECT_EQ(old.Text(), "worker: done\n");
    }
    EXPECT_EQ(after, "") << "the line went to the sink it was made for";
    EXPECT_EQ(before, "") << "held until the sink changed";
}

// A main thread that spins on the host instead of waiting (a test waiting for a line) still gets
// the other threads' lines, once it has run past the busy limit: there is no wait left to place
// them by. The give-up time only bounds a failure.
TEST(HeldReports, AMainThreadSpinningPastTheBusyLimitStillGetsTheLines) {
    platform::os::SetBusyLimit(std::chrono::milliseconds(100));
    Capture capture;
    {
        Reporter worker("worker: done");
        OSSignalSemaphore(&worker.go);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (capture.Text().empty() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(capture.Text(), "worker: done\n");
    }
    platform::os::SetBusyLimit(platform::os::kDefaultBusyLimit);
    OSSleepTicks(1);  // the main thread waits again
}

// A panic writes what is held before its own line, at once: nothing a worker said before the stop
// is lost with the process.
void ToStderr(std::string_view text, void*) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void PanicAfterAWorkersLine() {
    platform::os::SetReportSink(ToStderr, nullptr);
    Reporter* worker = new Reporter("worker: the last words");
    OSSignalSemaphore(&worker->go);
    while (!worker->reported.load()) {
    }
    OSPanic("main.cpp", 7, "stopped");
}

TEST(HeldReportsDeathTest, APanicWritesTheHeldLinesFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(PanicAfterAWorkersLine(), "worker: the last words\n.*PANIC: main.cpp:7: stopped");
}

}  // namespace
