#include "vykovoint/OvoIntegration.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName = "Vyk::FE::TheOvoIntegration";

namespace Vyk::FE {

void OvoIntegration::CancelAllLoads() {
    CallTrace("OvoIntegration::CancelAllLoads");
    ++mCancels;
}

}  // namespace Vyk::FE
