#pragma once
// A scene character's database for the tests, written with tools/abin: eight bones (the
// trajectory, the hips, a right arm with its twist bone and hand, a left thigh with its twist
// bone, the board's root), a bind pose "bind" and the clip "a_0", one second at 30 frames in
// which the hips rise 0.2 and the right arm and left thigh twist 0.8 rad about their length.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/abin/AbinCodecs.h"
#include "tools/abin/AbinWriter.h"

namespace scenetest {

namespace abin = corvalo::tools::abin;

inline constexpr uint32_t kCharacterBones = 8;
enum CharacterBone : uint32_t { kTraj, kHips, kRightArm, kRightArmTwist, kRightHand, kLeftUpLeg, kLeftUpLegTwist, kBoard };
inline constexpr float kBindTrans[kCharacterBones][3] = {{0, 0, 0},        {0, 1.0f, 0},  {-0.2f, 0.4f, 0}, {-0.1f, 0, 0},
                                                          {-0.25f, 0, 0},   {0.1f, -0.05f, 0}, {0, -0.2f, 0}, {0, 0.1f, 0}};
inline constexpr float kTwistPerSecond = 0.8f, kHipsRisePerSecond = 0.2f;

inline abin::KeyedPart CharacterKeys(uint32_t frames, bool bind) {
    abin::KeyedPart p;
    p.hierarchyPart = 0, p.firstBone = 0, p.nbBones = kCharacterBones, p.nbFrames = frames;
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t b = 0; b < kCharacterBones; ++b) {
            abin::KeyBone k;
            const float t = float(f) / 30.0f;
            if (bind) {
                for (int i = 0; i < 3; ++i) k.trans[i] = kBindTrans[b][i];
            } else if (b == kHips) {
                k.trans[1] = kHipsRisePerSecond * t;
            } else if (b == kRightArm || b == kLeftUpLeg) {
                k.quat[0] = std::sin(0.5f * kTwistPerSecond * t), k.quat[3] = std::cos(0.5f * kTwistPerSecond * t);
            }
            p.keys.push_back(k);
        }
    return p;
}

inline std::vector<uint8_t> CharacterDatabase(const char* name = "a") {
    abin::AbinWriter w;
    w.SetName(name);
    abin::Hierarchy h;
    h.name = name;
    h.parents = {-1, 0, 1, 2, 2, 1, 5, 0};
    h.parts = {{"Body", kCharacterBones, 0, true}};
    h.boneNames = {"Trajectory", "Hips", "RightArm", "RightArmTwist", "RightHand", "LeftUpLeg", "LeftUpLegTwist", "Skateboard_Root"};
    w.Add(h);
    abin::Pose bind;
    bind.name = "bind", bind.codec = abin::kCodecVBR;
    bind.parts.push_back(abin::EncodeVBR(CharacterKeys(1, true)));
    w.Add(bind);
    abin::Clip clip;
    clip.name = "a_0", clip.codec = abin::kCodecVBR, clip.frames = 31.0f, clip.fps = 30.0f;
    clip.parts.push_back(abin::EncodeVBR(CharacterKeys(31, false)));
    w.Add(clip);
    return w.Build();
}

}  // namespace scenetest
