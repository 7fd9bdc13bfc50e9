#pragma once
// One challenge as the game runs it: its state graph (whose owner object the activity is) and
// the challenge's global data, which say what kind of activity it is, where it starts and whether
// the challenge sub-systems may see it. The factory makes activities with their graphs and
// destroys both. Simulation thread only.

#include <cstdint>

#include "challenge/StateGraph.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace Vyk {
class cMessageLuaStateManager;
}

namespace ChallengeRuntime {

class cLuaPostOffice;
class IActivityStateAllocator;

class cActivity {
public:
    cActivity(uint64_t collectionKey, cStateGraph& graph);  // opens the global data the challenge names
    cActivity(const cActivity&) = delete;
    cActivity& operator=(const cActivity&) = delete;

    const char* GetName() const { return StateGraph.GetName(); }
    uint64_t GetUniqueID() const { return StateGraph.GetUniqueID(); }
    const Attrib::Gen::challenges* GetChallengeData() const { return StateGraph.GetChallengeData(); }
    cStateGraph& GetStateGraph() { return StateGraph; }
    const cStateGraph& GetStateGraph() const { return StateGraph; }

    // Word 2 of the global data as stored: callers decide what a value outside 0-5 means.
    int32_t GetActivityKind() const { return GlobalData.ActivityKind(); }
    bool IsExcluded() const { return GlobalData.ExclusionFlag() == 1; }  // first byte of word 3
    const char* GetLocationName() const;  // word 0; "" when the data names none
    float GetLocationRadius() const;      // the challenge's, at byte 32 of its layout
    int32_t GetChallengeType() const { return GlobalData.ChallengeType(); }

    // The global data a challenge references (empty when it names none).
    static Attrib::Gen::challenge_global_data GetGlobalDataFromChallenge(const Attrib::Gen::challenges& challenge);
    static Attrib::Gen::challenge_global_data GetGlobalDataFromChallenge(uint64_t collectionKey);

    Attrib::Gen::challenge_global_data GlobalData;
    Attrib::Gen::challenge_local_data LocalData;

private:
    cStateGraph& StateGraph;
};

// Makes activities over one challenge runtime: the state-graph factory it holds shares states
// and handlers between graphs.
class cActivityFactory {
public:
    cActivityFactory(Vyk::cMessageLuaStateManager& manager, IActivityStateAllocator& allocator,
                     cLuaPostOffice& postOffice);
    ~cActivityFactory();  // activities must be gone first
    cActivityFactory(const cActivityFactory&) = delete;
    cActivityFactory& operator=(const cActivityFactory&) = delete;

    // The activity with a new graph (a flush notifier of the state manager, owned by the
    // activity); null, reported, when no graph could be made.
    cActivity* CreateActivity(uint64_t collectionKey);
    void DestroyActivity(cActivity* activity);  // the graph leaves the notifiers and the post office

    cStateGraphFactory& GetStateGraphFactory() { return mGraphs; }

private:
    cStateGraphFactory mGraphs;
};

}  // namespace ChallengeRuntime
