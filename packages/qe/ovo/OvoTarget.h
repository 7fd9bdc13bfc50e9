#pragma once
// Targets: each owns an animation target whose slots are roots of every collection, the loader and
// the linker. The animation target holds the action queue, the interval timers, the clips made
// during a script run that still need their first tick, the delayed-release list of removed clips
// and the input queue with the pointer state and input sets the routing (OvoInput.cpp) works on.

#include <cstddef>
#include <cstdint>

#include "ovo/OvoActionQueue.h"
#include "ovo/OvoValueSet.h"
#include "ovo/OvoRenderItem.h"

class OvoValue;
class OvoCIH;

// One setInterval registration. Every value slot holds a reference.
struct OvoIntervalTimer {
    bool bValid = false;
    OvoValue* pCBFunction = nullptr;
    float fInterval = 0;  // milliseconds
    float fCurTime = 0;   // milliseconds left; the overshoot of a firing is carried over
    OvoValue* pContext = nullptr;  // the object called on; the undefined value: the function's owner
    OvoValue** pParams = nullptr;  // nParams arguments, from the non-collected pool
    int32_t nParams = 0;
    int32_t nIntervalId = 0;
};

#include "ovo/OvoInput.h"

class OvoAnimationTarget {
public:
    // Parts that cannot be made stay empty: a missing queue drops every action, a missing list
    // holds nothing.
    explicit OvoAnimationTarget(int maxNewMovieClips, int maxQueuedInputs = 0, int actionPoolSize = 256,
                                int maxIntervalTimers = 64, int inputSetSize = 512, int buttonSetSize = 512,
                                int listenerSetSize = 64);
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

    // One queued input word (OvoInput.h).
    struct QueuedInput {
        uint32_t word;
    };
    // Queues a word unless the queue is full or the same word is already last; an accepted
    // word is recorded while recording is on.
    bool AddInput(uint32_t word);
    bool AddInput(uint32_t type, uint32_t state, uint32_t controller);
    // A pointer position; only the pointer controllers 10-13 are taken.
    bool AddInput(int32_t x, int32_t y, uint32_t controller);
    static uint32_t PackInput(uint32_t type, uint32_t state, uint32_t controller) {
        return OvoPackButtonWord(type, state, controller);
    }
    // Sticks are stored and queue a press of their type; triggers are only stored.
    bool AddAnalogInput(const OvoAnalogStickInfo& info);

    // The frame's steps.
    void TickIntervalTimers(uint32_t milliseconds);
    // Runs the queue in one batch: entries added at the back meanwhile run too, entries added at
    // the front are discarded. A batch that had to drop entries says so once.
    void RunActions();
    // Drags, then routes every queued word into clip events, button states and listener calls
    // (all queued as actions; only a wheel over a text field acts at once), then empties the queue.
    void ProcessInputs();
    void ProcessOvoInput(uint32_t word, bool first);
    void ProcessInputSet(uint32_t type, uint32_t state, uint32_t word, uint32_t controller, bool first);
    void ProcessListenerEvents(uint32_t type, uint32_t state, uint32_t word, uint32_t controller);
    void ProcessDPDState(bool pressed, bool released, uint32_t word);
    void ProcessButtonState(uint32_t state, uint32_t word);
    void DoButtonActions(OvoCIH* button, uint32_t conditions, uint32_t controller);
    bool AddListenerToQueue(OvoValue* listener, uint32_t events, uint32_t word);
    void DragMovieClip();
    bool IsInputMasked(const OvoCIH* clip) const;
    bool PointHits(const OvoCIH* clip, int pointer) const;
    // The button under a stage point: the button list from the top, records with the hit-test
    // state; null when none.
    OvoCIH* GetButton(float x, float y) const;
    static bool IsPointInButtonHitTestRegion(const OvoCIH* button, const OvoMatrix& matrix, float x, float y);
    OvoValue* mpInputMask = nullptr;  // a clip: only it and its descendants get input (counted)
    // The buttons on the stage with their stage matrices, in drawing order, rebuilt after the
    // frames of each update for hit tests. The list holds a reference on each button; a button
    // past the capacity (`iMaxButtonInstances`) is left out, reported once.
    struct ButtonInstance {
        OvoCIH* clip;
        OvoMatrix matrix;
    };
    void ClearBIL();
    bool AppendButtonToBIL(OvoCIH* button, const OvoMatrix& matrix);
    void RemoveFromBIL(const OvoCIH* button);
    ButtonInstance* maButtonInstances = nullptr;  // from the non-collected pool, made on first use
    int mnButtonInstanceCapacity = 0;
    int mnBILCount = 0;
    void PreDestroy();  // kills every timer, empties the queue and the new-instance list

    // Timers: the id of a new one (ids count from 1 for the process), 0 when every slot is busy.
    int32_t AddIntervalTimer(OvoValue* function, OvoValue* context, float intervalMs, OvoValue* const* params, int32_t nParams);
    bool ClearIntervalTimer(int32_t id);  // false for an id no live timer has
    // Every timer whose script function belongs to clip's instance (or to no instance) dies.
    void RemoveTimerFunctions(const OvoCIH* clip);
    static int32_t GenerateId() { return ++snLastIntervalId; }

    // Clips made during a script run wait here for their first tick. False when the list is full:
    // the clip then starts at its first ordinary tick, and the overflow is reported once.
    bool AddNewInst(OvoCIH* clip);
    void RemoveNewInst(const OvoCIH* clip);  // releases every slot holding clip
    void TickNewInsts();

    // A clip leaving the stage is forgotten by the input state: pressed, rolled-over and focused
    // entries of every pointer and every set that holds it.
    void ForgetInputsOf(const OvoCIH* clip);
    void ForgetFocusOf(const OvoCIH* clip);  // the focused and pressed entries only

    static constexpr int kPointers = 4;
    // Pointer input state, one entry per pointer; each slot holds a reference. The clip slots
    // hold the undefined value when empty, the button slots null.
    OvoValue* mpOnPress[kPointers] = {};
    OvoValue* mpOnRollOver[kPointers] = {};
    OvoValue* mpTopMostSprite[kPointers] = {};
    OvoValue* mpDragMC[kPointers] = {};
    OvoCIH* mpFocusButton[kPointers] = {};
    OvoValue* mpOnPressButton[kPointers] = {};
    // Per pointer: the drag constraint left, top, right, bottom in a, b, c, d (-9999: none) and
    // the grab offset from the clip's position in tx, ty.
    OvoMatrix mDragPos[kPointers];
    static int32_t snXMousePos[kPointers], snYMousePos[kPointers];  // the pointers' last positions

    OvoActionQueueC mActionQueue;
    // Clips with pointer, key or button handler members: the input routing visits these.
    OvoValueSet<OvoCIH*> mInputSet;
    OvoValueSet<OvoCIH*> mButtonSet;         // buttons on the stage, for their key conditions
    OvoValueSet<OvoValue*> mListenerSet;      // Key listeners
    OvoValueSet<OvoValue*> mMouseListenerSet; // Mouse listeners
    OvoIntervalTimer* maIntervalTimers = nullptr;  // from the non-collected pool
    int miMaxIntervalTimers = 0;
    OvoCIH** sapNewInsts = nullptr;  // from the non-collected pool
    int snNewInsts = 0;
    int mnMaxNewInsts = 0;
    bool mbNewInstsFullReported = false;
    bool mbNestingReported = false;  // a placement beyond the clip nesting bound was refused
    static int32_t snLastIntervalId;

    OvoValue** mapRemList = nullptr;  // delayed-release slots, from the non-collected pool
    int mnRemList = 0;                // slots in use up to here
    int mnMaxRemList = 0;
    QueuedInput* maQueuedInputs = nullptr;  // from the non-collected pool
    int mnQueuedInputs = 0;
    int mnMaxQueuedInputs = 0;
    uint32_t mnTimerMilliseconds = 0;  // time the interval timers were advanced by
    uint32_t mnActionRuns = 0;         // action queue runs

private:
    void RegisterHeldReferences();  // queue, new-instance list and timers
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
