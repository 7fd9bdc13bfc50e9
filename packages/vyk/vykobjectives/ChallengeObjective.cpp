#include "vykobjectives/ChallengeObjective.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AttribSys/runtime/Key.h"
#include "Localizer/LocalizerManager.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "code/entity/Actor.h"
#include "code/fe/LanguageManager.h"
#include "didarez/WorldRegions.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "luaState/LuaStateManager.h"
#include "physout/PhysOut.h"
#include "trigger/TriggerVolumeGroup.h"
#include "trigger/TriggerVolumeManager.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykscore/ScoringQueries.h"
#include "ztmath/Scalar.h"

namespace Vyk::Challenge {

namespace {

using Keys = Attrib::Gen::challenge_objective::Keys;

const char* Text(const ptr32<const char>& p) {
    const char* s = p.get();
    return s ? s : "";
}

void CopyText(char* out, const char* text) { std::snprintf(out, cChallengeObjective::kTextSize, "%s", text); }

// "d:N..." with N at most the high score shows the score to beat next: the whole part of the
// high score plus one. A NaN or huge score saturates rather than wrapping.
void RewriteHighscoreArgs(char* args, float highscore) {
    if (std::strncmp(args, "d:", 2) != 0) return;
    char* end = nullptr;
    const long n = std::strtol(args + 2, &end, 10);
    if (end == args + 2 || !(highscore >= float(n))) return;
    char out[cChallengeObjective::kTextSize];
    const int written = std::snprintf(out, sizeof out, "d:%d", int(zt::math::fpu::detail::TruncToInt32(highscore + 1.0f)));
    const size_t room = sizeof out - 1 - size_t(written);
    const size_t tail = std::min(std::strlen(end), room);
    std::memcpy(out + written, end, tail);
    out[size_t(written) + tail] = 0;
    std::memcpy(args, out, size_t(written) + tail + 1);
}

}  // namespace

cChallengeObjective::cChallengeObjective(const Attrib::Gen::challenge_objective& info, ILuaStateHolder& holder,
                                         cChallengeEventBroadcaster& broadcaster, cTriggerVolumeManager& triggers,
                                         uint64_t challengeKey)
    : CompletionHandler(holder, info.ObjectiveDefinition().Script, info.GetCollection(), "Obj", 0),
      CompletionHandlerOwnedIt(holder, info.ObjectiveDefinitionOwned().Script, info.GetCollection(),
                               "ObjOwned", 0),
      PointsValidHandler(holder, info.PointsValid(), info.GetCollection(), "Points", 0),
      ObjectiveInfo(info),
      ChallengeKey(challengeKey),
      StateHolder(holder),
      EventBroadcaster(broadcaster),
      TriggerVolumeManager(triggers) {
    mTrackingType = ObjectiveInfo.TrackingType();
    mActivationMode = ObjectiveInfo.ActivationMode();
    mTriggers = ObjectiveInfo.ObjectiveTriggers();
    mBoundaryID = ObjectiveInfo.ScoringBoundary().VolumeID;
    ResetObjectiveData(true);
    if (mTrackingType >= 1 && mTrackingType <= 7) {
        mObjectiveResultStyle = 0;
        BuildAndSetResultString();
    }
    const uint32_t failures = ObjectiveInfo.Num_FailureObjectives();
    for (uint32_t i = 0; i < failures; ++i) {
        const auto* definition =
            static_cast<const tObjectiveDefinition*>(ObjectiveInfo.GetAttributePointer(Keys::FailureObjectives, i));
        if (!definition) break;
        auto* handler = new (dizov::kMemCategory_Challenge, "FailureObjective", 0)
            cChallengeObjectiveScriptHandler(holder, definition->Script, info.GetCollection(), "Failure", int32_t(i));
        if (!handler) break;
        if (!FailureObjectiveHandlers.PushBack(handler)) {
            dizov::Delete(handler);
            break;
        }
    }
}

cChallengeObjective::~cChallengeObjective() {
    for (cChallengeObjectiveScriptHandler* handler : FailureObjectiveHandlers) dizov::Delete(handler);
    FailureObjectiveHandlers.Release();
}

void cChallengeObjective::SetObjectiveStatus(eObjectiveStatus state) {
    mState = state;
    mDirty = true;
}

bool cChallengeObjective::IsActive() const {
    if (mState == eObjectiveStatus_Active) return true;
    if (mState == eObjectiveStatus_Owned && mChallengeResult != kChallengeOwned) return true;
    if (mObjectiveFlow == eObjectiveFlow_AllTogether && mState != eObjectiveStatus_Disabled &&
        mState != eObjectiveStatus_Enabled)
        return mChallengeResult == kChallengeIncomplete || mChallengeResult == kChallengeFailed;
    return false;
}

// Objectives without a scoring boundary (id 0) leave every volume alone.
void cChallengeObjective::ResetBoundaryCollision() {
    if (mBoundaryID != 0) TriggerVolumeManager.ResetTriggerVolumeCollisionState(mBoundaryID);
}

bool cChallengeObjective::ActivateObjective() {
    switch (mState) {
    case eObjectiveStatus_Disabled:
        if (mActivationMode != 0) {
            SetObjectiveStatus(eObjectiveStatus_Enabled);
            InScoringBoundary = false;
            ResetBoundaryCollision();
        } else {
            SetObjectiveStatus(eObjectiveStatus_Active);
        }
        return true;
    case eObjectiveStatus_Complete:
    case eObjectiveStatus_Failed:
        return false;
    default:
        return true;
    }
}

void cChallengeObjective::DeactivateObjective() {
    if (mState == eObjectiveStatus_Enabled || mState == eObjectiveStatus_Active || mState == eObjectiveStatus_Owned) {
        SetObjectiveStatus(eObjectiveStatus_Disabled);
        InScoringBoundary = false;
    }
}

void cChallengeObjective::ResetObjectiveStatus() {
    InScoringBoundary = false;
    mIsInSequence = false;
    mDisableObjectiveOnSequenceComplete = false;
    ResetBoundaryCollision();
    SetObjectiveStatus(mActivationMode != 0 ? eObjectiveStatus_Enabled : eObjectiveStatus_Active);
}

void cChallengeObjective::ResetObjectiveData(bool full) {
    ResetObjectiveStatus();
    ResetObjectiveTitle();
    ObjectiveTriggers.Clear();
    mObjectiveCounter = 0;
    BuildAndSetResultString();
    mTempObjectiveCounter = 0;
    SequenceTriggers.Clear();
    ManualTriggers.Clear();
    GrindTriggers.Clear();
    CompletedTrickGroupsSequence.Clear();
    CompletedGrinds.Clear();
    CompletedGrindsInSequence.Clear();
    CompletedTrickGroups.Clear();
    CompletedTrickPatterns.Clear();
    mLastSequencePoints = 0;
    mAirData.mLastAirTime = mAirData.mLastAirHeight = mAirData.mDegreesOfSpin = 0;
    mGrindData.mGrindLength = mGrindData.mMaxGrindLengthInSequence = mGrindData.mTotalGrindLengthInSequence = 0;
    mManualData.mManualLength = mManualData.mMaxManualLengthInSequence = mManualData.mTotalManualLengthInSequence = 0;
    mHOMData = HOMObjectiveData{};
    mPreviousGrindLength = mPreviousManualLength = mPreviousAirTime = mPreviousSpin = 0;
    if (!full) return;
    mTotalPoints = 0;
    for (uint32_t r = 0; r < kRounds; ++r) mRoundScore[r] = mRoundRank[r] = 0;
    mOverallRank = 0;
    mAirData.mTotalAirTime = mAirData.mTotalAirHeight = 0;
    mGrindData.mTotalGrindLength = 0;
    mManualData.mTotalManualLength = 0;
}

void cChallengeObjective::ResetObjectiveTitle() {
    const tObjectiveDefinition& owned = ObjectiveInfo.ObjectiveDefinitionOwned();
    if (*Text(owned.Title) && mState != eObjectiveStatus_Owned && mState != eObjectiveStatus_Complete) {
        CopyText(mTitle, Text(owned.Title));
        CopyText(mTitleArgs, Text(owned.TitleArgs));
    } else {
        const tObjectiveDefinition& main = ObjectiveInfo.ObjectiveDefinition();
        CopyText(mTitle, Text(main.Title));
        CopyText(mTitleArgs, Text(main.TitleArgs));
        if (mTrackingType == 6) RewriteHighscoreArgs(mTitleArgs, mObjectiveHighscore);
    }
    mDirty = true;
    LocalizeObjectiveTitle();
}

void cChallengeObjective::LocalizeObjectiveTitle() {
    using Qe::Localizer::LocalizerManager;
    // A label no pack holds comes back as written.
    char packed[256];
    FE::LanguageManager::FormatStringWithArguments(packed, sizeof packed, mTitle, mTitleArgs);
    uint16_t wide[kTextSize + 1] = {};  // without language packs nothing is unpacked: an empty title
    LocalizerManager::PackedToUCS2(wide, kTextSize + 1, packed);
    FE::LanguageManager::UCS2ToUTF8(wide, kTextSize, mTitleLocalized, sizeof mTitleLocalized);
}

void cChallengeObjective::BuildAndSetResultString() {
    using Qe::Localizer::LocalizerManager;
    char text[36];
    switch (mTrackingType) {
    case 1:
    case 5:
        FE::LanguageManager::FormatDistance(text, sizeof text, mObjectiveCounter, 0, false, true);
        break;
    case 2:
    case 4: {
        const bool time = mTrackingType == 2;
        const uint32_t hash = LocalizerManager::StringHash(time ? "CMN_METRIC_TIME_FLOAT" : "CMN_METRIC_DEGREES");
        const long degrees = long(zt::math::fpu::detail::TruncToInt32(mObjectiveCounter));
        // Without a language pack the bare value is shown.
        if (LocalizerManager::DoesStringExist(hash)) {
            if (time) LocalizerManager::FormatString(text, sizeof text, hash, {double(mObjectiveCounter)});
            else LocalizerManager::FormatString(text, sizeof text, hash, {degrees});
        } else if (time) {
            LocalizerManager::FormatNumber(text, sizeof text, mObjectiveCounter, false, 2);
        } else {
            LocalizerManager::FormatNumber(text, sizeof text, degrees, false);
        }
        break;
    }
    default:
        LocalizerManager::FormatNumber(text, sizeof text, mObjectiveCounter, false, 0);
        break;
    }
    CopyText(mResult, text);
    mDirty = true;
}

void cChallengeObjective::SetObjectiveCounter(float value) {
    mObjectiveCounter = value;
    BuildAndSetResultString();
}

// ---- Tests

bool cChallengeObjective::RunScript(cChallengeObjectiveScriptHandler& handler, tClosure& closure) {
    closure.Objective = this;
    StateHolder.SetClosureData(&closure);
    const bool result = handler.ExecuteScript();
    StateHolder.SetClosureData(nullptr);
    return result;
}

int32_t cChallengeObjective::EvaluateCompletionObjective(tClosure& closure) {
    if (mState == eObjectiveStatus_Complete && mTrackingType != 6) return kObjectiveTestComplete;
    if (RunScript(CompletionHandler, closure)) {
        SetObjectiveStatus(eObjectiveStatus_Complete);
        return kObjectiveTestComplete;
    }
    if (mState == eObjectiveStatus_Owned) return kObjectiveTestOwned;
    return RunScript(CompletionHandlerOwnedIt, closure) ? kObjectiveTestOwned : kObjectiveTestNothing;
}

int32_t cChallengeObjective::EvaluateFailureObjectives(tClosure& closure) {
    for (uint32_t i = 0; i < FailureObjectiveHandlers.Size(); ++i)
        if (RunScript(*FailureObjectiveHandlers[i], closure)) return int32_t(i);
    return kObjectiveTestNothing;
}

int32_t cChallengeObjective::DoFullCompletionTest(tClosure& closure) {
    if (ObjectiveInfo.FailureObjectivesFirst()) {
        const int32_t failed = EvaluateFailureObjectives(closure);
        return failed != kObjectiveTestNothing ? failed : EvaluateCompletionObjective(closure);
    }
    const int32_t completed = EvaluateCompletionObjective(closure);
    return completed != kObjectiveTestNothing ? completed : EvaluateFailureObjectives(closure);
}

bool cChallengeObjective::DoPointsValidTest(uint32_t points, bool, tClosure& closure) {
    const bool valid = RunScript(PointsValidHandler, closure);
    if (valid) mTotalPoints += points;
    return valid;
}

void cChallengeObjective::NotifyCodeFlushed() {
    CompletionHandler.NotifyCodeFlushed();
    CompletionHandlerOwnedIt.NotifyCodeFlushed();
    PointsValidHandler.NotifyCodeFlushed();
    for (cChallengeObjectiveScriptHandler* handler : FailureObjectiveHandlers) handler->NotifyCodeFlushed();
}

// ---- Sequences and wipeouts

void cChallengeObjective::CheckIfSequenceBegun(const Actor* actor) {
    const Physics::PhysOut* out = actor ? actor->GetPhysicsOutput() : nullptr;
    if (!out || !out->mScoring2 || !out->mScoring2->mInSequence) return;
    const cMsgSequenceBegin begin(actor->GetPlayerID());
    SequenceBegin(begin);
}

void cChallengeObjective::SequenceBegin(const cMsgSequenceBegin& message) {
    SequenceTriggers.Clear();
    ManualTriggers.Clear();
    GrindTriggers.Clear();
    CompletedTrickGroupsSequence.Clear();
    CompletedTrickPatterns.Clear();
    CompletedGrindsInSequence.Clear();
    mGrindData.mMaxGrindLengthInSequence = mGrindData.mTotalGrindLengthInSequence = 0;
    mManualData.mMaxManualLengthInSequence = mManualData.mTotalManualLengthInSequence = 0;
    mLastSequencePoints = 0;
    if (mActivationMode == 3 && mState == eObjectiveStatus_Enabled) SetObjectiveStatus(eObjectiveStatus_Active);
    mIsInSequence = true;
    if (!IsActive()) return;
    CaptureVolumes(message.fPlayerID);
    if (mObjectiveFlow != eObjectiveFlow_AllTogether) return;
    SetObjectiveCounter(0);
    mTempObjectiveCounter = 0;
    if (IsOutsideBoundary() && mActivationMode == 1) SetObjectiveStatus(eObjectiveStatus_Enabled);
}

void cChallengeObjective::UpdateSequenceCompleteData(const cMsgSequenceComplete& message) {
    if (!IsActive() && !(mState == eObjectiveStatus_Complete && mTrackingType == 6)) return;
    mGrindData.mTotalGrindLength += mGrindData.mTotalGrindLengthInSequence;
    mManualData.mTotalManualLength += mManualData.mTotalManualLengthInSequence;
    mLastSequencePoints = uint32_t(message.fSequenceScore);
}

void cChallengeObjective::SequenceCompletePostUpdate() {
    if (mActivationMode == 3 && IsActive()) ResetObjectiveStatus();
    mIsInSequence = false;
    if (mActivationMode == 1 && mDisableObjectiveOnSequenceComplete) {
        mDisableObjectiveOnSequenceComplete = false;
        if (IsActive()) SetObjectiveStatus(eObjectiveStatus_Enabled);
    }
}

void cChallengeObjective::WipeoutStart(const cMsgWipeout& message) {
    mHOMData = HOMObjectiveData{};
    if (mActivationMode == 2 && mState == eObjectiveStatus_Enabled) {
        SetObjectiveStatus(eObjectiveStatus_Active);
        CaptureVolumes(message.fPlayerID);
    }
}

void cChallengeObjective::WipeoutOverPostUpdate() {
    if (mActivationMode == 2 && IsActive()) ResetObjectiveStatus();
}

// Nothing fills the hall-of-meat record yet: the physics output is fetched for when it does.
void cChallengeObjective::UpdateHOMData(const Actor* actor) {
    if (!IsActive() || !actor) return;
    (void)actor->GetPhysicsOutput();
}

// ---- Volumes

void cChallengeObjective::CaptureVolumes(int32_t player) {
    const cTriggerVolumeGroup* group =
        TriggerVolumeManager.GetStandardTriggerGroupPointer(eTriggerVolumeStandardGroup_Challenge);
    if (!group) return;
    cTriggerVolumeGroup::tTriggerList touched;
    group->GetCollidingTriggers(touched, player);
    ObjectiveTriggers.Clear();
    SequenceTriggers.Clear();
    for (const didarez::tTriggerInstance* instance : touched) {
        if (!instance) continue;
        ObjectiveTriggers.PushBack(instance->m_uiGuid);
        ObjectiveTriggers.PushBack(instance->m_uiGuidLocal);
        SequenceTriggers.PushBack(instance->m_uiGuid);
        SequenceTriggers.PushBack(instance->m_uiGuidLocal);
    }
}

template <typename V> void cChallengeObjective::AddTouchedVolumes(V& list, int32_t player) {
    const cTriggerVolumeGroup* group =
        TriggerVolumeManager.GetStandardTriggerGroupPointer(eTriggerVolumeStandardGroup_Challenge);
    if (!group) return;
    cTriggerVolumeGroup::tTriggerList touched;
    group->GetCollidingTriggers(touched, player);
    for (const didarez::tTriggerInstance* instance : touched) {
        if (!instance) continue;
        list.AddUnique(instance->m_uiGuid);
        list.AddUnique(instance->m_uiGuidLocal);
    }
}

void cChallengeObjective::TriggerEnterMsg(const cMsgTriggerEnterCollision& message) {
    if (!InScoringBoundary && mActivationMode != 0) {
        if (message.fVolumeID != mBoundaryID) return;
        InScoringBoundary = true;
        if (mActivationMode == 1) {
            mDisableObjectiveOnSequenceComplete = false;
            if (mState == eObjectiveStatus_Enabled) SetObjectiveStatus(eObjectiveStatus_Active);
        }
        return;
    }
    if (!IsActive()) return;
    ObjectiveTriggers.AddUnique(message.fVolumeID);
    SequenceTriggers.AddUnique(message.fVolumeID);
}

void cChallengeObjective::TriggerExitMsg(const cMsgTriggerExitCollision& message) {
    if (!InScoringBoundary || message.fVolumeID != mBoundaryID) return;
    InScoringBoundary = false;
    if (mActivationMode != 1 || !IsActive()) return;
    if (mTriggers.FailObjectiveOnBoundaryExit) {
        cMsgLeftObjectiveScoringBoundary left(ChallengeKey, message.fPlayerID);
        EventBroadcaster.Post(left);
        SetObjectiveStatus(eObjectiveStatus_Failed);
    } else if (mIsInSequence) {
        mDisableObjectiveOnSequenceComplete = true;
    } else if (mObjectiveFlow != eObjectiveFlow_AllTogether || mState == eObjectiveStatus_Active) {
        SetObjectiveStatus(eObjectiveStatus_Enabled);
    }
}

// ---- Completed moves

void cChallengeObjective::GrindCompletedMsg(const cMsgGrindCompleted& message) {
    if (message.fWipedout || !IsActive()) return;
    mGrindData.mGrindLength = message.fGrindLength;
    mGrindData.mTotalGrindLengthInSequence += message.fGrindLength;
    if (message.fGrindLength > mGrindData.mMaxGrindLengthInSequence)
        mGrindData.mMaxGrindLengthInSequence = message.fGrindLength;
    CompletedGrinds.AddUnique(message.fPathedSplineID);
    CompletedGrinds.AddUnique(message.fLocalSplineID);
    CompletedGrindsInSequence.AddUnique(message.fPathedSplineID);
    CompletedGrindsInSequence.AddUnique(message.fLocalSplineID);
}

void cChallengeObjective::ManualCompletedMsg(const cMsgManualCompleted& message) {
    if (message.fWipedout || !IsActive()) return;
    mManualData.mManualLength = message.fManualLength;
    mManualData.mTotalManualLengthInSequence += message.fManualLength;
    if (message.fManualLength > mManualData.mMaxManualLengthInSequence)
        mManualData.mMaxManualLengthInSequence = message.fManualLength;
}

void cChallengeObjective::AirCompletedMsg(const cMsgAirCompleted& message, const Actor* actor) {
    if (message.fWipedout || !IsActive() || !actor) return;
    const Physics::PhysOut* out = actor->GetPhysicsOutput();
    mAirData.mLastAirTime = Score::GetCompletedAirTime(out);
    mAirData.mTotalAirTime += mAirData.mLastAirTime;
    mAirData.mLastAirHeight = Score::GetCompletedAirHeight(out);
    mAirData.mTotalAirHeight += mAirData.mLastAirHeight;
    mAirData.mDegreesOfSpin = std::fabs(float(Score::GetCompletedAirDegreesOfSpin(out)));
}

// ---- Results and tricks

void cChallengeObjective::PlayerResultMsg(const cMsgPlayerResult& message) {
    if (message.fRound < 1 || message.fRound > int32_t(kRounds)) return;
    mRoundScore[message.fRound - 1] = message.fScore;
    mRoundRank[message.fRound - 1] = message.fRank;
}

void cChallengeObjective::PlayerOverallResultMsg(const cMsgPlayerOverallResult& message) {
    mOverallRank = message.fOverallRank;
}

void cChallengeObjective::TrickGroupCompleteMsg(const cMsgTrickGroupComplete& message) {
    CompletedTrickGroups.AddUnique(message.fTrickGroupKey);
    CompletedTrickGroupsSequence.PushBack(message.fTrickGroupKey);
}

void cChallengeObjective::TrickPatternCompleteMsg(const cMsgTrickPatternComplete& message) {
    CompletedTrickPatterns.AddUnique(message.fTrickPatternKey);
}

bool cChallengeObjective::DidSpecificTrickGroup(const char* name) const {
    return CompletedTrickGroups.Contains(Attrib::StringHash64(name));
}
bool cChallengeObjective::DidSpecificTrickGroupInSequence(const char* name) const {
    return CompletedTrickGroupsSequence.Contains(Attrib::StringHash64(name));
}
bool cChallengeObjective::DidSpecificTrickPattern(const char* name) const {
    return CompletedTrickPatterns.Contains(Attrib::StringHash64(name));
}
uint32_t cChallengeObjective::GetNumSpecificTrickGroupInSequence(const char* name) const {
    const uint64_t key = Attrib::StringHash64(name);
    uint32_t count = 0;
    for (uint64_t done : CompletedTrickGroupsSequence) count += done == key;
    return count;
}

// ---- Live counters

// A value smaller than the last one means a new grind, manual or air began: the counter goes on
// from where it stood.
void cChallengeObjective::SetLiveCounter(float value, float& previous) {
    if (value < previous) mTempObjectiveCounter = mObjectiveCounter;
    previous = value;
    SetObjectiveCounter(mTempObjectiveCounter + value);
}

void cChallengeObjective::GrindingMsg(const cMsgGrinding& message, const Actor* actor) {
    if (!IsActive() || !actor) return;
    const Physics::PhysOut* out = actor->GetPhysicsOutput();
    if (mTrackingType == 1 && out && out->mScoring2) SetLiveCounter(out->mScoring2->mCurrentGrindLength, mPreviousGrindLength);
    AddTouchedVolumes(GrindTriggers, message.fPlayerID);
}

void cChallengeObjective::DoingManualMsg(const cMsgDoingManual& message, const Actor* actor) {
    if (!IsActive() || !actor) return;
    const Physics::PhysOut* out = actor->GetPhysicsOutput();
    if (mTrackingType == 5 && out && out->mScoring2) SetLiveCounter(out->mScoring2->mManualLength, mPreviousManualLength);
    AddTouchedVolumes(ManualTriggers, message.fPlayerID);
}

void cChallengeObjective::IsMidAirMsg(const cMsgIsMidAir&, const Actor* actor) {
    if (!IsActive() || !actor) return;
    const Physics::PhysOut* out = actor->GetPhysicsOutput();
    if (!out) return;
    if (mTrackingType == 2 && out->mAir) SetLiveCounter(out->mAir->mTimeInKnownAir, mPreviousAirTime);
    if (mTrackingType == 4 && out->mScoring2) {
        const float spin = std::fabs(float(out->mScoring2->mAirPlayerSpin180Count)) * 180.0f;
        if (spin > mPreviousSpin) SetObjectiveCounter(mObjectiveCounter + spin - mPreviousSpin);
        mPreviousSpin = spin;
    }
}

}  // namespace Vyk::Challenge
