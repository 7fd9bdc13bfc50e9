#pragma once
// The tricks back end's base: the live trick state of the local skater as the HUD shows it and
// the trick book (attempt, success and wipeout counts and a lock per trick, keyed by the hash of
// the trick's name). The game's module implements the operations that reach the statistics, the
// speech and the trick display. Nothing of it is saved. Main thread.

#include <cstdint>
#include <vector>

#include "code/wii/be/IBackEndModule.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/QestlAllocator.h"

namespace Vyk::BE {

enum eTrickCompletionStatus : int32_t {
    eTrickCompletionStatus_None = 0,
    eTrickCompletionStatus_Success = 1,
    eTrickCompletionStatus_Wipeout = 2,
};
enum eTrickStance : int32_t { eTrickStance_Regular = 0, eTrickStance_Switch = 1 };

struct tTricksInfo {
    uint32_t mDirtyFlags = 0;
    int32_t mTrickIndex = -1;  // trick-database index, -1 none
    eTrickCompletionStatus mTrickLanded = eTrickCompletionStatus_None;
    uint32_t mScore = 0;  // completed sequence scores
    float mLineSeconds = 0.0f;
    uint16_t mTrickCount = 0;
    bool mLineTimerPaused = false;
    eTrickStance mTrickStance = eTrickStance_Regular;
    bool mbFakie = false;
    uint32_t mBoardRolls = 0;
    int32_t mSkater180s = 0;
    int32_t mSkaterFlips = 0;
    uint32_t mSequenceID = 0;
    uint32_t mTotalTricksCount = 0;  // saturates
    float mAirDistance = 0.0f, mAirHeight = 0.0f, mAirStep = 0.0f, mGrindDistance = 0.0f;
    bool mbAerialTrick = false;
    bool mbTrickStarted = false;
};

struct tTrickStatInfo {
    uint32_t mAttemptCount = 0;
    uint32_t mSuccessCount = 0;
    uint32_t mWipeoutCount = 0;
    bool mLocked = true;
};
struct tMedicalBillInfo {
    int32_t mNumBonesBroken = 0;
    bool mIsWipeoutOver = false;
    bool mHasShownBill = false;
    bool mShouldShowBill = false;
};
struct tJackedInfo {
    bool mIsJacked = false;
    bool mCanShowJackedOverlay = false;
};

class TricksBackEndCore : public IBackEndModule {
public:
    explicit TricksBackEndCore(uint32_t slot) : IBackEndModule(slot) {}
    ~TricksBackEndCore() override;
    void Purge() override;  // ClearData, then the trick book emptied

    // Case-insensitive: h starts all ones, h = h x 33 + lower-case character, 32-bit.
    static uint32_t GetHash(const char* name);

    // The operations the game's module implements, in this order.
    virtual void Update(float elapsed) = 0;
    virtual void UpdateSequenceScoreStats() = 0;
    virtual float GetMaxAirDistance() const = 0;
    virtual void UpdateAirHeightStats(float height) = 0;
    virtual float GetMaxAirHeight() const = 0;
    virtual void UpdateGrindDistanceStats(float distance) = 0;
    virtual float GetMaxGrindDistance() const = 0;
    virtual float GetMaxAirStepHeight() const = 0;
    virtual void UpdateTrickDisplayState() = 0;
    virtual void UpdateTrickLandedStats(eTrickCompletionStatus status) = 0;
    virtual void UpdateLineScoreStats() = 0;
    virtual void UpdatePowerSlideStats(float length) = 0;
    virtual void UpdateManualStats(float length) = 0;
    virtual void UpdateSkaterFlipStats(int32_t count) = 0;
    virtual void SetReadyToScore(bool ready) = 0;
    virtual void RecordAirStats() = 0;
    virtual void UpdateTrickDisplaySequenceStarted() = 0;
    virtual void NewSequenceEnded() = 0;
    virtual bool UnlockTricks(int32_t type, int32_t difficulty) = 0;
    virtual void PerformAllTricks(int32_t type, int32_t difficulty) = 0;
    virtual bool GetDifficultyLocked(int32_t type, int32_t difficulty) = 0;
    virtual int32_t GetFEBrokenBonesCount() = 0;
    virtual void AirFinished() = 0;
    virtual void UpdateMedicalBill() = 0;
    virtual void UpdateJackedOverlay() = 0;
    virtual void InitTrickStatsMap() = 0;

    // Plain setters and getters.
    void SetCurrentTrick(int32_t index) {
        mTrickInfo.mTrickIndex = index;
        UpdateTrickDisplayState();
    }
    int32_t GetCurrentTrick() const { return mTrickInfo.mTrickIndex; }
    void SetTrickLanded(eTrickCompletionStatus status) {
        mTrickInfo.mTrickLanded = status;
        UpdateTrickLandedStats(status);
    }
    eTrickCompletionStatus GetTrickLanded() const { return mTrickInfo.mTrickLanded; }
    void SetLineScore(uint32_t score) { mCurrentLineScore = score; }
    uint32_t GetLineScore() const { return mCurrentLineScore; }
    void IncrementScore(uint32_t score) { mTrickInfo.mScore += score; }
    uint32_t GetScore() const { return mTrickInfo.mScore; }
    void SetLineTimeLeft(float seconds) { mTrickInfo.mLineSeconds = seconds; }
    float GetLineTimeLeft() const { return mTrickInfo.mLineSeconds; }
    int32_t GetLineTimerPoints() const { return mLineTimerPoints; }
    void SetDrop(float height) { mCurrentDropHeight = height; }
    void SetTricksInSequence(uint16_t count) { mCurrentTrickCount = count; }
    void SetManualLength(float length) { mCurrentManualLength = length; }
    void SetCurrentStance(eTrickStance stance) { mTrickInfo.mTrickStance = stance; }
    eTrickStance GetCurrentStance() const { return mTrickInfo.mTrickStance; }
    void SetIsFakie(bool fakie) { mTrickInfo.mbFakie = fakie; }
    bool GetIsFakie() const { return mTrickInfo.mbFakie; }
    void SetBoardRollCount(uint32_t n) { mTrickInfo.mBoardRolls = n; }
    void SetSkater180Count(int32_t n) { mTrickInfo.mSkater180s = n; }
    int32_t GetSkater180Count() const { return mTrickInfo.mSkater180s; }
    int32_t GetSkaterFlipCount() const { return mTrickInfo.mSkaterFlips; }
    void SetNewCurrentSequenceID() { ++mTrickInfo.mSequenceID; }
    bool GetIsWipeoutOver() const { return mMedicalBillInfo.mIsWipeoutOver; }
    uint32_t GetSequenceScore() const { return mSequenceScore; }
    void SetMomentumScore(int32_t score) { mMomentumScore = score; }
    int32_t GetMomentumScore() const { return mMomentumScore; }
    int32_t GetMomentumMaxPoints() const { return mMomentumMaxPoints; }
    void SetSequenceSketchy(bool sketchy) { mSequenceSketchy = sketchy; }
    bool GetSequenceSketchy() const { return mSequenceSketchy; }
    void SetSequenceScoreMultiplier(float m) { mMultiplier = m; }
    float GetSequenceScoreMultiplier() const { return mMultiplier; }
    float GetLineTimerFirstThreshold() const { return mLineTimerFirstThresholdScore; }
    float GetLineTimerSecondThreshold() const { return mLineTimerSecondThresholdScore; }
    float GetLineTimerThirdThreshold() const { return mLineTimerThirdThresholdScore; }
    int32_t GetLineTimerMaxPoints() const { return mLineTimerMaxPoints; }
    void SetAirDistance(float d) { mTrickInfo.mAirDistance = d; }
    void SetAirHeight(float h) { mTrickInfo.mAirHeight = h; }
    float GetAirHeight() const { return mTrickInfo.mAirHeight; }
    void SetAirStepHeight(float h) { mTrickInfo.mAirStep = h; }
    void EnableAerialTrick(bool on) { mTrickInfo.mbAerialTrick = on; }
    void SetTrickStarted(bool started) { mTrickInfo.mbTrickStarted = started; }
    void SetWipedOut(bool wipedOut) { mbWipedOut = wipedOut; }
    bool GetWipedOut() const { return mbWipedOut; }
    void SetIsJacked(bool jacked) { mJackedInfo.mIsJacked = jacked; }
    bool GetIsJacked() const { return mJackedInfo.mIsJacked; }
    void SetCanShowJackedOverlay(bool can) { mJackedInfo.mCanShowJackedOverlay = can; }
    bool GetCanShowJackedOverlay() const { return mJackedInfo.mCanShowJackedOverlay; }
    void SetConvertedTrick(bool converted) { mbConvertedTrick = converted; }
    bool IsConvertedTrick() const { return mbConvertedTrick; }
    void NewSequenceJustEnded() { mbSequenceOn = false; }

    // Setters with logic.
    void SetLineTimePoints(int32_t points);
    void SetSequenceScore(uint32_t score, bool force);  // only while a sequence runs, or forced
    void SetSkaterFlipCount(int32_t n);                 // a new non-zero count is a body flip
    void SetIsWipeoutOver(bool over);
    void EnableAir(bool on);
    void NewSequenceStarted();

    // The trick book by name; a name not in the book counts 0 and adds nothing.
    uint32_t GetTrickAttemptCount(const char* name) const;
    uint32_t GetTrickSuccessCount(const char* name) const;
    uint32_t GetTrickWipeoutCount(const char* name) const;
    const tTrickStatInfo* FindTrickStats(const char* name) const;
    tTrickStatInfo* FindTrickStats(const char* name);
    uint32_t GetTrickBookSize() const { return uint32_t(mTrickStatsMap.size()); }

    void ClearData();
    void Reset();

    bool mIsJacked = false;
    tJackedInfo mJackedInfo;
    tTricksInfo mTrickInfo;
    tTrickStatInfo mChallengeInfo;  // the local player's counts in the current challenge

protected:
    // The book: (hash, record) sorted by hash; records from the back end's memory.
    struct tBookEntry {
        uint32_t mHash;
        tTrickStatInfo* mRecord;
    };
    using Book = dizov::xvector<tBookEntry, dizov::kMemCategory_BE.mCatId, 0>;
    void EmptyTrickStatsMap();
    // Stores the record under the hash; an entry of the same hash is replaced and its record freed.
    void InsertTrickStats(uint32_t hash, tTrickStatInfo* record);
    tTrickStatInfo* Find(uint32_t hash) const;

    Book mTrickStatsMap;

public:
    tMedicalBillInfo mMedicalBillInfo;
    float mMultiplier = 0.0f;
    uint32_t mSequenceScore = 0;
    uint32_t mPreMultipliedSequenceScore = 0;
    bool mSequenceSketchy = false;
    float mLineTimerFirstThresholdScore = 0.0f;
    float mLineTimerSecondThresholdScore = 0.0f;
    float mLineTimerThirdThresholdScore = 0.0f;
    int32_t mLineTimerMaxPoints = 0;
    int32_t mLineTimerPoints = 0;
    int32_t mMomentumScore = 0;
    int32_t mMomentumMaxPoints = 0;
    bool mbWipedOut = false;
    uint32_t mCompletedTrickScore = 0;
    uint32_t mCurrentLineScore = 0;
    float mCurrentPowerSlideLength = 0.0f;
    float mCurrentDropHeight = 0.0f;
    float mCurrentAirTime = 0.0f;
    float mCurrentManualLength = 0.0f;
    float mCurrentSequenceTime = 0.0f;
    float mCurrentLineTime = 0.0f;
    float mCurrentChaseTime = 0.0f;
    uint16_t mCurrentTrickCount = 0;
    bool mbPersonalBestsRecorded = false;
    bool mbSequenceOn = false;
    bool mbLineScoreOn = false;
    bool mbAirOn = false;
    int32_t mNumCurrentTricks = 0;
    int32_t mNumCurrentLineTricks = 0;
    bool mbInChase = false;
    bool mbConvertedTrick = false;
    int32_t mMaxTrickBookTricks = 0;
    int32_t mMaxTrickBookFlipTricks = 0;
};

}  // namespace Vyk::BE
