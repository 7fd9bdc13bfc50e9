#pragma once
// The skater's action graph: it runs "state/ActionGraph_OnBoard.xml" over the intents the input
// listener writes each step. Its behaviours come with the skater-control work; until then it is
// its controller and its intent set. Registered on its entity as "IActionGraph".

#include <cstdint>

#include "entitytypes/Entity.h"
#include "entitytypes/Intents.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk {

class IActionGraph : public UCOM::IUnknown {
public:
    explicit IActionGraph(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IActionGraph"; }
    ~IActionGraph() override = default;
};

class ActionGraph : public IActionGraph {
public:
    static constexpr const char* kGraphName = "state/ActionGraph_OnBoard.xml";

    ActionGraph(Entity* entity, int32_t debugLevel, int32_t flushMode)
        : IActionGraph(entity), mController(entity), mDebugLevel(debugLevel), mFlushMode(flushMode) {}

    StateGraph::HierarchicalController& GetController() { return mController; }
    Intents& GetActionGraphIntents() { return mIntents; }

private:
    StateGraph::HierarchicalController mController;
    Intents mIntents;
    int32_t mDebugLevel;
    int32_t mFlushMode;
};

}  // namespace Vyk
