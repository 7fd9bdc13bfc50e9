// Event databases on outside bytes: bound (or refused) by the speech library, then every event
// they hold posted with parameters from the input and played, over a small table of writer-made
// banks. Walks must stay inside the block and nothing may be written outside it.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "speechsystem/SpeechLibrary.h"
#include "tools/speech/SpeechWriter.h"

namespace {

namespace sw = corvalo::tools::speech;

std::vector<std::vector<uint8_t>>& Banks() {
    static std::vector<std::vector<uint8_t>> banks = [] {
        std::vector<std::vector<uint8_t>> out;
        for (uint16_t type = 0; type < 4; ++type) {
            sw::Bank b;
            b.type = type;
            b.numParms = 2;
            b.sampleRepeat = type;
            b.cycle = type == 2;
            b.cycleCount = 2;
            b.numSubBanks = type == 3 ? 2 : 0xFFFF;
            b.arrayBits = {0xFF};
            for (uint16_t s = 0; s < 4; ++s) b.samples.push_back({s, {uint8_t(s), uint8_t(s * 7)}});
            b.bankBlocks = 4;
            out.push_back(sw::WriteBankHeader(b));
        }
        return out;
    }();
    return banks;
}

uint32_t gTick = 0;
int32_t Request(SPCHType_SampleRequestData* r) {
    if (r->numBytes < 0 || r->sampleOffset < 0) std::abort();
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SPCH_SetMemCallbacks([](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    SPCH_Init(&Request, size > 0 ? data[0] : 0, 44100);
    SPCH_GetExtVecs()->spchGetTick = [] { return gTick; };
    std::vector<uint8_t> table(SPCH_GetBankPtrMemSize(8));
    SPCH_InitBankMem(8, table.data());
    std::vector<std::vector<uint8_t>> banks = Banks();  // fresh copies: the library writes into them
    for (std::vector<uint8_t>& b : banks) SPCH_AddBank(b.data(), uint32_t(b.size()));
    std::vector<uint8_t> block(data, data + size);
    const std::vector<uint8_t> copy = block;
    if (SPCH_AddEventDB(block.data(), uint32_t(block.size()), 0)) {
        const uint32_t events = block.size() >= 18 ? uint32_t(block[16] << 8 | block[17]) : 0;
        for (uint32_t j = 0; j < events && j < 64; ++j) {
            const uint32_t at = 4u * uint32_t(block[24 + 2 * j] << 8 | block[25 + 2 * j]);
            const uint16_t id = uint16_t(block[at] << 8 | block[at + 1]);
            const uint32_t p = size > j + 1 ? data[size - 1 - j] : 0;
            gSPCH_AddEvent(SPCH_MakeEventSpec(block[8], block[9], id), 4, p, p << 3, ~p, 0xFFFFFFFFu);
            gTick += p & 3;
            SPCH_Play(0);
        }
        for (int k = 0; k < 20; ++k) SPCH_Play(0);
        SPCH_RemoveEventDB(block.data(), 0);
    } else if (block != copy && (size < 8 || (data[4] | data[5] | data[6] | data[7]) == 0)) {
        std::abort();  // a refused database is left untouched (its sound-interface table is bound all the same)
    }
    SPCH_ClearEventQueue();
    SPCH_Deinit();
    return 0;
}
