#pragma once
// The base of every aggregate: a collection of volumes that one aggregate volume stands for. The
// stored record is big-endian like a volume; its method-table slot holds the aggregate's arena
// object type (0x80002 ...), and the tables are found by that number.

#include <cstdint>

#include "ztcore/Endian.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::collision {

class VolumeLineQuery;
class VolumeBBoxQuery;

// Bits needed to write n + 1: 0 gives 1, 3 gives 3, 4 gives 3.
uint32_t TagBitsFor(uint32_t numVolumes);

struct Aggregate {
    struct VTable {
        uint32_t m_type;  // arena object type
        uint32_t (*m_GetSize)(const Aggregate&);
        uint32_t m_alignment;
        uint32_t m_isProcedural;
        void (*m_Update)(Aggregate&);
        // True when the walk finished, false when a query buffer filled (the query resumes it).
        bool (*m_LineIntersectionQuery)(const Aggregate&, VolumeLineQuery* query, const Matrix44Affine* m);
        bool (*m_BBoxOverlapQuery)(const Aggregate&, VolumeBBoxQuery* query, const Matrix44Affine* m);
    };

    Aggregate(uint32_t numVolumes, const VTable* vtable);

    const VTable* GetVTable() const { return FindVTable(m_vTable); }
    AABBox GetBBox() const { return m_AABB.Get(); }

    // The table of an aggregate type, or null; each aggregate class registers its own.
    static const VTable* FindVTable(uint32_t type);
    // Returns the table it replaces (null when none); a type outside 0x80000-0x80007 is ignored.
    static const VTable* RegisterVTable(uint32_t type, const VTable* table);
    static bool IsAggregateObjectType(uint32_t type);

    StoredAABBox m_AABB;      // members' box in the aggregate's frame
    be<uint32_t> m_vTable;    // the aggregate's object type
    be<uint32_t> m_numTagBits;
    be<uint32_t> m_numVolumes;
    be<uint32_t> pad;
};
static_assert(sizeof(Aggregate) == 40);

// The method table of an aggregate class T from its GetSizeThis, UpdateThis and query hooks.
template <typename T> struct AggregateMethods {
    static uint32_t Size(const Aggregate& a) { return static_cast<const T&>(a).GetSizeThis(); }
    static void Update(Aggregate& a) { static_cast<T&>(a).UpdateThis(); }
    static bool Line(const Aggregate& a, VolumeLineQuery* q, const Matrix44Affine* m) {
        return static_cast<const T&>(a).LineIntersectionQueryThis(q, m);
    }
    static bool Box(const Aggregate& a, VolumeBBoxQuery* q, const Matrix44Affine* m) {
        return static_cast<const T&>(a).BBoxOverlapQueryThis(q, m);
    }
    static constexpr Aggregate::VTable Table(uint32_t type, uint32_t alignment, uint32_t procedural) {
        return {type, Size, alignment, procedural, Update, Line, Box};
    }
};

}  // namespace zt::collision
