#pragma once
// Builds arena files of collision objects for tests and fixtures: volumes of every type (the
// type number in the method-table slot, an aggregate named by its arena id) and boxes.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/arena/ArenaWriter.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::collision {

class CollisionArenaWriter {
public:
    explicit CollisionArenaWriter(uint32_t arenaId, uint32_t base = 0x00400000u) : mArena(arenaId, base) {}

    // The stored bytes of a volume as it stands (its fields are big-endian already).
    static std::vector<uint8_t> VolumeBytes(const zt::collision::Volume& v);
    // A volume of any type number, shape words and transform as given; returns its object id.
    uint32_t AddVolume(const zt::collision::Volume& v);
    // An aggregate volume naming the object `aggregateId` of this arena.
    uint32_t AddAggregateVolume(const zt::collision::Volume& v, uint32_t aggregateId);
    uint32_t AddBox(const zt::collision::AABBox& box);

    arena::ArenaWriter& Arena() { return mArena; }
    std::vector<uint8_t> Write() const { return mArena.Write(); }

private:
    arena::ArenaWriter mArena;
};

// Prints every volume and box object of an arena file; false (reason in `out`) when the file is
// not an arena or an object lies outside it.
bool DumpCollisionArena(const uint8_t* data, size_t size, std::string& out);
int RunCollision(int argc, const char* const* argv);

}  // namespace corvalo::tools::collision
