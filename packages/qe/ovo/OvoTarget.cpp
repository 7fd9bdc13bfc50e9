#include "ovo/OvoTarget.h"

#include "ovo/OvoHost.h"

#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"

OvoTarget* gpDefaultTarget = nullptr;

void* OvoAnimationTarget::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoAnimationTarget::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

OvoAnimationTarget::OvoAnimationTarget(int maxNewMovieClips) {
    if (maxNewMovieClips <= 0 || !gpNonGCPoolManager) return;
    mapRemList = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(maxNewMovieClips) * sizeof(OvoValue*)));
    if (!mapRemList) return;
    std::memset(mapRemList, 0, size_t(maxNewMovieClips) * sizeof(OvoValue*));
    mnMaxRemList = maxNewMovieClips;
}

OvoAnimationTarget::~OvoAnimationTarget() {
    CleanRemList();
    if (mapRemList) gpNonGCPoolManager->Deallocate(mapRemList, uint32_t(mnMaxRemList) * sizeof(OvoValue*));
}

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

void CopyOvoInitParms(OvoTargetInitParams& out, const OvoInitParmsT& parms) {
    out.iMaxIntervalFunctions = parms.iMaxIntervalFunctions;
    out.iMaxQueuedInputs = parms.iMaxQueuedInputs;
    out.iListenerSetSize = parms.iListenerSetSize;
    out.iInputSetSize = parms.iInputSetSize;
    out.iButtonSetSize = parms.iButtonSetSize;
    out.iActionPoolSize = parms.iActionPoolSize;
}
