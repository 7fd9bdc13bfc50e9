#include "scaffold/RibbonAssetHelper.h"

#include <cstring>

#include "assets/VykAssetManager.h"
#include "assets/AssetList.h"
#include "assman/ArenaAssetInfo.h"
#include "code/assets/GameAssetManager.h"
#include "code/main/VykAppMan.h"
#include "code/util/ExceptionManager.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "thread/ThreadTypes.h"

cRibbonAssetHelper gRibbonAssetHelper;

void cRibbonAssetsLoaded::OnComplete(assman::cAssetID id) {
    if (cArena* arena = mAssetManager ? mAssetManager->GetRegistryObject<cArena>(id) : nullptr) {
        if (mRecords) SwapArenaRecords(*arena, kAssetType_EnviroInstance, kAssetType_Ribbon, *mRecords);
        mAssetManager->SendPresRegArenaMsg(id);
    }
    mComplete.store(true);
}

void cRibbonAssetsLoaded::OnFail(assman::cAssetID) {
    mFailed.store(true);
    mComplete.store(true);
}

assman::cAssetID cRibbonAssetHelper::Add(const char* fileName) {
    if (!fileName || std::strlen(fileName) >= kMaxFileName) return assman::kNullAssetID;
    const assman::cAssetID id = assman::FilenameToAssetID(fileName);
    for (uint32_t i = 0; i < mNumAssets; ++i)
        if (uint64_t(mAssets[i].mAssetID) == uint64_t(id)) return id;
    if (mNumAssets >= kMaxAssets) return assman::kNullAssetID;
    tRibbonAssetInfo& info = mAssets[mNumAssets++];
    std::memcpy(info.mFileName, fileName, std::strlen(fileName) + 1);
    info.mAssetID = id;
    info.mLoaded = false;
    info.mRibbons.mSwaps.clear();
    return id;
}

void cRibbonAssetHelper::WaitPass(cGameAssetManager* manager) {
    Vyk::ExceptionManager::NGCSpecialChecks();
    manager->Update();
    Qe::Thread::ThreadSleep(1);
}

void cRibbonAssetHelper::LoadAssets() {
    cGameAssetManager* manager = Vyk::GetGameAssetManager();
    if (!manager) return;
    for (uint32_t i = 0; i < mNumAssets; ++i) {
        tRibbonAssetInfo& info = mAssets[i];
        if (info.mLoaded) continue;
        if (manager->GetAssetInfo(info.mAssetID)) {
            manager->AddAssetInfoRef(info.mAssetID);
        } else {
            assman::cAssetInfo created;
            if (!assman::SyncCreateArenaAssetInfo(info.mFileName, created)) {
                OSReport("Ribbon assets: \"%s\" skipped\n", info.mFileName);
                continue;  // tried again by the next LoadAssets
            }
            manager->AddAssetInfo(info.mAssetID, created);
        }
        info.mRibbons.mSwaps.clear();
        cRibbonAssetsLoaded loaded(manager, &info.mRibbons);
        manager->LoadAsset(info.mFileName, info.mAssetID, assman::kAssetType_Arena, &loaded,
                           dizov::XAllocator::Instance()->GetResourceAllocator(dizov::kMemCategory_Asset));
        while (!loaded.mComplete.load()) WaitPass(manager);
        if (loaded.mFailed.load()) {
            OSReport("Ribbon assets: \"%s\" did not load\n", info.mFileName);
            manager->RemoveAssetInfoRef(info.mAssetID);
            continue;
        }
        info.mLoaded = true;
    }
}

void cRibbonAssetHelper::UnloadAssets() {
    cGameAssetManager* manager = Vyk::GetGameAssetManager();
    for (uint32_t n = mNumAssets; n-- > 0;) {
        tRibbonAssetInfo& info = mAssets[n];
        if (!info.mLoaded || !manager) continue;
        RestoreArenaRecords(manager->GetRegistryObject<cArena>(info.mAssetID), info.mRibbons);
        manager->SendPresDRegArenaMsg(info.mAssetID);
        manager->UnloadAsset(info.mAssetID);
        manager->RemoveAssetInfoRef(info.mAssetID);
        info.mLoaded = false;
    }
    mNumAssets = 0;
}
