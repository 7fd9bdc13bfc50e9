#pragma once
// What the game asset tests share: the category allocator, the arena library and world types,
// the event system, and a game asset manager over a registry of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "event/Broadcaster.h"

namespace assets::test {

using Bytes = std::vector<uint8_t>;

// Brings the allocator, arenas (world types, and the render texture and palette types as plain
// types) and the event system up once.
void StartOnce();

class GameAssetTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads an arena file as the asset layer does; null when refused.
    assman::cAsset* LoadArena(assman::cAssetID id, const Bytes& file);
    // A plain asset of `size` patterned bytes.
    assman::cAsset* LoadPlain(assman::cAssetID id, assman::cAssetType type, uint32_t size);

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    cVykAssetManager* manager = nullptr;
};

}  // namespace assets::test
