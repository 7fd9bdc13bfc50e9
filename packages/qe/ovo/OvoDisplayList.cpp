#include "ovo/OvoDisplayList.h"

#include "ovo/OvoTextField.h"

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoPseudoDisplayList.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTimeline.h"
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
    OvoCIH* h = new OvoCIH(character, parent);
    if (!h) return nullptr;
    h->setIsDefined(true);
    h->SetDepth(depth);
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

void OvoDisplayListState::RegisterReferences(OvoValue* owner) {
    for (OvoCIH* h = pHead; h; h = h->mpNext) {
        OvoValue* slot = h;
        OvoValue::RegisterReference(owner, &slot, "OvoDisplayListState::DisplayListItem", kOvoSlot_Traverse);
    }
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

namespace {

enum : uint32_t {
    kPlaceMove = 1,
    kPlaceCharacter = 2,
    kPlaceMatrix = 4,
    kPlaceCXForm = 8,
    kPlaceName = 32,
    kPlaceActions = 128,
};

// Handles at these depths were made by scripts: seeks leave them and every handle after them.
constexpr int32_t kDynamicDepthBase = 16384;

bool IsLinkedIn(const OvoDisplayListState& list, const OvoCIH* h) { return h->mpPrev || list.pHead == h; }

OvoCharacterInstType TypeOf(const OvoCIH* h) {
    return h && h->mpCharacterInst ? h->mpCharacterInst->GetType() : OvoCharacterInstType_Level;
}

bool HasTimeline(OvoCharacterInstType t) { return t == OvoCharacterInstType_Sprite || t == OvoCharacterInstType_Animation; }

OvoMatrix ToMatrix(const OvoMatrixBE& m) { return OvoMatrix{m.a, m.b, m.c, m.d, m.tx, m.ty}; }

int16_t Frame14(int32_t frame) { return int16_t(((frame & 0x3FFF) ^ 0x2000) - 0x2000); }

OvoCharacterAnimation* RootOfParent(const OvoCIH* parent) {
    const OvoCharacterInst* inst = parent ? parent->mpCharacterInst : nullptr;
    return inst && inst->mpCharacter ? OvoCharacterRoot(inst->mpCharacter) : nullptr;
}

OvoCharacter* CharacterOf(const OvoCharacterAnimation* root, int32_t id) {
    if (!root || id < 0 || id >= root->nCharacters) return nullptr;
    return root->apCharacters.get()[id].get();
}

OvoAnimationTarget* Pool() { return GetTargetSim() ? GetTargetSim()->mpPool : nullptr; }

// A button joins the button set; a new sprite records the union of its clip events, joins the
// input set when one of them is an input event, and runs its initialize and construct blocks.
void AddToSetCaches(OvoCIH* h, bool isNew) {
    OvoAnimationTarget* pool = Pool();
    if (TypeOf(h) == OvoCharacterInstType_Button) {
        if (pool && !pool->mButtonSet.has(h)) pool->mButtonSet.add(h);
        return;
    }
    if (TypeOf(h) != OvoCharacterInstType_Sprite) return;
    auto* inst = static_cast<OvoCharacterSpriteInstBase*>(h->mpCharacterInst);
    const OvoEventActionSet* set = inst->mpClipActions;
    if (!set) return;
    const OvoEventActionBlock* blocks = set->aEventActions.get();
    bool input = false;
    for (int32_t i = 0; i < set->nEventActions; ++i) {
        inst->mnObjectClipActions |= blocks[i].nTriggers & kOvoClipEvent_MemberMask;
        if (blocks[i].nTriggers & kOvoClipEvent_InputMask) input = true;
    }
    if (input && pool && !pool->mInputSet.has(h)) pool->mInputSet.add(h);
    if (!isNew) return;
    const uint32_t both = kOvoClipEvent_Initialize | kOvoClipEvent_Construct;
    const uint32_t before = inst->mnObjectClipActions;
    inst->mnObjectClipActions |= both;
    h->queueClipEvents(kOvoClipEvent_Initialize, gNullInput, true);
    h->queueClipEvents(kOvoClipEvent_Construct, gNullInput, true);
    if (h->mpCharacterInst == inst) inst->mnObjectClipActions = (inst->mnObjectClipActions & ~both) | (before & both);
}

void ApplyMove(OvoCIH* h, const OvoPseudoData_t& d, bool resetColour) {
    if (h->mbASChange) return;
    OvoRenderItem* item = h->GetRenderItem();
    if (!item) return;
    if (d.eFlags & kPlaceCXForm) {
        const OvoUint32CXForm packed{d.ncxform->nScale, d.ncxform->nBias};
        if (OvoCXForm* x = item->GetColorMatrixWritable()) x->OvoUint32CXFormCopy(&packed);
    } else if (resetColour) {
        if (OvoCXForm* x = item->GetColorMatrixWritable()) *x = gIdentityCXForm;
    }
    if ((d.eFlags & kPlaceMatrix) && d.matrix)
        if (OvoMatrix* m = item->GetPositionMatrixWritable()) *m = ToMatrix(*d.matrix);
}

}  // namespace

OvoCIH* OvoDisplayList::instantiateCharacter(int32_t depth, OvoCharacter* character, const QeStringC* name, OvoCIH* parent,
                                             bool replace, int32_t clipDepth, bool* isNew) {
    *isNew = false;
    OvoCIH* found = mState.findInst(depth, name, nullptr);
    if (found && replace) {
        removeObject(found);
        found = nullptr;
    }
    OvoCIH* h = nullptr;
    if (found && found->getIsDefined()) {
        h = found;
        h->mpParent = parent;
        const OvoRenderItem* item = h->GetRenderItem();
        if (!item || item->GetCharacter() != character) h->SetCharacterInst(OvoCreateCharacterInst(character));
    } else {
        if (parent && parent->GetParentCount() + 1 >= kOvoMaxClipNesting) {
            OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr;
            if (pool && !pool->mbNestingReported && gOvoFuncs.pfnDebugPrint)
                gOvoFuncs.pfnDebugPrint("OvoDisplayList: clips nest deeper than %d; placement refused\n", kOvoMaxClipNesting);
            if (pool) pool->mbNestingReported = true;
            return nullptr;
        }
        if (found && name && found->mMyName == *name) {
            h = found;
            h->setIsDefined(true);
            h->mpParent = parent;
            if (h->GetDepth() != depth) {
                mState.removeItem(h);
                mState.insert(depth, h);
                h->Release();
            }
            h->SetCharacterInst(OvoCreateCharacterInst(character), true);
        } else {
            h = mState.insert(depth, character, parent);
        }
        if (!h) return nullptr;
        *isNew = true;
        const OvoCharacterInstType parentType = TypeOf(parent);
        h->mnCreatedOnFrame =
            HasTimeline(parentType) ? Frame14(static_cast<OvoCharacterSpriteInstBase*>(parent->mpCharacterInst)->mnFrame) : -1;
        if (name) {
            h->mMyName = *name;
            // Script reaches a named child as a member of its parent.
            if (OvoNativeHash* ph = parent ? parent->GetNativeHashVirtual() : nullptr) ph->Set(*name, h);
        }
        const OvoCharacterInstType type = TypeOf(h);
        if (HasTimeline(type) || type == OvoCharacterInstType_Button)
            if (OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr) pool->AddNewInst(h);
    }
    if (OvoRenderItem* item = h->GetRenderItem()) item->mnClipDepth = int16_t(clipDepth);
    if (TypeOf(h) == OvoCharacterInstType_Button) h->gotoState(OvoButtonState_Up);
    if (*isNew && TypeOf(h) == OvoCharacterInstType_Text) OvoTextPlaced(h);
    return h;
}

OvoCIH* OvoDisplayList::placeObject(OvoCIH* h, int32_t depth, OvoCharacter* character, const QeStringC* name, OvoCIH* parent,
                                    bool replace, int32_t clipDepth, float ratio, const OvoCXForm* cxform,
                                    const OvoMatrix* matrix, const OvoEventActionSet* events, OvoValue* initObject) {
    bool isNew = false;
    if (!h) h = instantiateCharacter(depth, character, name, parent, replace, clipDepth, &isNew);
    if (!h) return nullptr;
    OvoRenderItem* item = h->GetRenderItem();
    if (cxform && item)
        if (OvoCXForm* x = item->GetColorMatrixWritable()) x->OvoCXFormCopy(cxform);
    if (matrix && item)
        if (OvoMatrix* m = item->GetPositionMatrixWritable()) *m = *matrix;
    const OvoCharacterInstType type = TypeOf(h);
    if (events && HasTimeline(type)) static_cast<OvoCharacterSpriteInstBase*>(h->mpCharacterInst)->mpClipActions = events;
    if (type == OvoCharacterInstType_Morph) {
        static_cast<OvoCharacterMorphInst*>(h->mpCharacterInst)->mfRatio = ratio;
        // The drawing walk reads the ratio from the item.
        if (OvoRenderItem* item = h->GetRenderItem(); item && item->GetCharacterType() == OvoCharacterType_Morph)
            static_cast<OvoRenderItemMorphBase*>(item)->fRatio = ratio;
    }
    if (!isNew) return h;
    AddToSetCaches(h, true);
    if (!HasTimeline(TypeOf(h))) return h;
    // Scripts run from here on may remove the handle.
    h->AddRef();
    const OvoCharacterInst* inst = h->mpCharacterInst;
    if (OvoNativeHash* init = initObject && initObject->getIsDefined() ? initObject->GetNativeHashVirtual() : nullptr) {
        for (const OvoHashItem* it = init->GetFirstItem(); it && h->mpCharacterInst == inst; it = init->GetNextItem(it)) {
            if (it->Key == "__proto__" || it->Key == "prototype") continue;
            gOvoActionInterpreter.setVariable(h, nullptr, it->Key, it->mValue, true, true, false);
        }
    }
    if (h->mpCharacterInst == inst) h->AssociateInstToClass();
    OvoCIH* result = h->mpCharacterInst == inst ? h : nullptr;
    h->Release();
    return result;
}

OvoCIH* OvoDisplayList::placeObjectNCXForm(OvoCIH* h, int32_t depth, OvoCharacter* character, const QeStringC* name,
                                           OvoCIH* parent, bool replace, int32_t clipDepth, float ratio,
                                           const OvoUint32CXForm* cxform, const OvoMatrixBE* matrix,
                                           const OvoEventActionSet* events) {
    OvoCXForm x;
    if (cxform) x.OvoUint32CXFormCopy(cxform);
    const OvoMatrix m = matrix ? ToMatrix(*matrix) : gIdentityMatrix;
    return placeObject(h, depth, character, name, parent, replace, clipDepth, ratio, cxform ? &x : nullptr,
                       matrix ? &m : nullptr, events);
}

OvoCIH* OvoDisplayList::placeObject(const OvoControlPlaceObject2& q, OvoCIH* parent) {
    const uint32_t flags = q.eFlags;
    const OvoUint32CXForm packed{q.nScale, q.nBias};
    const OvoUint32CXForm* cxform = (flags & kPlaceCXForm) ? &packed : nullptr;
    const OvoMatrixBE* matrix = (flags & kPlaceMatrix) ? &q.matrix : nullptr;
    const OvoEventActionSet* events = (flags & kPlaceActions) ? q.pActions.get() : nullptr;
    auto placeNew = [&]() -> OvoCIH* {
        OvoCharacter* character = CharacterOf(RootOfParent(parent), q.nCharacterID);
        if (!character) return nullptr;
        const QeStringC name((flags & kPlaceName) && q.szName.get() ? q.szName.get() : "");
        return placeObjectNCXForm(nullptr, q.nDepth, character, (flags & kPlaceName) ? &name : nullptr, parent, false,
                                  q.nClipDepth, q.fRatio, cxform, matrix, events);
    };
    if (flags & kPlaceCharacter) return placeNew();
    if (!(flags & kPlaceMove)) return nullptr;
    OvoCIH* h = mState.findInst(q.nDepth);
    if (!h) return placeNew();
    if (h->mbASChange) return nullptr;
    return placeObjectNCXForm(h, 0, nullptr, nullptr, parent, false, -1, q.fRatio, cxform, matrix, events);
}

OvoCIH* OvoDisplayList::placeObject(const OvoPseudoCIH_t& entry, OvoCIH* parent) {
    const OvoPseudoData_t* d = entry.pControlInfo;
    if (!d) return nullptr;
    const auto& q = static_cast<const OvoControlPlace*>(entry.pControl)->body;
    const QeStringC name((d->eFlags & kPlaceName) && q.szName.get() ? q.szName.get() : "");
    const OvoUint32CXForm packed = d->ncxform ? OvoUint32CXForm{d->ncxform->nScale, d->ncxform->nBias} : OvoUint32CXForm{};
    return placeObjectNCXForm(nullptr, entry.nDepth, d->pCharacter, (d->eFlags & kPlaceName) ? &name : nullptr, parent, true,
                              d->ClipDepth(), d->fRatio, d->ncxform ? &packed : nullptr, d->matrix, d->pActions);
}

bool OvoDisplayList::tick(uint32_t levels, bool isLevelList) {
    bool dirty = false;
    OvoCIH* h = mState.pHead;
    if (h) h->AddRef();
    while (h) {
        // A tick runs scripts that may remove the next handle: it is held, and the walk ends
        // when it left the chain.
        OvoCIH* next = h->mpNext;
        if (next) next->AddRef();
        bool step = true;
        if (isLevelList) {
            const int32_t r = h->GetDepth() % 64;
            step = r >= 0 && r < 32 && ((levels >> r) & 1u);
        } else if (h->GetCIHState() == 3) {
            step = false;
        }
        const OvoCharacterInstType type = TypeOf(h);
        if (step && (HasTimeline(type) || type == OvoCharacterInstType_Button)) dirty |= h->tick();
        h->Release();
        if (next && !IsLinkedIn(mState, next)) {
            next->Release();
            next = nullptr;
        }
        h = next;
    }
    return dirty;
}

void OvoDisplayList::ReplaceDisplyListItem(OvoCIH* h, const OvoPseudoCIH_t& entry, OvoCIH* parent) {
    const OvoPseudoData_t* d = entry.pControlInfo;
    if (!d) return;
    if (d->pCharacter) {
        removeObject(h);
        AddToDisplayList(entry, parent);
    } else {
        ApplyMove(h, *d, false);
    }
}

OvoCIH* OvoDisplayList::AddToDisplayList(const OvoPseudoCIH_t& entry, OvoCIH* parent) {
    const OvoPseudoData_t* d = entry.pControlInfo;
    if (!d) return nullptr;
    const auto& q = static_cast<const OvoControlPlace*>(entry.pControl)->body;
    OvoTimeline::ExecuteInitActions(RootOfParent(parent), parent, q.nCharacterID);
    OvoCIH* h = placeObject(entry, parent);
    if (!h) return nullptr;
    h->mnCreatedOnFrame = Frame14(d->FrameCreated());
    if (OvoAnimationTarget* pool = GetTargetSim() ? GetTargetSim()->mpPool : nullptr) pool->AddNewInst(h);
    return h;
}

void OvoDisplayList::mergeState(OvoPseudoDisplayList* pseudo, bool keepUnlisted) {
    if (!pseudo) return;
    OvoCIH* parent = pseudo->pParentCIH;
    const OvoPseudoCIH_t* n = pseudo->First();
    OvoCIH* h = mState.pHead;
    if (h) h->AddRef();
    while (h && h->GetDepth() < kDynamicDepthBase) {
        const int32_t d = h->GetDepth();
        if (n && n->nDepth < d) {
            for (; n && n->nDepth < d; n = n->pNext)
                if (!n->IsRemoval()) AddToDisplayList(*n, parent);
            if (!IsLinkedIn(mState, h)) break;
            continue;
        }
        OvoCIH* next = h->mpNext;
        if (next) next->AddRef();
        if (n && n->nDepth == d) {
            const OvoCharacterInstType type = TypeOf(h);
            const OvoRenderItem* item = h->GetRenderItem();
            const OvoPseudoData_t* data = n->pControlInfo;
            // A clip a script made at a timeline depth stays as it is; the entry is dropped.
            const bool scriptMade = HasTimeline(type) && item && item->mbCreatedDynamic;
            if (!scriptMade && (n->IsRemoval() || !data)) {
                removeObject(h);
            } else if (!scriptMade) {
                const bool sameFrame = (data->FrameCreated() & 0x3FFF) == (h->mnCreatedOnFrame & 0x3FFF);
                const bool movie = type == OvoCharacterInstType_Animation;
                if (!sameFrame && !movie) {
                    ReplaceDisplyListItem(h, *n, parent);
                } else if (!data->pCharacter) {
                    ApplyMove(h, *data, false);
                } else if ((sameFrame && item && item->GetCharacter() == data->pCharacter &&
                            uint32_t(type) == uint32_t(data->pCharacter->eType)) ||
                           movie) {
                    ApplyMove(h, *data, true);
                } else {
                    ReplaceDisplyListItem(h, *n, parent);
                }
            }
            n = n->pNext;
        } else if (!keepUnlisted) {
            removeObject(h);
        }
        h->Release();
        if (next && !IsLinkedIn(mState, next)) {
            next->Release();
            next = nullptr;
        }
        h = next;
    }
    if (h) h->Release();
    for (; n; n = n->pNext)
        if (!n->IsRemoval()) AddToDisplayList(*n, parent);
}
