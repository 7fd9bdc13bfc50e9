#pragma once
// Loading one writer-built aggregate object through the arena loader, queries in console memory,
// and big-endian words of stored images for corrupting them.
#include <cstdint>
#include <vector>

#include "tools/collision/CollisionArenaWriter.h"
#include "ztphysics_base/collision/VolumeQuery.h"
#include "ztphysics_base/tests/CollisionTestSupport.h"

namespace collisiontest {

struct Loaded {
    const zt::collision::Aggregate* agg = nullptr;
    const zt::collision::Volume* volume = nullptr;  // the aggregate volume naming it
    bool ok() const { return agg && volume; }
};

// An arena of the object (id 0, 16-aligned) and an aggregate volume naming it (id 1).
inline std::vector<uint8_t> AggregateArena(uint32_t type, const std::vector<uint8_t>& object) {
    corvalo::tools::collision::CollisionArenaWriter w(0x00C04000u);
    const uint32_t id = w.Arena().AddObject(type, object, 16);
    w.AddAggregateVolume(zt::collision::Volume(zt::collision::VOLUMETYPEAGGREGATE), id);
    return w.Write();
}

inline Loaded LoadAggregate(uint32_t type, const std::vector<uint8_t>& object) {
    Loaded out;
    const LoadedArena l = LoadArena(AggregateArena(type, object));
    if (!l.ok || !l.arena) return out;
    out.agg = static_cast<const zt::collision::Aggregate*>(l.arena->IdToObject(0));
    out.volume = static_cast<const zt::collision::Volume*>(l.arena->IdToObject(1));
    return out;
}

inline zt::collision::VolumeLineQuery* LineQuery(uint32_t stackMax, uint32_t resMax) {
    const auto d = zt::collision::VolumeLineQuery::GetResourceDescriptor(stackMax, resMax);
    return zt::collision::VolumeLineQuery::Initialize(ConsoleResource(d.GetBaseResourceDescriptor(0).m_size), stackMax,
                                                      resMax);
}
inline zt::collision::VolumeBBoxQuery* BoxQuery(uint32_t stackMax, uint32_t resultsMax) {
    const auto d = zt::collision::VolumeBBoxQuery::GetResourceDescriptor(stackMax, resultsMax);
    return zt::collision::VolumeBBoxQuery::Initialize(ConsoleResource(d.GetBaseResourceDescriptor(0).m_size),
                                                      stackMax, resultsMax);
}

inline uint32_t Word(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline void PutWord(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (24 - 8 * k));
}

}  // namespace collisiontest
