#include "platform/os/Kernel.h"
#include "platform/os/OSInterrupts.h"

using namespace platform::os::detail;

bool OSDisableInterrupts() {
    HostThread* self = Current();
    if (self->irqHeld) return false;
    K().irq.lock();
    self->irqHeld = true;
    return true;
}

bool OSEnableInterrupts() {
    HostThread* self = Current();
    if (!self->irqHeld) return true;
    self->irqHeld = false;
    K().irq.unlock();
    return false;
}

bool OSRestoreInterrupts(bool level) { return level ? OSEnableInterrupts() : OSDisableInterrupts(); }
