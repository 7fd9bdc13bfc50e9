#include "code/util/ExceptionManager.h"
#include "code/util/HomeButton.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "platform/os/OSReset.h"

template <> const char* dizov::SingletonHolder<Vyk::ExceptionManager>::sName = "Vyk::TheExceptionManager";
template <> const char* dizov::SingletonHolder<Vyk::HomeButton>::sName = "Vyk::TheHomeButton";

namespace Vyk {

void ExceptionManager::InitExceptionManager() {
    OSSetResetCallback(OnReset);
    OSSetPowerCallback(OnPower);
    mInitialised = true;
}

void ExceptionManager::OnReset() { sResetPending = true; }
void ExceptionManager::OnPower() { sPowerPending = true; }

void ExceptionManager::NGCSpecialChecks() {
    sChecks.fetch_add(1);
    if (sPowerPending.exchange(false)) OSShutdownSystem();
    if (sResetPending.exchange(false)) OSRestart(0);
    int32_t status = DVDGetDriveStatus();
    if (status != DVD_STATE_END && status != DVD_STATE_BUSY) {
        if (!sDriveErrorReported.exchange(true)) OSReport("disc drive reports state %d\n", int(status));
    } else {
        sDriveErrorReported = false;
    }
}

}  // namespace Vyk
