#include "code/fe/hud2/PartyPlayCelebrationHUD.h"


namespace Vyk::HUD {

PartyPlayCelebrationHUD::PartyPlayCelebrationHUD()
    : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_PartyPlayCelebrationHUD, false) {}

void PartyPlayCelebrationHUD::PlayCelebrationMessage(const char* text) {
    const char* const texts[1] = {text ? text : ""};
    CallFunction(FE::eASCall_PartyPlayHUD_PlayCelebration, 1, texts);
}

}  // namespace Vyk::HUD
