#pragma once
// The binding between the game and the UI runtime, as the front-end module uses it. Movies come
// with the front end; until then there is never a load to cancel, and cancelling is only counted.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::FE {

class OvoIntegration {
public:
    void CancelAllLoads();
    bool IsAnimationLoading() const { return false; }
    uint32_t GetCancelCount() const { return mCancels; }

private:
    uint32_t mCancels = 0;
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName;
