#pragma once
// "Flow": the root movie's start screen and screen templates, and the tutorial ("101") choice:
// which introduction was asked for last and which ones the profile has seen.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace Vyk::FE {

class FlowCmdTranslator : public OvoBaseCmdTranslator {
public:
    static constexpr int32_t kFirst101Type = 2;   // the tutorial, seen by every profile
    static constexpr int32_t kLast101Type = 51;
    static constexpr int32_t kNum101Flags = 64;   // the profile's seen flags

    FlowCmdTranslator() : OvoBaseCmdTranslator("Flow") {}
    void Initialize() override;

    static OvoValue* sMethod_InitialScreen(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetScreenBuffer(OvoValue* self, int argCount);
    static OvoValue* sMethod_RegisterTemplates(OvoValue* self, int argCount);
    static OvoValue* sMethod_LogCurrentScreen(OvoValue* self, int argCount);
    static OvoValue* sMethod_LogCurrentPopup(OvoValue* self, int argCount);
    static OvoValue* sMethod_Get101TypeAndID(OvoValue* self, int argCount);
    static OvoValue* sMethod_Set101TypeAndID(OvoValue* self, int argCount);
    static OvoValue* sMethod_GetAvailable101List(OvoValue* self, int argCount);

    // The initial screen's movie without its four-character extension into `out`; empty for a
    // state outside the table, a row without a movie, or a path shorter than its extension.
    static void InitialScreenPath(int32_t state, char* out, uint32_t size);
    // Marks the type seen in the current profile: true the first time. A type outside 0 to 63
    // (the profile's flags) or no profile: false, nothing changed.
    static bool Mark101Seen(int32_t type);
};

}  // namespace Vyk::FE
