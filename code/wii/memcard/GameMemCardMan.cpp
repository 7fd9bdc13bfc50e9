#include "code/wii/memcard/GameMemCardMan.h"

#include "scaffold/CallTrace.h"

template <> const char* dizov::SingletonHolder<Vyk::GameMemCardMan>::sName = "Vyk::TheGameMemCardMan";

namespace Vyk {

void GameMemCardMan::LoadReplayFrameData(int32_t replayNumber) {
    CallTrace("GameMemCardMan::LoadReplayFrameData");
    mRequestedReplay = replayNumber;
}

void GameMemCardMan::LoadCACNumber(int32_t profile) {
    CallTrace("GameMemCardMan::LoadCACNumber");
    mRequestedCAC = profile;
    ++mCACRequests;
}

}  // namespace Vyk
