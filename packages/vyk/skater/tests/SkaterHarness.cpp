#include "skater/tests/SkaterHarness.h"

#include <cstdio>

#include "Zadivo/ChannelAnimatable.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "skater/SkaterAnim.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/HierarchicalController.h"

namespace skater_test {

namespace {

using StateGraph::HierarchicalController;

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(v));
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Names keep no case: they show in capitals.
template <int N> std::string Text(const Util::FastString<N>& name) {
    char text[N + 1] = {};
    name.ToUpperString(text);
    return text;
}

std::string Leaf(const HierarchicalController* c) {
    const StateGraph::State* leaf = c ? c->GetCurrentState() : nullptr;
    return leaf ? leaf->GetName() : "-";
}

std::string Join(const std::string& list) { return list.empty() ? "-" : list; }

void Append(std::string& list, const std::string& item) { list += (list.empty() ? "" : " ") + item; }

std::string Call(const char* call, const Util::FastString<36>& name) { return std::string(call) + " " + Text(name); }

std::string Speed(float speed) { return " x" + Number(speed); }
std::string Placement(Zadivo::eTransitionPlacement placement) { return placement == Zadivo::UNDER ? " under" : " over"; }

}  // namespace

// Notes a call unless it is made from inside another noted one (a blend with nothing playing
// plays, say), for as long as it runs.
struct NoteScope {
    NoteScope(HarnessAnim& anim, std::string call) : mAnim(anim) {
        if (mAnim.mDepth++ == 0) mAnim.mCalls.push_back(std::move(call));
    }
    ~NoteScope() { --mAnim.mDepth; }
    HarnessAnim& mAnim;
};

void HarnessAnim::ResetSkaterAnim() {
    if (mBeforeReset) mBeforeReset();
    SkaterAnim::ResetSkaterAnim();
}

bool HarnessAnim::PlayAnim(const Name36& name, float speed, float time) {
    const NoteScope scope(*this, Call("play", name) + Speed(speed));
    return SkaterAnim::PlayAnim(name, speed, time);
}
bool HarnessAnim::SequenceAnim(const Name36& name, float speed, float time, Zadivo::eTransitionPlacement placement) {
    const NoteScope scope(*this, Call("sequence", name) + Speed(speed) + Placement(placement));
    return SkaterAnim::SequenceAnim(name, speed, time, placement);
}
bool HarnessAnim::TransitionBlendAnim(const Name36& name, float length, float speed, float time, bool fromCurrentFrame,
                                      Zadivo::eTransitionPlacement placement) {
    const NoteScope scope(*this, Call("blend", name) + " " + Number(length) + Speed(speed) + Placement(placement) +
                                 (fromCurrentFrame ? " frame" : ""));
    return SkaterAnim::TransitionBlendAnim(name, length, speed, time, fromCurrentFrame, placement);
}
bool HarnessAnim::TransitionChannelBlendAnim(const Name36& name, float length, float speed, float time,
                                             bool fromCurrentFrame, Zadivo::eTransitionPlacement placement,
                                             bool useFromWeights) {
    const NoteScope scope(*this, Call("channelblend", name) + " " + Number(length) + Speed(speed) + Placement(placement) +
                                 (fromCurrentFrame ? " frame" : "") + (useFromWeights ? " weights" : ""));
    return SkaterAnim::TransitionChannelBlendAnim(name, length, speed, time, fromCurrentFrame, placement, useFromWeights);
}
Zadivo::eChannelStatus HarnessAnim::NewChannel(const Name36& channel, const Name36& anim, Zadivo::tChannelParams params) {
    const NoteScope scope(*this, Call("channel", channel) + " " + Text(anim) + " in " + Number(params.blendInLength) +
                                     " out " + Number(params.blendOutLength));
    return SkaterAnim::NewChannel(channel, anim, params);
}
Zadivo::eChannelStatus HarnessAnim::TransitionTo(const Name36& channel, const Name36& anim, float blendLength,
                                                 Zadivo::tChannelParams params, bool resurrect, bool create) {
    const NoteScope scope(*this, Call("transitionto", channel) + " " + Text(anim));
    return SkaterAnim::TransitionTo(channel, anim, blendLength, params, resurrect, create);
}
Zadivo::eChannelStatus HarnessAnim::SequenceTo(const Name36& channel, const Name36& anim, Zadivo::tChannelParams params,
                                               bool resurrect, bool create) {
    const NoteScope scope(*this, Call("sequenceto", channel) + " " + Text(anim));
    return SkaterAnim::SequenceTo(channel, anim, params, resurrect, create);
}
void HarnessAnim::EndChannelPrematurely(const Name36& channel) {
    const NoteScope scope(*this, Call("end", channel));
    SkaterAnim::EndChannelPrematurely(channel);
}
void HarnessAnim::EndChannelPrematurely(const Name36& channel, float length, bool fromLastFrame) {
    const NoteScope scope(*this, Call("end", channel));
    SkaterAnim::EndChannelPrematurely(channel, length, fromLastFrame);
}
void HarnessAnim::EndAllChannelsPrematurely() {
    const NoteScope scope(*this, "endall");
    SkaterAnim::EndAllChannelsPrematurely();
}
void HarnessAnim::EndAllChannelsPrematurely(float length, bool fromLastFrame) {
    const NoteScope scope(*this, "endall");
    SkaterAnim::EndAllChannelsPrematurely(length, fromLastFrame);
}

HarnessSkater::HarnessSkater(StateGraph::Cache& cache, const std::string& actionGraph, const std::string& motionGraph,
                             Zadivo::PlaybackData* playback, uint32_t parts) {
    if (parts & kPhysicsPart) {
        mPhysics = new HarnessPhysics(this);
        SetPhysicsOutput(&mPhysics->mOut);
    }
    if (parts & kActionGraphPart) {
        mActionGraph = new Vyk::ActionGraph(this, HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
        if (!actionGraph.empty() && mActionGraph->GetController())
            mActionGraph->GetController()->Load(&cache, actionGraph.c_str());
    }
    if (parts & kMotionGraphPart) {
        if (parts & kSkaterMotionGraphPart) mMotionGraph = mSkaterMotionGraph = new Vyk::Skater::SkaterMotionGraph(this, 0, 0);
        else mMotionGraph = new Vyk::MotionGraph(this, HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
        if (!motionGraph.empty() && mMotionGraph->GetController())
            mMotionGraph->GetController()->Load(&cache, motionGraph.c_str());
    }
    if (parts & kAnimationPart) {
        mAnim = new HarnessAnim(this);
        mAnim->Initialize(playback, Vyk::Skater::GOOFY, Vyk::Skater::ROCK, nullptr);
    }
}

HarnessSkater::~HarnessSkater() {
    // Graphs first: their behaviours may still hold on to the other parts.
    delete mActionGraph;
    delete mMotionGraph;
    delete mAnim;
    SetPhysicsOutput(nullptr);
    delete mPhysics;
}

void HarnessSkater::Step(const HarnessStep& step, float seconds) {
    if (mAnim) mAnim->mCalls.clear();
    if (mActionGraph) {
        Vyk::Intents& intents = mActionGraph->GetActionGraphIntents();
        intents.Clear();
        for (const auto& [name, value] : step.intents) intents[Vyk::Intents::Name(name.c_str())] = value;
    }
    if (mPhysics && step.physics) step.physics(mPhysics->mOut);
    if (mActionGraph && mActionGraph->GetController()) mActionGraph->GetController()->Update(seconds);
    if (mSkaterMotionGraph) mSkaterMotionGraph->ClearMgAttributes();
    if (mMotionGraph && mMotionGraph->GetController()) mMotionGraph->GetController()->Update(seconds);
    mSettable.clear();
    mSettableValues.clear();
    if (!mAnim) return;
    for (const Zadivo::SettableAtt& a : mAnim->GetSettableAtts()) {
        Append(mSettable, Text(a.mAttr.mName) + "=" + Number(a.mAttr.GetFloat()));
        mSettableValues.emplace_back(a.mAttr.mName, a.mAttr.GetFloat());
    }
    if (!mAnim->IsInitialized()) return;
    mAnim->SetAttributes();
    mAnim->AddTime(seconds);
    mAnim->ProcessTreeAttrs();
    mAnim->TrimLowWeightAnimations();
    mAnim->ToggleSkaterStates();
}

bool HarnessSkater::SettableValue(const char* name, float& value) const {
    for (const auto& [key, v] : mSettableValues)
        if (key == Util::FastString<30>(name)) return value = v, true;
    return false;
}

std::string HarnessSkater::Calls() const {
    std::string calls;
    if (mAnim)
        for (const std::string& call : mAnim->mCalls) calls += (calls.empty() ? "" : "; ") + call;
    return Join(calls);
}

std::string HarnessSkater::Observe() const {
    std::string mgi, mga, con, channels;
    if (mMotionGraph) {
        const Vyk::Intents& intents = mMotionGraph->GetMotionGraphIntents();
        for (uint32_t i = 0; i < intents.Size(); ++i)
            Append(mgi, Text(intents.GetName(i)) + "=" + Number(intents.GetValue(i)));
    }
    if (mSkaterMotionGraph) {
        for (const Vyk::Skater::MgAttribute& a : mSkaterMotionGraph->GetMgAttributes())
            Append(mga, Text(a.mName) + "=" + Number(a.mVal));
    }
    std::string anim = "-";
    if (mAnim) {
        for (const std::string& key : mWatchedConstructionKeys)
            if (mAnim->HasConstructionAttr(Util::FastString<30>(key.c_str()))) Append(con, key);
        if (mAnim->GetBaseAnim()) anim = Text(mAnim->GetBaseAnimName());
        for (const auto* c = mAnim->GetRootChannel(); c; c = c->mBase) Append(channels, Text(c->mName));
    }
    return "AG " + Leaf(mActionGraph ? mActionGraph->GetController() : nullptr) + " MG " +
           Leaf(mMotionGraph ? mMotionGraph->GetController() : nullptr) + " | mgi " + Join(mgi) + " | mga " +
           Join(mga) + " | set " + Join(mSettable) + " | con " + Join(con) + " | anim " + anim + " | ch " +
           Join(channels) + " | calls " + Calls();
}

std::vector<std::string> HarnessSkater::Run(const std::vector<HarnessStep>& steps, float seconds) {
    std::vector<std::string> lines;
    for (const HarnessStep& step : steps) {
        Step(step, seconds);
        lines.push_back(Observe());
    }
    return lines;
}

}  // namespace skater_test
