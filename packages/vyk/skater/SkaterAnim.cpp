#include "skater/SkaterAnim.h"

#include <algorithm>
#include <cstring>

#include "AnimCodecs/CodecSupport.h"
#include "Zadivo/PlaybackData.h"
#include "Zadivo/TreeNodes.h"
#include "code/entity/Actor.h"
#include "physdata/AnimOutPhysIn.h"
#include "skater/SkaterNames.h"

namespace Vyk::Skater {

namespace {

constexpr Util::FastString<36> kBindPoseName{"rig_Tpose"};
constexpr Util::FastString<36> kBoardBackwardsName{"board_backwards"};
constexpr Util::FastString<36> kBoardBackwardsIkName{"board_backwards_ik"};

// a plus the pose b, moving with a. Null when either node does not fit; the pool is then as it was.
Zadivo::Animation* AddPose(Zadivo::AnimPool& pool, Zadivo::Animation* a, Zadivo::DataHeaderSt* pose, bool poseFirst) {
    if (!pool.CanPush<Zadivo::Pose>()) return nullptr;
    Zadivo::Pose* node = pool.Push<Zadivo::Pose>(pose);
    if (!pool.CanPush<Zadivo::AddSQT>()) {
        pool.Pop();
        return nullptr;
    }
    Zadivo::AddSQT* add = pool.Push<Zadivo::AddSQT>();
    // The motion operand is a either way: operand A unless the pose comes first.
    if (poseFirst) add->Init(node, a, 1);
    else add->Init(a, node, 0);
    return add;
}

}  // namespace

SkaterAnim::SkaterAnim(Actor* actor, Zadivo::eAnimLifeTime life, bool useLowBlendCullThresh)
    : Zadivo::ChannelAnimatable(actor, life), ISkaterAnim(actor), mActor(actor), mPlayerIndex(actor ? actor->GetPlayerID() : 0),
      mUseLowBlendCullThresh(useLowBlendCullThresh) {
    mHandsFaceTree.Resize(kHandsFaceTreeBytes, kHandsFaceTreeNodes, ANIM_CODEC::AnimCategoryAllocator(), AllocFlags(),
                          "BlendPoseTree");
    if (mActor) mActor->AddInterface(kInterfaceName, static_cast<ISkaterAnim*>(this));
}

SkaterAnim::~SkaterAnim() {
    if (mActor) mActor->AddInterface(kInterfaceName, nullptr);
    mHandsFaceTree.Release();
    mLeftHandLocalPoseBuffer.Clear();
    mRightHandLocalPoseBuffer.Clear();
    mFaceLocalPoseBuffer.Clear();
    mBindPoseMatrices.Clear();
}

bool SkaterAnim::Initialize(Zadivo::PlaybackData* playback, NaturalStance stance, eGestureSet gestures,
                            const char* name) {
    mBindPose = playback ? playback->GetPose(kBindPoseName) : nullptr;
    mBoardBackwards = playback ? playback->GetPose(kBoardBackwardsName) : nullptr;
    mBoardBackwardsIk = playback ? playback->GetPose(kBoardBackwardsIkName) : nullptr;
    bool pools = Init(playback, mBindPose, kTreeBytes, kMaxTrees, kMaxTransitionBlends, kMaxClipsInBlendTree);
    pools = InitChannelAnimatable(kChannelTreeBytes, kChannels) && pools;
    mInitialized = playback != nullptr && pools;
    // The physics builds its ragdoll over the bind pose; the data keeps it as a pose to evaluate.
    mBindPoseMatrices.Clear();
    if (mInitialized && mBindPose && playback->mACS) GetBindpose(mBindPoseMatrices);
    mNaturalStance = stance;
    mGestureSet = gestures;
    if (name) SetProSkater(Util::FastString<30>(name));
    ResetToRelativeStance(NATURAL);
    return mInitialized;
}

void SkaterAnim::ResetSkaterAnim() {
    mIsAnimBoardBackwards = mIsMirrored = mIsRidingFakie = mIsWeightOnNose = 0;
    mRelativeStance = NATURAL;
    ResetChannelAnimatable();
}

Zadivo::Animation* SkaterAnim::GetAnimTree(Zadivo::AnimPool& pool, const Util::FastString<36>& name) {
    return AddBindPose(pool, Zadivo::ChannelAnimatable::GetAnimTree(pool, name));
}

Zadivo::Animation* SkaterAnim::AddBindPose(Zadivo::AnimPool& pool, Zadivo::Animation* node) {
    if (!node) return nullptr;
    const uint32_t mark = pool.GetNbElements();
    // Nodes pushed here go again when a later one does not fit, so a refusal leaves the pool as
    // the caller's tree left it.
    auto refuse = [&]() -> Zadivo::Animation* {
        while (pool.GetNbElements() > mark) pool.Pop();
        return nullptr;
    };
    // A pose the data lacks is left out rather than evaluated over nothing.
    Zadivo::Animation* t = mBindPose ? AddPose(pool, node, mBindPose, false) : node;
    if (!t) return refuse();
    if (mIsAnimBoardBackwards) {
        if (mBoardBackwards && !(t = AddPose(pool, t, mBoardBackwards, true))) return refuse();
        if (mBoardBackwardsIk && !(t = AddPose(pool, t, mBoardBackwardsIk, false))) return refuse();
    }
    if (!mIsMirrored) return t;
    if (!pool.CanPush<Zadivo::Mirror>()) return refuse();
    return pool.Push<Zadivo::Mirror>(GetHierarchy(), t, AnimCmdSys::UseTrajectoryWithoutAdjtoChildren);
}

void SkaterAnim::ResetFootForwardStance(FootForward foot) {
    const bool left = foot == FOOTFORWARD_LEFT;
    // Right foot forward is a goofy skater's natural footing, left a regular one's.
    mRelativeStance = (mNaturalStance == (left ? REGULAR : GOOFY)) ? NATURAL : SWITCH;
    mIsAnimBoardBackwards = left;
    mIsMirrored = left;
}

void SkaterAnim::ResetToRelativeStance(RelativeStance stance) {
    const bool right = (mNaturalStance == GOOFY) == (stance == NATURAL);
    ResetFootForwardStance(right ? FOOTFORWARD_RIGHT : FOOTFORWARD_LEFT);
}

FootForward SkaterAnim::GetFootForward() const {
    const bool left = (mNaturalStance == REGULAR) == (mRelativeStance == NATURAL);
    return left ? FOOTFORWARD_LEFT : FOOTFORWARD_RIGHT;
}

void SkaterAnim::SetSpawnFootForwardStance(FootForward foot) {
    const bool natural = (foot == FOOTFORWARD_RIGHT) == (mNaturalStance == GOOFY);
    mSpawnInRelativeStance = natural ? NATURAL : SWITCH;
}

void SkaterAnim::ResetToSpawnStance() {
    ResetToRelativeStance(mSpawnInRelativeStance);
    mSpawnInRelativeStance = NATURAL;
}

void SkaterAnim::ToggleSkaterStates() {
    Zadivo::Attribute unused;
    if (GetTreeAttr(animboardbackwardName, unused)) mIsAnimBoardBackwards = !mIsAnimBoardBackwards;
    if (GetTreeAttr(mirroredName, unused)) mIsMirrored = !mIsMirrored;
    if (GetTreeAttr(switchName, unused)) mRelativeStance = mRelativeStance == NATURAL ? SWITCH : NATURAL;
}

int32_t SkaterAnim::GetPhysBoneCount() const {
    const int32_t bones = GetNbBones();
    return bones > 0 ? std::min(bones, Physics::AnimOutPhysIn::kMaxBones) : kDefaultBoneCount;
}

void SkaterAnim::GetPhysUpdateData(Physics::AnimOutPhysIn& record, float seconds) {
    // The record was sized for some rig; a larger one (reloaded data) is cut to what it holds.
    const Zadivo::PoseBufferExt<AnimCmdSys::Matrix>& pose = GetPoseBuffer();
    const Zadivo::PoseBufferExt<AnimCmdSys::Matrix>& local = GetLocalPoseBuffer();
    const int32_t bones = std::max(0, std::min(record.mSize, GetNbBones()));
    static_assert(sizeof(AnimCmdSys::Matrix) == sizeof(*record.poseBuffer));
    if (bones > 0 && pose.Get()) std::memcpy(record.poseBuffer, pose.Get(), sizeof(AnimCmdSys::Matrix) * size_t(bones));
    if (bones > 0 && local.Get())
        std::memcpy(record.localPoseBuffer, local.Get(), sizeof(AnimCmdSys::Matrix) * size_t(bones));
    record.mTimeDelta = seconds;
    record.mBoardIsFlipped = mIsAnimBoardBackwards != mIsMirrored;
    record.mIsRidingSwitch = GetIsSwitch();
    record.mIsRidingFakie = GetIsRidingFakie();
    // Riding fakie, the nose is behind: weight on the nose is weight backwards.
    record.mIsWeightForwards = mIsRidingFakie ? !mIsWeightOnNose : bool(mIsWeightOnNose);
    record.mIsRegularStance = mNaturalStance == REGULAR;
}

void SkaterAnim::SetOpacity(float opacity, bool mainCameraOnly) {
    mOpacity = opacity;
    mOpacityMainCameraOnly = mainCameraOnly;
}

}  // namespace Vyk::Skater
