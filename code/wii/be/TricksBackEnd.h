#pragma once
// The tricks back end (slot 2): each simulation step the HUD's physics output module hands it the
// step's trick container (cMsgUpdateTricksBE on "Challenge"); the module copies it into the live
// trick state, books the trick book's counts and turns the events into statistics, personal
// bests, speech and trick display calls. The front end runs Update while "TrickDisplayHUD" is
// active. Main thread.

#include "eventsys/Postrel.h"
#include "vykbecore/TricksBackEndCore.h"

class cMsgUpdateTricksBE;
class cMsgTrickComplete;

namespace Vyk::Challenge {
class VykChallengeSystem;
}
namespace Vyk::Score {
class TrickScoringSettings;
}

namespace Vyk::BE {

class StatsBackEnd;

class TricksBackEnd : public TricksBackEndCore {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Tricks;

    TricksBackEnd() : TricksBackEndCore(kSlot) {}
    void Init() override;  // the trick book from the trick database, the tuning from scoring2_general
    void InitHandlers() override;
    void InitHandlers(Challenge::VykChallengeSystem* challenges);

    void ReceiveTricksDataEventMsg(const cMsgUpdateTricksBE& message);
    void ReceiveTricksCompleteMsg(const cMsgTrickComplete&) {}

    void Update(float elapsed) override;
    void UpdateSequenceScoreStats() override;
    float GetMaxAirDistance() const override;
    void UpdateAirHeightStats(float height) override;
    float GetMaxAirHeight() const override;
    void UpdateGrindDistanceStats(float distance) override;
    float GetMaxGrindDistance() const override;
    float GetMaxAirStepHeight() const override;
    void UpdateTrickDisplayState() override;
    void UpdateTrickLandedStats(eTrickCompletionStatus status) override;
    void UpdateLineScoreStats() override;
    void UpdatePowerSlideStats(float length) override;
    void UpdateManualStats(float length) override;
    void UpdateSkaterFlipStats(int32_t count) override;
    void SetReadyToScore(bool ready) override;
    void RecordAirStats() override {}
    void UpdateTrickDisplaySequenceStarted() override;
    void NewSequenceEnded() override;
    bool UnlockTricks(int32_t type, int32_t difficulty) override;
    void PerformAllTricks(int32_t type, int32_t difficulty) override;
    bool GetDifficultyLocked(int32_t type, int32_t difficulty) override;
    int32_t GetFEBrokenBonesCount() override { return 0; }
    void AirFinished() override;
    void UpdateMedicalBill() override {}
    void UpdateJackedOverlay() override;
    void InitTrickStatsMap() override;

    // Per trick of the book: its success statistic (the scorable id, when it is 0-251) and the
    // per-type total, both 1.0.
    void IncrementSuccessfulTrickCount(const Score::TrickScoringSettings& settings);

    Postrel::SmartHandle mTrickDataEventListener;
    Postrel::SmartHandle mTrickCompleteListener;
    bool mbActiveSpin = false;
    float mfCurrentDistance = 0.0f;  // distance not yet counted, below 1
    bool mControlerIsIdle = false;   // read by the speech and the dynamic music
    float mAirTimeBuffer = 0.0f;     // air time not yet counted, below 1 s

private:
    void Stat(int32_t statistic, float value);  // the statistics module's UpdateStats, not forced
    void Best(int32_t index, float value);      // its UpdatePersonalBests
};

}  // namespace Vyk::BE
