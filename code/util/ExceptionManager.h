#pragma once
// The application's exception handling: the console's reset and power buttons and the disc
// drive's state, checked on every frame of the boot screen, every 1/60 s by the system scheduler
// and on each pass of the asset layer's waits. The HOME-button menu and the system error screens
// come with the front end; until then a drive error is reported once and the game goes on.

#include <atomic>
#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk {

class ExceptionManager {
public:
    // Installs the reset and power callbacks (they only raise flags; the checks act on them).
    void InitExceptionManager();
    bool IsInitialised() const { return mInitialised; }

    // Safe on every pass of a waiting loop. A pending reset restarts the console and a pending
    // power request shuts it down (the host's shutdown handler, or the end of the run).
    static void NGCSpecialChecks();
    static uint32_t ChecksSoFar() { return sChecks.load(); }
    // Whether the controller-unplugged popup may open now (not over a system error screen). The
    // error screens come with the front end; until then it is always allowed unless a test says
    // otherwise.
    static bool IsWiimoteDisconnectionPopupAllowed() { return sDisconnectionPopupAllowed.load(); }
    static inline std::atomic<bool> sDisconnectionPopupAllowed{true};

private:
    static void OnReset();
    static void OnPower();

    bool mInitialised = false;
    static inline std::atomic<bool> sResetPending{false};
    static inline std::atomic<bool> sPowerPending{false};
    static inline std::atomic<bool> sDriveErrorReported{false};
    static inline std::atomic<uint32_t> sChecks{0};
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::ExceptionManager>::sName;
