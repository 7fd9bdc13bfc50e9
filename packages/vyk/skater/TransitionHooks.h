#pragma once
// The motion graph's transition hooks: work done the moment a transition is taken. A mongo push
// turning into a jump's anticipation starts a short channel, a power slide is marked as grabbed,
// the next animation start gets its transition, and a test hook prints a line.

#include "Zadivo/Animatable.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

// Starts the channel "anim", playing the animation of the same name (blend in 0.1 s, out 0.07 s).
class MongoPushToAntic final : public StateGraph::TransitionHook {
public:
    static constexpr float kBlendIn = 0.1f, kBlendOut = 0.07f;
    MongoPushToAntic(StateGraph::Transition* parent, const StateGraph::IAttributeMap& attributes);
    void OnTransition(const StateGraph::Context& context) const override;

private:
    Util::FastString<36> mChannelName;
};

// Marks the right slide ("right", default true) or the left one as grabbed; from fakie the other.
class GrabSlide final : public StateGraph::TransitionHook {
public:
    GrabSlide(StateGraph::Transition* parent, const StateGraph::IAttributeMap& attributes);
    void OnTransition(const StateGraph::Context& context) const override;

private:
    bool mRight;
};

// The motion graph's pending override for the next animation start; a later one replaces it.
class OverideNextAnimTransitionHook final : public StateGraph::TransitionHook {
public:
    OverideNextAnimTransitionHook(StateGraph::Transition* parent, const StateGraph::IAttributeMap& attributes);
    void OnTransition(const StateGraph::Context& context) const override;

private:
    Zadivo::TransitionParams mTransitionParams;
};

// "Running MyHook" on the debug overlay (recorded only while the overlay records).
class MyHook final : public StateGraph::TransitionHook {
public:
    using TransitionHook::TransitionHook;
    void OnTransition(const StateGraph::Context& context) const override;
};

inline bool RegisteredMongoPushToAntic = false;
inline bool RegisteredGrabSlide = false;
inline bool RegisteredOverideNextAnimTransitionHook = false;
inline bool RegisteredMyHook = false;

}  // namespace Vyk::Behaviours
