#include <cstdio>
#include <cstdlib>

#include "platform/os/Kernel.h"
#include "platform/os/OSReset.h"

using namespace platform::os::detail;

namespace {

void RunResetCallback(void*) {
    OSResetCallback cb;
    {
        std::lock_guard<std::mutex> lk(K().lock);
        cb = K().resetCallback;
    }
    if (cb) cb();
}

void RunPowerCallback(void*) {
    OSPowerCallback cb;
    {
        std::lock_guard<std::mutex> lk(K().lock);
        cb = K().powerCallback;
    }
    if (cb) cb();
}

[[noreturn]] void EndSystem(platform::os::ShutdownKind kind) {
    if (platform::os::ShutdownHandler handler = K().shutdownHandler) handler(kind);
    std::fflush(nullptr);
    std::exit(0);
}

}  // namespace

namespace platform::os {

void PressResetButton() { RaiseInterrupt(RunResetCallback, nullptr); }
void PressPowerButton() { RaiseInterrupt(RunPowerCallback, nullptr); }
void SetShutdownHandler(ShutdownHandler handler) { K().shutdownHandler = handler; }

}  // namespace platform::os

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
    std::lock_guard<std::mutex> lk(K().lock);
    OSResetCallback previous = K().resetCallback;
    K().resetCallback = callback;
    return previous;
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
    std::lock_guard<std::mutex> lk(K().lock);
    OSPowerCallback previous = K().powerCallback;
    K().powerCallback = callback;
    return previous;
}

void OSRestart(uint32_t) { EndSystem(platform::os::ShutdownKind::Restart); }
void OSReturnToMenu() { EndSystem(platform::os::ShutdownKind::ReturnToMenu); }
void OSShutdownSystem() { EndSystem(platform::os::ShutdownKind::Shutdown); }
