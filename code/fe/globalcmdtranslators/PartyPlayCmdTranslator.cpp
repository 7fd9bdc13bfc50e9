#include "code/fe/globalcmdtranslators/PartyPlayCmdTranslator.h"

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/StringPool.h"
#include "platform/os/OSReport.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const PartyPlayCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_PARTYPLAY_NAME(name) #name,
    CORVALO_PARTYPLAY_METHODS(CORVALO_PARTYPLAY_NAME)
#undef CORVALO_PARTYPLAY_NAME
};

namespace {

BE::PlayersBackEnd* Players() { return BE::BackEndManager::Get<BE::PlayersBackEnd>(); }
BE::GameBackEnd* Game() { return BE::BackEndManager::Get<BE::GameBackEnd>(); }
OvoValue* Undefined() { return OvoValueFactory::CreateUndefined(); }

}  // namespace

void PartyPlayCmdTranslator::Initialize() {
#define CORVALO_PARTYPLAY_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_PARTYPLAY_METHODS(CORVALO_PARTYPLAY_ADD)
#undef CORVALO_PARTYPLAY_ADD
}

OvoValue* PartyPlayCmdTranslator::sMethod_ResetPlayers(OvoValue*, int) {
    if (BE::PlayersBackEnd* players = Players()) players->ResetPlayers();
    return Undefined();
}

OvoValue* PartyPlayCmdTranslator::sMethod_CreatePlayer(OvoValue*, int) {
    const int32_t slot = GetIntParam(0);
    char name[kNameBytes];
    zt::core::stdc::Snprintf(name, sizeof name, "%s", GetStringParam(1));  // before the next argument is read
    const int32_t character = GetIntParam(2);
    const int32_t profile = GetIntParam(3);
    BE::PlayersBackEnd* players = Players();
    if (!players) return Undefined();
    players->CreatePlayer(slot);
    players->SetPlayerName(slot, name);
    if (character < 0 || character >= BE::eCharacter_Count) {
        OSReport("PartyPlay: character %d is not one of the table's; player %d keeps its own\n", int(character), int(slot));
        return Undefined();
    }
    players->SetPlayerCharacter(slot, BE::eCharacter(character));
    if (character != BE::eCharacter_Custom) return Undefined();
    if (profile < 0 || profile >= BE::kNumProfileSlots) {
        OSReport("PartyPlay: profile %d is not a slot; player %d keeps its own\n", int(profile), int(slot));
        return Undefined();
    }
    players->SetPlayerProfileNumber(slot, profile);
    return Undefined();
}

OvoValue* PartyPlayCmdTranslator::sMethod_GetPlayerNames(OvoValue*, int) {
    const BE::PlayersBackEnd* players = Players();
    const int32_t n = players ? players->GetNumPlayers() : 0;
    OvoObject* result = CreateNewOvoObject(int(n + 1));
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "numPlayers", n);
    char name[32];
    for (int32_t i = 0; i < n; ++i) {
        zt::core::stdc::Snprintf(name, sizeof name, "player%d", int(i));
        AddReturnParam(result, name, players->GetPlayerName(i));
    }
    return result;
}

OvoValue* PartyPlayCmdTranslator::sMethod_SetEventType(OvoValue*, int) {
    const int32_t type = GetIntParam(0);
    BE::GameBackEnd* game = Game();
    if (!game) return Undefined();
    if (type < 0 || type >= BE::PartyPlayEventType_Total) {
        OSReport("PartyPlay: event type %d is not one of the six; it stays %d\n", int(type), int(game->mEventType));
        return Undefined();
    }
    game->mEventType = BE::eEventType(type);
    return Undefined();
}

OvoValue* PartyPlayCmdTranslator::sMethod_GetEventType(OvoValue*, int) {
    const BE::GameBackEnd* game = Game();
    return OvoValueFactory::CreateInteger(game ? int32_t(game->mEventType) : 0);
}

OvoValue* PartyPlayCmdTranslator::sMethod_SetChallengeName(OvoValue*, int) {
    if (BE::GameBackEnd* game = Game()) zt::core::stdc::Snprintf(game->mChallengeName, sizeof game->mChallengeName, "%s", GetStringParam(0));
    return Undefined();
}

OvoValue* PartyPlayCmdTranslator::sMethod_GetChallengeName(OvoValue*, int) {
    const BE::GameBackEnd* game = Game();
    return OvoValueFactory::CreateString(game ? game->mChallengeName : "");
}

OvoValue* PartyPlayCmdTranslator::sMethod_SetRounds(OvoValue*, int) {
    if (BE::GameBackEnd* game = Game()) game->mMultiplayerRounds = GetIntParam(0);
    return Undefined();
}

OvoValue* PartyPlayCmdTranslator::sMethod_GetRounds(OvoValue*, int) {
    const BE::GameBackEnd* game = Game();
    return OvoValueFactory::CreateInteger(game ? game->mMultiplayerRounds : 0);
}

}  // namespace Vyk::FE
