#pragma once
// The HUD's trick data of one step, gathered from the local skater's record and handed to the
// back end by pointer (cMsgUpdateTricksBE): receivers read the container itself when queue 4 is
// delivered, later in the same step. Fields marked "kept" hold the value of an earlier step.

#include <cstdint>

#include "phystypes/PhysicsStates.h"
#include "vykscore/ScoringRecords.h"

namespace Vyk::Physics {

struct TricksDataContainer {
    bool trickStarted_Switched = false;
    bool trickStarted_Fakie = false;
    int32_t trickStarted_Index = 0;
    bool trickCurrent_BoardRollCount_Set = false;
    uint32_t trickCurrent_BoardRollCount = 0;
    bool trickCurrent_FlipCount_Set = false;
    int32_t trickCurrent_FlipCount = 0;
    bool trickCurrent_180Count_Set = false;
    int32_t trickCurrent_180Count = 0;
    uint32_t trickCompleted_Score = 0;
    bool trickCompleted_Airtime_Set = false;
    float trickCompleted_Airtime = 0.0f;  // seconds
    bool trickCompleted_ManualLength_Set = false;
    float trickCompleted_ManualLength = 0.0f;
    bool trickCompleted_GrindLength_Set = false;
    float trickCompleted_GrindLength = 0.0f;
    bool trickCompleted_PowerslideLength_Set = false;
    float trickCompleted_PowerslideLength = 0.0f;
    bool trickCompleted_Drop_Set = false;
    float trickCompleted_Drop = 0.0f;  // metres fallen, positive
    bool trickCompleted_Height_Set = false;
    float trickCompleted_Height = 0.0f;
    bool trickCompleted_AirGrabTime_Set = false;
    float trickCompleted_AirGrabTime = 0.0f;
    uint16_t sequenceCompletedTrickCount = 0;
    Score::Scorable trickBegun;       // kept
    Score::Scorable trickEnded;       // kept
    Score::AirPeriodData airPeriodData;  // kept
    bool airFinished = false;
    bool wasNewSequenceStarted = false;
    bool isAerialTrickInProgress = false;
    bool wasTrickWipedOut = false;
    bool wasTrickStarted = false;
    bool bIsFakie = false;
    bool wasSequenceCompleted = false;
    bool switchStance = false;
    bool isReadyToScore = false;
    bool isWipedOut = false;
    bool isWipeOutOver = false;
    bool pushMongo = false;
    bool pushRegular = false;
    float LineTimeLeft = 0.0f;
    float SequenceScoreMultiplier = 0.0f;
    float AirDistance = 0.0f;
    float AirHeight = 0.0f;
    float AirStepHeight = 0.0f;
    float ManualLength = 0.0f;
    float GrindDistance = 0.0f;
    float PowerSlideLength = 0.0f;
    int32_t LinetimePoints = 0;
    int32_t MomentumScore = 0;
    uint32_t FSequenceScore = 0;
    uint32_t MulSequenceScore = 0;
    uint32_t LineScore = 0;
    float distanceTravelledThisFrame = 0.0f;
    float drop = 0.0f;         // kept
    float airGrabTime = 0.0f;  // kept
    bool wasTrickCompleted = false;
    uint32_t finishedSequenceTrickCount = 0;        // kept
    uint32_t finishedSequenceTappedTrickCount = 0;  // kept
    uint32_t finishedSequenceRealTrickCount = 0;    // kept
    bool isSwitched = false;                        // kept
    eFilteredPhysicsState state = FILTERED_PHYSICS_STATE_INVALID;
};

}  // namespace Vyk::Physics
