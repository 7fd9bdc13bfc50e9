// Bank headers and stream-header entries on outside bytes. Byte 0 splits the input into a bank
// header and a stream-header entry; the header is added (or refused untouched) and played through
// a writer-made database whose phrases use it in each bank type; each request's record is looked
// up in the entry as the speech system does.
#include <cstdlib>
#include <vector>

#include "speechsystem/SpeechLibrary.h"
#include "speechsystem/SpeechSystem.h"
#include "tools/speech/SpeechWriter.h"

namespace {

namespace sw = corvalo::tools::speech;

std::vector<uint8_t> gSth;

int32_t Request(SPCHType_SampleRequestData* r) {
    uint32_t offset = 0;
    Vyk::Audio::SpeechInstance::StreamRecord(gSth.data(), uint32_t(gSth.size()), r->sampleOffset, &offset);
    return 1;
}

std::vector<uint8_t> Database(uint16_t type) {
    sw::Database db;
    for (uint8_t kind = 0; kind < 3; ++kind) {
        sw::Event e;
        e.id = kind;
        e.numParms = 2;
        sw::Sentence s;
        s.numMatchParms = kind == 2 ? 1 : 0;
        sw::Phrase p;
        p.bankID = type;
        p.bankType = kind;
        p.bankIDIndex = 2;
        p.filters = {{0xFFFFFFFFu, 1, 0, kind == 2 ? uint8_t(0x80) : uint8_t(0xFF)}, {0xFFFFFFFFu, 254, 0xFF, 0}};
        s.phrases = {p, p};
        e.sentences = {s};
        e.rules = {{1, 1, 0}};
        db.events.push_back(e);
    }
    db.numGlobalMatchParms = 1;
    return sw::WriteDatabase(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t split = 1 + (size - 1) * data[0] / 256;
    std::vector<uint8_t> header(data + 1, data + split);
    gSth.assign(data + split, data + size);
    SPCH_SetMemCallbacks([](uint32_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    SPCH_Init(&Request, data[0], 44100);
    std::vector<uint8_t> table(SPCH_GetBankPtrMemSize(4));
    SPCH_InitBankMem(4, table.data());
    const std::vector<uint8_t> copy = header;
    const int32_t handle = SPCH_AddBank(header.data(), uint32_t(header.size()));
    if (handle < 0 && header != copy) std::abort();  // a refused header is left untouched
    const uint16_t type = header.size() >= 2 ? uint16_t(header[0] << 8 | header[1]) : 0;
    std::vector<uint8_t> db = Database(type);
    SPCH_AddEventDB(db.data(), uint32_t(db.size()), 0);
    for (uint32_t round = 0; round < 6; ++round) {
        const uint32_t sub = header.size() >= 8 ? uint32_t(header[4] << 24 | header[5] << 16 | header[6] << 8 | header[7]) : 0;
        gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, round % 3), 2, 0xFFFFFFFFu >> round, round < 3 ? sub : round);
        SPCH_Play(0);
    }
    SPCH_FreeBank(handle);
    SPCH_ClearEventQueue();
    SPCH_Deinit();
    return 0;
}
