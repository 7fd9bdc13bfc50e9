#pragma once
// How the trigger groups see skaters: a count of testers, each by index, and each tester's
// validity, player id and the three points its shapes are built from.

#include <cstdint>

#include "ztphysics_base/collision/AABBox.h"

namespace Vyk {

class cTriggerTester {
public:
    virtual ~cTriggerTester() = default;
    virtual bool IsValid() const = 0;
    virtual int GetID() const = 0;  // the player id put into messages
    virtual zt::collision::Vector3 GetBasePosition() const = 0;
    virtual zt::collision::Vector3 GetTopPosition() const = 0;
    virtual zt::collision::Vector3 GetCentreOfMass() const = 0;
};

class cTriggerTesterManager {
public:
    virtual ~cTriggerTesterManager() = default;
    virtual uint32_t GetTesterCount() const = 0;
    virtual const cTriggerTester* GetTester(uint32_t index) const = 0;  // null past the count
    virtual const cTriggerTester* GetLocalTester() const { return nullptr; }  // the local player's, if any
};

}  // namespace Vyk
