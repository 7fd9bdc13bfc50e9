#include "ovo/OvoActionQueue.h"

#include <cstring>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

// The goto marker of the clip's timeline; 0 for kinds without one.
int32_t GotoMarkerOf(const OvoCIH* clip) {
    const OvoCharacterInst* inst = clip ? clip->mpCharacterInst : nullptr;
    if (!inst) return 0;
    const OvoCharacterInstType type = inst->GetType();
    if (type != OvoCharacterInstType_Sprite && type != OvoCharacterInstType_Animation) return 0;
    return static_cast<const OvoCharacterSpriteInstBase*>(inst)->mnGotoAnded;
}

}  // namespace

OvoActionQueueC::~OvoActionQueueC() {
    if (!maActionPool) return;
    ClearActions();
    gpNonGCPoolManager->Deallocate(maActionPool, uint32_t(miActionPoolSize) * sizeof(OvoActionPool));
}

bool OvoActionQueueC::Init(int32_t size) {
    if (maActionPool || size < 2 || !gpNonGCPoolManager) return false;
    maActionPool = static_cast<OvoActionPool*>(gpNonGCPoolManager->Allocate(uint32_t(size) * sizeof(OvoActionPool)));
    if (!maActionPool) return false;
    std::memset(static_cast<void*>(maActionPool), 0, size_t(size) * sizeof(OvoActionPool));
    miActionPoolSize = size;
    mpStartDeque = mpEndDeque = maActionPool;
    return true;
}

int32_t OvoActionQueueC::Offset(const OvoActionPool* entry) const {
    const int32_t d = int32_t(entry - mpStartDeque);
    return d < 0 ? d + miActionPoolSize : d;
}

int32_t OvoActionQueueC::GetDequeSize() const { return maActionPool ? Offset(mpEndDeque) : 0; }

OvoActionPool* OvoActionQueueC::GetDequeLocation(int32_t i) const {
    if (!maActionPool) return nullptr;
    return maActionPool + (int32_t(mpStartDeque - maActionPool) + i) % miActionPoolSize;
}

OvoActionPool* OvoActionQueueC::IncrementDequeLocation(OvoActionPool* entry) const {
    return entry + 1 == maActionPool + miActionPoolSize ? maActionPool : entry + 1;
}

OvoActionPool* OvoActionQueueC::DecrementDequeLocation(OvoActionPool* entry) const {
    return entry == maActionPool ? maActionPool + miActionPoolSize - 1 : entry - 1;
}

bool OvoActionQueueC::IsLastItemOrBeyond(const OvoActionPool* entry) const {
    return !maActionPool || Offset(entry) >= GetDequeSize() - 1;
}

OvoActionPool* OvoActionQueueC::PushBack() {
    if (!maActionPool || GetDequeSize() >= miActionPoolSize - 1) {
        ++mnDropped;
        return nullptr;
    }
    OvoActionPool* slot = mpEndDeque;
    mpEndDeque = IncrementDequeLocation(mpEndDeque);
    return slot;
}

OvoActionPool* OvoActionQueueC::PushFront() {
    if (!maActionPool || GetDequeSize() >= miActionPoolSize - 1) {
        ++mnDropped;
        return nullptr;
    }
    mpStartDeque = DecrementDequeLocation(mpStartDeque);
    return mpStartDeque;
}

namespace {

void FillAction(OvoActionPool* slot, const uint8_t* block, OvoCIH* clip, uint32_t input) {
    slot->eActionType = OAT_ACTION;
    slot->input = input;
    slot->action.nFrame = GotoMarkerOf(clip);
    slot->action.pBlock = block;
    slot->action.pCIH = clip;
    if (clip) clip->AddRef();
}

void FillFunction(OvoActionPool* slot, OvoValue* context, OvoValue* function, int32_t nParams, uint32_t input) {
    slot->eActionType = OAT_FUNCTION;
    slot->input = input;
    slot->function.pContext = context;
    slot->function.pFuncDef = function;
    slot->function.nParams = nParams;
    if (context) context->AddRef();
    if (function) function->AddRef();
}

}  // namespace

bool OvoActionQueueC::AddActionBack(const uint8_t* block, OvoCIH* clip, uint32_t input) {
    OvoActionPool* slot = PushBack();
    if (slot) FillAction(slot, block, clip, input);
    return slot != nullptr;
}

bool OvoActionQueueC::AddActionFront(const uint8_t* block, OvoCIH* clip, uint32_t input) {
    OvoActionPool* slot = PushFront();
    if (slot) FillAction(slot, block, clip, input);
    return slot != nullptr;
}

bool OvoActionQueueC::AddFunctionBack(OvoValue* context, OvoValue* function, int32_t nParams, uint32_t input) {
    OvoActionPool* slot = PushBack();
    if (slot) FillFunction(slot, context, function, nParams, input);
    return slot != nullptr;
}

bool OvoActionQueueC::AddFunctionFront(OvoValue* context, OvoValue* function, int32_t nParams, uint32_t input) {
    OvoActionPool* slot = PushFront();
    if (slot) FillFunction(slot, context, function, nParams, input);
    return slot != nullptr;
}

void OvoActionQueueC::ReleaseEntry(OvoActionPool& entry) {
    const OVO_ACTION_TYPE type = entry.eActionType;
    entry.eActionType = OAT_NONE;
    if (type == OAT_ACTION) {
        OvoCIH* clip = entry.action.pCIH;
        entry.action.pCIH = nullptr;
        if (clip) clip->Release();
    } else if (type == OAT_FUNCTION) {
        OvoValue* context = entry.function.pContext;
        OvoValue* function = entry.function.pFuncDef;
        entry.function.pContext = entry.function.pFuncDef = nullptr;
        if (context) context->Release();
        if (function) function->Release();
    }
}

// The entries after the removed one close the gap, so the order of the rest is kept; the entry
// running follows its slot when it moves.
void OvoActionQueueC::RemoveActionFor(const OvoCIH* clip) {
    const int32_t size = GetDequeSize();
    for (int32_t i = 0; i < size; ++i) {
        OvoActionPool* e = GetDequeLocation(i);
        if (e == mpCurDeque || e->eActionType != OAT_ACTION || e->action.pCIH != clip) continue;
        OvoActionPool removed = *e;
        for (OvoActionPool* p = e; p != DecrementDequeLocation(mpEndDeque); p = IncrementDequeLocation(p)) {
            OvoActionPool* next = IncrementDequeLocation(p);
            *p = *next;
            if (next == mpCurDeque) mpCurDeque = p;
        }
        mpEndDeque = DecrementDequeLocation(mpEndDeque);
        mpEndDeque->eActionType = OAT_NONE;
        ReleaseEntry(removed);
        return;
    }
}

void OvoActionQueueC::ClearActions() {
    if (!maActionPool) return;
    // Releasing may free a clip; the ring is emptied first so nothing can walk it meanwhile.
    const int32_t size = GetDequeSize();
    OvoActionPool* first = mpStartDeque;
    mpStartDeque = mpEndDeque = maActionPool;
    mpCurDeque = nullptr;
    for (int32_t i = 0; i < size; ++i) {
        ReleaseEntry(*first);
        first = IncrementDequeLocation(first);
    }
}

void OvoActionQueueC::RegisterReferences() {
    const int32_t size = GetDequeSize();
    for (int32_t i = 0; i < size; ++i) {
        OvoActionPool* e = GetDequeLocation(i);
        if (e->eActionType == OAT_ACTION) {
            OvoValue::RegisterReference(nullptr, reinterpret_cast<OvoValue**>(&e->action.pCIH), "OvoAction::pCIH", kOvoSlot_CIH);
        } else if (e->eActionType == OAT_FUNCTION) {
            OvoValue::RegisterReference(nullptr, &e->function.pContext, "OvoFunction::pContext", kOvoSlot_CIH);
            OvoValue::RegisterReference(nullptr, &e->function.pFuncDef, "OvoFunction::pFuncDef", kOvoSlot_Value);
        }
    }
}
