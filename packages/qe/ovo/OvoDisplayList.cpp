#include "ovo/OvoDisplayList.h"

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/QeStringC.h"

void OvoItemMoved(OvoCIH* h) {
    OvoRenderItem* item = h ? h->GetRenderItem() : nullptr;
    if (!item) return;
    item->Manager_SetDeletionMark(false);
    if (!h->mpPrev && !h->mpParent && gpCurrentTargetSim) gpCurrentTargetSim->mRTMgr.Update_SetRootItem(item);
}

namespace {

// A former first level left the front: the root follows its successor.
void RootFollows(OvoCIH* formerHead, OvoCIH* successor) {
    if (formerHead->mpParent || !successor || !gpCurrentTargetSim) return;
    if (OvoRenderItem* item = successor->GetRenderItem()) gpCurrentTargetSim->mRTMgr.Update_SetRootItem(item);
}

}  // namespace

OvoCIH* OvoDisplayListState::findInst(int32_t depth, const QeStringC* name, OvoCIH** predecessor) const {
    if (predecessor) *predecessor = nullptr;
    if (!pHead) return nullptr;
    if (name) {
        for (OvoCIH* h = pHead; h; h = h->mpNext) {
            if (h->getIsDefined() || !(h->mMyName == *name)) continue;
            if (predecessor) *predecessor = h->mpPrev;
            return h;
        }
    }
    OvoCIH* before = nullptr;
    OvoCIH* h = pHead;
    while (h && h->GetDepth() < depth) {
        before = h;
        h = h->mpNext;
    }
    if (predecessor) *predecessor = before;
    return h && h->GetDepth() == depth ? h : nullptr;
}

void OvoDisplayListState::LinkAfter(OvoCIH* predecessor, OvoCIH* h) {
    h->mpPrev = predecessor;
    h->mpNext = predecessor ? predecessor->mpNext : pHead;
    if (h->mpNext) h->mpNext->mpPrev = h;
    if (predecessor) predecessor->mpNext = h;
    else pHead = h;
}

void OvoDisplayListState::Unlink(OvoCIH* h) {
    if (h->mpPrev) h->mpPrev->mpNext = h->mpNext;
    else if (pHead == h) pHead = h->mpNext;
    if (h->mpNext) h->mpNext->mpPrev = h->mpPrev;
    h->mpPrev = h->mpNext = nullptr;
}

OvoCIH* OvoDisplayListState::insert(OvoCIH* predecessor, OvoCIH* h) {
    if (!h) return nullptr;
    LinkAfter(predecessor, h);
    h->AddRef();
    OvoItemMoved(h);
    return h;
}

OvoCIH* OvoDisplayListState::insert(int32_t depth, OvoCIH* h) {
    OvoCIH* predecessor = nullptr;
    findInst(depth, nullptr, &predecessor);
    insert(predecessor, h);
    if (h) h->SetDepth(depth);
    return h;
}

OvoCIH* OvoDisplayListState::insert(int32_t depth, OvoCharacter* character, OvoCIH* parent) {
    OvoCIH* h = new OvoCIH();
    if (!h) return nullptr;
    h->setIsDefined(true);
    h->mpParent = parent;
    h->SetDepth(depth);
    h->SetCharacterInst(OvoCreateCharacterInst(character));
    return insert(depth, h);
}

void OvoDisplayListState::removeItem(OvoCIH* h) {
    if (!h) return;
    const bool wasFirst = !h->mpPrev;
    OvoCIH* successor = h->mpNext;
    Unlink(h);
    if (wasFirst) RootFollows(h, successor);
}

void OvoDisplayListState::swapDepths(OvoCIH* a, OvoCIH* b) {
    if (!a || !b || a == b) return;
    // Swapping the chain positions is swapping the two handles' neighbours; neighbours of each
    // other need the links between them turned round.
    OvoCIH* aPrev = a->mpPrev;
    OvoCIH* aNext = a->mpNext;
    OvoCIH* bPrev = b->mpPrev;
    OvoCIH* bNext = b->mpNext;
    const bool aWasHead = pHead == a, bWasHead = pHead == b;
    if (aNext == b) {
        a->mpPrev = b, a->mpNext = bNext;
        b->mpPrev = aPrev, b->mpNext = a;
        if (aPrev) aPrev->mpNext = b;
        if (bNext) bNext->mpPrev = a;
    } else if (bNext == a) {
        b->mpPrev = a, b->mpNext = aNext;
        a->mpPrev = bPrev, a->mpNext = b;
        if (bPrev) bPrev->mpNext = a;
        if (aNext) aNext->mpPrev = b;
    } else {
        a->mpPrev = bPrev, a->mpNext = bNext;
        b->mpPrev = aPrev, b->mpNext = aNext;
        if (aPrev) aPrev->mpNext = b;
        if (aNext) aNext->mpPrev = b;
        if (bPrev) bPrev->mpNext = a;
        if (bNext) bNext->mpPrev = a;
    }
    const int32_t depthA = a->GetDepth();
    a->SetDepth(b->GetDepth());
    b->SetDepth(depthA);
    if (aWasHead) pHead = b;
    else if (bWasHead) pHead = a;
    OvoItemMoved(a);
    OvoItemMoved(b);
}

void OvoDisplayListState::ChangeDepth(int32_t depth, OvoCIH* h) {
    if (!h) return;
    const bool wasFirst = !h->mpPrev;
    OvoCIH* successor = h->mpNext;
    Unlink(h);
    OvoCIH* predecessor = nullptr;
    findInst(depth, nullptr, &predecessor);
    LinkAfter(predecessor, h);
    if (wasFirst) RootFollows(h, successor);
    h->SetDepth(depth);
    OvoItemMoved(h);
}

void OvoDisplayList::removeObject(OvoCIH* h) {
    if (!h || !h->getIsDefined()) return;
    AddToDelayReleaseList(h);
}

void OvoDisplayList::AddToDelayReleaseList(OvoCIH* h) {
    h->AddRef();
    mState.removeItem(h);
    h->Remove();
    // Something besides this call still holds it: it is released after the frame.
    if (h->getRefCount() >= 2 && gpCurrentTargetSim && gpCurrentTargetSim->mpPool) gpCurrentTargetSim->mpPool->AddToRemList(h);
    h->Release();
}

void OvoDisplayList::clear(bool clearRoots) {
    OvoCIH* h = mState.pHead;
    while (h) {
        // Removal may run scripts that remove the next handle too: hold it across the call, and
        // go on from the head when it left the chain, since the list must end up empty.
        OvoCIH* next = h->mpNext;
        if (next) next->AddRef();
        h->AddRef();
        if (h->getIsDefined()) removeObject(h);
        else mState.removeItem(h), h->Release();  // an undefined handle only needs unlinking
        if (clearRoots) {
            h->setGCRoot(0);
            h->ClearCIH();
        }
        h->Release();
        const bool nextLinked = next && (next->mpPrev || mState.pHead == next);
        if (next) next->Release();
        h = nextLinked ? next : mState.pHead;
    }
}
