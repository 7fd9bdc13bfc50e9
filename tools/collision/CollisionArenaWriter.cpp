#include "tools/collision/CollisionArenaWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/collision/AggregateWriter.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Aggregate.h"

namespace corvalo::tools::collision {

using zt::collision::AABBox;
using zt::collision::StoredAABBox;
using zt::collision::Volume;

namespace {
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
float GetF(const uint8_t* p) {
    const uint32_t u = Get32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
uint32_t Get16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The stored (not fixed-up) fields of an aggregate object; a mesh's units are counted by kind,
// strip units (kind 3) included, walking only what lies inside the object.
void DumpAggregate(uint32_t entry, uint32_t type, const uint8_t* p, uint32_t size, std::string& out) {
    char line[256];
    const char* name = type == zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY       ? "simple mapped array"
                       : type == zt::collision::ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL ? "procedural triangle tree"
                       : type == zt::collision::ZTCOBJECTTYPE_KDTREEMAPPEDARRAY        ? "KD-tree mapped array"
                                                                                      : "clustered mesh";
    std::snprintf(line, sizeof line, "object %u: %s, %u volumes, %u tag bits, box (%g, %g, %g)-(%g, %g, %g)\n", entry,
                  name, Get32(p + 32), Get32(p + 28), GetF(p), GetF(p + 4), GetF(p + 8), GetF(p + 12), GetF(p + 16),
                  GetF(p + 20));
    out += line;
    if (type != zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH || size < 84) return;
    const uint32_t clusters = Get32(p + 56), table = Get32(p + 44);
    uint32_t kinds[16] = {};
    for (uint32_t i = 0; i < clusters && table <= size && i < (size - table) / 4; ++i) {
        const uint32_t at = Get32(p + table + 4 * i);
        if (at > size || size - at < 16) break;
        const uint8_t* c = p + at;
        const uint32_t start = at + 16 + 16 * Get16(c + 4), length = Get16(c + 2);
        for (uint32_t o = 0; start <= size && o < length && start + o < size;) {
            const uint8_t* u = p + start + o;
            const uint32_t f = u[0], kind = f & 0xF;
            const uint32_t v = kind == 2 ? 4 : kind == 3 ? (start + o + 1 < size ? u[1] + 2u : 2u) : 3;
            ++kinds[kind];
            o += 1 + (kind == 3) + v * ((f & 0x20) ? 2 : 1) + ((f & 0x40) ? p[54] : 0) + ((f & 0x80) ? p[55] : 0);
        }
    }
    std::snprintf(line, sizeof line,
                  "  %u clusters, %u units (%u triangles, %u flag triangles, %u quads, %u strips), granularity %g\n",
                  clusters, Get32(p + 64), kinds[1], kinds[0], kinds[2], kinds[3], GetF(p + 48));
    out += line;
}

}  // namespace

std::vector<uint8_t> CollisionArenaWriter::VolumeBytes(const Volume& v) {
    std::vector<uint8_t> bytes(sizeof(Volume));
    std::memcpy(bytes.data(), &v, sizeof(Volume));
    return bytes;
}

uint32_t CollisionArenaWriter::AddVolume(const Volume& v) {
    return mArena.AddObject(zt::collision::ZTCOBJECTTYPE_VOLUME, VolumeBytes(v));
}

uint32_t CollisionArenaWriter::AddAggregateVolume(const Volume& v, uint32_t aggregateId) {
    Volume copy = v;
    copy.vTable = uint32_t(zt::collision::VOLUMETYPEAGGREGATE);
    copy.aggregateData.agg.setAddress(aggregateId);
    return AddVolume(copy);
}

uint32_t CollisionArenaWriter::AddBox(const AABBox& box) {
    StoredAABBox stored;
    stored.Set(box);
    std::vector<uint8_t> bytes(sizeof stored);
    std::memcpy(bytes.data(), &stored, sizeof stored);
    return mArena.AddObject(zt::collision::ZTCOBJECTTYPE_BBOX, std::move(bytes));
}

bool DumpCollisionArena(const uint8_t* data, size_t size, std::string& out) {
    char line[320];
    auto add = [&](const char* fmt, auto... args) {
        std::snprintf(line, sizeof line, fmt, args...);
        out += line;
    };
    auto in = [&](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    if (!in(0, 64) || data[0] != 0x89 || std::memcmp(data + 1, "ZT4", 3) != 0) {
        out += "not an arena file\n";
        return false;
    }
    const uint32_t base = Get32(data + 56), dict = Get32(data + 48) - base, used = Get32(data + 36);
    static const char* kTypeNames[8] = {"null", "sphere", "capsule", "triangle", "box", "cylinder", "aggregate", "?"};
    for (uint32_t e = 0; e < used; ++e) {
        const uint64_t d = uint64_t(dict) + 24ull * e;
        if (!in(d, 24)) {
            out += "dictionary out of range\n";
            return false;
        }
        const uint32_t type = Get32(data + d + 20), offset = Get32(data + d) - base, bytes = Get32(data + d + 8);
        if (zt::collision::Aggregate::IsAggregateObjectType(type)) {
            if (!in(offset, bytes) || bytes < 40) {
                add("object %u: out of range or short (%u bytes)\n", e, bytes);
                return false;
            }
            DumpAggregate(e, type, data + offset, bytes, out);
            continue;
        }
        if (type != zt::collision::ZTCOBJECTTYPE_VOLUME && type != zt::collision::ZTCOBJECTTYPE_BBOX) continue;
        if (!in(offset, bytes) || bytes < (type == zt::collision::ZTCOBJECTTYPE_BBOX ? 24u : 80u)) {
            add("object %u: out of range or short (%u bytes)\n", e, bytes);
            return false;
        }
        const uint8_t* p = data + offset;
        if (type == zt::collision::ZTCOBJECTTYPE_BBOX) {
            add("object %u: box min (%g, %g, %g) max (%g, %g, %g)\n", e, GetF(p), GetF(p + 4), GetF(p + 8),
                GetF(p + 12), GetF(p + 16), GetF(p + 20));
            continue;
        }
        const uint32_t vt = Get32(p + 48);
        add("object %u: volume type %u (%s) radius %g group %u surface %u flags 0x%X\n", e, vt,
            kTypeNames[vt < 7 ? vt : 7], GetF(p + 64), Get32(p + 68), Get32(p + 72), Get32(p + 76));
        for (int r = 0; r < 4; ++r)
            add("  row %d: (%g, %g, %g)\n", r, GetF(p + 12 * r), GetF(p + 12 * r + 4), GetF(p + 12 * r + 8));
        if (vt == zt::collision::VOLUMETYPEAGGREGATE)
            add("  aggregate: id 0x%08X\n", Get32(p + 52));
        else
            add("  data: %g %g %g\n", GetF(p + 52), GetF(p + 56), GetF(p + 60));
    }
    return true;
}

int RunCollision(int argc, const char* const* argv) {
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0) return RunCollisionBuild(argc, argv);
    if (argc != 3 || std::strcmp(argv[1], "dump") != 0) {
        std::fputs("usage: corvalo-tool collision dump FILE\n"
                   "       corvalo-tool collision build [--kind mesh|procedural|array|simple] [--mode 0|1|2] "
                   "[--granularity G] IN.obj OUT.arena\n",
                   stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "collision: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string text;
    const bool ok = DumpCollisionArena(bytes.data(), bytes.size(), text);
    std::fputs(text.c_str(), ok ? stdout : stderr);
    return ok ? 0 : 1;
}

}  // namespace corvalo::tools::collision
