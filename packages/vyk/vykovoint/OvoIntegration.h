#pragma once
// The binding between the game and the UI runtime, as the front-end module uses it. Movies come
// with the front end; until then there is never a load to cancel, and cancelling is only counted.

#include <cstdint>

#include "dizov/SingletonHolder.h"

namespace Vyk::FE {

// The UI scripts' functions the game calls by index.
enum eASCall : int32_t {
    eASCall_OpenInGameFEScreen = 2,      // "_global.openInGameFEScreen"
    eASCall_SetMoveableObjectActive = 3,  // "_global.setMoveableObjectActive"
    eASCall_SetMoveableObjectCursor = 4,  // "_global.setMoveableObjectCursor"
    eASCall_gblCharacterLoaded = 66,      // "_global.gblCharacterLoaded"
    eASCall_HUDTutorial_ChangeScheme = 74,  // "_global.HUDTutorial_ChangeScheme"
};

class OvoIntegration {
public:
    static constexpr uint32_t kMaxArguments = 4;
    static constexpr uint32_t kMaxArgumentText = 64;

    void CancelAllLoads();
    // Calls UI script function `index` with text arguments (at most four are kept).
    void CallFunction(eASCall index, bool flag, uint32_t count, const char* const* arguments);
    uint32_t GetCallCount() const { return mCalls; }
    int32_t GetLastCallIndex() const { return mLastIndex; }
    uint32_t GetLastArgumentCount() const { return mLastCount; }
    const char* GetLastArgument(uint32_t i) const { return i < kMaxArguments ? mLastArguments[i] : ""; }
    bool IsAnimationLoading() const { return false; }
    uint32_t GetCancelCount() const { return mCancels; }

private:
    uint32_t mCancels = 0;
    uint32_t mCalls = 0;
    int32_t mLastIndex = -1;
    uint32_t mLastCount = 0;
    char mLastArguments[kMaxArguments][kMaxArgumentText] = {};
};

}  // namespace Vyk::FE

template <> const char* dizov::SingletonHolder<Vyk::FE::OvoIntegration>::sName;
