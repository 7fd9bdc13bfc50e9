#pragma once
// One skater's points: the running sequence, the current line and the session, the air waiting
// for its landing, and this step's announcements. Collectors start and end scorables through it;
// the score module pays sequences into lines and writes it all into the scoring section.

#include <cstddef>
#include <cstdint>

#include "physout/PhysOut.h"
#include "vykgenerated/attribsys/AttribClasses.h"
#include "vykscore/ScoringRecords.h"

namespace Vyk::Score {

class GlobalMetrics;
class Sequence;

class ScoreHolder {
public:
    ScoreHolder(Physics::PhysOut* physOut, const GlobalMetrics* globalMetrics);  // session score 0
    ~ScoreHolder();
    ScoreHolder(const ScoreHolder&) = delete;
    ScoreHolder& operator=(const ScoreHolder&) = delete;

    void Reset();  // everything but the session score
    void StartUpdate();
    float CalcPointPenalty(EScorableID id) const;  // the repeat factor of the id in this line
    void AttemptToAnnounceTrickBeginning(Scorable& scorable);
    void UpdateActiveScorable(Scorable& scorable);
    void AnnounceTrickEnding(Scorable& scorable);
    void EndTrickGeneric(EScorableID id);
    void EndTrick(EScorableID id, float points);
    void EndAirTrick(EScorableID id, float points);  // flip points wait for a later non-metric trick
    void EndAirSequence(const AirPeriodData& airData);
    bool CheckForAirSequenceReward();  // true on the step the pending air is to be paid
    void RewaredAirSequence(float factor);
    void Wipeout();
    float GetSequenceScore() const { return mSequenceScore + mAirSequenceScore + mAirSequenceScorePending; }
    void EndSequence(bool lineOn, float points);
    void EndLine();
    void FillPhysOut();

    // Adds to one of this step's lists of four. A full list keeps its first four and counts the
    // add as dropped: several tricks ending in one step can pass the lists' room.
    bool AddToList(Physics::ScorableList& list, const Scorable& scorable);
    uint32_t GetDroppedListAdds() const { return mDroppedListAdds; }
    // One line of the holder's state for debug output; the number of characters written.
    int FormatDebugText(char* buffer, size_t size) const;

    Physics::PhysOut* mPhysOut;
    Sequence* mSequence;
    Attrib::Gen::scoring2_general mScoring2_general;
    float mSessionScore = 0.0f;
    float mLineScore = 0.0f;
    float mSequenceScore = 0.0f;
    float mBankedSequenceScore = 0.0f;
    float mAirSequenceScore = 0.0f;
    float mAirSequenceScorePending = 0.0f;
    float mTrickScore = 0.0f;
    int32_t mInitialSequenceScore = 0;
    Physics::ScorableList mTricksBegun;
    Physics::ScorableList mTricksEnded;
    Physics::ScorableList mTricksConvertedFrom;
    Physics::ScorableList mTricksConvertedTo;
    Physics::ScorableHistogram mLineAccumulator;
    Physics::ScorableHistogram mTricksInSequence;
    Physics::TrickTypeHistogram mTrickTypesInSequence;
    AirPeriodData mPendingAirPeriodData;
    uint32_t mAirSequenceRewardPendingFrameCount = 0;
    bool mAirSequenceRewardPending = false;

private:
    const GlobalMetrics* mGlobalMetrics;
    uint32_t mDroppedListAdds = 0;  // over the holder's life
};

}  // namespace Vyk::Score
