#include "code/fe/hud2/ObjectiveHUD.h"

#include "activity/Activity.h"
#include "activitymanager/ActivityManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/fe/hud2/CentralHUD.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/online/ChallengeOnlineManager.h"
#include "vykchallenge/ChallengeTemplate.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykobjectives/ChallengeObjective.h"
#include "vykobjectives/ObjectivesManager.h"

namespace Vyk::HUD {

namespace {

Challenge::VykChallengeSystem* ObjectiveChallenges() { return Simulation::GetChallengeSystem(); }

}  // namespace

ObjectiveHUD::ObjectiveHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_ObjectiveHUD, false) {}

void ObjectiveHUD::BindData(IHUDData* data) { mData = static_cast<ObjectiveHUDData*>(data); }

ChallengeRuntime::cActivity* ObjectiveHUD::FindChallenge(uint64_t key) {
    Challenge::VykChallengeSystem* challenges = ObjectiveChallenges();
    return key && challenges && challenges->ActivityManager ? challenges->ActivityManager->GetChallenge(key) : nullptr;
}

int32_t ObjectiveHUD::ChallengeTypeOf(const ChallengeRuntime::cActivity& challenge) {
    // The challenge's own type field, else (as the disc's challenges keep it) its global data's.
    const Attrib::Gen::challenges* data = challenge.GetChallengeData();
    be<int32_t> type{};
    if (data && data->ChallengeType(type)) return type;
    return challenge.GetChallengeType();
}

eObjectiveState ObjectiveHUD::MapObjectiveState(int32_t status) {
    switch (status) {
        case Challenge::eObjectiveStatus_Disabled:
        case Challenge::eObjectiveStatus_Enabled: return eOS_Incomplete;
        case Challenge::eObjectiveStatus_Active: return eOS_Active;
        case Challenge::eObjectiveStatus_Owned: return eOS_Owned;
        case Challenge::eObjectiveStatus_Complete: return eOS_Complete;
        default: return eOS_Failed;
    }
}

void ObjectiveHUD::Show(bool show) {
    if (show) Refresh();
    if (show == mVisible || (show && mKey == 0)) return;
    if (show) DisplayObjectiveHUD();
    else SetScreenState(kScreenHide);
    if (mData) mVisible = show;
}

void ObjectiveHUD::DisplayObjectiveHUD() {
    if (!mData) return;
    mKey = mData->mChallengeKey;
    const ChallengeRuntime::cActivity* challenge = FindChallenge(mKey);
    if (!challenge) return;
    const char* const texts[1] = {Challenge::GetChallengeTemplate(ChallengeTypeOf(*challenge)).mTitle};
    CallFunction(FE::eASCall_ObjectiveHUD_DisplayObjectiveHUD, 1, texts);
}

void ObjectiveHUD::SetReadyToDisplayNewObjectives(bool ready) {
    mReadyToDisplayNewObjectives = ready;
    mPlayedNewObjGroupAnim = false;
    SetScreenState(kScreenReady);
}

void ObjectiveHUD::Refresh() {
    if (!mData) return;
    mData->RefreshObjectives();
    mKey = mData->mChallengeKey;
    if (mKey == 0) return;
    const ChallengeRuntime::cActivity* challenge = FindChallenge(mKey);
    const Attrib::Gen::challenges* data = challenge ? challenge->GetChallengeData() : nullptr;
    const char* title = data ? data->Title().get() : nullptr;
    CopyHUDText(mTitle, kTitleSize, title);
    mScoreEnabled = mData->mEnableScore;
    mScore = mData->mScore;
    const int32_t n = int32_t(mData->mNumObjectives);
    mNumObjectives = n < 0 ? 0 : n > kMaxObjectives ? kMaxObjectives : n;
    mRequiredScore = mData->mScoreRequired;
    for (int32_t i = 0; i < kMaxObjectives; ++i) {
        const Challenge::cChallengeObjective* objective = i < mNumObjectives ? mData->mObjectives[i] : nullptr;
        if (!objective) {
            // An entry not in use shows nothing of an earlier objective.
            mType[i] = 0;
            mValue[i][0] = 0;
            mObjectiveTitle[i][0] = 0;
            mState[i] = eOS_Failed;
            continue;
        }
        mType[i] = objective->mObjectiveResultStyle;
        CopyHUDText(mValue[i], kValueSize, objective->mResult);
        const eObjectiveState state = MapObjectiveState(objective->mState);
        if (state != mState[i] || objective->mDirty) {
            mState[i] = state;
            SetScreenState(kScreenObjectiveChanged + i);
        }
        CopyHUDText(mObjectiveTitle[i], kTitleSize, objective->mTitleLocalized);
    }
    SetScreenState(kScreenRefreshed);
}

void ObjectiveHUD::RefreshScoringDisplay() {
    if (!mData) return;
    mScore = mData->mScore;
    mRequiredScore = mData->mScoreRequired;
    SetScreenState(kScreenScoring);
}

void ObjectiveHUD::Update(unsigned long) {
    if (!CanShow()) {
        Show(false);
        return;
    }
    if (!mVisible) Show(true);
    if (!mVisible || !mData) return;
    ChallengeRuntime::cActivity* challenge = FindChallenge(mData->mChallengeKey);
    if (!challenge) return;
    Challenge::VykChallengeSystem* challenges = ObjectiveChallenges();
    if (challenges && challenges->ObjectivesManager) {
        const int32_t player = Challenge::ChallengeOnlineManager::GetLocalPlayerIndex();
        const int32_t points = int32_t(challenges->ObjectivesManager->GetAccumulatedPoints(*challenge, player));
        if (points != mData->mScore) mData->SetScore(points);
    }
    const Attrib::Gen::challenges* data = challenge->GetChallengeData();
    const int32_t required = data ? int32_t(uint32_t(data->RequiredScore())) : 0;
    if (required != mData->mScoreRequired) {
        mData->mScoreRequired = required;
        mData->mScoringDataDirty = true;
    }
    if (mData->mNewObjectiveGroup && !mPlayedNewObjGroupAnim) {
        SetScreenState(kScreenNewGroup);
        mData->mNewObjectiveGroup = false;
        mReadyToDisplayNewObjectives = false;
        mPlayedNewObjGroupAnim = true;
    } else if (mReadyToDisplayNewObjectives && mData->IsDirty()) {
        Refresh();
        mData->ResetDirty();
    }
    if (mData->mScoringDataDirty) {
        RefreshScoringDisplay();
        mData->mScoringDataDirty = false;
    }
}

}  // namespace Vyk::HUD
