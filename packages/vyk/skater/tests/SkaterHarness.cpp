#include "skater/tests/SkaterHarness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Zadivo/ChannelAnimatable.h"
#include "dizov/XAllocator.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "platform/dvd/DiscHost.h"
#include "skater/SkaterAnim.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/HierarchicalController.h"

namespace skater_test {

namespace {

using StateGraph::HierarchicalController;

constexpr char kDisc[] = "skaterharness";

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

}  // namespace

void WriteGraph(const std::string& name, const std::string& xml) {
    static const bool mounted = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/.keep", "");
        return corvalo::test::MountTestDisc(kDisc);
    }();
    ASSERT_TRUE(mounted);
    corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/" + name, xml);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / kDisc).string());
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
        mAnim = new Vyk::Skater::SkaterAnim(this, Zadivo::TRANSIENT, true);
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
    if (!mAnim) return;
    for (const Zadivo::SettableAtt& a : mAnim->GetSettableAtts())
        Append(mSettable, Text(a.mAttr.mName) + "=" + Number(a.mAttr.GetFloat()));
    if (!mAnim->IsInitialized()) return;
    mAnim->SetAttributes();
    mAnim->AddTime(seconds);
    mAnim->ProcessTreeAttrs();
    mAnim->TrimLowWeightAnimations();
    mAnim->ToggleSkaterStates();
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
           Join(channels);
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
