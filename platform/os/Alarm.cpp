#include "platform/os/Kernel.h"
#include "platform/os/OSAlarm.h"

using namespace platform::os::detail;

namespace {

void ArmLocked(OSAlarm* alarm, OSTime fire, OSTime period, OSTime start, OSAlarmHandler handler) {
    if (alarm->handler) RemoveAlarmLocked(alarm);
    alarm->handler = handler;
    alarm->fire = fire;
    alarm->period = period;
    alarm->start = start;
    InsertAlarmLocked(alarm);
}

}  // namespace

void OSCreateAlarm(OSAlarm* alarm) { *alarm = OSAlarm{}; }

void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler) {
    if (!handler) return;
    std::lock_guard<std::mutex> lk(K().lock);
    ArmLocked(alarm, NowLocked() + tick, 0, 0, handler);
}

void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler) {
    if (!handler) return;
    std::lock_guard<std::mutex> lk(K().lock);
    ArmLocked(alarm, time, 0, 0, handler);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
    if (!handler || period <= 0) return;
    std::lock_guard<std::mutex> lk(K().lock);
    OSTime now = NowLocked();
    OSTime fire = start;
    if (fire < now) fire = start + ((now - start + period - 1) / period) * period;
    ArmLocked(alarm, fire, period, start, handler);
}

void OSCancelAlarm(OSAlarm* alarm) {
    std::lock_guard<std::mutex> lk(K().lock);
    if (!alarm->handler) return;
    RemoveAlarmLocked(alarm);
    alarm->handler = nullptr;
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) { alarm->userData = data; }
void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm->userData; }
