#include "code/wii/challenge/LocationTeleportDebugMenu.h"

#include "didarez/WorldRegions.h"
#include "event/Broadcaster.h"
#include "locations/LocationManager.h"
#include "platform/os/OSReport.h"
#include "scaffold/HashName.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

cLocationTeleportDebugMenu::cLocationTeleportDebugMenu() { addItem(&mTitleItem); }

int cLocationTeleportDebugMenu::Refresh(const cLocationManager& locations) {
    clearItems();
    addItem(&mTitleItem);
    mNumLocations = 0;
    cLocationManager::tLocationList list;
    locations.GetAllAvailableLocations(list, true);
    int unlisted = 0;
    for (uint32_t i = 0; i < list.mCount; ++i) {
        const char* name = list.mItems[i] ? list.mItems[i]->m_Name.Get() : nullptr;
        if (!name || !name[0]) continue;  // nothing to show or to find it by
        if (mNumLocations == kMaxLocations) {
            ++unlisted;
            continue;
        }
        cCommandMenuItem& row = mLocationItems[mNumLocations];
        row.set(name, mNumLocations, nullptr);
        mLocationKeys[mNumLocations] = GetHashValue32(name);
        addItem(&row);
        ++mNumLocations;
    }
    if (unlisted) OSReport("cLocationTeleportDebugMenu: %d locations past the first %d are not listed\n", unlisted, kMaxLocations);
    return mNumLocations;
}

void cLocationTeleportDebugMenu::SetTargets(cLocationManager* locations, ::Events::Queues::ThreadSafeSinglePortBroadcaster* sim) {
    mLocations = locations;
    mSim = sim;
}

const char* cLocationTeleportDebugMenu::GetLocationName(int row) const {
    return row >= 0 && row < mNumLocations ? mLocationItems[row].Caption : nullptr;
}

tMIR cLocationTeleportDebugMenu::onCommand(cMenuItem*, int arg) {
    if (arg < 0 || arg >= mNumLocations || !mLocations || !mSim) return MIR_None;
    // The location may have gone with its arena since the list was made.
    if (!mLocations->IsValidLocation(mLocationKeys[arg])) {
        OSReport("cLocationTeleportDebugMenu: \"%s\" is no longer a location\n", mLocationItems[arg].Caption);
        return MIR_None;
    }
    const LocationMatrix spawn = mLocations->GetSpawnLocation(mLocationKeys[arg], 0);
    OSReport("cLocationTeleportDebugMenu: teleport to \"%s\" at (%.2f, %.2f, %.2f)\n", mLocationItems[arg].Caption,
             double(spawn.wAxis.x), double(spawn.wAxis.y), double(spawn.wAxis.z));
    cMsgTeleport teleport(spawn);
    mSim->Post(teleport);
    return MIR_None;
}

}  // namespace Vyk::Challenge
