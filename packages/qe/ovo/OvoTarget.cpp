#include "ovo/OvoTarget.h"

#include "ovo/OvoHost.h"

#include <cstring>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoTimeline.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoValue.h"
#include "ovo/ZADUD_PoolManager.h"

namespace {

void KillTimer(OvoIntervalTimer& t) {
    if (!t.bValid) return;
    t.bValid = false;
    OvoValue* function = t.pCBFunction;
    OvoValue* context = t.pContext;
    OvoValue** params = t.pParams;
    const int32_t n = t.nParams;
    t.pCBFunction = t.pContext = nullptr;
    t.pParams = nullptr;
    t.nParams = 0;
    for (int32_t i = 0; i < n; ++i)
        if (params[i]) params[i]->Release();
    if (params) gpNonGCPoolManager->Deallocate(params, uint32_t(n) * sizeof(OvoValue*));
    if (function) function->Release();
    if (context) context->Release();
}

// The clip a script function was made in, or null for other values.
OvoCIH* OwnerOf(OvoValue* function) {
    return function && function->isScriptFunction() ? static_cast<OvoScriptFunctionBase*>(function)->mpCIH : nullptr;
}

bool IsLevelClip(const OvoCIH* clip) {
    return clip->mpCharacterInst && clip->mpCharacterInst->GetType() == OvoCharacterInstType_Level;
}

template <typename T> void RegisterSet(OvoValueSet<T>& set, const char* name, int kind) {
    for (int i = 0; i < set.mnMaxElements; ++i)
        if (set.maElements[i]) OvoValue::RegisterReference(nullptr, reinterpret_cast<OvoValue**>(&set.maElements[i]), name, kind);
}

void RunAction(OvoActionPool& e) {
    OvoCIH* clip = e.action.pCIH;
    if (!clip || !clip->getIsDefined() || clip->GetCIHState() == 3) return;
    const OvoCharacterInst* inst = clip->mpCharacterInst;
    if (inst && inst->GetType() == OvoCharacterInstType_Level) return;
    const bool timeline = inst && (inst->GetType() == OvoCharacterInstType_Sprite || inst->GetType() == OvoCharacterInstType_Animation);
    if (e.action.nFrame < 0 && timeline &&
        static_cast<const OvoCharacterSpriteInstBase*>(inst)->mnFrame != -e.action.nFrame)
        return;
    OvoTimeline::RunStream(e.action.pBlock, clip);
}

// A pointer button word other than a press gives a handler that takes arguments the event's
// type (the wheel amount, negative for a turn down) and, for a second argument, the top-most
// clip under that pointer.
void RunFunction(OvoActionPool& e, OvoAnimationTarget& target) {
    OvoActionInterpreter& interp = gOvoActionInterpreter;
    OvoValue** saved = interp.PrepareForExecution();
    const uint32_t word = e.input;
    const uint32_t controller = (word >> 2) & 0xFF, state = (word >> 10) & 0x7F;
    const int32_t n = e.function.nParams;
    int32_t pushed = 0;
    if ((word & 3) == 1 && controller >= 10 && controller <= 13 && state != 0 && n >= 1) {
        if (n >= 2 && interp.stackPush(target.mpTopMostSprite[controller - 10])) ++pushed;
        int32_t type = int32_t(word >> 17);
        if (state == kOvoInputState_WheelDown) type = -type;
        if (interp.stackPushNew(OvoInteger::Create(type))) ++pushed;
    }
    interp.callFunction(e.function.pContext, e.function.pFuncDef, pushed, nullptr, nullptr);
    interp.CleanupAfterExecution(saved);
}

}  // namespace

OvoTarget* gpDefaultTarget = nullptr;
OvoTarget* gpCurrentTargetSim = nullptr;
OvoTarget* gpCurrentTargetRender = nullptr;

void* OvoAnimationTarget::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoAnimationTarget::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

int32_t OvoAnimationTarget::snLastIntervalId = 0;
int32_t OvoAnimationTarget::snXMousePos[kPointers] = {};
int32_t OvoAnimationTarget::snYMousePos[kPointers] = {};

OvoAnimationTarget::OvoAnimationTarget(int maxNewMovieClips, int maxQueuedInputs, int actionPoolSize, int maxIntervalTimers,
                                       int inputSetSize, int buttonSetSize, int listenerSetSize)
    : mInputSet(inputSetSize), mButtonSet(buttonSetSize), mListenerSet(listenerSetSize), mMouseListenerSet(listenerSetSize) {
    for (int i = 0; i < kPointers; ++i) {
        OvoAssignRef<OvoValue>(mpOnPress[i], gpUndefinedValue);
        OvoAssignRef<OvoValue>(mpOnRollOver[i], gpUndefinedValue);
        OvoAssignRef<OvoValue>(mpTopMostSprite[i], gpUndefinedValue);
        OvoAssignRef<OvoValue>(mpDragMC[i], gpUndefinedValue);
    }
    if (!gpNonGCPoolManager) return;
    mActionQueue.Init(actionPoolSize);
    if (maxIntervalTimers > 0) {
        void* block = gpNonGCPoolManager->Allocate(uint32_t(maxIntervalTimers) * sizeof(OvoIntervalTimer));
        if (block) {
            maIntervalTimers = static_cast<OvoIntervalTimer*>(block);
            for (int i = 0; i < maxIntervalTimers; ++i) new (&maIntervalTimers[i]) OvoIntervalTimer();
            miMaxIntervalTimers = maxIntervalTimers;
        }
    }
    if (maxNewMovieClips > 0) {
        sapNewInsts = static_cast<OvoCIH**>(gpNonGCPoolManager->Allocate(uint32_t(maxNewMovieClips) * sizeof(OvoCIH*)));
        if (sapNewInsts) {
            std::memset(static_cast<void*>(sapNewInsts), 0, size_t(maxNewMovieClips) * sizeof(OvoCIH*));
            mnMaxNewInsts = maxNewMovieClips;
        }
    }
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
    PreDestroy();
    CleanRemList();
    if (maButtonInstances)
        gpNonGCPoolManager->Deallocate(maButtonInstances, uint32_t(mnButtonInstanceCapacity) * sizeof(ButtonInstance));
    if (maIntervalTimers) gpNonGCPoolManager->Deallocate(maIntervalTimers, uint32_t(miMaxIntervalTimers) * sizeof(OvoIntervalTimer));
    if (sapNewInsts) gpNonGCPoolManager->Deallocate(sapNewInsts, uint32_t(mnMaxNewInsts) * sizeof(OvoCIH*));
    if (mapRemList) gpNonGCPoolManager->Deallocate(mapRemList, uint32_t(mnMaxRemList) * sizeof(OvoValue*));
    if (maQueuedInputs) gpNonGCPoolManager->Deallocate(maQueuedInputs, uint32_t(mnMaxQueuedInputs) * sizeof(QueuedInput));
}

void OvoAnimationTarget::RunActions() {
    ++mnActionRuns;
    CleanRemList();
    OvoActionQueueC& q = mActionQueue;
    if (q.GetDequeSize() > 0) {
        q.mpCurDeque = q.mpStartDeque;
        for (;;) {
            OvoActionPool* e = q.mpCurDeque;
            gOvoActionInterpreter.input = e->input;
            if (e->eActionType == OAT_ACTION) {
                RunAction(*e);
                TickNewInsts();
            } else if (e->eActionType == OAT_FUNCTION) {
                RunFunction(*e, *this);
            }
            if (gOvoActionInterpreter.stackDepth() > 0) gOvoActionInterpreter.stackPop();
            e = q.mpCurDeque;  // a removal during the run may have moved it
            if (q.IsLastItemOrBeyond(e)) break;
            q.mpCurDeque = q.IncrementDequeLocation(e);
        }
    }
    TickNewInsts();
    q.ClearActions();
    CleanRemList();
    if (const uint32_t dropped = q.TakeDropped(); dropped && gOvoFuncs.pfnDebugPrint)
        gOvoFuncs.pfnDebugPrint("OvoActionQueue: full, %u scripts not run\n", dropped);
}

void OvoAnimationTarget::TickIntervalTimers(uint32_t milliseconds) {
    mnTimerMilliseconds += milliseconds;
    for (int i = 0; i < miMaxIntervalTimers; ++i) {
        OvoIntervalTimer& t = maIntervalTimers[i];
        if (!t.bValid) continue;
        t.fCurTime -= float(milliseconds);
        if (t.fCurTime >= 0) continue;
        OvoValue* function = t.pCBFunction;
        OvoCIH* owner = OwnerOf(function);
        const bool callable = (function->isNativeFunction() && function->getIsDefined()) ||
                              (owner && owner->getIsDefined() && !IsLevelClip(owner));
        if (!callable) {
            KillTimer(t);
            continue;
        }
        OvoValue* self = t.pContext == gpUndefinedValue && owner ? owner : t.pContext;
        t.fCurTime += t.fInterval;
        // The call may clear this timer or set another in its slot: it keeps its own references.
        self->AddRef();
        function->AddRef();
        OvoActionInterpreter& interp = gOvoActionInterpreter;
        OvoValue** saved = interp.PrepareForExecution();
        int32_t pushed = 0;
        for (int32_t p = t.nParams - 1; p >= 0; --p)
            if (interp.stackPush(t.pParams[p])) ++pushed;
        interp.callFunction(self, function, pushed, nullptr, nullptr);
        if (interp.stackDepth() > 0) interp.stackPop();
        interp.CleanupAfterExecution(saved);
        function->Release();
        self->Release();
    }
}

int32_t OvoAnimationTarget::AddIntervalTimer(OvoValue* function, OvoValue* context, float intervalMs, OvoValue* const* params,
                                             int32_t nParams) {
    if (!function || nParams < 0) return 0;
    for (int i = 0; i < miMaxIntervalTimers; ++i) {
        OvoIntervalTimer& t = maIntervalTimers[i];
        if (t.bValid) continue;
        OvoValue** copy = nullptr;
        if (nParams > 0) {
            copy = static_cast<OvoValue**>(gpNonGCPoolManager->Allocate(uint32_t(nParams) * sizeof(OvoValue*)));
            if (!copy) return 0;
            for (int32_t p = 0; p < nParams; ++p) {
                copy[p] = params[p] ? params[p] : gpUndefinedValue;
                copy[p]->AddRef();
            }
        }
        t.pCBFunction = function;
        function->AddRef();
        t.pContext = context ? context : gpUndefinedValue;
        t.pContext->AddRef();
        t.pParams = copy;
        t.nParams = nParams;
        t.fInterval = intervalMs;
        t.fCurTime = intervalMs;
        t.nIntervalId = GenerateId();
        t.bValid = true;
        return t.nIntervalId;
    }
    return 0;
}

bool OvoAnimationTarget::ClearIntervalTimer(int32_t id) {
    for (int i = 0; i < miMaxIntervalTimers; ++i) {
        if (!maIntervalTimers[i].bValid || maIntervalTimers[i].nIntervalId != id) continue;
        KillTimer(maIntervalTimers[i]);
        return true;
    }
    return false;
}

void OvoAnimationTarget::RemoveTimerFunctions(const OvoCIH* clip) {
    if (!clip || !clip->mpCharacterInst) return;
    for (int i = 0; i < miMaxIntervalTimers; ++i) {
        OvoIntervalTimer& t = maIntervalTimers[i];
        if (!t.bValid || !t.pCBFunction->isScriptFunction()) continue;
        const OvoCIH* owner = OwnerOf(t.pCBFunction);
        if (!owner || !owner->mpCharacterInst || owner->mpCharacterInst == clip->mpCharacterInst) KillTimer(t);
    }
}

bool OvoAnimationTarget::AddNewInst(OvoCIH* clip) {
    if (!clip) return false;
    if (snNewInsts >= mnMaxNewInsts) {
        if (!mbNewInstsFullReported && gOvoFuncs.pfnDebugPrint)
            gOvoFuncs.pfnDebugPrint("OvoAnimationTarget: more than %d new clips in one run\n", mnMaxNewInsts);
        mbNewInstsFullReported = true;
        return false;
    }
    clip->AddRef();
    sapNewInsts[snNewInsts++] = clip;
    return true;
}

void OvoAnimationTarget::RemoveNewInst(const OvoCIH* clip) {
    for (int i = 0; i < snNewInsts; ++i)
        if (sapNewInsts[i] == clip) OvoAssignRef(sapNewInsts[i], static_cast<OvoCIH*>(nullptr));
}

// A tick may place clips that join the list behind the walk; they are ticked in the same pass.
void OvoAnimationTarget::TickNewInsts() {
    for (int i = 0; i < snNewInsts; ++i) {
        OvoCIH* h = sapNewInsts[i];
        if (!h) continue;
        if (OvoCharacterInst* inst = h->mpCharacterInst) {
            if (inst->GetType() == OvoCharacterInstType_Button) {
                if (static_cast<OvoCharacterButtonInst*>(inst)->mnState == OvoButtonState_None) h->gotoState(OvoButtonState_Up);
            } else if (inst->GetType() == OvoCharacterInstType_Sprite && static_cast<OvoCharacterSpriteInstBase*>(inst)->mnFrame == -1) {
                h->tick();
            }
        }
        sapNewInsts[i] = nullptr;
        h->Release();
    }
    snNewInsts = 0;
}

void OvoAnimationTarget::ClearBIL() {
    for (int i = 0; i < mnBILCount; ++i) maButtonInstances[i].clip->Release();
    mnBILCount = 0;
}

bool OvoAnimationTarget::AppendButtonToBIL(OvoCIH* button, const OvoMatrix& matrix) {
    if (!button) return false;
    if (!maButtonInstances && gpNonGCPoolManager && gOvoInitParms.iMaxButtonInstances > 0) {
        const int capacity = gOvoInitParms.iMaxButtonInstances;
        maButtonInstances = static_cast<ButtonInstance*>(
            gpNonGCPoolManager->Allocate(uint32_t(capacity) * sizeof(ButtonInstance)));
        if (maButtonInstances) mnButtonInstanceCapacity = capacity;
    }
    if (mnBILCount >= mnButtonInstanceCapacity) {
        static bool reported = false;
        if (!reported && gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("Ovo: more buttons on the stage than the button list holds\n");
        reported = true;
        return false;
    }
    button->AddRef();
    maButtonInstances[mnBILCount++] = ButtonInstance{button, matrix};
    return true;
}

void OvoAnimationTarget::RemoveFromBIL(const OvoCIH* button) {
    int kept = 0;
    for (int i = 0; i < mnBILCount; ++i) {
        if (maButtonInstances[i].clip == button) {
            maButtonInstances[i].clip->Release();
            continue;
        }
        maButtonInstances[kept++] = maButtonInstances[i];
    }
    mnBILCount = kept;
}

void OvoAnimationTarget::PreDestroy() {
    mnQueuedInputs = 0;
    ClearBIL();
    for (int i = 0; i < miMaxIntervalTimers; ++i) KillTimer(maIntervalTimers[i]);
    mActionQueue.ClearActions();
    for (int i = 0; i < snNewInsts; ++i) OvoAssignRef(sapNewInsts[i], static_cast<OvoCIH*>(nullptr));
    snNewInsts = 0;
    for (int i = 0; i < mInputSet.mnMaxElements; ++i)
        if (OvoCIH* clip = mInputSet.maElements[i]) mInputSet.remove(clip);
    for (int i = 0; i < mButtonSet.mnMaxElements; ++i)
        if (OvoCIH* clip = mButtonSet.maElements[i]) mButtonSet.remove(clip);
    for (int i = 0; i < mListenerSet.mnMaxElements; ++i)
        if (OvoValue* v = mListenerSet.maElements[i]) mListenerSet.remove(v);
    for (int i = 0; i < mMouseListenerSet.mnMaxElements; ++i)
        if (OvoValue* v = mMouseListenerSet.maElements[i]) mMouseListenerSet.remove(v);
    for (int i = 0; i < kPointers; ++i) {
        for (OvoValue** slot : {&mpOnPress[i], &mpOnRollOver[i], &mpTopMostSprite[i], &mpDragMC[i]})
            OvoAssignRef<OvoValue>(*slot, gpUndefinedValue);
        OvoAssignRef(mpFocusButton[i], static_cast<OvoCIH*>(nullptr));
        OvoAssignRef(mpOnPressButton[i], static_cast<OvoValue*>(nullptr));
    }
    OvoAssignRef(mpInputMask, static_cast<OvoValue*>(nullptr));
}

void OvoAnimationTarget::ForgetFocusOf(const OvoCIH* clip) {
    for (int i = 0; i < kPointers; ++i) {
        if (mpFocusButton[i] == clip) OvoAssignRef(mpFocusButton[i], static_cast<OvoCIH*>(nullptr));
        if (mpOnPressButton[i] == clip) OvoAssignRef<OvoValue>(mpOnPressButton[i], gpUndefinedValue);
    }
}

void OvoAnimationTarget::ForgetInputsOf(const OvoCIH* clip) {
    if (!clip) return;
    OvoCIH* c = const_cast<OvoCIH*>(clip);
    mButtonSet.remove(c);
    mInputSet.remove(c);
    for (int i = 0; i < kPointers; ++i) {
        if (mpOnPress[i] == clip) OvoAssignRef<OvoValue>(mpOnPress[i], gpUndefinedValue);
        if (mpOnRollOver[i] == clip) OvoAssignRef<OvoValue>(mpOnRollOver[i], gpUndefinedValue);
    }
    mListenerSet.remove(c);
    mMouseListenerSet.remove(c);
    if (mpInputMask == clip) OvoAssignRef(mpInputMask, static_cast<OvoValue*>(nullptr));
}

void OvoAnimationTarget::RegisterReferences() {
    for (int i = 0; i < mnRemList; ++i)
        if (mapRemList[i]) OvoValue::RegisterReference(nullptr, &mapRemList[i], "OvoAnimationPoolData::apRemList[i]", kOvoSlot_CIH);
    RegisterHeldReferences();
}

// The delayed-release slots keep their clips: the walks that rewrite references run while the
// list is being cleaned and rely on it to let the clips go. The queue, the timers and the
// new-instance list let go of a removed clip like any other holder.
void OvoAnimationTarget::RemoveCIHReferences() {
    for (int i = 0; i < mnRemList; ++i)
        if (mapRemList[i])
            OvoValue::RegisterReference(nullptr, &mapRemList[i], "OvoAnimationPoolData::apRemList[i]", kOvoSlot_Traverse);
    RegisterHeldReferences();
}

void OvoAnimationTarget::RegisterHeldReferences() {
    mActionQueue.RegisterReferences();
    RegisterSet(mInputSet, "mInputSet[i]", kOvoSlot_CIH);
    RegisterSet(mButtonSet, "mButtonSet[i]", kOvoSlot_CIH);
    RegisterSet(mListenerSet, "mListenerSet[i]", kOvoSlot_Value);
    RegisterSet(mMouseListenerSet, "mMouseListenerSet[i]", kOvoSlot_Value);
    if (mpInputMask) OvoValue::RegisterReference(nullptr, &mpInputMask, "mpInputMask", kOvoSlot_Value);
    for (int i = 0; i < kPointers; ++i) {
        for (OvoValue** slot : {&mpOnPress[i], &mpOnRollOver[i], &mpTopMostSprite[i], &mpDragMC[i], &mpOnPressButton[i]})
            if (*slot) OvoValue::RegisterReference(nullptr, slot, "OvoAnimationTarget pointer state", kOvoSlot_Value);
        if (mpFocusButton[i])
            OvoValue::RegisterReference(nullptr, reinterpret_cast<OvoValue**>(&mpFocusButton[i]), "mpFocusButton[i]", kOvoSlot_CIH);
    }
    for (int i = 0; i < snNewInsts; ++i)
        if (sapNewInsts[i])
            OvoValue::RegisterReference(nullptr, reinterpret_cast<OvoValue**>(&sapNewInsts[i]), "sapNewInsts[i]", kOvoSlot_CIH);
    for (int i = 0; i < miMaxIntervalTimers; ++i) {
        OvoIntervalTimer& t = maIntervalTimers[i];
        if (!t.bValid) continue;
        OvoValue::RegisterReference(nullptr, &t.pCBFunction, "OvoIntervalTimer::pCBFunction", kOvoSlot_Value);
        OvoValue::RegisterReference(nullptr, &t.pContext, "OvoIntervalTimer::pContext", kOvoSlot_Value);
        for (int32_t p = 0; p < t.nParams; ++p)
            OvoValue::RegisterReference(nullptr, &t.pParams[p], "OvoIntervalTimer::pParams", kOvoSlot_Value);
    }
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
    mpPool = new OvoAnimationTarget(parms.iMaxNewMovieClipsPerFrame, parms.iMaxQueuedInputs, parms.iActionPoolSize,
                                    parms.iMaxIntervalFunctions, parms.iInputSetSize, parms.iButtonSetSize,
                                    parms.iListenerSetSize);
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
