#pragma once
// "HOM": the wipeout result screen's injury levels by skeleton group, the medical bill of the
// last wipeout, and the screen's close.

#include <cstdint>

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

#define CORVALO_HOM_METHODS(X) X(GetSkeletonGroupInjuryLevel) X(GetLastWipeoutScoreString) X(DeactivateWipeoutScreen)

namespace Vyk::FE {

class HallOfMeatCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr uint32_t kNumMethods = 3;
    static const char* const kMethodNames[kNumMethods];

    HallOfMeatCmdTranslator() : OvoBaseCmdTranslator("HOM") {}
    void Initialize() override;

#define CORVALO_HOM_DECLARE(name) static OvoValue* sMethod_##name(OvoValue* self, int argCount);
    CORVALO_HOM_METHODS(CORVALO_HOM_DECLARE)
#undef CORVALO_HOM_DECLARE

    // 1 for a scrape or bruise, 2 for a sprain or dislocation, 3 for a break, 0 for anything else.
    static int32_t InjuryLevel(int32_t damage);
};

}  // namespace Vyk::FE
