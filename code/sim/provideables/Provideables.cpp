#include "code/sim/provideables/Provideables.h"

#include "scaffold/CallTrace.h"

namespace Vyk {

SkaterProvideable::SkaterProvideable(SkaterManager*, DataSystem::DataMan*) {
    CallTrace("SkaterProvideable::SkaterProvideable");
}

}  // namespace Vyk
