#pragma once
// Object types that the arena target and its seeds share: a node with every kind of pointer
// field, a plain record and an object holding an atom.
#include <cstdint>

#include "ztarena_base/FixupArchive.h"

namespace corvalo::fuzz {

inline constexpr uint32_t kNodeType = 0x20001;
inline constexpr uint32_t kPlainType = 0x20002;
inline constexpr uint32_t kTaggedType = 0x20003;

struct tFuzzNode {
    be<uint32_t> value;
    ptr32<tFuzzNode> next;  // an object id in the file
    ptr32<void> inner;      // an offset from the object in the file
    ptr32<void> any;        // an object id in the file
    template <typename Archive> void Serialize(Archive& ar, uint32_t) {
        ar & Qe::Serialization::MakeNamedValue(value, "value");
        ar.TrackPointer(Qe::Serialization::MakeNamedPointer(next, "next"));
        ar.DoTrackInternalPointer(inner, false, "inner");
        ar.TrackPointer(Qe::Serialization::MakeNamedPointer(any, "any"));
    }
};
static_assert(sizeof(tFuzzNode) == 16);

// Registers the three types once (the arena library must be open).
void RegisterArenaTypes();

}  // namespace corvalo::fuzz
