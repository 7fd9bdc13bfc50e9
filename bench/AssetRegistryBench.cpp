// Asset registry lookups: 10,000 registered ids looked up in a shuffled order through the
// registry (read lock per lookup) and through a plain unlocked hash map, as lookups per
// microsecond.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "assman/AssetRegistry.h"

namespace {

constexpr int kIds = 10000;

struct Fixture {
    std::vector<assman::cAsset> assets;
    std::vector<uint64_t> order;  // the ids in the order they are looked up
    Fixture() {
        assets.reserve(kIds);
        for (int i = 0; i < kIds; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "asset%05d.arena", i);
            assets.emplace_back(assman::FilenameToAssetID(name), assman::kAssetType_Arena, nullptr);
            order.push_back(assets.back().mAssetID);
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    }
};

const Fixture& Ids() {
    static const Fixture f;
    return f;
}

void Report(benchmark::State& state, int64_t lookups, int64_t found) {
    if (found != lookups) state.SkipWithError("an id was not found");
    // Millions per second: the same figure as lookups per microsecond.
    state.counters["Mlookups"] = benchmark::Counter(double(lookups) / 1e6, benchmark::Counter::kIsRate);
}

void BM_RegistryLookupUnderReadLock(benchmark::State& state) {
    static assman::cAssetRegistry* registry = [] {
        auto* r = new assman::cAssetRegistry;
        for (const assman::cAsset& a : Ids().assets) r->AddAsset(const_cast<assman::cAsset*>(&a));
        return r;
    }();
    int64_t lookups = 0, found = 0;
    for (auto _ : state) {
        for (uint64_t id : Ids().order) found += registry->GetAsset(id) != nullptr;
        lookups += kIds;
    }
    Report(state, lookups, found);
}
BENCHMARK(BM_RegistryLookupUnderReadLock);

void BM_UnlockedHashMapLookup(benchmark::State& state) {
    static const auto* map = [] {
        auto* m = new std::unordered_map<uint64_t, const assman::cAsset*>;
        for (const assman::cAsset& a : Ids().assets) m->emplace(a.mAssetID, &a);
        return m;
    }();
    int64_t lookups = 0, found = 0;
    for (auto _ : state) {
        for (uint64_t id : Ids().order) {
            auto it = map->find(id);
            found += it != map->end() && it->second != nullptr;
        }
        lookups += kIds;
    }
    Report(state, lookups, found);
}
BENCHMARK(BM_UnlockedHashMapLookup);

}  // namespace
