#pragma once
// The queue the render side drains of what the update side let go (custom-control z-ids). Every
// access takes its lock. A full queue grows rather than drop an item: a dropped z-id would be a
// host object never freed.

#include <cstdint>

namespace Qe::Thread {
class Mutex;
}

class OvoSafeQueueFixed {
public:
    bool Initialize(int capacity, Qe::Thread::Mutex* lock);  // false when no room could be had
    bool Enqueue(void* item);  // false only when the queue cannot grow (the item is not kept)
    void DequeueAndFreeAll(void (*free)(void* item));
    void Uninitialize();
    int Count() const { return mnCurItem; }
    int Capacity() const { return mnMaxItems; }

    void** mBuffer = nullptr;  // from the non-collected pool
    int mnMaxItems = 0;
    int mnCurItem = 0;
    Qe::Thread::Mutex* mpLock = nullptr;
};
