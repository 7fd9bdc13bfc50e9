// The speech library's choice at its worst: SPCH_Choose for a sentence of 12 phrases over banks
// of 21 matching samples each (252 candidates, the most the pick list holds), picked plainly; and
// the same sentence under a length limit no combination meets, whose odometer runs its whole cap
// of 65,536 combinations before the sentence fails. Counters: microseconds a choice and its share
// of a 1/60 s game frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "spch/SpchInternal.h"  // the channel filter setting (1 turns the length limit on)
#include "speechsystem/SpeechLibrary.h"
#include "tools/speech/SpeechWriter.h"

namespace {

namespace sw = corvalo::tools::speech;

struct Library {
    std::vector<uint8_t> table;
    std::vector<std::vector<uint8_t>> banks;
    std::vector<uint8_t> database;

    explicit Library(bool limited) {
        SPCH_SetMemCallbacks([](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
        SPCH_Init([](SPCHType_SampleRequestData*) { return int32_t(1); }, 7, 44100);
        table.resize(SPCH_GetBankPtrMemSize(16));
        SPCH_InitBankMem(16, table.data());
        sw::Event e;
        e.id = 1;
        e.numParms = 1;
        e.flags = limited ? 0x01 : 0;
        sw::Sentence s;
        for (uint16_t b = 0; b < 12; ++b) {
            sw::Bank bank;
            bank.type = b;
            bank.numParms = 1;
            for (uint16_t k = 0; k < 21; ++k) bank.samples.push_back({k, {uint8_t(k % 8)}});
            bank.bankBlocks = 21;
            banks.push_back(sw::WriteBankHeader(bank));
            SPCH_AddBank(banks.back().data(), uint32_t(banks.back().size()));
            s.phrases.push_back({b, 0, 0, {{0xFFu, 1, 0xFF, 0xFF}}});
        }
        e.sentences = {s};
        sw::Database db;
        db.filterLength = 0;
        db.events = {e};
        database = sw::WriteDatabase(db);
        SPCH_AddEventDB(database.data(), uint32_t(database.size()), 0);
    }
    ~Library() {
        SPCH_ClearEventQueue();
        SPCH_Deinit();
    }
};

void Choose(benchmark::State& state, bool limited) {
    Library library(limited);
    ::spch::gFilterSetting[0] = limited ? 1 : 0;
    double seconds = 0.0;
    int64_t choices = 0;
    for (auto _ : state) {
        gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, 1), 1, 0xFFu);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SPCH_Choose(0));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++choices;
        SPCH_ClearEventQueue();
    }
    ::spch::gFilterSetting[0] = 0;
    const double us = choices ? 1e6 * seconds / double(choices) : 0.0;
    state.counters["us/choice"] = us;
    state.counters["frame share"] = us / (1e6 / 60.0);
}

void BM_SpeechChoiceTwelvePhrases(benchmark::State& state) { Choose(state, false); }
void BM_SpeechChoiceOdometerCap(benchmark::State& state) { Choose(state, true); }
BENCHMARK(BM_SpeechChoiceTwelvePhrases);
BENCHMARK(BM_SpeechChoiceOdometerCap)->Unit(benchmark::kMillisecond);

}  // namespace
