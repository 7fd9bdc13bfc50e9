#pragma once
// The skater's animation component: a channel animatable over the "Skater" playback data that
// knows the stance and orientation (foot forward, mirrored, board backwards, fakie, weight on the
// nose), the gesture set, pro skater and opacity. Every tree it builds gets the bind pose added
// and, for the other footing, the board turned backwards and the whole pose mirrored; each step
// the physics takes the pose and the stance flags through GetPhysUpdateData. Registered on its
// actor as the UCOM "ISkaterAnim", "IAnimatable" and "IChannelAnimatable", and as "ISkaterAnim"
// on the actor's named list.

#include <cstdint>

#include "AnimCommandSystem/CmdLib/AnimCommandSystem.h"
#include "Zadivo/Animatable.h"
#include "Zadivo/Attribute.h"
#include "Zadivo/ChannelAnimatable.h"
#include "skater/FootForward.h"
#include "skater/GestureTrickMapping.h"
#include "skater/ISkaterAnim.h"
#include "skater/SkaterAnimShared.h"

namespace Zadivo {
class BlendPoseBuffer;
class Clip;
class PlaybackData;
}
namespace Vyk {
class Actor;
}
namespace Vyk::Physics {
struct AnimOutPhysIn;
}

namespace Vyk::Skater {

class SkaterAnim : public Zadivo::ChannelAnimatable, public ISkaterAnim {
public:
    // The pools Initialize asks for: tree bytes, trees, transition blends, clips kept in a blend
    // tree; then the channels' tree bytes and channel count.
    static constexpr uint32_t kTreeBytes = 6144;
    static constexpr int32_t kMaxTrees = 4, kMaxTransitionBlends = 3, kMaxClipsInBlendTree = 7;
    static constexpr uint32_t kChannelTreeBytes = 1024;
    static constexpr int32_t kChannels = 6;
    // The hands and face trees' pool.
    static constexpr uint32_t kHandsFaceTreeBytes = 5000, kHandsFaceTreeNodes = 40;
    // The physics record's size for an actor whose playback data is missing.
    static constexpr int32_t kDefaultBoneCount = 24;

    SkaterAnim(Actor* actor, Zadivo::eAnimLifeTime life, bool useLowBlendCullThresh);
    ~SkaterAnim() override;
    SkaterAnim(const SkaterAnim&) = delete;
    SkaterAnim& operator=(const SkaterAnim&) = delete;

    // Takes the bind pose "rig_Tpose" and the poses "board_backwards" and "board_backwards_ik",
    // sets up the animatable's and the channels' pools and returns to the natural stance of the
    // given skater. False without playback data (nothing then animates) or when the pools could
    // not be had; a missing pose is not a failure: its node is left out of AddBindPose.
    bool Initialize(Zadivo::PlaybackData* playback, NaturalStance stance, eGestureSet gestures, const char* name);
    bool IsInitialized() const { return mInitialized; }

    // Each of "animboardbackward", "mirrored" and "switch" present among the tree attributes flips
    // the board-backwards bit, the mirrored bit and the relative stance; the values are not read.
    void ToggleSkaterStates();
    // The pose and the stance flags; at most as many bones as both the record and the rig hold.
    void GetPhysUpdateData(Physics::AnimOutPhysIn& record, float seconds);
    // The bones the physics record needs for this rig (kDefaultBoneCount without a hierarchy).
    int32_t GetPhysBoneCount() const;
    // The rig's bind pose in model space, one matrix per hierarchy bone: "rig_Tpose" evaluated
    // through the pose command system when Initialize found both; null otherwise.
    const zt::math::fpu::Matrix44AffineTemplate<float>* GetBindPoseMatrices() const { return mBindPoseMatrices.Get(); }

    // Zadivo::Animatable
    void DebugDraw() override {}
    Zadivo::Animation* GetAnimTree(Zadivo::AnimPool& pool, const Util::FastString<36>& name) override;
    Zadivo::Animation* AddBindPose(Zadivo::AnimPool& pool, Zadivo::Animation* node) override;
    float GetBlendCullThresh() const override { return mUseLowBlendCullThresh ? 0.01f : 0.1f; }

    // The hand blend poses of this step, which the frame store records: those of the current tree
    // and its channels (the clips' "LeftHand" and "RightHand" parts). A writer handed in replaces
    // the tree's, so tests can fill the streams with programs no clip makes.
    using BlendPoseWriter = void (*)(Zadivo::BlendPoseBuffer& buffer, void* context);
    void SetBlendPoseWriter(BlendPoseWriter writer, void* context) { mBlendPoseWriter = writer, mBlendPoseContext = context; }
    void EvalBlendPose(Zadivo::BlendPoseBuffer& buffer) override {
        if (mBlendPoseWriter) mBlendPoseWriter(buffer, mBlendPoseContext);
        else ChannelAnimatable::EvalBlendPose(buffer);
    }

    // Stance. The animations are authored for one footing; the other is shown by mirroring them
    // and turning the board backwards.
    void ResetFootForwardStance(FootForward foot);
    void ResetToRelativeStance(RelativeStance stance);
    FootForward GetFootForward() const;
    NaturalStance GetNaturalStance() const { return mNaturalStance; }
    RelativeStance GetRelativeStance() const { return mRelativeStance; }
    RelativeStance GetSpawnRelativeStance() const { return mSpawnInRelativeStance; }
    void SetSpawnRelativeStance(RelativeStance stance) { mSpawnInRelativeStance = stance; }
    void SetSpawnFootForwardStance(FootForward foot);
    bool GetIsAnimBoardBackwards() const { return mIsAnimBoardBackwards; }
    int32_t GetPlayerIndex() const { return mPlayerIndex; }
    const Zadivo::DataHeaderSt* GetBoardBackwardsPose() const { return mBoardBackwards; }
    const Zadivo::DataHeaderSt* GetBoardBackwardsIkPose() const { return mBoardBackwardsIk; }
    const Zadivo::DataHeaderSt* GetBindPoseHeader() const { return mBindPose; }
    const Zadivo::AnimPool& GetHandsFaceTree() const { return mHandsFaceTree; }
    Zadivo::AnimPool& GetHandsFaceTree() { return mHandsFaceTree; }

    // ISkaterAnim
    void ResetSkaterAnim() override;
    void SetIsRidingFakie(bool fakie) override { mIsRidingFakie = fakie; }
    bool GetIsRidingFakie() const override { return mIsRidingFakie; }
    bool GetIsWeightOnNose() const override { return mIsWeightOnNose; }
    void SetIsWeightOnNose(bool nose) override { mIsWeightOnNose = nose; }
    bool GetIsSwitch() const override { return mRelativeStance == SWITCH; }
    bool GetIsMirrored() const override { return mIsMirrored; }
    void ResetToSpawnStance() override;
    const Util::FastString<30>& GetSelectedProSkater() const override { return mProSkater; }
    void SetProSkater(const Util::FastString<30>& name) override { mProSkater = name; }
    eGestureSet GetGestureSet() const override { return mGestureSet; }
    void SetGestureSet(eGestureSet set) override { mGestureSet = set; }
    void DrawDebugSkeleton(const zt::math::fpu::Matrix44AffineTemplate<float>&) override {}
    void GetSyncLog(SyncLog&) const override {}
    void SetOpacity(float opacity, bool mainCameraOnly) override;
    bool GetOpacityMainCameraOnly() const override { return mOpacityMainCameraOnly; }
    float GetOpacity() const override { return mOpacity; }

private:
    Actor* mActor;
    Zadivo::PoseBufferExt<AnimCmdSys::SQTExt> mLeftHandLocalPoseBuffer, mRightHandLocalPoseBuffer, mFaceLocalPoseBuffer;
    Zadivo::AnimPool mHandsFaceTree;
    Zadivo::Clip* mLeftHandPoseClip = nullptr;
    Zadivo::Clip* mRightHandPoseClip = nullptr;
    Zadivo::Clip* mFacePoseClip = nullptr;
    Zadivo::DataHeaderSt* mBindPose = nullptr;
    Zadivo::PoseBufferExt<AnimCmdSys::Matrix> mBindPoseMatrices;
    Zadivo::DataHeaderSt* mBoardBackwards = nullptr;
    Zadivo::DataHeaderSt* mBoardBackwardsIk = nullptr;
    int32_t mPlayerIndex = 0;
    // One word, most significant first.
    uint32_t mIsAnimBoardBackwards : 1 = 0;
    uint32_t mIsMirrored : 1 = 0;
    uint32_t mIsRidingFakie : 1 = 0;
    uint32_t mIsWeightOnNose : 1 = 0;
    uint32_t mUseLowBlendCullThresh : 1 = 0;
    uint32_t mOpacityMainCameraOnly : 1 = 0;
    uint32_t mInitLeftHand : 1 = 0;
    uint32_t mInitRightHand : 1 = 0;
    uint32_t mInitFace : 1 = 0;
    NaturalStance mNaturalStance = GOOFY;
    RelativeStance mRelativeStance = NATURAL;
    RelativeStance mSpawnInRelativeStance = NATURAL;
    float mOpacity = 1.0f;
    eGestureSet mGestureSet = ROCK;
    Util::FastString<30> mProSkater{"Default"};
    bool mInitialized = false;
    BlendPoseWriter mBlendPoseWriter = nullptr;
    void* mBlendPoseContext = nullptr;
};

}  // namespace Vyk::Skater
