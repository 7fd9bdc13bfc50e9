#pragma once
// The generic motion graph: a controller running "state/MotionGraph_OnBoard.xml", the
// motion-graph intents its behaviours and conditions share, and the override for the next
// animation transition that a behaviour or hook sets and the next animation start consumes.
// Registered on its entity as "IMotionGraph". Simulation thread only.

#include <cstdint>

#include "Zadivo/Animatable.h"
#include "entitytypes/Entity.h"
#include "entitytypes/Intents.h"
#include "vykstatecore/HierarchicalController.h"

namespace Vyk {

class IMotionGraph : public UCOM::IUnknown {
public:
    explicit IMotionGraph(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "IMotionGraph"; }
    ~IMotionGraph() override = default;

    virtual StateGraph::HierarchicalController* GetController() = 0;
    virtual const StateGraph::HierarchicalController* GetController() const = 0;
    virtual void Reset() = 0;
    virtual const Intents& GetMotionGraphIntents() const = 0;
    virtual Intents& GetMotionGraphIntents() = 0;
    virtual void NextAnimTransOveride(const Zadivo::TransitionParams& params) = 0;
    virtual const Zadivo::TransitionParams& GetNextAnimTransOveride() const = 0;
    virtual void ClearNextAnimTransOveride() = 0;
};

class MotionGraph : public IMotionGraph {
public:
    static constexpr const char* kGraphName = "state/MotionGraph_OnBoard.xml";
    // The override's value when nothing asked for one.
    static Zadivo::TransitionParams ClearedTransition() {
        return Zadivo::TransitionParams(Zadivo::TRANS_TYPE_DEFAULT, 0.2f, false, Zadivo::OVER, false);
    }

    MotionGraph(Entity* entity, StateGraph::HierarchicalController::eDebugLevel level,
                StateGraph::HierarchicalController::eDebugFlushWhen flush);
    ~MotionGraph() override;

    StateGraph::HierarchicalController* GetController() override { return mController; }
    const StateGraph::HierarchicalController* GetController() const override { return mController; }
    // Intents and override back to their starting values; the controller runs on as it was.
    void Reset() override {
        mMotionGraphIntents.Clear();
        ClearNextAnimTransOveride();
    }
    const Intents& GetMotionGraphIntents() const override { return mMotionGraphIntents; }
    Intents& GetMotionGraphIntents() override { return mMotionGraphIntents; }
    void NextAnimTransOveride(const Zadivo::TransitionParams& params) override { mNextTrans = params; }
    const Zadivo::TransitionParams& GetNextAnimTransOveride() const override { return mNextTrans; }
    void ClearNextAnimTransOveride() override { mNextTrans = ClearedTransition(); }

protected:
    StateGraph::HierarchicalController* mController = nullptr;
    Intents mMotionGraphIntents;
    Zadivo::TransitionParams mNextTrans = ClearedTransition();
};

}  // namespace Vyk
