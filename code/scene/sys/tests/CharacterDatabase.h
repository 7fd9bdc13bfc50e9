#pragma once
// A scene character's database for the tests, written with tools/abin: eight bones (the
// trajectory, the hips, a right arm with its twist bone and hand, a left thigh with its twist
// bone, the board's root), a bind pose "bind" and the clip "a_0", one second at 30 frames in
// which the hips rise 0.2 and the right arm and left thigh twist 0.8 rad about their length.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Zadivo/PlaybackData.h"
#include "code/scene/sys/SceneCharacterAnim.h"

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

// A character of the tests: the database image it is given, a model whose inverse bind pose
// the test may set, and the placement the animation leaves.
struct CharacterHost : Vyk::Scene::ISceneCharacterAnimHost {
    explicit CharacterHost(const std::vector<uint8_t>& bytes, int32_t index = 1, Zadivo::PlaybackDataManager* pdm = nullptr)
        : image(bytes.size() / 4 + 1), size(uint32_t(bytes.size())), index(index), pdm(pdm) {
        std::memcpy(image.data(), bytes.data(), bytes.size());
    }
    UCOM::Object* GetAnimOwner() override { return &owner; }
    const void* GetAnimImage(const char* name, uint32_t& out) const override {
        out = size;
        return name && dbNames.find(std::string(name) + ";") != std::string::npos ? image.data() : nullptr;
    }
    const AnimCmdSys::Matrix* GetInvBindPose(uint32_t& count) const override {
        count = uint32_t(invBind.size());
        return invBind.empty() ? nullptr : invBind.data();
    }
    Zadivo::PlaybackDataManager* GetPlaybackDataManager() const override { return pdm; }
    int32_t GetPlaybackIndex() const override { return index; }
    const Vyk::Scene::SceneMatrix44& GetSceneTransform() const override { return scene; }
    void SetObjectTransform(const Vyk::Scene::SceneMatrix44& m) override {
        placed = m;
        ++placements;
    }

    UCOM::Object owner;
    std::vector<uint32_t> image;
    uint32_t size;
    int32_t index;
    Zadivo::PlaybackDataManager* pdm;
    std::string dbNames = "scene/a.abin;scene/Zadivo/Hand_Over_Cam1.abin;";
    std::vector<AnimCmdSys::Matrix> invBind;
    Vyk::Scene::SceneMatrix44 scene, placed;
    int placements = 0;
};

}  // namespace scenetest
