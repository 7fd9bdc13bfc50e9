#include "physout/PhysOutConditioner_Scoring.h"

#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "physout/PhysOut.h"
#include "vykscore/ScoreModule.h"

namespace Vyk::Physics {

PhysOutConditioner_Scoring::PhysOutConditioner_Scoring(PhysOut* physOut)
    : IPhysOutConditioner(physOut),
      mScoreModule(new (dizov::kMemCategory_Physics, "ScoreModule", 0) Score::ScoreModule(physOut)) {
    Reset();
}

PhysOutConditioner_Scoring::~PhysOutConditioner_Scoring() { dizov::Delete(mScoreModule); }

void PhysOutConditioner_Scoring::Reset() {
    mAudioScore = 0;
    mUpdateTick = 0;
    if (mScoreModule) mScoreModule->Reset();
}

void PhysOutConditioner_Scoring::Update(const PhysOutConditionerExternalInput& input) {
    if (mScoreModule) mScoreModule->Update(input);
    UpdateAudioScore();
}

void PhysOutConditioner_Scoring::UpdateAudioScore() {
    PhysOut_Scoring2& scoring = *mPhysOut->mScoring2;
    const int banked = scoring.mBankedPointChangeThisFrame;
    if (banked > 0) {
        mAudioScore = banked;
        mUpdateTick = kAudioHoldSteps;
    } else if (mUpdateTick > 0) {
        --mUpdateTick;
    } else {
        mAudioScore = 0;
    }
    scoring.mAudioBankedPointChange = mAudioScore;
}

}  // namespace Vyk::Physics
