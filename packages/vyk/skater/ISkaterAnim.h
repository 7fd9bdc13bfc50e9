#pragma once
// What a skater's animation tells others of the stance it shows. A UCOM interface of the actor
// ("ISkaterAnim", for the library's nodes), and on the actor's named list under the same name
// (for the input listener).

#include <cstdint>

#include "scaffold/UCOM.h"
#include "ztcore/FastString.h"
#include "ztmath/Matrix.h"

namespace Vyk {
class SyncLog;
}

namespace Vyk::Skater {

enum NaturalStance : int32_t { REGULAR = 0, GOOFY = 1 };
using eStance = NaturalStance;
enum RelativeStance : int32_t { NATURAL = 0, SWITCH = 1 };
enum eGestureSet : int32_t { ROCK = 0, COOL = 1, PUNK = 2 };

class ISkaterAnim : public UCOM::IUnknown {
public:
    static constexpr const char* kInterfaceName = "ISkaterAnim";
    static const char* _IName() { return kInterfaceName; }
    explicit ISkaterAnim(UCOM::Object* owner) : UCOM::IUnknown(owner, &_IName) {}  // null: registers nowhere
    ~ISkaterAnim() override = default;
    virtual void ResetSkaterAnim() = 0;
    virtual void SetIsRidingFakie(bool fakie) = 0;
    virtual bool GetIsRidingFakie() const = 0;
    virtual bool GetIsWeightOnNose() const = 0;
    virtual void SetIsWeightOnNose(bool nose) = 0;
    virtual bool GetIsSwitch() const = 0;
    virtual bool GetIsMirrored() const = 0;
    virtual void ResetToSpawnStance() = 0;
    virtual const Util::FastString<30>& GetSelectedProSkater() const = 0;
    virtual void SetProSkater(const Util::FastString<30>& name) = 0;
    virtual eGestureSet GetGestureSet() const = 0;
    virtual void SetGestureSet(eGestureSet set) = 0;
    virtual void DebugDraw() = 0;
    // Debug drawing and the sync log: nothing to draw or log yet.
    virtual void DrawDebugSkeleton(const zt::math::fpu::Matrix44AffineTemplate<float>&) {}
    virtual void SetOpacity(float opacity, bool mainCameraOnly) = 0;
    virtual bool GetOpacityMainCameraOnly() const = 0;
    virtual float GetOpacity() const = 0;
    virtual void GetSyncLog(SyncLog&) const {}
};

}  // namespace Vyk::Skater
