#pragma once
// Queries over a list of input volumes (each with an optional transform): which volumes a
// fattened segment hits, which primitives overlap a box, and which primitive pairs of one volume
// and the inputs are close enough to test. Aggregate inputs are walked through their own hooks.
// Each query is built once in one block of caller memory sized from its capacities (host record
// sizes); a pass stops when a buffer fills and the next pass resumes there.

#include <cstdint>

#include "ztcore/Resource.h"
#include "ztphysics_base/collision/Aggregate.h"
#include "ztphysics_base/collision/LineResult.h"
#include "ztphysics_base/collision/Volume.h"

namespace zt::core::arena {
struct BitTable;
}

namespace zt::collision {

// |M.x.x - 1| and |M.y.y - 1| below epsilon and a position of squared length below the smallest
// normal float; the other entries are not looked at.
bool IsIdentity(const Matrix44Affine& m);

// The tag and tag bits of member `index` of an aggregate adding `aggBits` under (tag, bits).
void MemberTag(uint32_t tag, uint32_t bits, uint32_t index, uint32_t aggBits, uint32_t& outTag, uint32_t& outBits);

// Walk state shared by the line and box queries.
class VolumeQueryBase {
public:
    // Aggregates nested deeper than this are not walked (a loop of aggregates would never end).
    static constexpr uint32_t kMaxNesting = 32;

    // For aggregate hooks: an aggregate goes onto the stack, anything else to the primitive
    // buffer; false when that is full. The transform is copied into the reference.
    bool AddVolumeRef(const Volume* volume, const Matrix44Affine* tm, uint32_t tag, uint32_t bits);
    bool AddPrimitiveRef(const Volume* volume, const Matrix44Affine* tm, uint32_t tag, uint32_t bits);
    bool AddVolumeRef(const Volume* volume, const Matrix44Affine* tm, const AABBox& box, uint32_t tag, uint32_t bits);
    bool AddPrimitiveRef(const Volume* volume, const Matrix44Affine* tm, const AABBox& box, uint32_t tag,
                         uint32_t bits);
    Volume* NewPoolVolume();  // a temporary volume for this pass, null when the pool is used up

    // Passes that could move nothing on and ended their question instead.
    uint32_t GetStallCount() const { return m_stallCount; }

    const Volume* const* m_inputVols = nullptr;
    const Matrix44Affine* const* m_inputMats = nullptr;  // may be null, as may each entry
    uint32_t m_numInputs = 0;
    uint32_t m_currInput = 0;
    VolRef* m_stackVRefBuffer = nullptr;
    VolRef* m_currVRef = nullptr;  // null or &m_currVRefStorage
    uint32_t m_stackNext = 0;
    uint32_t m_stackMax = 0;
    VolRef* m_primVRefBuffer = nullptr;
    uint32_t m_primNext = 0;
    uint32_t m_primBufferSize = 0;
    Volume* m_instVolPool = nullptr;
    uint32_t m_instVolCount = 0;
    uint32_t m_instVolMax = 0;
    uint32_t m_aggIndex = 0;
    void* m_spatialMapQueryMem = nullptr;
    void* m_curSpatialMapQuery = nullptr;
    uint32_t m_tag = 0;
    uint32_t m_numTagBits = 0;

protected:
    void ResetWalk();
    bool InputsLeft() const { return m_currInput < m_numInputs; }
    const Matrix44Affine* InputMat(uint32_t i) const { return m_inputMats ? m_inputMats[i] : nullptr; }
    Matrix44Affine AggregateMatrix(const VolRef& ref) const;
    // The aggregate of the current (aggregate) reference; null when it has none or its type has
    // no table, which leaves nothing to walk.
    const Aggregate* CurrentAggregate(const Aggregate::VTable*& table) const;
    void EndCurrentAggregate();  // the walk of the current reference is done
    bool Push(const VolRef& ref);
    void Fill(VolRef& ref, const Volume* volume, const Matrix44Affine* tm, uint32_t tag, uint32_t bits) const;
    void PopCurrent();

    VolRef m_currVRefStorage{};
    const Volume* m_walkInput = nullptr;  // the top-level input the walk is under
    uint32_t m_walkDepth = 0;             // nesting of the current reference
    uint32_t m_progress = 0;              // bumped by every step that moves the walk on
    bool m_stalled = false;
    uint32_t m_stallCount = 0;
};

class VolumeLineQuery : public VolumeQueryBase {
public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t stackMax, uint32_t resMax);
    static VolumeLineQuery* Initialize(const Resource& resource, uint32_t stackMax, uint32_t resMax);

    void InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count, const Vector3& pt1,
                   const Vector3& pt2, float fatness);
    uint32_t GetIntersections();  // one pass; the hits are in m_resBuffer
    bool Finished() const;
    VolumeLineSegIntersectResult* GetAnyIntersection();
    VolumeLineSegIntersectResult* GetNearestIntersection();

    // For procedural hooks: the next hit slot, null when the pass's hits are used up.
    VolumeLineSegIntersectResult* NewHit();
    const Volume* CurrentInput() const { return m_walkInput; }

    VolumeLineSegIntersectResult* m_resBuffer = nullptr;
    uint32_t m_resCount = 0;
    uint32_t m_resMax = 0;
    uint32_t m_resBufferSize = 0;
    Vector3 m_pt1, m_pt2;
    float m_fatness = 0.0f;
    float m_endClipVal = 1.0f;
    QueryResultsSet m_resultsSet = ALLLINEINTERSECTIONS;

private:
    VolumeLineQuery(uint32_t stackMax, uint32_t primMax, uint32_t resMax);
    bool WorkRemains() const;
    // A best hit whose primitive is a pooled volume keeps a copy here: the next pass reuses the pool.
    void KeepPrimitive(VolumeLineSegIntersectResult& hit);
    void Gather();
    void Test();
    static void CopyHit(VolumeLineSegIntersectResult& to, const VolumeLineSegIntersectResult& from);

    Volume m_nearestVolume{};
};

class VolumeBBoxQuery : public VolumeQueryBase {
public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t stackMax, uint32_t resultsMax);
    static VolumeBBoxQuery* Initialize(const Resource& resource, uint32_t stackMax, uint32_t resultsMax);
    static VolumeBBoxQuery* Construct(void* at, uint32_t stackMax, uint32_t resultsMax);

    void InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count, const AABBox& box);
    uint32_t GetOverlaps();  // one pass; the primitive references are the results
    bool Finished() const;

    AABBox m_aabb;

private:
    VolumeBBoxQuery(uint32_t stackMax, uint32_t primMax, uint32_t poolMax);
    void Walk();
};

// One primitive against the primitives of the other volume that may touch it.
struct VolRef1xN {
    const VolRef* vRef1;
    uint32_t vRefsNCount;
    uint32_t volumesSwapped;  // 0: vRef1 is the input's, the others the query volume's; 1: the reverse
    const VolRef** VRefsN() { return reinterpret_cast<const VolRef**>(this + 1); }
    const VolRef* const* VRefsN() const { return reinterpret_cast<const VolRef* const*>(this + 1); }
};
struct VolRefPair {
    const VolRef* vRef1;
    const VolRef* vRef2;
};

class VolumeVolumeQuery {
public:
    static ResourceDescriptor GetResourceDescriptor(uint32_t stackMax, uint32_t resultsMax, uint32_t pairCapacity);
    static VolumeVolumeQuery* Initialize(const Resource& resource, uint32_t stackMax, uint32_t resultsMax,
                                         uint32_t pairCapacity);

    void InitQuery(const Volume* const* inputs, const Matrix44Affine* const* mats, uint32_t count,
                   const Volume* queryVol, const Matrix44Affine* queryMtx, core::arena::BitTable* cullTable,
                   float padding);
    // Fills the one-against-many records; returns the number of pairs. A call covers one input
    // that has pairs at most (the records point into results the next input overwrites); when the
    // pair space fills, the next call carries on from the primitive where this one stopped.
    uint32_t GetPrimitiveBBoxOverlaps();
    bool Finished() const { return m_currInput >= m_numInputs; }
    // Whether any primitive pair of the question collides (within m_padding): the record passes
    // run, one input at a time, until one collides or the inputs are done.
    bool IsColliding();

    const VolRef1xN* FirstRecord() const { return reinterpret_cast<const VolRef1xN*>(m_volRefPairBuffer); }
    static const VolRef1xN* NextRecord(const VolRef1xN* r) {
        return reinterpret_cast<const VolRef1xN*>(r->VRefsN() + r->vRefsNCount);
    }

    const Volume* const* m_inputVols = nullptr;
    const Matrix44Affine* const* m_inputMats = nullptr;
    uint32_t m_numInputs = 0;
    uint32_t m_currInput = 0;
    core::arena::BitTable* m_cullTable = nullptr;
    float m_padding = 0.0f;
    uint8_t* m_volRefPairBuffer = nullptr;
    uint32_t m_volRefPairCount = 0;
    uint32_t m_volRefPairBufferSize = 0;  // pairs
    uint32_t m_volRef1xNCount = 0;
    void* m_intersectionBuffer = nullptr;  // room for the pair tests' results
    uint32_t m_intersectionBufferMaxSize = 0;
    const Volume* m_queryVol = nullptr;
    const Matrix44Affine* m_queryMtx = nullptr;
    VolumeBBoxQuery* m_bBoxQueryAtoB = nullptr;
    VolumeBBoxQuery* m_bBoxQueryBtoA = nullptr;

    // A primitive record can never exceed the pair space, whose size is fixed; records cut to fit
    // an empty space count their lost pairs here.
    uint32_t GetDroppedPairs() const { return m_droppedPairs; }

private:
    uint32_t m_resumeB = 0;  // primitive of the current input's B set to start from
    uint32_t m_droppedPairs = 0;
};

}  // namespace zt::collision
