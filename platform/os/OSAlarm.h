#pragma once
// One-shot and periodic alarms. Handlers run as interrupts: on the platform's interrupt thread,
// holding the interrupt lock, one at a time, in order of their fire times.

#include "platform/os/OSTypes.h"

struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
    OSAlarmHandler handler;  // null while not armed
    uint32_t tag;
    OSTime fire;             // next fire time
    OSAlarm* prev;           // link in the kernel's list, ordered by fire time
    OSAlarm* next;
    OSTime period;           // 0 for a one-shot alarm
    OSTime start;
    void* userData;
};

void OSCreateAlarm(OSAlarm* alarm);
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);  // fires once, `tick` from now
void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler);
// Fires at start + n * period for every n that brings it to now or later.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);
