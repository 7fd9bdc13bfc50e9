#include "vykchallenge/ChallengeStatus.h"

#include <algorithm>

#include "scaffold/CallTrace.h"
#include "vykchallenge/ChallengeTimerManager.h"

namespace Vyk::Challenge {

namespace {
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void cChallengeStatus::MasterTimer(bool reset, bool paused) {
    if (!mTimers.FindTimer(mMasterTimer)) mMasterTimer = mTimers.AddTimer(eChallengeTimerType_CountUp, 0.0f, nullptr);
    if (reset) mTimers.ResetTimer(mMasterTimer, 0.0f);
    if (paused) {
        mTimers.PauseTimer(mMasterTimer);
    } else {
        mTimers.UnPauseTimer(mMasterTimer);
    }
}

void cChallengeStatus::SetupChallenge(int32_t skaters, bool race) {
    CallTrace("cChallengeStatus::SetupChallenge");
    ++mOperations;
    mNumSkater = std::clamp(skaters, 1, kMaxSkaters);
    mIsRace = race;
    ResetProgress();
}

void cChallengeStatus::PurgeChallenge() {
    CallTrace("cChallengeStatus::PurgeChallenge");
    ++mOperations;
    ResetProgress();
    mNumSkater = 0;
}

void cChallengeStatus::ResetProgress() {
    CallTrace("cChallengeStatus::ResetProgress");
    ++mOperations;
    for (int32_t i = 0; i < kMaxSkaters; ++i) {
        mSkaterInfo[i] = SkaterInfo{};
        mSkaterRanks[i] = i;
    }
    mRankingDF = 0;
    MasterTimer(true, true);
    mCurrentRound = 1;
    mExpiringTimerID = -1;
}

void cChallengeStatus::ChallengeStart() {
    CallTrace("cChallengeStatus::ChallengeStart");
    ++mOperations;
    MasterTimer(true, false);
    for (int32_t i = 0; i < mNumSkater; ++i) mSkaterInfo[i].mRacing = 1;
    mRankingDF = 1;
    CalculateRankings();
}

void cChallengeStatus::ChallengeStop() {
    CallTrace("cChallengeStatus::ChallengeStop");
    ++mOperations;
    MasterTimer(false, true);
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
    // Counts from scripts saturate rather than wrap.
    s->mWayPointsHit = SaturatingAdd(s->mWayPointsHit, 1);
    s->mNextWayPoint = SaturatingAdd(wayPoint, 1);
    s->mLastWayPointTime = GetChallengeTime();
}

void cChallengeStatus::PlayerMissedWayPoints(int32_t player, int32_t count) {
    ++mOperations;
    if (SkaterInfo* s = Skater(player); s && count > 0) s->mWayPointsMissed = SaturatingAdd(s->mWayPointsMissed, count);
}

void cChallengeStatus::CalculateRankings() {
    if (!mRankingDF) return;
    mRankingDF = 0;
    const int32_t n = std::clamp(mNumSkater, 0, kMaxSkaters);
    auto better = [this](int32_t a, int32_t b) {
        const SkaterInfo &x = mSkaterInfo[a], &y = mSkaterInfo[b];
        if (mIsRace) return x.mRaceTime < y.mRaceTime;
        return x.mCurrentScore > y.mCurrentScore;
    };
    std::stable_sort(mSkaterRanks, mSkaterRanks + n, better);
    for (int32_t r = 0; r < n; ++r) mSkaterInfo[mSkaterRanks[r]].mRanking = r + 1;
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
