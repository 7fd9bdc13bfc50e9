// The Gaussian classifier's per-sample time warping against a game-sized classifier: 30 classes
// of 5 arrays of 60 samples (150 arrays, 9000 cells per input sample). Reported: cell updates
// per microsecond, and what one input sample costs as a share of the 16.7 ms step. "all" feeds
// without pruning (every cell every sample, the worst case); "pruned" is a motion of class 0
// with pruning on, as a tracker feeds it.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/lmInterface.h"

namespace {

constexpr int kClasses = 30;
constexpr int kPerClass = 5;
constexpr int kLength = 60;
constexpr double kStepSeconds = 0.0167;
constexpr double kCellsPerSample = double(kClasses) * kPerClass * kLength;

void* HostAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

// A smooth random walk on three axes; each class has its own walk, its arrays vary around it.
std::vector<lmAccState> Walk(std::mt19937& rng, const std::vector<lmAccState>* around) {
    std::normal_distribution<float> step(0.0f, 0.15f);
    std::vector<lmAccState> out;
    lmAccState at{0.0f, 0.0f, 1.0f};
    for (int j = 0; j < kLength; ++j) {
        if (around) {
            const lmAccState& base = (*around)[size_t(j)];
            out.push_back({base.accX + step(rng) * 0.3f, base.accY + step(rng) * 0.3f, base.accZ + step(rng) * 0.3f});
        } else {
            at = {at.accX + step(rng), at.accY + step(rng), at.accZ + step(rng)};
            out.push_back(at);
        }
    }
    return out;
}

struct Fixture {
    lm::gaussianXMotionClassifier* fancy;
    lm::gaussianXMotionClassifier* value;
    lm::motion* input;
};

template <class C> C* Build(const std::vector<std::vector<lmAccState>>& classes, std::mt19937 rng) {
    auto* c = RuRode::kitNew<C>();
    for (int k = 0; k < kClasses; ++k) c->labelNames->names.items.emplace_back("class");
    lm::motion m;
    for (int k = 0; k < kClasses; ++k) {
        for (int a = 0; a < kPerClass; ++a) {
            std::vector<lmAccState> samples = Walk(rng, &classes[size_t(k)]);
            m.gproc.items.assign(samples.begin(), samples.end());
            c->addArray(m, int16_t(k), 0.8f, 1.0f, -1, -1);
        }
    }
    return c;
}

const Fixture& Kit() {
    static const Fixture fixture = [] {
        lmOpenMemoryCallback(&HostAlloc, &HostFree);
        std::mt19937 rng(61);
        std::vector<std::vector<lmAccState>> classes;
        for (int k = 0; k < kClasses; ++k) classes.push_back(Walk(rng, nullptr));
        Fixture f;
        f.fancy = Build<lm::fancyGaussianClassifier>(classes, rng);
        f.value = Build<lm::valueGaussianClassifier>(classes, rng);
        f.input = RuRode::kitNew<lm::motion>();
        std::vector<lmAccState> samples = Walk(rng, &classes[0]);
        f.input->gproc.items.assign(samples.begin(), samples.end());
        return f;
    }();
    return fixture;
}

// One whole motion per iteration; the counters are per input sample.
void Motion(benchmark::State& state, bool fancy, bool noPrune) {
    const Fixture& f = Kit();
    const lm::gaussianXMotionClassifier& c = fancy ? *f.fancy : *f.value;
    lm::motionClassificationState* s = c.allocateState();
    int16_t result = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s->reset();
        for (const lm::motionElement& sample : f.input->gproc.items) c.processElement(s, sample, noPrune);
        result = c.classify(s);
        benchmark::DoNotOptimize(result);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    c.freeState(s);
    const double perSampleUs = seconds * 1e6 / (double(state.iterations()) * kLength);
    state.counters["class"] = result;
    state.counters["us_per_sample"] = perSampleUs;
    if (noPrune) state.counters["cells_per_us"] = kCellsPerSample / perSampleUs;
    state.counters["step_percent"] = 100.0 * perSampleUs * 1e-6 / kStepSeconds;
}

void BM_FancyAll(benchmark::State& state) { Motion(state, true, true); }
void BM_ValueAll(benchmark::State& state) { Motion(state, false, true); }
void BM_FancyPruned(benchmark::State& state) { Motion(state, true, false); }
void BM_ValuePruned(benchmark::State& state) { Motion(state, false, false); }

BENCHMARK(BM_FancyAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValueAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FancyPruned)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ValuePruned)->Unit(benchmark::kMicrosecond);

}  // namespace
