#include "code/wii/be/TricksBackEnd.h"

#include "code/audio/AudioSingletons.h"
#include "code/entity/SkaterManager.h"
#include "code/fe/hud2/TrickDisplayManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/StatsBackEnd.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "code/wii/challenge/online/ChallengeOnlineManager.h"
#include "dizov/XAllocator.h"
#include "physout/TricksDataContainer.h"
#include "scaffold/GlobalAttributeCollection.h"
#include "scaffold/PauseMan.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykscore/TrickDatabase.h"
#include "vykscore/TrickScoringSettings.h"
#include "ztmath/Scalar.h"

namespace Vyk::BE {

namespace {

using Score::ETrickType;

// The per-type success totals; types without one are 0.
constexpr int32_t kTypeTotal[Score::eTrickTypeMax] = {
    0,                                             // None
    eStatistic_Total_Successful_Air_Tricks,        // Air
    eStatistic_Total_Successful_Flip_Tricks,       // Flip
    eStatistic_Total_Successful_Fingerflip_Tricks,  // FingerFlip
    eStatistic_Total_Successful_Grab_Tricks,       // Grab
    eStatistic_Total_Successful_Grind_Tricks,      // Grind
    eStatistic_Total_Successful_Handplant_Tricks,  // Handplant
    eStatistic_Total_Successful_Nocomply_Tricks,   // NoComply
    eStatistic_Total_Successful_Manual_Tricks,     // Manual
    eStatistic_Total_Successful_Slide_Tricks,      // Slide
    eStatistic_Total_Successful_Hippyjump_Tricks,  // HippyJump
    eStatistic_Total_Successful_Revert_Tricks,     // Revert
    eStatistic_Total_Successful_Boneless_Tricks,   // Boneless
    eStatistic_Total_Successful_Footplant_Tricks,  // Footplant
};

constexpr Score::EScorableID kOllie = Score::eScorableID_ollie;
static_assert(kOllie == 128);

const Attrib::Gen::scoring2_general* GeneralTuning() {
    const GlobalAttributeCollection* globals = dizov::SingletonHolder<GlobalAttributeCollection>::Get();
    return globals ? globals->scoring2_general_default : nullptr;
}

float TuningValue(const be<float>& (Attrib::Gen::scoring2_general::*field)() const) {
    const Attrib::Gen::scoring2_general* general = GeneralTuning();
    return general ? float((general->*field)()) : 0.0f;
}

bool IsLocal() {
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const SkaterManager* skaters = sim ? sim->GetSkaterManager() : nullptr;
    const int32_t local = skaters ? skaters->GetLocalSimIndex() : 0;
    return local == Challenge::ChallengeOnlineManager::GetLocalPlayerIndex();
}

bool IsLateFlip(Score::EScorableID id) {
    if (!Score::IsValidScorableID(id)) return false;
    const Score::EScorableID base = Score::GetBaseScorableID(id);
    return base != id && base == kOllie;
}

}  // namespace

void TricksBackEnd::Stat(int32_t statistic, float value) {
    if (StatsBackEnd* stats = BackEndManager::Get<StatsBackEnd>()) stats->UpdateStats(eStatistic(statistic), value, false);
}

void TricksBackEnd::Best(int32_t index, float value) {
    if (StatsBackEnd* stats = BackEndManager::Get<StatsBackEnd>()) stats->UpdatePersonalBests(index, value);
}

void TricksBackEnd::Init() {
    ClearData();
    InitTrickStatsMap();
    using G = Attrib::Gen::scoring2_general;
    // The momentum meter's tier thresholds are the line timer's.
    mLineTimerFirstThresholdScore = TuningValue(&G::MomentumTier1Threshold);
    mLineTimerSecondThresholdScore = TuningValue(&G::MomentumTier2Threshold);
    mLineTimerThirdThresholdScore = TuningValue(&G::MomentumTier3Threshold);
    mLineTimerMaxPoints = zt::math::fpu::detail::TruncToInt32(TuningValue(&G::LineTimerMaxPoints));
    mMomentumMaxPoints = zt::math::fpu::detail::TruncToInt32(TuningValue(&G::MomentumMaxPoints));
    mControlerIsIdle = false;
    mfCurrentDistance = 0.0f;
    mAirTimeBuffer = 0.0f;
    Reset();
}

void TricksBackEnd::InitTrickStatsMap() {
    EmptyTrickStatsMap();
    mMaxTrickBookTricks = 0;
    mMaxTrickBookFlipTricks = 0;
    const Score::TrickDatabase* database = Score::TrickScoringSettings::sTrickDatabase;
    const uint32_t count = database ? database->GetNumTricksInAttribulator() : 0;
    mTrickStatsMap.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const Score::TrickScoringSettings settings(i);
        tTrickStatInfo* record = new (dizov::kMemCategory_BE, "BE-TRICKS", 0) tTrickStatInfo();
        if (!record) continue;
        if (settings.mDifficulty == Score::eTrickDifficultyBasic) record->mLocked = false;
        if (settings.mDifficulty != Score::eTrickDifficultyNone) {
            ++mMaxTrickBookTricks;
            if (settings.mTrickTutorialType == Score::eTrickTypeFlip) ++mMaxTrickBookFlipTricks;
        }
        InsertTrickStats(GetHash(settings.GetTrickName()), record);
    }
}

void TricksBackEnd::InitHandlers() { InitHandlers(Simulation::GetChallengeSystem()); }

void TricksBackEnd::InitHandlers(Challenge::VykChallengeSystem* challenges) {
    if (!challenges) return;
    Challenge::cChallengeEventBroadcaster& b = challenges->EventBroadcaster;
    using T = TricksBackEnd;
    mTrickDataEventListener.Set(b.AddHandler<cMsgUpdateTricksBE, T, T>(this, &T::ReceiveTricksDataEventMsg, 0));
    mTrickCompleteListener.Set(b.AddHandler<cMsgTrickComplete, T, T>(this, &T::ReceiveTricksCompleteMsg, 0));
}

void TricksBackEnd::ReceiveTricksDataEventMsg(const cMsgUpdateTricksBE& message) {
    const Physics::TricksDataContainer* container = message.fTricksDataContainer;
    if (!container) return;
    const Physics::TricksDataContainer& c = *container;
    Audio::VykSpeechSystem* speech = dizov::SingletonHolder<Audio::VykSpeechSystem>::Get();
    using zt::math::fpu::detail::TruncToInt32;

    if (c.wasTrickCompleted && speech) {
        const Score::EScorableID id = c.trickEnded.GetScorableID();
        const int32_t score = TruncToInt32(c.trickEnded.mScore);
        speech->OnTrickComplete(id, uint32_t(score));
        if (Score::GetTrickType(id) == Score::eTrickTypeFlip) speech->OnFlipComplete(score);
        if (Score::GetTrickType(id) == Score::eTrickTypeGrind) speech->OnGrindComplete(mTrickInfo.mGrindDistance);
    }
    if (c.airFinished) {
        if (c.airPeriodData.mJustLanded) SetSequenceSketchy(c.airPeriodData.mLandingWasSketchy);
        EnableAir(false);
        if (speech) speech->OnAirComplete(c.trickCompleted_Airtime);
    }
    if (c.wasSequenceCompleted && !c.wasTrickWipedOut && speech) {
        const float divisor = c.SequenceScoreMultiplier < 1.0f ? 1.0f : c.SequenceScoreMultiplier;
        speech->OnSequenceComplete(TruncToInt32(float(c.FSequenceScore) / divisor));
    }
    if (c.pushMongo) Stat(eStatistic_Number_of_Mongo_Pushes, 1.0f);
    if (c.pushRegular) Stat(eStatistic_Number_of_Pushes, 1.0f);
    if (c.wasTrickStarted) {
        SetSequenceSketchy(false);
        SetConvertedTrick(false);
        mbActiveSpin = true;
        if (Score::GetTrickType(c.trickBegun.GetScorableID()) == Score::eTrickTypeFlip)
            Stat(eStatistic_Number_of_Flip_Tricks, 1.0f);
    }
    if (c.wasNewSequenceStarted) {
        mbActiveSpin = false;
        NewSequenceStarted();
    }
    if (c.wasSequenceCompleted) NewSequenceJustEnded();

    SetLineTimeLeft(c.LineTimeLeft);
    SetLineTimePoints(c.LinetimePoints);
    SetSequenceScoreMultiplier(c.SequenceScoreMultiplier);
    SetSequenceScore(c.MulSequenceScore, false);
    SetMomentumScore(c.MomentumScore);
    SetAirDistance(c.AirDistance);
    SetAirHeight(c.AirHeight);
    SetAirStepHeight(c.AirStepHeight);
    EnableAerialTrick(c.isAerialTrickInProgress);
    SetTrickStarted(c.wasTrickStarted);
    if (mbLineScoreOn) SetLineScore(c.LineScore);

    if (c.ManualLength > 0.0f) mCurrentManualLength = c.ManualLength;
    if (c.GrindDistance > 0.0f) mTrickInfo.mGrindDistance = c.GrindDistance;
    if (c.PowerSlideLength > 0.0f) mCurrentPowerSlideLength = c.PowerSlideLength;

    mfCurrentDistance += c.distanceTravelledThisFrame;
    if (mfCurrentDistance >= 1.0f) {
        mfCurrentDistance -= 1.0f;
        Stat(eStatistic_Total_Distance_Travelled, 1.0f);
    }
    if (c.distanceTravelledThisFrame >= 1.0f) Stat(eStatistic_Total_Distance_Travelled, 1.0f);

    SetCurrentStance(c.switchStance ? eTrickStance_Switch : eTrickStance_Regular);
    if (c.isAerialTrickInProgress) EnableAir(true);
    if (c.airFinished) {
        if (c.drop < 0.0f) SetDrop(c.trickCompleted_Drop);
        AirFinished();
    }

    if (c.wasTrickWipedOut) {
        SetTrickLanded(eTrickCompletionStatus_Wipeout);
    } else {
        if (c.wasTrickStarted) {
            SetCurrentTrick(c.trickStarted_Index);
            if (c.wasNewSequenceStarted) SetNewCurrentSequenceID();
        }
        if (c.isAerialTrickInProgress) {
            if (!mbActiveSpin && c.trickCurrent_180Count != 0) {
                mbActiveSpin = true;
                SetCurrentTrick(-1);
            }
            if (c.trickCurrent_BoardRollCount_Set) SetBoardRollCount(c.trickCurrent_BoardRollCount);
            if (c.trickCurrent_180Count_Set) SetSkater180Count(c.trickCurrent_180Count);
            if (c.trickCurrent_FlipCount_Set) SetSkaterFlipCount(c.trickCurrent_FlipCount);
        }
        if (c.wasTrickCompleted) SetTrickLanded(eTrickCompletionStatus_Success);
        if (c.wasSequenceCompleted) {
            SetSequenceScore(c.FSequenceScore, false);
            UpdateManualStats(mCurrentManualLength);
            UpdateGrindDistanceStats(mTrickInfo.mGrindDistance);
            UpdatePowerSlideStats(mCurrentPowerSlideLength);
            UpdateAirHeightStats(GetAirHeight());
            Best(6, mCurrentAirTime);
            UpdateSequenceScoreStats();
            mCurrentManualLength = 0.0f;
            mTrickInfo.mGrindDistance = 0.0f;
            mCurrentPowerSlideLength = 0.0f;
            NewSequenceEnded();
            mbActiveSpin = false;
            SetTricksInSequence(c.sequenceCompletedTrickCount);
            IncrementScore(c.FSequenceScore);
            Stat(eStatistic_Best_Sequence_Score, float(c.FSequenceScore));
            Stat(eStatistic_Total_Score, float(c.FSequenceScore));
            if (c.wasTrickCompleted && c.trickCompleted_GrindLength_Set)
                Stat(eStatistic_Total_Grind_Distance, c.trickCompleted_GrindLength);
            if (c.trickCompleted_AirGrabTime_Set) Stat(eStatistic_Total_Air_Grab_Time, c.trickCompleted_AirGrabTime);
        }
    }
    if (c.isReadyToScore) {
        SetCurrentStance(c.isSwitched ? eTrickStance_Switch : eTrickStance_Regular);
        SetIsFakie(c.bIsFakie);
    }
    if (c.isWipedOut) SetWipedOut(true);
    if (c.isWipeOutOver && !mMedicalBillInfo.mIsWipeoutOver) {
        Stat(eStatistic_Number_Of_Wipeouts, 1.0f);
        SetIsWipeoutOver(true);
    }
    if (c.isReadyToScore) SetReadyToScore(true);
}

void TricksBackEnd::IncrementSuccessfulTrickCount(const Score::TrickScoringSettings& settings) {
    const Score::EScorableID id = settings.GetScorableID();
    // Ids past the per-trick counters would land on the named statistics.
    if (id >= 0 && id < kNumPerTrickStats) Stat(id, 1.0f);
    const ETrickType type = settings.GetTrickType();
    if (type > Score::eTrickTypeNone && type < Score::eTrickTypeMax && kTypeTotal[type] != 0) Stat(kTypeTotal[type], 1.0f);
}

void TricksBackEnd::UpdateTrickLandedStats(eTrickCompletionStatus status) {
    if (mTrickInfo.mTrickIndex < 0) return;
    const Score::TrickScoringSettings settings(uint32_t(mTrickInfo.mTrickIndex));
    if (!settings.IsValid()) return;
    tTrickStatInfo* record = FindTrickStats(settings.GetTrickName());
    const bool career = GameBackEnd::sGameInfo.gameMode == GM_Career;
    const bool local = IsLocal();
    if (career && record) ++record->mAttemptCount;
    if (local) ++mChallengeInfo.mAttemptCount;
    const bool lateFlip = IsLateFlip(settings.GetScorableID());
    if (lateFlip) Stat(eStatistic_Attempted_Late_Flips, 1.0f);

    if (status == eTrickCompletionStatus_Success) {
        IncrementSuccessfulTrickCount(settings);
        if (lateFlip) Stat(eStatistic_Successful_Late_Flips, 1.0f);
        if (career && record) ++record->mSuccessCount;
        if (settings.mDifficulty != Score::eTrickDifficultyNone) {
            // Every later success counts as a flip trick whatever its type, as the game has it.
            if (record && record->mSuccessCount == 1) {
                Stat(eStatistic_Do_A_Trick, 1.0f);
                if (settings.mTrickTutorialType == Score::eTrickTypeFlip) Stat(eStatistic_Do_A_FlipTrick, 1.0f);
            } else {
                Stat(eStatistic_Number_of_Flip_Tricks, 1.0f);
            }
        }
        if (career && record) record->mLocked = false;
        if (mTrickInfo.mTotalTricksCount != 0xFFFFFFFFu) ++mTrickInfo.mTotalTricksCount;
        if (local) ++mChallengeInfo.mSuccessCount;
        if (mbLineScoreOn) ++mNumCurrentLineTricks;
        ++mNumCurrentTricks;
        if (mbSequenceOn) Best(2, float(mNumCurrentTricks));
    } else {
        if (local) ++mChallengeInfo.mWipeoutCount;
        if (career && record) ++record->mWipeoutCount;
        if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->SetState(FE::eTrickUpdate_Landed);
    }
}

void TricksBackEnd::UpdateSequenceScoreStats() { Best(0, float(mSequenceScore)); }

void TricksBackEnd::UpdateLineScoreStats() {
    Best(3, float(mCurrentLineScore));
    Stat(eStatistic_Point_Line, float(mCurrentLineScore));
}

void TricksBackEnd::UpdatePowerSlideStats(float length) { Best(7, length); }

void TricksBackEnd::UpdateManualStats(float length) {
    Best(8, length);
    Stat(eStatistic_Total_Manual_Distance, length);
}

void TricksBackEnd::UpdateGrindDistanceStats(float distance) { Best(9, distance); }
void TricksBackEnd::UpdateAirHeightStats(float height) { Best(10, height); }
void TricksBackEnd::UpdateSkaterFlipStats(int32_t) { Stat(eStatistic_Number_of_Body_Flips, 1.0f); }

void TricksBackEnd::NewSequenceEnded() {
    if (mTrickInfo.mTrickIndex >= 0 && mTrickInfo.mTrickLanded == eTrickCompletionStatus_Success &&
        Score::TrickScoringSettings(uint32_t(mTrickInfo.mTrickIndex)).IsValid())
        Best(11, mCurrentDropHeight);
    mNumCurrentTricks = 0;
    mbConvertedTrick = false;
    if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->EndSequence();
    mSequenceScore = 0;
    mCurrentDropHeight = 0.0f;
}

void TricksBackEnd::UpdateTrickDisplayState() {
    if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->SetState(FE::eTrickUpdate_Start);
}
void TricksBackEnd::UpdateTrickDisplaySequenceStarted() {
    if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->StartSequence();
}
void TricksBackEnd::AirFinished() {
    if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->AirFinished();
}
void TricksBackEnd::SetReadyToScore(bool) {
    if (FE::TrickDisplayManager* display = FE::GetTrickDisplayManager()) display->Reset();
}

void TricksBackEnd::UpdateJackedOverlay() {
    if (mJackedInfo.mIsJacked && mJackedInfo.mCanShowJackedOverlay) mJackedInfo = tJackedInfo{};
}

float TricksBackEnd::GetMaxAirDistance() const { return TuningValue(&Attrib::Gen::scoring2_general::MaxAirDistance); }
float TricksBackEnd::GetMaxAirHeight() const { return TuningValue(&Attrib::Gen::scoring2_general::MaxAirHeight); }
float TricksBackEnd::GetMaxAirStepHeight() const { return TuningValue(&Attrib::Gen::scoring2_general::MaxAirStepHeight); }
float TricksBackEnd::GetMaxGrindDistance() const { return TuningValue(&Attrib::Gen::scoring2_general::MaxGrindDistance); }

bool TricksBackEnd::GetDifficultyLocked(int32_t type, int32_t difficulty) {
    if (difficulty <= 0) return false;
    const Score::TrickDatabase* database = Score::TrickScoringSettings::sTrickDatabase;
    const uint32_t count = database ? database->GetNumTricksInAttribulator() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Score::TrickScoringSettings s(i);
        if (s.mTrickTutorialType != type || s.mDifficulty >= difficulty) continue;
        const tTrickStatInfo* r = FindTrickStats(s.GetTrickName());
        if (!r || r->mSuccessCount == 0) return true;
    }
    return false;
}

bool TricksBackEnd::UnlockTricks(int32_t type, int32_t difficulty) {
    const Score::TrickDatabase* database = Score::TrickScoringSettings::sTrickDatabase;
    const uint32_t count = database ? database->GetNumTricksInAttribulator() : 0;
    if (difficulty > 0) {
        for (uint32_t i = 0; i < count; ++i) {
            const Score::TrickScoringSettings s(i);
            if (s.mTrickTutorialType != type || s.mDifficulty != difficulty - 1) continue;
            const tTrickStatInfo* r = FindTrickStats(s.GetTrickName());
            if (!r || r->mSuccessCount == 0) return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Score::TrickScoringSettings s(i);
        if (s.mTrickTutorialType != type || s.mDifficulty != difficulty) continue;
        if (tTrickStatInfo* r = FindTrickStats(s.GetTrickName())) r->mLocked = false;
    }
    return true;
}

void TricksBackEnd::PerformAllTricks(int32_t type, int32_t difficulty) {
    const Score::TrickDatabase* database = Score::TrickScoringSettings::sTrickDatabase;
    const uint32_t count = database ? database->GetNumTricksInAttribulator() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Score::TrickScoringSettings s(i);
        if (s.mTrickTutorialType != type || s.mDifficulty != difficulty) continue;
        tTrickStatInfo* r = FindTrickStats(s.GetTrickName());
        if (!r || r->mSuccessCount != 0) continue;
        ++r->mAttemptCount;
        ++r->mSuccessCount;
        r->mLocked = false;
    }
    if (difficulty < 2) UnlockTricks(type, difficulty + 1);
}

void TricksBackEnd::Update(float) {
    if (PauseMan* pause = dizov::SingletonHolder<PauseMan>::Get(); pause && pause->IsPaused(kPAUSE_FLAG_SIM)) return;
    const Simulation* sim = dizov::SingletonHolder<Simulation>::Get();
    const float rate = sim ? sim->GetCurrentUpdateRate() : Simulation::kNormalUpdateRate;
    if (mbAirOn) {
        mCurrentAirTime += rate;
        mAirTimeBuffer += rate;
        if (mAirTimeBuffer >= 1.0f) {
            Stat(eStatistic_Total_Air_Time, 1.0f);
            mAirTimeBuffer = 0.0f;
        }
    }
    if (mbLineScoreOn) {
        if (mLineTimerPoints > 0) {
            mCurrentLineTime += rate;
        } else {
            Best(4, mCurrentLineTime);
            Best(5, float(mNumCurrentLineTricks));
            UpdateLineScoreStats();
            mbLineScoreOn = false;
            SetLineScore(0);
        }
    }
    if (mbSequenceOn) {
        mCurrentSequenceTime += rate;
        Best(1, mCurrentSequenceTime);
    }
}

}  // namespace Vyk::BE
