#include "ovo/OvoGC.h"

#include "ovo/OvoLinker.h"

#include "ovo/OvoArray.h"
#include "ovo/OvoCIH.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

bool gbGarbageCollectThisFrame = false;
OvoValue* (*gpfnScriptFunctionScopeClip)(OvoValue* function) = nullptr;

void OvoPartialGarbageCollection() { gbGarbageCollectThisFrame = true; }

namespace {

void ReportRegistrationHash() {
    if (gpObjRegistrationHash) gpObjRegistrationHash->RegisterReferences(nullptr);
}

void ReportTargets(bool removable) {
    for (OvoTarget* t = gpDefaultTarget; t; t = t->mpNext) {
        if (t->mpLinker) t->mpLinker->RegisterReferences(removable);
        if (!t->mpPool) continue;
        if (removable) {
            t->mpPool->RemoveCIHReferences();
        } else {
            t->mpPool->RegisterReferences();
        }
    }
}

// --- marking ----------------------------------------------------------------------------------

OvoValueVector* sWork = nullptr;  // values marked whose references are not reported yet
bool sWorkOverflow = false;

void Mark(OvoValue*, OvoValue** slot, const char*, int) {
    OvoValue* v = *slot;
    if (!v || v->getGCMark() || !v->IsGarbageCollected()) return;
    v->setGCMark(true);
    if (!sWork || !sWork->Append(v)) sWorkOverflow = true;
}

void Drain() {
    while (OvoValue* v = sWork ? sWork->PopValue() : nullptr) v->RegisterReferences();
}

void MarkAll() {
    sWork = OvoValueVector::Create(256, true);
    sWorkOverflow = !sWork;
    for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v; v = gpGCPoolManager->GetNextOvoValue(v)) {
        if (!v->getGCRoot() || v->getGCMark()) continue;
        v->setGCMark(true);
        if (!sWork || !sWork->Append(v)) {
            sWorkOverflow = true;
        }
        Drain();
    }
    OvoRegisterGlobalReferences();
    Drain();
    // Values marked while the list was full have not reported yet: report every marked one
    // again until a pass marks nothing new.
    while (sWorkOverflow) {
        sWorkOverflow = false;
        for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v; v = gpGCPoolManager->GetNextOvoValue(v)) {
            if (v->getGCMark()) v->RegisterReferences();
            Drain();
        }
    }
    OvoValueVector::Destroy(sWork);
    sWork = nullptr;
}

void DestroyAndSweep(bool everything) {
    OvoValue::sbSuspendRefcountDeletions = true;
    for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v; v = gpGCPoolManager->GetNextOvoValue(v)) {
        if (everything || !v->getGCMark()) {
            v->PreDestroy();
            v->DestroyGCPointers();
        }
    }
    for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v;) {
        OvoValue* next = gpGCPoolManager->GetNextOvoValue(v);
        if (everything || !v->getGCMark()) {
            v->DeleteThis();
        } else {
            v->setGCMark(false);
        }
        v = next;
    }
    OvoValue::sbSuspendRefcountDeletions = false;
    OvoReleaseDeferredValues();
    OvoInteger::ClearPool();
    OvoFloat::ClearPool();
    StringPool::ClearTemporaryPool();
}

// --- rewriting --------------------------------------------------------------------------------

OvoValue* sOld = nullptr;
OvoValue* sNew = nullptr;
int32_t sToFind = 0;
int32_t sReplacedSlots = 0;

void Store(OvoValue** slot, OvoValue* value) {
    if (value) value->AddRef();
    *slot = value;
}

OvoValue* UndefinedFor(int kind) {
    return kind == kOvoSlot_CIH ? static_cast<OvoValue*>(gpUndefinedCIH) : static_cast<OvoValue*>(gpUndefinedValue);
}

OvoValue* ScopeClip(OvoValue* owner) { return gpfnScriptFunctionScopeClip ? gpfnScriptFunctionScopeClip(owner) : nullptr; }

// Empties a slot holding the clip or value v for good. Answers whether the slot changed.
bool Empty(OvoValue* owner, OvoValue** slot, int kind, OvoValue* v) {
    if (v->isCIH(true) && owner && owner->isScriptFunction()) {
        if (ScopeClip(owner) == v) v->c_cih()->DecZombieCount();
        Store(slot, gpUndefinedCIH);
    } else {
        Store(slot, v->isCIH(true) ? UndefinedFor(kind) : gpUndefinedValue);
    }
    return true;
}

void Replace(OvoValue* owner, OvoValue** slot, const char*, int kind) {
    if (kind == kOvoSlot_Traverse || !sOld || *slot != sOld) return;
    OvoValue* o = sOld;
    bool changed = false;
    if (!o->isCIH(true)) {
        Store(slot, sNew ? sNew : gpUndefinedValue);
        changed = true;
    } else if (!sNew) {
        changed = Empty(owner, slot, kind, o);
    } else if (!owner || !owner->isScriptFunction()) {
        if (kind == kOvoSlot_CIH && !sNew->isCIH(true)) {
            Store(slot, gpUndefinedCIH);
        } else {
            Store(slot, sNew);
            --sToFind;
            ++sReplacedSlots;
        }
        changed = true;
    } else if (ScopeClip(owner) == o && o->c_cih()->GetCIHState() != 1) {
        o->c_cih()->DecZombieCount();
        Store(slot, sNew->isCIH(true) ? sNew : static_cast<OvoValue*>(gpUndefinedCIH));
        changed = true;
    }
    if (changed) o->Release();
}

void Remove(OvoValue* owner, OvoValue** slot, const char*, int kind) {
    OvoValue* v = *slot;
    if (kind == kOvoSlot_Traverse || !v || !v->getGCMark()) return;
    Empty(owner, slot, kind, v);
    // The last reference goes: no delayed-release slot may keep pointing at the value.
    if (v->getRefCount() == 1)
        for (OvoTarget* t = gpDefaultTarget; t; t = t->mpNext)
            if (t->mpPool) t->mpPool->ForgetDelayedRelease(v);
    v->Release();
}

bool Live(const OvoValue* v) { return v && v->getIsAllocated(); }

}  // namespace

void OvoRegisterGlobalReferences() {
    ReportTargets(false);
    ReportRegistrationHash();
}

void OvoGC::CleanUnreachable() {
    if (!gpGCPoolManager) return;
    OvoReleaseDeferredValues();
    const OvoReferenceRegistrationCb previous = OvoValue::sReferenceRegistrationCb;
    OvoValue::sReferenceRegistrationCb = Mark;
    MarkAll();
    OvoValue::sReferenceRegistrationCb = previous;
    DestroyAndSweep(false);
    gbGarbageCollectThisFrame = false;
}

void OvoGC::CleanAll() {
    if (!gpGCPoolManager) return;
    OvoReleaseDeferredValues();
    DestroyAndSweep(true);
    OvoObjectsForgetCollected();
}

void ReplaceReferences(OvoValue* oldValue, OvoValue* newValue, OvoValue** values, int32_t count) {
    if (!oldValue) return;
    sOld = oldValue;
    sNew = newValue;
    sToFind = int32_t(oldValue->getRefCount());
    sReplacedSlots = 0;
    const OvoReferenceRegistrationCb previous = OvoValue::sReferenceRegistrationCb;
    OvoValue::sReferenceRegistrationCb = Replace;
    ReportTargets(true);
    ReportRegistrationHash();
    if (oldValue->getRefCount() >= 2) {
        if (values) {
            for (int32_t i = 0; i < count && oldValue->getRefCount() > 1 && sToFind > 0; ++i) {
                if (values[i] == oldValue) values[i] = nullptr;
                if (Live(values[i])) values[i]->RegisterReferences();
            }
        } else if (gpGCPoolManager) {
            for (OvoValue* v = gpGCPoolManager->GetFirstOvoValue(); v && oldValue->getRefCount() > 1 && sToFind > 0;
                 v = gpGCPoolManager->GetNextOvoValue(v))
                v->RegisterReferences();
        }
    }
    // Each handed-over slot keeps the replacement alive once more, as the zombie it stands for was.
    if (newValue)
        for (int32_t i = 0; i < sReplacedSlots; ++i) newValue->AddRef();
    OvoValue::sReferenceRegistrationCb = previous;
    sOld = sNew = nullptr;
}

void RemoveReferences(OvoValue** values, int32_t count) {
    const OvoReferenceRegistrationCb previous = OvoValue::sReferenceRegistrationCb;
    OvoValue::sReferenceRegistrationCb = Remove;
    ReportTargets(true);
    ReportRegistrationHash();
    for (int32_t i = 0; values && i < count; ++i)
        if (Live(values[i])) values[i]->RegisterReferences();
    OvoValue::sReferenceRegistrationCb = previous;
}

void OvoUpdateZombieVector(bool force) {
    if (!gpZombieVector) return;
    gOvoSimThreadMutex.Lock();
    for (int32_t i = gpZombieVector->GetNumValues() - 1; i >= 0; --i) {
        if (i >= gpZombieVector->GetNumValues()) continue;
        OvoValue* v = gpZombieVector->GetAt(i);
        if (!v->isCIH(true)) continue;
        OvoCIH* clip = v->c_cih();
        if (clip->GetCIHState() != 1 || (!force && clip->GetZombieCount() != 0)) continue;
        gpZombieVector->RemoveAt(i);
        clip->ClearReleaseAtEnd();
        if (clip->mpCharacterInst) {
            // The movie file goes back to Resolved with the loader, which owns it.
            clip->SetCIHState(0);
            clip->setGCRoot(0);
            clip->DestroyGCPointers();
            gbGarbageCollectThisFrame = true;
        }
    }
    gOvoSimThreadMutex.Unlock();
}

OvoString* OvoValueFactory::CreateString(const char* text) { return OvoString::Create(text); }
OvoInteger* OvoValueFactory::CreateInteger(int32_t n) { return OvoInteger::Create(n); }
OvoFloat* OvoValueFactory::CreateFloat(float f) { return OvoFloat::Create(f); }
OvoBoolean* OvoValueFactory::CreateBoolean(int b) { return OvoBoolean::Create(b == 1); }
OvoValue* OvoValueFactory::CreateArray(int32_t n, OvoValue** values) {
    return n > 0 ? OvoArray::Create(values, n) : OvoArray::Create();
}
OvoValue* OvoValueFactory::CreateUndefined() { return gpUndefinedValue; }
