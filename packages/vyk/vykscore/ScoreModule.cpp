#include "vykscore/ScoreModule.h"

namespace Vyk::Score {

void ScoreModule::Update(const Physics::PhysOutConditionerExternalInput&) { ++mUpdates; }

void ScoreModule::Reset() { mUpdates = 0; }

}  // namespace Vyk::Score
