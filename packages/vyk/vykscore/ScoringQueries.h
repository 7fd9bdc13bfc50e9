#pragma once
// Questions about a skater's scoring in the current step, answered from the scoring section of
// its physics output record (filled each step by the score module). A null record answers as
// if nothing happened: false, 0.

#include <cstdint>

#include "vykscore/ScorableID.h"

namespace Vyk::Physics {
class PhysOut;
}

namespace Vyk::Score {

bool IsInACurrentTrick(const Physics::PhysOut* physOut);                    // a trick is active
bool IsDoingATrickOfType(const Physics::PhysOut* physOut, ETrickType type);  // an active one of the type
bool WasTrickCompleted(const Physics::PhysOut* physOut);                    // a trick ended this step
bool GetCurrentAir_Metric(const Physics::PhysOut* physOut, ETrickMetricType metric, float& out);  // false: not kept
float GetCompletedAirMetric(const Physics::PhysOut* physOut, ETrickMetricType metric);  // 0 when not kept
// The finished air of this step, else the air in progress; false with 0 otherwise.
bool GetCompletedTrick_Metric(const Physics::PhysOut* physOut, ETrickMetricType metric, float& out);
float GetCompletedAirTime(const Physics::PhysOut* physOut);          // seconds
int32_t GetCompletedAirDegreesOfSpin(const Physics::PhysOut* physOut);  // whole half turns x 180
float GetCompletedAirHeight(const Physics::PhysOut* physOut);
float GetCompletedAirHorizontalDistance(const Physics::PhysOut* physOut);
float GetCompletedAirHeightGain(const Physics::PhysOut* physOut);
float GetCompletedAirGrabTime(const Physics::PhysOut* physOut);
float GetCompletedGrindDistance(const Physics::PhysOut* physOut);
float GetCompletedTrick_GrindDistance(const Physics::PhysOut* physOut);  // current or finished, the larger
bool IsSkaterGrinding(const Physics::PhysOut* physOut);
bool IsInACurrentSequence(const Physics::PhysOut* physOut);
bool HasPatternMatched(const Physics::PhysOut* physOut, int slot);  // false for a slot outside 0..2
int32_t GetCompletedSequence_TrickTypeCount(const Physics::PhysOut* physOut, ETrickType type);  // 0 for a bad type

}  // namespace Vyk::Score
