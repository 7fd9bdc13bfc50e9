#pragma once
// Mutexes, condition variables, semaphores and message queues.

#include "platform/os/OSThread.h"

struct OSMutex {
    OSThreadQueue queue;
    OSThread* thread;  // owner, or null
    int32_t count;     // lock count of the owner
};

struct OSCond {
    OSThreadQueue queue;
};

struct OSSemaphore {
    int32_t count;
    OSThreadQueue queue;
};

enum : int32_t { OS_MESSAGE_NOBLOCK = 0, OS_MESSAGE_BLOCK = 1 };

struct OSMessageQueue {
    OSThreadQueue queueSend;
    OSThreadQueue queueReceive;
    OSMessage* msgArray;
    int32_t msgCount;
    int32_t firstIndex;
    int32_t usedCount;
};

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
bool OSTryLockMutex(OSMutex* mutex);

void OSInitCond(OSCond* cond);
void OSWaitCond(OSCond* cond, OSMutex* mutex);  // the mutex is released while waiting, relocked after
bool OSWaitCondTimeout(OSCond* cond, OSMutex* mutex, OSTime timeout);  // false when the time ran out
void OSSignalCond(OSCond* cond);                // wakes every waiter

void OSInitSemaphore(OSSemaphore* sem, int32_t count);
int32_t OSWaitSemaphore(OSSemaphore* sem);      // returns the count before the wait
int32_t OSTryWaitSemaphore(OSSemaphore* sem);   // the count before; takes one only when it was > 0
int32_t OSWaitSemaphoreTimeout(OSSemaphore* sem, OSTime timeout);  // -1 when the time ran out
int32_t OSSignalSemaphore(OSSemaphore* sem);    // returns the count before the signal
int32_t OSGetSemaphoreCount(OSSemaphore* sem);

void OSInitMessageQueue(OSMessageQueue* mq, OSMessage* msgArray, int32_t msgCount);
bool OSSendMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags);    // at the back
bool OSJamMessage(OSMessageQueue* mq, OSMessage msg, int32_t flags);     // at the front
bool OSReceiveMessage(OSMessageQueue* mq, OSMessage* msg, int32_t flags);
bool OSReceiveMessageTimeout(OSMessageQueue* mq, OSMessage* msg, OSTime timeout);
