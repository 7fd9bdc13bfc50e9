#pragma once
// Runs one shared, read-only state graph for one owner: the current leaf, the previous one, the
// running behaviours with their instances and the time spent in each state of the current chain.
// Once per simulation step the owner calls Update; the controller picks the next leaf (by
// transition or by evaluating the tree), ends what it leaves, runs the transition's hooks, begins
// what it enters and updates every running behaviour. Simulation thread only; no locks.

#include <cstdint>

#include "vykstatecore/MemBase.h"
#include "vykstatecore/Nodes.h"

namespace StateGraph {

class Cache;

inline constexpr uint32_t kMaxChainDepth = 16;  // states from the root to the deepest leaf

// At most 16 states, topmost first.
class StateHierarchyList {
public:
    StateHierarchyList() = default;
    StateHierarchyList(State* s, const State* stop) { Fill(s, stop); }

    // s and its ancestors up to, not including, stop (to the root when stop is not above s).
    void Fill(State* s, const State* stop);
    // The longest common top part of the chains of a and b; returns its last state or null.
    State* FillCommon(State* a, State* b);

    void Clear() { mCount = 0; }
    bool Contains(const State* s) const;
    uint32_t Size() const { return mCount; }
    State* operator[](uint32_t i) const { return mStates[i]; }

private:
    State* mStates[kMaxChainDepth] = {};
    uint32_t mCount = 0;
};

// Seconds spent in each state of the current chain; 16 places, no growth.
class TimeInStateTable {
public:
    void Set(const State* s, float seconds);  // creates the entry when absent
    void Remove(const State* s);
    void AddToAll(float seconds);
    void Clear() { mCount = 0; }
    float Get(const State* s) const;  // -1 when absent
    uint32_t Size() const { return mCount; }

private:
    struct Entry {
        const State* state;
        float seconds;
    };
    Entry mEntries[kMaxChainDepth] = {};
    uint32_t mCount = 0;
};

class HierarchicalController : public MemBase {
public:
    // Accepted and without effect.
    enum eDebugLevel : uint32_t { DEBUG_NONE = 0, DEBUG_NO_CONDITIONS = 1, DEBUG_ALL_CONDITIONS = 2 };
    enum eDebugFlushWhen : uint32_t { DEBUG_NO_BUFFER = 0, DEBUG_FLUSH_STATE_CHANGE = 1, DEBUG_FLUSH_ALWAYS = 2 };

    HierarchicalController(const Context& context, eDebugLevel level, eDebugFlushWhen flush);
    // Releases what it holds; running behaviours get no End (their owner resets what Begin set).
    virtual ~HierarchicalController();
    HierarchicalController(const HierarchicalController&) = delete;
    HierarchicalController& operator=(const HierarchicalController&) = delete;

    // Keeps the name and loads it (not forced). Without a cache the root stays null.
    void Load(Cache* cache, const char* filename);
    // Ends the running behaviours (last begun first) and empties the time table, so nothing of
    // the old tree runs on, then takes the cache's tree of the kept name; no current state after.
    void Reload(Cache* cache, bool force);
    void Update(float dt);

    float GetTimeInState(const State* s) const { return mTimeInState.Get(s); }  // -1 off the chain

    const char* GetFilename() const { return mFilename.c_str(); }
    const Context& GetContext() const { return mContext; }
    State* GetRootState() const { return mRootState.Get(); }
    State* GetCurrentState() const { return mCurrentState.Get(); }
    State* GetLastState() const { return mLastState.Get(); }
    float GetDeltaTime() const { return mDeltaTime; }
    uint32_t GetBehaviourCount() const { return mCurrentBehaviours.Size(); }
    const Behaviour* GetBehaviour(uint32_t i) const { return mCurrentBehaviours[i]; }
    Instance* GetInstance(uint32_t i) const { return mCurrentInstances[i]; }

private:
    const Transition* UpdateLists(StateHierarchyList& exit, StateHierarchyList& common, StateHierarchyList& enter);
    const Transition* GetNextState(State*& next);
    void EvaluateState(State*& next);
    State* Evaluate(State* s, uint32_t mask);
    const Transition* SearchTransitions(State* current, State*& next);
    const Transition* SearchPriority(uint32_t priority, State* s, State*& next);
    bool ValidTarget(const State* current, const State* target) const;
    bool OnCurrentChain(const State* s) const;
    void UpdateExitStates(const StateHierarchyList& exit);
    void UpdateTransition(const Transition* t);
    void UpdateEnterStates(const StateHierarchyList& enter);
    void UpdateBehaviours();
    void EndAllBehaviours();
    Context ContextFor(uint32_t i) const;

    OwnedText mFilename;
    Context mContext;
    Ref<State> mRootState;
    Ref<State> mCurrentState;
    Ref<State> mLastState;
    RefList<Behaviour> mCurrentBehaviours;  // in the order begun
    RefList<Instance> mCurrentInstances;    // parallel; entries may be null
    TimeInStateTable mTimeInState;
    float mDeltaTime = 0.0f;
};

}  // namespace StateGraph
