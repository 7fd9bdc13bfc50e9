#include "code/sim/Simulation.h"

template <> const char* dizov::SingletonHolder<Vyk::Simulation>::sName = "Vyk::TheSimulation";

namespace Vyk {

Challenge::VykChallengeSystem* Simulation::GetChallengeSystem() {
    Simulation* simulation = dizov::SingletonHolder<Simulation>::Get();
    return simulation ? &simulation->mChallengeSystem : nullptr;
}

}  // namespace Vyk
