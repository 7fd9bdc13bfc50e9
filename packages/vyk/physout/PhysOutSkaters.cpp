#include "physout/PhysOutSkaters.h"

#include "code/entity/SkaterManager.h"

namespace Vyk {

uint32_t SkaterManagerQueries::GetCount() const { return mSkaters ? mSkaters->GetCount() : 0; }

Actor* SkaterManagerQueries::GetActor(uint32_t index) { return mSkaters ? mSkaters->GetActor(index) : nullptr; }

Actor* SkaterManagerQueries::GetLocal() {
    return mSkaters ? mSkaters->FindByIndex(mSkaters->GetLocalIndex()) : nullptr;
}

uint32_t SkaterManagerQueries::GetFlags(const Actor& actor) const { return actor.GetFlags(); }

}  // namespace Vyk
