#include "ztphysics_base/collision/ClusteredMesh.h"

#include <bit>
#include <new>

#include "ztarena_base/Arena.h"
#include "ztphysics_base/collision/AggregateWalk.h"
#include "ztphysics_base/collision/PrimitivePair.h"

namespace zt::collision {

using math::fpu::Cross;
using math::fpu::Dot;

namespace {

int32_t S32(const uint8_t* p) { return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]); }
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
float F32(const uint8_t* p) { return std::bit_cast<float>(uint32_t(S32(p))); }

uint32_t VertexBytes(uint32_t mode, uint32_t count) { return mode == 1 ? 12 + 6 * count : 12 * count; }

// One unit's bytes, read with bounds: false when the unit runs past `avail` or names a vertex the
// cluster does not have.
struct UnitView {
    uint32_t kind, flags, numIndices, numVolumes, size;
    const uint8_t* indices;
    const uint8_t* codes;  // null without edge codes
    uint32_t group, surface;
};

bool ParseUnit(const uint8_t* p, uint32_t avail, uint32_t vertexCount, const ClusterParams& params, UnitView& u) {
    if (avail < 1) return false;
    u.flags = p[0];
    u.kind = u.flags & 0xF;
    uint32_t at = 1;
    switch (u.kind) {
        case ClusteredMeshCluster::kTriangleFlags:
        case ClusteredMeshCluster::kTriangle: u.numIndices = 3, u.numVolumes = 1; break;
        case ClusteredMeshCluster::kQuad: u.numIndices = 4, u.numVolumes = 2; break;
        case ClusteredMeshCluster::kTriStrip:
            if (avail < 2) return false;
            u.numVolumes = p[1], u.numIndices = p[1] + 2u, at = 2;
            break;
        default: return false;
    }
    u.indices = p + at;
    at += u.numIndices;
    u.codes = (u.flags & ClusteredMeshCluster::kEdgeCodes) ? p + at : nullptr;
    if (u.codes) at += u.numIndices;
    const uint32_t gAt = at;
    if (u.flags & ClusteredMeshCluster::kGroupId) at += params.mGroupIdSize;
    const uint32_t sAt = at;
    if (u.flags & ClusteredMeshCluster::kSurfaceId) at += params.mSurfaceIdSize;
    if (at > avail) return false;
    u.size = at;
    auto id = [&](uint32_t from, uint32_t bytes) { return bytes == 2 ? p[from] + 256u * p[from + 1] : p[from]; };
    u.group = (u.flags & ClusteredMeshCluster::kGroupId) ? id(gAt, params.mGroupIdSize) : 0;
    u.surface = (u.flags & ClusteredMeshCluster::kSurfaceId) ? id(sAt, params.mSurfaceIdSize) : 0;
    if (u.kind == ClusteredMeshCluster::kTriStrip) return true;  // its indices are not decoded
    for (uint32_t i = 0; i < u.numIndices; ++i)
        if (u.indices[i] >= vertexCount) return false;
    return true;
}

bool ParseAt(const ClusteredMeshCluster& c, uint32_t offset, const ClusterParams& params, UnitView& u) {
    const uint32_t size = c.unitDataSize;
    return offset < size && ParseUnit(c.UnitData() + offset, size - offset, c.vertexCount, params, u);
}

TriangleVolume* MakeTriangle(Volume* at, const Vector3& p0, const Vector3& p1, const Vector3& p2, uint32_t flags,
                             float c0, float c1, float c2, const UnitView& u) {
    auto* tri = static_cast<TriangleVolume*>(new (at) Volume(VOLUMETYPETRIANGLE));
    tri->SetPoints(p0, p1, p2);
    Vector3 n;
    tri->GetNormal(n, nullptr);  // the face normal in row 3 before the flags are set
    tri->SetEdgeCos(c0, c1, c2);
    tri->groupID = u.group;
    tri->surfaceID = u.surface;
    tri->m_flags = flags;
    return tri;
}

}  // namespace

const Aggregate::VTable ClusteredMesh::sm_vTable =
    AggregateMethods<ClusteredMesh>::Table(ZTCOBJECTTYPE_CLUSTEREDMESH, 16, 1);

uint32_t HowManyBits(uint32_t x) {
    uint32_t bits = 0;
    while (x) x >>= 1, ++bits;
    return bits;
}

float EdgeCosFromCode(uint32_t code) { return 1.0f - 9.869605f / float(uint64_t(8) << (code & 0x1F)); }

float ComputeEdgeCos(uint32_t& flag, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
    const Vector3 n0 = Cross(p1 - p0, p2 - p0), n1 = Cross(p2 - p3, p1 - p3);
    flag = Dot(Cross(n0, n1), p2 - p1) > 0.0f ? 0x20u : 0u;
    const float l0 = Dot(n0, n0), l1 = Dot(n1, n1);
    if (!(l0 > 1.1754944e-38f) || !(l1 > 1.1754944e-38f)) return 1.0f;
    return Dot(n0, n1) / (math::fpu::Sqrt(l0) * math::fpu::Sqrt(l1));
}

uint32_t ComputeTriangleFlags(uint32_t a, uint32_t b, uint32_t c, uint32_t meshFlags) {
    uint32_t f = 0x101;
    if (a & 0x20) f |= 0x20;
    if (b & 0x20) f |= 0x40;
    if (c & 0x20) f |= 0x80;
    if (a & 0x40) f |= 0x200;
    if (b & 0x40) f |= 0x400;
    if (c & 0x40) f |= 0x800;
    return f | (meshFlags & 0x10);
}

// ---- Clusters ----

Vector3 ClusteredMeshCluster::GetVertex(uint32_t i, float g) const {
    const uint8_t* v = Bytes() + 16;
    switch (compressionMode) {
        case 0: return {F32(v + 12 * i), F32(v + 12 * i + 4), F32(v + 12 * i + 8)};
        case 1: {
            const uint8_t* q = v + 12 + 6 * i;
            return {g * float(int32_t(uint32_t(S32(v)) + U16(q))), g * float(int32_t(uint32_t(S32(v + 4)) + U16(q + 2))),
                    g * float(int32_t(uint32_t(S32(v + 8)) + U16(q + 4)))};
        }
        default: return {g * float(S32(v + 12 * i)), g * float(S32(v + 12 * i + 4)), g * float(S32(v + 12 * i + 8))};
    }
}

void ClusteredMeshCluster::Get3Vertices(Vector3 out[3], const uint8_t* indices, float g) const {
    for (int k = 0; k < 3; ++k) out[k] = GetVertex(indices[k], g);
}
void ClusteredMeshCluster::Get4Vertices(Vector3 out[4], const uint8_t* indices, float g) const {
    for (int k = 0; k < 4; ++k) out[k] = GetVertex(indices[k], g);
}

uint32_t ClusteredMeshCluster::GetUnitSize(uint32_t offset, const ClusterParams& p) const {
    UnitView u;
    return ParseAt(*this, offset, p, u) ? u.size : 0;
}

uint32_t ClusteredMeshCluster::NumVolumesInUnit(uint32_t offset) const {
    const uint8_t* p = UnitData() + offset;
    const uint32_t kind = p[0] & 0xF;
    return kind == kQuad ? 2 : kind == kTriStrip ? p[1] : 1;
}

// ---- Units ----

namespace {

struct DecodedTriangle {
    Vector3 p[3];
    uint32_t flags;  // as a volume's
    float cos[3];
    bool coded;      // made with edge codes
};

// The triangles of a unit (0 for a strip, 1 or 2 otherwise); the unit's size, 0 when unreadable.
uint32_t DecodeUnit(const ClusteredMeshCluster& c, uint32_t offset, const ClusterParams& params, UnitView& u,
                    DecodedTriangle* out, uint32_t& count) {
    count = 0;
    if (!ParseAt(c, offset, params, u)) return 0;
    const float g = params.mVertexCompressionGranularity;
    const uint32_t meshFlags = uint16_t(params.mFlags);
    const uint8_t* e = u.codes;
    auto put = [&](const Vector3& a, const Vector3& b, const Vector3& d, uint32_t flags, float c0, float c1, float c2,
                   bool coded) { out[count++] = {{a, b, d}, flags, {c0, c1, c2}, coded}; };
    if (u.kind == ClusteredMeshCluster::kTriangleFlags || u.kind == ClusteredMeshCluster::kTriangle) {
        Vector3 p[3];
        c.Get3Vertices(p, u.indices, g);
        if (u.kind == ClusteredMeshCluster::kTriangleFlags)
            put(p[0], p[1], p[2], 0x1u | (u.flags & 0xF0), -1, -1, -1, false);
        else if (e)
            put(p[0], p[1], p[2], ComputeTriangleFlags(e[0], e[1], e[2], meshFlags) | 0x2, EdgeCosFromCode(e[0]),
                EdgeCosFromCode(e[1]), EdgeCosFromCode(e[2]), true);
        else
            put(p[0], p[1], p[2], 0x1E1, -1, -1, -1, false);
    } else if (u.kind == ClusteredMeshCluster::kQuad) {
        Vector3 p[4];
        c.Get4Vertices(p, u.indices, g);
        if (e) {
            uint32_t f;
            const float d = ComputeEdgeCos(f, p[0], p[1], p[2], p[3]);
            put(p[0], p[1], p[2], ComputeTriangleFlags(e[0], (e[1] & 0x40) | f, e[2], meshFlags) | 0x2,
                EdgeCosFromCode(e[0]), d, EdgeCosFromCode(e[2]), true);
            put(p[3], p[2], p[1], ComputeTriangleFlags(e[3], (e[2] & 0x40) | f, e[1], meshFlags) | 0x2,
                EdgeCosFromCode(e[3]), d, EdgeCosFromCode(e[1]), true);
        } else {
            put(p[0], p[1], p[2], 0x1E1, -1, -1, -1, false);
            put(p[3], p[2], p[1], 0x1E1, -1, -1, -1, false);
        }
    }
    // Kind 3 (a strip behind a count byte) is sized and counted but makes no triangles.
    return u.size;
}

}  // namespace

uint32_t ClusteredMesh::GetUnitVolumes(const ClusteredMeshCluster& c, uint32_t offset, Volume* out,
                                       uint32_t& count) const {
    UnitView u;
    DecodedTriangle t[kMaxUnitVolumes];
    const uint32_t size = DecodeUnit(c, offset, mClusterParams, u, t, count);
    for (uint32_t i = 0; i < count; ++i)
        MakeTriangle(out + i, t[i].p[0], t[i].p[1], t[i].p[2], t[i].flags, t[i].cos[0], t[i].cos[1], t[i].cos[2], u);
    return size;
}

void ClusteredMeshCluster::UnitGetOverlappingGPInstances(uint32_t offset, const AABBox& box, const Matrix44Affine* m,
                                                         GPInstance* out, uint32_t& count,
                                                         const ClusterParams& params) const {
    count = 0;
    UnitView u;
    DecodedTriangle t[ClusteredMesh::kMaxUnitVolumes];
    uint32_t made;
    if (!DecodeUnit(*this, offset, params, u, t, made)) return;
    const uint32_t userTag = u.group | (u.surface << 16);
    for (uint32_t i = 0; i < made; ++i) {
        if (!PointsBox(t[i].p, 3).Overlaps(box)) continue;
        Vector3 p[3] = {t[i].p[0], t[i].p[1], t[i].p[2]};
        if (m)
            for (auto& v : p) v = math::fpu::TransformPoint(v, *m);
        Vector3 n = Cross(p[1] - p[0], p[2] - p[0]);
        const float l2 = Dot(n, n);
        if (l2 > 0.0f) n = n * (1.0f / math::fpu::Sqrt(l2));
        // Instances without edge codes have cosines 0; their flags lose the enabled bit.
        const float c0 = t[i].coded ? t[i].cos[0] : 0.0f, c1 = t[i].coded ? t[i].cos[1] : 0.0f,
                    c2 = t[i].coded ? t[i].cos[2] : 0.0f;
        static_cast<GPTriangle&>(out[count++])
            .Initialize(p[0], p[1], p[2], t[i].flags & ~0x1u, nullptr, userTag, n, 0.0f, c0, c1, c2);
    }
}

bool ClusteredMesh::GetUnitBBox(const ClusteredMeshCluster& c, uint32_t offset, AABBox& out) const {
    UnitView u;
    if (!ParseAt(c, offset, mClusterParams, u) || u.kind == ClusteredMeshCluster::kTriStrip) return false;
    const float g = mClusterParams.mVertexCompressionGranularity;
    const Vector3 p0 = c.GetVertex(u.indices[0], g);
    Vector3 p[4] = {p0, p0, p0, p0};
    for (uint32_t k = 1; k < u.numIndices; ++k) p[k] = c.GetVertex(u.indices[k], g);
    out = PointsBox(p, u.numIndices);
    return true;
}

uint32_t ClusteredMesh::UnitTag(uint32_t cluster, uint32_t nextOffset) const {
    const uint32_t shift = uint32_t(m_numTagBits) - HowManyBits(mMaxClusters);
    return nextOffset / 4 + (shift < 32 ? cluster << shift : 0);
}

// ---- Walks ----

namespace {

// Moves a run position past the ends of clusters; false when it has left the mesh.
bool NormalizeRun(const ClusteredMesh& mesh, uint32_t& cluster, uint32_t& offset) {
    const uint32_t n = mesh.mNumClusters;
    while (cluster < n && offset >= uint32_t(mesh.GetCluster(cluster)->unitDataSize)) ++cluster, offset = 0;
    return cluster < n;
}

}  // namespace

bool ClusteredMesh::LineIntersectionQueryThis(VolumeLineQuery* q, const Matrix44Affine* m) const {
    Vector3 s, e;
    LocalSegment(q, m, s, e);
    const float g = mClusterParams.mVertexCompressionGranularity;
    auto* w = static_cast<ClusteredMeshLineWalk*>(q->m_curSpatialMapQuery);
    if (!w) {
        w = new (q->m_spatialMapQueryMem)
            ClusteredMeshLineWalk{KDTreeLineQuery(mKDTree.get(), s, e, q->m_fatness + 2.0f * g, true)};
        if (q->m_resultsSet != ALLLINEINTERSECTIONS) w->tree.ClipEnd(q->m_endClipVal);
        q->m_curSpatialMapQuery = w;
    }
    const uint32_t shift = ReferenceShift();
    auto full = [&] { return q->m_resCount >= q->m_resMax || q->m_instVolCount >= q->m_instVolMax; };
    for (;;) {
        if (w->left == 0) {
            uint32_t ref, count;
            if (!w->tree.GetNext(ref, count)) return true;
            w->cluster = ref >> shift, w->offset = ref & ((1u << shift) - 1), w->left = count, w->secondPending = 0;
        }
        if (!NormalizeRun(*this, w->cluster, w->offset)) {
            w->left = 0;
            continue;
        }
        const ClusteredMeshCluster& c = *GetCluster(w->cluster);
        Volume tris[kMaxUnitVolumes];
        uint32_t made;
        const uint32_t size = GetUnitVolumes(c, w->offset, tris, made);
        if (size == 0) {  // not a unit: the rest of the run cannot be trusted
            w->left = 0;
            continue;
        }
        for (uint32_t t = w->secondPending; t < made; ++t) {
            if (full()) {
                w->secondPending = t;
                return false;  // resumes at this triangle
            }
            Vector3 p0, p1, p2;
            AsTriangle(tris[t]).GetPoints(p0, p1, p2, nullptr);
            VolumeLineSegIntersectResult hit;
            if (!TriangleLineSegIntersect(hit, s, e - s, p0, p1, p2, q->m_fatness, 0.0f)) continue;
            VolumeLineSegIntersectResult* out = q->NewHit();
            Volume* slot = q->NewPoolVolume();
            *slot = tris[t];
            if (q->m_resultsSet != ALLLINEINTERSECTIONS && hit.lineParam < q->m_endClipVal) {
                q->m_endClipVal = hit.lineParam;
                w->tree.ClipEnd(hit.lineParam);
            }
            uint32_t tag, bits;
            MemberTag(q->m_tag, q->m_numTagBits, UnitTag(w->cluster, w->offset + size) - 1, m_numTagBits, tag, bits);
            *out = hit;
            FinishTriangleHit(q, *out, static_cast<TriangleVolume*>(slot), m, tag, bits);
        }
        w->offset += size, --w->left, w->secondPending = 0;
    }
}

bool ClusteredMesh::BBoxOverlapQueryThis(VolumeBBoxQuery* q, const Matrix44Affine* m) const {
    const float g = mClusterParams.mVertexCompressionGranularity;
    auto* w = static_cast<ClusteredMeshBoxWalk*>(q->m_curSpatialMapQuery);
    if (!w) {
        AABBox local = LocalBox(q->m_aabb, m);
        local.Grow(Vector3(2.0f * g, 2.0f * g, 2.0f * g));
        w = new (q->m_spatialMapQueryMem) ClusteredMeshBoxWalk{KDTreeBBoxQuery(mKDTree.get(), local, true)};
        q->m_curSpatialMapQuery = w;
    }
    AABBox local = LocalBox(q->m_aabb, m);
    local.Grow(Vector3(2.0f * g, 2.0f * g, 2.0f * g));
    const uint32_t shift = ReferenceShift();
    for (;;) {
        if (w->left == 0) {
            uint32_t ref, count;
            if (!w->tree.GetNext(ref, count)) return true;
            w->cluster = ref >> shift, w->offset = ref & ((1u << shift) - 1), w->left = count;
        }
        if (!NormalizeRun(*this, w->cluster, w->offset)) {
            w->left = 0;
            continue;
        }
        const ClusteredMeshCluster& c = *GetCluster(w->cluster);
        const uint32_t size = c.GetUnitSize(w->offset, mClusterParams);
        if (size == 0) {
            w->left = 0;
            continue;
        }
        AABBox unitBox;
        if (GetUnitBBox(c, w->offset, unitBox) && unitBox.Overlaps(local)) {
            const uint32_t need = c.NumVolumesInUnit(w->offset);
            if (q->m_instVolMax - q->m_instVolCount < need || q->m_primBufferSize - q->m_primNext < need)
                return false;  // resumes with this unit
            uint32_t made;
            Volume* at = q->m_instVolPool + q->m_instVolCount;
            GetUnitVolumes(c, w->offset, at, made);
            uint32_t tag, bits;
            MemberTag(q->m_tag, q->m_numTagBits, UnitTag(w->cluster, w->offset + size) - 1, m_numTagBits, tag, bits);
            for (uint32_t t = 0; t < made; ++t) {
                Volume* v = q->NewPoolVolume();
                AABBox box;
                v->GetBBox(m, 1, box);
                q->AddPrimitiveRef(v, m, box, tag, bits);
            }
        }
        w->offset += size, --w->left;
    }
}

// ---- Fix-up ----

namespace {

struct MeshCheck {
    const uint8_t* base;
    uint32_t size;
    uint32_t numClusters;
    uint32_t table;  // offset of the cluster offset array
    uint32_t shift;
    ClusterParams params;

    const ClusteredMeshCluster* Cluster(uint32_t i) const {
        const uint32_t at = uint32_t(S32(base + table + 4 * i));
        return reinterpret_cast<const ClusteredMeshCluster*>(base + at);
    }
};

// A leaf run: `count` units from the reference, which must start a unit; the run may cross into
// later clusters but not past the last.
bool MeshRunOk(const void* ctx, uint32_t ref, uint32_t count) {
    const auto& m = *static_cast<const MeshCheck*>(ctx);
    if (count == 0) return true;
    uint32_t cluster = ref >> m.shift, offset = ref & ((1u << m.shift) - 1);
    if (cluster >= m.numClusters) return false;
    const ClusteredMeshCluster* c = m.Cluster(cluster);
    uint32_t at = 0;
    UnitView u;
    while (at < offset) {
        if (!ParseAt(*c, at, m.params, u)) return false;
        at += u.size;
    }
    if (at != offset || offset >= uint32_t(c->unitDataSize)) return false;
    while (count > 0) {
        if (offset >= uint32_t(c->unitDataSize)) {
            if (++cluster >= m.numClusters) return false;
            c = m.Cluster(cluster), offset = 0;
            continue;
        }
        if (!ParseAt(*c, offset, m.params, u)) return false;
        offset += u.size, --count;
    }
    return true;
}

bool CheckCluster(const MeshCheck& m, uint32_t at, uint32_t& units, uint32_t& volumes) {
    if (at % 4 != 0 || at < sizeof(ClusteredMesh) || at > m.size || m.size - at < 16) return false;
    const auto& c = *reinterpret_cast<const ClusteredMeshCluster*>(m.base + at);
    const uint32_t total = c.totalSize, mode = c.compressionMode;
    if (mode > 2 || total < 16 || total > m.size - at) return false;
    const uint64_t vertexEnd = 16 + uint64_t(VertexBytes(mode, c.vertexCount));
    const uint64_t unitStart = 16 + 16 * uint64_t(uint32_t(c.unitDataStart));
    const uint64_t normalStart = 16 + 16 * uint64_t(uint32_t(c.normalStart));
    if (vertexEnd > unitStart || unitStart + uint32_t(c.unitDataSize) > total) return false;
    if (c.normalCount && (vertexEnd > normalStart || normalStart + 12 * uint64_t(c.normalCount) > total)) return false;
    if (uint32_t(c.unitDataSize) >= (1u << m.shift)) return false;
    uint32_t offset = 0, count = 0;
    UnitView u;
    while (offset < uint32_t(c.unitDataSize)) {
        if (!ParseAt(c, offset, m.params, u)) return false;
        offset += u.size, ++count, volumes += u.numVolumes;
    }
    if (count != uint32_t(c.unitCount)) return false;
    units += count;
    return true;
}

}  // namespace

int ClusteredMesh::Fixup(void* object, core::arena::ArenaIterator* it) {
    if (!core::arena::ArenaObjectFits<ClusteredMesh>(object, it)) return 0;
    auto* base = static_cast<uint8_t*>(object);
    auto& mesh = *static_cast<ClusteredMesh*>(object);
    const uint32_t size = mesh.mSizeOfThis;
    if (size < sizeof(ClusteredMesh) || size > it->m_objectSize) return 0;
    const uint32_t gSize = mesh.mClusterParams.mGroupIdSize, sSize = mesh.mClusterParams.mSurfaceIdSize;
    if (gSize < 1 || gSize > 2 || sSize < 1 || sSize > 2) return 0;
    const uint32_t numClusters = mesh.mNumClusters, tagBits = mesh.m_numTagBits;
    if (numClusters > uint32_t(mesh.mMaxClusters) || uint32_t(mesh.mNumUnits) > uint32_t(mesh.mMaxUnits)) return 0;
    if (tagBits > 32 || tagBits < HowManyBits(mesh.mMaxClusters)) return 0;
    MeshCheck check{base, size, numClusters, mesh.mCluster.address(), mesh.ReferenceShift(), mesh.mClusterParams};
    if (check.table % 4 != 0 || check.table < sizeof(ClusteredMesh) || check.table > size ||
        numClusters > (size - check.table) / 4 || (check.shift < 32 && numClusters > (1u << (32 - check.shift))))
        return 0;
    uint32_t units = 0, volumes = 0;
    for (uint32_t i = 0; i < numClusters; ++i)
        if (!CheckCluster(check, uint32_t(S32(base + check.table + 4 * i)), units, volumes)) return 0;
    if (units != uint32_t(mesh.mNumUnits) || volumes != uint32_t(mesh.m_numVolumes)) return 0;
    KDTreeLeafRule rule;
    rule.check = MeshRunOk;
    rule.ctx = &check;
    const uint32_t treeAt = mesh.mKDTree.address();
    if (treeAt < sizeof(ClusteredMesh) || !CheckStoredKDTree(base, size, treeAt, rule)) return 0;
    const uint32_t b = core::ToConsoleAddress(base);
    mesh.mKDTree.setAddress(b + treeAt);
    FixupStoredKDTree(base, *mesh.mKDTree.get());
    mesh.mCluster.setAddress(b + check.table);
    mesh.m_vTable = uint32_t(ZTCOBJECTTYPE_CLUSTEREDMESH);
    return 1;
}

}  // namespace zt::collision
