#include "skater/SkaterAnim.h"

#include "code/entity/Actor.h"
#include "physdata/AnimOutPhysIn.h"
#include "scaffold/CallTrace.h"
#include "skater/SkaterNames.h"

namespace Vyk::Skater {

SkaterAnim::SkaterAnim(Actor* actor, int32_t, bool useLowBlendCullThresh)
    : mActor(actor), mPlayerIndex(actor ? actor->GetPlayerID() : 0), mUseLowBlendCullThresh(useLowBlendCullThresh) {
    if (mActor) mActor->AddInterface(kInterfaceName, static_cast<ISkaterAnim*>(this));
}

SkaterAnim::~SkaterAnim() {
    if (mActor) mActor->AddInterface(kInterfaceName, nullptr);
}

bool SkaterAnim::Initialize(const Zadivo::PlaybackData* playback, NaturalStance stance, eGestureSet gestures,
                            const char* name) {
    CallTrace("SkaterAnim::Initialize");
    mPlayback = playback;
    mInitialized = playback != nullptr;
    mNaturalStance = stance;
    mGestureSet = gestures;
    if (name) SetProSkater(Util::FastString<30>(name));
    ResetToRelativeStance(NATURAL);
    return mInitialized;
}

void SkaterAnim::ResetSkaterAnim() {
    mIsAnimBoardBackwards = mIsMirrored = mIsRidingFakie = mIsWeightOnNose = 0;
    mRelativeStance = NATURAL;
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

void SkaterAnim::SetAttributes() { CallTrace("SkaterAnim::SetAttributes"); }
void SkaterAnim::AddTime(float seconds) {
    CallTrace("SkaterAnim::AddTime");
    mTime += seconds;
}
void SkaterAnim::ProcessTreeAttrs() { CallTrace("SkaterAnim::ProcessTreeAttrs"); }
void SkaterAnim::TrimLowWeightAnimations() { CallTrace("SkaterAnim::TrimLowWeightAnimations"); }

void SkaterAnim::ToggleSkaterStates() {
    CallTrace("SkaterAnim::ToggleSkaterStates");
    if (mTreeAttributes.Find(animboardbackwardName)) mIsAnimBoardBackwards = !mIsAnimBoardBackwards;
    if (mTreeAttributes.Find(mirroredName)) mIsMirrored = !mIsMirrored;
    if (mTreeAttributes.Find(switchName)) mRelativeStance = mRelativeStance == NATURAL ? SWITCH : NATURAL;
}

void SkaterAnim::EvalCurrAnim() { CallTrace("SkaterAnim::EvalCurrAnim"); }
void SkaterAnim::UpdateTrajectoryNode() { CallTrace("SkaterAnim::UpdateTrajectoryNode"); }

void SkaterAnim::GetPhysUpdateData(float seconds, Physics::AnimOutPhysIn& record) {
    CallTrace("SkaterAnim::GetPhysUpdateData");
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
