#pragma once
// The skater's animation as the actor drives it each step: its stance and orientation (foot
// forward, mirrored, board backwards, fakie, weight on the nose), gesture set, pro skater and
// opacity, handed to the physics each step. The blend trees and pose evaluation are not here yet:
// the per-step calls are named on the call trace and the physics gets an empty pose. Registered
// on its actor as "ISkaterAnim".

#include <cstdint>

#include "Zadivo/Attribute.h"
#include "skater/FootForward.h"
#include "skater/GestureTrickMapping.h"
#include "skater/ISkaterAnim.h"
#include "skater/SkaterAnimShared.h"

namespace Zadivo {
class BlendPoseBuffer;
class PlaybackData;
}
namespace Vyk {
class Actor;
}
namespace Vyk::Physics {
struct AnimOutPhysIn;
}

namespace Vyk::Skater {

class SkaterAnim : public ISkaterAnim {
public:
    static constexpr int32_t kBoneCount = 24;  // of the stand-in rig

    SkaterAnim(Actor* actor, int32_t animLifetime, bool useLowBlendCullThresh);
    ~SkaterAnim() override;
    SkaterAnim(const SkaterAnim&) = delete;
    SkaterAnim& operator=(const SkaterAnim&) = delete;

    // False without playback data; the animation then stays uninitialised. Either way the stance
    // is set back to the natural one of the given skater.
    bool Initialize(const Zadivo::PlaybackData* playback, NaturalStance stance, eGestureSet gestures, const char* name);

    void SetAttributes();
    void AddTime(float seconds);
    void ProcessTreeAttrs();
    void TrimLowWeightAnimations();
    // Each of "animboardbackward", "mirrored" and "switch" present among the tree attributes flips
    // the board-backwards bit, the mirrored bit and the relative stance; the values are not read.
    void ToggleSkaterStates();
    void EvalCurrAnim();
    void UpdateTrajectoryNode();
    void GetPhysUpdateData(float seconds, Physics::AnimOutPhysIn& record);
    const Zadivo::Attributes& GetTreeAttributes() const { return mTreeAttributes; }
    Zadivo::Attributes& GetTreeAttributes() { return mTreeAttributes; }
    float GetBlendCullThresh() const { return mUseLowBlendCullThresh ? 0.01f : 0.1f; }

    // The hand blend poses of this step, which the frame store records. The hand trees come with the
    // skater-control work; until then a writer handed in (by tests) fills the streams, else none.
    using BlendPoseWriter = void (*)(Zadivo::BlendPoseBuffer& buffer, void* context);
    void SetBlendPoseWriter(BlendPoseWriter writer, void* context) { mBlendPoseWriter = writer, mBlendPoseContext = context; }
    void EvalBlendPose(Zadivo::BlendPoseBuffer& buffer) const {
        if (mBlendPoseWriter) mBlendPoseWriter(buffer, mBlendPoseContext);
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
    int32_t GetBoneCount() const { return kBoneCount; }
    const Zadivo::PlaybackData* GetPlaybackData() const { return mPlayback; }
    bool IsInitialized() const { return mInitialized; }
    float GetTime() const { return mTime; }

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
    void DebugDraw() override {}
    void SetOpacity(float opacity, bool mainCameraOnly) override;
    bool GetOpacityMainCameraOnly() const override { return mOpacityMainCameraOnly; }
    float GetOpacity() const override { return mOpacity; }

private:
    Actor* mActor;
    const Zadivo::PlaybackData* mPlayback = nullptr;
    Zadivo::Attributes mTreeAttributes;
    int32_t mPlayerIndex = 0;
    // One word, most significant first, as the save of a skater's look keeps them.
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
    float mTime = 0.0f;
    bool mInitialized = false;
    BlendPoseWriter mBlendPoseWriter = nullptr;
    void* mBlendPoseContext = nullptr;
};

}  // namespace Vyk::Skater
