#pragma once
// The generic motion graph of the skater library: it runs "state/MotionGraph_OnBoard.xml" and
// holds the motion-graph intents. The graph's own behaviours come with the skater-control work;
// until then it is its controller, its intents and the animation-transition override it clears.
// Registered on its entity as "IMotionGraph".

#include <cstdint>

#include "entitytypes/Entity.h"
#include "entitytypes/Intents.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk {

class IMotionGraph : public UCOM::IUnknown {
public:
    explicit IMotionGraph(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IMotionGraph"; }
    ~IMotionGraph() override = default;
};

class MotionGraph : public IMotionGraph {
public:
    static constexpr const char* kGraphName = "state/MotionGraph_OnBoard.xml";

    MotionGraph(Entity* entity, int32_t debugLevel, int32_t flushMode)
        : IMotionGraph(entity), mController(entity), mDebugLevel(debugLevel), mFlushMode(flushMode) {}

    StateGraph::HierarchicalController& GetController() { return mController; }
    Intents& GetMotionGraphIntents() { return mMotionGraphIntents; }
    const Intents& GetMotionGraphIntents() const { return mMotionGraphIntents; }
    void ClearNextAnimTransOveride() { mHasNextAnimTransOverride = false; }
    bool HasNextAnimTransOverride() const { return mHasNextAnimTransOverride; }
    void SetNextAnimTransOverride() { mHasNextAnimTransOverride = true; }

protected:
    StateGraph::HierarchicalController mController;
    Intents mMotionGraphIntents;
    int32_t mDebugLevel;
    int32_t mFlushMode;
    bool mHasNextAnimTransOverride = false;
};

}  // namespace Vyk
