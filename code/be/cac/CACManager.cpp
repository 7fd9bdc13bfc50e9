#include "code/be/cac/CACManager.h"

namespace Vyk::FE {

bool VYKCACManager::sLoaded = false;
int32_t VYKCACManager::sCharacter = -1;
CAC::eCaCAnimation VYKCACManager::sIdle = CAC::eCaCAnimation_None;
CAC::eCaCAnimation VYKCACManager::sPlayed = CAC::eCaCAnimation_None;
CAC::tCaCPosition VYKCACManager::sPositions[kMaxPositions];
uint32_t VYKCACManager::sPositionCount = 0;

void VYKCACManager::Startup(eCACFlowCommands, int32_t character) {
    sCharacter = character;
    sLoaded = true;
}

void VYKCACManager::Shutdown() {
    sLoaded = false;
    sCharacter = -1;
    sIdle = sPlayed = CAC::eCaCAnimation_None;
}

void VYKCACManager::SetPositions(const CAC::tCaCPosition* positions, uint32_t count) {
    sPositionCount = 0;
    for (uint32_t i = 0; positions && i < count && sPositionCount < kMaxPositions; ++i) sPositions[sPositionCount++] = positions[i];
}

const CAC::tCaCPosition* VYKCACManager::FindPosition(int32_t state) {
    for (uint32_t i = 0; i < sPositionCount; ++i)
        if (sPositions[i].state == state) return &sPositions[i];
    return nullptr;
}

}  // namespace Vyk::FE
