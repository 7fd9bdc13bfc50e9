#pragma once
// Targets: each owns an animation target whose slots are roots of every collection. So far the
// animation target holds the delayed-release list of removed clips; its display list, input
// sets, timers and action queue join with the target files and report through the same calls.

#include <cstddef>
#include <cstdint>

class OvoValue;
class OvoCIH;

class OvoAnimationTarget {
public:
    explicit OvoAnimationTarget(int maxNewMovieClips);
    ~OvoAnimationTarget();
    OvoAnimationTarget(const OvoAnimationTarget&) = delete;
    OvoAnimationTarget& operator=(const OvoAnimationTarget&) = delete;

    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    void RegisterReferences();   // every slot it owns, to the installed callback
    void RemoveCIHReferences();  // the slots the replacing and removing walks may rewrite
    bool AddToRemList(OvoCIH* clip);  // takes a reference; false when the list could not be made
    void ForgetDelayedRelease(const OvoValue* value);  // empties its slots without releasing
    void CleanRemList();                               // releases every clip waiting there

    OvoValue** mapRemList = nullptr;  // delayed-release slots, from the non-collected pool
    int mnRemList = 0;                // slots in use up to here
    int mnMaxRemList = 0;
};

struct OvoInitParmsT;
class OvoLoader;

// The capacities a target takes from the runtime parameters.
struct OvoTargetInitParams {
    int iMaxIntervalFunctions = 64;
    int iMaxQueuedInputs = 64;
    int iListenerSetSize = 64;
    int iInputSetSize = 512;
    int iButtonSetSize = 512;
    int iActionPoolSize = 256;
};
void CopyOvoInitParms(OvoTargetInitParams& out, const OvoInitParmsT& parms);  // the same-named fields

class OvoTarget {
public:
    OvoLoader* GetLoader() const { return mpLoader; }

    OvoTargetInitParams mInitParms;
    OvoAnimationTarget* mpPool = nullptr;
    OvoLoader* mpLoader = nullptr;  // not yet made by the target: the loader is `gpOvoLoader` so far
    OvoTarget* mpNext = nullptr;
};

extern OvoTarget* gpDefaultTarget;  // the first target, the others through mpNext; runtime lock
