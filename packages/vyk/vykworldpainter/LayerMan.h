#pragma once
// The world painter's streamed tiles, registered by asset id as arenas come and go. The tiles
// come with the world painter; until then the manager counts them and names each call on the
// call trace.

#include <cstdint>

#include "assman/AssetID.h"
#include "scaffold/BoundedList.h"

class cVykAssetManager;

namespace WorldPainter {

class LayerMan {
public:
    static constexpr uint32_t kMaxTiles = 128;

    void Init(cVykAssetManager* assets);
    void RegisterStreamedTile(assman::cAssetID id);    // refused (reported once) when full
    void UnRegisterStreamedTile(assman::cAssetID id);  // one entry of the id
    uint32_t GetTileCount() const { return mTiles.Count(); }

private:
    Vyk::BoundedList<assman::cAssetID, kMaxTiles> mTiles{"LayerMan"};
};

}  // namespace WorldPainter
