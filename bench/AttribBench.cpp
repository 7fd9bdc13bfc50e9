// Attribute lookups: GetAttributePointer on a collection of 1,000 fields that has a parent, against
// std::unordered_map::find on the same keys. Figures: lookups per second of each, and their ratio.
// Generated accessors: fixed-layout reads and keyed reads per second through one accessor object.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "AttribSys/runtime/Class.h"
#include "AttribSys/runtime/Collection.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/Key.h"
#include "AttribSys/runtime/LoadData.h"
#include "AttribSys/runtime/Vault.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "tools/vault/RecordBuilder.h"
#include "vykgenerated/attribsys/AttribClasses.h"

namespace {

namespace vault = corvalo::tools::vault;

// The schema's names of the types the generated challenges accessor reads its two fields as.
constexpr const char* kFloatType = "Qe::Reflection::Float";
constexpr const char* kObjectiveFlowType = "Vyk::Challenge::eObjectiveFlow";

struct World {
    std::vector<uint64_t> keys;  // the child's own fields and a tenth from the parent, shuffled
    std::unordered_map<uint64_t, const void*> reference;
    Attrib::Collection* child = nullptr;
    bool ok = false;
};

World& TheWorld() {
    static World world = [] {
        World w;
        dizov::XAllocator* categories = dizov::XAllocator::Instance();
        static vault::RecordBuilder builder(*categories->GetCoreAllocator(dizov::kMemCategory_Attrib));
        static Attrib::Vault source;
        builder.AddType("float", 4);
        // The generated accessor reads only values stored as the schema's types (key and size in
        // this table), and the table is fixed once built, so the challenges types go in here too.
        builder.AddType(kFloatType, 4);
        builder.AddType(kObjectiveFlowType, 4);
        uint32_t bytes = 0;
        const Attrib::DatabaseLoadData* db = builder.BuildDatabase(4, 0, bytes);
        Attrib::Database::sThis = db ? Attrib::Database::Create(*db, bytes) : nullptr;
        if (!Attrib::Database::sThis) return w;
        vault::ClassSpec tuning;
        tuning.mName = "tuning";
        if (!Attrib::Class::Create(*builder.BuildClass(tuning), &source)) return w;
        auto make = [&](const char* name, uint64_t parent, int first, int count) {
            vault::CollectionSpec desc;
            desc.mKey = Attrib::StringToKey(name);
            desc.mClass = "tuning";
            desc.mParent = parent;
            for (int i = first; i < first + count; ++i) {
                desc.mEntries.push_back({"field" + std::to_string(i), "float", vault::EntrySpec::Kind::kValue,
                                         vault::BEFloat(float(i))});
            }
            const Attrib::CollectionLoadData* record = builder.BuildCollection(desc, bytes);
            return record ? Attrib::Collection::Create(*record, bytes, &source) : nullptr;
        };
        Attrib::Collection* parent = make("parent", 0, 1000, 100);
        w.child = make("child", Attrib::StringToKey("parent"), 0, 1000);
        if (!parent || !w.child) return w;
        for (int i = 0; i < 1100; ++i) {
            const uint64_t key = Attrib::StringToKey(("field" + std::to_string(i)).c_str());
            if (i < 1000 || i % 10 == 0) w.keys.push_back(key);
            w.reference[key] = w.child->GetData(key, 0);
        }
        std::shuffle(w.keys.begin(), w.keys.end(), std::mt19937(29));
        w.ok = true;
        return w;
    }();
    return world;
}

void BM_GetAttributePointer(benchmark::State& state) {
    World& w = TheWorld();
    if (!w.ok) {
        state.SkipWithError("the attribute database could not be built");
        return;
    }
    Attrib::Instance instance(w.child, 0);
    using Clock = std::chrono::steady_clock;
    Clock::duration attribTime{}, mapTime{};
    int64_t lookups = 0;
    uintptr_t sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (uint64_t key : w.keys) sink += reinterpret_cast<uintptr_t>(instance.GetAttributePointer(key, 0));
        const auto t1 = Clock::now();
        for (uint64_t key : w.keys) sink += reinterpret_cast<uintptr_t>(w.reference.find(key)->second);
        const auto t2 = Clock::now();
        attribTime += t1 - t0;
        mapTime += t2 - t1;
        lookups += int64_t(w.keys.size());
    }
    benchmark::DoNotOptimize(sink);
    const double attribSeconds = std::chrono::duration<double>(attribTime).count();
    const double mapSeconds = std::chrono::duration<double>(mapTime).count();
    state.counters["attrib_lookups/s"] = double(lookups) / attribSeconds;
    state.counters["unordered_map_finds/s"] = double(lookups) / mapSeconds;
    state.counters["ratio_to_unordered_map"] = mapSeconds / attribSeconds;
}
BENCHMARK(BM_GetAttributePointer);

// A challenges collection (the class as the generated accessor knows it: its keys, its types, its
// layout size) built into the lookup benchmark's database: a laid-out radius and a looked-up flow.
bool GeneratedWorld() {
    static bool built = [] {
        World& w = TheWorld();
        if (!w.ok) return false;
        dizov::XAllocator* categories = dizov::XAllocator::Instance();
        static vault::RecordBuilder builder(*categories->GetCoreAllocator(dizov::kMemCategory_Attrib));
        static Attrib::Vault source;
        using Gen = Attrib::Gen::challenges;
        vault::ClassSpec challenges;
        challenges.mName = "challenges";
        challenges.mLayoutSize = Gen::kLayoutSize;
        challenges.mFields.push_back({"LocationRadius", kFloatType, 32, 4, 1, Attrib::Definition::kInLayout, 4});
        if (!Attrib::Class::Create(*builder.BuildClass(challenges), &source)) return false;
        vault::CollectionSpec bench;
        bench.mKey = Attrib::StringToKey("bench");
        bench.mClass = "challenges";
        bench.mHasLayout = true;
        bench.mLayoutValues.push_back({32, vault::BEFloat(12.5f)});
        bench.mEntries.push_back({"ObjectiveFlow", kObjectiveFlowType, vault::EntrySpec::Kind::kValue, vault::BE32(1)});
        uint32_t bytes = 0;
        const Attrib::CollectionLoadData* record = builder.BuildCollection(bench, bytes);
        return record && Attrib::Collection::Create(*record, bytes, &source);
    }();
    return built;
}

void BM_GeneratedAccessorReads(benchmark::State& state) {
    if (!GeneratedWorld()) {
        state.SkipWithError("the generated world could not be built");
        return;
    }
    const Attrib::Gen::challenges bench(Attrib::StringToKey("bench"), 0);
    be<int32_t> check{0};
    if (float(bench.LocationRadius()) != 12.5f || !bench.ObjectiveFlow(check) || int32_t(check) != 1) {
        state.SkipWithError("the accessor does not read the bench collection");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration fixedTime{}, keyedTime{};
    constexpr int kReads = 1000;
    int64_t reads = 0;
    float sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kReads; ++i) {
            sink += float(bench.LocationRadius());
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kReads; ++i) {
            be<int32_t> flow{0};
            bench.ObjectiveFlow(flow);
            sink += float(int32_t(flow));
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        fixedTime += t1 - t0;
        keyedTime += t2 - t1;
        reads += kReads;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["fixed_layout_reads/s"] = double(reads) / std::chrono::duration<double>(fixedTime).count();
    state.counters["keyed_reads/s"] = double(reads) / std::chrono::duration<double>(keyedTime).count();
}
BENCHMARK(BM_GeneratedAccessorReads);

}  // namespace
