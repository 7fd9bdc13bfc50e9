#include "ovo/OvoPseudoDisplayList.h"

#include "ovo/OvoMovieFile.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

void* PoolAllocate(size_t size) { return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr; }
void PoolFree(void* memory, size_t size) {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

enum : uint32_t { kMatrix = 4, kCXForm = 8, kRatio = 16, kActions = 128 };

}  // namespace

void* OvoPseudoData_t::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoPseudoData_t::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }
void* OvoPseudoCIH_t::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoPseudoCIH_t::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }
void* OvoPseudoDisplayList::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoPseudoDisplayList::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }

OvoPseudoData_t::OvoPseudoData_t(const OvoControlPlaceObject2& q, int32_t frame, OvoCharacter* character)
    : pCharacter(character), eFlags(int32_t(q.eFlags)) {
    nFrameAndClip = (uint32_t(frame) << 16) | (uint32_t(int32_t(q.nClipDepth)) & 0xFFFF);
    const uint32_t flags = q.eFlags;
    if (flags & kMatrix) matrix = &q.matrix;
    if (flags & kCXForm) ncxform = &q;
    if (flags & kActions) pActions = q.pActions.get();
    if (flags & kRatio) fRatio = q.fRatio;
}

void OvoPseudoData_t::Update(const OvoControlPlaceObject2& q) {
    const uint32_t flags = q.eFlags;
    if (flags & kMatrix) matrix = &q.matrix;
    if (flags & kCXForm) ncxform = &q;
    if (flags & kActions) pActions = q.pActions.get();
    if (flags & kRatio) fRatio = q.fRatio;
    eFlags |= int32_t(flags);
}

OvoPseudoCIH_t* OvoPseudoCIH_t::Create(const OvoControl* control, int32_t frame, int32_t depth, OvoCharacter* character) {
    auto* e = new OvoPseudoCIH_t;
    if (!e) return nullptr;
    e->pControl = control;
    e->nDepth = depth;
    if (control && control->eType == OvoControlType_PlaceObject2) {
        e->pControlInfo = new OvoPseudoData_t(static_cast<const OvoControlPlace*>(control)->body, frame, character);
        if (!e->pControlInfo) {
            delete e;
            return nullptr;
        }
    }
    return e;
}

void OvoPseudoCIH_t::Destroy(OvoPseudoCIH_t* entry) {
    if (!entry) return;
    delete entry->pControlInfo;
    delete entry;
}

bool OvoPseudoCIH_t::IsRemoval() const { return pControl && pControl->eType == OvoControlType_RemoveObject2; }

OvoPseudoDisplayList::OvoPseudoDisplayList(OvoCIH* parent) : pParentCIH(parent) { pHead = new OvoPseudoCIH_t; }

OvoPseudoDisplayList::~OvoPseudoDisplayList() {
    ClearList();
    delete pHead;
}

void OvoPseudoDisplayList::FindInst(int32_t depth, OvoPseudoCIH_t** predecessor, OvoPseudoCIH_t** found) const {
    OvoPseudoCIH_t* before = pHead;
    OvoPseudoCIH_t* e = pHead ? pHead->pNext : nullptr;
    while (e && e->nDepth < depth) {
        before = e;
        e = e->pNext;
    }
    if (predecessor) *predecessor = before;
    if (found) *found = e && e->nDepth == depth ? e : nullptr;
}

void OvoPseudoDisplayList::Insert(OvoPseudoCIH_t* entry) {
    if (!entry || !pHead) {
        OvoPseudoCIH_t::Destroy(entry);
        return;
    }
    OvoPseudoCIH_t* before = nullptr;
    OvoPseudoCIH_t* found = nullptr;
    FindInst(entry->nDepth, &before, &found);
    if (found) {
        Remove(found);
        FindInst(entry->nDepth, &before, nullptr);
    }
    Insert(before, entry);
}

void OvoPseudoDisplayList::Insert(OvoPseudoCIH_t* after, OvoPseudoCIH_t* entry) {
    entry->pPrev = after;
    entry->pNext = after->pNext;
    if (after->pNext) after->pNext->pPrev = entry;
    after->pNext = entry;
}

void OvoPseudoDisplayList::Remove(OvoPseudoCIH_t* entry) {
    if (!entry || entry == pHead) return;
    if (entry->pPrev) entry->pPrev->pNext = entry->pNext;
    if (entry->pNext) entry->pNext->pPrev = entry->pPrev;
    OvoPseudoCIH_t::Destroy(entry);
}

void OvoPseudoDisplayList::ClearList() {
    if (!pHead) return;
    OvoPseudoCIH_t* e = pHead->pNext;
    pHead->pNext = nullptr;
    while (e) {
        OvoPseudoCIH_t* next = e->pNext;
        OvoPseudoCIH_t::Destroy(e);
        e = next;
    }
}
