#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "didarez/ArenaDictionary.h"
#include "didarez/WorldDataWalk.h"
#include "platform/os/Host.h"
#include "platform/os/OSMemory.h"
#include "tools/cli/Appendf.h"
#include "tools/worlddata/WorldDataWriter.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::worlddata {

using namespace zt::core::arena;
using zt::Resource;
using zt::ResourceDescriptor;

namespace {


void* ConsoleBlock(uint32_t size) {
    void* p = OSAllocFromMEM2ArenaLo(size ? size : 4, 32);
    if (p) std::memset(p, 0, size);
    return p;
}

bool OpenArenas() {
    if (!platform::os::Init({})) return false;
    if (!ztArenaIsOpen()) {
        void* registry = ConsoleBlock(0x4000);
        if (!registry) return false;
        ztArenaOpen(registry, 0x4000, GetDefaultArenaMap());
    }
    didarez::RegisterArenaTypes();
    // Levels carry collision beside the world data: meshes are fixed up so that the file loads,
    // and volumes are known (stored as they are unless this process reads them as collision).
    zt::collision::RegisterAggregateArenaReadCallbacks();
    ArenaTypeRegGetType(zt::collision::ZTCOBJECTTYPE_VOLUME);
    return true;
}

struct DumpContext {
    Arena* arena;
    std::string* out;
};

// A reference as (target entry, offset) of the loaded arena, or the address when it lies in
// no entry (another arena).
void PrintTarget(DumpContext& c, const void* target) {
    ArenaDictEntry* dict = c.arena->Dict();
    const auto* p = static_cast<const uint8_t*>(target);
    for (uint32_t i = 0, n = c.arena->numUsed; i < n; ++i) {
        const auto* start = static_cast<const uint8_t*>(dict[i].ptr.get());
        if (uint32_t(dict[i].typeId) == 0 || !start || p < start || p >= start + uint32_t(dict[i].size)) continue;
        Appendf(*c.out, "(entry %u, +0x%x)\n", i, unsigned(p - start));
        return;
    }
    Appendf(*c.out, "(another arena, 0x%08x)\n", zt::core::ToConsoleAddress(target));
}

void PrintReference(void* context, const char* kind, uint32_t fieldOffset, const void* target) {
    auto& c = *static_cast<DumpContext*>(context);
    Appendf(*c.out, "    +0x%03x %-7s -> ", fieldOffset, kind);
    PrintTarget(c, target);
}

}  // namespace

bool DumpWorldData(const uint8_t* data, size_t size, std::string& out) {
    ResourceDescriptor d;
    if (size > 0xFFFFFFFFu || !Arena::CheckFile(data, uint32_t(size), &d)) {
        out = "not an arena file";
        return false;
    }
    if (!OpenArenas()) {
        out = "no console memory";
        return false;
    }
    Resource resource;
    for (int k = 0; k < zt::kNumResourceBlocks; ++k) {
        const uint32_t blockSize = d.m_baseResourceDescriptors[k].m_size;
        if (k >= 2 && blockSize > (16u << 20)) {
            out = "payload blocks too large";
            return false;
        }
        if ((k == 0 || blockSize) && !(resource.m_baseResources[k] = ConsoleBlock(blockSize))) {
            out = "no console memory";
            return false;
        }
    }
    const uint32_t size0 = d.m_baseResourceDescriptors[0].m_size;
    std::memcpy(resource.m_baseResources[0], data, size0);
    if (d.m_baseResourceDescriptors[1].m_size)
        std::memcpy(resource.m_baseResources[1], data + size0, d.m_baseResourceDescriptors[1].m_size);
    auto* arena = static_cast<Arena*>(resource.m_baseResources[0]);
    arena->m_arenaGroup = 0u;
    ArenaIterator it;
    int ok = 0;
    Arena::FixupStart(arena, &it, resource, &ok);
    while (Arena::FixupNext(&it)) {
    }
    if (!ok) {
        out = "the arena was refused by its fix-up";
        return false;
    }

    out.clear();
    Appendf(out, "arena 0x%08x: %u entries\n", uint32_t(arena->id), uint32_t(arena->numUsed));
    DumpContext context{arena, &out};
    ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0, n = arena->numUsed; i < n; ++i) {
        const uint32_t type = dict[i].typeId, objectSize = dict[i].size;
        auto* object = static_cast<uint8_t*>(dict[i].ptr.get());
        if (type == Qe::ArenaDictionary::kType) {
            auto* dictionary = static_cast<Qe::ArenaDictionary*>(static_cast<void*>(object));
            const uint32_t count = dictionary->mHeader.mEntryCount;
            Appendf(out, "entry %u Qe::ArenaDictionary, %u bytes: version %u, flags 0x%02x, seed 0x%08x, %u names\n", i,
                    objectSize, dictionary->mHeader.mVersion, dictionary->mHeader.mFlags,
                    uint32_t(dictionary->mHeader.mHashSeed), count);
            for (uint32_t k = 0; k < count; ++k) {
                Qe::ArenaDictionaryEntry& e = dictionary->Entries()[k];
                Appendf(out, "    \"%s\" type 0x%06x -> ", e.mName.get() ? e.mName.get() : "", uint32_t(e.mType));
                if (e.mObject.get()) PrintTarget(context, e.mObject.get());
                else out += "null\n";
            }
            continue;
        }
        const char* name = didarez::TypeToString(type);
        if (std::strcmp(name, "NOT DIDAREZ TYPE") == 0) continue;
        Appendf(out, "entry %u %s, %u bytes\n", i, name, objectSize);
        // The header's fields as stored words, then every reference the type holds.
        Appendf(out, "   ");
        for (uint32_t at = 0; at + 4 <= objectSize && at < 64; at += 4) {
            const uint32_t word = uint32_t(object[at]) << 24 | uint32_t(object[at + 1]) << 16 |
                                  uint32_t(object[at + 2]) << 8 | object[at + 3];
            Appendf(out, " +0x%02x=%08x", at, word);
        }
        out += "\n";
        didarez::DescribeWorldObject(type, object, objectSize, PrintReference, &context);
    }
    return true;
}

int RunWorldData(int argc, const char* const* argv) {
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fputs("usage: corvalo-tool worlddata dump FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "worlddata: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    if (!DumpWorldData(bytes.data(), bytes.size(), out)) {
        std::fprintf(stderr, "worlddata: %s: %s\n", argv[2], out.c_str());
        return 1;
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace corvalo::tools::worlddata
