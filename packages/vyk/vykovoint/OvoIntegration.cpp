#include "vykovoint/OvoIntegration.h"

#include "scaffold/CallTrace.h"
#include "ztcore/Stdc.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName = "Vyk::FE::TheOvoIntegration";

namespace Vyk::FE {

void OvoIntegration::CancelAllLoads() {
    CallTrace("OvoIntegration::CancelAllLoads");
    ++mCancels;
}

void OvoIntegration::CallFunction(eASCall index, bool, uint32_t count, const char* const* arguments) {
    CallTrace("OvoIntegration::CallFunction");
    mKeptCalls[mCalls % kKeptCalls] = index;
    ++mCalls;
    mLastIndex = index;
    mLastCount = count;
    for (uint32_t i = 0; i < kMaxArguments; ++i)
        zt::core::stdc::Snprintf(mLastArguments[i], kMaxArgumentText, "%s", i < count && arguments && arguments[i] ? arguments[i] : "");
}

int32_t OvoIntegration::GetKeptCallIndex(uint32_t i) const {
    const uint32_t kept = mCalls < kKeptCalls ? mCalls : kKeptCalls;
    return i < kept ? mKeptCalls[(mCalls - kept + i) % kKeptCalls] : -1;
}

void OvoIntegration::LoadRootMovie(const char* name) {
    zt::core::stdc::Snprintf(mRootMovie, sizeof mRootMovie, "%s", name ? name : "");
    mRootMovieRequested = true;
}

}  // namespace Vyk::FE
