// One controller's Update over a synthetic graph: a chain of 16 states, each with a behaviour, a
// sustain test and 8 transitions, of which one (on the leaf, to itself) fires every 30 steps.
// Reports nanoseconds per update and how many such controllers fit in 1 % of a 1/60 s step.
// The graph is written as XML into a temporary disc folder and loaded through the cache.
//
// Then the demo disc's own graphs: harness skaters (the real action graph, skater motion graph and
// skater animation over a scripted physics record, the demo tuning loaded) ride the scripted
// minute over the demo database's clips, and each skater step (the action graph, then the motion
// graph, then the animation's step) is timed for 1 and 4 skaters, with its share of a 1/60 s step.
// And each demo graph's load from its XML and from its binary twin, with their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolderDisc.h"
#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "bench/BenchVault.h"
#include "code/sim/tests/DemoMinute.h"
#include "skater/tests/StandInSkaterManager.h"
#include "skater/GestureTrickMapping.h"
#include "skater/SkaterAnimShared.h"
#include "skater/SkaterLibrary.h"
#include "skater/SkaterRegistration.h"
#include "interfaces/SkaterInterfaces.h"
#include "skater/tests/PlaybackFixture.h"
#include "skater/tests/SkaterHarness.h"
#include "vykactiongraph/ActionGraph.h"
#include "vykmotiongraph/MotionGraph.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Cache.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/HierarchicalController.h"
#include "vykstatecore/Parser.h"
#include "ztfilesystem/FileSystem.h"

namespace {

using namespace StateGraph;

constexpr int kDepth = 16;
constexpr int kTransitionsPerState = 8;
constexpr uint32_t kFirePeriod = 30;
uint32_t gStep = 0;

// True on every `period`-th step; never with period 0.
class PeriodCondition : public Condition {
public:
    PeriodCondition(ExpressionOperator* parent, const IAttributeMap& a)
        : Condition(parent, a), mPeriod(uint32_t(a.GetFloat("period", 0.0f))) {}
    bool ActivationFunc(const Context&) const override { return mPeriod && gStep % mPeriod == 0; }
    uint32_t mPeriod;
};

class HoldCondition : public Condition {
public:
    using Condition::Condition;
    bool ActivationFunc(const Context&) const override { return true; }
};

class CountInstance : public Instance {
public:
    uint32_t updates = 0;
};

class CountBehaviour : public Behaviour {
public:
    using Behaviour::Behaviour;
    Ref<Instance> CreateInstance() const override { return new CountInstance; }
    void Update(const Context& c) const override { ++static_cast<CountInstance*>(c.mInstance)->updates; }
};

std::string GraphXml() {
    std::string xml;
    for (int d = 0; d < kDepth; ++d) {
        xml += "<state name=\"S" + std::to_string(d) + "\"><behaviour name=\"BenchCount\"/>";
        xml += "<expression><condition name=\"BenchHold\" mask=\"sustain\"/></expression>";
        for (int t = 0; t < kTransitionsPerState; ++t) {
            const bool fires = d == kDepth - 1 && t == kTransitionsPerState - 1;
            xml += "<transition target=\"" + std::string(fires ? "S15" : "S0") + "\" priority=\"" +
                   (t % 2 ? "high" : "low") + "\"><expression><condition name=\"BenchPeriod\" period=\"" +
                   std::to_string(fires ? kFirePeriod : 0) + "\"/></expression></transition>";
        }
    }
    for (int d = 0; d < kDepth; ++d) xml += "</state>";
    return xml;
}

struct BenchDisc {
    std::filesystem::path folder;
    BenchDisc() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-sgbench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) std::abort();
        folder = name.data();
        std::filesystem::create_directories(folder / "data");
        const std::string xml = GraphXml();
        std::FILE* f = std::fopen((folder / "data" / "bench.xml").c_str(), "wb");
        if (!f || std::fwrite(xml.data(), 1, xml.size(), f) != xml.size()) std::abort();
        std::fclose(f);
        corvalo::bench::MountFolderDisc(folder);
        auto* conditions = dizov::SingletonHolder<ConditionFactory>::Instance();
        conditions->RegisterNewClass<PeriodCondition>("BenchPeriod");
        conditions->RegisterNewClass<HoldCondition>("BenchHold");
        dizov::SingletonHolder<BehaviourFactory>::Instance()->RegisterNewClass<CountBehaviour>("BenchCount");
    }
    ~BenchDisc() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

void BM_ControllerUpdate(benchmark::State& state) {
    static BenchDisc disc;
    Cache cache;
    HierarchicalController controller(Context(), HierarchicalController::DEBUG_NONE,
                                      HierarchicalController::DEBUG_NO_BUFFER);
    controller.Load(&cache, "bench.xml");
    if (!controller.GetRootState()) {
        state.SkipWithError("the bench graph did not load");
        return;
    }
    gStep = 1;
    controller.Update(1.0f / 60.0f);  // enters the chain
    if (controller.GetBehaviourCount() != kDepth) {
        state.SkipWithError("the chain was not entered");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++gStep;
        controller.Update(1.0f / 60.0f);
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    const double perUpdate = state.iterations() ? ns / double(state.iterations()) : 0.0;
    state.counters["ns_per_update"] = perUpdate;
    state.counters["controllers_in_1pct_of_step"] = perUpdate > 0.0 ? (0.01 * 1e9 / 60.0) / perUpdate : 0.0;
}
BENCHMARK(BM_ControllerUpdate);

// ---- the demo graphs ----

constexpr float kStepMicroseconds = 1e6f / 60.0f;

// The demo disc as the build makes it, with the skater library and the demo tuning.
struct DemoDisc {
    bool ready = false;
    DemoDisc() {
        static BenchDisc platform;  // the file system and loader, and the synthetic classes beside the library's
        platform::dvd::SetDiscRoot(CORVALO_DEMO_DISC);
        Vyk::Skater::RegisterSkaterLibrary();
        ready = corvalo::bench::LoadDemoScoringVault(CORVALO_ATTRIB_SCHEMA, CORVALO_DEMO_SOURCES, "sgbench");
    }
};

DemoDisc& Demo() {
    static DemoDisc demo;
    platform::dvd::SetDiscRoot(CORVALO_DEMO_DISC);
    return demo;
}

// The skater manager as the library sees it: the gesture mapping and the shared animation facts
// measured from the demo clips; the first skater is the local one.
using BenchManager = skater_test::StandInSkaterManager;

// The minute as harness steps, one a frame.
std::vector<skater_test::HarnessStep> MinuteSteps() {
    static const std::vector<demo_minute::Beat> script = demo_minute::Script();
    std::vector<skater_test::HarnessStep> steps;
    for (const demo_minute::Beat& b : script) {
        for (int step = b.first; step <= b.last; ++step) {
            skater_test::HarnessStep s;
            for (const auto& [name, value] : b.input) s.intents.emplace_back(name, value);
            s.physics = [&b](Vyk::Physics::PhysOut& out) { demo_minute::ScriptPhysics(b, out); };
            steps.push_back(std::move(s));
        }
    }
    return steps;
}

void BM_DemoGraphsSkaterStep(benchmark::State& state) {
    if (!Demo().ready) {
        state.SkipWithError("the demo tuning did not load");
        return;
    }
    // The demo database's clips, so that states wait for their clips as on the disc.
    static skater_test::Fixture clips(corvalo::bench::ReadText(CORVALO_DEMO_SOURCES "/anim/GameplayVBR.xml"));
    if (!clips.ok) {
        state.SkipWithError("the demo clips did not load");
        return;
    }
    static BenchManager manager;
    manager.mShared.Init(&clips.playback);
    Vyk::Skater::InitSkaterManager(&manager);
    const std::vector<skater_test::HarnessStep> steps = MinuteSteps();
    Cache cache;
    std::vector<std::unique_ptr<skater_test::HarnessSkater>> skaters;
    for (int64_t i = 0; i < state.range(0); ++i) {
        skaters.push_back(std::make_unique<skater_test::HarnessSkater>(cache, "state/ActionGraph_OnBoard.xml",
                                                                       "state/MotionGraph_OnBoard.xml", &clips.playback));
        if (!skaters.back()->GetMotionGraph()->GetController()->GetRootState() ||
            !skaters.back()->GetActionGraph()->GetController()->GetRootState()) {
            state.SkipWithError("a demo graph did not load");
            return;
        }
    }
    size_t frame = 0;
    std::vector<const State*> leaves;  // the first skater's motion-graph leaves, to show the minute ran
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& skater : skaters) skater->Step(steps[frame], demo_minute::kStep);
        const State* leaf = skaters[0]->GetMotionGraph()->GetController()->GetCurrentState();
        if (leaves.empty() || leaves.back() != leaf) leaves.push_back(leaf);
        frame = (frame + 1) % steps.size();
    }
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::sort(leaves.begin(), leaves.end());
    state.counters["mg_leaves_visited"] = double(std::unique(leaves.begin(), leaves.end()) - leaves.begin());
    const double perSkater = state.iterations() ? us / double(state.iterations() * skaters.size()) : 0.0;
    state.counters["us_per_skater_step"] = perSkater;
    state.counters["us_per_frame"] = perSkater * double(skaters.size());
    state.counters["pct_of_16.667ms"] = 100.0 * perSkater * double(skaters.size()) / kStepMicroseconds;
}
BENCHMARK(BM_DemoGraphsSkaterStep)->Arg(1)->Arg(4)->Iterations(3 * demo_minute::kSteps);

// One graph parsed afresh (no cache) from its XML, then from its twin; microseconds per load and
// the XML's time over the twin's.
void BM_DemoGraphLoad(benchmark::State& state, const char* path) {
    if (!Demo().ready) {
        state.SkipWithError("the demo tuning did not load");
        return;
    }
    Parser parser(nullptr, nullptr);
    double seconds[2] = {};
    uint64_t loads = 0;
    for (auto _ : state) {
        for (int twin = 0; twin < 2; ++twin) {
            const auto start = std::chrono::steady_clock::now();
            Ref<State> root = twin ? parser.ParseBinary(path) : parser.Parse(path, nullptr);
            seconds[twin] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!root) {
                state.SkipWithError(twin ? "the twin did not load" : "the XML did not load");
                return;
            }
            benchmark::DoNotOptimize(root.Get());
        }
        ++loads;
    }
    state.counters["xml_us"] = loads ? 1e6 * seconds[0] / double(loads) : 0.0;
    state.counters["twin_us"] = loads ? 1e6 * seconds[1] / double(loads) : 0.0;
    state.counters["xml_over_twin"] = seconds[1] > 0.0 ? seconds[0] / seconds[1] : 0.0;
}
BENCHMARK_CAPTURE(BM_DemoGraphLoad, ActionGraph, "data/state/ActionGraph_OnBoard.xml");
BENCHMARK_CAPTURE(BM_DemoGraphLoad, MotionGraph, "data/state/MotionGraph_OnBoard.xml");

}  // namespace
