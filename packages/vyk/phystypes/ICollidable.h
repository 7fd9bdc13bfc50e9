#pragma once
// The actor's collision callback ("ICollidable"): the physics world hands it each contact of the
// actor's bodies.

#include "phystypes/ContactInfo.h"
#include "scaffold/UCOM.h"

namespace Vyk {

class ICollidable : public UCOM::IUnknown {
public:
    explicit ICollidable(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}
    static const char* _IName() { return "ICollidable"; }

    ~ICollidable() override = default;
    virtual void OnEntityCollision(const Physics::ContactInfo& contact) = 0;
};

}  // namespace Vyk
