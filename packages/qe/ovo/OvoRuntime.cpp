#include "ovo/OvoRuntime.h"
#include "ovo/OvoInterpreter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoInput.h"
#include "ovo/OvoLinker.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoRenderList.h"
#include "ovo/OvoRenderTraversal.h"
#include "ovo/OvoSafeQueue.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoRenderItem.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextField.h"
#include "ovo/OvoValue.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"

uint32_t gnCurTick = 0;
int32_t gbCommonInitialized = 0;
int32_t gbUpdateInitialized = 0;
int32_t gbRenderInitialized = 0;
int32_t gbSavedInputsEnabled = 0;
SavedInputPlayback gSIPlayback;
uint8_t gbBackgroundColorSet = 0;
uint8_t bDefaultMouseWheel = 0;
uint8_t bPrintZombieReferences = 0;

namespace {

OvoSafeQueueFixed sFreeCustomCtrlQueue;
constexpr int kFreeCustomControls = 512;
constexpr int kFileCopies = 96;
constexpr uint32_t kClipStackEntries = kOvoMaxClipNesting;
constexpr int kLevelCount = 32;  // grows when more files are listed

struct RuntimeLock {
    RuntimeLock() { gOvoSimThreadMutex.Lock(); }
    ~RuntimeLock() { gOvoSimThreadMutex.Unlock(); }
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;
};

// References to every listed file, held while scripts run or the tree is walked, so that no
// file goes under them. The storage is kept from one update to the next (a steady frame takes
// nothing from the pools); a nested hold gets storage of its own.
OvoSharedPtr<OvoFile>* sHeldStorage = nullptr;
int sHeldCapacity = 0;
bool sHeldInUse = false;

void ReleaseHeldStorage() {
    if (sHeldStorage) OvoReleaseFileVector(sHeldStorage, sHeldCapacity);
    sHeldStorage = nullptr;
    sHeldCapacity = 0;
}

class HeldFiles {
public:
    explicit HeldFiles(OvoTarget* target) {
        if (!target || !target->GetLoader() || !gpNonGCPoolManager) return;
        if (!sHeldInUse) {
            mShared = sHeldInUse = true;
            mFiles = sHeldStorage;
            mCapacity = sHeldCapacity;
        }
        if (!mFiles) {
            mFiles = static_cast<OvoSharedPtr<OvoFile>*>(
                gpNonGCPoolManager->Allocate(uint32_t(sizeof(OvoSharedPtr<OvoFile>) * kFileCopies)));
            if (!mFiles) return;
            mCapacity = kFileCopies;
            for (int i = 0; i < mCapacity; ++i) new (&mFiles[i]) OvoSharedPtr<OvoFile>();
        }
        target->GetLoader()->GetFileVector(mFiles, mCount, mCapacity);
    }
    ~HeldFiles() {
        if (!mShared) {
            if (mFiles) OvoReleaseFileVector(mFiles, mCapacity);
            return;
        }
        for (int i = 0; i < mCount; ++i) mFiles[i] = OvoSharedPtr<OvoFile>();
        sHeldStorage = mFiles;
        sHeldCapacity = mCapacity;
        sHeldInUse = false;
    }
    HeldFiles(const HeldFiles&) = delete;
    HeldFiles& operator=(const HeldFiles&) = delete;

private:
    OvoSharedPtr<OvoFile>* mFiles = nullptr;
    int mCount = 0;
    int mCapacity = 0;
    bool mShared = false;
};

OvoAnimationTarget* SimPool() {
    OvoTarget* t = GetTargetSim();
    return t ? t->mpPool : nullptr;
}

OvoCharacterAnimationInst* RootMovie() {
    OvoCIH* root = OvoFindLevel(0);
    return root ? OvoAnimationInstOf(root->mpCharacterInst) : nullptr;
}

bool CommonInitialize() {
    if (gbCommonInitialized) return true;
    gbCommonInitialized = 1;
    bool ok = StringPool::Initialize(gOvoInitParms.iStringPoolSize);
    ok = OvoReleaseVectorInitialize(gOvoInitParms.iDeferedVectorSize) && ok;
    return ok;
}

void CommonShutdown() {
    gbRenderInitialized = 0;
    delete gpDefaultTarget;
    gpDefaultTarget = gpCurrentTargetSim = gpCurrentTargetRender = nullptr;
    OvoRenderList::Shutdown();
    OvoMath::ClipStackShutdown();
    ReleaseHeldStorage();
    OvoValueShutdownRemaining();
    gstrTempString = QeStringC();
    StringPool::Teardown();
    OvoReleaseVectorShutdown();
    OvoInteger::ClearPool();
    OvoFloat::ClearPool();
    StringPool::ClearTemporaryPool();
    gbCommonInitialized = 0;
}

void DestroyCustomControl(void* item) {
    if (gOvoFuncs.pfnDestroyCustomControlZid) gOvoFuncs.pfnDestroyCustomControlZid(uint32_t(uintptr_t(item)));
}

// Custom controls first (only when the host can destroy them), then the textures.
void FreeDeferred() {
    if (gOvoFuncs.pfnDestroyCustomControlZid) sFreeCustomCtrlQueue.DequeueAndFreeAll(DestroyCustomControl);
    OvoFreeOutstandingTextures();
}

// Every level clip whose bit is set and that shows an instance advances one frame.
void TickLevels(uint32_t levels) {
    for (int level = 0; level < 32; ++level) {
        if (!(levels & (1u << level))) continue;
        if (OvoCIH* clip = OvoFindLevel(level); clip && clip->mpCharacterInst) clip->tick();
    }
}

// Whole frames out of the elapsed time; true when at least one ran.
bool FrameStep(unsigned elapsedMs, uint32_t levels) {
    OvoCharacterAnimationInst* root = RootMovie();
    if (!root) return false;
    OvoTarget* target = GetTargetSim();
    OvoAnimationTarget* pool = target ? target->mpPool : nullptr;
    uint32_t accumulated = elapsedMs + root->mnLeftoverTime;
    const uint32_t frame = root->GetMillisecondsPerFrame();
    if (frame == 0) return false;  // refused at load; never loop on it
    bool ran = false;
    while (accumulated >= frame) {
        ++gnCurrUpdateTick;  // items made in this frame carry its number
        if (pool) pool->TickIntervalTimers(frame);
        TickLevels(levels);
        if (pool) {
            pool->RunActions();
            pool->ProcessInputs();
        }
        if (target && target->GetLinker()) target->GetLinker()->Update();
        gnCurTick += frame;
        accumulated -= frame;
        ran = true;
        if (!RootMovie()) return true;  // the movie was unloaded
        if (gbSavedInputsEnabled) break;
    }
    if ((root = RootMovie())) root->mnLeftoverTime = accumulated;
    // The list is rebuilt after the update; a playback runs many steps in one update and
    // routes with it meanwhile.
    if (pool && !gSIPlayback.pSavedInputs) pool->ClearBIL();
    return ran;
}

// Playback of a recorded input stream. Each record is checked against the stream's length
// before it is read; a truncated record or one of no known kind ends the playback with a report
// (such a record could never be consumed, so the playback would never end).
void EndPlayback(bool fault) {
    gSIPlayback.pSavedInputs = nullptr;
    gSIPlayback.pCurSavedInput = nullptr;
    gbSavedInputsEnabled = 0;
    if (gOvoFuncs.pfnPlaySavedInputsDone) gOvoFuncs.pfnPlaySavedInputsDone(1, fault ? 1 : 0);
}

bool PlaybackFault(uint32_t at, const char* what) {
    if (gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("Ovo: saved inputs end at byte %u: %s\n", unsigned(at), what);
    EndPlayback(true);
    return false;
}

bool CheckpointFileLoaded(const char* name) {
    OvoTarget* target = GetTargetSim();
    OvoLoader* loader = target ? target->GetLoader() : nullptr;
    if (!loader) return false;
    const OvoSharedPtr<OvoFile> file = loader->findFile(QeStringC(name));
    return file && (file->GetState() == OvoFile::Resolved || file->GetState() == OvoFile::Zombie);
}

// Applies every record due by the playback clock; false when the playback ended on a fault.
bool ApplyDueRecords() {
    using namespace OvoSavedInput;
    SavedInputPlayback& p = gSIPlayback;
    OvoAnimationTarget* pool = SimPool();
    while (p.pSavedInputs) {
        const uint32_t at = uint32_t(p.pCurSavedInput - p.pSavedInputs);
        if (at >= p.nInputFileSize) return true;
        const uint32_t left = p.nInputFileSize - at;
        const uint8_t* r = p.pCurSavedInput;
        if (left < 8) return PlaybackFault(at, "a truncated record");
        if (GetBE32(r) > p.nCurTick) return true;
        const uint8_t kind = r[4];
        uint32_t size = 8;
        if ((kind & 3) <= 1) {
            const uint32_t word = uint32_t(r[4]) | uint32_t(r[5]) << 8 | uint32_t(r[6]) << 16 | uint32_t(r[7]) << 24;
            const uint32_t type = OvoWordType(word);
            if (OvoIsButtonWord(word) && (type == kOvoInputType_LeftAnalogStick || type == kOvoInputType_RightAnalogStick)) {
                size += kStickInfoBytes;
                if (left < size) return PlaybackFault(at, "a truncated stick record");
                if (pool) pool->AddAnalogInput(GetStickInfo(r + 8));
            } else if (pool) {
                pool->AddInput(word);
            }
        } else if ((kind & 3) == kCheckpointKind) {
            const void* nul = std::memchr(r + 5, 0, left - 5);
            if (!nul) return PlaybackFault(at, "a checkpoint name without its end");
            const uint32_t length = uint32_t(static_cast<const uint8_t*>(nul) - (r + 5));
            size = (5 + length + 1 + 3) & ~3u;
            if (left < size) size = left;  // the stream may end without the last padding
            const char* name = reinterpret_cast<const char*>(r + 5);
            if (gpSavedInputCheckpoints) gpSavedInputCheckpoints->Checkpoint(name, CheckpointFileLoaded(name));
        } else if ((kind & 15) == kScreenGrabKind) {
            if (!gbSavedInputsEnabled && gOvoFuncs.pfnDebugSetScreenGrabPending) {
                char text[16];
                std::snprintf(text, sizeof(text), "%06u", unsigned(p.nCurTick));
                gOvoFuncs.pfnDebugSetScreenGrabPending(text);
            }
        } else if ((kind & 15) == kHostDataKind) {
            const uint32_t n = uint32_t(r[6]) << 8 | r[7];
            size += n;
            if (left < size) return PlaybackFault(at, "truncated host data");
            if (gOvoFuncs.pfnCustomSavedInputHandler) gOvoFuncs.pfnCustomSavedInputHandler(r + 8, int(n));
        } else if ((kind & 15) == kTriggerKind) {
            size += kStickInfoBytes;
            if (left < size) return PlaybackFault(at, "a truncated trigger record");
            if (pool) pool->AddAnalogInput(GetStickInfo(r + 8));
        } else {
            return PlaybackFault(at, "a record of unknown kind");
        }
        p.pCurSavedInput += size;
    }
    return false;
}

// The next record's tick, or the clock itself when none is left.
uint32_t NextRecordTick() {
    const SavedInputPlayback& p = gSIPlayback;
    const uint32_t at = uint32_t(p.pCurSavedInput - p.pSavedInputs);
    if (at + 4 > p.nInputFileSize) return p.nCurTick;
    return OvoSavedInput::GetBE32(p.pCurSavedInput);
}


// Replaces the frame step while a stream plays: one millisecond at a time, each one's due
// records before its frame.
void PlaybackStep(unsigned elapsedMs, uint32_t levels) {
    SavedInputPlayback& p = gSIPlayback;
    if (!p.pCurSavedInput) p.pCurSavedInput = p.pSavedInputs;
    const uint32_t end = p.nCurTick + elapsedMs;
    while (p.pSavedInputs && p.nCurTick != end) {
        const bool go = !gpSavedInputCheckpoints || gpSavedInputCheckpoints->CanContinueSavedInputs();
        if (go) {
            if (!ApplyDueRecords()) return;
        } else if (NextRecordTick() - p.nCurTick > 1) {
            if (OvoAnimationTarget* pool = SimPool()) pool->TickIntervalTimers(16);
        }
        if (uint32_t(p.pCurSavedInput - p.pSavedInputs) >= p.nInputFileSize) {
            EndPlayback(false);
            return;
        }
        if (go && RootMovie()) {
            if (FrameStep(1, levels) && gbSavedInputsEnabled) OvoSavedInput::RecordScreenGrab(gnCurTick);
            ++p.nCurTick;
        } else {
            OvoTarget* target = GetTargetSim();
            if (target && target->GetLinker()) target->GetLinker()->Update();
            return;
        }
    }
}

void InternalUpdate(unsigned elapsedMs, uint32_t levels) {
    HeldFiles held(GetTargetSim());
    if (gSIPlayback.pSavedInputs) {
        PlaybackStep(elapsedMs, levels);
    } else if (RootMovie()) {
        if (FrameStep(elapsedMs, levels) && gbSavedInputsEnabled) OvoSavedInput::RecordScreenGrab(gnCurTick);
    } else {
        OvoTarget* target = GetTargetSim();
        if (target && target->GetLinker()) target->GetLinker()->Update();
        ++gnCurTick;
        if (OvoAnimationTarget* pool = SimPool()) pool->mnQueuedInputs = 0;
    }
    if (RootMovie()) OvoProcessRenderTree();
    OvoReleaseDeferredValues();
    if (gbGarbageCollectThisFrame) {
        OvoGC::CleanUnreachable();
        gbGarbageCollectThisFrame = false;
    }
}

void InternalRender(uint32_t levels) {
    OvoTarget* target = GetTargetRender();
    if (!target || !target->mpPool) return;
    HeldFiles held(target);
    OvoRenderTraverseLevels(levels);
}

bool InputAccepted() { return gbUpdateInitialized && !gSIPlayback.pSavedInputs; }

}  // namespace

bool OvoUpdateInitialize(const OvoInitParmsT* parms, bool makeTarget) {
    RuntimeLock lock;
    gOvoInitParms = parms ? *parms : OvoInitParmsT();
    gstrTempString = QeStringC();
    bDefaultMouseWheel = 0;
    bPrintZombieReferences = gOvoInitParms.bPrintZombieDump;
    if (!gOvoFuncs.pfnMemFreeSize) gOvoFuncs.pfnMemFreeSize = OvoMemFreeIgnoringSize;
    bool ok = CommonInitialize();
    if (gOvoInitParms.iZombieVectorSize > 0 && !gpZombieVector) {
        gpZombieVector = OvoValueVector::Create(gOvoInitParms.iZombieVectorSize, false);
        ok = gpZombieVector && ok;
    }
    ok = OvoValueInitialize() && ok;
    ok = gOvoActionInterpreter.initialize(gOvoInitParms) && ok;
    if (!gpSavedInputCheckpoints) gpSavedInputCheckpoints = new OvoSavedInputCheckpoints;
    ok = gpSavedInputCheckpoints && ok;
    if (makeTarget && !gpDefaultTarget) {
        gpDefaultTarget = new OvoTarget(gOvoInitParms);
        ok = gpDefaultTarget && gpDefaultTarget->mpPool && gpDefaultTarget->mpLinker && ok;
    }
    gpCurrentTargetSim = gpCurrentTargetRender = makeTarget ? gpDefaultTarget : nullptr;
    gbUpdateInitialized = 1;
    return ok;
}

bool OvoRenderInitialize() {
    RuntimeLock lock;
    bool ok = CommonInitialize();
    gbRenderInitialized = 1;
    ok = sFreeCustomCtrlQueue.Initialize(kFreeCustomControls, &gOvoFreeCustCtrlMutex) && ok;
    OvoRenderList::Initialize();
    ok = OvoRenderList::GetSet() && ok;
    if (!OvoMath::m_pStackBase) ok = OvoMath::ClipStackInit(kClipStackEntries) && ok;
    return ok;
}

void OvoUpdateShutdown(int flags) {
    RuntimeLock lock;
    OvoRenderList::Stop();
    gbUpdateInitialized = 0;
    if (gpDefaultTarget) {
        gpCurrentTargetSim = gpCurrentTargetRender = gpDefaultTarget;
        // The levels' instances go while their images are still there: the loader's end releases
        // every image, and an instance going later would read and write released memory.
        for (int level = 0; level < kLevelCount; ++level)
            if (OvoCIH* clip = OvoFindLevel(level); clip && clip->mpCharacterInst) clip->SetCharacterInst(nullptr);
        // Linker entries and level instances let their clips and files go while values live.
        gpDefaultTarget->Shutdown();
        gpCurrentTargetSim = gpCurrentTargetRender = gpDefaultTarget;
    }
    gOvoActionInterpreter.shutdown();
    OvoValueShutdown(flags);
    OvoUpdateZombieVector(true);
    delete gpSavedInputCheckpoints;
    gpSavedInputCheckpoints = nullptr;
    OvoGC::CleanAll();
    OvoReleaseDeferredValues();
    OvoValueVector::Destroy(gpZombieVector);
    gpZombieVector = nullptr;
    gSIPlayback = SavedInputPlayback();
    if (!gbRenderInitialized) CommonShutdown();
}

void OvoRenderShutdown() {
    RuntimeLock lock;
    OvoRenderList::Stop();
    gbRenderInitialized = 0;
    if (!gbUpdateInitialized && gbCommonInitialized) CommonShutdown();
    FreeDeferred();
    OvoReleaseTextureQueue();
    sFreeCustomCtrlQueue.Uninitialize();
}

void OvoLoadAnimation(const char* name, const char* target) {
    RuntimeLock lock;
    gbBackgroundColorSet = 0;
    OvoTarget* sim = GetTargetSim();
    if (!sim || !sim->GetLinker()) return;
    char movie[256];
    if (!OvoMovieNameOfRequest(name, movie, sizeof(movie))) {
        if (gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("Ovo: movie name too long: \"%s\"\n", name);
        return;
    }
    sim->GetLinker()->Load(QeStringC(movie), QeStringC(target ? target : ""));
}

int OvoUpdate(unsigned elapsedMs, uint32_t levels) {
    if (!gOvoSimThreadMutex.TryLock()) return 0;
    InternalUpdate(elapsedMs, levels);
    if (OvoRenderList::Open()) {
        InternalRender(levels);
        OvoRenderList::Close();
    }
    gOvoSimThreadMutex.Unlock();
    return 1;
}

void OvoRender(uint32_t, uint32_t levels) {
    OvoRenderList::StartRender();
    OvoRenderList::Render(levels);
    FreeDeferred();
    OvoRenderList::EndRender();
}

void OvoAddToInputQueue(uint32_t type, uint32_t state, uint32_t controller) {
    if (!InputAccepted()) return;
    RuntimeLock lock;
    if (OvoAnimationTarget* pool = SimPool()) pool->AddInput(type, state, controller);
}

void OvoSetDPDPosition(int x, int y, uint8_t controller) {
    if (!InputAccepted()) return;
    RuntimeLock lock;
    if (OvoAnimationTarget* pool = SimPool()) pool->AddInput(int32_t(x), int32_t(y), controller);
}

void OvoFlushInputQueue() {
    if (gSIPlayback.pSavedInputs) return;
    if (OvoAnimationTarget* pool = SimPool()) pool->mnQueuedInputs = 0;
}

void OvoGetDPDEventControllerId(const char* clipName, OvoDPDEvent event, uint32_t& out) {
    if (!clipName || !OvoInterp::gpfnGetVariable) return;
    OvoValue* v = OvoInterp::gpfnGetVariable(_OvoGetAnimationAtLevel(0), QeStringC(clipName));
    if (!v || !v->isCIH(false)) return;
    const OvoCIH* clip = v->c_cih();
    switch (event) {
    case OvoDPDEvent_RollOver: out = clip->mRollOverController; break;
    case OvoDPDEvent_RollOut: out = clip->mRollOutController; break;
    case OvoDPDEvent_Press: out = clip->mPressController; break;
    case OvoDPDEvent_Release: out = clip->mReleaseController; break;
    }
}

namespace {

// A member of the value by name: the interpreter's lookup when it is there, else its members.
OvoValue* Lookup(OvoValue* scope, const char* name) {
    if (!scope || !name) return nullptr;
    const QeStringC key(name);
    if (OvoInterp::gpfnGetVariable) return OvoInterp::gpfnGetVariable(scope, key);
    if (OvoValue* v = scope->objectMemberLookup(scope, &key)) return v;
    OvoNativeHash* hash = scope->GetNativeHashVirtual();
    return hash ? hash->Lookup(key) : nullptr;
}

bool CallFunction(const char* function, char* result, unsigned resultSize, const char* object, int count,
                  OvoValue* const* args) {
    OvoCIH* level0 = _OvoGetAnimationAtLevel(0);
    OvoValue* self = object ? Lookup(level0, object) : nullptr;
    OvoValue* fn = Lookup(self ? self : level0, function);
    if (!fn || (!fn->isNativeFunction() && !fn->isScriptFunction())) return false;
    OvoValue* target = self ? self : level0;
    OvoValue* answer = nullptr;
    if (fn->isNativeFunction()) {
        answer = OvoInterp::CallNative(static_cast<OvoNativeFunction*>(fn), target, count, args);
        if (answer) answer->AddRef();
    } else {
        if (!OvoInterp::gpfnCallFunction) return false;
        const int base = OvoInterp::Depth();
        for (int i = count - 1; i >= 0; --i)
            if (!OvoInterp::Push(args[i])) {
                while (OvoInterp::Depth() > base)
                    if (OvoValue* v = OvoInterp::Pop()) v->Release();
                return false;
            }
        OvoInterp::gpfnCallFunction(fn, target, count);
        answer = OvoInterp::Depth() > base ? OvoInterp::Pop() : nullptr;
        while (OvoInterp::Depth() > base)
            if (OvoValue* v = OvoInterp::Pop()) v->Release();
    }
    if (result && resultSize > 0) {
        result[0] = 0;
        if (answer) answer->toString(result, resultSize);
    }
    if (answer) answer->Release();
    return true;
}

}  // namespace

bool OvoCallFunctionV(const char* function, char* result, unsigned resultSize, const char* object, int count,
                      va_list args) {
    RuntimeLock lock;
    if (count < 0 || count > kOvoMaxCallArguments || !function) return false;
    OvoValue* values[kOvoMaxCallArguments] = {};
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const char* text = va_arg(args, const char*);
        values[i] = OvoValueFactory::CreateString(text ? text : "");
        if (!values[i]) ok = false;
        else values[i]->AddRef();
    }
    if (ok) ok = CallFunction(function, result, resultSize, object, count, values);
    for (int i = 0; i < count; ++i)
        if (values[i]) values[i]->Release();
    return ok;
}

bool OvoCallFunction(const char* function, char* result, unsigned resultSize, const char* object, int count, ...) {
    va_list args;
    va_start(args, count);
    const bool ok = OvoCallFunctionV(function, result, resultSize, object, count, args);
    va_end(args);
    return ok;
}

void OvoDeallocateAllStrings() {
    // Every level's fields: the levels are the display lists the runtime draws.
    for (int level = 0; level < 32; ++level)
        if (OvoCIH* root = OvoFindLevel(level)) OvoTextFreeHostStrings(root);
}

float Ovo_atoff(const char* text) { return text ? float(std::atof(text)) : 0.0f; }

OvoSafeQueueFixed* OvoFreeCustomControlQueue() { return &sFreeCustomCtrlQueue; }
