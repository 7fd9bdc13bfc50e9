#include "ztphysics_base/collision/VolumeQuery.h"

#include <algorithm>
#include <new>

#include "ztarena_base/Atoms.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/KDTree.h"
#include "ztphysics_base/collision/Octree.h"
#include "ztphysics_base/collision/PrimitivePair.h"

namespace zt::collision {

namespace {

constexpr uint32_t kAlign = 16;
uint32_t Aligned(uint32_t n) { return SizeAlign(n, kAlign); }

// Room for the walk state of any aggregate's hook.
constexpr uint32_t kLineScratch = std::max({sizeof(KDTreeLineQuery), sizeof(ClusteredMeshLineWalk), sizeof(Octree::BBoxQuery)});
constexpr uint32_t kBoxScratch = std::max({sizeof(KDTreeBBoxQuery), sizeof(ClusteredMeshBoxWalk), sizeof(Octree::BBoxQuery)});
// Room per result for the primitive-pair tests that run over the records.
constexpr uint32_t kIntersectionResultBytes = 1232;

// Carves consecutive 16-aligned pieces out of one block.
struct Carver {
    uint8_t* at;
    template <typename T> T* Take(uint32_t count) {
        T* p = reinterpret_cast<T*>(at);
        at += Aligned(uint32_t(sizeof(T)) * count);
        return p;
    }
    void* TakeBytes(uint32_t bytes) {
        void* p = at;
        at += Aligned(bytes);
        return p;
    }
};

void* BlockOf(const Resource& r) {
    void* at = r.m_baseResources[0];
    return at ? MemAlign(at, kAlign) : nullptr;
}

}  // namespace

bool IsIdentity(const Matrix44Affine& m) {
    const Vector3& p = m.wAxis;
    return math::fpu::Abs(m.xAxis.x - 1.0f) < kSingleEpsilon && math::fpu::Abs(m.yAxis.y - 1.0f) < kSingleEpsilon &&
           math::fpu::Dot(p, p) < 2.938736e-39f;
}

void MemberTag(uint32_t tag, uint32_t bits, uint32_t index, uint32_t aggBits, uint32_t& outTag, uint32_t& outBits) {
    outTag = bits >= 32 ? tag : tag | ((index + 1) << bits);
    outBits = bits + aggBits;
}

// ---- Shared walk ----

void VolumeQueryBase::ResetWalk() {
    m_currInput = 0;
    m_currVRef = nullptr;
    m_stackNext = 0;
    m_primNext = 0;
    m_instVolCount = 0;
    m_aggIndex = 0;
    m_curSpatialMapQuery = nullptr;
    m_tag = 0;
    m_numTagBits = 0;
    m_walkInput = nullptr;
    m_walkDepth = 0;
    m_stalled = false;
}

void VolumeQueryBase::Fill(VolRef& ref, const Volume* volume, const Matrix44Affine* tm, uint32_t tag,
                           uint32_t bits) const {
    ref.volume = volume;
    if (tm) {
        ref.tmContents = *tm;
        ref.tm = &ref.tmContents;
    } else {
        ref.tm = nullptr;
    }
    ref.tag = tag;
    ref.numTagBits = uint8_t(bits > 255 ? 255 : bits);
    ref.input = m_walkInput;
}

bool VolumeQueryBase::Push(const VolRef& ref) {
    if (m_stackNext >= m_stackMax) return false;
    VolRef& slot = m_stackVRefBuffer[m_stackNext++];
    slot = ref;
    if (ref.tm) slot.tm = &slot.tmContents;
    ++m_progress;
    return true;
}

bool VolumeQueryBase::AddVolumeRef(const Volume* volume, const Matrix44Affine* tm, uint32_t tag, uint32_t bits) {
    AABBox none(0, 0, 0, 0, 0, 0);
    if (volume->Type() != VOLUMETYPEAGGREGATE) return AddPrimitiveRef(volume, tm, tag, bits);
    if (m_walkDepth >= kMaxNesting) return false;
    VolRef ref;
    Fill(ref, volume, tm, tag, bits);
    ref.bBox = none;
    return Push(ref);
}

bool VolumeQueryBase::AddVolumeRef(const Volume* volume, const Matrix44Affine* tm, const AABBox& box, uint32_t tag,
                                   uint32_t bits) {
    if (volume->Type() != VOLUMETYPEAGGREGATE) return AddPrimitiveRef(volume, tm, box, tag, bits);
    if (m_walkDepth >= kMaxNesting) return false;
    VolRef ref;
    Fill(ref, volume, tm, tag, bits);
    ref.bBox = box;
    return Push(ref);
}

bool VolumeQueryBase::AddPrimitiveRef(const Volume* volume, const Matrix44Affine* tm, uint32_t tag, uint32_t bits) {
    return AddPrimitiveRef(volume, tm, AABBox(0, 0, 0, 0, 0, 0), tag, bits);
}

bool VolumeQueryBase::AddPrimitiveRef(const Volume* volume, const Matrix44Affine* tm, const AABBox& box,
                                      uint32_t tag, uint32_t bits) {
    if (m_primNext >= m_primBufferSize) return false;
    VolRef& ref = m_primVRefBuffer[m_primNext++];
    Fill(ref, volume, tm, tag, bits);
    ref.bBox = box;
    ++m_progress;
    return true;
}

Volume* VolumeQueryBase::NewPoolVolume() {
    if (m_instVolCount >= m_instVolMax) return nullptr;
    return &m_instVolPool[m_instVolCount++];
}

const Aggregate* VolumeQueryBase::CurrentAggregate(const Aggregate::VTable*& table) const {
    const Aggregate* agg = static_cast<const AggregateVolume*>(m_currVRef->volume)->GetAggregate();
    table = agg ? agg->GetVTable() : nullptr;
    return table ? agg : nullptr;
}

void VolumeQueryBase::EndCurrentAggregate() {
    m_currVRef = nullptr;
    m_curSpatialMapQuery = nullptr;
    m_aggIndex = 0;
    ++m_progress;
}

Matrix44Affine VolumeQueryBase::AggregateMatrix(const VolRef& ref) const {
    return ComposeWithParent(*ref.volume, ref.tm);
}

void VolumeQueryBase::PopCurrent() {
    m_currVRefStorage = m_stackVRefBuffer[--m_stackNext];
    if (m_currVRefStorage.tm) m_currVRefStorage.tm = &m_currVRefStorage.tmContents;
    m_currVRef = &m_currVRefStorage;
    // The reference's own bits tell how deep it is: each level adds at least one.
    m_walkDepth = m_currVRef->numTagBits;
    m_walkInput = m_currVRef->input;
}

// ---- Line query ----

ResourceDescriptor VolumeLineQuery::GetResourceDescriptor(uint32_t stackMax, uint32_t resMax) {
    const uint32_t size = Aligned(sizeof(VolumeLineQuery)) + Aligned(stackMax * sizeof(VolRef)) +
                          Aligned(resMax * sizeof(VolRef)) + Aligned(resMax * sizeof(Volume)) +
                          Aligned(resMax * sizeof(VolumeLineSegIntersectResult)) + Aligned(kLineScratch);
    return {size + kAlign, kAlign};  // room to align a block that is not
}

VolumeLineQuery* VolumeLineQuery::Initialize(const Resource& resource, uint32_t stackMax, uint32_t resMax) {
    void* at = BlockOf(resource);
    return at ? new (at) VolumeLineQuery(stackMax, resMax, resMax) : nullptr;
}

VolumeLineQuery::VolumeLineQuery(uint32_t stackMax, uint32_t primMax, uint32_t resMax) {
    Carver c{reinterpret_cast<uint8_t*>(this) + Aligned(sizeof(VolumeLineQuery))};
    m_stackVRefBuffer = c.Take<VolRef>(stackMax);
    m_stackMax = stackMax;
    m_primVRefBuffer = c.Take<VolRef>(primMax);
    m_primBufferSize = primMax;
    m_instVolPool = c.Take<Volume>(resMax);
    m_instVolMax = resMax;
    m_resBuffer = c.Take<VolumeLineSegIntersectResult>(resMax);
    m_resBufferSize = resMax;
    m_resMax = resMax;
    m_spatialMapQueryMem = c.TakeBytes(kLineScratch);
}

void VolumeLineQuery::InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count,
                                const Vector3& pt1, const Vector3& pt2, float fatness) {
    m_inputVols = inputs;
    m_inputMats = mats;
    m_numInputs = count;
    ResetWalk();
    m_pt1 = pt1;
    m_pt2 = pt2;
    m_fatness = fatness;
    m_resCount = 0;
    m_endClipVal = 1.0f;
    m_resultsSet = ALLLINEINTERSECTIONS;
    m_resMax = m_resBufferSize;
}

bool VolumeLineQuery::WorkRemains() const {
    return !m_stalled && (InputsLeft() || m_currVRef || m_stackNext > 0 || m_primNext > 0);
}

bool VolumeLineQuery::Finished() const { return !WorkRemains(); }

void VolumeLineQuery::Gather() {
    for (;;) {
        if (!m_currVRef && m_stackNext == 0) {
            if (!InputsLeft()) return;
            const Volume* input = m_inputVols[m_currInput];
            if (!input->IsEnabled()) {
                ++m_currInput, ++m_progress;
                continue;
            }
            m_walkInput = input;
            m_walkDepth = 0;
            if (!AddVolumeRef(input, InputMat(m_currInput), 0, 0)) return;  // stays the next input
            ++m_currInput;
        }
        if (!m_currVRef && m_stackNext == 0) continue;  // a primitive input went to the buffer
        if (!m_currVRef) PopCurrent(), ++m_progress;
        m_tag = m_currVRef->tag;
        m_numTagBits = m_currVRef->numTagBits;
        if (m_currVRef->volume->Type() == VOLUMETYPEAGGREGATE) {
            const Aggregate::VTable* vt;
            const Aggregate* agg = CurrentAggregate(vt);
            if (agg && vt->m_LineIntersectionQuery) {
                const Matrix44Affine m = AggregateMatrix(*m_currVRef);
                const uint32_t hitsBefore = m_resCount;
                const bool done = vt->m_LineIntersectionQuery(*agg, this, &m);
                if (m_resCount != hitsBefore) ++m_progress;
                if (!done) return;
            }
            EndCurrentAggregate();
        } else {
            if (!AddPrimitiveRef(m_currVRef->volume, m_currVRef->tm, m_tag, m_numTagBits)) return;
            m_currVRef = nullptr;
        }
    }
}

void VolumeLineQuery::Test() {
    while (m_primNext > 0 && m_resCount < m_resMax) {
        VolRef ref = m_primVRefBuffer[--m_primNext];
        if (ref.tm) ref.tm = &ref.tmContents;
        ++m_progress;
        VolumeLineSegIntersectResult& hit = m_resBuffer[m_resCount];
        if (!ref.volume->LineSegIntersect(m_pt1, m_pt2, ref.tm, hit, m_fatness)) continue;
        if (m_resultsSet != ALLLINEINTERSECTIONS && hit.lineParam < m_endClipVal) m_endClipVal = hit.lineParam;
        hit.v = ref.input;  // the input that holds this primitive, whatever was started since
        hit.vRef = ref;
        if (ref.tm) hit.vRef.tm = &hit.vRef.tmContents;
        ++m_resCount;
    }
}

uint32_t VolumeLineQuery::GetIntersections() {
    m_resCount = 0;
    m_instVolCount = 0;
    m_tag = 0;
    m_numTagBits = 0;
    while (WorkRemains() && m_resCount < m_resMax) {
        const uint32_t before = m_progress;
        Gather();
        Test();
        if (m_progress == before) {
            // Nothing could be gathered or tested (the stack is full under a walk that needs
            // room): another pass would stop at the same place, so the question ends here.
            m_stalled = true;
            ++m_stallCount;
        }
    }
    return m_resCount;
}

VolumeLineSegIntersectResult* VolumeLineQuery::NewHit() {
    if (m_resCount >= m_resMax) return nullptr;
    return &m_resBuffer[m_resCount++];
}

void VolumeLineQuery::CopyHit(VolumeLineSegIntersectResult& to, const VolumeLineSegIntersectResult& from) {
    to = from;
    if (from.vRef.tm) to.vRef.tm = &to.vRef.tmContents;
}

void VolumeLineQuery::KeepPrimitive(VolumeLineSegIntersectResult& hit) {
    const Volume* v = hit.vRef.volume;
    if (v < m_instVolPool || v >= m_instVolPool + m_instVolMax) return;
    m_nearestVolume = *v;
    hit.vRef.volume = &m_nearestVolume;
}

VolumeLineSegIntersectResult* VolumeLineQuery::GetAnyIntersection() {
    m_resultsSet = ANYLINEINTERSECTION;
    m_resMax = 1;
    return GetIntersections() ? &m_resBuffer[0] : nullptr;
}

VolumeLineSegIntersectResult* VolumeLineQuery::GetNearestIntersection() {
    m_resultsSet = NEARESTLINEINTERSECTION;
    m_resMax = std::min<uint32_t>(m_resBufferSize, 5);
    VolumeLineSegIntersectResult best;
    bool found = false;
    while (!Finished()) {
        const uint32_t n = GetIntersections();
        for (uint32_t i = 0; i < n; ++i) {
            if (found && !(m_resBuffer[i].lineParam < best.lineParam)) continue;  // the first found wins a tie
            CopyHit(best, m_resBuffer[i]);
            KeepPrimitive(best);
            found = true;
        }
        if (found) m_endClipVal = best.lineParam;
    }
    if (!found || m_resBufferSize == 0) return nullptr;
    CopyHit(m_resBuffer[0], best);
    return &m_resBuffer[0];
}

// ---- Box query ----

ResourceDescriptor VolumeBBoxQuery::GetResourceDescriptor(uint32_t stackMax, uint32_t resultsMax) {
    const uint32_t size = Aligned(sizeof(VolumeBBoxQuery)) + Aligned(stackMax * sizeof(VolRef)) +
                          Aligned(resultsMax * sizeof(Volume)) + Aligned(resultsMax * sizeof(VolRef)) +
                          Aligned(kBoxScratch);
    return {size + kAlign, kAlign};
}

VolumeBBoxQuery* VolumeBBoxQuery::Initialize(const Resource& resource, uint32_t stackMax, uint32_t resultsMax) {
    void* at = BlockOf(resource);
    return at ? Construct(at, stackMax, resultsMax) : nullptr;
}

VolumeBBoxQuery* VolumeBBoxQuery::Construct(void* at, uint32_t stackMax, uint32_t resultsMax) {
    return new (MemAlign(at, kAlign)) VolumeBBoxQuery(stackMax, resultsMax, resultsMax);
}

VolumeBBoxQuery::VolumeBBoxQuery(uint32_t stackMax, uint32_t primMax, uint32_t poolMax) {
    Carver c{reinterpret_cast<uint8_t*>(this) + Aligned(sizeof(VolumeBBoxQuery))};
    m_stackVRefBuffer = c.Take<VolRef>(stackMax);
    m_stackMax = stackMax;
    m_instVolPool = c.Take<Volume>(poolMax);
    m_instVolMax = poolMax;
    m_primVRefBuffer = c.Take<VolRef>(primMax);
    m_primBufferSize = primMax;
    m_spatialMapQueryMem = c.TakeBytes(kBoxScratch);
}

void VolumeBBoxQuery::InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count,
                                const AABBox& box) {
    m_inputVols = inputs;
    m_inputMats = mats;
    m_numInputs = count;
    ResetWalk();
    m_aabb = box;
}

bool VolumeBBoxQuery::Finished() const { return m_stalled || !(InputsLeft() || m_currVRef || m_stackNext > 0); }

uint32_t VolumeBBoxQuery::GetOverlaps() {
    m_primNext = 0;
    m_instVolCount = 0;
    m_tag = 0;
    m_numTagBits = 0;
    const uint32_t before = m_progress;
    Walk();
    if (m_progress == before && !Finished()) {
        m_stalled = true;  // as for the line query: the next pass could not move on either
        ++m_stallCount;
    }
    return m_primNext;
}

void VolumeBBoxQuery::Walk() {
    for (;;) {
        if (!m_currVRef && m_stackNext == 0) {
            if (!InputsLeft()) break;
            const Volume* input = m_inputVols[m_currInput];
            AABBox box;
            if (!input->IsEnabled() || !input->GetBBox(InputMat(m_currInput), 0, box) || !box.Overlaps(m_aabb)) {
                ++m_currInput, ++m_progress;
                continue;
            }
            m_walkInput = input;
            m_walkDepth = 0;
            if (!AddVolumeRef(input, InputMat(m_currInput), box, 0, 0)) break;
            ++m_currInput;
            continue;
        }
        if (!m_currVRef) PopCurrent(), ++m_progress;
        m_tag = m_currVRef->tag;
        m_numTagBits = m_currVRef->numTagBits;
        if (m_currVRef->volume->Type() == VOLUMETYPEAGGREGATE) {
            const Aggregate::VTable* vt;
            const Aggregate* agg = CurrentAggregate(vt);
            if (agg && vt->m_BBoxOverlapQuery) {
                const Matrix44Affine m = AggregateMatrix(*m_currVRef);
                if (!vt->m_BBoxOverlapQuery(*agg, this, IsIdentity(m) ? nullptr : &m)) break;
            }
            EndCurrentAggregate();
        } else {
            if (!AddPrimitiveRef(m_currVRef->volume, m_currVRef->tm, m_currVRef->bBox, m_tag, m_numTagBits)) break;
            m_currVRef = nullptr;
        }
    }
}

// ---- Volume-volume query ----

ResourceDescriptor VolumeVolumeQuery::GetResourceDescriptor(uint32_t stackMax, uint32_t resultsMax,
                                                            uint32_t pairCapacity) {
    const uint32_t box = VolumeBBoxQuery::GetResourceDescriptor(stackMax, pairCapacity).GetBaseResourceDescriptor(0).m_size;
    const uint32_t size = Aligned(sizeof(VolumeVolumeQuery)) + 2 * Aligned(box) +
                          Aligned(pairCapacity * sizeof(VolRefPair)) + Aligned(resultsMax * kIntersectionResultBytes);
    return {size + kAlign, kAlign};
}

VolumeVolumeQuery* VolumeVolumeQuery::Initialize(const Resource& resource, uint32_t stackMax, uint32_t resultsMax,
                                                 uint32_t pairCapacity) {
    void* at = BlockOf(resource);
    if (!at) return nullptr;
    auto* q = new (at) VolumeVolumeQuery();
    const uint32_t box = VolumeBBoxQuery::GetResourceDescriptor(stackMax, pairCapacity).GetBaseResourceDescriptor(0).m_size;
    Carver c{reinterpret_cast<uint8_t*>(q) + Aligned(sizeof(VolumeVolumeQuery))};
    q->m_bBoxQueryAtoB = VolumeBBoxQuery::Construct(c.TakeBytes(box), stackMax, pairCapacity);
    q->m_bBoxQueryBtoA = VolumeBBoxQuery::Construct(c.TakeBytes(box), stackMax, pairCapacity);
    q->m_volRefPairBuffer = static_cast<uint8_t*>(c.TakeBytes(pairCapacity * sizeof(VolRefPair)));
    q->m_volRefPairBufferSize = pairCapacity;
    q->m_intersectionBuffer = c.TakeBytes(resultsMax * kIntersectionResultBytes);
    q->m_intersectionBufferMaxSize = resultsMax;
    return q;
}

void VolumeVolumeQuery::InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count,
                                  const Volume* queryVol, const Matrix44Affine* queryMtx,
                                  core::arena::BitTable* cullTable, float padding) {
    m_inputVols = inputs;
    m_inputMats = mats;
    m_numInputs = count;
    m_currInput = 0;
    m_queryVol = queryVol;
    m_queryMtx = queryMtx;
    m_cullTable = cullTable;
    m_padding = padding;
    m_volRefPairCount = 0;
    m_volRef1xNCount = 0;
    m_resumeB = 0;
    m_droppedPairs = 0;
}

uint32_t VolumeVolumeQuery::GetPrimitiveBBoxOverlaps() {
    const Vector3 p(m_padding, m_padding, m_padding);
    AABBox q;
    m_queryVol->GetBBox(m_queryMtx, 0, q);
    const float vq = q.Volume();
    q.Grow(p);
    m_volRefPairCount = 0;
    m_volRef1xNCount = 0;
    uint8_t* const begin = m_volRefPairBuffer;
    uint8_t* const end = begin + m_volRefPairBufferSize * sizeof(VolRefPair);
    uint8_t* out = begin;
    constexpr uint32_t kHeader = sizeof(VolRef1xN), kEntry = sizeof(const VolRef*);
    while (m_currInput < m_numInputs && uint32_t(end - out) >= kHeader + kEntry) {
        const Volume* input = m_inputVols[m_currInput];
        const Matrix44Affine* inputMat = m_inputMats ? m_inputMats[m_currInput] : nullptr;
        AABBox inBox;
        input->GetBBox(inputMat, 0, inBox);
        const float vi = inBox.Volume();
        inBox.Grow(p);
        const bool swapped = !(vq >= vi);
        const Volume* searched = swapped ? input : m_queryVol;
        const Matrix44Affine* searchedMat = swapped ? inputMat : m_queryMtx;
        const Volume* other = swapped ? m_queryVol : input;
        const Matrix44Affine* otherMat = swapped ? m_queryMtx : inputMat;
        m_bBoxQueryAtoB->InitQuery(&searched, &searchedMat, 1, swapped ? q : inBox);
        const uint32_t na = m_bBoxQueryAtoB->GetOverlaps();
        uint32_t nb = 0;
        if (na > 0) {
            AABBox u = m_bBoxQueryAtoB->m_primVRefBuffer[0].bBox;
            for (uint32_t i = 1; i < na; ++i) u = Union(u, m_bBoxQueryAtoB->m_primVRefBuffer[i].bBox);
            u.Grow(p);
            m_bBoxQueryBtoA->InitQuery(&other, &otherMat, 1, u);
            nb = m_bBoxQueryBtoA->GetOverlaps();
        }
        bool full = false;
        for (uint32_t bi = m_resumeB; bi < nb; ++bi) {
            if (uint32_t(end - out) < kHeader + kEntry) {
                full = true, m_resumeB = bi;
                break;
            }
            const VolRef& b = m_bBoxQueryBtoA->m_primVRefBuffer[bi];
            AABBox bGrown = b.bBox;
            bGrown.Grow(p);
            auto* rec = reinterpret_cast<VolRef1xN*>(out);
            rec->vRef1 = &b;
            rec->vRefsNCount = 0;
            rec->volumesSwapped = swapped ? 1 : 0;
            uint8_t* slot = out + kHeader;
            uint32_t lost = 0;
            for (uint32_t ai = 0; ai < na; ++ai) {
                const VolRef& a = m_bBoxQueryAtoB->m_primVRefBuffer[ai];
                if (m_cullTable && m_cullTable->GetBit(b.volume->groupID, a.volume->groupID)) continue;
                if (!a.bBox.Overlaps(bGrown)) continue;
                if (uint32_t(end - slot) < kEntry) {
                    ++lost;
                    continue;
                }
                *reinterpret_cast<const VolRef**>(slot) = &a;
                slot += kEntry;
                ++rec->vRefsNCount;
            }
            if (lost > 0 && out != begin) {
                // Taken back whole: the next call starts with this primitive in an empty space.
                full = true, m_resumeB = bi;
                break;
            }
            m_droppedPairs += lost;
            if (rec->vRefsNCount == 0) continue;
            m_volRefPairCount += rec->vRefsNCount;
            ++m_volRef1xNCount;
            out = slot;
        }
        if (full) break;
        m_resumeB = 0;
        ++m_currInput;
        // The records point into the box queries' results, which the next input overwrites.
        if (m_volRef1xNCount > 0) break;
    }
    return m_volRefPairCount;
}

bool VolumeVolumeQuery::IsColliding() {
    GPInstance scratch[2];
    while (!Finished()) {
        GetPrimitiveBBoxOverlaps();
        if (m_volRef1xNCount && PrimitiveBatchIsColliding(scratch, FirstRecord(), m_volRef1xNCount, m_padding))
            return true;
    }
    return false;
}

}  // namespace zt::collision
