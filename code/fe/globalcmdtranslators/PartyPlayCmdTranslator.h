#pragma once
// "PartyPlay": the party-play set-up screens' players, event type, challenge name and rounds,
// kept by the players and game back ends. What a script passes is bounded before it is kept: an
// event type outside the six, a character outside the table or a profile outside the six slots
// is refused (reported) and the value before stays.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_PARTYPLAY_METHODS(X)                                                                    \
    X(ResetPlayers) X(CreatePlayer) X(GetPlayerNames) X(SetEventType) X(GetEventType) X(SetChallengeName) \
    X(GetChallengeName) X(SetRounds) X(GetRounds)

namespace Vyk::FE {

class PartyPlayCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 9;
    static const char* const kMethodNames[kNumMethods];
    static constexpr uint32_t kNameBytes = 128;  // a player's name as read, terminator included

    PartyPlayCmdTranslator() : OvoBaseCmdTranslator("PartyPlay") {}
    void Initialize() override;

#define CORVALO_PARTYPLAY_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_PARTYPLAY_METHODS(CORVALO_PARTYPLAY_DECLARE)
#undef CORVALO_PARTYPLAY_DECLARE
};

}  // namespace Vyk::FE
