#include "code/scene/sys/SceneCharacterAnim.h"

#include <cmath>
#include <cstring>

namespace Vyk::Scene {

SceneQuat Multiply(const SceneQuat& a, const SceneQuat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

SceneQuat Conjugate(const SceneQuat& q) { return {-q.x, -q.y, -q.z, q.w}; }

SceneQuat TwistThatBone(const SceneQuat& bindLimb, const SceneQuat& limb, const SceneQuat& bindTwist, float weight) {
    const SceneQuat rel = Multiply(Conjugate(bindLimb), limb);
    // rel applied to the unit x axis.
    const SceneQuat v = Multiply(Multiply(rel, SceneQuat{1.0f, 0.0f, 0.0f, 0.0f}), Conjugate(rel));
    const float s = std::sqrt(v.y * v.y + v.z * v.z);
    SceneQuat swing;
    if (s > 0.0f) {
        const float theta = std::atan2(s, v.x);
        const float h = std::sin(theta * 0.5f);
        swing = {0.0f, h * v.z / s, -h * v.y / s, std::cos(theta * 0.5f)};
    }
    const SceneQuat t = Multiply(swing, rel);
    const float phi = t.w < 0.0f ? std::atan2(-t.x, -t.w) : std::atan2(t.x, t.w);
    return Multiply(bindTwist, SceneQuat{std::sin(weight * phi), 0.0f, 0.0f, std::cos(weight * phi)});
}

const char* HipsBoneName(const char* animDBName) {
    return animDBName && std::strcmp(animDBName, "scene/Zadivo/Hand_Over_Cam1.abin") == 0 ? "RightHand" : "Hips";
}

}  // namespace Vyk::Scene
