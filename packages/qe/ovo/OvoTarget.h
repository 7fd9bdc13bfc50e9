#pragma once
// Targets: each owns an animation target whose slots are roots of every collection, the loader and
// the linker. So far the animation target holds the delayed-release list of removed clips and the
// input queue; its display list, input sets, timers and action queue join with the clip and input
// files, which fill the frame's hooks below and report through the same calls.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoRenderItem.h"

class OvoValue;
class OvoCIH;

class OvoAnimationTarget {
public:
    explicit OvoAnimationTarget(int maxNewMovieClips, int maxQueuedInputs = 0);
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

    // One queued input: the packed word (bits 0-1 class, 2-9 controller, 10-16 state, 17-31 type)
    // and, for a pointer position (class 0), its coordinates.
    struct QueuedInput {
        uint32_t word;
        int32_t x, y;
    };
    // Queues a button event unless the queue is full or the same word is already last.
    bool AddInput(uint32_t type, uint32_t state, uint32_t controller);
    bool AddInput(int32_t x, int32_t y, uint32_t controller);  // a pointer position
    static uint32_t PackInput(uint32_t type, uint32_t state, uint32_t controller) {
        return (state << 10) + controller * 4 + 1 + (type << 17);
    }

    // The frame's steps. The timers, the action queue and the input routing belong to the clip and
    // input files; until they come, timers and actions do nothing and inputs are consumed.
    void TickIntervalTimers(uint32_t milliseconds);
    void RunActions();
    void ProcessInputs();
    void ClearBIL() {}
    void PreDestroy();

    OvoValue** mapRemList = nullptr;  // delayed-release slots, from the non-collected pool
    int mnRemList = 0;                // slots in use up to here
    int mnMaxRemList = 0;
    QueuedInput* maQueuedInputs = nullptr;  // from the non-collected pool
    int mnQueuedInputs = 0;
    int mnMaxQueuedInputs = 0;
    uint32_t mnTimerMilliseconds = 0;  // time the interval timers were advanced by
    uint32_t mnActionRuns = 0;         // action queue runs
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

class OvoLinker;

class OvoTarget {
public:
    // Under the runtime lock: the animation target, an empty loader and the linker. A part that
    // could not be made stays null (the target then loads nothing).
    explicit OvoTarget(const OvoInitParmsT& parms);
    ~OvoTarget();  // Shutdown
    OvoTarget(const OvoTarget&) = delete;
    OvoTarget& operator=(const OvoTarget&) = delete;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    void Shutdown();  // destroys pool, loader (every file) and linker; leaves the target empty
    OvoLoader* GetLoader() const { return mpLoader; }
    OvoLinker* GetLinker() const { return mpLinker; }

    OvoTargetInitParams mInitParms;
    OvoAnimationTarget* mpPool = nullptr;
    OvoLoader* mpLoader = nullptr;
    OvoLinker* mpLinker = nullptr;
    OvoTarget* mpNext = nullptr;
    OvoTarget* mpPrev = nullptr;
    OvoBCRenderTreeManager mRTMgr;  // the root of this target's display tree
};

// The first target, the others through mpNext; and the targets the simulation and render sides
// use. Runtime lock.
extern OvoTarget* gpDefaultTarget;
extern OvoTarget* gpCurrentTargetSim;
extern OvoTarget* gpCurrentTargetRender;
inline OvoTarget* GetTarget() { return gpCurrentTargetSim; }
inline OvoTarget* GetTargetSim() { return gpCurrentTargetSim; }
inline OvoTarget* GetTargetRender() { return gpCurrentTargetRender; }
