// Deferred messages through the simulation broadcaster: post a batch, dispatch it, count the
// deliveries.

#include <benchmark/benchmark.h>

#include "event/Broadcaster.h"
#include "event/EventManager.h"

namespace {

struct TickMsg : Postrel::Message {
    static constexpr EventSys::Hash32 kKind{"cBenchTick"};
    TickMsg() : Message(kKind, sizeof(TickMsg)) {}
    uint32_t value = 0;
};

struct Counter {
    uint64_t sum = 0;
    void OnTick(const TickMsg& m) { sum += m.value; }
};

void BM_BroadcasterDeliveries(benchmark::State& state) {
    static Events::cEventManager manager(Qe::Allocator::ICoreAllocator::GetDefaultAllocator());
    static bool started = manager.InitEventSystem();
    if (!started) {
        state.SkipWithError("the event system could not start");
        return;
    }
    Vyk::SimThreadBroadcaster sim;
    Counter counter;
    Postrel::SmartHandle handle(sim.AddHandler<TickMsg, Counter, Counter>(&counter, &Counter::OnTick, 0));
    const int batch = int(state.range(0));
    int64_t delivered = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            TickMsg m;
            m.value = uint32_t(i);
            sim.Post(m);
        }
        delivered += sim.Dispatch();
    }
    benchmark::DoNotOptimize(counter.sum);
    state.counters["deliveries/s"] = benchmark::Counter(double(delivered), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BroadcasterDeliveries)->Arg(1)->Arg(64)->Arg(500);

}  // namespace
