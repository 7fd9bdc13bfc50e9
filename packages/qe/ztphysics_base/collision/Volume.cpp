#include "ztphysics_base/collision/Volume.h"

#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/PrimitivePair.h"

#include <new>

#include "ztarena_base/Arena.h"
#include "ztarena_base/FixupArchive.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/LineSegIntersect.h"

namespace zt::collision {

using math::fpu::Abs;
using math::fpu::Cross;
using math::fpu::Dot;
using math::fpu::Max;
using math::fpu::Min;
using math::fpu::TransformPoint;
using math::fpu::TransformVector;

Matrix44Affine ComposeWithParent(const Volume& v, const Matrix44Affine* parent) {
    const Matrix44Affine m = v.GetTransform();
    return parent ? math::fpu::Mult(m, *parent) : m;
}

namespace {

AABBox CentredBox(const Vector3& c, const Vector3& e) { return {c - e, c + e}; }

// |X|·a + |Y|·b + |Z|·c: the half-extent of an oriented box along the world axes.
Vector3 AbsRowSum(const Matrix44Affine& m, float a, float b, float c) {
    return Abs(m.xAxis) * a + Abs(m.yAxis) * b + Abs(m.zAxis) * c;
}

bool SphereBBox(const Volume& v, const Matrix44Affine* parent, uint32_t, AABBox& out) {
    const float r = v.radius;
    out = CentredBox(ComposeWithParent(v, parent).wAxis, Vector3(r, r, r));
    return true;
}
bool CapsuleBBox(const Volume& v, const Matrix44Affine* parent, uint32_t, AABBox& out) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    out = CentredBox(m.wAxis, Abs(m.zAxis) * float(v.capsuleData.hh) + float(v.radius));
    return true;
}
bool BoxBBox(const Volume& v, const Matrix44Affine* parent, uint32_t, AABBox& out) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    out = CentredBox(m.wAxis, AbsRowSum(m, v.boxData.hx, v.boxData.hy, v.boxData.hz) + float(v.radius));
    return true;
}
bool CylinderBBox(const Volume& v, const Matrix44Affine* parent, uint32_t tightFlag, AABBox& out) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    const float r = v.radius, a = float(v.cylinderData.innerRadius) + r, h = float(v.cylinderData.hh) + r;
    if (tightFlag == 0) {
        const float e = math::fpu::Sqrt(h * h + a * a);
        out = CentredBox(m.wAxis, Vector3(e, e, e));
        return true;
    }
    const Vector3 z = m.zAxis;
    auto axis = [&](float zi) { return a * math::fpu::Sqrt(Abs(1.0f - zi * zi)) + h * Abs(zi); };
    out = CentredBox(m.wAxis, Vector3(axis(z.x), axis(z.y), axis(z.z)));
    return true;
}
bool TriangleBBox(const Volume& v, const Matrix44Affine* parent, uint32_t, AABBox& out) {
    Vector3 p0, p1, p2;
    AsTriangle(v).GetPoints(p0, p1, p2, parent);
    const float r = v.radius;
    out = {Min(Min(p0, p1), p2) - r, Max(Max(p0, p1), p2) + r};
    return true;
}
bool AggregateBBox(const Volume& v, const Matrix44Affine* parent, uint32_t, AABBox& out) {
    const Matrix44Affine m = ComposeWithParent(v, parent);
    const Aggregate* agg = v.aggregateData.agg.get();
    out = agg ? agg->GetBBox().Transform(m) : AABBox(m.wAxis, m.wAxis);
    return true;
}

Vector3 SphereDiag(const Volume& v) {
    const float d = 2.0f * float(v.radius);
    return {d, d, d};
}
Vector3 CapsuleDiag(const Volume& v) {
    return (Abs(v.GetRow(2)) * float(v.capsuleData.hh) + float(v.radius)) * 2.0f;
}
Vector3 BoxDiag(const Volume& v) {
    return (AbsRowSum(v.GetTransform(), v.boxData.hx, v.boxData.hy, v.boxData.hz) + float(v.radius)) * 2.0f;
}
Vector3 CylinderDiag(const Volume& v) {
    const float r = v.cylinderData.innerRadius;
    return Vector3(r, r, float(v.cylinderData.hh)) * 2.0f;  // neither fatness nor orientation applied
}
Vector3 TriangleDiag(const Volume& v) {
    AABBox b;
    TriangleBBox(v, nullptr, 0, b);
    return b.m_max - b.m_min;
}
Vector3 AggregateDiag(const Volume& v) {
    AABBox b;
    AggregateBBox(v, nullptr, 0, b);
    return b.m_max - b.m_min;
}

template <typename T> T* Construct(const Resource& res, VolumeType type) {
    void* at = res.m_baseResources[0];
    if (!at) return nullptr;
    return static_cast<T*>(new (at) Volume(type));
}

}  // namespace

const Volume::VTable globalSphereVTable{VOLUMETYPESPHERE, SphereBBox, SphereDiag, SphereLineSegIntersect, "SphereVolume", 0, MakeGPInstance};
const Volume::VTable globalCapsuleVTable{VOLUMETYPECAPSULE, CapsuleBBox, CapsuleDiag, CapsuleLineSegIntersect, "CapsuleVolume", 0, MakeGPInstance};
const Volume::VTable globalTriangleVTable{VOLUMETYPETRIANGLE, TriangleBBox, TriangleDiag, TriangleVolumeLineSegIntersect, "TriangleVolume", 0, MakeGPInstance};
const Volume::VTable globalBoxVTable{VOLUMETYPEBOX, BoxBBox, BoxDiag, BoxLineSegIntersect, "BoxVolume", 0, MakeGPInstance};
const Volume::VTable globalCylinderVTable{VOLUMETYPECYLINDER, CylinderBBox, CylinderDiag, CylinderLineSegIntersect, "CylinderVolume", 0, MakeGPInstance};
const Volume::VTable globalAggregateVolumeVTable{VOLUMETYPEAGGREGATE, AggregateBBox, AggregateDiag, nullptr, "AggregateVolume", 0, nullptr};

const Volume::VTable* const vTableArray[VOLUMETYPENUMINTERNALTYPES] = {
    nullptr,           &globalSphereVTable,   &globalCapsuleVTable,        &globalTriangleVTable,
    &globalBoxVTable, &globalCylinderVTable, &globalAggregateVolumeVTable,
};

bool InitializeVTables() { return Volume::InitializeVTable(); }
bool Volume::InitializeVTable() { return true; }
void Volume::ReleaseVTable() {}

Volume::Volume(VolumeType type) {
    SetTransform(math::fpu::GetMatrix44Affine_IdentityTemplate<float>());
    vTable = uint32_t(type);
    for (auto& w : reserved) w = 0u;
    radius = 0.0f;
    groupID = 0u;
    surfaceID = 0u;
    m_flags = kVolumeFlagEnabled;
}

const Volume::VTable* Volume::GetVTable() const {
    const uint32_t t = vTable;
    return t < VOLUMETYPENUMINTERNALTYPES ? vTableArray[t] : nullptr;
}

Matrix44Affine Volume::GetTransform() const { return {GetRow(0), GetRow(1), GetRow(2), GetRow(3)}; }
void Volume::SetTransform(const Matrix44Affine& m) {
    SetRow(0, m.xAxis);
    SetRow(1, m.yAxis);
    SetRow(2, m.zAxis);
    SetRow(3, m.wAxis);
}

void Volume::SetEnabled(uint32_t flag) {
    const uint32_t f = m_flags;
    m_flags = flag ? (f | kVolumeFlagEnabled) : (f & ~kVolumeFlagEnabled);
}

bool Volume::GetBBox(const Matrix44Affine* parent, uint32_t tightFlag, AABBox& out) const {
    const VTable* t = GetVTable();
    return t && t->getBBox(*this, parent, tightFlag, out);
}
Vector3 Volume::GetBBoxDiag() const {
    const VTable* t = GetVTable();
    return t ? t->getBBoxDiag(*this) : Vector3(0.0f, 0.0f, 0.0f);
}
bool Volume::LineSegIntersect(const Vector3& start, const Vector3& end, const Matrix44Affine* parent,
                              VolumeLineSegIntersectResult& result, float fatness) const {
    if (!IsEnabled()) return false;
    const VTable* t = GetVTable();
    if (!t || !t->lineSegIntersect) return false;
    return t->lineSegIntersect(*this, start, end, parent, result, fatness);
}

SphereVolume* SphereVolume::Initialize(const Resource& res, float r) {
    auto* v = Construct<SphereVolume>(res, VOLUMETYPESPHERE);
    if (v) v->radius = r;
    return v;
}
CapsuleVolume* CapsuleVolume::Initialize(const Resource& res, float r, float halfHeight) {
    auto* v = Construct<CapsuleVolume>(res, VOLUMETYPECAPSULE);
    if (v) v->radius = r, v->capsuleData.hh = halfHeight;
    return v;
}
BoxVolume* BoxVolume::Initialize(const Resource& res, float hx, float hy, float hz) {
    auto* v = Construct<BoxVolume>(res, VOLUMETYPEBOX);
    if (v) v->SetDimensions({hx, hy, hz});
    return v;
}
void BoxVolume::SetDimensions(const Vector3& h) { boxData.hx = h.x, boxData.hy = h.y, boxData.hz = h.z; }
CylinderVolume* CylinderVolume::Initialize(const Resource& res, float cylinderRadius, float halfHeight, float fatness) {
    auto* v = Construct<CylinderVolume>(res, VOLUMETYPECYLINDER);
    if (v) v->cylinderData.innerRadius = cylinderRadius, v->cylinderData.hh = halfHeight, v->radius = fatness;
    return v;
}
AggregateVolume* AggregateVolume::Initialize(const Resource& res, Aggregate* agg) {
    auto* v = Construct<AggregateVolume>(res, VOLUMETYPEAGGREGATE);
    if (v) v->aggregateData.agg = agg;
    return v;
}
TriangleVolume* TriangleVolume::Initialize(const Resource& res, const Vector3& p0, const Vector3& p1,
                                           const Vector3& p2) {
    auto* v = Construct<TriangleVolume>(res, VOLUMETYPETRIANGLE);
    if (v) v->SetPoints(p0, p1, p2), v->SetEdgeCos(-1.0f, -1.0f, -1.0f);
    return v;
}

void TriangleVolume::SetPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
    SetRow(0, p0);
    SetRow(1, p1);
    SetRow(2, p2);
    m_flags = uint32_t(m_flags) | kVolumeFlagNormalStale;
}
void TriangleVolume::SetEdgeCos(float c0, float c1, float c2) {
    triangleData.edgeCos0 = c0, triangleData.edgeCos1 = c1, triangleData.edgeCos2 = c2;
}
void TriangleVolume::GetPoints(Vector3& p0, Vector3& p1, Vector3& p2, const Matrix44Affine* parent) const {
    p0 = GetRow(0), p1 = GetRow(1), p2 = GetRow(2);
    if (parent) p0 = TransformPoint(p0, *parent), p1 = TransformPoint(p1, *parent), p2 = TransformPoint(p2, *parent);
}
void TriangleVolume::GetNormal(Vector3& out, const Matrix44Affine* parent) {
    if (uint32_t(m_flags) & kVolumeFlagNormalStale) {
        const Vector3 p0 = GetRow(0);
        Vector3 n = Cross(GetRow(1) - p0, GetRow(2) - p0);
        const float len2 = Dot(n, n);
        if (len2 > kSingleEpsilon) n *= math::fpu::InvSqrtFast(len2);  // a degenerate one stays unscaled
        SetRow(3, n);
        m_flags = uint32_t(m_flags) & ~kVolumeFlagNormalStale;
    }
    out = GetRow(3);
    if (parent) out = TransformVector(out, *parent);
}

// ---- Arena fix-up ----

namespace {

// The fields in their stored order; only the aggregate slot changes (an arena id becomes an address).
template <typename Archive> void SerializeVolume(Archive& ar, Volume& v) {
    using Qe::Serialization::MakeNamedArray;
    using Qe::Serialization::MakeNamedValue;
    ar & MakeNamedValue(v.groupID, "groupID");
    ar & MakeNamedValue(v.surfaceID, "surfaceID");
    ar & MakeNamedValue(v.m_flags, "m_flags");
    ar & MakeNamedValue(v.radius, "radius");
    ar & MakeNamedArray(&v.transform[0][0], 12, "transform");
    ar & MakeNamedValue(v.vTable, "vTable");  // the type number stays: dispatch indexes by it
    if (v.Type() == VOLUMETYPEAGGREGATE)
        ar.TrackPointer(Qe::Serialization::MakeNamedPointer(v.aggregateData.agg, "aggregateData.agg"));
}

bool NamesAnAggregate(core::arena::Arena* arena, uint32_t id) {
    const core::arena::ArenaDictEntry* e = arena ? arena->IdToEntry(id) : nullptr;
    return e && Aggregate::IsAggregateObjectType(e->typeId) && uint32_t(e->size) >= sizeof(Aggregate) &&
           e->ptr.get() != nullptr;
}

int StoredBoxFixup(void* object, core::arena::ArenaIterator* it) {
    return core::arena::ArenaFixupBySerialize<StoredAABBox>(object, it);
}

}  // namespace

bool Volume::CheckStored(const Volume& v, core::arena::Arena* arena) {
    const uint32_t type = v.vTable;
    if (type < VOLUMETYPESPHERE || type > VOLUMETYPEAGGREGATE) return false;
    return type != VOLUMETYPEAGGREGATE || NamesAnAggregate(arena, v.aggregateData.agg.address());
}

void Volume::FixupStored(Volume& v, core::arena::Arena* arena) {
    core::arena::fixup_archive ar(&v, arena);
    SerializeVolume(ar, v);
}

int Volume::Fixup(void* object, core::arena::ArenaIterator* it) {
    if (!object || !core::arena::ArenaObjectFits<Volume>(object, it)) return 0;  // short or misaligned
    auto& v = *static_cast<Volume*>(object);
    if (!CheckStored(v, it->m_arena)) return 0;
    core::arena::fixup_archive ar(object, it->m_arena);
    SerializeVolume(ar, v);
    return ar.mState == 0;
}

void Volume::RegisterArenaReadCallbacks() {
    core::arena::ArenaTypeRegGetType(ZTCOBJECTTYPE_VOLUME)->SetFixup(Volume::Fixup, "zt::collision::Volume::Fixup");
    core::arena::ArenaTypeRegGetType(ZTCOBJECTTYPE_BBOX)->SetFixup(StoredBoxFixup, "zt::collision::AABBox::Fixup");
    RegisterAggregateArenaReadCallbacks();
}

}  // namespace zt::collision
