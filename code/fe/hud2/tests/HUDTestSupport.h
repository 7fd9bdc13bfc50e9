#pragma once
// Tests without a running UI: the reports the UI would send once the HUD screens asked for have
// loaded, handed on as the front end hands them on.

#include <cstdint>
#include <vector>

#include "code/fe/hud2/HUDManager2.h"
#include "code/fe/hud2/OvoHUDComponent.h"

namespace corvalo::test {

// Every component of the manager (all of them the base's) whose screen is loading gets the load
// report of a screen id counted from `firstId`; the number reported.
inline uint32_t LoadHUDScreens(Vyk::HUD::HUDManager2& huds, int32_t firstId = 100) {
    std::vector<Vyk::HUD::OvoHUDComponent*> loading;
    huds.ForEachComponentInfo([&](const Vyk::HUD::HUDManager2::HUDComponentInfo& info) {
        if (info.mLoadState == Vyk::HUD::eHUDLoadState_Loading)
            loading.push_back(static_cast<Vyk::HUD::OvoHUDComponent*>(info.mTemplate));
    });
    for (Vyk::HUD::OvoHUDComponent* component : loading) Vyk::HUD::OvoHUDComponent::OnScreenLoadedCallBack(firstId++, component);
    return uint32_t(loading.size());
}

}  // namespace corvalo::test
