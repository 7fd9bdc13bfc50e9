#pragma once
// The linker: attaches resolved movies to the clips that asked for them, empties clips whose movie
// is unloaded and turns a clip that must outlive its movie into a zombie. One entry
// (`OvoLinkerThingy`) per pending or done attachment; both belong to the simulation target and run
// under the runtime lock.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoLoader.h"
#include "ovo/QeStringC.h"

class OvoCIH;
class OvoAnimationTarget;

class OvoLinkerThingy : public OvoSharedPtrRefCount {
public:
    OvoLinkerThingy(const OvoSharedPtr<OvoFile>& file, OvoCIH* target);  // holds a reference to the clip
    ~OvoLinkerThingy();
    OvoLinkerThingy(const OvoLinkerThingy&) = delete;
    OvoLinkerThingy& operator=(const OvoLinkerThingy&) = delete;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    OvoSharedPtr<OvoFile> mFile;
    OvoCIH* pTarget = nullptr;
    uint8_t mAttachedToMovie = 0;
    OvoLinkerThingy* mpNextThingy = nullptr;  // the linker's list; the list holds one reference
};

// Which movies the playback of recorded input waits for: 1 checkpoint met, movie not linked yet;
// 2 linked before its checkpoint; 3 both.
class OvoSavedInputCheckpoints {
public:
    struct Entry {
        QeStringC mName;
        int state = 0;
    };
    ~OvoSavedInputCheckpoints();
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;

    void FileLoaded(const char* name);
    void Checkpoint(const char* name, bool loaded);  // loaded: the loader has it Resolved or Zombie
    bool CanContinueSavedInputs() const;             // every entry in state 2 or 3
    void AllLinked();                                // empties the list
    int Count() const { return mnPending; }
    int StateOf(const char* name) const;  // 0 when not listed

    Entry* mPending = nullptr;  // from the non-collected pool, grows
    int mnPending = 0;
    int mnCapacity = 0;

private:
    Entry* Find(const char* name) const;
    bool Add(const char* name, int state);
};

extern OvoSavedInputCheckpoints* gpSavedInputCheckpoints;  // made by update initialisation

// A saved-input record of kind 6 (a movie linked): u32 tick, u8 6, the name and its NUL, rounded
// up to 4 bytes. Writes at most size bytes; returns the record's size, 0 when it did not fit.
int OvoWriteLinkedRecord(uint8_t* out, int size, uint32_t tick, const char* movie);

class OvoLinker {
public:
    OvoLinker(OvoLoader* loader, OvoAnimationTarget* pool);
    ~OvoLinker();
    OvoLinker(const OvoLinker&) = delete;
    OvoLinker& operator=(const OvoLinker&) = delete;
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory, size_t size) noexcept;

    // loadMovie into the clip the path names, or unload it when the name is empty.
    void Load(const QeStringC& movie, const QeStringC& targetPath);
    void Update();
    void Notify(OvoFile* file);
    void CancelLoad(OvoCIH* clip);
    OvoLinkerThingy* findThingy(const OvoCIH* clip) const;
    bool isFileImported(const OvoFile* file) const;
    OvoCIH* ConvertToZombie(OvoCIH* clip);
    void RegisterReferences(bool traverseOnly);  // each entry's clip, to the installed callback
    int ThingyCount() const;
    bool IsListed(const OvoLinkerThingy* thingy) const;
    int WaitingCount() const { return mnWaiting; }

    OvoLinkerThingy* mThingys = nullptr;  // newest first
    OvoSharedPtr<OvoFile>* mLoadedFilesWaitingForLink = nullptr;  // grows
    int mnWaiting = 0;
    int mnWaitingCapacity = 0;
    OvoLoader* mpLoader;
    OvoAnimationTarget* mpPool;

private:
    void Push(const OvoSharedPtr<OvoFile>& file, OvoCIH* target);
    void Remove(OvoLinkerThingy* thingy);
    bool UnloadPass();  // true when it removed or rewrote an entry
    bool Attach(OvoLinkerThingy& entry);  // false when the instance could not be made
};

// The clip a target path names: "_levelN" is level N; any other path goes through the
// interpreter's variable lookup from level 0 (none yet: null).
OvoCIH* OvoFindTargetClip(const QeStringC& path);
