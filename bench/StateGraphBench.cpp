// One controller's Update over a synthetic graph: a chain of 16 states, each with a behaviour, a
// sustain test and 8 transitions, of which one (on the leaf, to itself) fires every 30 steps.
// Reports nanoseconds per update and how many such controllers fit in 1 % of a 1/60 s step.
// The graph is written as XML into a temporary disc folder and loaded through the cache.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Cache.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/HierarchicalController.h"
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
        dizov::XAllocator::Instance();
        platform::dvd::SetDiscRoot(folder.string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        zt::core::filesys::Manager::CreateInstance(options);
        dizov::FileLoaderHolder::Create(dizov::kMemCategory_System);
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

}  // namespace
