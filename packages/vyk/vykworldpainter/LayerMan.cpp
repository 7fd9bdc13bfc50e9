#include "vykworldpainter/LayerMan.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "AttribSys/runtime/Key.h"
#include "assets/AssetList.h"
#include "assets/VykAssetManager.h"
#include "didarez/WorldRegions.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/CallTrace.h"
#include "ztcore/ConsoleAddress.h"

namespace WorldPainter {

const PaletteEntry Palette::kaTOC[Palette::kNumEntries] = {
    {"camera_not_allowed", 0x0000000503e3882full}, {"camera_allowed", 0x0000000703e3882full},
    {"object_not_allowed", 0x0000000603e3882full}, {"object_allowed_0", 0x0000000803e3882full},
    {"object_allowed_1", 0x0000000a03e3882full},   {"object_allowed_2", 0x0000000b03e3882full},
    {"object_allowed_3", 0x0000000c03e3882full},
};

const LayerMan::tLayerData LayerMan::sLayerData[eNUMLAYERTYPES] = {
    {Palette::kaTOC, Palette::kNumEntries, 0x0000000303e38830ull},
    {Palette::kaTOC, Palette::kNumEntries, 0x0000000403e38830ull},
    {Palette::kaTOC, Palette::kNumEntries, 0x0000000503e38830ull},
};

const Point LayerMan::kLookupTileSize{128.0f, 128.0f};

namespace {

const Point kQuad[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
const Point kHalf{0.5f, 0.5f};

Point Vec2(const didarez::tVector4& v) { return Point(v.x, v.y); }

// A tile's minimum corner coordinate in whole world units; false when it has none.
bool Corner(float p, float size, int32_t& out) {
    if (!std::isfinite(p) || !std::isfinite(size) || size == 0.0f) return false;
    const double corner = std::floor(double(p) / double(size)) * double(size);
    if (!std::isfinite(corner) || corner < -2147483648.0 || corner >= 2147483648.0) return false;
    out = int32_t(corner);  // truncation toward zero, as the tile ids are built
    return true;
}

// The tile a quadtree covers: its minimum corner and id.
bool TileOf(const didarez::tWorldPainterQuadTreeData& tree, Point& corner, uint32_t& id) {
    const Point centre = Vec2(tree.m_RootNodeTestSubtractor), h = Vec2(tree.m_RootNodeHalfWidth);
    corner = Point(centre.x - h.x, centre.y - h.y);
    return LayerMan::GenTileId(corner, Point(2.0f * h.x, 2.0f * h.y), id);
}

}  // namespace

// ---- bounds and lookups ----

bool InBounds(const Point& point, const Point& centre, const Point& h) {
    const float dx = point.x - centre.x, dy = point.y - centre.y;
    return -h.x < dx && dx < h.x && -h.y < dy && dy < h.y;
}

void InBounds4Way(const Point& point, const Point centres[4], const Point& h, bool result[4]) {
    for (int k = 0; k < 4; ++k) result[k] = InBounds(point, centres[k], h);
}

int16_t DoQuadTreeLookup(const Point& point, const didarez::tWorldPainterQuadTreeData* tree, const void*) {
    if (!tree) return -1;
    const uint32_t numNodes = tree->m_uiNumNodes;
    const didarez::tWorldPainterQuadTreeData::tNode* nodes = tree->m_pRootNode.get();
    if (numNodes == 0 || !nodes || !zt::core::IsInConsoleMemory(nodes, uint32_t(std::min<uint64_t>(uint64_t(numNodes) * 10u, UINT32_MAX))))
        return -1;
    Point centre = Vec2(tree->m_RootNodeTestSubtractor);
    Point h = Vec2(tree->m_RootNodeHalfWidth);
    uint32_t node = 0;
    for (uint32_t depth = 0; depth <= LayerMan::kMaxTreeDepth; ++depth) {
        if (!InBounds(point, centre, h)) return -1;
        const auto& n = nodes[node];
        if (int16_t(n.m_Children[0]) == -1) return int16_t(uint16_t(n.m_DictionaryLookup));
        h = Point(h.x * kHalf.x, h.y * kHalf.y);
        Point centres[4];
        for (int k = 0; k < 4; ++k) centres[k] = Point(centre.x + kQuad[k].x * h.x, centre.y + kQuad[k].y * h.y);
        bool inside[4];
        InBounds4Way(point, centres, h, inside);
        int k = 0;
        while (k < 4 && !inside[k]) ++k;
        if (k == 4) return -1;
        const int32_t child = int16_t(n.m_Children[k]);
        if (child < 0 || uint32_t(child) >= numNodes) return -1;  // no child there, or outside the array
        centre = centres[k];
        node = uint32_t(child);
    }
    return -1;  // deeper than any painted tile goes: a cycle or damage
}

// ---- tile handles ----

bool TileHandle::IsEmpty() const {
    for (const didarez::tWorldPainterLayerData* layer : pLayer)
        if (layer) return false;
    return true;
}

void TileHandle::OnComplete(assman::cAssetID id) {
    cVykAssetManager* assets = pLayerMan ? pLayerMan->GetAssetManager() : nullptr;
    cArena* arena = assets ? assets->GetRegistryObject<cArena>(id) : nullptr;
    if (!arena) return;
    for (auto it = arena->Begin(kAssetType_WorldPainterLayer); it.Asset(); it.Next(kAssetType_WorldPainterLayer)) {
        const auto* data = static_cast<const didarez::tWorldPainterLayerData*>(it.Asset()->mAssetData);
        const int32_t layer = data ? LayerMan::GetLayerIDFromGUID(data->m_iLayerTypeGuid) : -1;
        if (layer >= 0) pLayer[layer] = data;
        pLayerMan->OnTileLoaded(this);
    }
}

// ---- the manager ----

LayerMan::~LayerMan() {
    DeInit();
    for (uint32_t i = 0; i < mTileCount; ++i) dizov::Delete(mTileMap[i].mTile);
    mTileCount = 0;
}

void LayerMan::Init(cVykAssetManager* assets) {
    Vyk::CallTrace("LayerMan::Init");
    mpAssetManager = assets;
}

void LayerMan::DeInit() { mpAssetManager = nullptr; }

bool LayerMan::GenTileId(const Point& point, const Point& size, uint32_t& id) {
    int32_t x0 = 0, y0 = 0;
    if (!Corner(point.x, size.x, x0) || !Corner(point.y, size.y, y0)) return false;
    id = ((uint32_t(x0) + 32768u) % 65536u) * 65536u + (uint32_t(y0) + 32768u);
    return true;
}

uint32_t LayerMan::GenTileId(const Point& point, const Point& size) {
    uint32_t id = 0;
    return GenTileId(point, size, id) ? id : 0;
}

int32_t LayerMan::GetLayerIDFromGUID(int64_t guid) {
    for (int32_t i = 0; i < eNUMLAYERTYPES; ++i)
        if (sLayerData[i].mLayerTypeGuid == uint64_t(guid)) return i;
    return -1;
}

uint32_t LayerMan::Lower(uint32_t id) const {
    return uint32_t(std::lower_bound(mTileMap, mTileMap + mTileCount, id, [](const TileEntry& e, uint32_t k) { return e.mId < k; }) -
                    mTileMap);
}

TileHandle* LayerMan::GetTileHandle(const Point& point) const {
    uint32_t id = 0;
    if (!GenTileId(point, kLookupTileSize, id)) return nullptr;
    const uint32_t at = Lower(id);
    return at < mTileCount && mTileMap[at].mId == id ? mTileMap[at].mTile : nullptr;
}

const didarez::tWorldPainterLayerData* LayerMan::LayerData(assman::cAssetID id) const {
    return mpAssetManager ? mpAssetManager->GetRegistryObject<const didarez::tWorldPainterLayerData>(id) : nullptr;
}

// The layer data under the asset id and the tile its quadtree covers; null when it has none.
const didarez::tWorldPainterLayerData* LayerMan::TileOfAsset(assman::cAssetID assetId, Point& corner, uint32_t& id,
                                                             uint32_t& at) const {
    const didarez::tWorldPainterLayerData* data = LayerData(assetId);
    const didarez::tWorldPainterQuadTreeData* tree = data ? data->m_pQuadTree.get() : nullptr;
    if (!tree || !TileOf(*tree, corner, id)) return nullptr;
    at = Lower(id);
    return data;
}

void LayerMan::RegisterStreamedTile(assman::cAssetID assetId) {
    Point c;
    uint32_t id = 0, at = 0;
    const didarez::tWorldPainterLayerData* data = TileOfAsset(assetId, c, id, at);
    if (!data) return;
    TileHandle* tile = at < mTileCount && mTileMap[at].mId == id ? mTileMap[at].mTile : nullptr;
    if (!tile) {
        if (mTileCount == kMaxTiles) {
            if (!mReportedFull) OSReport("LayerMan: more than %u tiles; the rest are not registered\n", kMaxTiles);
            mReportedFull = true;
            return;
        }
        tile = new (dizov::kMemCategory_LivingWorld, "TileHandle", 0) TileHandle(this, c);
        if (!tile) return;
        std::move_backward(mTileMap + at, mTileMap + mTileCount, mTileMap + mTileCount + 1);
        mTileMap[at] = {id, tile};
        ++mTileCount;
    }
    const int32_t layer = GetLayerIDFromGUID(data->m_iLayerTypeGuid);
    if (layer >= 0) tile->pLayer[layer] = data;
}

void LayerMan::UnRegisterStreamedTile(assman::cAssetID assetId) {
    Point c;
    uint32_t id = 0, at = 0;
    const didarez::tWorldPainterLayerData* data = TileOfAsset(assetId, c, id, at);
    if (!data || at == mTileCount || mTileMap[at].mId != id) return;
    TileHandle* tile = mTileMap[at].mTile;
    const int32_t layer = GetLayerIDFromGUID(data->m_iLayerTypeGuid);
    if (layer >= 0) tile->pLayer[layer] = nullptr;
    if (!tile->IsEmpty()) return;
    std::move(mTileMap + at + 1, mTileMap + mTileCount, mTileMap + at);
    --mTileCount;
    {
        // A tile leaving must not stay on the load lists.
        mloadInProgressMutex.Lock(Qe::Thread::kTimeoutNone);
        auto drop = [tile](TileHandle** list, uint32_t& count) {
            count = uint32_t(std::remove(list, list + count, tile) - list);
        };
        drop(mloadInProgressList, mLoadInProgressCount);
        drop(mTileList, mTileListCount);
        mloadInProgressMutex.Unlock();
    }
    dizov::Delete(tile);
}

int16_t LayerMan::GetDataID(const Point& point, const TileHandle* tile, eLayerID layer, const void* hint) {
    if (!tile || layer < 0 || layer >= eNUMLAYERTYPES) return -1;
    const didarez::tWorldPainterLayerData* data = tile->pLayer[layer];
    const didarez::tWorldPainterQuadTreeData* tree = data ? data->m_pQuadTree.get() : nullptr;
    if (!tree || tree->m_uiNumNodes == 0) return -1;
    return DoQuadTreeLookup(point, tree, hint);
}

uint64_t LayerMan::GetAttribData(eLayerID layer, const Point& point, const void* hint) const {
    const TileHandle* tile = GetTileHandle(point);
    const int16_t index = GetDataID(point, tile, layer, hint);
    if (index < 0) return 0;
    const didarez::tWorldPainterDictionaryData* dictionary = tile->pLayer[layer]->m_pDictionary.get();
    if (!dictionary || uint32_t(index) >= dictionary->m_NumEntryTableSlots) return 0;
    const didarez::tWorldPainterDictionaryData::tEntryTable* table = dictionary->m_pEntryTable.get();
    if (!table || !zt::core::IsInConsoleMemory(table + index, sizeof *table)) return 0;
    const uint8_t* entry = table[index].m_pEntry.get();
    if (!entry || table[index].m_iSize < 4u || !zt::core::IsInConsoleMemory(entry, 4)) return 0;
    const uint32_t v = uint32_t(entry[0]) << 24 | uint32_t(entry[1]) << 16 | uint32_t(entry[2]) << 8 | entry[3];
    const tLayerData& row = sLayerData[layer];
    for (uint32_t i = 0; i < row.mPaletteSize; ++i)
        if (uint32_t(row.mPalette[i].mGuid >> 32) == v) return Attrib::StringToKey(row.mPalette[i].mName);
    return 0;
}

bool LayerMan::AddLoadInProgress(TileHandle* tile) {
    mloadInProgressMutex.Lock(Qe::Thread::kTimeoutNone);
    const bool room = mLoadInProgressCount < kMaxLoadInProgress;
    if (room) mloadInProgressList[mLoadInProgressCount++] = tile;
    mloadInProgressMutex.Unlock();
    return room;
}

void LayerMan::OnTileLoaded(TileHandle* tile) {
    mloadInProgressMutex.Lock(Qe::Thread::kTimeoutNone);
    TileHandle** end = mloadInProgressList + mLoadInProgressCount;
    TileHandle** found = std::find(mloadInProgressList, end, tile);
    if (found != end) {
        std::move(found + 1, end, found);
        --mLoadInProgressCount;
    }
    if (mTileListCount < kMaxTileList) mTileList[mTileListCount++] = tile;
    mloadInProgressMutex.Unlock();
}

uint32_t LayerMan::GetTileListCount() {
    mloadInProgressMutex.Lock(Qe::Thread::kTimeoutNone);
    const uint32_t n = mTileListCount;
    mloadInProgressMutex.Unlock();
    return n;
}

}  // namespace WorldPainter
