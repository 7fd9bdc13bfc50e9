#pragma once
// "Credits": the end credits for the credits screen, parsed afresh on each ask and freed once
// copied into script values, and the screen's continue, which ends the game-over state.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_CREDITS_METHODS(X) X(GetCredits) X(ContinuePressed)

namespace Vyk::FE {

class CreditsCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 2;
    static const char* const kMethodNames[kNumMethods];

    CreditsCmdTranslator() : OvoBaseCmdTranslator("Credits") {}
    void Initialize() override;

#define CORVALO_CREDITS_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_CREDITS_METHODS(CORVALO_CREDITS_DECLARE)
#undef CORVALO_CREDITS_DECLARE
};

}  // namespace Vyk::FE
