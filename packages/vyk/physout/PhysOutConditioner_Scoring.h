#pragma once
// Eighth conditioner: owns the skater's trick-scoring module and runs it each step, then holds
// each banked amount for five steps so that sound does not miss it.

#include "physout/IPhysOutConditioner.h"

namespace Vyk::Score {
class ScoreModule;
}

namespace Vyk::Physics {

class PhysOutConditioner_Scoring : public IPhysOutConditioner {
public:
    static constexpr int kAudioHoldSteps = 4;  // steps after the banking one

    explicit PhysOutConditioner_Scoring(PhysOut* physOut);
    ~PhysOutConditioner_Scoring() override;
    PhysOutConditioner_Scoring(const PhysOutConditioner_Scoring&) = delete;
    PhysOutConditioner_Scoring& operator=(const PhysOutConditioner_Scoring&) = delete;

    void Update(const PhysOutConditionerExternalInput& input) override;  // the module, then the hold
    void Reset() override;
    void UpdateAudioScore();  // holds this step's banked amount for sound
    Score::ScoreModule* GetScoreModule() const { return mScoreModule; }

private:

    int mAudioScore = 0;
    int mUpdateTick = 0;
    Score::ScoreModule* mScoreModule;  // owned
};

}  // namespace Vyk::Physics
