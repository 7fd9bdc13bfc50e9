#include "code/fe/globalcmdtranslators/InputCmdTranslator.h"

#include "code/input/InputManager.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"

namespace Vyk::FE {

void InputCmdTranslator::Initialize() { AddMethod("AllowControlerUnpluggedPopup", sMethod_AllowControlerUnpluggedPopup); }

OvoValue* InputCmdTranslator::sMethod_AllowControlerUnpluggedPopup(OvoValue*, int) {
    if (Input::InputManager* input = dizov::SingletonHolder<Input::InputManager>::Get())
        input->mIsControlerUnpluggedPopupAllowed = GetBoolParam(0) ? 1 : 0;
    return OvoValueFactory::CreateUndefined();
}

}  // namespace Vyk::FE
