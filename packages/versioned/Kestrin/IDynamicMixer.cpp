#include "Kestrin/IDynamicMixer.h"

#include <new>

#include "Kestrin/SnapshotMixer.h"
#include "platform/os/OSReport.h"

namespace Kestrin {

IDynamicMixer::~IDynamicMixer() {
    MixerMemBase::pAllocator = mAllocator;
    if (mMixMaster) {
        mMixMaster->~HovMixMaster();
        MixerMemBase::MixFree(mMixMaster);
        mMixMaster = nullptr;
    }
    if (mpSnapshot) {
        mpSnapshot->DestroySnapshots();
        mpSnapshot->~SnapshotMixer();
        MixerMemBase::MixFree(mpSnapshot);
        mpSnapshot = nullptr;
    }
}

bool IDynamicMixer::CreateMixer(MAP_CREATE_PARAMS& params) {
    if (mMixMaster) return true;
    mAllocator = params.MixerAllocator;
    MixerMemBase::pAllocator = mAllocator;
    void* mem = MixerMemBase::MixAlloc(sizeof(HovMixMaster), "HovMixMaster");
    if (!mem) return false;
    mMixMaster = new (mem) HovMixMaster(params.NumMixStates);
    if (void* snap = MixerMemBase::MixAlloc(sizeof(SnapshotMixer), "SnapshotMixer")) {
        mpSnapshot = new (snap) SnapshotMixer();
        mpSnapshot->Construct();
    }
    return true;
}

bool IDynamicMixer::InitMap(int32_t* data, uint32_t bytes) {
    if (!mMixMaster) return false;
    MixerMemBase::pAllocator = mAllocator;
    mMixMaster->CreateMainMainMap(data, nullptr);
    mMixMaster->AssignSFXCallbacks(this);
    if (!mMixMaster->InitMixMap(bytes)) {
        HovMixMap* map = mMixMaster->m_pMainMixMap;
        OSReport("mixer: the mix map was refused (%s)\n", map && map->GetFailure()[0] ? map->GetFailure() : "no memory");
        mMixMaster->DestroyMainMainMap();
        return false;
    }
    if (mpSnapshot) mpSnapshot->AttachToMixMap(mMixMaster->m_pMainMixMap);
    return true;
}

void IDynamicMixer::ProcessMixMap(float seconds) {
    if (mpSnapshot) mpSnapshot->Update(seconds);
    if (mMixMaster) mMixMaster->ProcessMixMap(seconds, miCamState);
}

void IDynamicMixer::DestroyMap() {
    MixerMemBase::pAllocator = mAllocator;
    if (mMixMaster) mMixMaster->DestroyMainMainMap();
    if (mpSnapshot) mpSnapshot->DestroySnapshots();
}

}  // namespace Kestrin
