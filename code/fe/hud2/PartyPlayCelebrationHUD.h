#pragma once
// The party-play event's closing message. Main thread.

#include "code/fe/hud2/OvoHUDComponent.h"

namespace Vyk::HUD {

class PartyPlayCelebrationHUD : public OvoHUDComponent {
public:
    static constexpr const char* kHUDName = "PartyPlayCelebrationHUD";

    PartyPlayCelebrationHUD();

    void Show(bool) override {}
    void Refresh() override {}
    void Update(unsigned long) override {}

    void PlayCelebrationMessage(const char* text);
};

}  // namespace Vyk::HUD
