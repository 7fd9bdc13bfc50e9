#include "vykworldpainter/LayerMan.h"

#include "scaffold/CallTrace.h"

namespace WorldPainter {

void LayerMan::Init(cVykAssetManager*) { Vyk::CallTrace("LayerMan::Init"); }

void LayerMan::RegisterStreamedTile(assman::cAssetID id) {
    Vyk::CallTrace("LayerMan::RegisterStreamedTile");
    mTiles.Add(id);
}

void LayerMan::UnRegisterStreamedTile(assman::cAssetID id) {
    Vyk::CallTrace("LayerMan::UnRegisterStreamedTile");
    mTiles.RemoveOne(id);
}

}  // namespace WorldPainter
