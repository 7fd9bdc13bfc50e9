#include "vykhud/HUDInterfaces.h"

namespace Vyk::HUD {

bool HUDEventSender::AttachListener(IHUDEventListener* listener) {
    if (!listener) return false;
    for (uint32_t i = 0; i < mCount; ++i)
        if (mListeners[i] == listener) return true;
    if (mCount == kMaxListeners) return false;
    mListeners[mCount++] = listener;
    return true;
}

void HUDEventSender::DetachListener(IHUDEventListener* listener) {
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mListeners[i] != listener) continue;
        for (uint32_t j = i + 1; j < mCount; ++j) mListeners[j - 1] = mListeners[j];
        mListeners[--mCount] = nullptr;
        return;
    }
}

void HUDEventSender::SendEvent(eHUDEvent event, const char* name) {
    // Those attached when the event starts, each still attached when its turn comes: a listener
    // may attach or detach listeners while it is told.
    IHUDEventListener* listeners[kMaxListeners];
    const uint32_t count = mCount;
    for (uint32_t i = 0; i < count; ++i) listeners[i] = mListeners[i];
    for (uint32_t i = 0; i < count; ++i)
        if (IsAttached(listeners[i])) listeners[i]->OnHUDEvent(event, name);
}

bool HUDEventSender::IsAttached(const IHUDEventListener* listener) const {
    for (uint32_t i = 0; i < mCount; ++i)
        if (mListeners[i] == listener) return true;
    return false;
}

}  // namespace Vyk::HUD
