#include "vykbecore/TricksBackEndCore.h"

#include <algorithm>

#include "dizov/XAllocator.h"

namespace Vyk::BE {

TricksBackEndCore::~TricksBackEndCore() { EmptyTrickStatsMap(); }

void TricksBackEndCore::Purge() {
    ClearData();
    EmptyTrickStatsMap();
}

uint32_t TricksBackEndCore::GetHash(const char* name) {
    uint32_t h = 0xFFFFFFFFu;
    for (const char* c = name; c && *c; ++c) {
        uint8_t ch = uint8_t(*c);
        if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
        h = h * 33u + ch;
    }
    return h;
}

void TricksBackEndCore::SetLineTimePoints(int32_t points) {
    mLineTimerPoints = points;
    if (points > 0) {
        if (!mbLineScoreOn) {
            mNumCurrentLineTricks = 0;
            mNumCurrentTricks = 0;
            mCurrentLineTime = 0.0f;
        }
        mbLineScoreOn = true;
    }
}

void TricksBackEndCore::SetSequenceScore(uint32_t score, bool force) {
    if (mbSequenceOn || force) mSequenceScore = score;
}

void TricksBackEndCore::SetSkaterFlipCount(int32_t n) {
    if (n != mTrickInfo.mSkaterFlips && n != 0) UpdateSkaterFlipStats(n);
    mTrickInfo.mSkaterFlips = n;
}

void TricksBackEndCore::SetIsWipeoutOver(bool over) {
    if (over == mMedicalBillInfo.mIsWipeoutOver) return;
    mMedicalBillInfo.mIsWipeoutOver = over;
    mMedicalBillInfo.mHasShownBill = !over;
}

void TricksBackEndCore::EnableAir(bool on) {
    if (on != mbAirOn) {
        if (on)
            mCurrentAirTime = 0.0f;
        else
            RecordAirStats();
    }
    mbAirOn = on;
}

void TricksBackEndCore::NewSequenceStarted() {
    mNumCurrentTricks = 0;
    mbSequenceOn = true;
    mCurrentSequenceTime = 0.0f;
    UpdateTrickDisplaySequenceStarted();
}

tTrickStatInfo* TricksBackEndCore::Find(uint32_t hash) const {
    const auto it = std::lower_bound(mTrickStatsMap.begin(), mTrickStatsMap.end(), hash,
                                     [](const tBookEntry& e, uint32_t h) { return e.mHash < h; });
    return it != mTrickStatsMap.end() && it->mHash == hash ? it->mRecord : nullptr;
}

const tTrickStatInfo* TricksBackEndCore::FindTrickStats(const char* name) const { return Find(GetHash(name)); }
tTrickStatInfo* TricksBackEndCore::FindTrickStats(const char* name) { return Find(GetHash(name)); }

uint32_t TricksBackEndCore::GetTrickAttemptCount(const char* name) const {
    const tTrickStatInfo* r = FindTrickStats(name);
    return r ? r->mAttemptCount : 0;
}
uint32_t TricksBackEndCore::GetTrickSuccessCount(const char* name) const {
    const tTrickStatInfo* r = FindTrickStats(name);
    return r ? r->mSuccessCount : 0;
}
uint32_t TricksBackEndCore::GetTrickWipeoutCount(const char* name) const {
    const tTrickStatInfo* r = FindTrickStats(name);
    return r ? r->mWipeoutCount : 0;
}

void TricksBackEndCore::EmptyTrickStatsMap() {
    for (tBookEntry& e : mTrickStatsMap) dizov::Delete(e.mRecord);
    mTrickStatsMap.clear();
}

void TricksBackEndCore::InsertTrickStats(uint32_t hash, tTrickStatInfo* record) {
    const auto it = std::lower_bound(mTrickStatsMap.begin(), mTrickStatsMap.end(), hash,
                                     [](const tBookEntry& e, uint32_t h) { return e.mHash < h; });
    if (it != mTrickStatsMap.end() && it->mHash == hash) {
        dizov::Delete(it->mRecord);
        it->mRecord = record;
        return;
    }
    mTrickStatsMap.insert(it, tBookEntry{hash, record});
}

void TricksBackEndCore::ClearData() {
    mTrickInfo = tTricksInfo{};
    mSequenceScore = 0;
    mMultiplier = 0.0f;
    mSequenceSketchy = false;
    mCurrentLineScore = 0;
    mCurrentPowerSlideLength = 0.0f;
    mCurrentDropHeight = 0.0f;
    mCurrentAirTime = 0.0f;
    mCurrentManualLength = 0.0f;
    mbLineScoreOn = false;
    mNumCurrentTricks = 0;
    mNumCurrentLineTricks = 0;
    mCurrentChaseTime = 0.0f;
    mbConvertedTrick = false;
}

void TricksBackEndCore::Reset() {
    mbWipedOut = false;
    mCompletedTrickScore = 0;
    mbPersonalBestsRecorded = false;
    mbSequenceOn = false;
    mCurrentSequenceTime = 0.0f;
    mbLineScoreOn = false;
    mbAirOn = false;
    mCurrentLineTime = 0.0f;
    mbInChase = false;
}

}  // namespace Vyk::BE
