#include "challenge/ChallengeSystem.h"

namespace ChallengeRuntime {

cChallengeSystem* cChallengeSystem::Instance = nullptr;

}  // namespace ChallengeRuntime
