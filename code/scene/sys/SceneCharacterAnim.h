#pragma once
// The scene characters' procedural twist and the bones their animation moves the model by. The
// animation object itself (evaluation over the animation library, the pose buffers, the command
// system) comes with the scene character manager; these are the parts it is built on.

#include <cstdint>

namespace Vyk::Scene {

struct SceneQuat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

SceneQuat Multiply(const SceneQuat& a, const SceneQuat& b);  // a · b: b first, then a
SceneQuat Conjugate(const SceneQuat& q);

// The twist bone B of limb A: its bind rotation `bindTwist` turned about its own x axis by the
// fraction `weight` of the limb's twist since the bind pose (`bindLimb` to `limb`). A limb lying
// along its bind x axis has no swing axis; the swing is then the identity, its limit.
SceneQuat TwistThatBone(const SceneQuat& bindLimb, const SceneQuat& limb, const SceneQuat& bindTwist, float weight);

// The bone whose motion moves the whole model: "RightHand" for the hand-over-camera database,
// "Hips" for every other.
const char* HipsBoneName(const char* animDBName);

// The four weights' keys in the `animation_twistbones` collection of the `animation` class.
inline constexpr const char* kTwistWeightKeys[4] = {"UpperArmTwistWeight", "ForeArmTwistWeight", "ForeArmTwist1Weight",
                                                   "ThighTwistWeight"};

}  // namespace Vyk::Scene
