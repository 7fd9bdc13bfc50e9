// Arena files: the loader's checks and fix-up, then write-back of what loaded and a reload of
// what was written, which must load.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTypes.h"
#include "tools/arena/ArenaLoader.h"
#include "ztarena_base/Arena.h"

using namespace zt::core::arena;

namespace {

struct Sink {
    std::vector<uint8_t> bytes;
    static bool Write(const void* data, uint32_t size, uint32_t zeroBytes, void* self, ArenaIterator*) {
        auto& out = static_cast<Sink*>(self)->bytes;
        if (out.size() + (data ? size : zeroBytes) > (64u << 20)) return false;
        if (data) out.insert(out.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        else out.insert(out.end(), zeroBytes, 0);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    corvalo::tools::arena::ConsoleStorage();  // opens the arena library
    corvalo::fuzz::RegisterArenaTypes();
    corvalo::tools::arena::ArenaFileLoader loader;
    if (loader.Place(data, size) || loader.Fixup()) return 0;
    Arena* arena = loader.arena();
    for (uint32_t i = 0, n = arena->GetNumExportedObjects(); i < n; ++i) {
        ArenaExportedObject object;
        arena->GetExportedObjectByIndex(i, &object);
        (void)arena->IdToObject(i);
    }
    Sink sink;
    int written;
    {
        ArenaIterator it(corvalo::tools::arena::ConsoleStorage());
        it.m_writeCBWithData = Sink::Write;
        it.m_writeCBData = &sink;
        written = Arena::Write(arena, &it, 0x00100000u);
    }
    if (!written) return 0;
    corvalo::tools::arena::ArenaFileLoader again;
    const char* reason = again.Place(sink.bytes.data(), sink.bytes.size());
    if (!reason) reason = again.Fixup();
    if (reason) {
        std::fprintf(stderr, "a written arena does not load again: %s\n", reason);
        std::abort();
    }
    return 0;
}
