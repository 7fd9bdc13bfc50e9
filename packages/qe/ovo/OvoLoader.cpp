#include "ovo/OvoLoader.h"
#include "ovo/OvoRenderList.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoStatics.h"
#include "ovo/ZADUD_PoolManager.h"
#include "thread/Futex.h"
#include "ztcore/ConsoleAddress.h"

namespace {

Qe::Thread::Futex& LoaderMutex() {
    static Qe::Thread::Futex sMutex;  // MutexOvoLoader
    return sMutex;
}

struct LoaderLock {
    LoaderLock() { OvoLoaderMutexLock(); }
    ~LoaderLock() { OvoLoaderMutexUnlock(); }
    LoaderLock(const LoaderLock&) = delete;
    LoaderLock& operator=(const LoaderLock&) = delete;
};

void* PoolAllocate(size_t size) { return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr; }
void PoolFree(void* memory, size_t size) {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

void Report(const char* movie, const char* what) {
    if (gOvoFuncs.pfnDebugPrint) gOvoFuncs.pfnDebugPrint("Ovo: movie \"%s\": %s\n", movie, what);
}

// Gives a movie's data back to the host unless it is marked to keep.
void HandBack(void* userData, void* constFile) {
    if (userData == kOvoKeepHostData) return;
    if (constFile && gOvoFuncs.pfnFreeConstantTable) gOvoFuncs.pfnFreeConstantTable(constFile);
    if (userData && gOvoFuncs.pfnFreeAnimation) gOvoFuncs.pfnFreeAnimation(userData);
}

uint32_t RootOffset(const OvoFile& f) {
    return uint32_t(reinterpret_cast<uint8_t*>(f.mCharacter) - static_cast<uint8_t*>(f.mOvoData));
}

// Takes the image back to its stored form and gives it to the host; the file keeps its state.
void ReleaseData(OvoFile& f) {
    if (f.mCharacter) {
        OvoUnresolveMovie(static_cast<uint8_t*>(f.mOvoData), f.mnDataSize, RootOffset(f), f.mbLinked);
        HandBack(f.mUserData, nullptr);
    }
    for (int32_t i = 0; i < f.mnImports; ++i) f.mpImports[i].~OvoSharedPtr<OvoFile>();
    PoolFree(f.mpImports, sizeof(OvoSharedPtr<OvoFile>) * size_t(f.mnImports));
    f.mpImports = nullptr;
    f.mnImports = 0;
    f.mbLinked = false;
    f.setDataPointers(nullptr, nullptr, nullptr);
}

bool IsResolvedState(OvoFile::State s) { return s == OvoFile::Resolved || s == OvoFile::Zombie; }

}  // namespace

int32_t OvoSharedPtrIncRef(OvoSharedPtrRefCount* p) { return p->mRefCount.fetch_add(1) + 1; }
int32_t OvoSharedPtrDecRef(OvoSharedPtrRefCount* p) { return p->mRefCount.fetch_sub(1) - 1; }
void OvoLoaderMutexLock() { LoaderMutex().Lock(); }
void OvoLoaderMutexUnlock() { LoaderMutex().Unlock(); }

// The render list holds a file back while a buffer still draws something of it.
void OvoSharedPtrDelete(OvoFile* p) { OvoRenderList::Destroy(p); }

int FileNameCompare(const char* a, const char* b) {
    if (!a || !b) return 0;
    for (;; ++a, ++b) {
        auto fold = [](char c) {
            if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
            return c == '\\' ? '/' : c;
        };
        if (fold(*a) != fold(*b)) return 0;
        if (*a == 0) return 1;
    }
}

OvoFile::OvoFile(const QeStringC& name) : mName(name) {}

OvoFile::~OvoFile() {
    if (mpLoader) mpLoader->Invalidate(this);
    if (mState == WaitingForImports || mState == Resolved || mState == Zombie || mState == Unloaded) ReleaseData(*this);
}

void* OvoFile::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoFile::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }
void* OvoLoader::operator new(size_t size) noexcept { return PoolAllocate(size); }
void OvoLoader::operator delete(void* memory, size_t size) noexcept { PoolFree(memory, size); }

bool OvoFile::isFileImported(const OvoFile& other) const {
    if (!mCharacter) return false;
    const OvoImport* imports = mCharacter->aImports.get();
    for (int32_t i = 0; i < mCharacter->nImports; ++i) {
        if (std::strcmp(imports[i].szFile.get(), other.mName.c_str()) == 0) return true;
    }
    return false;
}

OvoLoader::~OvoLoader() {
    LoaderLock lock;
    while (OvoFile* f = mFiles) {
        OvoSharedPtr<OvoFile> keep(f);
        CancelPreloadedAnimation(f->mName);
        if (mFiles == f) {
            // Whoever still holds the record keeps a record without data; it is freed with its last
            // reference.
            Unlink(f);
            if (f->GetState() != OvoFile::Invalid) ReleaseData(*f);
            f->mState = OvoFile::Invalid;
        }
    }
}

OvoSharedPtr<OvoFile> OvoLoader::findFile(const QeStringC& name) const {
    LoaderLock lock;
    for (OvoFile* f = mFiles; f; f = f->mpNextFile) {
        if (FileNameCompare(f->mName.c_str(), name.c_str())) return OvoSharedPtr<OvoFile>(f);
    }
    return {};
}

OvoSharedPtr<OvoFile> OvoLoader::Load(const QeStringC& name) {
    LoaderLock lock;
    OvoSharedPtr<OvoFile> found = findFile(name);
    if (found) return found;
    auto* f = new OvoFile(name);
    if (!f) return {};
    f->mpNextFile = mFiles;
    f->mpLoader = this;
    mFiles = f;
    return OvoSharedPtr<OvoFile>(f);
}

OvoSharedPtr<OvoFile> OvoLoader::IsLoaded(const QeStringC& name) const {
    OvoSharedPtr<OvoFile> f = findFile(name);
    if (f && IsResolvedState(f->GetState())) return f;
    return {};
}

bool OvoLoader::AllImportsAvailable(const OvoFile& file) const {
    if (!file.mCharacter) return true;
    const OvoImport* imports = file.mCharacter->aImports.get();
    for (int32_t i = 0; i < file.mCharacter->nImports; ++i) {
        if (!IsLoaded(QeStringC(imports[i].szFile.get()))) return false;
    }
    return true;
}

int OvoLoader::FileCount() const {
    LoaderLock lock;
    int n = 0;
    for (OvoFile* f = mFiles; f; f = f->mpNextFile) ++n;
    return n;
}

void OvoLoader::Unlink(OvoFile* file) {
    LoaderLock lock;
    for (OvoFile** p = &mFiles; *p; p = &(*p)->mpNextFile) {
        if (*p == file) {
            *p = file->mpNextFile;
            file->mpNextFile = nullptr;
            file->mpLoader = nullptr;
            return;
        }
    }
}

void OvoLoader::Invalidate(OvoFile* file) { Unlink(file); }

void OvoLoader::notify(OvoFile* file) {
    if (mpfnNotify) mpfnNotify(mpNotifyContext, file);
}

// A file waiting for imports that can never all arrive: mutual imports, or an import that
// failed. Worked out as the files that may still resolve, grown to a fixed point.
bool OvoLoader::ImportCycle(OvoFile* file) const {
    int n = FileCount();
    for (OvoFile* f = mFiles; f; f = f->mpNextFile) {
        OvoFile::State s = f->GetState();
        f->mbMayResolve = s != OvoFile::WaitingForImports && s != OvoFile::Invalid;
    }
    for (int round = 0; round <= n; ++round) {
        bool grew = false;
        for (OvoFile* f = mFiles; f; f = f->mpNextFile) {
            if (f->mbMayResolve || f->GetState() != OvoFile::WaitingForImports) continue;
            bool all = true;
            for (int32_t i = 0; i < f->mnImports && all; ++i) {
                const OvoFile* im = f->mpImports[i].get();
                all = im && im->mbMayResolve && im->GetState() != OvoFile::Invalid;
            }
            if (all) {
                f->mbMayResolve = true;
                grew = true;
            }
        }
        if (!grew) break;
    }
    return !file->mbMayResolve;
}

void OvoLoader::Fail(OvoFile* file) {
    Report(file->mName.c_str(), "imports never resolve (mutual imports or a failed import)");
    ReleaseData(*file);
    file->setState(OvoFile::Invalid);
}

void OvoLoader::Update() {
    LoaderLock lock;
    bool changed;
    do {
        changed = false;
        bool stuckChecked = false;
        OvoFile* f = mFiles;
        while (f) {
            switch (f->GetState()) {
            case OvoFile::Queued: {
                f->setState(OvoFile::WaitingForData);
                OvoSharedPtr<OvoFile> ref(f);
                if (gOvoFuncs.pfnLoadAnimation) gOvoFuncs.pfnLoadAnimation(f->mName.c_str(), ref);
                f = mFiles;
                continue;
            }
            case OvoFile::WaitingForImports:
                if (AllImportsAvailable(*f)) {
                    f->setState(OvoFile::Resolved);
                    Link(f);
                    notify(f);
                    changed = true;
                } else if (!stuckChecked && ImportCycle(f)) {
                    for (OvoFile* g = mFiles; g; g = g->mpNextFile) {
                        if (g->GetState() == OvoFile::WaitingForImports && !g->mbMayResolve) Fail(g);
                    }
                    f = mFiles;
                    continue;
                } else {
                    stuckChecked = true;
                }
                break;
            case OvoFile::WaitingForData:
            case OvoFile::Resolved:
            case OvoFile::Zombie:
            case OvoFile::Unloaded: break;
            default: {
                Invalidate(f);
                f = mFiles;
                continue;
            }
            }
            f = f->mpNextFile;
        }
    } while (changed);
}

namespace {

uint32_t FindExport(OvoFile* file, const char* name) {
    OvoCharacterAnimation* root = file ? file->mCharacter : nullptr;
    if (!root || !name) return 0;
    const OvoExport* exports = root->aExports.get();
    for (int32_t i = 0; i < root->nExports; ++i) {
        if (std::strcmp(exports[i].szName.get(), name) != 0) continue;
        int32_t id = exports[i].nID;
        if (id < 0) id = -id;
        if (id >= root->nCharacters) return 0;
        return root->apCharacters.get()[id].address();
    }
    return 0;
}

}  // namespace

void OvoLoader::Link(OvoFile* file) {
    OvoCharacterAnimation* root = file->mCharacter;
    if (!root) return;
    OvoImport* imports = root->aImports.get();
    auto* table = root->apCharacters.get();
    for (int32_t i = 0; i < root->nImports; ++i) {
        OvoFile* from = i < file->mnImports ? file->mpImports[i].get() : nullptr;
        uint32_t address = FindExport(from, imports[i].szName.get());
        table[imports[i].nID.get()].setAddress(address);
        if (auto* c = static_cast<OvoCharacter*>(zt::core::FromConsoleAddress(address))) {
            c->m_pAnimFile = zt::core::ToConsoleAddress(from);
            OvoAddCharacterReference(c);
        }
    }
    OvoLinkMovie(static_cast<uint8_t*>(file->mOvoData), RootOffset(*file));
    for (int32_t i = 0; i < root->nCharacters; ++i) {
        OvoCharacter* c = table[i].get();
        if (!c || c->eType != OvoCharacterType_Bitmap || OvoIsImport(root, i) != -1) continue;
        if (gOvoFuncs.pfnBindTexture) {
            gOvoFuncs.pfnBindTexture(file->mUserData, i, static_cast<OvoCharacterBitmap*>(c)->zID);
        }
    }
    file->mbLinked = true;
}

bool OvoLoader::CompleteLoad(OvoFile* file, void* image, uint32_t imageSize, void* constFile, uint32_t constSize,
                             void* userData) {
    if (!file || !image) return false;
    LoaderLock lock;
    const char* name = file->mName.c_str();
    if (file->GetState() != OvoFile::WaitingForData) {
        Report(name, "data arrived for a movie that is not waiting for it; handed back");
        HandBack(userData, constFile);
        return false;
    }
    auto refuse = [&](const char* what) {
        Report(name, what);
        file->setState(OvoFile::Invalid);
        HandBack(userData, constFile);
        return false;
    };
    if (!zt::core::IsInConsoleMemory(image, imageSize)) return refuse("refused: image outside console memory");
    OvoWalkResult check = OvoCheckMovie(static_cast<const uint8_t*>(image), imageSize,
                                        static_cast<const uint8_t*>(constFile), constSize);
    if (!check.ok) {
        char what[128];
        std::snprintf(what, sizeof(what), "refused: %s", check.field);
        return refuse(what);
    }
    auto* img = static_cast<uint8_t*>(image);
    OvoCharacterAnimation* root = OvoRootOf(img, static_cast<const uint8_t*>(constFile));
    int32_t nImports = root->nImports;
    OvoSharedPtr<OvoFile>* refs = nullptr;
    if (nImports > 0) {
        refs = static_cast<OvoSharedPtr<OvoFile>*>(PoolAllocate(sizeof(OvoSharedPtr<OvoFile>) * size_t(nImports)));
        if (!refs) return refuse("refused: no memory for its imports");
        for (int32_t i = 0; i < nImports; ++i) new (&refs[i]) OvoSharedPtr<OvoFile>();
    }
    OvoResolveMovie(img, imageSize, static_cast<const uint8_t*>(constFile), constSize, userData, file);
    file->mpImports = refs;
    file->mnImports = nImports;
    file->mnDataSize = imageSize;
    file->setDataPointers(image, root, userData);
    file->setState(OvoFile::WaitingForImports);
    OvoImport* imports = root->aImports.get();
    for (int32_t i = 0; i < nImports; ++i) {
        refs[i] = Load(QeStringC(imports[i].szFile.get()));
        imports[i].file = zt::core::ToConsoleAddress(refs[i].get());
    }
    if (userData != kOvoKeepHostData && constFile && gOvoFuncs.pfnFreeConstantTable) {
        gOvoFuncs.pfnFreeConstantTable(constFile);
    }
    return true;
}

void OvoLoader::CancelPreloadedAnimation(const QeStringC& name) {
    LoaderLock lock;
    OvoSharedPtr<OvoFile> f = findFile(name);
    if (!f || f->mbCancelling) return;
    switch (f->GetState()) {
    case OvoFile::Queued: Unlink(f.get()); break;
    case OvoFile::WaitingForData:
        if (f->mUserData && f->mUserData != kOvoKeepHostData && gOvoFuncs.pfnFreeAnimation) {
            gOvoFuncs.pfnFreeAnimation(f->mUserData);
        }
        Unlink(f.get());
        break;
    case OvoFile::WaitingForImports:
    case OvoFile::Resolved:
    case OvoFile::Zombie:
        f->mbCancelling = true;  // mutual imports would cancel each other for ever
        for (int32_t i = 0; i < f->mnImports; ++i) {
            OvoFile* im = f->mpImports[i].get();
            if (im && !(mpfnIsImportedByEntry && mpfnIsImportedByEntry(mpNotifyContext, im))) {
                CancelPreloadedAnimation(im->mName);
            }
        }
        f->mbCancelling = false;
        break;
    default: break;
    }
}

bool OvoLoader::GetFileVector(OvoSharedPtr<OvoFile>*& out, int& count, int& capacity) const {
    LoaderLock lock;
    count = 0;
    for (OvoFile* f = mFiles; f; f = f->mpNextFile) {
        if (count == capacity && !OvoGrowFileVector(out, count, capacity, 96)) return false;
        out[count++] = OvoSharedPtr<OvoFile>(f);
    }
    return true;
}

bool OvoGrowFileVector(OvoSharedPtr<OvoFile>*& files, int count, int& capacity, int first) {
    const int grown = capacity ? capacity * 2 : first;
    auto* bigger = static_cast<OvoSharedPtr<OvoFile>*>(PoolAllocate(sizeof(OvoSharedPtr<OvoFile>) * size_t(grown)));
    if (!bigger) return false;
    for (int i = 0; i < grown; ++i) new (&bigger[i]) OvoSharedPtr<OvoFile>();
    for (int i = 0; i < count; ++i) bigger[i] = files[i];
    OvoReleaseFileVector(files, capacity);
    files = bigger;
    capacity = grown;
    return true;
}

void OvoReleaseFileVector(OvoSharedPtr<OvoFile>*& files, int& capacity) {
    for (int i = 0; i < capacity; ++i) files[i].~OvoSharedPtr<OvoFile>();
    PoolFree(files, sizeof(OvoSharedPtr<OvoFile>) * size_t(capacity));
    files = nullptr;
    capacity = 0;
}

bool OvoCompleteAnimationAsyncLoad(const OvoSharedPtr<OvoFile>& file, void* image, uint32_t imageSize,
                                   void* constFile, uint32_t constSize, void* userData) {
    gOvoSimThreadMutex.Lock();
    bool ok = false;
    if (!file || !file->mpLoader) {
        HandBack(userData, constFile);
    } else {
        ok = file->mpLoader->CompleteLoad(file.get(), image, imageSize, constFile, constSize, userData);
    }
    gOvoSimThreadMutex.Unlock();
    return ok;
}
