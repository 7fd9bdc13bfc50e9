#include "platform/os/HandOver.h"

#include "platform/os/Host.h"
#include "platform/os/OSThread.h"

namespace platform::os {

void HandOver::Reset() {
    mMade.store(false);
    mStamp.store(0);
    mMaker.store(nullptr);
}

void HandOver::Make() {
    mStamp.store(HandOverStamp());
    mMaker.store(OSGetCurrentThread());
    mMade.store(true);
}

void HandOver::MakeSeen() {
    mStamp.store(0);
    mMaker.store(nullptr);
    mMade.store(true);
}

bool HandOver::IsMade() const { return mMade.load(); }

bool HandOver::IsHandedOver() const {
    if (!mMade.load()) return false;
    const uint64_t stamp = mStamp.load();
    return stamp == 0 || platform::os::IsHandedOver(stamp);
}

bool HandOver::IsSeen() const {
    if (!mMade.load()) return false;
    return mMaker.load() == OSGetCurrentThread() || IsHandedOver();
}

bool HandOver::IsHeldBack() const { return mMade.load() && !IsSeen(); }

}  // namespace platform::os
