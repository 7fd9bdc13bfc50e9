#include "skater/SkaterLibrary.h"

#include "interfaces/SkaterInterfaces.h"

namespace Vyk::Skater {

const GestureTrickMapping* GetGestureTrickMapping() {
    return gpSkaterManager ? &gpSkaterManager->GetGestureTrickMapping() : nullptr;
}

const SkaterAnimShared* GetSkaterAnimShared() {
    return gpSkaterManager ? &gpSkaterManager->GetSkaterAnimShared() : nullptr;
}

}  // namespace Vyk::Skater
