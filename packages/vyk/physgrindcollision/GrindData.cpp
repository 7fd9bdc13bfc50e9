#include "physgrindcollision/GrindData.h"

#include <cmath>
#include <map>
#include <new>
#include <vector>

#include "assets/VykAssetManager.h"
#include "didarez/WorldPaths.h"
#include "didarez/WorldRender.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"
#include "dizov/XAllocator.h"
#include "platform/os/Host.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "ztarena_base/Arena.h"
#include "ztcore/ConsoleAddress.h"
#include "ztcore/Resource.h"
#include "ztcore/ResourceAllocator.h"
#include "ztphysics_base/collision/AABBox.h"
#include "ztphysics_base/collision/Octree.h"

namespace Vyk::Physics {

namespace fpu = zt::math::fpu;
using zt::collision::AABBox;
using zt::collision::Octree;
using Vec3 = GrindData::Vec3;
using Mat = GrindData::Mat;

namespace {

constexpr uint32_t kGrindSegmentStride = sizeof(didarez::tSplineSegment);  // 132
constexpr uint32_t kGrindHeaderStride = sizeof(didarez::tSplineHeader);    // 32
constexpr float kGrindSteepY = 0.906f;        // about 65 degrees from the horizontal
constexpr float kGrindWorldBoxGrowth = 0.01f;
constexpr float kGrindTinyDiagonal = 1.0f / 65536.0f;
constexpr int kGrindMaxEmbeddedSplines = 4096;  // far beyond any object; keeps the walk bounded

zt::IResourceAllocator* GrindResources() {
    return dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Physics);
}

// A stored pointer followed only when its address lies in console memory at all.
template <typename T> T* GrindPtr(const ptr32<T>& p) {
    return p.address() < platform::os::MemorySize() ? p.get() : nullptr;
}
const didarez::tSplineSegment* GrindPtr(const didarez::tSplineSegmentPtr& p) { return GrindPtr(p.m_Ptr); }
const didarez::tSplineHeader* GrindHeaderPtr(const didarez::tEmbeddedDataPtr& e) {
    return static_cast<const didarez::tSplineHeader*>(GrindPtr(e.m_Ptr));
}

bool GrindFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 GrindRow(const didarez::tVector4& r) { return {float(r.x), float(r.y), float(r.z)}; }

// [t^3 t^2 t 1] times the basis: t = 0 is the fourth row, t = 1 the sum of all four.
Vec3 SplineEval_Zero(const didarez::tSplineSegment& s) { return GrindRow(s.m_BasisMatrix.row[3]); }
Vec3 SplineEval_One(const didarez::tSplineSegment& s) {
    return GrindRow(s.m_BasisMatrix.row[0]) + GrindRow(s.m_BasisMatrix.row[1]) + GrindRow(s.m_BasisMatrix.row[2]) +
           GrindRow(s.m_BasisMatrix.row[3]);
}

// The segment's box in world space. A rotating transform needs all eight corners (the box of
// the carried box); without rotation that is the box of the two carried corners.
AABBox GrindWorldBox(const didarez::tSplineSegment& s, const Mat* t) {
    AABBox box(GrindRow(s.m_BBox.m_Min), GrindRow(s.m_BBox.m_Max));
    box = AABBox(fpu::Min(box.m_min, box.m_max), fpu::Max(box.m_min, box.m_max));
    return t ? box.Transform(*t) : box;
}

// Does [p, p + size) lie inside one object of the arena, aligned for its type? Without an arena,
// inside console memory.
bool GrindInsideArena(const zt::core::arena::Arena* arena, const void* p, uint64_t size, size_t align) {
    if (!p || size > 0xFFFFFFFFull || reinterpret_cast<uintptr_t>(p) % align != 0) return false;
    if (!zt::core::IsInConsoleMemory(p, uint32_t(size))) return false;
    if (!arena) return true;
    auto* a = const_cast<zt::core::arena::Arena*>(arena);
    const zt::core::arena::ArenaDictEntry* dict = a->Dict();
    const uint32_t used = a->numUsed;
    if (!dict || !zt::core::IsInConsoleMemory(dict, used * uint32_t(sizeof(*dict)))) return false;
    const auto* q = static_cast<const uint8_t*>(p);
    for (uint32_t e = 0; e < used; ++e) {
        if (uint32_t(dict[e].typeId) == 0) continue;
        const auto* base = static_cast<const uint8_t*>(GrindPtr(dict[e].ptr));
        const uint32_t length = dict[e].size;
        if (base && q >= base && uint64_t(q - base) + size <= length) return true;
    }
    return false;
}

// Whether `h` is one of the `count` headers starting at `first`.
bool GrindHeaderOfSet(const didarez::tSplineHeader* h, const didarez::tSplineHeader* first, uint32_t count) {
    const auto* p = reinterpret_cast<const uint8_t*>(h);
    const auto* b = reinterpret_cast<const uint8_t*>(first);
    return p >= b && uint64_t(p - b) < uint64_t(count) * kGrindHeaderStride && (p - b) % kGrindHeaderStride == 0;
}

// The set's own arrays: headers and segments inside the arena, each segment naming one of the
// set's headers (its ids are copied from there).
const char* GrindCheckSet(const didarez::tSplineData& set, const zt::core::arena::Arena* arena) {
    const uint32_t splines = set.m_uiNumSplines, segments = set.m_uiNumSegments;
    if (segments == 0) return nullptr;
    if (segments > Octree::kMaxEntries) return "more segments than one octree holds";
    const didarez::tSplineHeader* headers = GrindPtr(set.m_Splines);
    const didarez::tSplineSegment* run = GrindPtr(set.m_Segments);
    if (splines == 0 ||
        !GrindInsideArena(arena, headers, uint64_t(splines) * kGrindHeaderStride, alignof(didarez::tSplineHeader)))
        return "spline headers outside the arena";
    if (!GrindInsideArena(arena, run, uint64_t(segments) * kGrindSegmentStride, alignof(didarez::tSplineSegment)))
        return "segments outside the arena";
    for (uint32_t i = 0; i < segments; ++i)
        if (!GrindHeaderOfSet(GrindPtr(run[i].m_Spline), headers, splines)) return "a segment names no spline of its set";
    return nullptr;
}

}  // namespace

// ---- records ----

struct GrindData::Implementation::AssetRecord {
    using Item = std::pair<GrindPrimitive, AABBox>;
    std::vector<Item, dizov::qestl_allocator<dizov::kMemCategory_Physics.mCatId, 0, Item>> _SegmentBoxes;
    Octree* _SpatialMap = nullptr;
    zt::Resource _SpatialMapResource;
    bool mDynamic = false;
    Mat mTransform = fpu::GetMatrix44Affine_IdentityTemplate<float>();

    AssetRecord(const didarez::tSplineData& set, const Mat* t) {
        mDynamic = t != nullptr;
        if (t) mTransform = *t;
        const uint32_t n = set.m_uiNumSegments;
        const didarez::tSplineSegment* segments = set.m_Segments.get();
        if (n == 0 || !segments) return;
        bool any = false;
        AABBox world(0, 0, 0, 0, 0, 0);
        for (uint32_t i = 0; i < n; ++i) {
            const AABBox b = GrindWorldBox(segments[i], t);
            if (!GrindFinite(b.m_min) || !GrindFinite(b.m_max)) continue;
            world = any ? zt::collision::Union(world, b) : b;
            any = true;
        }
        if (!any) return;
        world.Grow(Vec3(kGrindWorldBoxGrowth, kGrindWorldBoxGrowth, kGrindWorldBoxGrowth));
        const zt::ResourceDescriptor rd = Octree::GetResourceDescriptor(n, world);
        _SpatialMapResource = GrindResources()->DoAllocate(rd, "GrindData octree");
        if (!_SpatialMapResource.m_baseResources[0]) return;
        _SpatialMap = Octree::Initialize(_SpatialMapResource, n, world);
        if (!_SpatialMap) return;
        _SegmentBoxes.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const didarez::tSplineSegment& s = segments[i];
            Vec3 start = SplineEval_Zero(s), end = SplineEval_One(s);
            if (t) start = fpu::TransformPoint(start, *t), end = fpu::TransformPoint(end, *t);
            const Vec3 d = start - end;
            const float length2 = fpu::Dot(d, d);
            // A piece of no length has no direction, and a steep one is never grindable.
            if (!(length2 > 0.0f) || !GrindFinite(start) || !GrindFinite(end)) continue;
            if (std::fabs(d.y / std::sqrt(length2)) >= kGrindSteepY) continue;
            const AABBox box = GrindWorldBox(s, t);
            if (!GrindFinite(box.m_min) || !GrindFinite(box.m_max)) continue;
            const didarez::tSplineHeader* h = s.m_Spline.get();
            GrindPrimitive p{start, end, h, h ? uint64_t(h->m_uiGuid) : 0, h ? uint64_t(h->m_uiGuidLocal) : 0};
            _SegmentBoxes.push_back({p, box});
            if (!_SpatialMap->Insert(uint32_t(_SegmentBoxes.size() - 1), box)) _SegmentBoxes.pop_back();
        }
    }
    ~AssetRecord() {
        if (_SpatialMap) _SpatialMap->Release();
        if (_SpatialMapResource.m_baseResources[0]) GrindResources()->DoFree(_SpatialMapResource);
    }
    AssetRecord(const AssetRecord&) = delete;
    AssetRecord& operator=(const AssetRecord&) = delete;
};

// Ordered by asset id: queries visit the records in ascending id.
struct GrindData::Implementation::Map {
    using Value = std::pair<const assman::cAssetID, AssetRecord*>;
    std::map<assman::cAssetID, AssetRecord*, std::less<assman::cAssetID>,
             dizov::qestl_allocator<dizov::kMemCategory_Physics.mCatId, 0, Value>>
        records;
};

GrindData::Implementation::Implementation() : mMap(new (dizov::kMemCategory_Physics, "GrindData_Map", 0) Map) {}

GrindData::Implementation::~Implementation() {
    for (auto& [id, record] : mMap->records) dizov::Delete(record);
    mMap->records.clear();
    dizov::Delete(mMap);
}

bool GrindData::Implementation::Insert(assman::cAssetID id, const didarez::tSplineData& set, const Mat* transform) {
    if (mMap->records.count(id)) return false;
    auto* record = new (dizov::kMemCategory_Physics, "GrindData_AssetRecord", 0) AssetRecord(set, transform);
    if (!record) return false;
    mMap->records.emplace(id, record);
    return true;
}

void GrindData::Implementation::Remove(assman::cAssetID id) {
    auto it = mMap->records.find(id);
    if (it == mMap->records.end()) return;
    dizov::Delete(it->second);
    mMap->records.erase(it);
}

const GrindData::Implementation::AssetRecord* GrindData::Implementation::Find(assman::cAssetID id) const {
    auto it = mMap->records.find(id);
    return it == mMap->records.end() ? nullptr : it->second;
}

uint32_t GrindData::Implementation::Count(bool dynamic) const {
    uint32_t n = 0;
    for (const auto& [id, record] : mMap->records) n += record->mDynamic == dynamic;
    return n;
}

void GrindData::Implementation::Refused(assman::cAssetID id, const char* why) {
    ++mRefused;
    OSReport("GrindData: the rails of asset %016llx are left out: %s\n", static_cast<unsigned long long>(id), why);
}

bool GrindData::Implementation::BoxTest(const Vec3& min, const Vec3& max, GrindDataQueryResult* result) const {
    if (!result) return false;
    const Vec3 diagonal = max - min;
    if (!(fpu::Dot(diagonal, diagonal) > kGrindTinyDiagonal)) {
        result->mNumResults = 0;
        return false;
    }
    const AABBox box(min, max);
    int count = 0;
    for (const auto& [id, record] : mMap->records) {
        if (!record->_SpatialMap) continue;
        Octree::BBoxQuery query(record->_SpatialMap, box);
        uint32_t item = 0;
        while (count < GrindDataQueryResult::kMaxResults && query.GetNext(item))
            if (item < record->_SegmentBoxes.size()) result->mPrimitives[count++] = record->_SegmentBoxes[item].first;
        if (count == GrindDataQueryResult::kMaxResults) break;
    }
    result->mNumResults = count;
    return count > 0;
}

// ---- the static face ----

void GrindData::Init() {
    CallTrace("GrindData::Init");
    if (mpImpl) return;
    mpImpl = new (dizov::kMemCategory_Physics, "GrindData_Implementation", 0) Implementation;
}

void GrindData::ShutDown() {
    CallTrace("GrindData::ShutDown");
    dizov::Delete(mpImpl);
    mpImpl = nullptr;
    sGameAssetManager = nullptr;
}

void GrindData::AddSplineData(assman::cAssetID id, const zt::core::arena::Arena* arena) {
    CallTrace("GrindData::AddSplineData");
    if (!mpImpl || !sGameAssetManager || mpImpl->Find(id)) return;
    const auto* set = sGameAssetManager->GetRegistryObject<didarez::tSplineData>(id);
    if (!set) return;
    if (const char* why = GrindCheckSet(*set, arena)) return mpImpl->Refused(id, why);
    mpImpl->Insert(id, *set, nullptr);
}

void GrindData::RemoveSplineData(assman::cAssetID id) {
    CallTrace("GrindData::RemoveSplineData");
    if (mpImpl) mpImpl->Remove(id);
}

void GrindData::AddDynamicSplineData(assman::cAssetID id, const Mat* transform, const zt::core::arena::Arena* arena) {
    CallTrace("GrindData::AddDynamicSplineData");
    if (!mpImpl || !sGameAssetManager || mpImpl->Find(id)) return;
    const auto* dmo = sGameAssetManager->GetRegistryObject<didarez::tDMO>(id);
    if (!dmo) return;
    const assman::cAssetID placed = uint64_t(dmo->m_uiGuidInstance);
    if (placed == assman::kInvalidAssetID) return;
    const auto* instance = sGameAssetManager->GetRegistryObject<didarez::tInstance>(placed);
    if (!instance) return;
    const didarez::tEmbeddedData* embedded = GrindPtr(instance->m_pEmbedded);
    if (!embedded) return;
    if (!GrindInsideArena(arena, embedded, sizeof(*embedded), alignof(didarez::tEmbeddedData)))
        return mpImpl->Refused(id, "embedded data outside the arena");
    const int32_t splines = embedded->m_iNumGrindSplines;
    if (splines == 0) return;
    if (splines < 0 || splines > kGrindMaxEmbeddedSplines) return mpImpl->Refused(id, "a grind spline count out of range");
    const didarez::tEmbeddedDataPtr* entries = GrindPtr(embedded->m_pGrindSplines);
    if (!GrindInsideArena(arena, entries, uint64_t(splines) * sizeof(*entries), alignof(didarez::tEmbeddedDataPtr)))
        return mpImpl->Refused(id, "grind spline list outside the arena");

    // The object's splines must be one run: headers one after another, each one's segments
    // following the previous one's, the whole run inside the arena.
    const didarez::tSplineHeader* first = GrindHeaderPtr(entries[0]);
    const didarez::tSplineSegment* head = nullptr;
    uint64_t segments = 0;
    for (int32_t k = 0; k < splines; ++k) {
        const didarez::tSplineHeader* h = GrindHeaderPtr(entries[k]);
        if (!GrindInsideArena(arena, h, kGrindHeaderStride, alignof(didarez::tSplineHeader)))
            return mpImpl->Refused(id, "a spline header outside the arena");
        if (reinterpret_cast<const uint8_t*>(h) != reinterpret_cast<const uint8_t*>(first) + uint64_t(k) * kGrindHeaderStride)
            return mpImpl->Refused(id, "spline headers not one after another");
        const auto* from = reinterpret_cast<const uint8_t*>(GrindPtr(h->m_Head));
        const auto* to = reinterpret_cast<const uint8_t*>(GrindPtr(h->m_Tail));
        if (!from || !to || to < from || (to - from) % kGrindSegmentStride != 0)
            return mpImpl->Refused(id, "a spline's head and tail do not make a run of segments");
        const auto* expected = head ? reinterpret_cast<const uint8_t*>(head) + segments * kGrindSegmentStride : from;
        if (from != expected) return mpImpl->Refused(id, "the splines' segments are not one run");
        if (!head) head = GrindPtr(h->m_Head);
        segments += uint64_t(to - from) / kGrindSegmentStride + 1;
    }
    if (segments > Octree::kMaxEntries) return mpImpl->Refused(id, "more segments than one octree holds");
    if (!GrindInsideArena(arena, head, segments * kGrindSegmentStride, alignof(didarez::tSplineSegment)))
        return mpImpl->Refused(id, "the segment run leaves the arena");
    for (uint64_t i = 0; i < segments; ++i)
        if (!GrindHeaderOfSet(GrindPtr(head[i].m_Spline), first, uint32_t(splines)))
            return mpImpl->Refused(id, "a segment names no spline of the object");

    didarez::tSplineData set;
    set.m_uiNumSplines = uint32_t(splines);
    set.m_uiNumSegments = uint32_t(segments);
    set.m_Splines = const_cast<didarez::tSplineHeader*>(first);
    set.m_Segments = const_cast<didarez::tSplineSegment*>(head);
    const Mat identity = fpu::GetMatrix44Affine_IdentityTemplate<float>();
    mpImpl->Insert(id, set, transform ? transform : &identity);
}

void GrindData::RemoveDynamicSplineData(assman::cAssetID id) {
    CallTrace("GrindData::RemoveDynamicSplineData");
    if (mpImpl) mpImpl->Remove(id);
}

bool GrindData::TrajectoryBoxTest(const Vec3& min, const Vec3& max, GrindDataQueryResult* result, const Vec3& reference) {
    if (!result) return false;
    result->mNumResults = 0;
    if (!mpImpl) return false;
    GrindDataQueryResult found;
    mpImpl->BoxTest(min, max, &found);
    const int n = found.mNumResults;
    Vec3 dir[GrindDataQueryResult::kMaxResults];
    float cross[GrindDataQueryResult::kMaxResults][GrindDataQueryResult::kMaxResults];
    for (int k = 0; k < n; ++k) {
        const Vec3 d = found.mPrimitives[k].mEndPoint - found.mPrimitives[k].mStartPoint;
        const float l2 = fpu::Dot(d, d);
        dir[k] = l2 > 0.0f ? d * (1.0f / std::sqrt(l2)) : Vec3(0.0f, 0.0f, 0.0f);
    }
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            const Vec3 c = fpu::Cross(dir[i], dir[j]);
            cross[i][j] = cross[j][i] = fpu::Dot(c, c);
        }
    for (int i = 0; i < n; ++i) {
        const GrindPrimitive& a = found.mPrimitives[i];
        const Vec3 middle = (a.mStartPoint + a.mEndPoint) * 0.5f;
        bool dropped = false;
        for (int j = 0; j < n && !dropped; ++j) {
            if (j == i || !(cross[i][j] < 0.0001f)) continue;
            const GrindPrimitive& b = found.mPrimitives[j];
            const Vec3 v = b.mStartPoint - a.mStartPoint;
            const Vec3 across = v - dir[j] * fpu::Dot(v, dir[j]);
            const float apart = fpu::Dot(across, across);
            if (!(apart > 0.0001f && apart < 0.01f)) continue;
            if (!(fpu::Dot(b.mStartPoint - middle, b.mEndPoint - middle) < 0.0f)) continue;
            const Vec3 q = b.mStartPoint + dir[j] * fpu::Dot(middle - b.mStartPoint, dir[j]);
            const Vec3 toMiddle = middle - reference, toMatch = q - reference;
            dropped = fpu::Dot(toMiddle, toMiddle) > fpu::Dot(toMatch, toMatch);
        }
        if (!dropped) result->mPrimitives[result->mNumResults++] = a;
    }
    return result->mNumResults > 0;
}

// ---- views ----

uint32_t GrindData::GetSplineDataCount() { return mpImpl ? mpImpl->Count(false) : 0; }
uint32_t GrindData::GetDynamicSplineDataCount() { return mpImpl ? mpImpl->Count(true) : 0; }
uint32_t GrindData::GetRefusedCount() { return mpImpl ? mpImpl->RefusedCount() : 0; }

bool GrindData::GetDynamicSplineTransform(assman::cAssetID id, Mat& out) {
    const Implementation::AssetRecord* r = mpImpl ? mpImpl->Find(id) : nullptr;
    if (!r || !r->mDynamic) return false;
    out = r->mTransform;
    return true;
}

int GrindData::GetPrimitiveCount(assman::cAssetID id) {
    const Implementation::AssetRecord* r = mpImpl ? mpImpl->Find(id) : nullptr;
    return r ? int(r->_SegmentBoxes.size()) : -1;
}

}  // namespace Vyk::Physics
