#include "vykworldpainter/LayerMan.h"

#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"

namespace WorldPainter {

void LayerMan::Init(cVykAssetManager*) { Vyk::CallTrace("LayerMan::Init"); }

void LayerMan::RegisterStreamedTile(assman::cAssetID id) {
    Vyk::CallTrace("LayerMan::RegisterStreamedTile");
    if (mCount == kMaxTiles) {
        if (!mReportedFull) OSReport("LayerMan: more than %u painter tiles; the rest are left out\n", kMaxTiles);
        mReportedFull = true;
        return;
    }
    mTiles[mCount++] = id;
}

void LayerMan::UnRegisterStreamedTile(assman::cAssetID id) {
    Vyk::CallTrace("LayerMan::UnRegisterStreamedTile");
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mTiles[i] != id) continue;
        mTiles[i] = mTiles[--mCount];
        return;
    }
}

}  // namespace WorldPainter
