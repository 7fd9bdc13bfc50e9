// Character recipes: the demo disc's "preset5" description read into its entity (the work of the
// recipe thread for one request), its packed form unpacked (the work of a stored created skater,
// done on the pumping thread), and the arena list taken from it, each as microseconds per recipe
// and as the share of a 16.7 ms frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "dizov/XAllocator.h"
#include "scaffold/ByteStream.h"
#include "tools/character/CharacterBuilder.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterDescriptionReader.h"
#include "vykrecipes/CharacterEntity.h"
#include "ztcore/Xml.h"

namespace {

constexpr double kFrameUs = 1e6 / 60.0;

struct Fixture {
    corvalo::tools::character::CharacterFiles files;
    CharacterAssetManager* manager = nullptr;
    bool ok = false;
    Fixture() {
        dizov::XAllocator::Instance();
        const std::string folder = std::string(CORVALO_DEMO_DISC) + "/character";
        std::ifstream in(folder + "/preset5.xml", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        ok = corvalo::tools::character::BuildCharacter(text, folder, files, error);
        manager = new CharacterAssetManager;  // kept for the run, with its thread
        manager->SetIsInFEFunction([] { return false; });
    }
};

Fixture& Demo() {
    static Fixture f;
    return f;
}

// Times `work` (false: `what` failed) on every iteration, `prepare` outside the clock, and
// reports microseconds per recipe and the share of a frame.
template <typename Prepare, typename Work> void Measure(benchmark::State& state, const char* what, Prepare prepare, Work work) {
    if (!Demo().ok) return state.SkipWithError("the demo character did not build");
    int64_t recipes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = work();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!ok) return state.SkipWithError(what);
        ++recipes;
    }
    const double us = recipes ? seconds * 1e6 / double(recipes) : 0.0;
    state.counters["us_per_recipe"] = us;
    state.counters["frame_share"] = us / kFrameUs;
}

bool Unpack(Character::CharacterEntity& e) {
    Vyk::ByteStream in;
    in.Attach(static_cast<const void*>(Demo().files.packed.data()), uint32_t(Demo().files.packed.size()));
    return e.Unpack(in, "preset5", assman::cAssetID("preset5"));
}

void BM_RecipeParse(benchmark::State& state) {
    Measure(state, "the description did not read", [] {}, [] {
        CharacterDescriptionReader reader(*Demo().manager);
        zt::core::xml::Parser parser(&reader);
        parser.Parse(Demo().files.recipe.c_str());
        const bool whole = reader.mSchema && reader.IsComplete();
        if (reader.mSchema && !reader.IsComplete()) reader.mSchema->Unlock();
        dizov::Delete(reader.mSchema);
        return whole;
    });
}
BENCHMARK(BM_RecipeParse);

void BM_RecipeUnpack(benchmark::State& state) {
    Measure(state, "the packed form did not read", [] {}, [] {
        Character::CharacterEntity e(*Demo().manager, assman::kNullAssetID, Character::CloneType_Undefined);
        return Unpack(e);
    });
}
BENCHMARK(BM_RecipeUnpack);

void BM_RecipeAssetList(benchmark::State& state) {
    Character::CharacterEntity e(*Demo().manager, assman::kNullAssetID, Character::CloneType_Undefined);
    if (Demo().ok && !Unpack(e)) return state.SkipWithError("the packed form did not read");
    Measure(state, "", [&] { e.mGeoToLoad.clear(), e.mTexToLoad.clear(); }, [&] {
        e.ExtractAssetList();
        return true;
    });
    e.mGeoToLoad.clear(), e.mTexToLoad.clear();
}
BENCHMARK(BM_RecipeAssetList);

}  // namespace
