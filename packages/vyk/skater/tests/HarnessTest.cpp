// The behaviour harness with test behaviours, one per interface a skater's nodes reach: what a
// run of real graphs over a table of steps shows, and that a node whose interface the skater
// lacks does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Zadivo/ChannelAnimatable.h"
#include "dizov/SingletonHolder.h"
#include "entitytypes/SkaterMotionGraph.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "skater/NodeSupport.h"
#include "skater/SkaterAnim.h"
#include "skater/tests/HarnessFixture.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Factory.h"

namespace {

using namespace skater_test;
using StateGraph::Context;
using StateGraph::IAttributeMap;
using StateGraph::Ref;
using Vyk::Skater::FindOnEntity;
using Name30 = Util::FastString<30>;
using Name36 = Util::FastString<36>;

// IMotionGraph: sets "intent" to "value" when it begins.
class HarnessMgIntent : public StateGraph::Behaviour {
public:
    HarnessMgIntent(StateGraph::State* parent, const IAttributeMap& a)
        : Behaviour(parent, a), mIntent(a.GetString("intent", "")), mValue(a.GetFloat("value", 1.0f)) {}
    Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const Context& c) const override {
        if (Vyk::IMotionGraph* mg = FindOnEntity<Vyk::IMotionGraph>(c)) mg->GetMotionGraphIntents()[mIntent] = mValue;
    }
    Name36 mIntent;
    float mValue;
};

// ISkaterMotionGraph: hands "attribute" = "value" to the physics every step.
class HarnessMgAttribute : public StateGraph::Behaviour {
public:
    HarnessMgAttribute(StateGraph::State* parent, const IAttributeMap& a)
        : Behaviour(parent, a), mName(a.GetString("attribute", "")), mValue(a.GetFloat("value")) {}
    Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Update(const Context& c) const override {
        if (auto* mg = FindOnEntity<Vyk::Skater::ISkaterMotionGraph>(c)) mg->AddMgAttribute(mName, mValue);
    }
    Name36 mName;
    float mValue;
};

// IAnimatable: plays "anim" when it begins, with "attribute" = "value" settable every step and the
// construction attribute "key" = "set" when given.
class HarnessPlay : public StateGraph::Behaviour {
public:
    HarnessPlay(StateGraph::State* parent, const IAttributeMap& a)
        : Behaviour(parent, a), mAnim(a.GetString("anim", "")), mSettable(a.GetString("attribute", "")),
          mValue(a.GetFloat("value")), mKey(a.GetString("key", "")), mSet(a.GetString("set", "")) {}
    Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const Context& c) const override {
        auto* found = FindOnEntity<Zadivo::IAnimatable>(c);
        if (!found) return;
        auto* anim = static_cast<Zadivo::Animatable*>(found);
        if (mKey != Name30()) anim->SetConstructionAttr(mKey, mSet);
        if (mAnim != Name36()) anim->PlayAnim(mAnim, 1.0f, 0.0f);
    }
    void Update(const Context& c) const override {
        auto* found = FindOnEntity<Zadivo::IAnimatable>(c);
        if (found && mSettable != Name30()) static_cast<Zadivo::Animatable*>(found)->AddSettableAtt(mSettable, mValue, false);
    }
    Name36 mAnim;
    Name30 mSettable;
    float mValue;
    Name30 mKey, mSet;
};

// IChannelAnimatable: opens "channel" playing "anim" when it begins, ends it when it ends.
class HarnessChannel : public StateGraph::Behaviour {
public:
    HarnessChannel(StateGraph::State* parent, const IAttributeMap& a)
        : Behaviour(parent, a), mChannel(a.GetString("channel", "")), mAnim(a.GetString("anim", "")) {}
    Ref<StateGraph::Instance> CreateInstance() const override { return nullptr; }
    void Begin(const Context& c) const override {
        if (auto* found = FindOnEntity<Zadivo::IChannelAnimatable>(c))
            static_cast<Zadivo::ChannelAnimatable*>(found)->NewChannel(mChannel, mAnim, Zadivo::tChannelParams{});
    }
    Name36 mChannel, mAnim;
};

// IActionGraph: the action graph has "intent" this step.
class HarnessAgIntent : public StateGraph::Condition {
public:
    HarnessAgIntent(StateGraph::ExpressionOperator* parent, const IAttributeMap& a)
        : Condition(parent, a), mIntent(a.GetString("intent", "")) {}
    bool ActivationFunc(const Context& c) const override {
        const Vyk::IActionGraph* ag = FindOnEntity<Vyk::IActionGraph>(c);
        return ag && ag->GetActionGraphIntents().HasIntent(mIntent);
    }
    Name36 mIntent;
};

// IPhysical: the physics reports a wipeout.
class HarnessWipingOut : public StateGraph::Condition {
public:
    HarnessWipingOut(StateGraph::ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a) {}
    bool ActivationFunc(const Context& c) const override {
        const Vyk::Physics::IPhysical* physical = FindOnEntity<Vyk::Physics::IPhysical>(c);
        return physical && physical->GetIsWipingOut();
    }
};

// ISkaterAnim: the skater rides its natural stance.
class HarnessRidingNatural : public StateGraph::Condition {
public:
    HarnessRidingNatural(StateGraph::ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a) {}
    bool ActivationFunc(const Context& c) const override {
        const auto* anim = FindOnEntity<Vyk::Skater::ISkaterAnim>(c);
        return anim && !anim->GetIsSwitch();
    }
};

// ISkaterMotionGraph with the tuning and the physics: it is time to get ready to land.
class HarnessPrepareLand : public StateGraph::Condition {
public:
    HarnessPrepareLand(StateGraph::ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a) {}
    bool ActivationFunc(const Context& c) const override {
        const auto* mg = FindOnEntity<Vyk::Skater::ISkaterMotionGraph>(c);
        return mg && mg->IsTimeToPrepareLand(c);
    }
};

void RegisterHarnessClasses() {
    static const bool done = [] {
        auto* behaviours = dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance();
        behaviours->RegisterNewClass<HarnessMgIntent>("HarnessMgIntent");
        behaviours->RegisterNewClass<HarnessMgAttribute>("HarnessMgAttribute");
        behaviours->RegisterNewClass<HarnessPlay>("HarnessPlay");
        behaviours->RegisterNewClass<HarnessChannel>("HarnessChannel");
        auto* conditions = dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance();
        conditions->RegisterNewClass<HarnessAgIntent>("HarnessAgIntent");
        conditions->RegisterNewClass<HarnessWipingOut>("HarnessWipingOut");
        conditions->RegisterNewClass<HarnessPrepareLand>("HarnessPrepareLand");
        conditions->RegisterNewClass<HarnessRidingNatural>("HarnessRidingNatural");
        return true;
    }();
    (void)done;
}

const char kActionGraph[] = R"(<state name="OnBoard">
  <state name="Pushing"><expression><condition name="HarnessAgIntent" intent="Push" mask="always"/></expression>
    <behaviour name="HarnessMgIntent" intent="Push" value="1"/></state>
  <state name="Rolling"/>
</state>)";

const char kMotionGraph[] = R"(<state name="Skate">
  <state name="Ride">
    <behaviour name="HarnessPlay" anim="RIDE" key="Stance" set="Switch"/>
    <behaviour name="HarnessMgAttribute" attribute="Speed" value="0.5"/>
    <transition target="Air"><expression><condition name="HarnessAgIntent" intent="Ollie"/></expression></transition>
  </state>
  <state name="Air" interruptable="false">
    <behaviour name="HarnessChannel" channel="Arms" anim="ARMS"/>
    <behaviour name="HarnessPlay" attribute="Lean" value="0.25"/>
    <transition target="Wipe"><expression><condition name="HarnessWipingOut"/></expression></transition>
  </state>
  <state name="Wipe" interruptable="false"><behaviour name="HarnessMgIntent" intent="Wipeout" value="2"/></state>
</state>)";

void WipingOut(Vyk::Physics::PhysOut& out) { out.mState->mIsWipingOut = true; }

class Harness : public HarnessTestBase {
protected:
    void SetUp() override {
        HarnessTestBase::SetUp();
        RegisterHarnessClasses();
    }
};

TEST_F(Harness, GraphsRunFromAStepTable) {
    WriteGraph("harness/action.xml", kActionGraph);
    WriteGraph("harness/motion.xml", kMotionGraph);
    HarnessSkater skater(cache, "harness/action.xml", "harness/motion.xml", &Clips().playback);
    ASSERT_NE(skater.GetActionGraph()->GetController()->GetRootState(), nullptr);
    ASSERT_NE(skater.GetMotionGraph()->GetController()->GetRootState(), nullptr);
    skater.mWatchedConstructionKeys = {"Stance"};
    const std::vector<HarnessStep> steps = {
        {{}, nullptr,
         "AG Rolling MG Ride | mgi - | mga SPEED=0.5 | set - | con Stance | anim RIDE | ch - | calls play RIDE x1"},
        {{{"Push", 1.0f}}, nullptr,
         "AG Pushing MG Ride | mgi PUSH=1 | mga SPEED=0.5 | set - | con Stance | anim RIDE | ch - | calls -"},
        {{{"Ollie", 1.0f}}, nullptr,
         "AG Rolling MG Air | mgi PUSH=1 | mga - | set LEAN=0.25 | con Stance | anim RIDE | ch ARMS | calls channel ARMS ARMS in 0.2 out 0.2"},
        {{}, nullptr, "AG Rolling MG Air | mgi PUSH=1 | mga - | set LEAN=0.25 | con Stance | anim RIDE | ch ARMS | calls -"},
        {{}, &WipingOut,
         "AG Rolling MG Wipe | mgi PUSH=1 WIPEOUT=2 | mga - | set - | con Stance | anim RIDE | ch ARMS | calls -"},
    };
    std::vector<std::string> expected;
    for (const HarnessStep& s : steps) expected.push_back(s.expected);
    EXPECT_EQ(skater.Run(steps), expected);
}

TEST_F(Harness, ANodeOnASkaterLackingItsInterfaceDoesNothing) {
    struct Row {
        const char* what;
        HarnessPart missing;
        bool inActionGraph;  // the node's graph; the other one stays empty
        const char* node;    // inside the state the graph starts in
        HarnessStep step;
    };
    // Each condition's transition leads to a state marking the motion graph's intents.
    const char* const kMark = R"(<state name="Marked"><behaviour name="HarnessMgIntent" intent="Marked"/></state>)";
    const Row rows[] = {
        {"motion-graph intent", kMotionGraphPart, true, R"(<behaviour name="HarnessMgIntent" intent="Push"/>)", {}},
        {"skater motion-graph attribute", kSkaterMotionGraphPart, false,
         R"(<behaviour name="HarnessMgAttribute" attribute="Speed" value="1"/>)", {}},
        {"animation", kAnimationPart, false, R"(<behaviour name="HarnessPlay" anim="RIDE" attribute="Lean" value="1"/>)", {}},
        {"channel", kAnimationPart, false, R"(<behaviour name="HarnessChannel" channel="Arms" anim="ARMS"/>)", {}},
        {"action-graph intent", kActionGraphPart, false,
         R"(<transition target="Marked"><expression><condition name="HarnessAgIntent" intent="Ollie"/></expression></transition>)",
         {{{"Ollie", 1.0f}}, nullptr, ""}},
        {"stance", kAnimationPart, false,
         R"(<transition target="Marked"><expression><condition name="HarnessRidingNatural"/></expression></transition>)", {}},
        {"physics", kPhysicsPart, false,
         R"(<transition target="Marked"><expression><condition name="HarnessWipingOut"/></expression></transition>)",
         {{}, &WipingOut, ""}},
    };
    int index = 0;
    for (const Row& r : rows) {
        const std::string graph = std::string(R"(<state name="Top"><state name="Start">)") + r.node + "</state>" + kMark +
                                  "</state>";
        const std::string file = "harness/lacking" + std::to_string(index++) + ".xml";
        WriteGraph(file, graph);
        const std::string action = r.inActionGraph ? file : "", motion = r.inActionGraph ? "" : file;
        const std::vector<HarnessStep> steps(3, r.step);
        // With every part the node acts, so the run shows it ...
        HarnessSkater whole(cache, action, motion, &Clips().playback);
        const std::vector<std::string> acted = whole.Run(steps);
        // ... and without its part it shows no more than a skater whose graph lacks the node.
        HarnessSkater lacking(cache, action, motion, &Clips().playback, kAllParts & ~r.missing);
        const std::vector<std::string> got = lacking.Run(steps);
        WriteGraph(file + ".empty", R"(<state name="Top"><state name="Start"/>)" + std::string(kMark) + "</state>");
        const std::string emptyAction = r.inActionGraph ? file + ".empty" : "", emptyMotion = r.inActionGraph ? "" : file + ".empty";
        HarnessSkater bare(cache, emptyAction, emptyMotion, &Clips().playback, kAllParts & ~r.missing);
        const std::vector<std::string> none = bare.Run(steps);
        EXPECT_NE(acted.back(), none.back()) << r.what << ": the node should act on a whole skater";
        EXPECT_EQ(got, none) << r.what;
    }
}

// The skater motion graph's landing test reads the test vault's tuning and the physics seam's
// record: falling onto a valid trajectory 0.5 s from the ground, with 2 m to cover at 1 m/s.
TEST_F(Harness, TuningFromTheTestVaultReachesTheNodes) {
    WriteGraph("harness/landing.xml", R"(<state name="Skate">
      <state name="Air"><transition target="Preland"><expression><condition name="HarnessPrepareLand"/></expression></transition></state>
      <state name="Preland" interruptable="false"><behaviour name="HarnessMgIntent" intent="Preland"/></state></state>)");
    auto falling = [](float vy, bool trajectory) {
        return [=](Vyk::Physics::PhysOut& out) {
            out.mAir->mLandingNormal.y = 1.0f;  // flat: no tilt to wait for
            out.mSystemReckoning->mCentreOfMassVelocity.y = vy;
            out.mAir->mIsTrajValid = trajectory;
            out.mAir->mTrajCollNormal.y = 1.0f;
            out.mAir->mTrajCollisionTime = 0.5f;
            out.mAnimation->mCentreOfMassToDeck = 0.0f;
        };
    };
    HarnessSkater skater(cache, "", "harness/landing.xml", &Clips().playback);
    const std::vector<HarnessStep> steps = {
        {{}, falling(1.0f, true), "AG - MG Air | mgi - | mga - | set - | con - | anim - | ch - | calls -"},
        {{}, falling(-1.0f, false), "AG - MG Air | mgi - | mga - | set - | con - | anim - | ch - | calls -"},
        {{}, falling(-1.0f, true), "AG - MG Preland | mgi PRELAND=1 | mga - | set - | con - | anim - | ch - | calls -"},
    };
    std::vector<std::string> expected;
    for (const HarnessStep& s : steps) expected.push_back(s.expected);
    EXPECT_EQ(skater.Run(steps), expected);
}

}  // namespace
