#include "skater/SkaterAnim.h"

#include "code/entity/Actor.h"
#include "physdata/AnimOutPhysIn.h"
#include "scaffold/CallTrace.h"

namespace Vyk::Skater {

SkaterAnim::SkaterAnim(Actor* actor, int32_t, bool) : mActor(actor) {
    if (mActor) mActor->AddInterface(kInterfaceName, static_cast<ISkaterAnim*>(this));
}

SkaterAnim::~SkaterAnim() {
    if (mActor) mActor->AddInterface(kInterfaceName, nullptr);
}

bool SkaterAnim::Initialize(const Zadivo::PlaybackData* playback, eStance stance, eGestureSet gestures, const char*) {
    CallTrace("SkaterAnim::Initialize");
    mStance = stance;
    mGestureSet = gestures;
    mPlayback = playback;
    mInitialized = playback != nullptr;
    return mInitialized;
}

void SkaterAnim::SetAttributes() { CallTrace("SkaterAnim::SetAttributes"); }
void SkaterAnim::AddTime(float seconds) {
    CallTrace("SkaterAnim::AddTime");
    mTime += seconds;
}
void SkaterAnim::ProcessTreeAttrs() { CallTrace("SkaterAnim::ProcessTreeAttrs"); }
void SkaterAnim::TrimLowWeightAnimations() { CallTrace("SkaterAnim::TrimLowWeightAnimations"); }
void SkaterAnim::ToggleSkaterStates() { CallTrace("SkaterAnim::ToggleSkaterStates"); }
void SkaterAnim::EvalCurrAnim() { CallTrace("SkaterAnim::EvalCurrAnim"); }
void SkaterAnim::UpdateTrajectoryNode() { CallTrace("SkaterAnim::UpdateTrajectoryNode"); }
void SkaterAnim::GetPhysUpdateData(float seconds, Physics::AnimOutPhysIn& record) {
    CallTrace("SkaterAnim::GetPhysUpdateData");
    record.mTimeDelta = seconds;
}

void SkaterAnim::SetOpacity(float opacity, bool mainCameraOnly) {
    mOpacity = opacity;
    mOpacityMainCameraOnly = mainCameraOnly;
}

}  // namespace Vyk::Skater
