#pragma once
// A challenge state graph as the rest of the game sees it: its states by name hash and the change
// of its current state. Every live graph has a handle in a fixed registry; an event that waits in
// a queue keeps the handle, so a graph destroyed meanwhile is simply no longer found.
// Graphs are made, changed and destroyed by the thread that runs the challenge scripts and
// flushes their queue, so the registry takes no lock.

#include <cstdint>
#include <span>

namespace ChallengeRuntime {

// A live graph's slot in the low 8 bits and the slot's generation above them; 0 names no graph.
using tStateGraphHandle = uint32_t;

inline constexpr uint32_t kMaxLiveStateGraphs = 256;

class cState {
public:
    explicit cState(const char* name);  // the name outlives the state

    const char* GetName() const { return mName; }
    uint32_t GetNameHash() const { return mNameHash; }  // stringhash32 of the name

private:
    const char* mName;
    uint32_t mNameHash;
};

class cStateGraph {
public:
    // The states stay the caller's; the graph starts in no state. When the registry is full the
    // graph works but has the handle 0, so nothing deferred can reach it.
    explicit cStateGraph(std::span<const cState* const> states);
    ~cStateGraph();
    cStateGraph(const cStateGraph&) = delete;
    cStateGraph& operator=(const cStateGraph&) = delete;

    const cState* GetStateByName(uint32_t nameHash) const;  // null when no state has that hash
    void EnterState(const cState* state);                   // null leaves the graph where it is
    const cState* GetCurrentState() const { return mCurrentState; }

    tStateGraphHandle GetHandle() const { return mHandle; }
    static cStateGraph* FromHandle(tStateGraphHandle handle);  // null once the graph is gone

private:
    std::span<const cState* const> mStates;
    const cState* mCurrentState = nullptr;
    tStateGraphHandle mHandle = 0;
};

}  // namespace ChallengeRuntime
