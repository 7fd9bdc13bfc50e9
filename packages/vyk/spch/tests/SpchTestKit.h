#pragma once
// A speech library set up for a test: heap callbacks, a tick the test moves, the requests the
// library makes, and blocks kept alive while bound.

#include <cstdlib>
#include <deque>
#include <vector>

#include "speechsystem/SpeechLibrary.h"
#include "tools/speech/SpeechWriter.h"

namespace spchtest {

namespace sw = corvalo::tools::speech;

inline uint32_t gTick = 0;
inline std::vector<SPCHType_SampleRequestData> gRequests;

struct Kit {
    std::vector<uint8_t> bankMemory;
    std::deque<std::vector<uint8_t>> blocks;

    explicit Kit(uint32_t gameNum = 1, int32_t banks = 64) {
        SPCH_SetMemCallbacks([](uint32_t size) { return std::malloc(size); }, [](void* p) { std::free(p); });
        SPCH_Init(
            [](SPCHType_SampleRequestData* r) {
                gRequests.push_back(*r);
                return int32_t(1);
            },
            gameNum, 44100);
        SPCH_GetExtVecs()->spchGetTick = [] { return gTick; };
        bankMemory.assign(SPCH_GetBankPtrMemSize(uint32_t(banks)), 0);
        SPCH_InitBankMem(banks, bankMemory.data());
        gTick = 0;
        gRequests.clear();
    }
    ~Kit() {
        SPCH_ClearEventQueue();
        SPCH_Deinit();
        SPCH_SetPostObserver(nullptr);
    }
    std::vector<uint8_t>& Keep(std::vector<uint8_t> bytes) { return blocks.emplace_back(std::move(bytes)); }
    int32_t Bind(const sw::Database& db, int32_t channel = 0) {
        std::vector<uint8_t>& b = Keep(sw::WriteDatabase(db));
        return SPCH_AddEventDB(b.data(), uint32_t(b.size()), channel);
    }
    int32_t AddBank(const sw::Bank& bank) {
        std::vector<uint8_t>& b = Keep(sw::WriteBankHeader(bank));
        return SPCH_AddBank(b.data(), uint32_t(b.size()));
    }
};

// A bank of `n` samples, one parameter each with the given values (0, 1, 2 ... by default), a
// block apiece.
inline sw::Bank MakeBank(uint16_t type, uint32_t n, std::vector<uint8_t> values = {}, uint32_t subID = 0) {
    sw::Bank b;
    b.type = type;
    b.subID = subID;
    b.numParms = 1;
    for (uint32_t s = 0; s < n; ++s) b.samples.push_back({uint16_t(s), {s < values.size() ? values[s] : uint8_t(s)}});
    b.bankBlocks = uint16_t(n);
    return b;
}

// An event of one sentence whose phrases use the given banks, every sample acceptable.
inline sw::Event MakeEvent(uint16_t id, std::vector<uint16_t> banks = {1}, uint16_t priority = 0, int8_t numParms = 0) {
    sw::Event e;
    e.id = id;
    e.priority = priority;
    e.numParms = numParms;
    sw::Sentence s;
    for (uint16_t b : banks) s.phrases.push_back({b, 0, 0, {}});
    e.sentences.push_back(s);
    return e;
}

inline int32_t Post(uint16_t id, std::vector<uint32_t> parms = {}) {
    switch (parms.size()) {
    case 0: return gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, id), 0);
    case 1: return gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, id), 1, parms[0]);
    case 2: return gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, id), 2, parms[0], parms[1]);
    case 3: return gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, id), 3, parms[0], parms[1], parms[2]);
    default: return gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, id), 4, parms[0], parms[1], parms[2], parms[3]);
    }
}

// The event each request of the next play names, or -1 when nothing played.
inline int32_t PlayedEvent(int32_t channel = 0) {
    gRequests.clear();
    if (!SPCH_Play(channel) || gRequests.empty()) return -1;
    return SPCH_SpecEventID(gRequests.back().eventSpec);
}

}  // namespace spchtest
