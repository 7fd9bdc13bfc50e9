#include "tests/fuzz/StateGraphInputs.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "skater/SkaterRegistration.h"
#include "skater/tests/SkaterHarness.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "tests/fuzz/ReaderInputs.h"
#include "tests/fuzz/ScratchDisc.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Cache.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Parser.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::fuzz {

namespace {

constexpr size_t kMaxParts = 4;

// Classes of each factory, so that files reach node constructors and AddParam.
uint32_t gStep = 0;  // of the controller run over a loaded graph

// "result" answers every step; a "script" of '1' and other characters answers step by step, cycling.
class FuzzCondition : public StateGraph::Condition {
public:
    FuzzCondition(StateGraph::ExpressionOperator* parent, const StateGraph::IAttributeMap& a)
        : Condition(parent, a), mResult(a.GetBool("result", true)), mScript(a.GetString("script", "")) {}
    bool ActivationFunc(const StateGraph::Context&) const override {
        return mScript.empty() ? mResult : mScript[gStep % mScript.size()] == '1';
    }
    bool mResult;
    std::string mScript;
};

class FuzzCompare : public StateGraph::CompareCondition {
public:
    using CompareCondition::CompareCondition;
    bool ActivationFunc(const StateGraph::Context&) const override { return EvalCompare(1.0f); }
};

void Fail(const char* what);

// Begun once, updated only while begun, ended once.
class FuzzInstance : public StateGraph::Instance {
public:
    bool running = false;
};

class FuzzBehaviour : public StateGraph::Behaviour {
public:
    using Behaviour::Behaviour;
    StateGraph::Ref<StateGraph::Instance> CreateInstance() const override { return new FuzzInstance; }
    void Begin(const StateGraph::Context& c) const override {
        FuzzInstance& i = Of(c);
        if (i.running) Fail("a behaviour begun twice");
        i.running = true;
    }
    void Update(const StateGraph::Context& c) const override {
        if (!Of(c).running) Fail("a behaviour updated while not begun");
    }
    void End(const StateGraph::Context& c) const override {
        FuzzInstance& i = Of(c);
        if (!i.running) Fail("a behaviour ended while not begun");
        i.running = false;
    }
    static FuzzInstance& Of(const StateGraph::Context& c) {
        if (!c.mInstance || !c.mController) Fail("a behaviour called without its instance or controller");
        return *static_cast<FuzzInstance*>(c.mInstance);
    }
    void AddParam(const StateGraph::IAttributeMap& a) override {
        mSum += a.GetFloat("value") + float(a.GetSize());
        if (const char* s = a.GetString("text")) mSum += float(s[0]);
    }
    float mSum = 0.0f;
};

class FuzzHook : public StateGraph::TransitionHook {
public:
    using TransitionHook::TransitionHook;
    void OnTransition(const StateGraph::Context&) const override {}
};

std::filesystem::path gDisc;

void Fail(const char* what) {
    std::fprintf(stderr, "state graph: %s\n", what);
    std::abort();
}

void Start() {
    static const bool up = [] {
        gDisc = corvalo::fuzz::ScratchDisc("sg", "data/sg");
        dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisterNewClass<FuzzCondition>("Cond");
        dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisterNewClass<FuzzCompare>("Compare");
        dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisterNewClass<FuzzBehaviour>("Act");
        dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance()->RegisterNewClass<FuzzHook>("Hook");
        Vyk::Skater::RegisterSkaterLibrary();  // the skater classes, as the game has them
        return true;
    }();
    (void)up;
}

void Write(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Every state within the chain limit and linked to its parent; every transition's target found
// or the transition disabled. Returns the states seen.
size_t Check(const StateGraph::State& s, const StateGraph::State* parent) {
    if (s.GetDepth() < 0 || uint32_t(s.GetDepth()) >= StateGraph::kMaxStateChain) Fail("a chain over the limit");
    if (s.GetParentStateNode() != parent) Fail("a state with a foreign parent");
    for (const auto& t : s.GetTransitions())
        if (t->IsEnabled() && (!t->GetTargetState() || !t->GetTargetState()->IsEnabled()))
            Fail("an enabled transition without a live target");
    (void)s.GetActivationParent(StateGraph::Context(nullptr), StateGraph::PreCond | StateGraph::SustainCond);
    size_t n = 1;
    for (const auto& child : s.GetChildren()) n += Check(*child, &s);
    return n;
}

// After a step: the current chain within the limit and timed, nothing running without a current
// state, and the current state a leaf.
void CheckStep(const StateGraph::HierarchicalController& controller) {
    uint32_t length = 0;
    for (const StateGraph::State* s = controller.GetCurrentState(); s; s = s->GetParentStateNode()) {
        if (++length > StateGraph::kMaxChainDepth) Fail("a current chain over the limit");
        if (controller.GetTimeInState(s) < 0.0f) Fail("a state of the current chain without a time");
    }
    if (!controller.GetCurrentState() && controller.GetBehaviourCount() != 0) Fail("behaviours run without a state");
    if (controller.GetCurrentState() && controller.GetCurrentState()->GetChildren().Size() != 0)
        Fail("a current state that is not a leaf");
}

// The graph run for 30 steps on no entity, then 30 more as both graphs of a harness skater, so
// the skater library's nodes reach a skater's parts (physics reporting a wipeout every seventh step).
void RunGraph() {
    StateGraph::Cache cache;
    StateGraph::HierarchicalController controller(StateGraph::Context(nullptr),
                                                  StateGraph::HierarchicalController::DEBUG_NONE,
                                                  StateGraph::HierarchicalController::DEBUG_NO_BUFFER);
    controller.Load(&cache, "sg/main.xml");
    for (gStep = 0; gStep < 30; ++gStep) {
        controller.Update(1.0f / 60.0f);
        CheckStep(controller);
    }
    skater_test::HarnessSkater skater(cache, "sg/main.xml", "sg/main.xml", nullptr);
    skater_test::HarnessStep step;
    step.physics = [](Vyk::Physics::PhysOut& out) { out.mState->mIsWipingOut = gStep % 7 == 6; };
    for (gStep = 0; gStep < 30; ++gStep) {
        skater.Step(step, 1.0f / 60.0f);
        if (const StateGraph::HierarchicalController* c = skater.GetActionGraph()->GetController()) CheckStep(*c);
        if (const StateGraph::HierarchicalController* c = skater.GetMotionGraph()->GetController()) CheckStep(*c);
    }
}

}  // namespace

void LoadStateGraphInput(std::span<const uint8_t> input, StateGraphForm form) {
    Start();
    const std::vector<std::span<const uint8_t>> parts = SplitParts(input);
    if (parts.empty() || parts.size() > kMaxParts) return;
    const std::filesystem::path folder = gDisc / "data" / "sg";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove(entry.path(), ec);
    Write(folder / (form == StateGraphForm::kTwin ? "main.stategraph" : "main.xml"), parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) Write(folder / ("inc" + std::to_string(i) + ".xml"), parts[i]);
    platform::dvd::SetDiscRoot(gDisc.string());
    StateGraph::Parser parser(nullptr, nullptr);
    StateGraph::Ref<StateGraph::State> root =
        form == StateGraphForm::kTwin ? parser.ParseBinary("data/sg/main.xml") : parser.Parse("data/sg/main.xml", nullptr);
    if (root) {
        if (root->GetParentStateNode()) Fail("a root with a parent");
        Check(*root, nullptr);
        RunGraph();
    }
}

}  // namespace corvalo::fuzz
