#pragma once
// The world painter: per layer and per streamed tile of 128 x 128 world units, a quadtree whose
// leaves name dictionary entries holding palette values. Tiles are registered as their layer
// assets stream in and out; lookups answer the attribute key of the palette name painted at a
// ground-plane point (world x, z), 0 where nothing is.
//
// Painter data is arena data read in place and checked as it is read: a child index outside the
// node array, a dictionary index past the entry table, a missing entry or a too-deep tree give
// no paint, and a tile size or point that does not convert to whole world units gives no tile.
// At most 128 tiles are registered; further ones are refused (reported once). Tiles still
// registered when the manager goes are released with it. Main thread, except the two load lists,
// which request completions may touch from the loading side (under `mloadInProgressMutex`).

#include <cstdint>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "event/Broadcaster.h"
#include "thread/Mutex.h"
#include "vykworldpainter/LayerID.h"
#include "ztmath/Vector.h"

class cVykAssetManager;
namespace didarez {
struct tWorldPainterLayerData;
struct tWorldPainterQuadTreeData;
}

namespace WorldPainter {

using Point = zt::math::fpu::Vector2Template<float>;

struct PaletteEntry {
    const char* mName;
    uint64_t mGuid;
};

namespace Palette {
inline constexpr uint32_t kNumEntries = 7;
extern const PaletteEntry kaTOC[kNumEntries];
}  // namespace Palette

class WorldPainterBroadcaster : public ::Events::Queues::cSinglePortBroadcaster {
public:
    WorldPainterBroadcaster() : cSinglePortBroadcaster("WorldPainterBroadcaster", Vyk::Events::Queues::eEQWorldPainter) {}
};

class LayerMan;

class TileHandle : public assman::cAssetRequestCallback {
public:
    static constexpr uint32_t kNumLayerSlots = 32;
    explicit TileHandle(LayerMan* owner, const Point& corner) : offset(corner), pLayerMan(owner) {}
    // The arena of a requested tile has arrived: its layer assets fill their slots.
    void OnComplete(assman::cAssetID id) override;
    bool IsEmpty() const;

    Point offset;  // the tile's minimum corner
    const didarez::tWorldPainterLayerData* pLayer[kNumLayerSlots] = {};
    LayerMan* pLayerMan;
};

// Which dictionary index the quadtree paints at the point, or -1.
int16_t DoQuadTreeLookup(const Point& point, const didarez::tWorldPainterQuadTreeData* quadTree, const void* hintNode);
bool InBounds(const Point& point, const Point& centre, const Point& halfWidth);
void InBounds4Way(const Point& point, const Point centres[4], const Point& halfWidth, bool result[4]);

class LayerMan {
public:
    static constexpr uint32_t kMaxTiles = 128;
    static constexpr uint32_t kMaxLoadInProgress = 32;
    static constexpr uint32_t kMaxTileList = 512;
    static constexpr uint32_t kMaxTreeDepth = 32;
    static const Point kLookupTileSize;

    struct tLayerData {
        const PaletteEntry* mPalette;
        uint32_t mPaletteSize;
        uint64_t mLayerTypeGuid;
    };
    static const tLayerData sLayerData[eNUMLAYERTYPES];

    LayerMan() = default;
    ~LayerMan();
    LayerMan(const LayerMan&) = delete;
    LayerMan& operator=(const LayerMan&) = delete;

    void Init(cVykAssetManager* assets);
    void DeInit();

    void RegisterStreamedTile(assman::cAssetID id);
    void UnRegisterStreamedTile(assman::cAssetID id);
    TileHandle* GetTileHandle(const Point& point) const;
    static uint32_t GenTileId(const Point& point, const Point& tileSize);  // 0 when there is no tile
    // False when the size or point gives no whole-unit corner.
    static bool GenTileId(const Point& point, const Point& tileSize, uint32_t& id);
    static int32_t GetLayerIDFromGUID(int64_t guid);
    static int16_t GetDataID(const Point& point, const TileHandle* tile, eLayerID layer, const void* hintNode);
    uint64_t GetAttribData(eLayerID layer, const Point& point, const void* hintNode = nullptr) const;

    uint32_t GetTileCount() const { return mTileCount; }
    // The load lists: a tile whose arena was requested, and tiles whose arenas arrived.
    bool AddLoadInProgress(TileHandle* tile);
    void OnTileLoaded(TileHandle* tile);
    uint32_t GetTileListCount();
    WorldPainterBroadcaster& GetBroadcaster() { return mBroadCaster; }
    cVykAssetManager* GetAssetManager() const { return mpAssetManager; }

private:
    struct tKeyCache {
        uint64_t mCachedKey = 0;
        const void* mpHintNode = nullptr;
    };
    struct TileEntry {
        uint32_t mId;
        TileHandle* mTile;
    };
    const didarez::tWorldPainterLayerData* LayerData(assman::cAssetID id) const;
    uint32_t Lower(uint32_t id) const;
    const didarez::tWorldPainterLayerData* TileOfAsset(assman::cAssetID assetId, Point& corner, uint32_t& id,
                                                       uint32_t& at) const;

    Qe::Thread::Mutex mloadInProgressMutex;
    TileHandle* mloadInProgressList[kMaxLoadInProgress] = {};  // mloadInProgressMutex
    uint32_t mLoadInProgressCount = 0;
    TileHandle* mTileList[kMaxTileList] = {};  // mloadInProgressMutex
    uint32_t mTileListCount = 0;
    WorldPainterBroadcaster mBroadCaster;
    tKeyCache mKeyCache[eNUMLAYERTYPES];
    TileEntry mTileMap[kMaxTiles] = {};  // sorted by id
    uint32_t mTileCount = 0;
    cVykAssetManager* mpAssetManager = nullptr;
    bool mReportedFull = false;
};

}  // namespace WorldPainter
