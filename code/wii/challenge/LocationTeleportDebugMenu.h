#pragma once
// The debug menu that lists the level's named locations, by name, and sends the skater to the
// one chosen (a teleport message on the simulation queue, to the spawn point of the location).
// Up to 89 locations are listed under the title row; the rest are left out and reported.

#include <cstdint>

#include "menusys/cMenu.h"
#include "menusys/cMenuItem.h"

namespace Events::Queues {
class ThreadSafeSinglePortBroadcaster;
}

namespace Vyk {
class cLocationManager;
}

namespace Vyk::Challenge {

class cLocationTeleportDebugMenu : public cMenu {
public:
    static constexpr int kMaxLocations = cMenu::kMaxItems - 1;  // the title takes a row
    static constexpr const char* kTitle = "TELEPORT";

    cLocationTeleportDebugMenu();
    // The rows again from the manager's locations; the number listed.
    int Refresh(const cLocationManager& locations);
    // Where the chosen location is looked up and the teleport goes; either may be null (nothing is sent).
    void SetTargets(cLocationManager* locations, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim);
    tMIR onCommand(cMenuItem* item, int arg) override;  // arg: the row's location
    int GetNumLocations() const { return mNumLocations; }
    const char* GetLocationName(int row) const;          // null outside the list

private:
    cNullMenuItem mTitleItem{kTitle};
    cCommandMenuItem mLocationItems[kMaxLocations];
    uint32_t mLocationKeys[kMaxLocations] = {};  // the full name's hash, by row
    int mNumLocations = 0;
    cLocationManager* mLocations = nullptr;
    ::Events::Queues::ThreadSafeSinglePortBroadcaster* mSim = nullptr;
};

}  // namespace Vyk::Challenge
