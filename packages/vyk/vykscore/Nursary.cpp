#include "vykscore/Nursary.h"

#include "vykscore/GlobalMetrics.h"
#include "vykscore/ScoreHolder.h"
#include "vykscore/ScoringMeter.h"

namespace Vyk::Score {

Nursary::Nursary(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics, ScoreHolder* scoreHolder)
    : mPhysOut(physOut),
      mGlobalMetrics(globalMetrics),
      mScoreHolder(scoreHolder),
      mScoring2_states(kScoringTuningCollectionKey, 0),
      mScoring2_general(kScoringTuningCollectionKey, 0) {
    mAnimAnalysis.Reset();
}

void Nursary::Reset() { mAnimAnalysis.Reset(); }

void Nursary::Enter() { mAnimAnalysis.Reset(); }

void Nursary::Exit(bool) {}

void Nursary::FillPhysOut() {}

void Nursary::ProcessAnimData() {
    mAnimAnalysis.Reset();
    if (mPhysOut && mPhysOut->mTrick) mAnimAnalysis.mAnimTrickData = mPhysOut->mTrick->mCurrentAnimData;
    Physics::AnimOutTrickData::AnimTrickBits& bits = mAnimAnalysis.mAnimTrickData.mAnimTrickBits;
    EScorableID raw = eScorableID_INVALID;
    if (bits.mIsTrick || bits.mIsGrabbing) raw = AnimNameToScorableID(mAnimAnalysis.mAnimTrickData.mName);
    EScorableID filtered = raw;
    if (IsValidScorableID(raw) && !TrickScoringSettings(GetScorableIDString(raw)).IsValid()) filtered = eScorableID_INVALID;
    // Ground grabs are the ground collector's; the animation may still play them in the air.
    if (bits.mIsGrabbing &&
        (raw == eScorableID_gnd_bsgrab || raw == eScorableID_gnd_dblgrab || raw == eScorableID_gnd_fsgrab)) {
        bits.mIsGrabbing = 0;
        filtered = eScorableID_INVALID;
    }
    mAnimAnalysis.mRawScorableID = raw;
    mAnimAnalysis.mFilteredScorableID = filtered;
    if (Out()) Out()->mRawScorableID = raw;
}

void Nursary::StartScorable(const char* name, EScorableID id, float pointScalar, Scorable& scorable, uint32_t tick,
                            float extraMinTime) {
    const float penalty = mScoreHolder ? mScoreHolder->CalcPointPenalty(id) : 1.0f;
    scorable.Init(name, pointScalar * penalty, mPhysOut, tick, extraMinTime);
}

void Nursary::StartScorable(const Util::FastString<36>& name, EScorableID id, float pointScalar, Scorable& scorable,
                            uint32_t tick, float extraMinTime) {
    char text[37];
    name.ToUpperString(text);
    StartScorable(text, id, pointScalar, scorable, tick, extraMinTime);
}

uint32_t Nursary::CurrentTick() const { return mGlobalMetrics ? mGlobalMetrics->mTick : 0; }

void OtherCollector::FillPhysOut() {
    if (Out()) Out()->mIsInState_Other = true;
}

}  // namespace Vyk::Score
