#include <gtest/gtest.h>

#include "TestNodes.h"
#include "vykstatecore/Factory.h"

namespace {

using namespace StateGraph;
using sgtest::Attrs;

class FirstSpelling : public sgtest::RecordingBehaviour {
public:
    using RecordingBehaviour::RecordingBehaviour;
};
class SecondSpelling : public sgtest::RecordingBehaviour {
public:
    using RecordingBehaviour::RecordingBehaviour;
};

TEST(StateGraphFactory, CreatesByNameIgnoringCaseUnderTheRegisteredSpelling) {
    sgtest::RegisterTestClasses();
    auto* behaviours = dizov::SingletonHolder<BehaviourFactory>::Instance();
    EXPECT_STREQ(dizov::SingletonHolder<BehaviourFactory>::sName, "StateGraph::TheBehaviourFactory");
    Ref<State> root = new State(nullptr, Attrs{{"name", "root"}});
    Behaviour* b = behaviours->Create(root.Get(), Attrs{{"name", "playanimation"}});
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "playanimation");
    EXPECT_STREQ(behaviours->RegisteredName("PLAYANIMATION"), "PlayAnimation");
    EXPECT_EQ(root->GetBehaviours().Size(), 1u);
    EXPECT_EQ(behaviours->Create(root.Get(), Attrs{{"name", "NoSuchBehaviour"}}), nullptr);
    EXPECT_EQ(behaviours->Create(root.Get(), Attrs{}), nullptr);
    EXPECT_EQ(root->GetBehaviours().Size(), 1u);
}

TEST(StateGraphFactory, NamesDifferingInCaseLeaveTheSecond) {
    BehaviourFactory factory;
    static const char kFirst[] = "CaseTwin";
    static const char kSecond[] = "casetwin";
    EXPECT_TRUE(factory.RegisterNewClass<FirstSpelling>(kFirst));
    EXPECT_TRUE(factory.RegisterNewClass<SecondSpelling>(kSecond));
    EXPECT_EQ(factory.GetCount(), 1u);
    EXPECT_EQ(factory.RegisteredName("CASETWIN"), kSecond);
    Ref<State> root = new State(nullptr, Attrs{});
    Behaviour* b = factory.Create(root.Get(), Attrs{{"name", "CaseTwin"}});
    ASSERT_NE(b, nullptr);
    EXPECT_NE(dynamic_cast<SecondSpelling*>(b), nullptr);
}

TEST(StateGraphFactory, EachFactoryKeepsItsOwnClasses) {
    sgtest::RegisterTestClasses();
    Ref<State> root = new State(nullptr, Attrs{});
    auto* t = new Transition(root.Get(), Attrs{{"target", "x"}});
    auto* hooks = dizov::SingletonHolder<TransitionHookFactory>::Instance();
    EXPECT_EQ(hooks->Create(t, Attrs{{"name", "PlayAnimation"}}), nullptr);
    EXPECT_NE(hooks->Create(t, Attrs{{"name", "testhook"}}), nullptr);
    EXPECT_EQ(t->GetHooks().Size(), 1u);
    EXPECT_STREQ(dizov::SingletonHolder<BehaviourGraph::TransferConditionFactory>::sName,
                 "BehaviourGraph::TheTransferConditionFactory");
    EXPECT_EQ(dizov::SingletonHolder<BehaviourGraph::TransferableBehaviourFactory>::Instance()->GetCount(), 0u);
}

}  // namespace
