#include "ovo/OvoTarget.h"

#include "ovo/OvoHost.h"

#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"

OvoTarget* gpDefaultTarget = nullptr;
OvoTarget* gpCurrentTargetSim = nullptr;
OvoTarget* gpCurrentTargetRender = nullptr;

void* OvoAnimationTarget::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoAnimationTarget::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoAnimationTarget::OvoAnimationTarget(int maxNewMovieClips, int maxQueuedInputs) {
    if (!gpNonGCPoolManager) return;
    if (maxQueuedInputs > 0) {
        maQueuedInputs = static_cast<QueuedInput*>(gpNonGCPoolManager->Allocate(uint32_t(maxQueuedInputs) * sizeof(QueuedInput)));
        if (maQueuedInputs) mnMaxQueuedInputs = maxQueuedInputs;
    }
    if (maxNewMovieClips <= 0) return;
    mapRemList = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(maxNewMovieClips) * sizeof(OvoValue*)));
    if (!mapRemList) return;
    std::memset(mapRemList, 0, size_t(maxNewMovieClips) * sizeof(OvoValue*));
    mnMaxRemList = maxNewMovieClips;
}

OvoAnimationTarget::~OvoAnimationTarget() {
    CleanRemList();
    if (mapRemList) gpNonGCPoolManager->Deallocate(mapRemList, uint32_t(mnMaxRemList) * sizeof(OvoValue*));
    if (maQueuedInputs) gpNonGCPoolManager->Deallocate(maQueuedInputs, uint32_t(mnMaxQueuedInputs) * sizeof(QueuedInput));
}

bool OvoAnimationTarget::AddInput(uint32_t type, uint32_t state, uint32_t controller) {
    const uint32_t word = PackInput(type, state, controller);
    if (mnQueuedInputs >= mnMaxQueuedInputs) return false;
    if (mnQueuedInputs > 0 && maQueuedInputs[mnQueuedInputs - 1].word == word) return false;
    maQueuedInputs[mnQueuedInputs++] = {word, 0, 0};
    return true;
}

bool OvoAnimationTarget::AddInput(int32_t x, int32_t y, uint32_t controller) {
    if (mnQueuedInputs >= mnMaxQueuedInputs) return false;
    maQueuedInputs[mnQueuedInputs++] = {controller * 4, x, y};
    return true;
}

void OvoAnimationTarget::TickIntervalTimers(uint32_t milliseconds) { mnTimerMilliseconds += milliseconds; }
void OvoAnimationTarget::RunActions() { ++mnActionRuns; }
void OvoAnimationTarget::ProcessInputs() { mnQueuedInputs = 0; }
void OvoAnimationTarget::PreDestroy() { mnQueuedInputs = 0; }

void OvoAnimationTarget::RegisterReferences() {
    for (int i = 0; i < mnRemList; ++i)
        if (mapRemList[i]) OvoValue::RegisterReference(nullptr, &mapRemList[i], "OvoAnimationPoolData::apRemList[i]", kOvoSlot_CIH);
}

// The delayed-release slots keep their clips: the walks that rewrite references run while the
// list is being cleaned and rely on it to let the clips go.
void OvoAnimationTarget::RemoveCIHReferences() {
    for (int i = 0; i < mnRemList; ++i)
        if (mapRemList[i])
            OvoValue::RegisterReference(nullptr, &mapRemList[i], "OvoAnimationPoolData::apRemList[i]", kOvoSlot_Traverse);
}

bool OvoAnimationTarget::AddToRemList(OvoCIH* clip) {
    if (!clip || clip->mbInRemList) return true;
    if (mnRemList == mnMaxRemList) CleanRemList();
    for (int i = 0; i < mnMaxRemList; ++i) {
        if (mapRemList[i]) continue;
        clip->AddRef();
        clip->mbInRemList = 1;
        mapRemList[i] = clip;
        if (i >= mnRemList) mnRemList = i + 1;
        return true;
    }
    return false;
}

void OvoAnimationTarget::ForgetDelayedRelease(const OvoValue* value) {
    for (int i = 0; i < mnRemList; ++i)
        if (mapRemList[i] == value) mapRemList[i] = nullptr;
}

// Clips still referenced elsewhere lose those references through the removing walk. A clip the
// walk could not free is released, not deleted: a holder that does not report its slots must not
// be left pointing at freed memory.
void OvoAnimationTarget::CleanRemList() {
    int kept = 0;
    for (int i = 0; i < mnRemList; ++i) {
        OvoValue* v = mapRemList[i];
        if (!v) continue;
        const bool clip = v->isCIH(true);
        if (clip && v->getRefCount() > 1 && v->c_cih()->GetCIHState() != 1) {
            v->PreDestroy();
            v->DestroyGCPointers();
            if (v->getRefCount() > 1) {
                v->setGCMark(true);
                ++kept;
                continue;
            }
        }
        mapRemList[i] = nullptr;
        if (clip) v->c_cih()->mbInRemList = 0;
        v->Release();
    }
    if (kept && gpGCPoolManager) {
        int32_t count = 0;
        OvoValue** values = gpGCPoolManager->GetAllAllocatedOvoValues(&count);
        RemoveReferences(values, count);
        OvoValueGC_PoolManager::ReleaseAllocatedOvoValuesArray(values, count);
    }
    for (int i = 0; i < mnRemList; ++i) {
        OvoValue* v = mapRemList[i];
        if (!v) continue;
        mapRemList[i] = nullptr;
        v->setGCMark(false);
        v->c_cih()->mbInRemList = 0;
        v->Release();
    }
    mnRemList = 0;
}

void* OvoTarget::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoTarget::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoTarget::OvoTarget(const OvoInitParmsT& parms) {
    gOvoSimThreadMutex.Lock();
    CopyOvoInitParms(mInitParms, parms);
    mpPool = new OvoAnimationTarget(parms.iMaxNewMovieClipsPerFrame, parms.iMaxQueuedInputs);
    mpLoader = new OvoLoader;
    if (mpLoader) mpLinker = new OvoLinker(mpLoader, mpPool);
    gOvoSimThreadMutex.Unlock();
}

OvoTarget::~OvoTarget() { Shutdown(); }

void OvoTarget::Shutdown() {
    gOvoSimThreadMutex.Lock();
    OvoTarget* previous = gpCurrentTargetSim;
    gpCurrentTargetSim = this;
    if (mpPool) {
        mpPool->PreDestroy();
        mpPool->CleanRemList();
    }
    OvoUpdateZombieVector(true);
    // The linker first: its entries hold files the loader's destruction would otherwise leave
    // without data but alive.
    delete mpLinker;
    mpLinker = nullptr;
    delete mpLoader;
    mpLoader = nullptr;
    delete mpPool;
    mpPool = nullptr;
    mRTMgr.Render_Shutdown();
    if (previous == this) previous = nullptr;
    gpCurrentTargetSim = previous;
    gpCurrentTargetRender = previous;
    gOvoSimThreadMutex.Unlock();
}

void CopyOvoInitParms(OvoTargetInitParams& out, const OvoInitParmsT& parms) {
    out.iMaxIntervalFunctions = parms.iMaxIntervalFunctions;
    out.iMaxQueuedInputs = parms.iMaxQueuedInputs;
    out.iListenerSetSize = parms.iListenerSetSize;
    out.iInputSetSize = parms.iInputSetSize;
    out.iButtonSetSize = parms.iButtonSetSize;
    out.iActionPoolSize = parms.iActionPoolSize;
}
