#pragma once
// Trick scoring of one skater inside the physics step: made with the skater's record, it reads
// the record and the external input each step and fills the record's scoring section. The
// analysis (tricks, metrics, sequences, line and momentum meters) comes with the score module's
// own work; until then an update leaves the scoring section at its reset values.

namespace Vyk::Physics {
class PhysOut;
struct PhysOutConditionerExternalInput;
}  // namespace Vyk::Physics

namespace Vyk::Score {

class ScoreModule {
public:
    explicit ScoreModule(Physics::PhysOut* physOut) : mPhysOut(physOut) {}
    ScoreModule(const ScoreModule&) = delete;
    ScoreModule& operator=(const ScoreModule&) = delete;

    void Update(const Physics::PhysOutConditionerExternalInput& input);
    void Reset();
    unsigned GetUpdateCount() const { return mUpdates; }  // updates since construction or Reset
    Physics::PhysOut* GetPhysOut() const { return mPhysOut; }

private:
    Physics::PhysOut* mPhysOut;  // not owned
    unsigned mUpdates = 0;
};

}  // namespace Vyk::Score
