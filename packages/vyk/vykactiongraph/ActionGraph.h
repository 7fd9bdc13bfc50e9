#pragma once
// The skater's action graph: a controller running "state/ActionGraph_OnBoard.xml" over the intents
// the input listener writes each step; its behaviours turn them into motion-graph and trick
// intents. Registered on its entity as "IActionGraph". Simulation thread only.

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

    virtual StateGraph::HierarchicalController* GetController() = 0;
    virtual const StateGraph::HierarchicalController* GetController() const = 0;
    virtual void Reset() = 0;
    virtual const Intents& GetActionGraphIntents() const = 0;
    virtual Intents& GetActionGraphIntents() = 0;
};

class ActionGraph : public IActionGraph {
public:
    static constexpr const char* kGraphName = "state/ActionGraph_OnBoard.xml";

    // The controller runs over a context of the entity; when it cannot be allocated the component
    // has none and its owner skips the update. The graph is loaded by the owner.
    ActionGraph(Entity* entity, StateGraph::HierarchicalController::eDebugLevel level,
                StateGraph::HierarchicalController::eDebugFlushWhen flush);
    ~ActionGraph() override;

    StateGraph::HierarchicalController* GetController() override { return mController; }
    const StateGraph::HierarchicalController* GetController() const override { return mController; }
    void Reset() override { mActionGraphIntents.Clear(); }  // the controller runs on as it was
    const Intents& GetActionGraphIntents() const override { return mActionGraphIntents; }
    Intents& GetActionGraphIntents() override { return mActionGraphIntents; }

private:
    StateGraph::HierarchicalController* mController = nullptr;
    Intents mActionGraphIntents;
};

}  // namespace Vyk
