#include "code/sim/NISManager.h"

#include "scaffold/CallTrace.h"
#include "ztcore/Stdc.h"

namespace Vyk {

void NISManager::Init() { CallTrace("NISManager::Init"); }
void NISManager::Update() { CallTrace("NISManager::Update"); }

void NISManager::RunBasicNIS(const char* name, int32_t, bool, int32_t, int32_t, bool, int32_t, bool) {
    CallTrace("NISManager::RunBasicNIS");
    zt::core::stdc::Snprintf(sLast, sizeof(sLast), "%s", name ? name : "");
    sRunning = true;
}

}  // namespace Vyk
