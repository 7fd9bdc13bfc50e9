#pragma once
// The ribbon assets: arenas loaded once per game whose environment instances the presentation
// draws as ribbons. A game adds their file names, loads them all (blocking the main loop while
// the console checks and the asset manager keep running) and unloads them when it goes.
#include <array>
#include <atomic>
#include <cstdint>

#include "assman/AssetID.h"
#include "assman/AssetRequestCallback.h"
#include "code/assets/LevelLoader.h"

class cGameAssetManager;

// Ends one ribbon wait either way; a loaded arena's environment instances are shown as ribbons.
class cRibbonAssetsLoaded : public assman::cAssetRequestCallback {
public:
    cRibbonAssetsLoaded(cGameAssetManager* manager, tTextureArenaRecords* records) : mAssetManager(manager), mRecords(records) {}
    void OnComplete(assman::cAssetID id) override;
    void OnFail(assman::cAssetID id) override;

    cGameAssetManager* mAssetManager;
    tTextureArenaRecords* mRecords;  // where the retyped records are kept
    std::atomic<bool> mFailed{false};
    std::atomic<bool> mComplete{false};  // set last
};

class cRibbonAssetHelper {
public:
    static constexpr uint32_t kMaxAssets = 64;
    static constexpr uint32_t kMaxFileName = 256;  // with the terminator

    struct tRibbonAssetInfo {
        char mFileName[kMaxFileName];
        assman::cAssetID mAssetID;
        bool mLoaded;
        tTextureArenaRecords mRibbons;  // the records shown as ribbons while loaded
    };

    // The file's asset id; the null id, nothing added, when the list is full or the name does not
    // fit. A name already listed is not added twice.
    assman::cAssetID Add(const char* fileName);
    void LoadAssets();    // main thread; a file that cannot be loaded stays not loaded
    void UnloadAssets();  // last to first, then the list is empty

    uint32_t GetNumAssets() const { return mNumAssets; }
    const tRibbonAssetInfo& GetAsset(uint32_t i) const { return mAssets[i]; }

private:
    static void WaitPass(cGameAssetManager* manager);

    std::array<tRibbonAssetInfo, kMaxAssets> mAssets{};
    uint32_t mNumAssets = 0;
};

extern cRibbonAssetHelper gRibbonAssetHelper;
