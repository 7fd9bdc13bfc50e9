#include "vykhuddata/HUDData.h"

#include "vykobjectives/ChallengeObjective.h"
#include "vykobjectives/ChallengeObjectiveGroup.h"

namespace Vyk::HUD {

IHUDData::IHUDData(const char* hudName) : mUniqueID(GetHashValue32(hudName)) {}

void ObjectiveHUDData::Reset() {
    mChallengeKey = 0;
    mNumObjectives = 0;
    mScore = 0;
    mEnableScore = false;
    mObjectiveGroup = nullptr;
    for (Challenge::cChallengeObjective*& o : mObjectives) o = nullptr;
    mScoreRequired = 0;
    mScoresVisible = true;
    mScoringDataDirty = true;
    mNewObjectiveGroup = false;
    mDirty = true;
}

int32_t ObjectiveHUDData::Listed() const {
    return mNumObjectives < 0 ? 0 : mNumObjectives > kMaxObjectives ? kMaxObjectives : mNumObjectives;
}

bool ObjectiveHUDData::IsDirty() const {
    for (int32_t i = 0; i < Listed(); ++i)
        if (mObjectives[i] && mObjectives[i]->mDirty) return true;
    return mDirty;
}

void ObjectiveHUDData::ResetDirty() {
    for (int32_t i = 0; i < Listed(); ++i)
        if (mObjectives[i]) mObjectives[i]->mDirty = false;
    mDirty = false;
}

void ObjectiveHUDData::SetDirty() {
    for (int32_t i = 0; i < Listed(); ++i)
        if (mObjectives[i]) mObjectives[i]->mDirty = true;
}

void ObjectiveHUDData::RefreshObjectives() {
    if (!mObjectiveGroup) return;
    const Challenge::cChallengeObjective* shown[kMaxObjectives] = {};
    const uint32_t n = mObjectiveGroup->GetDisplayedObjectives(kMaxObjectives, shown);
    mNumObjectives = int32_t(n < uint32_t(kMaxObjectives) ? n : uint32_t(kMaxObjectives));
    // The record marks its objectives shown: the group hands them out read-only.
    for (int32_t i = 0; i < kMaxObjectives; ++i) mObjectives[i] = const_cast<Challenge::cChallengeObjective*>(shown[i]);
}

void ObjectiveHUDData::SetScore(int32_t score) {
    if (score == mScore) return;
    mScore = score;
    mScoringDataDirty = true;
}

bool ObjectiveHUDData::Forget(const Challenge::cChallengeObjectiveGroup* group,
                              Challenge::cChallengeObjective* const* objectives, uint32_t count) {
    bool forgot = false;
    if (group && mObjectiveGroup == group) {
        mObjectiveGroup = nullptr;
        forgot = true;
    }
    bool listed = false;
    for (Challenge::cChallengeObjective* shown : mObjectives)
        for (uint32_t i = 0; shown && objectives && i < count; ++i)
            if (shown == objectives[i]) listed = true;
    if (!listed) return forgot;
    for (Challenge::cChallengeObjective*& shown : mObjectives) shown = nullptr;
    mNumObjectives = 0;
    MakeDirty();
    return true;
}

}  // namespace Vyk::HUD
