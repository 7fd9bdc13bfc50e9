#pragma once
// Third conditioner: measures while the skater grinds the five two-valued properties of the grind
// (approach, location, twist, tilt, orientation), debounces them lightly for display and
// animation and strictly for scoring, and names the grind from the 160-entry table.

#include "physdata/GrindRecords.h"
#include "physout/FiniteHistory.h"
#include "physout/IPhysOutConditioner.h"
#include "physout/PhysOut.h"

namespace Vyk::Physics {

// Fills a reckoning from the record's board, velocity and feet.
void SetGrindApproachReckoning(const PhysOut* physOut, GrindApproachReckoning* reckoning);

// The debug text of a chromosome, within 255 characters of `buffer`.
void NameGrind(const GrindChromosome& chromosome, char (&buffer)[256]);

class PhysOutConditioner_Grinds : public IPhysOutConditioner {
public:
    static constexpr int kHistorySize = 30;
    static constexpr int kApproachDecisionGap = 30;  // non-grind steps after which the approach is judged anew
    static constexpr int kScoringStableCount = 12;   // equal steps beyond which scoring takes a chromosome

    explicit PhysOutConditioner_Grinds(PhysOut* physOut);
    void Update(const PhysOutConditionerExternalInput& input) override;
    void Reset() override;

    const char* GetGrindNameText() const { return mGrindName; }
    const char* GetScoringGrindNameText() const { return mGrindName_Scoring; }

private:
    void UpdateChromosome();
    void WatchForApproach(ePhysicsCategory category);
    const GrindApproachReckoning& ChosenApproachReckoning() const;
    void ComputeApproach(const GrindApproachReckoning& reckoning);
    void ComputeLocation();
    eGrindTwist ComputeTwist() const;
    eGrindTilt ComputeTilt() const;
    eGrindOrientation ComputeOrientation() const;

    ePhysicsCategory mLastPhysicsCategory;
    eGrindType mLastGrindType;
    eGrindApproach mGrindApproach;
    eGrindLocation mGrindLocation;
    GrindApproachReckoning mLastOllieApproachReckoning;
    GrindChromosome mStableChromosome;
    GrindChromosome mStableChromosome_Scoring;
    GrindChromosome mCandidateChromosome;
    int mConsecutiveNonGrindFrames;
    int mFramesOfChromosomeEquality;
    int mUpdates;
    char mGrindName[256];
    char mGrindName_Scoring[256];
    FiniteHistory<GrindApproachReckoning, kHistorySize> mApproachGroundHistory;
};

}  // namespace Vyk::Physics
