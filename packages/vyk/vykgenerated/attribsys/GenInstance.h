#pragma once
// The base of the generated accessor classes (AttribClasses.h, made by corvalo-codegen from
// codegen/AttribClasses.schema): the reads every accessor form is made of, and heap allocation
// through the attribute allocator. It adds no data to Attrib::Instance.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "AttribSys/runtime/Alloc.h"
#include "AttribSys/runtime/Array.h"
#include "AttribSys/runtime/Database.h"
#include "AttribSys/runtime/Instance.h"
#include "AttribSys/runtime/RefSpec.h"
#include "vykgenerated/attribsys/ValueTypes.h"

namespace Attrib::Gen {

// The key of the collections named "default", which hold each class's global tuning.
inline constexpr uint64_t kDefaultCollectionKey = 0xD7EDBD362D7D2152ull;

// In-memory forms of value types that no record of the game declares.
struct Vector2Value {
    be<float> x, y;
};
static_assert(sizeof(Vector2Value) == 8);
struct Vector3Value {
    be<float> x, y, z;
};
static_assert(sizeof(Vector3Value) == 12);
struct Vector4Value {
    be<float> x, y, z, w;
};
static_assert(sizeof(Vector4Value) == 16);
struct FloatCurve8 {
    be<float> mValues[8];
};
static_assert(sizeof(FloatCurve8) == 32);
struct PointGraph16 {
    uint8_t mHead[16];
    be<float> mX[16];
    be<float> mY[16];
};
static_assert(sizeof(PointGraph16) == 144);
struct PointGraph8 {
    uint8_t mHead[16];
    be<float> mX[8];
    be<float> mY[8];
};
static_assert(sizeof(PointGraph8) == 80);
struct Curve8 {
    be<float> mX[8];
    be<float> mY[8];
};
static_assert(sizeof(Curve8) == 64);
struct Curve4 {
    be<float> mX[4];
    be<float> mY[4];
};
static_assert(sizeof(Curve4) == 32);
// A 4x4 matrix, row by row.
struct Matrix44Value {
    be<float> m[16];
};
static_assert(sizeof(Matrix44Value) == 64);
struct RumbleRecord {
    be<float> mHighFreq, mLowFreq, mDecay;
};
static_assert(sizeof(RumbleRecord) == 12);
// A point graph of 4 points, headed as the 8-point one.
struct PointGraph4 {
    uint8_t mHead[16];
    be<float> mX[4];
    be<float> mY[4];
};
static_assert(sizeof(PointGraph4) == 48);
// Gains of a PID filter: proportional, integral, derivative and the smoothing factor.
struct ControllerData4 {
    be<float> mPVal, mIVal, mDVal, mIntegralVal;
};
static_assert(sizeof(ControllerData4) == 16);
// The ragdoll's per-bone, per-drive and per-joint records, every field a 32-bit word (flags 0 or 1).
struct SkeletonBoneRecord {
    be<float> MassFactor, RagdollMassFactor;
    be<uint32_t> HasCollision, UseRootDrive, VolumeType;
    be<float> VolumeScalar;
    be<uint32_t> NumParents;
};
static_assert(sizeof(SkeletonBoneRecord) == 28);
struct SkeletonDriveRecord {
    be<float> RagdollDriveStrengthStart, RagdollDriveStrength, RagdollDriveStrengthControlled, RagdollDriveStrengthEnd;
    be<float> CollisionDriveStrength, CollisionDriveStrengthRoot;
    be<uint32_t> CollisionCompliant;
    be<float> CollisionPriority;
};
static_assert(sizeof(SkeletonDriveRecord) == 32);
struct SkeletonJointRecord {
    be<uint32_t> BallJoint;
    be<float> SwingAngle, TwistAngle, SwingRagdoll, TwistRagdoll;
};
static_assert(sizeof(SkeletonJointRecord) == 20);
template <size_t N> struct RawBytes {
    uint8_t mBytes[N];
};

class GenInstance : public Instance {
public:
    // Heap objects are accounted, so a leaked accessor shows in AllocationAccountingBalance.
    static void* operator new(size_t size) noexcept {
        void* memory = Vyk::UserAttribAlloc(size, "Attrib::Gen accessor");
        if (memory) AllocationAccounting(size, true);
        return memory;
    }
    static void operator delete(void* memory, size_t size) noexcept {
        if (!memory) return;
        AllocationAccounting(size, false);
        Vyk::UserAttribFree(memory, size);
    }

protected:
    GenInstance() = default;
    GenInstance(Collection* collection, uint32_t msgPort) : Instance(collection, msgPort) {}
    GenInstance(const RefSpec& reference, uint32_t msgPort) : Instance(reference, msgPort) {}

    const char* LayoutBase() const {
        const void* base = GetLayoutPointer();
        return static_cast<const char*>(base ? base : DefaultDataArea(0));
    }

    // Every read names the field's key and what the schema says it holds (the type's key and
    // size). A value the vault stores as another type, another size or at another offset reads as
    // the default: read as the schema's type, an integer would become a text's address. The first
    // few such fields are reported once each.
    template <typename T> const T& Layout(uint32_t offset, uint64_t key, uint64_t type, uint32_t size) const {
        if (!LaidOutAs(key, offset, type, size, false)) return *static_cast<const T*>(DefaultDataArea(sizeof(T)));
        return *reinterpret_cast<const T*>(LayoutBase() + offset);
    }

    // A laid-out array is an 8-byte head (capacity, count, element size, ...) and its elements; a
    // count above the capacity is read as full, an index at or past it gives the default element.
    template <typename T>
    const T& LayoutElement(uint32_t offset, uint32_t capacity, uint32_t index, uint64_t key, uint64_t type,
                           uint32_t size) const {
        const T& missing = *static_cast<const T*>(DefaultDataArea(sizeof(T)));
        if (!LaidOutAs(key, offset, type, size, true)) return missing;
        const char* head = LayoutBase() + offset;
        const auto* array = reinterpret_cast<const Array*>(head);
        const uint32_t count = std::min(array->Count(), capacity);
        if (index >= count || !ElementsAs(*array, key, size)) return missing;
        return *reinterpret_cast<const T*>(head + 8 + size_t(index) * sizeof(T));
    }

    uint32_t Count(uint64_t key, uint64_t type, uint32_t size) const;

    template <typename T> const T& Ref(uint64_t key, uint64_t type, uint32_t size) const {
        static_assert(sizeof(T) <= kDefaultDataAreaSize);
        const void* p = Typed(key, 0, type, size);
        return *static_cast<const T*>(p ? p : DefaultDataArea(sizeof(T)));
    }

    template <typename T> bool Copy(uint64_t key, uint32_t index, T& out, uint64_t type, uint32_t size) const {
        const void* p = Typed(key, index, type, size);
        if (!p) return false;
        out = *static_cast<const T*>(p);
        return true;
    }

    // The old cache is released whatever the new key is; the collection is looked up on demand.
    template <typename T>
    bool CopyClassRef(uint64_t key, uint32_t index, T& out, uint64_t type, uint32_t size) const {
        const void* p = Typed(key, index, type, size);
        if (!p) return false;
        out.Clean();
        out.mCollectionKey = static_cast<const T*>(p)->mCollectionKey;
        return true;
    }

private:
    // True when the bound collection's class lays the field out as the schema does (or there is no
    // vault layout, so the read gives zeros).
    bool LaidOutAs(uint64_t key, uint32_t offset, uint64_t type, uint32_t size, bool array) const;
    // True when an array's elements are the schema type's size behind an 8-byte head.
    bool ElementsAs(const Array& array, uint64_t key, uint32_t size) const;
    // Element `index` of a looked-up field when the vault stores it as the schema's type; null
    // when missing or stored as something else.
    const void* Typed(uint64_t key, uint32_t index, uint64_t type, uint32_t size) const;
    void ReportMismatch(uint64_t key) const;
};

}  // namespace Attrib::Gen
