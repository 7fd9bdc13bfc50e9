// The created skater's 10,000-byte block from a profile or a replay. Loading reads no further than
// the block; a refused block stages the defaults; an accepted one saves back to a block that loads
// to the same record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/wii/be/CACBackEnd.h"
#include "scaffold/ByteStream.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "cac block: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Vyk;
    corvalo::fuzz::Platform();
    static BE::CACBackEnd* cac = [] {
        auto* module = new BE::CACBackEnd;
        module->Init();
        return module;
    }();
    std::vector<uint8_t> bytes(data, data + size);  // exactly as long as the input
    ByteStream in;
    in.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    const bool loaded = cac->LoadData(in);
    if (in.GetPos() > size) Fail("read past the block");
    if (size >= BE::CACBackEnd::kSaveBlockSize && loaded != (BE::CACBackEnd::BlockContentIsValid(bytes.data()) == nullptr))
        Fail("the load and the content check disagree");
    const CAC::CACRecord& record = *BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1);
    if (!loaded) {
        if (size >= BE::CACBackEnd::kSaveBlockSize && record.mRecordData.IsValid()) Fail("a refused block left a recipe");
        return 0;
    }
    static std::vector<uint8_t> first(BE::CACBackEnd::kSaveBlockSize), second(BE::CACBackEnd::kSaveBlockSize);
    ByteStream out;
    out.Attach(static_cast<void*>(first.data()), uint32_t(first.size()));
    if (!cac->SaveData(out)) Fail("a loaded record does not save");
    ByteStream again;
    again.Attach(static_cast<const void*>(first.data()), uint32_t(first.size()));
    if (!cac->LoadData(again)) Fail("a saved block is refused");
    out.Attach(static_cast<void*>(second.data()), uint32_t(second.size()));
    if (!cac->SaveData(out) || first != second) Fail("the round trip changed the block");
    return 0;
}
