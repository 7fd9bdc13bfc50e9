#pragma once
// The skater's animation as the actor drives it each step. The blend trees, stance logic and pose
// evaluation come with the skater-control work; until then the animation keeps what it is told
// (playback data, stance, gesture set, spawn stance, opacity), counts the time it is given, names
// every per-step call on the call trace and hands the physics an empty pose. Registered on its
// actor as "ISkaterAnim".

#include <cstdint>

#include "Zadivo/Attribute.h"
#include "skater/FootForward.h"
#include "skater/ISkaterAnim.h"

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

enum eStance : int32_t { REGULAR = 0, GOOFY = 1 };
enum eGestureSet : int32_t { ROCK = 0, COOL = 1, PUNK = 2 };

class SkaterAnim : public ISkaterAnim {
public:
    static constexpr int32_t kBoneCount = 24;  // of the stand-in rig

    SkaterAnim(Actor* actor, int32_t animLifetime, bool owned);
    ~SkaterAnim() override;
    SkaterAnim(const SkaterAnim&) = delete;
    SkaterAnim& operator=(const SkaterAnim&) = delete;

    // False without playback data; the animation then stays uninitialised.
    bool Initialize(const Zadivo::PlaybackData* playback, eStance stance, eGestureSet gestures, const char* name);

    void SetAttributes();
    void AddTime(float seconds);
    void ProcessTreeAttrs();
    void TrimLowWeightAnimations();
    void ToggleSkaterStates();
    void EvalCurrAnim();
    void UpdateTrajectoryNode();
    void GetPhysUpdateData(float seconds, Physics::AnimOutPhysIn& record);
    const Zadivo::Attributes& GetTreeAttributes() const { return mTreeAttributes; }
    Zadivo::Attributes& GetTreeAttributes() { return mTreeAttributes; }

    void SetOpacity(float opacity, bool mainCameraOnly);
    float GetOpacity() const { return mOpacity; }
    bool GetOpacityMainCameraOnly() const { return mOpacityMainCameraOnly; }

    // The hand blend poses of this step, which the frame store records. The hand trees come with the
    // skater-control work; until then a writer handed in (by tests) fills the streams, else none.
    using BlendPoseWriter = void (*)(Zadivo::BlendPoseBuffer& buffer, void* context);
    void SetBlendPoseWriter(BlendPoseWriter writer, void* context) { mBlendPoseWriter = writer, mBlendPoseContext = context; }
    void EvalBlendPose(Zadivo::BlendPoseBuffer& buffer) const {
        if (mBlendPoseWriter) mBlendPoseWriter(buffer, mBlendPoseContext);
    }

    eStance GetNaturalStance() const { return mStance; }
    eGestureSet GetGestureSet() const { return mGestureSet; }
    FootForward GetFootForward() const { return mFootForward; }
    void SetSpawnFootForwardStance(FootForward foot) { mFootForward = foot; }
    void SetIsRidingFakie(bool fakie) { mIsRidingFakie = fakie; }
    int32_t GetBoneCount() const { return kBoneCount; }
    const Zadivo::PlaybackData* GetPlaybackData() const { return mPlayback; }
    bool IsInitialized() const { return mInitialized; }
    float GetTime() const { return mTime; }

    // ISkaterAnim
    bool GetIsMirrored() const override { return false; }
    bool GetIsRidingFakie() const override { return mIsRidingFakie; }

private:
    Actor* mActor;
    const Zadivo::PlaybackData* mPlayback = nullptr;
    Zadivo::Attributes mTreeAttributes;
    eStance mStance = GOOFY;
    eGestureSet mGestureSet = ROCK;
    FootForward mFootForward = FOOTFORWARD_RIGHT;
    float mOpacity = 1.0f;
    float mTime = 0.0f;
    bool mOpacityMainCameraOnly = false;
    bool mIsRidingFakie = false;
    bool mInitialized = false;
    BlendPoseWriter mBlendPoseWriter = nullptr;
    void* mBlendPoseContext = nullptr;
};

// What every skater's animation shares, made once from the "Skater" playback data.
class SkaterAnimShared {
public:
    void Init(const Zadivo::PlaybackData* playback) { mPlayback = playback; }
    const Zadivo::PlaybackData* GetPlaybackData() const { return mPlayback; }

private:
    const Zadivo::PlaybackData* mPlayback = nullptr;
};

// The action graph's gesture-to-trick tables; they come with the skater-control work.
class GestureTrickMapping {};

}  // namespace Vyk::Skater
