#pragma once
// The things of the simulated world. A resource is a component-model object (others find its
// interfaces by name); an entity adds a handle and the questions every entity answers, with the
// answers of an entity that does not know better.

#include <cstdint>

#include "interfaces/SkaterInterfaces.h"
#include "scaffold/UCOM.h"
#include "ztmath/Matrix.h"
#include "ztmath/Vector.h"

namespace Vyk {

class SyncLog;
namespace Input {
class InputVYK;
}

class Resource : public UCOM::Object {
public:
    Resource() = default;
    virtual ~Resource() = default;
};

class Entity : public Resource {
public:
    using Vector3 = zt::math::fpu::Vector3Template<float>;
    using Matrix = zt::math::fpu::Matrix44AffineTemplate<float>;

    ~Entity() override = default;
    virtual void Reload() = 0;
    virtual Vector3 GetPosition() const = 0;
    virtual Vector3 GetVelocity() const { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual Matrix GetTransform() const = 0;
    virtual void SetTransform(const Matrix& transform) = 0;
    virtual int32_t GetRandomInt() { return 0; }
    virtual void OnTask(float) {}
    virtual int32_t GetPlayerID() const { return -1; }
    virtual Input::InputVYK* GetInput() const { return nullptr; }
    virtual void GetSyncLog(SyncLog&) const {}
    virtual uint32_t GetFlags() const { return FLAG_Visual; }
    virtual bool IsLocalPlayer() const { return false; }
    virtual void DebugDraw() {}

    uint32_t mHandle = 1234;
};

}  // namespace Vyk
