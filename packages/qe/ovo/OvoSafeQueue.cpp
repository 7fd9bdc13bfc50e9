#include "ovo/OvoSafeQueue.h"

#include <cstring>

#include "ovo/ZADUD_PoolManager.h"
#include "thread/Mutex.h"

namespace {

void** Room(int n) {
    return static_cast<void**>(gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(n) * uint32_t(sizeof(void*))) : nullptr);
}
void Give(void** p, int n) {
    if (p) gpNonGCPoolManager->Deallocate(p, uint32_t(n) * uint32_t(sizeof(void*)));
}

struct Guard {
    explicit Guard(Qe::Thread::Mutex* m) : mp(m) {
        if (mp) mp->Lock();
    }
    ~Guard() {
        if (mp) mp->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Qe::Thread::Mutex* mp;
};

}  // namespace

bool OvoSafeQueueFixed::Initialize(int capacity, Qe::Thread::Mutex* lock) {
    mpLock = lock;
    Guard g(mpLock);
    mBuffer = capacity > 0 ? Room(capacity) : nullptr;
    mnMaxItems = mBuffer ? capacity : 0;
    mnCurItem = 0;
    return mBuffer != nullptr;
}

bool OvoSafeQueueFixed::Enqueue(void* item) {
    Guard g(mpLock);
    if (mnCurItem == mnMaxItems) {
        int grown = mnMaxItems ? mnMaxItems * 2 : 16;
        void** bigger = Room(grown);
        if (!bigger) return false;
        if (mnCurItem) std::memcpy(bigger, mBuffer, size_t(mnCurItem) * sizeof(void*));
        Give(mBuffer, mnMaxItems);
        mBuffer = bigger;
        mnMaxItems = grown;
    }
    mBuffer[mnCurItem++] = item;
    return true;
}

void OvoSafeQueueFixed::DequeueAndFreeAll(void (*free)(void* item)) {
    if (!free) return;
    Guard g(mpLock);
    for (int i = 0; i < mnCurItem; ++i) {
        free(mBuffer[i]);
        mBuffer[i] = nullptr;
    }
    mnCurItem = 0;
}

void OvoSafeQueueFixed::Uninitialize() {
    Guard g(mpLock);
    Give(mBuffer, mnMaxItems);
    mBuffer = nullptr;
    mnMaxItems = mnCurItem = 0;
}
