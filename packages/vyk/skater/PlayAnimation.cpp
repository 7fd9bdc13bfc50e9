#include "skater/PlayAnimation.h"

#include <cstring>

#include "entitytypes/SkaterMotionGraph.h"
#include "skater/ISkaterAnim.h"
#include "skater/LocomotionSupport.h"
#include "skater/NodeSupport.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/AttributeMap.h"

namespace Vyk::Behaviours {

namespace {

using StateGraph::Context;
using Skater::FindOnEntity;

constexpr Util::FastString<30> kProSkaterAttr{"ProSkater"};

using Locomotion::AnimatableOf;

Zadivo::eTransType ParseTransType(const char* text) {
    if (!text) return Zadivo::TRANS_TYPE_BLEND;
    if (std::strcmp(text, "play") == 0) return Zadivo::TRANS_TYPE_PLAY;
    if (std::strcmp(text, "sequence") == 0) return Zadivo::TRANS_TYPE_SEQUENCE;
    if (std::strcmp(text, "channelblend") == 0) return Zadivo::TRANS_TYPE_CHANNELBLEND;
    return Zadivo::TRANS_TYPE_BLEND;
}

// The key a source sets: its rename when it has one, else its own name.
Util::FastString<30> KeyOf(const AttributeParam& p, const Util::FastString<30>& source) {
    return p.mRename != Util::FastString<30>() ? p.mRename : source;
}

bool Start(Zadivo::Animatable& anim, const Util::FastString<36>& name, const Zadivo::TransitionParams& t, float speed) {
    switch (t.mTransType) {
    case Zadivo::TRANS_TYPE_PLAY: return anim.PlayAnim(name, speed, 0.0f);
    case Zadivo::TRANS_TYPE_BLEND:
        return anim.TransitionBlendAnim(name, t.mBlendLength, speed, 0.0f, t.BlendWithCurrentFrame(), t.mTransPlacement);
    case Zadivo::TRANS_TYPE_CHANNELBLEND:
        return anim.TransitionChannelBlendAnim(name, t.mBlendLength, speed, 0.0f, t.BlendWithCurrentFrame(),
                                               t.mTransPlacement, t.UseChannelFromWeights());
    case Zadivo::TRANS_TYPE_SEQUENCE: return anim.SequenceAnim(name, speed, 0.0f, t.mTransPlacement);
    default: return false;  // no kind chosen
    }
}

}  // namespace

Zadivo::TransitionParams ReadTransitionParams(const StateGraph::IAttributeMap& a) {
    return Zadivo::TransitionParams(ParseTransType(a.GetString("transType")), a.GetFloat("time", 0.2f),
                                    a.GetBool("blendWithCurrentFrame", false),
                                    a.GetBool("transitionUnder", false) ? Zadivo::UNDER : Zadivo::OVER,
                                    a.GetBool("useChannelFromWeights", false));
}

void UpdateIntentAttrRename(const Context& context, const Util::FastString<36>& intent,
                            const Util::FastString<30>& attribute, bool normalize) {
    Zadivo::Animatable* anim = AnimatableOf(context);
    const IMotionGraph* mg = FindOnEntity<IMotionGraph>(context);
    float value = 0.0f;
    if (anim && mg && mg->GetMotionGraphIntents().HasIntent(intent, value)) anim->AddSettableAtt(attribute, value, normalize);
}

void UpdateAttributes(const std::vector<AttributeParam>& list, const Context& context, bool begin) {
    Zadivo::Animatable* anim = AnimatableOf(context);
    const Skater::ISkaterMotionGraph* smg = FindOnEntity<Skater::ISkaterMotionGraph>(context);
    if (!anim || !smg) return;
    for (const AttributeParam& p : list) {
        switch (p.mType) {
        case FROM_INTENT:
            UpdateIntentAttrRename(context, p.mIntent, KeyOf(p, Util::FastString<30>(p.mIntent)), p.mNormalize);
            break;
        case FROM_LAST_ANIM: {
            if (!begin) break;
            Zadivo::Attribute a;
            // Vector and contact attributes carry no one value to copy.
            if (anim->GetTreeAttr(p.mAttribute, a) && (a.mType == Zadivo::Attribute::kFloat || a.mType == Zadivo::Attribute::kNone))
                anim->AddSettableAtt(KeyOf(p, p.mAttribute), a.GetFloat(), false);
            break;
        }
        case FROM_FILTERED_INTENT: {
            float value = 0.0f;
            if (smg->GetFilteredMotionGraphIntents().HasIntent(p.mIntent, value))
                anim->AddSettableAtt(KeyOf(p, Util::FastString<30>(p.mIntent)), value, p.mNormalize);
            break;
        }
        default: break;
        }
    }
}

// ---- PlayAnimation --------------------------------------------------------------------------

PlayAnimation::PlayAnimation(StateGraph::State* parent, const StateGraph::IAttributeMap& a)
    : Behaviour(parent, a), mTransitionParams(ReadTransitionParams(a)), mAnimName(a.GetString("anim", "")),
      mPlayBackSpeed(a.GetFloat("playBackSpeed", 1.0f)), mHasSwitchAnim(a.GetString("switchAnim") != nullptr),
      mHasMirrorAnim(a.GetString("mirrorAnim") != nullptr) {
    mSwitchAnimName = mHasSwitchAnim ? Util::FastString<36>(a.GetString("switchAnim")) : mAnimName;
    mMirrorAnimName = mHasMirrorAnim ? Util::FastString<36>(a.GetString("mirrorAnim")) : mAnimName;
}

StateGraph::Ref<StateGraph::Instance> PlayAnimation::CreateInstance() const { return Skater::MakeData<Data>(); }

void PlayAnimation::AddParam(const StateGraph::IAttributeMap& a) { mIntentAttrList.push_back(AttributeParam::FromAttributes(a)); }

void PlayAnimation::Begin(const Context& context) const {
    if (auto* data = static_cast<Data*>(context.mInstance)) data->mFirstUpdate = 1;
    Zadivo::Animatable* anim = AnimatableOf(context);
    const Skater::ISkaterAnim* skater = FindOnEntity<Skater::ISkaterAnim>(context);
    IMotionGraph* mg = FindOnEntity<IMotionGraph>(context);
    if (!anim || !skater || !mg) return;
    // The settable attributes go in before the new tree is built.
    UpdateAttributes(mIntentAttrList, context, true);
    // The pro skater's name, so the tree built next can pick that skater's variant.
    anim->SetConstructionAttr(kProSkaterAttr, skater->GetSelectedProSkater());
    // A pending override applies to exactly one start, used or not.
    Zadivo::TransitionParams params = mTransitionParams;
    if (mg->GetNextAnimTransOveride().mTransType != Zadivo::TRANS_TYPE_DEFAULT) params = mg->GetNextAnimTransOveride();
    mg->ClearNextAnimTransOveride();
    Util::FastString<36> name = mAnimName;
    if (mHasSwitchAnim && skater->GetIsSwitch()) name = mSwitchAnimName;
    if (mHasMirrorAnim && skater->GetIsMirrored()) name = mMirrorAnimName;
    if (!Start(*anim, name, params, mPlayBackSpeed)) anim->PlayAnim(kFallbackAnim, 1.0f, 0.0f);
}

void PlayAnimation::Update(const Context& context) const {
    auto* data = static_cast<Data*>(context.mInstance);
    // Begin has just set the values: the first update leaves them.
    if (data && !data->mFirstUpdate) UpdateAttributes(mIntentAttrList, context, false);
    if (data) data->mFirstUpdate = 0;
}

// ---- OverideNextAnimTransition, ResetSkaterAnimation ----------------------------------------

OverideNextAnimTransition::OverideNextAnimTransition(StateGraph::State* parent, const StateGraph::IAttributeMap& a)
    : Behaviour(parent, a), mTransitionParams(ReadTransitionParams(a)) {}

void OverideNextAnimTransition::End(const Context& context) const {
    if (IMotionGraph* mg = FindOnEntity<IMotionGraph>(context)) mg->NextAnimTransOveride(mTransitionParams);
}

void ResetSkaterAnimation::Begin(const Context& context) const {
    if (IActionGraph* ag = FindOnEntity<IActionGraph>(context)) ag->Reset();
    if (Skater::ISkaterMotionGraph* smg = FindOnEntity<Skater::ISkaterMotionGraph>(context)) smg->SkaterMotionGraphReset();
    if (Skater::ISkaterAnim* anim = FindOnEntity<Skater::ISkaterAnim>(context)) anim->ResetSkaterAnim();
}

}  // namespace Vyk::Behaviours
