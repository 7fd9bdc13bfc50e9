#include "ControllerFixture.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/support/TestDisc.h"
#include "tests/support/TestPlatform.h"
#include "tools/stategraph/StateGraphTool.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Parser.h"

namespace sgctl {

using namespace StateGraph;

Log* gLog = nullptr;

namespace {

constexpr char kDisc[] = "ctldisc";
const std::map<std::string, std::string>* gScript = nullptr;
size_t gStep = 0;
int gSerial = 0;

void Note(const std::string& call) {
    if (gLog) gLog->Add(call);
}

std::string Seconds(float s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(s));
    return text;
}

class SerialInstance : public Instance {
public:
    int serial = ++gSerial;
};

class ScriptCondition : public Condition {
public:
    ScriptCondition(ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a), mId(a.GetString("id", "")) {}
    bool ActivationFunc(const Context&) const override {
        if (!gScript) return true;
        auto it = gScript->find(mId);
        if (it == gScript->end() || it->second.empty()) return true;
        const std::string& s = it->second;
        return s[gStep < s.size() ? gStep : s.size() - 1] == '1';
    }
    std::string mId;
};

// Logs the time of its state as the controller reports it, and holds.
class TimeCondition : public Condition {
public:
    TimeCondition(ExpressionOperator* parent, const IAttributeMap& a) : Condition(parent, a), mId(a.GetString("id", "")) {}
    bool ActivationFunc(const Context& c) const override {
        Note("T " + mId + "=" + Seconds(c.mController->GetTimeInState(GetParentState())));
        return true;
    }
    std::string mId;
};

// Named by its "id"; with time="true" its updates log the time of its state.
class LogBehaviour : public Behaviour {
public:
    LogBehaviour(State* parent, const IAttributeMap& a)
        : Behaviour(parent, a), mId(a.GetString("id", "")), mTime(a.GetBool("time", false)) {}
    Ref<Instance> CreateInstance() const override { return new SerialInstance; }
    void Begin(const Context& c) const override { Note("B " + Id(c)); }
    void Update(const Context& c) const override {
        Note("U " + Id(c) + (mTime ? "@" + Seconds(c.mController->GetTimeInState(mParentState)) : ""));
    }
    void End(const Context& c) const override { Note("E " + Id(c)); }
    std::string Id(const Context& c) const {
        const auto* instance = static_cast<const SerialInstance*>(c.mInstance);
        return mId + "#" + std::to_string(instance ? instance->serial : 0);
    }
    std::string mId;
    bool mTime;
};

class LogHook : public TransitionHook {
public:
    LogHook(Transition* parent, const IAttributeMap& a) : TransitionHook(parent, a), mId(a.GetString("id", "")) {}
    void OnTransition(const Context&) const override { Note("H " + mId); }
    std::string mId;
};

[[maybe_unused]] ::testing::Environment* const gEnv =
    ::testing::AddGlobalTestEnvironment(new corvalo::test::TestDiscEnvironment);

void Put(const std::string& path, std::span<const uint8_t> bytes) {
    corvalo::test::WriteDiscFile(std::string(kDisc) + "/" + path, bytes);
    platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / kDisc).string());
}

}  // namespace

void Log::End(const HierarchicalController* c) {
    const State* leaf = c ? c->GetCurrentState() : nullptr;
    steps.push_back(std::string(leaf ? leaf->GetName() : "-") + ":" + pending);
    pending.clear();
}

void Step(HierarchicalController& c, Log& log, const std::map<std::string, std::string>& script, size_t step, float dt) {
    gScript = &script;
    gStep = step;
    gLog = &log;
    log.Begin();
    c.Update(dt);
    log.End(&c);
    gLog = nullptr;
    gScript = nullptr;
    // Times are kept exactly for the chain of the current leaf.
    for (const State* s = c.GetCurrentState(); s; s = s->GetParentStateNode()) {
        EXPECT_GE(c.GetTimeInState(s), 0.0f);
    }
    if (!c.GetCurrentState() && c.GetRootState()) {
        EXPECT_EQ(c.GetTimeInState(c.GetRootState()), -1.0f);
    }
}

std::vector<std::string> Run(Cache& cache, const std::string& file, const std::map<std::string, std::string>& script,
                             size_t steps) {
    HierarchicalController c(Context(), HierarchicalController::DEBUG_NONE, HierarchicalController::DEBUG_NO_BUFFER);
    c.Load(&cache, file.c_str());
    EXPECT_NE(c.GetRootState(), nullptr) << file;
    Log log;
    for (size_t i = 0; i < steps; ++i) Step(c, log, script, i);
    return Renumber(log.steps);
}

std::vector<std::string> Renumber(const std::vector<std::string>& steps) {
    std::map<int, int> serials;
    std::vector<std::string> out;
    for (const std::string& s : steps) {
        std::string r;
        for (size_t i = 0; i < s.size(); ++i) {
            r += s[i];
            if (s[i] != '#') continue;
            size_t end = i + 1;
            while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
            const int serial = std::atoi(s.substr(i + 1, end - i - 1).c_str());
            auto [it, added] = serials.emplace(serial, int(serials.size()) + 1);
            r += std::to_string(it->second);
            i = end - 1;
        }
        out.push_back(r);
    }
    return out;
}

void RegisterControllerClasses() {
    static const bool done = [] {
        auto* conditions = dizov::SingletonHolder<ConditionFactory>::Instance();
        conditions->RegisterNewClass<ScriptCondition>("TestScript");
        conditions->RegisterNewClass<TimeCondition>("TestTime");
        dizov::SingletonHolder<BehaviourFactory>::Instance()->RegisterNewClass<LogBehaviour>("TestLog");
        dizov::SingletonHolder<TransitionHookFactory>::Instance()->RegisterNewClass<LogHook>("LogHook");
        return true;
    }();
    (void)done;
}

void MountControllerDisc() {
    static const bool made = [] {
        dizov::XAllocator::Instance();
        corvalo::test::WriteDiscFile(std::string(kDisc) + "/data/.keep", "");
        return corvalo::test::MountTestDisc(kDisc);
    }();
    ASSERT_TRUE(made);
}

bool WriteGraph(const std::string& name, const std::string& xml) {
    Put("data/ctl/" + name + ".xml", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
    std::vector<uint8_t> twin;
    std::string error;
    if (!corvalo::tools::stategraph::Compile(xml, "data/ctltwin/", twin, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    Put("data/ctltwin/" + name + ".stategraph", twin);
    return true;
}

Tree::Tree(const std::string& xml) {
    MountControllerDisc();
    RegisterControllerClasses();
    static int count = 0;
    const std::string name = "tree" + std::to_string(count++);
    Put("data/ctl/" + name + ".xml", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
    Parser parser(nullptr, nullptr);
    root = parser.Parse(("data/ctl/" + name + ".xml").c_str(), nullptr);
}

}  // namespace sgctl
