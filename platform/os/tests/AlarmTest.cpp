#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/os/OS.h"
#include "platform/os/tests/ClockModes.h"

namespace {

class Alarms : public BothClocks {};
INSTANTIATE_BOTH_CLOCKS(Alarms);

struct Record {
    std::atomic<int> fired{0};
    std::atomic<bool> interruptsWereHeld{false};
    OSTime firedAt[8]{};
    OSSemaphore done;
    int rearmCount = 0;
};

Record* RecordOf(OSAlarm* a) { return static_cast<Record*>(OSGetAlarmUserData(a)); }

void Prepare(Record& r, OSAlarm& a) {
    OSInitSemaphore(&r.done, 0);
    OSCreateAlarm(&a);
    OSSetAlarmUserData(&a, &r);
}

void CountFiring(OSAlarm* a, OSContext*) {
    Record* r = RecordOf(a);
    int n = r->fired.fetch_add(1);
    if (n < 8) r->firedAt[n] = OSGetTime();
    // Handlers run as interrupts: disabling them again reports they were already off.
    bool wereEnabled = OSDisableInterrupts();
    OSRestoreInterrupts(wereEnabled);
    r->interruptsWereHeld = !wereEnabled;
    OSSignalSemaphore(&r->done);
}

TEST_P(Alarms, OneShotFiresOnceAtItsTime) {
    Record r;
    OSAlarm a;
    Prepare(r, a);
    OSTime armed = OSGetTime();
    OSSetAlarm(&a, OSMillisecondsToTicks(5), CountFiring);
    OSWaitSemaphore(&r.done);
    EXPECT_EQ(r.fired.load(), 1);
    EXPECT_TRUE(r.interruptsWereHeld.load());
    EXPECT_GE(r.firedAt[0] - armed, OSMillisecondsToTicks(5));
    EXPECT_EQ(a.handler, nullptr) << "a fired one-shot alarm is no longer armed";
    OSSleepTicks(OSMillisecondsToTicks(10));
    EXPECT_EQ(r.fired.load(), 1);
}

TEST_P(Alarms, PeriodicFiresEveryPeriodUntilCancelled) {
    Record r;
    OSAlarm a;
    Prepare(r, a);
    const OSTime period = OSMillisecondsToTicks(4);
    OSSetPeriodicAlarm(&a, OSGetTime() + period, period, CountFiring);
    for (int i = 0; i < 4; ++i) OSWaitSemaphore(&r.done);
    OSCancelAlarm(&a);
    int fired = r.fired.load();
    EXPECT_GE(fired, 4);
    for (int i = 1; i < 4; ++i) {
        OSTime gap = r.firedAt[i] - r.firedAt[i - 1];
        if (isVirtual()) EXPECT_NEAR(double(gap), double(period), double(OSMicrosecondsToTicks(100)));
        else EXPECT_GT(gap, 0);
    }
    OSSleepTicks(period * 3);
    EXPECT_EQ(r.fired.load(), fired) << "cancelled";
}

void RearmFromHandler(OSAlarm* a, OSContext* ctx) {
    Record* r = RecordOf(a);
    CountFiring(a, ctx);
    // Re-arming from inside the handler is how the game's timer restarts itself.
    if (++r->rearmCount < 3) OSSetPeriodicAlarm(a, OSGetTime() + OSMillisecondsToTicks(2), OSMillisecondsToTicks(2), RearmFromHandler);
    else OSCancelAlarm(a);
}

TEST_P(Alarms, PeriodicAlarmReArmedFromItsOwnHandler) {
    Record r;
    OSAlarm a;
    Prepare(r, a);
    OSSetPeriodicAlarm(&a, OSGetTime() + OSMillisecondsToTicks(2), OSMillisecondsToTicks(2), RearmFromHandler);
    for (int i = 0; i < 3; ++i) OSWaitSemaphore(&r.done);
    OSSleepTicks(OSMillisecondsToTicks(10));
    EXPECT_EQ(r.fired.load(), 3);
    EXPECT_EQ(a.handler, nullptr);
}

std::vector<int>* gOrder;
void Tag(OSAlarm* a, OSContext*) { gOrder->push_back(int(a->tag)); }

TEST(AlarmsVirtual, AdvancingTheClockRunsDueAlarmsInOrder) {
    std::vector<int> order;
    gOrder = &order;
    OSAlarm alarms[3];
    const int delaysMs[3] = {30, 10, 20};
    for (int i = 0; i < 3; ++i) {
        OSCreateAlarm(&alarms[i]);
        alarms[i].tag = uint32_t(i);
        OSSetAlarm(&alarms[i], OSMillisecondsToTicks(delaysMs[i]), Tag);
    }
    platform::os::AdvanceClock(OSMillisecondsToTicks(15));
    EXPECT_EQ(order, std::vector<int>({1}));
    platform::os::AdvanceClock(OSMillisecondsToTicks(20));
    EXPECT_EQ(order, std::vector<int>({1, 2, 0}));
}

TEST(AlarmsVirtual, AdvancingOverManyPeriodsDeliversEachOne) {
    Record r;
    OSAlarm a;
    Prepare(r, a);
    const OSTime period = OSSecondsToTicks(1) / 60;
    OSSetPeriodicAlarm(&a, OSGetTime() + period, period, CountFiring);
    platform::os::AdvanceClock(OSSecondsToTicks(1));
    OSCancelAlarm(&a);
    EXPECT_EQ(r.fired.load(), 60);
}

// Only the real clock lets an alarm fall due while a thread keeps interrupts disabled: the
// virtual one moves in the main thread's waits, which give the interrupt lock up.
TEST(AlarmsRealClock, CancelWithInterruptsDisabledStopsAnAlarmThatIsDue) {
    platform::os::SetClockMode(platform::os::ClockMode::Real);
    Record r;
    OSAlarm a;
    Prepare(r, a);
    OSSetAlarm(&a, OSMillisecondsToTicks(1), CountFiring);
    bool enabled = OSDisableInterrupts();
    const OSTime due = OSGetTime() + OSMillisecondsToTicks(2);
    while (OSGetTime() < due) std::this_thread::yield();  // past the alarm, interrupts still held
    OSCancelAlarm(&a);
    OSRestoreInterrupts(enabled);
    OSSleepTicks(OSMillisecondsToTicks(5));
    platform::os::SetClockMode(platform::os::ClockMode::Virtual);
    EXPECT_EQ(r.fired.load(), 0);
}

void CountRaised(void* p) { ++*static_cast<std::atomic<int>*>(p); }

TEST(RaisedInterrupts, RunOnTheInterruptThreadHoldingTheLock) {
    std::atomic<int> count{0};
    bool enabled = OSDisableInterrupts();
    platform::os::RaiseInterrupt(CountRaised, &count);
    // A host yield, not a platform wait: a platform wait gives the interrupt lock up.
    for (int i = 0; i < 100; ++i) std::this_thread::yield();
    EXPECT_EQ(count.load(), 0) << "held off while interrupts are disabled";
    OSRestoreInterrupts(enabled);
    while (count.load() == 0) OSSleepTicks(OSMillisecondsToTicks(1));
    EXPECT_EQ(count.load(), 1);
}

}  // namespace
