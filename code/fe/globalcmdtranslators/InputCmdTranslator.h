#pragma once
// "Input": what the UI scripts decide about the controllers. So far the one switch the boot screen
// needs: whether the controller-unplugged popup may open. The rest of its methods come with the
// screens that use them.

#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"

namespace Vyk::FE {

class InputCmdTranslator : public OvoBaseCmdTranslator {
public:
    InputCmdTranslator() : OvoBaseCmdTranslator("Input") {}
    void Initialize() override;

    // (bool allowed): the input manager's mIsControlerUnpluggedPopupAllowed.
    static OvoValue* sMethod_AllowControlerUnpluggedPopup(OvoValue* self, int argCount);
};

}  // namespace Vyk::FE
