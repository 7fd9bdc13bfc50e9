#pragma once
// The one maker of HUD records: the record class of a component's name.

#include "vykhud/HUDInterfaces.h"

namespace Vyk::HUD {

class HUDDataFactory : public IHUDDataFactory {
public:
    // A new record (front-end category, tag "hud_data") of the class whose kHUDName hashes as the
    // name does; null for a name of none of the 25 (an empty name too) or when memory runs out.
    IHUDData* CreateHUDData(const char* componentName) override;
};

}  // namespace Vyk::HUD
