#include "ovo/OvoLinker.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoCharacterInst.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoTarget.h"
#include "ovo/ZADUD_PoolManager.h"

OvoSavedInputCheckpoints* gpSavedInputCheckpoints = nullptr;

namespace {

void* PoolAllocate(size_t size) { return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr; }
void PoolFree(void* memory, size_t size) {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

bool PlaybackRunning() { return gSIPlayback.pSavedInputs != nullptr; }

}  // namespace

// --- entries ----------------------------------------------------------------------------------

OvoLinkerThingy::OvoLinkerThingy(const OvoSharedPtr<OvoFile>& file, OvoCIH* target) : mFile(file), pTarget(target) {
    if (pTarget) pTarget->AddRef();
}

OvoLinkerThingy::~OvoLinkerThingy() {
    OvoCIH* t = pTarget;
    pTarget = nullptr;
    if (t) t->Release();
}

void* OvoLinkerThingy::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoLinkerThingy::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }
void OvoSharedPtrDelete(OvoLinkerThingy* p) { delete p; }

// --- checkpoints ------------------------------------------------------------------------------

OvoSavedInputCheckpoints::~OvoSavedInputCheckpoints() { AllLinked(); }
void* OvoSavedInputCheckpoints::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoSavedInputCheckpoints::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }

OvoSavedInputCheckpoints::Entry* OvoSavedInputCheckpoints::Find(const char* name) const {
    for (int i = 0; i < mnPending; ++i)
        if (FileNameCompare(mPending[i].mName.c_str(), name)) return &mPending[i];
    return nullptr;
}

bool OvoSavedInputCheckpoints::Add(const char* name, int state) {
    if (mnPending == mnCapacity) {
        const int grown = mnCapacity ? mnCapacity * 2 : 8;
        auto* bigger = static_cast<Entry*>(PoolAllocate(sizeof(Entry) * size_t(grown)));
        if (!bigger) return false;
        for (int i = 0; i < mnPending; ++i) {
            new (&bigger[i]) Entry(mPending[i]);
            mPending[i].~Entry();
        }
        PoolFree(mPending, sizeof(Entry) * size_t(mnCapacity));
        mPending = bigger;
        mnCapacity = grown;
    }
    new (&mPending[mnPending]) Entry();
    mPending[mnPending].mName = QeStringC(name);
    mPending[mnPending].state = state;
    ++mnPending;
    return true;
}

void OvoSavedInputCheckpoints::FileLoaded(const char* name) {
    if (Entry* e = Find(name)) {
        if (e->state == 1) e->state = 3;
        return;
    }
    Add(name, 2);
}

void OvoSavedInputCheckpoints::Checkpoint(const char* name, bool loaded) {
    if (Entry* e = Find(name)) {
        if (e->state == 2) e->state = 3;
        return;
    }
    Add(name, loaded ? 3 : 1);
}

// Met and linked (3), or linked and not yet asked for (2): playback may go on.
bool OvoSavedInputCheckpoints::CanContinueSavedInputs() const {
    for (int i = 0; i < mnPending; ++i)
        if (mPending[i].state != 2 && mPending[i].state != 3) return false;
    return true;
}

void OvoSavedInputCheckpoints::AllLinked() {
    for (int i = 0; i < mnPending; ++i) mPending[i].~Entry();
    PoolFree(mPending, sizeof(Entry) * size_t(mnCapacity));
    mPending = nullptr;
    mnPending = mnCapacity = 0;
}

int OvoSavedInputCheckpoints::StateOf(const char* name) const {
    const Entry* e = Find(name);
    return e ? e->state : 0;
}

int OvoWriteLinkedRecord(uint8_t* out, int size, uint32_t tick, const char* movie) {
    const size_t length = movie ? std::strlen(movie) : 0;
    const size_t bytes = (length + 6 + 3) & ~size_t(3);
    if (!out || size < 0 || bytes > size_t(size)) return 0;
    std::memset(out, 0, bytes);
    std::memcpy(out, &tick, 4);  // machine order, like the input records
    out[4] = 6;
    if (length) std::memcpy(out + 5, movie, length);
    return int(bytes);
}

// --- target paths -----------------------------------------------------------------------------

OvoCIH* OvoFindTargetClip(const QeStringC& path) {
    const char* p = path.c_str();
    if (p && std::strncmp(p, "_level", 6) == 0 && p[6] >= '0' && p[6] <= '9') {
        char* end = nullptr;
        const long level = std::strtol(p + 6, &end, 10);
        if (*end == 0) return level >= 0 && level < 25 ? _OvoGetAnimationAtLevel(int(level)) : nullptr;
        // "_level0.menu" and the like name a clip inside a level: the variable lookup finds it.
    }
    if (!OvoInterp::gpfnGetVariable) return nullptr;
    OvoValue* v = OvoInterp::gpfnGetVariable(_OvoGetAnimationAtLevel(0), path);
    return v && v->isCIH(true) ? v->c_cih() : nullptr;
}

// --- the linker -------------------------------------------------------------------------------

OvoLinker::OvoLinker(OvoLoader* loader, OvoAnimationTarget* pool) : mpLoader(loader), mpPool(pool) {
    if (!mpLoader) return;
    mpLoader->mpNotifyContext = this;
    mpLoader->mpfnNotify = [](void* context, OvoFile* file) {
        if (PlaybackRunning() && gpSavedInputCheckpoints) gpSavedInputCheckpoints->FileLoaded(file->mName.c_str());
        static_cast<OvoLinker*>(context)->Notify(file);
    };
    mpLoader->mpfnIsImportedByEntry = [](void* context, OvoFile* file) {
        return static_cast<OvoLinker*>(context)->isFileImported(file);
    };
}

OvoLinker::~OvoLinker() {
    while (mThingys) Remove(mThingys);
    OvoReleaseFileVector(mLoadedFilesWaitingForLink, mnWaitingCapacity);
    mnWaiting = 0;
    if (mpLoader && mpLoader->mpNotifyContext == this) {
        mpLoader->mpfnNotify = nullptr;
        mpLoader->mpfnIsImportedByEntry = nullptr;
        mpLoader->mpNotifyContext = nullptr;
    }
}

void* OvoLinker::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoLinker::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }

void OvoLinker::Push(const OvoSharedPtr<OvoFile>& file, OvoCIH* target) {
    auto* t = new OvoLinkerThingy(file, target);
    if (!t) return;  // out of pool: nothing is linked
    OvoSharedPtrIncRef(t);
    t->mpNextThingy = mThingys;
    mThingys = t;
}

void OvoLinker::Remove(OvoLinkerThingy* thingy) {
    for (OvoLinkerThingy** p = &mThingys; *p; p = &(*p)->mpNextThingy) {
        if (*p != thingy) continue;
        *p = thingy->mpNextThingy;
        thingy->mpNextThingy = nullptr;
        OvoSharedPtr<OvoLinkerThingy>::Dispose(thingy);
        return;
    }
}

OvoLinkerThingy* OvoLinker::findThingy(const OvoCIH* clip) const {
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy)
        if (t->pTarget == clip) return t;
    return nullptr;
}

void OvoLinker::CancelLoad(OvoCIH* clip) {
    if (OvoLinkerThingy* t = findThingy(clip)) Remove(t);
}

bool OvoLinker::isFileImported(const OvoFile* file) const {
    if (!file) return false;
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy)
        if (t->mFile && t->mFile->isFileImported(*file)) return true;
    return false;
}

bool OvoLinker::IsListed(const OvoLinkerThingy* thingy) const {
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy)
        if (t == thingy) return true;
    return false;
}

int OvoLinker::ThingyCount() const {
    int n = 0;
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy) ++n;
    return n;
}

void OvoLinker::RegisterReferences(bool traverseOnly) {
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy) {
        if (!t->pTarget) continue;
        OvoValue::RegisterReference(nullptr, reinterpret_cast<OvoValue**>(&t->pTarget), "OvoLinkerThingy::pTarget",
                                    traverseOnly ? kOvoSlot_Traverse : kOvoSlot_CIH);
    }
}

void OvoLinker::Notify(OvoFile* file) {
    for (int i = 0; i < mnWaiting; ++i)
        if (mLoadedFilesWaitingForLink[i].get() == file) return;
    if (mnWaiting == mnWaitingCapacity && !OvoGrowFileVector(mLoadedFilesWaitingForLink, mnWaiting, mnWaitingCapacity, 2))
        return;
    mLoadedFilesWaitingForLink[mnWaiting++] = OvoSharedPtr<OvoFile>(file);
}

void OvoLinker::Load(const QeStringC& movie, const QeStringC& targetPath) {
    OvoCIH* target = OvoFindTargetClip(targetPath);
    if (!target || !mpLoader) return;
    OvoSharedPtr<OvoFile> file;
    if (!(movie.GetLength() == 0)) {
        file = mpLoader->IsLoaded(movie);
        if (file) {
            Notify(file.get());
        } else {
            file = mpLoader->Load(movie);
            if (file && file->GetState() == OvoFile::Unloaded) {
                file->setState(file->GetPrevState());
                if (file->GetState() == OvoFile::Resolved) Notify(file.get());
            }
        }
    }
    target->setIsDefined(true);
    target->SetCIHState(3);
    CancelLoad(target);
    if (file) {
        Push(file, target);
        return;
    }
    if (!(movie.GetLength() == 0) || target->mpParent == nullptr) return;  // a level is left alone
    auto* placeholder = new OvoFile(movie);
    if (!placeholder) return;
    OvoSharedPtr<OvoFile> held(placeholder);
    placeholder->mState = placeholder->mPrevState = OvoFile::Unloaded;
    Push(held, target);
}

bool OvoLinker::UnloadPass() {
    for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy) {
        OvoCIH* target = t->pTarget;
        if (!target || !t->mFile || t->mFile->GetState() != OvoFile::Unloaded) continue;
        target->SetCIHState(0);
        const int32_t depth = target->GetDepth();
        target->ClearCIH();
        if (target->GetCIHState() == 1) {
            if (OvoCIH* zombie = ConvertToZombie(target)) zombie->SetDepth(depth);
        } else {
            target->SetCharacterInst(OvoCreateCharacterInst(nullptr));
            target->SetDepth(depth);
            Remove(t);
        }
        return true;
    }
    return false;
}

bool OvoLinker::Attach(OvoLinkerThingy& entry) {
    OvoFile* file = entry.mFile.get();
    OvoCIH* target = entry.pTarget;
    auto* inst = new OvoCharacterAnimationInst(file->mCharacter, entry.mFile);
    if (!inst) return false;
    if (OvoGetSwfVersion() == 0 && file->mUserData != kOvoKeepHostData) OvoSetSwfVersion(inst->GetSwfVersion());
    if (target->mpCharacterInst && target->mpCharacterInst->HasPropertyTable()) target->ClearCIH();
    target->SetCIHState(0);
    target->SetCharacterInst(inst);
    target->setIsDefined(true);
    inst->mnFrame = -1;
    inst->mbJustLoaded = true;
    target->SetDirtyState(true, true);
    target->tick();  // entering frame 0
    entry.mAttachedToMovie = 1;
    if (gOvoFuncs.pfnLoadAnimationCompleted) gOvoFuncs.pfnLoadAnimationCompleted(file->mName.c_str(), target->mMyName.c_str());
    if (gbSavedInputsEnabled && gOvoFuncs.pfnDebugAddSavedInput) {
        uint8_t record[272];
        if (int n = OvoWriteLinkedRecord(record, int(sizeof(record)), gnCurTick, file->mName.c_str()))
            gOvoFuncs.pfnDebugAddSavedInput(reinterpret_cast<const OvoSavedInputRecord*>(record), n);
    }
    return true;
}

void OvoLinker::Update() {
    if (mpLoader) mpLoader->Update();
    if (PlaybackRunning() && gpSavedInputCheckpoints && !gpSavedInputCheckpoints->CanContinueSavedInputs()) return;
    const int n = mnWaiting;
    while (UnloadPass()) {
    }
    // Each file's entries as they stand when its turn comes, held: the host's completion call may
    // load or unload and so remove entries under the walk. Entries pushed meanwhile wait for the
    // next notify of their file.
    int size = mnWaiting;
    for (int i = 0; i < size; ++i) {
        OvoSharedPtr<OvoFile> file = mLoadedFilesWaitingForLink[i];
        const int count = ThingyCount();
        if (count == 0 || !file->mCharacter) continue;
        auto* entries = static_cast<OvoSharedPtr<OvoLinkerThingy>*>(
            PoolAllocate(sizeof(OvoSharedPtr<OvoLinkerThingy>) * size_t(count)));
        if (!entries) continue;
        int n = 0;
        for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy)
            if (t->mFile.get() == file.get() && !t->mAttachedToMovie && t->pTarget)
                new (&entries[n++]) OvoSharedPtr<OvoLinkerThingy>(t);
        bool restart = false;
        for (int k = 0; k < n && !restart; ++k) {
            OvoLinkerThingy* t = entries[k].get();
            if (t->mAttachedToMovie || !t->pTarget || !IsListed(t)) continue;
            if (!Attach(*t)) break;  // out of pool: the rest of this file waits for its next notify
            restart = mnWaiting != size;
        }
        for (int k = 0; k < n; ++k) entries[k].~OvoSharedPtr<OvoLinkerThingy>();
        PoolFree(entries, sizeof(OvoSharedPtr<OvoLinkerThingy>) * size_t(count));
        if (restart) {
            size = mnWaiting;
            i = -1;
        }
    }
    if (PlaybackRunning() && gpSavedInputCheckpoints) gpSavedInputCheckpoints->AllLinked();
    if (n > 0) {
        for (int i = 0; i < mnWaiting; ++i) mLoadedFilesWaitingForLink[i] = OvoSharedPtr<OvoFile>();
        mnWaiting = 0;
        // A request for a resolved movie made during the pass (by the host's completion call)
        // found its file already waiting; it attaches on the next update instead of never.
        for (OvoLinkerThingy* t = mThingys; t; t = t->mpNextThingy) {
            if (t->mAttachedToMovie || !t->pTarget || !t->mFile || !t->mFile->mCharacter) continue;
            const OvoFile::State state = t->mFile->GetState();
            if (state == OvoFile::Resolved || state == OvoFile::Zombie) Notify(t->mFile.get());
        }
        if (mpPool) mpPool->RunActions();
    }
}

OvoCIH* OvoLinker::ConvertToZombie(OvoCIH* clip) {
    if (!clip) return nullptr;
    if (clip->GetCIHState() != 1) {
        clip->SetCIHState(3);
        return clip;
    }
    if (OvoLinkerThingy* t = findThingy(clip)) {
        if (t->mFile && t->mFile->GetState() != OvoFile::Zombie) {
            OvoSharedPtr<OvoFile> file = t->mFile;
            Remove(t);
            file->setState(OvoFile::Zombie);
        }
    }
    void* memory = OvoValueGC::NewOfKind(OvoVFT_CharacterInstHandle, sizeof(OvoCIH));
    if (!memory) return clip;
    auto* zombie = ::new (memory) OvoCIH();
    zombie->mpParent = clip->mpParent;
    zombie->mMyName = clip->mMyName;
    zombie->setIsDefined(true);
    if (clip->mpParent) clip->mpParent->ReplaceZombieChild(clip, zombie);
    clip->AddRef();
    clip->setIsDefined(true);
    if (!clip->mpParent) {
        zombie->SetDepth(clip->GetDepth());
        OvoReplaceLevel(clip, zombie);
    }
    zombie->AddRef();
    clip->setGCRoot(1);
    ReplaceReferences(clip, zombie, nullptr, 0);
    return zombie;
}
