#pragma once
// The bookkeeping of a race, contest or multiplayer challenge: up to four skaters' race time,
// laps, way points, finish and disqualification, their scores and ranks, the round, the expiring
// timer and the challenge clock (a count-up timer of the timer manager). The way-point
// penalties, the HUD and the end-of-round screens come with the challenge back end; here the
// status keeps and sorts what the scripts tell it. A player outside 0-3 changes nothing and
// reads as 0. Simulation thread only.

#include <cstdint>

#include "vykmath/Random.h"

namespace didarez {
struct tTriggerInstance;
}

namespace Vyk::Challenge {

class cChallengeTimerManager;
class cVisualIndicatorManager;

struct SkaterInfo {
    static constexpr uint32_t kNameSize = 256;

    uint8_t mValidSkater = 0;
    int32_t mPlayerIndex = -1;
    float mRaceTime = 0.0f;  // seconds
    float mPenaltyTime = 0.0f;
    float mEstimatedTimeToFinish = 0.0f;
    int32_t mLapsCompleted = 0;
    int32_t mNextWayPoint = 0;
    int32_t mWayPointsHit = 0;
    int32_t mWayPointsMissed = 0;
    float mLastWayPointTime = 0.0f;
    float mLapTime = 0.0f;
    float mLapStartTime = 0.0f;
    float mLastLapTime = 0.0f;
    float mSplitTime = 0.0f;  // behind the leader, seconds
    int32_t mLastWayPoint = 0;
    float mDistanceToNWP = 0.0f;  // to the next way point's gate centre
    uint8_t mCloseToPlayer = 0;   // the passing monitor's flag
    int32_t mCurrentScore = 0;
    int32_t mRanking = 0;  // 0 is first
    uint8_t mIsInChallenge = 1;
    uint8_t mDisconnected = 0;
    uint8_t mDNF = 0;
    uint8_t mDQF = 0;
    uint8_t mFinished = 0;
    uint8_t mRacing = 0;
    char mNameBuf[kNameSize] = {};

    void InitData() { *this = SkaterInfo{}; }
    // Times, counters, score and the end flags back to 0; who the competitor is stays.
    void ResetChallengeProgress();
    bool IsOut() const { return mDNF || mDQF || mDisconnected; }
    bool IsRacing() const { return mIsInChallenge && !mFinished && !IsOut(); }
};

enum eWayPointType : int32_t {
    kWayPointType_Invalid = 0,
    kWayPointType_CheckPoint = 1,
    kWayPointType_StartLine = 2,
    kWayPointType_FinishLine = 3,
    kWayPointType_StartAndFinishLine = 4,
};
enum eWayPointState : int32_t {
    kWayPointState_Invalid = 0,
    kWayPointState_FirstTarget = 1,
    kWayPointState_SecondTarget = 2,
    kWayPointState_Active = 3,
    kWayPointState_Inactive = 4,
};

struct WayPoint {
    uint64_t mTriggerID = 0;  // the trigger's local asset id
    eWayPointType mWayPointType = kWayPointType_Invalid;
    eWayPointState mState = kWayPointState_Invalid;
    float mDistToStart = 0.0f;
};

// A gate the local skater is heading for; the instance is null while its world arena is not
// registered.
struct tRaceGateInfo {
    uint8_t IsFinishLine = 0;
    const didarez::tTriggerInstance* TriggerInstance = nullptr;
};

// What the status reads of the world for a race: the actors' deck positions and wipe-outs and
// the course's trigger instances. The challenge system gives one over the skater manager and the
// trigger-volume manager; without one every position and trigger is missing.
class IChallengeRaceWorld {
public:
    virtual ~IChallengeRaceWorld() = default;
    virtual bool GetDeckPosition(int32_t player, float out[3]) const = 0;  // false: no such actor
    virtual bool IsWipingOut(int32_t player) const = 0;
    virtual const didarez::tTriggerInstance* FindTrigger(uint64_t localAssetId) const = 0;
};

// A race course as the challenge definition gives it.
struct ChallengeRaceCourse {
    static constexpr int32_t kMaxCheckPoints = 38;  // with the start and the finish, the 40 way points
    bool looping = false;
    int32_t laps = 1;          // read when looping
    uint64_t startLine = 0;    // VolumeIDs
    uint64_t finishLine = 0;
    uint64_t checkPoints[kMaxCheckPoints] = {};
    int32_t numCheckPoints = 0;
    float penaltyPerMissedGate = 0.0f;  // seconds
    float checkPointBonusTime[40] = {};  // by way-point index; a check point is shown only with one
    int32_t numCheckPointBonusTimes = 0;
};

class cChallengeStatus {
public:
    static constexpr int32_t kMaxSkaters = 4;
    static constexpr int32_t kMaxWayPoints = 40;
    static constexpr int32_t kMaxVisibleGates = 5;
    enum ePlayMode : int32_t { kPlayMode_Invalid = 0, kPlayMode_FreeSkating = 1, kPlayMode_Challenging = 2 };

    explicit cChallengeStatus(cChallengeTimerManager& timers) : mTimers(timers) {}

    // Init: a fresh running clock, free skating, the random numbers from seed 0. DeInit: no clock,
    // play mode invalid. The challenge system calls both around the game.
    void Init();
    void DeInit();
    bool IsInitialized() const { return mInitialized != 0; }
    ePlayMode GetPlayMode() const { return mPlayMode; }

    // The course: false (reported) past kMaxWayPoints.
    bool AddWayPoint(uint64_t triggerId, eWayPointType type, float distToStart);
    void ClearWayPoints();
    // A world arena's trigger came or went: the targeted gates that are this trigger take or
    // drop it. Only while challenging.
    void AddTriggerVolume(const didarez::tTriggerInstance* trigger) { UpdateTriggerVolume(trigger, true); }
    void RemoveTriggerVolume(const didarez::tTriggerInstance* trigger) { UpdateTriggerVolume(trigger, false); }

    static bool ValidPlayer(int32_t player) { return player >= 0 && player < kMaxSkaters; }
    SkaterInfo* Skater(int32_t player) { return ValidPlayer(player) ? &mSkaterInfo[player] : nullptr; }

    // The skaters taking part (clamped to 1-4), each registered as a valid competitor under its
    // player index (named after the spawned actor when there is one), and whether ranks go by
    // race time.
    void SetupChallenge(int32_t skaters, bool race);
    void PurgeChallenge();  // progress reset, no skaters, no way points
    void ResetProgress();   // each skater at its own rank, clock reset and paused, round 1, no expiring timer
    void ChallengeStart();  // clock reset and running, every skater racing, ranks recomputed
    void ChallengeStop();   // clock paused, no skater racing
    void SetSkaterScore(int32_t player, int32_t score);
    // A way point outside the course's 40 is refused. For the local player the next gates (up to
    // five: finish lines, and check points with a bonus time) are targeted and marked.
    void PlayerHitWayPoint(int32_t player, int32_t wayPoint);
    // The player's missed way points become count (below 0 counts as 0) and its penalty count x
    // the course's penalty per missed gate.
    void PlayerMissedWayPoints(int32_t player, int32_t count);

    // Builds the race course from the challenge's definition: the start as way point 0, the check
    // points at their running distances (straight lines between trigger box minimum corners), the
    // finish unless looping; lap and race lengths. Past 38 check points the rest are refused.
    void SetupCourse(const ChallengeRaceCourse& course);
    void SetRaceWorld(const IChallengeRaceWorld* world) { mWorld = world; }
    // Where the local skater's next gates are marked (the visual indicators); none: nothing is marked.
    void SetIndicators(cVisualIndicatorManager* indicators) { mIndicators = indicators; }
    float DistBetweenTR(uint64_t a, uint64_t b) const;  // 0 when either trigger is missing
    // Per step while challenging: rankings for a contest; for a race, distances to the next way
    // point, estimates at 9 units a second, lap times, rankings, splits and the passing monitor.
    void Update(float dt);
    void UpdatePassingMonitor(float dt);
    void PushPlayerDataToBE();  // every used record's score and rank + 1 to the players back end
    // Only while mRankingDF is set (cleared): a stable insertion sort of the used records, by race
    // time or by score; each record's mRanking becomes its place.
    void CalculateRankings();
    bool SortByRaceTime(int32_t a, int32_t b) const;  // true when a ranks before b
    bool SortByScore(int32_t a, int32_t b) const;
    bool GetAllHumanFinished() const;
    float GetChallengeTime() const;  // the clock in seconds; 0 without one
    int32_t GetMasterTimerID() const { return mMasterTimer; }
    uint32_t GetOperationCount() const { return mOperations; }  // every operation above

    // Draws from mRandom, scaling the next 32-bit value in 64-bit integers so that the top of the
    // range is never passed: 1 to n (n below 1 counts as 1), low to high (low above high gives
    // low), and a float from low towards high (never NaN: a NaN bound counts as the other).
    int32_t GetRandomNumber(int32_t n);
    int32_t GetRandomNumberRange(int32_t low, int32_t high);
    float GetRandomNumberRange(float low, float high);

    int32_t mNumSkater = 0;
    SkaterInfo mSkaterInfo[kMaxSkaters];
    int32_t mSkaterRanks[kMaxSkaters] = {0, 1, 2, 3};
    uint8_t mRankingDF = 0;
    int32_t mExpiringTimerID = -1;
    int32_t mCurrentRound = 1;
    float mLastGateTimeBonus = 0.0f;
    bool mIsRace = false;
    Vyk::Random mRandom;  // the challenges' own generator
    WayPoint mWayPoints[kMaxWayPoints];
    int32_t mNumWayPoints = 0;
    tRaceGateInfo mVisibleGates[kMaxVisibleGates];
    uint32_t mNumVisibleGates = 0;  // one past the last gate entry with an instance
    int32_t mNumLaps = 1;
    float mLapLength = 0.0f;
    float mRaceLength = 0.0f;
    bool mIsLooping = false;
    float mPenaltyPerMissedGate = 0.0f;
    float mPassingMonitorTimer = 0.0f;
    int32_t mLocalPlayerID = 0;
    float mCheckPointBonusTime[kMaxWayPoints] = {};
    int32_t mChallengeType = 0;  // eChallengeTypes; own-the-spot (23) pushes scores and ranks to the players back end

private:
    void MasterTimer(bool reset, bool paused);
    void UpdateTriggerVolume(const didarez::tTriggerInstance* trigger, bool added);
    void CountVisibleGates();
    void TargetNextGates(int32_t reached);
    bool IsSpotRace() const { return mChallengeType == 34; }

    uint8_t mInitialized = 0;
    ePlayMode mPlayMode = kPlayMode_Invalid;
    bool mReportedWayPoint = false;

    cChallengeTimerManager& mTimers;
    const IChallengeRaceWorld* mWorld = nullptr;
    cVisualIndicatorManager* mIndicators = nullptr;
    int32_t mMasterTimer = -1;
    uint32_t mOperations = 0;
};

}  // namespace Vyk::Challenge
