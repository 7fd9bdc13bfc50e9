#include "vykchallenge/ChallengeStatus.h"

#include <algorithm>
#include <cstdio>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "didarez/WorldRegions.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "vykchallenge/ChallengeTimerManager.h"

namespace Vyk::Challenge {

namespace {
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void SkaterInfo::ResetChallengeProgress() {
    mRaceTime = mPenaltyTime = mEstimatedTimeToFinish = mLastWayPointTime = 0.0f;
    mLapsCompleted = mNextWayPoint = mWayPointsHit = mWayPointsMissed = mCurrentScore = 0;
    mDNF = mDQF = mFinished = mRacing = 0;
}

void cChallengeStatus::MasterTimer(bool reset, bool paused) {
    if (!mTimers.FindTimer(mMasterTimer)) mMasterTimer = mTimers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    if (reset) mTimers.ResetTimer(mMasterTimer, 0.0f);
    if (paused) {
        mTimers.PauseTimer(mMasterTimer);
    } else {
        mTimers.UnPauseTimer(mMasterTimer);
    }
}

void cChallengeStatus::Init() {
    CallTrace("cChallengeStatus::Init");
    mInitialized = 1;
    if (mMasterTimer != -1) mTimers.RemoveTimer(mMasterTimer, nullptr);
    mMasterTimer = mTimers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    mTimers.UnPauseTimer(mMasterTimer);
    mPlayMode = kPlayMode_FreeSkating;
    mRandom.SetSeed(0);  // the scripts' numbers are the same every run
}

void cChallengeStatus::DeInit() {
    CallTrace("cChallengeStatus::DeInit");
    mPlayMode = kPlayMode_Invalid;
    mInitialized = 0;
    if (mMasterTimer != -1) mTimers.RemoveTimer(mMasterTimer, nullptr);
    mMasterTimer = -1;
}

bool cChallengeStatus::AddWayPoint(uint64_t triggerId, eWayPointType type, float distToStart) {
    if (mNumWayPoints >= kMaxWayPoints) {
        OSReport("cChallengeStatus: the course holds %d way points; one more is refused\n", kMaxWayPoints);
        return false;
    }
    WayPoint& w = mWayPoints[mNumWayPoints++];
    w.mTriggerID = triggerId;
    w.mWayPointType = type;
    w.mState = kWayPointState_Invalid;
    w.mDistToStart = distToStart;
    return true;
}

void cChallengeStatus::ClearWayPoints() {
    for (int32_t i = 0; i < mNumWayPoints; ++i) mWayPoints[i] = WayPoint{};
    mNumWayPoints = 0;
}

void cChallengeStatus::UpdateTriggerVolume(const didarez::tTriggerInstance* trigger, bool added) {
    if (!trigger || mPlayMode != kPlayMode_Challenging) return;
    const uint64_t id = trigger->m_uiGuidLocal;
    for (int32_t i = 0; i < mNumWayPoints; ++i) {
        const WayPoint& w = mWayPoints[i];
        if (w.mTriggerID != id) continue;
        if (w.mState == kWayPointState_FirstTarget) mVisibleGates[0].TriggerInstance = added ? trigger : nullptr;
        if (w.mState == kWayPointState_SecondTarget) mVisibleGates[1].TriggerInstance = added ? trigger : nullptr;
    }
    CountVisibleGates();
}

void cChallengeStatus::CountVisibleGates() {
    mNumVisibleGates = 0;
    for (uint32_t i = 0; i < kMaxVisibleGates; ++i)
        if (mVisibleGates[i].TriggerInstance) mNumVisibleGates = i + 1;
}

void cChallengeStatus::SetupChallenge(int32_t skaters, bool race) {
    CallTrace("cChallengeStatus::SetupChallenge");
    ++mOperations;
    for (SkaterInfo& s : mSkaterInfo) s.InitData();
    mNumSkater = std::clamp(skaters, 1, kMaxSkaters);
    mIsRace = race;
    const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    for (int32_t i = 0; i < mNumSkater; ++i) {
        SkaterInfo& s = mSkaterInfo[i];
        s.mValidSkater = 1;
        s.mPlayerIndex = i;
        std::snprintf(s.mNameBuf, sizeof(s.mNameBuf), "%s", players ? players->GetPlayerName(i) : "");
    }
    ResetProgress();
}

void cChallengeStatus::PurgeChallenge() {
    CallTrace("cChallengeStatus::PurgeChallenge");
    ++mOperations;
    ResetProgress();
    ClearWayPoints();
    for (SkaterInfo& s : mSkaterInfo) s.InitData();
    mNumSkater = 0;
}

void cChallengeStatus::ResetProgress() {
    CallTrace("cChallengeStatus::ResetProgress");
    ++mOperations;
    for (int32_t i = 0; i < kMaxSkaters; ++i) {
        mSkaterInfo[i].ResetChallengeProgress();
        mSkaterInfo[i].mRanking = i;
        mSkaterRanks[i] = i;
    }
    mRankingDF = 0;
    MasterTimer(true, true);
    for (int32_t i = 0; i < mNumWayPoints; ++i) mWayPoints[i].mState = kWayPointState_Invalid;
    for (tRaceGateInfo& gate : mVisibleGates) gate = tRaceGateInfo{};
    mNumVisibleGates = 0;
    mCurrentRound = 1;
    mExpiringTimerID = -1;
}

void cChallengeStatus::ChallengeStart() {
    CallTrace("cChallengeStatus::ChallengeStart");
    ++mOperations;
    MasterTimer(true, false);
    mPlayMode = kPlayMode_Challenging;
    for (int32_t i = 0; i < mNumSkater; ++i) mSkaterInfo[i].mRacing = 1;
    mRankingDF = 1;
    CalculateRankings();
}

void cChallengeStatus::ChallengeStop() {
    CallTrace("cChallengeStatus::ChallengeStop");
    ++mOperations;
    MasterTimer(false, true);
    if (mPlayMode == kPlayMode_Challenging) mPlayMode = kPlayMode_FreeSkating;
    for (SkaterInfo& s : mSkaterInfo) s.mRacing = 0;
}

void cChallengeStatus::SetSkaterScore(int32_t player, int32_t score) {
    ++mOperations;
    if (SkaterInfo* s = Skater(player)) s->mCurrentScore = score;
}

void cChallengeStatus::PlayerHitWayPoint(int32_t player, int32_t wayPoint) {
    ++mOperations;
    SkaterInfo* s = Skater(player);
    if (!s) return;
    if (wayPoint < 0 || wayPoint >= kMaxWayPoints) {
        if (!mReportedWayPoint) OSReport("cChallengeStatus: way point %d is outside the course; refused\n", wayPoint);
        mReportedWayPoint = true;
        return;
    }
    // Counts from scripts saturate rather than wrap.
    s->mWayPointsHit = SaturatingAdd(s->mWayPointsHit, 1);
    s->mNextWayPoint = SaturatingAdd(wayPoint, 1);
    s->mLastWayPointTime = GetChallengeTime();
}

void cChallengeStatus::PlayerMissedWayPoints(int32_t player, int32_t count) {
    ++mOperations;
    if (SkaterInfo* s = Skater(player); s && count > 0) s->mWayPointsMissed = SaturatingAdd(s->mWayPointsMissed, count);
}

bool cChallengeStatus::SortByRaceTime(int32_t a, int32_t b) const {
    if (a == b) return false;
    const SkaterInfo &x = mSkaterInfo[a], &y = mSkaterInfo[b];
    if (!x.mValidSkater) return false;
    if (!y.mValidSkater) return true;
    if (x.IsOut()) return y.IsOut() && x.mRaceTime + x.mPenaltyTime > y.mRaceTime + y.mPenaltyTime;
    if (y.IsOut()) return true;
    const float now = GetChallengeTime();
    auto projected = [now](const SkaterInfo& s) {
        return s.mFinished ? s.mRaceTime + s.mPenaltyTime : now + s.mEstimatedTimeToFinish;
    };
    return projected(x) < projected(y);
}

bool cChallengeStatus::SortByScore(int32_t a, int32_t b) const {
    if (a == b) return false;
    const SkaterInfo &x = mSkaterInfo[a], &y = mSkaterInfo[b];
    if (!x.mValidSkater) return false;
    if (!y.mValidSkater) return true;
    if (y.mDisconnected) return true;
    if (x.mDisconnected) return false;
    return x.mCurrentScore > y.mCurrentScore;
}

// An entry moves only past entries it strictly precedes, so ties keep their order.
void cChallengeStatus::CalculateRankings() {
    const int32_t n = std::clamp(mNumSkater, 0, kMaxSkaters);
    if (n == 0 || !mRankingDF) return;
    for (int32_t i = 1; i < n; ++i) {
        const int32_t entry = mSkaterRanks[i];
        int32_t j = i;
        for (; j > 0; --j) {
            const bool before = mIsRace ? SortByRaceTime(entry, mSkaterRanks[j - 1]) : SortByScore(entry, mSkaterRanks[j - 1]);
            if (!before) break;
            mSkaterRanks[j] = mSkaterRanks[j - 1];
        }
        mSkaterRanks[j] = entry;
    }
    for (int32_t r = 0; r < n; ++r) mSkaterInfo[mSkaterRanks[r]].mRanking = r;
    mRankingDF = 0;
}

bool cChallengeStatus::GetAllHumanFinished() const {
    for (int32_t i = 0; i < std::clamp(mNumSkater, 0, kMaxSkaters); ++i) {
        const SkaterInfo& s = mSkaterInfo[i];
        if (!s.mFinished && !s.mDNF && !s.mDQF) return false;
    }
    return true;
}

float cChallengeStatus::GetChallengeTime() const {
    const float t = mTimers.GetTime(mMasterTimer);
    return t < 0.0f ? 0.0f : t;
}

}  // namespace Vyk::Challenge
