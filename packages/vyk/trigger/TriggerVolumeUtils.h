#pragma once
// Free functions over the world's trigger instances: the shapes that stand for a skater when
// triggers are tested, the test of such a shape against a trigger's own collision volume, a
// trigger's centre, and the identity tests. Scripts name triggers by the single-precision float
// form of their 64-bit identities (a volume id), so different identities can share one.

#include <cstdint>

#include "ztphysics_base/collision/AABBox.h"

namespace didarez {
struct tTriggerInstance;
struct tAABB;
}
namespace zt {
class IResourceAllocator;
}
namespace zt::collision {
struct Volume;
struct CapsuleVolume;
struct BoxVolume;
}

namespace Vyk::Challenge {
struct tTriggerVolumeInstanceID;
}

namespace Vyk {

class cTriggerTester;

namespace TriggerVolumeUtils {

using Box = zt::collision::AABBox;
using Matrix = zt::collision::Matrix44Affine;
using Vector3 = zt::collision::Vector3;

inline constexpr float kTesterHalfWidth = 0.29f;
inline constexpr float kTesterHeight = 1.74f;
inline constexpr float kTesterRadius = 0.34f;

uint64_t GetTriggerVolumeInstanceGUID(const didarez::tTriggerInstance& instance);
uint64_t GetTriggerVolumeInstanceLocalGUID(const didarez::tTriggerInstance& instance);
// Rounded to double first (nearest, ties to even), then to float.
float ConvertTriggerIDtoVolumeID(uint64_t id);
bool IsTriggerVolume(const didarez::tTriggerInstance& triggerVolume, float volumeID);
bool IsTriggerVolume(uint64_t volume, float volumeID);
bool IsTriggerVolume(uint64_t volume, const Challenge::tTriggerVolumeInstanceID& id);

// The trigger's box as native floats (w is not read).
Box GetTriggerAABB(const didarez::tTriggerInstance& instance);
Matrix GetTriggerTransform(const didarez::tTriggerInstance& instance);
// The collision model's bounding volume; null without a model or when the volume does not
// resolve to a volume type (such a trigger counts as having no model).
const zt::collision::Volume* GetTriggerBoundingVolume(const didarez::tTriggerInstance& instance);
Vector3 ComputeTriggerVolumeCenter(const didarez::tTriggerInstance& instance);

void GenerateTesterBBox(const Vector3& location, Box& aabbox);
void GenerateTesterBBox(const cTriggerTester& tester, Box& aabbox);
// The tester capsule: radius 0.34 along the body axis from the centre of mass to the base.
void GenerateTesterVolume(const cTriggerTester& tester, zt::collision::Volume& volume, Matrix& transform);
void GenerateTesterVolume(const Vector3& base, const Vector3& top, const Vector3& centreOfMass,
                          zt::collision::Volume& volume, Matrix& transform);
void GenerateBoxVolumeData(const Box& aabbox, zt::collision::Volume& boxVolume, Matrix& boxMatrix);

bool IsColldingWithTriggerVolume(const zt::collision::Volume& volume, const Matrix& transform,
                                 const didarez::tTriggerInstance& instance, bool valueWithoutCModel);
// cacheCollisionBox null: a box volume is taken from the allocator for the call (no allocator:
// the answer is valueWithoutCModel's opposite, false).
bool IsColldingWithTriggerVolume(const Box& aabbox, const didarez::tTriggerInstance& instance, bool valueWithoutCModel,
                                 zt::collision::Volume* cacheCollisionBox, zt::IResourceAllocator* allocator);

// A 1 x 1 x 1 box or a capsule of radius 1 and half-height 1, from the allocator; null when it
// gives nothing. Released with ReleaseVolume.
zt::collision::Volume* CreateUnitBoxVolume(zt::IResourceAllocator* allocator);
zt::collision::Volume* CreateUnitCapsuleVolume(zt::IResourceAllocator* allocator);
void ReleaseVolume(zt::collision::Volume*& volume, zt::IResourceAllocator* allocator);

}  // namespace TriggerVolumeUtils
}  // namespace Vyk
