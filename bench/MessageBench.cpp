// Finding a message's definition by id: the catalogue's walk of its implicit search tree against
// std::lower_bound over the same ids sorted. Each pass looks up every id of the catalogue in a
// shuffled order, so neither search sees the ids in the order it stores them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "vykgenerated/eventsys/Messages.h"

namespace {

std::vector<uint32_t> ShuffledIds() {
    std::vector<uint32_t> ids;
    for (const auto& info : Postrel::Registry::gMessageCatalogue) ids.push_back(info.Definition->Kind);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(12345));
    return ids;
}

void BM_LookupMessage(benchmark::State& state) {
    const std::vector<uint32_t> ids = ShuffledIds();
    int64_t lookups = 0;
    for (auto _ : state) {
        for (uint32_t id : ids) benchmark::DoNotOptimize(Postrel::Registry::LookupMessage(EventSys::Hash32(id)));
        lookups += int64_t(ids.size());
    }
    state.counters["lookups/s"] = benchmark::Counter(double(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LookupMessage);

void BM_LowerBoundOverSortedIds(benchmark::State& state) {
    const std::vector<uint32_t> ids = ShuffledIds();
    struct Entry {
        uint32_t kind;
        const Postrel::MessageDef* definition;
    };
    std::vector<Entry> sorted;
    for (const auto& info : Postrel::Registry::gMessageCatalogue) sorted.push_back({info.Definition->Kind, info.Definition});
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.kind < b.kind; });
    int64_t lookups = 0;
    for (auto _ : state) {
        for (uint32_t id : ids) {
            auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                                       [](const Entry& e, uint32_t key) { return e.kind < key; });
            benchmark::DoNotOptimize(it != sorted.end() && it->kind == id ? it->definition : nullptr);
        }
        lookups += int64_t(ids.size());
    }
    state.counters["lookups/s"] = benchmark::Counter(double(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LowerBoundOverSortedIds);

}  // namespace
