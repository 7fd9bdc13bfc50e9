#include "vykchallenge/ChallengeStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "didarez/WorldRegions.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "trigger/TriggerVolumeUtils.h"
#include "vykchallenge/ChallengeTimerManager.h"
#include "vykchallenge/VisualIndicatorManager.h"

namespace Vyk::Challenge {

namespace {
int32_t SaturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void SkaterInfo::ResetChallengeProgress() {
    mRaceTime = mPenaltyTime = mEstimatedTimeToFinish = mLastWayPointTime = 0.0f;
    mLapTime = mLapStartTime = mLastLapTime = mSplitTime = mDistanceToNWP = 0.0f;
    mLapsCompleted = mNextWayPoint = mWayPointsHit = mWayPointsMissed = mCurrentScore = mLastWayPoint = 0;
    mDNF = mDQF = mFinished = mRacing = mCloseToPlayer = 0;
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
    if (mIsRace && mIndicators) {
        for (int32_t kind : {eVykChallengeIndicators_SpotFinish, eVykChallengeIndicators_RaceFinish, eVykChallengeIndicators_SpotNextGates,
                             eVykChallengeIndicators_RaceNextGate, eVykChallengeIndicators_SpotGates, eVykChallengeIndicators_RaceGates})
            mIndicators->ClearByType(kind);
    }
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
    if (player == mLocalPlayerID) TargetNextGates(wayPoint);
    const float t = GetChallengeTime();
    s->mLastWayPoint = wayPoint;
    s->mLastWayPointTime = t;
    if (wayPoint == 0) {  // the start line: a lap begins
        s->mLastLapTime = s->mLapTime;
        s->mLapStartTime = t;
    }
}

namespace {
bool IsFinish(eWayPointType type) { return type == kWayPointType_FinishLine || type == kWayPointType_StartAndFinishLine; }
}  // namespace

// The gate walk: the next gates after the reached one, their states, gate entries and markers.
void cChallengeStatus::TargetNextGates(int32_t reached) {
    const bool spot = IsSpotRace();
    for (tRaceGateInfo& gate : mVisibleGates) gate = tRaceGateInfo{};
    if (mIndicators) {
        const int32_t kinds[3] = {spot ? eVykChallengeIndicators_SpotFinish : eVykChallengeIndicators_RaceFinish,
                                  spot ? eVykChallengeIndicators_SpotNextGates : eVykChallengeIndicators_RaceNextGate,
                                  spot ? eVykChallengeIndicators_SpotGates : eVykChallengeIndicators_RaceGates};
        for (int32_t kind : kinds) mIndicators->ClearByType(kind);
    }
    const int32_t n = std::clamp(mNumWayPoints, 0, kMaxWayPoints);
    if (reached < n) mWayPoints[reached].mState = kWayPointState_Inactive;
    int32_t taken[kMaxVisibleGates];
    int32_t count = 0;
    for (int32_t j = 0; j < n && count < kMaxVisibleGates; ++j) {
        int32_t k = reached + j + 1;
        if (mIsLooping) {
            k %= n;
        } else if (k >= n) {
            break;
        }
        if (IsFinish(mWayPoints[k].mWayPointType) || int32_t(mCheckPointBonusTime[k]) > 0) taken[count++] = k;
    }
    const SkaterInfo& local = mSkaterInfo[mLocalPlayerID];
    const int32_t lapsLeft = mNumLaps - local.mLapsCompleted;
    for (int32_t p = 1; p <= count; ++p) {
        const int32_t k = taken[p - 1];
        WayPoint& w = mWayPoints[k];
        eWayPointState state = kWayPointState_Inactive;
        const bool pastTheFinish = mIsLooping && lapsLeft == 1 && k > 0 && (k < reached || reached == 0);
        if (k != reached && lapsLeft >= 1 && !pastTheFinish) {
            if (p == 1) {
                state = kWayPointState_FirstTarget;
            } else if (p == 2) {
                state = kWayPointState_SecondTarget;
            } else if ((p == 3 || p == 4) && !spot) {
                state = kWayPointState_Active;
            }
        }
        w.mState = state;
        if (state == kWayPointState_FirstTarget || state == kWayPointState_SecondTarget) {
            tRaceGateInfo& gate = mVisibleGates[state == kWayPointState_FirstTarget ? 0 : 1];
            gate.IsFinishLine = IsFinish(w.mWayPointType);
            gate.TriggerInstance = mWorld ? mWorld->FindTrigger(w.mTriggerID) : nullptr;
        }
        int32_t kind = eVykChallengeIndicators_None;
        if (state == kWayPointState_FirstTarget) kind = spot ? eVykChallengeIndicators_SpotNextGates : eVykChallengeIndicators_RaceNextGate;
        if (state == kWayPointState_SecondTarget) kind = spot ? eVykChallengeIndicators_SpotGates : eVykChallengeIndicators_RaceGates;
        if (state == kWayPointState_Active) kind = spot ? eVykChallengeIndicators_None : eVykChallengeIndicators_RaceGates;
        if (kind != eVykChallengeIndicators_None && IsFinish(w.mWayPointType))
            kind = spot ? eVykChallengeIndicators_SpotFinish : eVykChallengeIndicators_RaceFinish;
        if (mIndicators) {
            const float key = TriggerVolumeUtils::ConvertTriggerIDtoVolumeID(w.mTriggerID);
            if (kind != eVykChallengeIndicators_None) {
                mIndicators->AddIndicator(key, kind, int32_t(mCheckPointBonusTime[k]));
            } else {
                mIndicators->RemoveIndicator(key);
            }
        }
    }
    CountVisibleGates();
}

void cChallengeStatus::PlayerMissedWayPoints(int32_t player, int32_t count) {
    ++mOperations;
    SkaterInfo* s = Skater(player);
    if (!s) return;
    s->mWayPointsMissed = std::max(count, 0);
    s->mPenaltyTime = float(s->mWayPointsMissed) * mPenaltyPerMissedGate;
}

float cChallengeStatus::DistBetweenTR(uint64_t a, uint64_t b) const {
    const didarez::tTriggerInstance* x = mWorld ? mWorld->FindTrigger(a) : nullptr;
    const didarez::tTriggerInstance* y = mWorld ? mWorld->FindTrigger(b) : nullptr;
    if (!x || !y) return 0.0f;
    const float dx = float(x->m_BBox.m_Min.x) - float(y->m_BBox.m_Min.x);
    const float dy = float(x->m_BBox.m_Min.y) - float(y->m_BBox.m_Min.y);
    const float dz = float(x->m_BBox.m_Min.z) - float(y->m_BBox.m_Min.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void cChallengeStatus::SetupCourse(const ChallengeRaceCourse& course) {
    CallTrace("cChallengeStatus::SetupCourse");
    ++mOperations;
    mIsLooping = course.looping;
    mNumLaps = course.looping ? course.laps : 1;
    mPenaltyPerMissedGate = course.penaltyPerMissedGate;
    for (int32_t i = 0; i < kMaxWayPoints; ++i)
        mCheckPointBonusTime[i] = i < course.numCheckPointBonusTimes ? course.checkPointBonusTime[i] : 0.0f;
    const uint64_t start = course.startLine;
    const uint64_t finish = course.looping ? start : course.finishLine;
    ClearWayPoints();
    AddWayPoint(start, course.looping ? kWayPointType_StartAndFinishLine : kWayPointType_StartLine, 0.0f);
    const int32_t checks = std::clamp(course.numCheckPoints, 0, ChallengeRaceCourse::kMaxCheckPoints);
    if (course.numCheckPoints > checks)
        OSReport("cChallengeStatus: %d check points; the course takes %d\n", course.numCheckPoints, checks);
    float d = 0.0f;
    for (int32_t i = 0; i < checks; ++i) {
        const uint64_t previous = i == 0 ? start : course.checkPoints[i - 1];
        if (i > 0 || start != 0) d += DistBetweenTR(previous, course.checkPoints[i]);
        AddWayPoint(course.checkPoints[i], kWayPointType_CheckPoint, d);
    }
    if (checks > 0 && finish != 0) d += DistBetweenTR(course.checkPoints[checks - 1], finish);
    mLapLength = d;
    if (course.looping) {
        mWayPoints[0].mDistToStart = d;
        mRaceLength = d * float(mNumLaps);
    } else {
        mRaceLength = d;
        AddWayPoint(finish, kWayPointType_FinishLine, d);
    }
}

void cChallengeStatus::Update(float dt) {
    if (mPlayMode != kPlayMode_Challenging) return;
    if (!mIsRace) {
        CalculateRankings();
        return;
    }
    const float t = GetChallengeTime();
    if (t <= 0.001f) return;
    const int32_t n = std::clamp(mNumSkater, 0, kMaxSkaters);
    for (int32_t i = 0; i < n; ++i) {
        SkaterInfo& s = mSkaterInfo[i];
        if (!s.IsRacing()) continue;
        const bool onCourse = s.mNextWayPoint >= 0 && s.mNextWayPoint < mNumWayPoints;
        const float done = mLapLength * float(s.mLapsCompleted) + (onCourse ? mWayPoints[s.mNextWayPoint].mDistToStart : 0.0f);
        float deck[3];
        const didarez::tTriggerInstance* gate = onCourse && mWorld ? mWorld->FindTrigger(mWayPoints[s.mNextWayPoint].mTriggerID) : nullptr;
        if (gate && mWorld->GetDeckPosition(s.mPlayerIndex, deck)) {
            const didarez::tAABB& box = gate->m_BBox;
            const float c[3] = {(float(box.m_Min.x) + float(box.m_Max.x)) * 0.5f, (float(box.m_Min.y) + float(box.m_Max.y)) * 0.5f,
                                (float(box.m_Min.z) + float(box.m_Max.z)) * 0.5f};
            const float dx = deck[0] - c[0], dy = deck[1] - c[1], dz = deck[2] - c[2];
            s.mDistanceToNWP = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        s.mEstimatedTimeToFinish = (s.mDistanceToNWP + mRaceLength - done) / 9.0f + s.mPenaltyTime;
        s.mLapTime = t - s.mLapStartTime;
    }
    mRankingDF = 1;
    CalculateRankings();
    if (n > 1) {
        const SkaterInfo& leader = mSkaterInfo[mSkaterRanks[0]];
        const float lead = leader.mFinished ? leader.mRaceTime + leader.mPenaltyTime : leader.mEstimatedTimeToFinish + t;
        for (int32_t r = 0; r < n; ++r) {
            SkaterInfo& s = mSkaterInfo[mSkaterRanks[r]];
            if (s.mFinished)
                s.mSplitTime = s.mRaceTime + s.mPenaltyTime - lead;
            else if (s.IsRacing())
                s.mSplitTime = s.mEstimatedTimeToFinish + t - lead;
            else
                s.mSplitTime = 0.0f;
        }
    }
    UpdatePassingMonitor(dt);
}

void cChallengeStatus::UpdatePassingMonitor(float dt) {
    mPassingMonitorTimer += dt;
    if (!(mPassingMonitorTimer > 0.1f)) return;
    mPassingMonitorTimer = 0.0f;
    SkaterInfo* local = Skater(mLocalPlayerID);
    float here[3];
    if (!local || !mWorld || !mWorld->GetDeckPosition(local->mPlayerIndex, here)) return;
    for (int32_t i = 0; i < std::clamp(mNumSkater, 0, kMaxSkaters); ++i) {
        SkaterInfo& s = mSkaterInfo[i];
        if (&s == local || !s.mValidSkater || !s.IsRacing() || s.mNextWayPoint != local->mNextWayPoint) continue;
        float there[3];
        if (!mWorld->GetDeckPosition(s.mPlayerIndex, there) || mWorld->IsWipingOut(s.mPlayerIndex)) continue;
        const float dx = there[0] - here[0], dy = there[1] - here[1], dz = there[2] - here[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > 100.0f) {  // 256 and above, and above 100
            s.mCloseToPlayer = 0;
        } else if (d2 < 25.0f) {
            s.mCloseToPlayer = 1;
        } else if (s.mCloseToPlayer) {
            const float gap = s.mDistanceToNWP - local->mDistanceToNWP;
            if (gap * gap > 25.0f && gap * gap < 100.0f) s.mCloseToPlayer = 0;
        }
    }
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
    if (mChallengeType == 23) PushPlayerDataToBE();
    mRankingDF = 0;
}

void cChallengeStatus::PushPlayerDataToBE() {
    BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    if (!players) return;
    for (int32_t i = 0; i < std::clamp(mNumSkater, 0, kMaxSkaters); ++i) {
        players->SetPlayerScore(i, mSkaterInfo[i].mCurrentScore);
        players->SetPlayerRank(i, mSkaterInfo[i].mRanking + 1);
    }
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
