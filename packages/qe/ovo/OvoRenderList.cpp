#include "ovo/OvoRenderList.h"

#include <cstring>

#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoCXForm.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ovo/OvoStatics.h"
#include "ovo/ZADUD_PoolManager.h"

OvoRenderListSet* OvoRenderList::gpRenderListSet = nullptr;
uint32_t OvoRenderBuffer::suSizes[10] = {};
uint32_t OvoRenderBuffer::suCloseCount = 0;
uint32_t OvoRenderBuffer::suShrinkThreshold = 4;
uint32_t OvoRenderBuffer::snArrayAllocations = 0;
uint32_t OvoRenderBuffer::snDroppedElements = 0;

namespace {

Qe::Thread::Mutex gRenderListLock(&mutexParms, true);
OvoRenderBuffer* spDrawnBuffer = nullptr;  // locked from the set's Render to EndRender

struct Locked {
    explicit Locked(Qe::Thread::Mutex& m) : mutex(m) { mutex.Lock(); }
    ~Locked() { mutex.Unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Qe::Thread::Mutex& mutex;
};

void* PoolAllocate(size_t size) { return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr; }
void PoolFree(void* memory, size_t size) {
    if (memory && gpNonGCPoolManager) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

void DestroyFileNow(OvoFile* file) {
    OvoLoaderMutexLock();
    delete file;
    OvoLoaderMutexUnlock();
}

}  // namespace

// --- elements -----------------------------------------------------------------------------------

void OvoRenderElement::Render(uint32_t levels) const {
    if (mpRenderItem) mpRenderItem->LoadResourcesFromCharacter();
    const OvoRenderInfo info = mInfo;
    if (IsEffect()) {
        if (info.meMaskOper == OvoMaskRenderOperation_Add) {
            if (gOvoFuncs.pfnPushEffect) gOvoFuncs.pfnPushEffect(info);
        } else if (gOvoFuncs.pfnPopEffect) {
            gOvoFuncs.pfnPopEffect(info);
        }
        return;
    }
    const uint32_t bit = info.mnLevel % 64;
    if (bit >= 32 || !(levels & (1u << bit))) return;
    if (gOvoFuncs.pfnSetColourTransform) {
        OvoCXForm cx;
        cx.scale.mnVal = info.mTransform.vColorMul4;
        cx.translate.mnVal = info.mTransform.vColorAdd4;
        gOvoFuncs.pfnSetColourTransform(cx);
    }
    if (gOvoFuncs.pfnSetVertexMatrix) gOvoFuncs.pfnSetVertexMatrix(info.mTransform.Pos44);
    if (mpRenderable) mpRenderable->Render(info, mpGeometry);
}

void OvoRenderElement::DestroyEffect() const {
    if (IsEffect() && mInfo.meMaskOper == OvoMaskRenderOperation_Subtract && gOvoFuncs.pfnDestroyEffect)
        gOvoFuncs.pfnDestroyEffect(mInfo.mpEffect);
}

bool OvoRenderElement::Contains(const OvoFile* file) const {
    if (!file) return false;
    if (mpRenderable && mpRenderable->GetFile() == file) return true;
    if (mpGeometry && mpGeometry->GetFile() == file) return true;
    // The item's character lives in its file's image, and the item lets go of it when cleared.
    return mpRenderItem && mpRenderItem->mpCharacter && OvoCharacterFile(mpRenderItem->mpCharacter) == file;
}

// --- buffers ------------------------------------------------------------------------------------

OvoRenderBuffer::OvoRenderBuffer() : mLock(&mutexParms, true) {
    for (uint32_t& s : suSizes) s = 0;
    suCloseCount = 0;
    suShrinkThreshold = 4;
}

OvoRenderBuffer::~OvoRenderBuffer() {
    mbRendering = 0;
    UnsafeClear();
    PoolFree(mList, sizeof(OvoRenderElement) * muCapacity);
    mList = nullptr;
}

bool OvoRenderBuffer::Reallocate(uint32_t capacity) {
    auto* list = static_cast<OvoRenderElement*>(PoolAllocate(sizeof(OvoRenderElement) * capacity));
    if (!list) return false;
    ++snArrayAllocations;
    if (mList) {
        if (muSize) std::memcpy(static_cast<void*>(list), mList, sizeof(OvoRenderElement) * muSize);
        PoolFree(mList, sizeof(OvoRenderElement) * muCapacity);
    }
    mList = list;
    muCapacity = capacity;
    return true;
}

bool OvoRenderBuffer::Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable,
                          OvoRenderableGeometry* geometry) {
    if (!mList && !Reallocate(muCapacity)) return ++snDroppedElements, false;
    if (muSize == muCapacity && !Reallocate(muCapacity * 2)) return ++snDroppedElements, false;
    OvoRenderElement& e = mList[muSize++];
    e.mInfo = info;
    e.mpGeometry = geometry;
    e.mpRenderable = renderable;
    e.mpRenderItem = item;
    if (renderable) renderable->AddRef();
    if (geometry) geometry->AddRef();
    OvoRenderItem::AddReference(item);
    return true;
}

void OvoRenderBuffer::SetCloseSize(uint32_t size) {
    suSizes[suCloseCount % 10] = size;
    ++suCloseCount;
    if (suCloseCount % 10 == 0) {
        uint32_t largest = 4;
        for (uint32_t s : suSizes) largest = s > largest ? s : largest;
        suShrinkThreshold = largest;
    }
}

void OvoRenderBuffer::Close() {
    SetCloseSize(muSize);
    if (1.5 * (double(muSize) + 1.0) < double(suShrinkThreshold) && muCapacity > suShrinkThreshold)
        Shrink(suShrinkThreshold);
    mbClosed = 1;
}

void OvoRenderBuffer::Shrink(uint32_t count) {
    if (muSize < count && count < muCapacity && mList) Reallocate(count);
}

void OvoRenderBuffer::Clear() {
    Locked lock(mLock);
    UnsafeClear();
}

void OvoRenderBuffer::UnsafeClear() {
    if (mbRendering) return;
    for (uint32_t i = 0; i < muSize; ++i) {
        const OvoRenderElement& e = mList[i];
        e.DestroyEffect();
        if (e.mpRenderable) e.mpRenderable->Release();
        if (e.mpGeometry) e.mpGeometry->Release();
        OvoRenderItem::ReleaseReference(e.mpRenderItem);
    }
    muSize = 0;
    mbClosed = 0;
}

void OvoRenderBuffer::Render(uint32_t levels) {
    if (!mbClosed) return;
    for (uint32_t i = 0; i < muSize; ++i) mList[i].Render(levels);
}

bool OvoRenderBuffer::Contains(const OvoFile* file) const {
    for (uint32_t i = 0; i < muSize; ++i)
        if (mList[i].Contains(file)) return true;
    return false;
}

// --- pointer array ------------------------------------------------------------------------------

bool OvoRenderListArray::Reserve(uint32_t n) {
    if (n <= capacity) return true;
    auto** grown = static_cast<void**>(PoolAllocate(sizeof(void*) * n));
    if (!grown) return false;
    const uint32_t used = Size();
    if (used) std::memcpy(grown, first, sizeof(void*) * used);
    PoolFree(first, sizeof(void*) * capacity);
    first = grown;
    last = grown + used;
    capacity = n;
    return true;
}

bool OvoRenderListArray::Add(void* value) {
    if (Size() == capacity && !Reserve(capacity + capacity / 2 + 2)) return false;
    *last++ = value;
    return true;
}

void OvoRenderListArray::Remove(void* value) {
    void** out = first;
    for (void** p = first; p != last; ++p)
        if (*p != value) *out++ = *p;
    last = out;
}

void** OvoRenderListArray::Find(void* value) {
    for (void** p = first; p != last; ++p)
        if (*p == value) return p;
    return nullptr;
}

void OvoRenderListArray::Clear() {
    PoolFree(first, sizeof(void*) * capacity);
    first = last = nullptr;
    capacity = 0;
}

// --- the set ------------------------------------------------------------------------------------

OvoRenderListSet::~OvoRenderListSet() {
    Stop();
    // Files still queued now hold nothing drawn: they go with the set.
    for (uint32_t i = 0; i < mFileFreeQueue.Size(); ++i)
        if (auto* file = static_cast<OvoFile*>(mFileFreeQueue.first[i])) {
            mFileFreeQueue.first[i] = nullptr;
            DestroyFileNow(file);
        }
    mFileFreeQueue.Clear();
}

bool OvoRenderListSet::Open() {
    Close();
    ++muCurrent;
    OvoRenderBuffer* next = GetList();
    if (next->IsRendering()) {
        --muCurrent;
        return false;
    }
    next->Clear();
    return true;
}

void OvoRenderListSet::Close() {
    OvoRenderBuffer* list = GetList();
    if (!list->mbClosed) list->Close();
    muComplete = muCurrent;
    ReleaseFileQueue();
}

void OvoRenderListSet::Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable,
                           OvoRenderableGeometry* geometry) {
    if (!mbStop) GetList()->Add(info, item, renderable, geometry);
}

void OvoRenderListSet::Render(uint32_t levels) {
    muRender = muComplete.load();
    OvoRenderBuffer* list = &mLists[muRender % 3];
    list->mLock.Lock();
    list->mbRendering = 1;
    spDrawnBuffer = list;
    list->Render(levels);
}

void OvoRenderListSet::EndRender() {
    if (OvoRenderBuffer* list = spDrawnBuffer) {
        spDrawnBuffer = nullptr;
        list->mbRendering = 0;
        list->mLock.Unlock();
    }
    muRender = 0;
}

void OvoRenderListSet::Stop() {
    mbStop = 1;
    for (OvoRenderBuffer& list : mLists) list.Clear();
    ReleaseFileQueue();
}

bool OvoRenderListSet::Contains(const OvoFile* file) const {
    for (const OvoRenderBuffer& list : mLists)
        if (list.Contains(file)) return true;
    return false;
}

bool OvoRenderListSet::AttemptDestroy(OvoFile* file) {
    if (Contains(file)) return false;
    DestroyFileNow(file);
    return true;
}

void OvoRenderListSet::Destroy(OvoFile* file) {
    {
        Locked lock(mQueueLock);
        if (mFileFreeQueue.Find(file)) return;
    }
    if (AttemptDestroy(file)) return;
    Locked lock(mQueueLock);
    // Without room the file is kept for good rather than destroyed under a drawn element.
    if (!mFileFreeQueue.Add(file) && gOvoFuncs.pfnDebugPrint)
        gOvoFuncs.pfnDebugPrint("Ovo: no room to queue a movie file for destruction; it is kept\n");
}

void OvoRenderListSet::ReleaseFileQueue() {
    Locked lock(mQueueLock);
    bool any = false;
    // By index: a file's destruction can queue another file, which may move the array.
    for (uint32_t i = 0; i < mFileFreeQueue.Size(); ++i) {
        auto* file = static_cast<OvoFile*>(mFileFreeQueue.first[i]);
        if (!file || Contains(file)) continue;
        mFileFreeQueue.first[i] = nullptr;
        DestroyFileNow(file);
        any = true;
    }
    if (any) mFileFreeQueue.Remove(nullptr);
}

// --- the front ----------------------------------------------------------------------------------

void OvoRenderList::Initialize() {
    Locked lock(gRenderListLock);
    if (gpRenderListSet) return;
    void* memory = PoolAllocate(sizeof(OvoRenderListSet));
    if (memory) gpRenderListSet = new (memory) OvoRenderListSet();
}

void OvoRenderList::Shutdown() {
    OvoRenderListSet* set;
    {
        Locked lock(gRenderListLock);
        set = gpRenderListSet;
        gpRenderListSet = nullptr;
    }
    // Outside the lock: a buffer still drawn is cleared once the host's EndRender lets it go.
    if (!set) return;
    set->~OvoRenderListSet();
    PoolFree(set, sizeof(OvoRenderListSet));
}

bool OvoRenderList::Open() { return gpRenderListSet && gpRenderListSet->Open(); }

void OvoRenderList::Close() {
    if (gpRenderListSet) gpRenderListSet->Close();
}

void OvoRenderList::Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable,
                        OvoRenderableGeometry* geometry) {
    if (gpRenderListSet) gpRenderListSet->Add(info, item, renderable, geometry);
}

void OvoRenderList::Render(uint32_t levels) {
    Locked lock(gRenderListLock);
    if (gpRenderListSet) gpRenderListSet->Render(levels);
}

void OvoRenderList::EndRender() {
    Locked lock(gRenderListLock);
    if (gpRenderListSet) gpRenderListSet->EndRender();
    else if (OvoRenderBuffer* list = spDrawnBuffer) {  // the set went while drawing: never left locked
        spDrawnBuffer = nullptr;
        list->mbRendering = 0;
        list->mLock.Unlock();
    }
}

void OvoRenderList::Stop() {
    if (gpRenderListSet) gpRenderListSet->Stop();
}

void OvoRenderList::Destroy(OvoFile* file) {
    if (!file) return;
    if (!gpRenderListSet) DestroyFileNow(file);
    else gpRenderListSet->Destroy(file);
}
