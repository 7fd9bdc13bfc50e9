#pragma once
// The behaviours that start the skater's animations from the motion graph: PlayAnimation (the
// named tree, or its switch or mirrored variant, started by play, blend, channel blend or
// sequence, with settable attributes from intents, filtered intents or the previous animation),
// OverideNextAnimTransition (how the next start goes) and ResetSkaterAnimation.

#include <cstdint>
#include <vector>

#include "Zadivo/Animatable.h"
#include "skater/AttributeParam.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/FastString.h"

namespace Vyk::Behaviours {

// The five transition attributes: "transType" ("play", "sequence", "channelblend", exactly; any
// other text or none: a blend), "time" (0.2), "blendWithCurrentFrame", "transitionUnder" and
// "useChannelFromWeights".
Zadivo::TransitionParams ReadTransitionParams(const StateGraph::IAttributeMap& attributes);

// The intent's value as the settable attribute `attribute`, when the entity has an animatable and
// a motion graph and the motion-graph intents hold the intent.
void UpdateIntentAttrRename(const StateGraph::Context& context, const Util::FastString<36>& intent,
                            const Util::FastString<30>& attribute, bool normalize);
// Each source of the list in order; the previous animation's attributes only when `begin`.
void UpdateAttributes(const std::vector<AttributeParam>& list, const StateGraph::Context& context, bool begin);

class PlayAnimation final : public StateGraph::Behaviour {
public:
    // What a start falls back to when the named tree cannot be started.
    static constexpr Util::FastString<36> kFallbackAnim{"KeepDefaultAnim"};

    struct Data : StateGraph::Instance {
        uint8_t mFirstUpdate = 0;
    };

    PlayAnimation(StateGraph::State* parent, const StateGraph::IAttributeMap& attributes);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override;
    void AddParam(const StateGraph::IAttributeMap& attributes) override;
    void Begin(const StateGraph::Context& context) const override;
    void Update(const StateGraph::Context& context) const override;

    const Zadivo::TransitionParams& GetTransitionParams() const { return mTransitionParams; }
    const std::vector<AttributeParam>& GetIntentAttrList() const { return mIntentAttrList; }
    const Util::FastString<36>& GetAnimName() const { return mAnimName; }

private:
    Zadivo::TransitionParams mTransitionParams;
    Util::FastString<36> mAnimName;
    Util::FastString<36> mSwitchAnimName;
    Util::FastString<36> mMirrorAnimName;
    float mPlayBackSpeed;
    std::vector<AttributeParam> mIntentAttrList;
    uint32_t mHasSwitchAnim : 1;
    uint32_t mHasMirrorAnim : 1;
};

class OverideNextAnimTransition final : public StateGraph::Behaviour {
public:
    OverideNextAnimTransition(StateGraph::State* parent, const StateGraph::IAttributeMap& attributes);
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void End(const StateGraph::Context& context) const override;

private:
    Zadivo::TransitionParams mTransitionParams;
};

class ResetSkaterAnimation final : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const StateGraph::Context& context) const override;
};

inline bool RegisteredPlayAnimation = false;
inline bool RegisteredOverideNextAnimTransition = false;
inline bool RegisteredResetSkaterAnimation = false;

}  // namespace Vyk::Behaviours
