#pragma once
// One contact between two physics bodies as the physics world reports it to a body, and the
// fixed list of them a body gets per step.

#include <cstdint>

#include "ztphysics_base/physics/Contact.h"

namespace Vyk::Physics {

class Body;

struct ContactInfo {
    ContactInfo() = default;
    // The normal is the first axis of the spy's contact frame times `sign`, the position its
    // origin.
    ContactInfo(const zt::physics::ContactSpy* spy, uint32_t tag, uint32_t surfaceID, Body* thisBody, Body* otherBody,
                const zt::physics::Vector3& relativeVelocity, float sign, bool selfColliding, bool isThisBodyA)
        : pContactSpy(spy), tag(tag), surfaceID(surfaceID), pBodyThis(thisBody), pBodyOther(otherBody),
          selfColliding(selfColliding), isThisBodyA(isThisBodyA) {
        const zt::physics::PackedFrame& f = spy->mFrame;
        normal = zt::physics::Vector3(f.row[0][0], f.row[1][0], f.row[2][0]) * sign;
        pos = zt::physics::Vector3(f.row[0][3], f.row[1][3], f.row[2][3]);
        relativeVel = relativeVelocity;
    }

    const zt::physics::ContactSpy* pContactSpy = nullptr;  // valid until the next step
    zt::physics::Vector3 normal;
    zt::physics::Vector3 pos;
    zt::physics::Vector3 relativeVel;
    uint32_t tag = 0;        // what this side's rigid body was registered with
    uint32_t surfaceID = 0;  // the other side's half of the contact tag
    Body* pBodyThis = nullptr;
    Body* pBodyOther = nullptr;
    bool selfColliding = false;
    bool isThisBodyA = false;
};

// At most N records held in place; a full list refuses more.
template <typename T, uint32_t N> class FixedList {
public:
    static constexpr uint32_t kCapacity = N;

    bool push_back(const T& v) {
        if (mSize >= N) return false;
        mItems[mSize++] = v;
        return true;
    }
    void clear() { mSize = 0; }
    uint32_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    bool full() const { return mSize >= N; }
    const T& operator[](uint32_t i) const { return mItems[i]; }
    T& operator[](uint32_t i) { return mItems[i]; }
    const T* begin() const { return mItems; }
    const T* end() const { return mItems + mSize; }

private:
    T mItems[N];
    uint32_t mSize = 0;
};

inline constexpr uint32_t kMaxContactsPerBody = 16;
using ContactInfoList = FixedList<ContactInfo, kMaxContactsPerBody>;

}  // namespace Vyk::Physics
