#include "physout/ISkaterManager.h"

#include "code/entity/SkaterManager.h"
#include "physout/PhysicsOutput.h"

namespace Vyk {

uint32_t SkaterManagerQueries::GetCount() const { return mSkaters ? mSkaters->GetCount() : 0; }

Actor* SkaterManagerQueries::GetActor(uint32_t index) { return mSkaters ? mSkaters->GetByIndex(index) : nullptr; }

Actor* SkaterManagerQueries::GetLocal() { return mSkaters ? mSkaters->GetLocal() : nullptr; }

uint32_t SkaterManagerQueries::GetFlags(const Actor& actor) const {
    return actor.IsValid() ? uint32_t(Physics::FLAG_Simulation) : 0u;
}

}  // namespace Vyk
