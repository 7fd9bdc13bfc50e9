#include "code/fe/hud2/GatesHUD.h"

#include "code/fe/FrontEndManager.h"

namespace Vyk::HUD {

GatesHUD::GatesHUD() : OvoHUDComponent(kHUDName, FE::eVykFEScreenState_GatesHUD, false) { mVisible = true; }

void GatesHUD::Show(bool show) { ShowByScreenState(show); }

void GatesHUD::Update(unsigned long) { FollowFrontEnd(); }

}  // namespace Vyk::HUD
