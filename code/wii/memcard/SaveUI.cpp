#include "code/wii/memcard/SaveUI.h"

#include "vykovoint/OvoIntegration.h"

namespace Vyk::MemCard {

void CallSaveUI(eSaveUICall call) {
    FE::OvoIntegration* ui = dizov::SingletonHolder<FE::OvoIntegration>::Get();
    if (!ui || !ui->IsReady()) return;
    ui->CallFunction(call == kSaveUI_DisplaySaveIcon ? FE::eASCall_DisplaySaveIcon : FE::eASCall_MCScreen_UpdateMsg, false, 0,
                     nullptr);
}

bool IsSaveUIReady() {
    FE::OvoIntegration* ui = dizov::SingletonHolder<FE::OvoIntegration>::Get();
    return !ui || ui->IsReady();
}

}  // namespace Vyk::MemCard
