#pragma once
// Named values that flow through blend trees: tree attributes up from the clips' records (event
// windows, contacts, tuning values), settable attributes down to the nodes that choose and weight
// their children. Both collections have fixed capacities; an entry past them is dropped.

#include <cstdint>

#include "ztcore/FastString.h"

namespace Zadivo {

struct AttributeHeader_;
struct HierarchyData;

struct AttributeContact {
    Util::FastString<30> mBoneName;
    float mInContact = 0.0f;
};
static_assert(sizeof(AttributeContact) == 24);

// Status flags of an attribute.
enum : uint8_t {
    kAttrTimed = 1,
    kAttrUntimed = 2,
    kAttrActive = 4,
    kAttrCrossed = 8,  // its window was passed since the last evaluation, not active now
    kAttrInactive = 16,
};

// Whether an attribute's flags pass a mask: one kind bit (0-1) and one state bit (2-4) in common.
constexpr bool MatchesMask(uint8_t flags, uint8_t mask) { return (flags & mask & 28) != 0 && (flags & mask & 3) != 0; }

class Attribute {
public:
    enum Type : int8_t { kDropped = -1, kFloat = 0, kVector = 1, kNone = 2, kContact = 3 };

    Attribute();
    Attribute(const Util::FastString<30>& name, float value);
    Attribute(const AttributeHeader_& record, float time, float length, uint8_t flags);

    void Init(const AttributeHeader_& record, float time, float length, uint8_t flags);
    void MultBy(float w);
    void MultAdd(const Attribute& other, float w);
    void Mirror(const HierarchyData& hierarchy);

    float GetFloat() const;
    void SetFloat(float v);
    void GetVector(float out[3]) const;
    void SetVector(const float v[3]);
    AttributeContact GetContact() const;
    void SetContact(const AttributeContact& c);

    bool IsUntimed() const { return (mFlags & kAttrUntimed) != 0; }

    alignas(16) uint8_t mAttrBuffer[24];  // float, 3 floats or a contact, by type
    float mBeginTime = -1.0f, mEndTime = -1.0f;  // seconds in the clip's current length; -1 untimed
    Util::FastString<30> mName;
    uint8_t mFlags = kAttrUntimed | kAttrActive;
    int8_t mType = kFloat;
    int8_t mSequenceID = -1;  // the sequence child it belongs to, or -1
};
// The physics reads attributes by this size.
static_assert(sizeof(Attribute) == 64);

// A fixed vector without growth: Push past the capacity drops the entry and answers false.
template <typename T, uint32_t N>
class FixedAttrVector {
public:
    static constexpr uint32_t kCapacity = N;
    bool Push(const T& a) {
        if (mSize == N) return false;
        mItems[mSize++] = a;
        return true;
    }
    void Clear() { mSize = 0; }
    void Truncate(uint32_t n) {
        if (n < mSize) mSize = n;
    }
    uint32_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    T& operator[](uint32_t i) { return mItems[i]; }
    const T& operator[](uint32_t i) const { return mItems[i]; }
    T* begin() { return mItems; }
    T* end() { return mItems + mSize; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mSize; }

private:
    T mItems[N];
    uint32_t mSize = 0;
};

class Attributes : public FixedAttrVector<Attribute, 48> {
public:
    // Appends to this collection the entries of `first` whose names `second` also has, each
    // blended (1 - w) first + w second; both must be in ascending name order to match.
    void Blend(const Attributes& first, const Attributes& second, float w);
    const Attribute* Find(const Util::FastString<30>& name) const;
};

struct SettableAtt {
    Attribute mAttr;
    uint32_t mFlagWord = 0;  // bit 31: the value is normalised to [0, 1] over the node's range

    bool IsNorm() const { return (mFlagWord >> 31) != 0; }
    void SetNorm(bool norm) { mFlagWord = norm ? (mFlagWord | 0x80000000u) : (mFlagWord & 0x7FFFFFFFu); }
    bool HasSimilarValue(float v, bool isNorm) const;
};

class SettableAtts : public FixedAttrVector<SettableAtt, 30> {
public:
    const SettableAtt* Find(const Util::FastString<30>& name) const;
};

}  // namespace Zadivo
