#pragma once
// Movie files and their loader: one `OvoFile` per movie name, shared through `OvoSharedPtr`, its
// states driven by `OvoLoader::Update` and by the host's completion call. A completed load is
// checked whole before anything in it is touched; a bad file is refused untouched and its data
// handed back.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ovo/QeStringC.h"

struct OvoCharacterAnimation;

// Marks host data the runtime must never give back (neither image nor constant file).
inline void* const kOvoKeepHostData = reinterpret_cast<void*>(uintptr_t(0x12345679));

class OvoSharedPtrRefCount {
public:
    // Atomic, so the update and the render side may both hold references.
    std::atomic<int32_t> mRefCount{0};
};
int32_t OvoSharedPtrIncRef(OvoSharedPtrRefCount* p);  // the new count
int32_t OvoSharedPtrDecRef(OvoSharedPtrRefCount* p);

void OvoLoaderMutexLock();  // re-entrant
void OvoLoaderMutexUnlock();

class OvoFile;
class OvoLinkerThingy;
void OvoSharedPtrDelete(OvoFile* p);
void OvoSharedPtrDelete(OvoLinkerThingy* p);

template <typename T> class OvoSharedPtr {
public:
    OvoSharedPtr() = default;
    OvoSharedPtr(T* p) : pData(p) {  // NOLINT: records convert as they are made
        if (p) OvoSharedPtrIncRef(p);
    }
    OvoSharedPtr(const OvoSharedPtr& other) : OvoSharedPtr(other.pData) {}
    OvoSharedPtr& operator=(const OvoSharedPtr& other) {
        if (this == &other) return *this;
        T* old = pData;
        pData = other.pData;
        if (pData) OvoSharedPtrIncRef(pData);
        Dispose(old);
        return *this;
    }
    ~OvoSharedPtr() {
        T* old = pData;
        pData = nullptr;
        Dispose(old);
    }
    static void Dispose(T* p) {
        OvoLoaderMutexLock();
        if (p && OvoSharedPtrDecRef(p) == 0) OvoSharedPtrDelete(p);
        OvoLoaderMutexUnlock();
    }
    T* operator->() const { return pData; }
    T* get() const { return pData; }
    explicit operator bool() const { return pData != nullptr; }
    bool operator==(const OvoSharedPtr& o) const { return pData == o.pData; }

    T* pData = nullptr;
};

class OvoLoader;

class OvoFile : public OvoSharedPtrRefCount {
public:
    enum State : int32_t { Invalid, Queued, WaitingForData, WaitingForImports, Resolved, Zombie, Unloaded };

    explicit OvoFile(const QeStringC& name);
    ~OvoFile();
    OvoFile(const OvoFile&) = delete;
    OvoFile& operator=(const OvoFile&) = delete;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    void setState(State s) {
        mPrevState = mState;
        mState = s;
    }
    State GetState() const { return mState; }
    State GetPrevState() const { return mPrevState; }
    const QeStringC& GetName() const { return mName; }
    OvoCharacterAnimation* GetMainCharacter() const { return mCharacter; }
    void setDataPointers(void* data, OvoCharacterAnimation* character, void* userData) {
        mOvoData = data;
        mCharacter = character;
        mUserData = userData;
    }
    bool isFileImported(const OvoFile& other) const;  // any import of this file names other

    QeStringC mName;
    State mState = Queued;
    State mPrevState = Queued;
    void* mOvoData = nullptr;
    OvoCharacterAnimation* mCharacter = nullptr;
    void* mUserData = nullptr;
    uint32_t mnDataSize = 0;  // bytes of the image, for unresolve
    bool mbLinked = false;    // ids turned into addresses
    OvoFile* mpNextFile = nullptr;  // the loader's list
    OvoLoader* mpLoader = nullptr;  // the loader listing it, null once off every list
    OvoSharedPtr<OvoFile>* mpImports = nullptr;  // one held reference per import
    int32_t mnImports = 0;
    bool mbMayResolve = false;  // the loader's import-cycle search
    bool mbCancelling = false;  // a cancel of mutual imports stops here
};

// 1 when both names are given, as long and equal after mapping a-z to A-Z and '\' to '/'.
int FileNameCompare(const char* a, const char* b);

class OvoLoader {
public:
    OvoLoader() = default;
    ~OvoLoader();  // cancels and destroys every file
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;

    OvoSharedPtr<OvoFile> Load(const QeStringC& name);  // empty when no file could be made
    OvoSharedPtr<OvoFile> findFile(const QeStringC& name) const;
    OvoSharedPtr<OvoFile> IsLoaded(const QeStringC& name) const;
    bool AllImportsAvailable(const OvoFile& file) const;
    void Update();
    // The host's completion: checks, resolves, queues imports. False when refused or when the
    // file was not waiting for data (its data is then handed back, unless marked to keep).
    bool CompleteLoad(OvoFile* file, void* image, uint32_t imageSize, void* constFile, uint32_t constSize,
                      void* userData);
    void CancelPreloadedAnimation(const QeStringC& name);
    void Invalidate(OvoFile* file);  // takes it off the list
    void notify(OvoFile* file);
    // Copies a reference to every listed file; grows `out` (and its capacity) as needed. False
    // when memory ran out (then `out` holds what fitted).
    bool GetFileVector(OvoSharedPtr<OvoFile>*& out, int& count, int& capacity) const;
    int FileCount() const;

    OvoFile* mFiles = nullptr;  // newest first

    // The linker's hook for resolved files (set by the linker).
    void (*mpfnNotify)(void* context, OvoFile* file) = nullptr;
    bool (*mpfnIsImportedByEntry)(void* context, OvoFile* file) = nullptr;  // OvoLinker::isFileImported
    void* mpNotifyContext = nullptr;

private:
    void Link(OvoFile* file);
    bool ImportCycle(OvoFile* file) const;
    void Fail(OvoFile* file);
    void Unlink(OvoFile* file);
};

void OvoReleaseFileVector(OvoSharedPtr<OvoFile>*& files, int& capacity);
// Doubles the room of a file vector (to `first` when it has none), keeping its count entries.
// False when no room could be had; the vector is then as it was.
bool OvoGrowFileVector(OvoSharedPtr<OvoFile>*& files, int count, int& capacity, int first);

// The host entry point of a completed read; sizes let the runtime check both files. The data
// goes to the loader listing the file (the simulation target's); a file no loader lists any more
// hands it back.
bool OvoCompleteAnimationAsyncLoad(const OvoSharedPtr<OvoFile>& file, void* image, uint32_t imageSize,
                                   void* constFile, uint32_t constSize, void* userData);
