#include "skater/TransitionHooks.h"

#include "Zadivo/ChannelAnimatable.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "scaffold/AppStubs.h"
#include "skater/NodeSupport.h"
#include "skater/PlayAnimation.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

using StateGraph::Context;
using Skater::FindOnEntity;

MongoPushToAntic::MongoPushToAntic(StateGraph::Transition* parent, const StateGraph::IAttributeMap& a)
    : TransitionHook(parent, a), mChannelName(a.GetString("anim", "")) {}

void MongoPushToAntic::OnTransition(const Context& context) const {
    Zadivo::IChannelAnimatable* found = FindOnEntity<Zadivo::IChannelAnimatable>(context);
    if (!found) return;
    Zadivo::tChannelParams params;
    params.blendInLength = kBlendIn;
    params.blendInToFirstFrame = 0;
    params.blendOutLength = kBlendOut;
    // The interface is the component's second base, as every channel animatable registers it.
    static_cast<Zadivo::ChannelAnimatable*>(found)->NewChannel(mChannelName, mChannelName, params);
}

GrabSlide::GrabSlide(StateGraph::Transition* parent, const StateGraph::IAttributeMap& a)
    : TransitionHook(parent, a), mRight(a.GetBool("right", true)) {}

void GrabSlide::OnTransition(const Context& context) const {
    Skater::ISkaterMotionGraph* mg = FindOnEntity<Skater::ISkaterMotionGraph>(context);
    if (!mg) return;
    Skater::SlidingState& sliding = mg->GetSlidingStateWrite();
    // From fakie the skater faces the other way: the sides swap.
    const bool right = mRight != sliding.mFromFakie;
    (right ? sliding.mRightSlideState : sliding.mLeftSlideState).mGrabSlide = true;
}

OverideNextAnimTransitionHook::OverideNextAnimTransitionHook(StateGraph::Transition* parent,
                                                             const StateGraph::IAttributeMap& a)
    : TransitionHook(parent, a), mTransitionParams(ReadTransitionParams(a)) {}

void OverideNextAnimTransitionHook::OnTransition(const Context& context) const {
    if (IMotionGraph* mg = FindOnEntity<IMotionGraph>(context)) mg->NextAnimTransOveride(mTransitionParams);
}

void MyHook::OnTransition(const Context&) const {
    Debug::DebugOverlay::DrawText2DOutlined(600, 500, dizov::tRGBA::kRed, dizov::tRGBA::kWhite, "Running MyHook");
}

}  // namespace Vyk::Behaviours
