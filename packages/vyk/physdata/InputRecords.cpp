#include "physdata/InputRecords.h"

#include "physout/PhysOut.h"

namespace Vyk::Physics {

void AIPhysicsInput::Reset() {
    mDoAIAdjust = false;
    mDoDeckPosition = false;
    mDoDeckOrientation = false;
    mDoDeckVelocity = false;
    mTrajectoryEntersGrind = false;
    mValidTrajectory = false;
    mLocalWorldLoaded = false;
}

void AnimOut::Reset() {
    mAnimGrindName = Util::FastString<30>{};  // the animation's empty name
    mGrindFacingForwards = false;
    mNoInputAtt = false;
    mNewAutoPumpAtt = false;
    mIsKickturning = false;
    mIsAnticipating = false;
}

void AnimOut::FillPhysOut(PhysOut* out) const {
    out->mGrinds->mIsGrindFacingForwards = mGrindFacingForwards;
    out->mGrinds->mAnimGrindName = mAnimGrindName;
    out->mIntents->mIsPlayerProvidingInput = !mNoInputAtt;
    out->mIntents->mIsNewAutoPump = mNewAutoPumpAtt;
    out->mIntents->mIsAnticipating = mIsAnticipating;
}

}  // namespace Vyk::Physics
