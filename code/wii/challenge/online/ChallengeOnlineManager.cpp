#include "code/wii/challenge/online/ChallengeOnlineManager.h"

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"

namespace Vyk::Challenge {

int32_t ChallengeOnlineManager::GetLocalPlayerIndex() {
    const BE::PlayersBackEnd* players = BE::BackEndManager::Get<BE::PlayersBackEnd>();
    return players ? players->mActivePlayerIndex : 0;
}

}  // namespace Vyk::Challenge
