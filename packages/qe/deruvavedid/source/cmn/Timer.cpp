#include "zt/audio/core/Timer.h"

#include "platform/os/OSInterrupts.h"
#include "zt/audio/core/System.h"

namespace zt::audio::core {

namespace {
constexpr int32_t kFirstCapacity = 74;
}

TimerHandle::~TimerHandle() {
    if (!mpManager || mStage == TIMERSTAGE_NONE) return;
    // The walk runs under the system lock; take it so the removal never races a pass.
    System* system = System::spInstance;
    if (system) system->Lock();
    mpManager->RemoveTimer(this);
    if (system) system->Unlock();
}

int32_t TimerManager::AddTimer(TimerHandle* handle, TimerCallback callback, void* context, const char* name,
                               uint8_t stage, uint8_t visibility) {
    if (stage >= TIMERSTAGE_MAX) return 1;
    Collection& collection = mTimerCollection[stage];
    if (collection.Capacity() == 0) {
        if (const int32_t failure = collection.AddCapacity(kFirstCapacity)) return failure;
    }
    if (const int32_t failure = collection.AddItem(&handle->mItemHandle)) return failure;
    handle->mpCallback = callback;
    handle->mpContext = context;
    handle->mpName = name;
    handle->mStage = stage;
    handle->mTimerVisibility = visibility;
    handle->mCpuTicks = 0;
    handle->mpManager = this;
    return 0;
}

void TimerManager::RemoveTimer(TimerHandle* handle) {
    if (handle == mpTimerIterator) {
        mDeferredRemovalStage = handle->mStage;
        mpDeferredRemovalNode = mTimerCollection[handle->mStage].RemoveItemDeferred(&handle->mItemHandle);
    } else if (handle->mStage < TIMERSTAGE_MAX) {
        Collection& collection = mTimerCollection[handle->mStage];
        collection.RemoveNode(collection.RemoveItemDeferred(&handle->mItemHandle));
    }
    handle->mStage = TIMERSTAGE_NONE;
    handle->mCpuTicks = 0;
    handle->mpManager = nullptr;
}

void TimerManager::ExecuteTimers(uint8_t stage) {
    Collection& collection = mTimerCollection[stage];
    ItemNode* node = collection.GetNodes();
    while (node) {
        mpDeferredRemovalNode = nullptr;
        auto* handle = reinterpret_cast<TimerHandle*>(node->pHandle);
        ItemNode* next;
        if (handle) {
            mpTimerIterator = handle;
            const uint32_t start = System::CostTicks();
            handle->mpCallback(handle->mpContext, mTimerPeriod);
            const uint32_t ticks = System::CostTicks() - start;
            mpTimerIterator = nullptr;
            next = Collection::Next(node);  // read after the call: removals leave the list at once
            if (mpDeferredRemovalNode == node) collection.RemoveNode(node);
            else handle->mCpuTicks = ticks;
        } else {
            next = Collection::Next(node);
        }
        node = next;
    }
    mpDeferredRemovalNode = nullptr;
}

void TimerManager::Defragment() {
    for (Collection& collection : mTimerCollection) collection.Defragment();
}

void TimerManager::Release() {
    for (Collection& collection : mTimerCollection) {
        for (ItemNode* node = collection.GetNodes(); node; node = Collection::Next(node)) {
            if (auto* handle = reinterpret_cast<TimerHandle*>(node->pHandle)) {
                handle->mStage = TIMERSTAGE_NONE;
                handle->mpManager = nullptr;
            }
        }
        collection.Clear();
        collection.Release();
    }
}

HwTimerHandle::~HwTimerHandle() {
    if (!mpManager) return;
    const bool enabled = OSDisableInterrupts();
    mpManager->RemoveTimer(this);
    OSRestoreInterrupts(enabled);
}

// Plug-ins add and remove hardware timers on the audio thread while the frame callback walks the
// collection on the interrupt thread; the interrupt lock keeps the two apart.
int32_t HwTimerManager::AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name,
                                 uint32_t periods) {
    const bool level = OSDisableInterrupts();
    const int32_t result = AddTimerLocked(handle, callback, context, name, periods);
    OSRestoreInterrupts(level);
    return result;
}

int32_t HwTimerManager::AddTimerLocked(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name,
                                       uint32_t periods) {
    if (mTimerCollection.Capacity() == 0) {
        if (const int32_t failure = mTimerCollection.AddCapacity(kFirstCapacity)) return failure;
    }
    if (const int32_t failure = mTimerCollection.AddItem(&handle->mItemHandle)) return failure;
    handle->mpCallback = callback;
    handle->mpContext = context;
    handle->mpName = name;
    handle->mCpuTicks = 0;
    handle->mCounter = periods;
    handle->mPeriods = periods;
    handle->mpManager = this;
    return 0;
}

void HwTimerManager::RemoveTimer(HwTimerHandle* handle) {
    const bool level = OSDisableInterrupts();
    RemoveTimerLocked(handle);
    OSRestoreInterrupts(level);
}

void HwTimerManager::RemoveTimerLocked(HwTimerHandle* handle) {
    if (handle == mpTimerIterator) {
        mpDeferredRemovalNode = mTimerCollection.RemoveItemDeferred(&handle->mItemHandle);
    } else if (handle->mpManager) {
        mTimerCollection.RemoveNode(mTimerCollection.RemoveItemDeferred(&handle->mItemHandle));
    }
    handle->mCpuTicks = 0;
    handle->mpManager = nullptr;
}

void HwTimerManager::ExecuteTimers() {
    ItemNode* node = mTimerCollection.GetNodes();
    while (node) {
        auto* handle = reinterpret_cast<HwTimerHandle*>(node->pHandle);
        if (handle && handle->mCounter != 1) {
            --handle->mCounter;
        } else if (handle) {
            mpDeferredRemovalNode = nullptr;
            mpTimerIterator = handle;
            const uint32_t start = System::CostTicks();
            handle->mpCallback(handle->mpContext, mTimerPeriod);
            const uint32_t ticks = System::CostTicks() - start;
            mpTimerIterator = nullptr;
            ItemNode* next = Collection::Next(node);
            if (mpDeferredRemovalNode == node) {
                mTimerCollection.RemoveNode(node);
                mpDeferredRemovalNode = nullptr;
            } else {
                handle->mCpuTicks = ticks;
                handle->mCounter = handle->mPeriods;
            }
            node = next;
            continue;
        }
        node = Collection::Next(node);
    }
}

void HwTimerManager::Release() {
    for (ItemNode* node = mTimerCollection.GetNodes(); node; node = Collection::Next(node))
        if (auto* handle = reinterpret_cast<HwTimerHandle*>(node->pHandle)) handle->mpManager = nullptr;
    mTimerCollection.Clear();
    mTimerCollection.Release();
}

}  // namespace zt::audio::core
