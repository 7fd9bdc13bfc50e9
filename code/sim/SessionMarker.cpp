#include "code/sim/SessionMarker.h"

#include <atomic>

namespace Vyk {

namespace {
std::atomic<int32_t> sLiveSessionMarkers{0};
}

SessionMarker::SessionMarker() { ++sLiveSessionMarkers; }
SessionMarker::~SessionMarker() { --sLiveSessionMarkers; }
int32_t SessionMarker::GetLiveCount() { return sLiveSessionMarkers.load(); }

bool SessionMarker::SetSessionMarker(const CommandMatrix& where, Skater::FootForward foot, bool) {
    mSessionMarker = where;
    mFootForward = foot;
    mValid = 1;
    return true;
}

bool SessionMarker::GetSessionMarker(CommandMatrix& where, Skater::FootForward* foot) const {
    if (!mValid) return false;
    where = mSessionMarker;
    if (foot) *foot = mFootForward;
    return true;
}

}  // namespace Vyk
