#include "tools/arena/ArenaWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/arena/ArenaLoader.h"

namespace corvalo::tools::arena {

namespace {

constexpr uint32_t kRecord = 152;
constexpr uint32_t kBlockAlign = 32;

uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) & ~(a - 1); }

void Put32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}

void Put16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

uint32_t Fnv1(const char* s, uint32_t n) {
    uint32_t h = 0x811C9DC5u;
    for (; *s; ++s) h = (h * 0x01000193u) ^ uint8_t(*s);
    return h % n;
}

}  // namespace

ArenaWriter::ArenaWriter(uint32_t arenaId, uint32_t base) : mId(arenaId), mBase(base) {}

uint32_t ArenaWriter::AddType(uint32_t typeId) {
    if (typeId == 0) return 0;
    if (typeId >= 0x10030 && typeId <= 0x10032) return typeId - 0x1002F;
    for (size_t i = 0; i < mTypes.size(); ++i)
        if (mTypes[i] == typeId) return uint32_t(4 + i);
    mTypes.push_back(typeId);
    return uint32_t(3 + mTypes.size());
}

uint32_t ArenaWriter::TypeIndexOf(uint32_t typeId) { return AddType(typeId); }

uint32_t ArenaWriter::AddExternalArena(uint32_t arenaId) {
    for (size_t i = 0; i < mExternals.size(); ++i)
        if (mExternals[i] == arenaId) return uint32_t(3 + i);
    mExternals.push_back(arenaId);
    return uint32_t(2 + mExternals.size());
}

uint32_t ArenaWriter::AddObject(uint32_t typeId, std::vector<uint8_t> bytes, uint32_t align) {
    mEntries.push_back({typeId, TypeIndexOf(typeId), 0, align ? align : 1, std::move(bytes)});
    return uint32_t(mEntries.size() - 1);
}

uint32_t ArenaWriter::AddObjectWithPayloads(uint32_t typeId, std::vector<uint8_t> bytes,
                                            const std::array<std::vector<uint8_t>, 3>& payloads) {
    for (uint32_t k = 1; k <= 3; ++k)
        if (!payloads[k - 1].empty()) mEntries.push_back({0x1002Fu + k, k, k, 32, payloads[k - 1]});
    return AddObject(typeId, std::move(bytes));
}

void ArenaWriter::AddUnusedEntry() { mEntries.push_back({0, 0, 0, 4, {}}); }
void ArenaWriter::ReserveEntries(uint32_t extra) { mExtraEntries = extra; }

uint32_t ArenaWriter::AddSubreference(uint32_t containingId, uint32_t offset) {
    mSubrefs.emplace_back(containingId, offset);
    return 0x00800000u | uint32_t(mSubrefs.size() - 1);
}

void ArenaWriter::PutU32(uint32_t index, uint32_t offset, uint32_t value) {
    std::vector<uint8_t>& b = mEntries.at(index).bytes;
    if (b.size() < offset + 4) b.resize(offset + 4);
    Put32(b, offset, value);
}

std::vector<uint8_t> ArenaWriter::Write(Layout* layoutOut) const {
    Layout L{};
    const uint32_t numTypes = uint32_t(4 + mTypes.size());
    const uint32_t numExt = uint32_t(3 + mExternals.size());
    const uint32_t numEntries = uint32_t(mEntries.size()) + mExtraEntries;
    const uint32_t numSub = uint32_t(mSubrefs.size());
    L.manifest = kRecord;
    L.types = L.manifest + 12 + 16;
    L.externalArenas = L.types + 12 + 4 * numTypes;
    L.subreferences = L.externalArenas + 12 + 8 * numExt;
    L.atoms = L.subreferences + 28;
    L.dict = L.atoms + 12;
    L.subDict = L.dict + 24 * numEntries;
    L.subRecords = L.subDict + 24 * numSub;
    uint32_t at = L.subRecords + 8 * numSub;
    uint32_t blockAt[4] = {0, 0, 0, 0};
    L.objectOffsets.assign(mEntries.size(), 0);
    std::vector<uint32_t> order = mPlacement;
    for (uint32_t i = 0; i < mEntries.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    for (uint32_t i : order) {
        const Entry& e = mEntries.at(i);
        uint32_t& end = e.block == 0 ? at : blockAt[e.block];
        end = AlignUp(end, e.align);
        L.objectOffsets[i] = end;
        end += uint32_t(e.bytes.size());
    }
    L.block0Size = AlignUp(at, kBlockAlign);
    L.block1Size = AlignUp(blockAt[1], kBlockAlign);
    std::vector<uint8_t> out(L.block0Size + L.block1Size, 0);

    // Record.
    static const uint8_t kHeader[28] = {0x89, 'Z', 'T', '4', 'r', 'e', 'v', 0, 0x0D, 0x0A, 0x1A, 0x0A, 1, 32,
                                        4,    0,   '4', '5', '4', 0,   '0', '0', '0', 0, 0, 0, 0, 0};
    std::memcpy(out.data(), kHeader, sizeof(kHeader));
    Put32(out, 28, mId);
    Put32(out, 32, numEntries);
    Put32(out, 36, uint32_t(mEntries.size()));
    Put32(out, 40, 4);
    Put32(out, 44, 0);
    Put32(out, 48, mBase + L.dict);
    Put32(out, 52, L.manifest);
    Put32(out, 56, mBase);
    const uint32_t sizes[4] = {L.block0Size, L.block1Size, AlignUp(blockAt[2], kBlockAlign), AlignUp(blockAt[3], kBlockAlign)};
    for (int k = 0; k < 4; ++k) {
        Put32(out, 68 + 8 * k, sizes[k]);
        Put32(out, 72 + 8 * k, kBlockAlign);
        Put32(out, 100 + 8 * k, sizes[k]);
        Put32(out, 104 + 8 * k, kBlockAlign);
    }

    // Sections.
    Put32(out, L.manifest, 0x10004);
    Put32(out, L.manifest + 4, 4);
    Put32(out, L.manifest + 8, 12);
    const uint32_t sections[4] = {L.types, L.externalArenas, L.subreferences, L.atoms};
    for (int i = 0; i < 4; ++i) Put32(out, L.manifest + 12 + 4 * i, sections[i] - L.manifest);
    Put32(out, L.types, 0x10005);
    Put32(out, L.types + 4, numTypes);
    Put32(out, L.types + 8, 12);
    for (uint32_t i = 0; i < numTypes; ++i)
        Put32(out, L.types + 12 + 4 * i, i == 0 ? 0 : i < 4 ? 0x1002F + i : mTypes[i - 4]);
    Put32(out, L.externalArenas, 0x10006);
    Put32(out, L.externalArenas + 4, numExt);
    Put32(out, L.externalArenas + 8, 12 + 4 * numExt);
    // Slots 0 to 2 are this arena, the null arena and this arena's sub-references.
    Put32(out, L.externalArenas + 12, mId);
    Put32(out, L.externalArenas + 16, 0xFFB00000u);
    Put32(out, L.externalArenas + 20, mId);
    for (uint32_t i = 3; i < numExt; ++i) Put32(out, L.externalArenas + 12 + 4 * i, mExternals[i - 3]);
    Put32(out, L.subreferences, 0x10007);
    Put32(out, L.subreferences + 4, numSub);
    Put32(out, L.subreferences + 16, L.subDict);
    Put32(out, L.subreferences + 20, L.subRecords);
    Put32(out, L.subreferences + 24, numSub);
    Put32(out, L.atoms, 0x10008);
    Put32(out, L.atoms + 8, mAtomTable);

    // Dictionary and objects.
    for (size_t i = 0; i < mEntries.size(); ++i) {
        const Entry& e = mEntries[i];
        const uint32_t d = L.dict + uint32_t(24 * i);
        const uint32_t ptr = e.block == 0 ? mBase + L.objectOffsets[i] : L.objectOffsets[i];
        if (e.typeId != 0) {
            Put32(out, d, ptr);
            Put32(out, d + 4, ptr);
        }
        Put32(out, d + 8, uint32_t(e.bytes.size()));
        Put32(out, d + 12, e.align);
        Put32(out, d + 16, e.typeIndex);
        Put32(out, d + 20, e.typeId);
        if (e.bytes.empty())
            continue;
        if (e.block == 0)
            std::memcpy(out.data() + L.objectOffsets[i], e.bytes.data(), e.bytes.size());
        else if (e.block == 1)
            std::memcpy(out.data() + L.block0Size + L.objectOffsets[i], e.bytes.data(), e.bytes.size());
    }
    for (uint32_t i = 0; i < numSub; ++i) {
        Put32(out, L.subRecords + 8 * i, mSubrefs[i].first);
        Put32(out, L.subRecords + 8 * i + 4, mSubrefs[i].second);
    }
    if (layoutOut) *layoutOut = L;
    return out;
}

std::vector<uint8_t> BuildAtomTable(uint16_t ids, const std::vector<std::string>& names, uint32_t spareNameBytes) {
    uint32_t nameBytes = spareNameBytes;
    for (const std::string& n : names) nameBytes += uint32_t(n.size() + 1);
    const uint32_t namesAt = 28, indexAt = namesAt + AlignUp(nameBytes, 4), idsAt = indexAt + 4u * ids;
    std::vector<uint8_t> b(idsAt + AlignUp(2u * ids, 4), 0);
    Put32(b, 0, 4);
    uint32_t tail = namesAt;
    std::vector<uint16_t> slots(ids, 0xFFFF);
    for (uint32_t i = 0; i < ids; ++i) Put32(b, indexAt + 4 * i, 0xFFFFFFFFu);
    for (size_t id = 0; id < names.size() && id < ids; ++id) {
        Put32(b, indexAt + 4 * uint32_t(id), tail - namesAt);
        std::memcpy(b.data() + tail, names[id].c_str(), names[id].size() + 1);
        tail += uint32_t(names[id].size() + 1);
        uint32_t s = Fnv1(names[id].c_str(), ids);
        while (slots[s] != 0xFFFF) s = (s + 1) % ids;
        slots[s] = uint16_t(id);
    }
    for (uint32_t i = 0; i < ids; ++i) Put16(b, idsAt + 2 * i, slots[i]);
    Put32(b, 4, namesAt);
    Put32(b, 8, tail);
    Put32(b, 12, indexAt);
    Put32(b, 16, idsAt);
    Put16(b, 20, ids);
    Put16(b, 22, uint16_t(ids - names.size()));
    Put16(b, 24, uint16_t(names.size()));
    return b;
}

// ---- Dump ----

bool DumpArena(const uint8_t* data, size_t size, std::string& out) {
    // The loader's own checks decide what is an arena; types this process does not know are
    // fine here, since the dump only shows the layout.
    ArenaFileLoader loader;
    const char* reason = loader.Place(data, size);
    if (!reason) reason = loader.Check(false);
    if (reason) {
        out += "not a loadable arena: ";
        out += reason;
        out += "\n";
        return false;
    }
    char line[256];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    const uint32_t base = Get32(data + 56);
    add("header: platform %.3s, big-endian %u, pointer bits %u, alignment %u, version %.3s.%.3s, build %u\n",
        reinterpret_cast<const char*>(data + 4), data[12], data[13], data[14], reinterpret_cast<const char*>(data + 16),
        reinterpret_cast<const char*>(data + 20), Get32(data + 24));
    add("arena: id 0x%08X, entries %u used %u, alignment %u, virt %u, dict 0x%08X, sections +%u, base 0x%08X\n",
        Get32(data + 28), Get32(data + 32), Get32(data + 36), Get32(data + 40), Get32(data + 44), Get32(data + 48),
        Get32(data + 52), base);
    for (int k = 0; k < 4; ++k)
        add("block %d: size %u alignment %u (used %u)\n", k, Get32(data + 68 + 8 * k), Get32(data + 72 + 8 * k),
            Get32(data + 100 + 8 * k));
    // Every offset below was checked by the loader.
    const uint32_t m = Get32(data + 52);
    const uint32_t list = m + Get32(data + m + 8);
    add("manifest: type 0x%X, %u sections\n", Get32(data + m), Get32(data + m + 4));
    static const char* kNames[4] = {"types", "external arenas", "sub-references", "atoms"};
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t s = m + Get32(data + list + 4 * i);
        const uint32_t n = Get32(data + s + 4);
        add("section %s at +%u: type 0x%X, %u entries\n", kNames[i], s, Get32(data + s), n);
        if (i == 0) {
            const uint32_t slots = s + Get32(data + s + 8);
            for (uint32_t t = 0; t < n; ++t) add("  type %u: 0x%X\n", t, Get32(data + slots + 4 * t));
        } else if (i == 1) {
            for (uint32_t t = 3; t < n; ++t) add("  arena %u: id 0x%08X\n", t, Get32(data + s + 12 + 4 * t));
        } else if (i == 2) {
            const uint32_t used = Get32(data + s + 24), rec = Get32(data + s + 20);
            for (uint32_t r = 0; r < used; ++r)
                add("  sub-reference %u: object 0x%08X + %u\n", r, Get32(data + rec + 8 * r), Get32(data + rec + 8 * r + 4));
        } else {
            add("  atom table: 0x%08X\n", Get32(data + s + 8));
        }
    }
    const uint32_t dict = Get32(data + 48) - base, used = Get32(data + 36);
    for (uint32_t e = 0; e < used; ++e) {
        const uint8_t* p = data + dict + 24 * e;
        add("entry %u: ptr 0x%08X size %u align %u typeIndex %d type 0x%X\n", e, Get32(p), Get32(p + 8), Get32(p + 12),
            int32_t(Get32(p + 16)), Get32(p + 20));
    }
    return true;
}

int RunArena(int argc, const char* const* argv) {
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fputs("usage: corvalo-tool arena dump FILE\n", stderr);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "arena: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    const bool ok = DumpArena(bytes.data(), bytes.size(), text);
    std::fputs(text.c_str(), ok ? stdout : stderr);
    return ok ? 0 : 1;
}

}  // namespace corvalo::tools::arena
