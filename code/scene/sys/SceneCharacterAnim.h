#pragma once
// A scene character's animation: one clip of its own database, played over the database's bind
// pose, with procedural twist on the forearm, upper-arm and thigh twist bones. Each evaluation
// takes the hips (or, for the hand-over-camera database, the right hand) out of the skeleton and
// moves the whole model by it and the trajectory, in the scene's transform; the skinning matrices
// are left in the pose buffer, from which the presentation skins the model.
//
// Every animation owns what it plays with: a copy of the database image (the library writes ids
// into a block it indexes, so two characters or a second play of one image must not share it),
// its pose command system, fetch system and playback data, registered under the animation name
// and the character's own index, so two characters playing one animation never share a set-up.

#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/Animatable.h"
#include "code/scene/sys/SceneTypes.h"
#include "dizov/XVectorAllocator.h"

namespace Zadivo {
class DataBase;
class FetchSys;
class PlaybackData;
class PlaybackDataManager;
}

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

struct TwistWeights {
    float upperArm = 0.0f, foreArm = 0.0f, foreArm1 = 0.0f, thigh = 0.0f;
};
// The weights of the global tuning collection; each one missing (or no tuning at all) reads 0,
// which leaves its twist bones at their bind rotations.
TwistWeights ReadTwistWeights();

// What the animation needs of the character it belongs to.
class ISceneCharacterAnimHost {
public:
    virtual ~ISceneCharacterAnimHost() = default;
    virtual UCOM::Object* GetAnimOwner() = 0;
    // The loaded database image and its size; null while it is not loaded.
    virtual const void* GetAnimImage(const char* animDBName, uint32_t& size) const = 0;
    // The character's model's inverse bind-pose matrices, one per bone; null when it has none
    // (the skinning matrices are then the global pose).
    virtual const AnimCmdSys::Matrix* GetInvBindPose(uint32_t& count) const = 0;
    virtual Zadivo::PlaybackDataManager* GetPlaybackDataManager() const = 0;  // may be null
    virtual int32_t GetPlaybackIndex() const = 0;  // unique among the live characters
    virtual const SceneMatrix44& GetSceneTransform() const = 0;
    virtual void SetObjectTransform(const SceneMatrix44& transform) = 0;
};

class SceneCharacterAnim : public Zadivo::Animatable {
public:
    enum Bone : uint32_t {
        kLeftArm, kLeftArmTwist, kLeftForeArm, kLeftForeArmTwist, kLeftForeArmTwist1, kLeftUpLeg, kLeftUpLegTwist,
        kRightArm, kRightArmTwist, kRightForeArm, kRightForeArmTwist, kRightForeArmTwist1, kRightUpLeg, kRightUpLegTwist,
        kLimbBoneCount
    };
    static const char* const kLimbBoneNames[kLimbBoneCount];
    static constexpr uint32_t kTreeBytes = 0x400;

    SceneCharacterAnim(ISceneCharacterAnimHost& host, const char* animDBName, const char* animName);
    ~SceneCharacterAnim() override;
    SceneCharacterAnim(const SceneCharacterAnim&) = delete;
    SceneCharacterAnim& operator=(const SceneCharacterAnim&) = delete;

    bool IsAnimValid() const { return mAnimValid; }
    // Plays the animation from `seconds` (nothing when it is not valid).
    void SetAnimToTime(float seconds);
    // The library's tree of the named animation added onto the bind pose.
    Zadivo::Animation* GetAnimTree(Zadivo::AnimPool& pool, const Util::FastString<36>& name) override;
    // Evaluates the pose, moves the model and leaves the skinning matrices in the pose buffer;
    // the command batches' error bits (0: evaluated).
    uint32_t EvalCurrAnim() override;
    // The twist bones of the local pose, from their limbs.
    void ComputeExpressions(const TwistWeights& weights);

    int32_t GetLimbBone(Bone b) const { return mLimbBones[b]; }
    int32_t GetTrajBoneIndex() const { return mTrajBoneIndex; }
    int32_t GetHipsBoneIndex() const { return mHipsBoneIndex; }
    const char* GetAnimDBName() const { return mAnimDBName; }
    const char* GetAnimPlayName() const { return mAnimPlayName; }
    AnimCmdSys::SQTExt* GetBindPoseSQTs() { return mBPSQTBuffer.Get(); }
    AnimCmdSys::SQTExt* GetTwistSQTs() { return mTwistSQTBuffer.Get(); }
    const Zadivo::PlaybackData* GetOwnPlaybackData() const { return mPlaybackData; }
    const Zadivo::HierarchyData* GetHierarchy() const override;  // the database's skeleton, null without one
    // Whether the last evaluation multiplied the pose by the model's inverse bind pose (so the
    // pose buffer holds skinning matrices) rather than leaving global bone matrices.
    bool PosedWithInvBind() const { return mPosedWithInvBind; }

private:
    void InitThis();
    void Purge();
    bool EvaluateBindPose();

    ISceneCharacterAnimHost& mHost;
    int32_t mLimbBones[kLimbBoneCount];
    bool mAnimValid = false;
    char mAnimDBName[64] = {};
    char mAnimPlayName[36] = {};
    int32_t mTrajBoneIndex = -1, mHipsBoneIndex = -1, mSkateboardBoneIndex = -1;
    bool mPosedWithInvBind = false;
    Zadivo::PoseBufferExt<AnimCmdSys::SQTExt> mBPSQTBuffer, mTwistSQTBuffer;
    xvectoralloc::XVectorAllocator mVectoralloc;
    Zadivo::DataBase* mDataBase = nullptr;
    Zadivo::FetchSys* mFetchSys = nullptr;
    AnimCmdSys::AnimCommandSystem* mACS = nullptr;
    Zadivo::PlaybackData* mPlaybackData = nullptr;
    void* mJobCode = nullptr;
};

}  // namespace Vyk::Scene
