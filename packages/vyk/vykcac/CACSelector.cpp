#include "vykcac/CACSelector.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "vykcac/CACRecord.h"
#include "vykcac/CACTransform.h"

namespace Vyk::CAC {

namespace {

using Loader = Character::CharacterRecipeLoader;

bool In(const Loader* loader, Loader::State state) { return loader && loader->GetState() == state; }

}  // namespace

// ---- items ----

CACSelectorItem::~CACSelectorItem() { dizov::Delete(mLoaderPlaceholder); }

CACSelectorItem& CACSelectorItem::operator=(CACSelectorItem&& other) noexcept {
    if (this == &other) return *this;
    dizov::Delete(mLoaderPlaceholder);
    mLoaderPlaceholder = other.mLoaderPlaceholder;
    other.mLoaderPlaceholder = nullptr;
    mStatus = other.mStatus;
    mAssetID = other.mAssetID;
    mPartID = other.mPartID;
    mDisplayData = other.mDisplayData;
    mScreenIndex = other.mScreenIndex;
    return *this;
}

void CACSelectorRecipeLoadedCallback::MessageReceivedImpl(assman::cAssetID id) {
    if (mSelector) mSelector->ReceiveRecipeLoadedMessage(id);
}

// ---- the ring ----

const SelectorPosition CACSelector::kHiddenPosition{0.0f, -200.0f, 0.5f};

CACSelector::CACSelector(PARTSLOT slot, const ICACSelectorTunables* tunables, Character::CharacterEntity* master, ICACEntityLoader* loader,
                         const CACPartDB* partdb, bool /*drawOutput: no debug overlay here*/)
    : mDisplayData(tunables), mSlot(slot), mCACMaster(master), mPartDB(partdb), mEntityLoader(loader) {
    // The tunables are the caller's: a negative count shows or loads nothing.
    mNumToShow = tunables ? std::max(0, tunables->GetNumToShow()) : 0;
    mNumToLoad = tunables ? std::max(0, tunables->GetNumToLoad()) : 0;
    std::snprintf(mLoadingName, sizeof mLoadingName, "cac_ring_%s", slot >= 0 && slot < MAX_PARTSLOT ? kPartSlotNames[slot] : "");
    mRecipeLoadedCallback = new (dizov::kMemCategory_CAC, "CACSelector::mRecipeLoadedCallback", 0) CACSelectorRecipeLoadedCallback(this);
}

CACSelector::~CACSelector() {
    if (mLinked && mMsgHandler) mMsgHandler->ReleaseRecipeLoadedMsg();
    dizov::Delete(mRecipeLoadedCallback);
}

int32_t CACSelector::Wrap(int64_t index) const {
    const int64_t n = int64_t(mItems.size());
    return n ? int32_t(((index % n) + n) % n) : 0;
}

void CACSelector::Load(const _CACPartID& selected, uint32_t manufacturerID, eCACDozozShopTypes skateshop, CACRecord* playerRec,
                       ICACMessageHandler* handler) {
    mMsgHandler = handler;
    mManufacturer = manufacturerID;
    if (manufacturerID != 0) {
        const size_t used = std::strlen(mLoadingName);
        std::snprintf(mLoadingName + used, sizeof mLoadingName - used, "_%u_", manufacturerID);
    }
    if (mMsgHandler && mRecipeLoadedCallback) {
        mMsgHandler->LinkRecipeLoadedMsg(mRecipeLoadedCallback);
        mLinked = true;
    }

    std::vector<const CACPart*> parts;
    if (skateshop == eCACDozozShopTypes_Backpack) {
        std::vector<_CACPartID> ids;
        if (playerRec) playerRec->GetOwnedPartIDs(ids, mSlot, true);
        if (mPartDB) mPartDB->ConvertToPartRefList(parts, ids);
    } else if (mPartDB) {
        // Listed with the manufacturer as the brand: a brand's ring shows that brand's parts.
        mPartDB->GetParts(parts, mSlot, true, eCACShape_1, mManufacturer, 1, 0, false);
        mPartDB->FilterPartsForDisplay(parts, skateshop);
    }
    if (mManufacturer != 0 && !parts.empty())
        std::erase_if(parts, [&](const CACPart* p) { return uint32_t(p->mManufacturerID) != mManufacturer; });
    if (mSlot == BOTTOM) std::stable_sort(parts.begin(), parts.end(), [](const CACPart* a, const CACPart* b) { return a->mPantStyle < b->mPantStyle; });

    const int32_t n = int32_t(parts.size());
    if (n > 0) {
        mNumToLoad = std::min(mNumToLoad, n);
        mNumToShow = std::min(mNumToShow, n);
        mPositions.clear();
        if (mDisplayData) mDisplayData->GetPositions(mPositions, mNumToShow);
        mItems.clear();
        mItems.reserve(std::max<size_t>(kItemsInPlace, size_t(n)));
        for (const CACPart* p : parts) mItems.emplace_back(p->ID());
        int32_t selection = -1;
        for (int32_t i = 0; i < n; ++i)
            if (mItems[size_t(i)].mPartID == selected) selection = i;
        for (int32_t i = 0; selection < 0 && i < n; ++i)
            if (parts[size_t(i)]->mLockGroup == 0) selection = i;
        mSelectedIndex = selection < 0 ? 0 : selection;
        mItems[size_t(mSelectedIndex)].mDisplayData = 1;
        InitialLoadRequests();
    }
    mStatus = eCACSelectorStatus_Showing;
}

void CACSelector::InitialLoadRequests() {
    int32_t requested = 0;
    auto request = [&](int32_t index) {
        CACSelectorItem& item = mItems[size_t(index)];
        if (requested >= mNumToLoad || item.mStatus != eSelectorAssetStatus_None) return;
        ItemLoadRecipe(item);
        ++requested;
    };
    request(mSelectedIndex);
    for (int32_t b = 1; requested < mNumToLoad && b <= int32_t(mItems.size()); ++b) {
        request(Wrap(int64_t(mSelectedIndex) - b));
        request(Wrap(int64_t(mSelectedIndex) + b));
    }
}

void CACSelector::ItemLoadRecipe(CACSelectorItem& item) {
    mLoadingNumber = mLoadingNumber >= kMaxLoadingNumber ? 0 : mLoadingNumber + 1;
    char name[sizeof mLoadingName + 11];  // the ring's name and any int32_t
    std::snprintf(name, sizeof name, "%s%d", mLoadingName, mLoadingNumber);
    const tPartMap map{{mSlot, item.mPartID}};
    dizov::Delete(item.mLoaderPlaceholder);
    item.mLoaderPlaceholder = mEntityLoader ? mEntityLoader->CreateCaCPartsLoader(name, mCACMaster, map) : nullptr;
    if (!item.mLoaderPlaceholder) {
        item.mStatus = eSelectorAssetStatus_None;
        return;
    }
    item.mStatus = eSelectorAssetStatus_Loading;
    item.mLoaderPlaceholder->Load();
    item.mAssetID = item.mLoaderPlaceholder->GetAssetID();
}

void CACSelector::ReceiveRecipeLoadedMessage(assman::cAssetID id) {
    for (CACSelectorItem& item : mItems) {
        if (item.mStatus != eSelectorAssetStatus_Loading || !In(item.mLoaderPlaceholder, Loader::State_Loaded) ||
            item.mLoaderPlaceholder->GetAssetID() != id)
            continue;
        item.mStatus = eSelectorAssetStatus_Loaded;
        item.mAssetID = id;
        return;
    }
}

void CACSelector::UnloadItem(CACSelectorItem& item) {
    switch (item.mStatus) {
        case eSelectorAssetStatus_Loaded:
        case eSelectorAssetStatus_Visible:
        case eSelectorAssetStatus_Hidden:
            item.mStatus = eSelectorAssetStatus_Unloading;
            if (In(item.mLoaderPlaceholder, Loader::State_Loaded)) item.mLoaderPlaceholder->Unload(nullptr);
            break;
        case eSelectorAssetStatus_Unloading:
            if (!item.mLoaderPlaceholder || In(item.mLoaderPlaceholder, Loader::State_Unloaded)) {
                dizov::Delete(item.mLoaderPlaceholder);
                item.mLoaderPlaceholder = nullptr;
                item.mStatus = eSelectorAssetStatus_None;
                item.mAssetID = assman::kNullAssetID;
                item.mScreenIndex = -1;
            }
            break;
        case eSelectorAssetStatus_None:
        case eSelectorAssetStatus_Loading: break;  // a loading item is unloaded once it has loaded
    }
}

void CACSelector::UpdatePendingUnloads() {
    for (CACSelectorItem& item : mItems) {
        // A recipe that failed to load is never announced: it is given up instead of waited for.
        if (item.mStatus == eSelectorAssetStatus_Loading && In(item.mLoaderPlaceholder, Loader::State_Loaded) &&
            !item.mLoaderPlaceholder->GetRecipe())
            item.mStatus = eSelectorAssetStatus_Unloading;
        if (item.mStatus == eSelectorAssetStatus_Unloading) UnloadItem(item);
    }
}

void CACSelector::Update(float) {
    UpdatePendingUnloads();
    switch (mStatus) {
        case eCACSelectorStatus_Showing: DoShowTasks(); break;
        case eCACSelectorStatus_Moving: DoMoveTasks(); break;
        case eCACSelectorStatus_Hiding: DoHideTasks(); break;
        case eCACSelectorStatus_Unloading: DoUnloadingTasks(); break;
        case eCACSelectorStatus_Ready:
        case eCACSelectorStatus_Loading: break;
    }
}

void CACSelector::DoShowTasks() {
    const int32_t n = int32_t(mItems.size());
    if (n == 0) return;
    std::vector<int32_t> at(size_t(n), -1);
    const int32_t half = mNumToShow / 2;
    for (int32_t k = 0; k < mNumToShow; ++k) at[size_t(Wrap(int64_t(mSelectedIndex) - half + k))] = k;
    for (int32_t i = 0; i < n; ++i) {
        CACSelectorItem& item = mItems[size_t(i)];
        const int32_t position = at[size_t(i)];
        if (position >= 0) {
            const bool shown = item.mStatus == eSelectorAssetStatus_Loaded || item.mStatus == eSelectorAssetStatus_Visible;
            if (item.mStatus == eSelectorAssetStatus_Hidden || (shown && item.mScreenIndex != position)) {
                DrawItem(position, item);
                item.mScreenIndex = position;
            }
        } else if (item.mStatus == eSelectorAssetStatus_Visible) {
            HideItem(item);
            item.mScreenIndex = -1;
        }
    }
}

void CACSelector::DrawItem(int32_t position, CACSelectorItem& item) {
    if (item.mStatus == eSelectorAssetStatus_Loading) return;
    // The tunables may hold fewer positions than they show: only those held are drawn.
    if (position < 0 || size_t(position) >= mPositions.size()) return;
    const SelectorPosition& p = mPositions[size_t(position)];
    const float x = mDisplayData ? mDisplayData->GetXRotation() : 0.0f, y = mDisplayData ? mDisplayData->GetYRotation() : 0.0f;
    const float scale = mDisplayData ? mDisplayData->GetScale() : 1.0f;
    const Matrix44 m = CACTransform().Translate(p.x, p.y, p.z).RotateX(x * kDegreesToRadians).RotateY(y * kDegreesToRadians).Scale(scale).m;
    const eRenderCommand command = item.mStatus == eSelectorAssetStatus_Loaded ? eRenderCommand_Recipe : eRenderCommand_Transform;
    if (mMsgHandler) mMsgHandler->SendRenderCharacter(item.mAssetID, eCharacterMode_None, m, command);
    item.mStatus = eSelectorAssetStatus_Visible;
}

void CACSelector::HideItem(CACSelectorItem& item) {
    const Matrix44 m = CACTransform().Translate(kHiddenPosition.x, kHiddenPosition.y, kHiddenPosition.z).m;
    if (mMsgHandler) mMsgHandler->SendRenderCharacter(item.mAssetID, eCharacterMode_None, m, eRenderCommand_Transform);
    item.mStatus = eSelectorAssetStatus_Hidden;
}

void CACSelector::DoHideTasks() {
    for (CACSelectorItem& item : mItems)
        if (item.mStatus == eSelectorAssetStatus_Visible) HideItem(item);
}

void CACSelector::DoMoveTasks() {
    const int32_t n = int32_t(mItems.size());
    std::vector<bool> inWindow(size_t(n), false);
    const int32_t first = Wrap(int64_t(mSelectedIndex) - mNumToLoad / 2);
    for (int32_t k = 0; k < mNumToLoad; ++k) inWindow[size_t(Wrap(int64_t(first) + k))] = true;
    for (int32_t i = 0; i < n; ++i) {
        CACSelectorItem& item = mItems[size_t(i)];
        if (inWindow[size_t(i)] && item.mStatus == eSelectorAssetStatus_None) ItemLoadRecipe(item);
        else if (!inWindow[size_t(i)] && item.mStatus != eSelectorAssetStatus_None) UnloadItem(item);
    }
    mStatus = eCACSelectorStatus_Showing;
}

void CACSelector::DoUnloadingTasks() {
    bool allNone = true;
    for (CACSelectorItem& item : mItems) {
        if (item.mStatus != eSelectorAssetStatus_None) UnloadItem(item);
        allNone = allNone && item.mStatus == eSelectorAssetStatus_None;
    }
    if (!allNone) return;
    mItems.clear();
    mSelectedIndex = -1;
    if (mLinked && mMsgHandler) mMsgHandler->ReleaseRecipeLoadedMsg();
    mLinked = false;
    mStatus = eCACSelectorStatus_Ready;
}

void CACSelector::Select(int32_t index, _CACPartID& out) {
    mItems[size_t(mSelectedIndex)].mDisplayData = 0;
    mSelectedIndex = index;
    mItems[size_t(index)].mDisplayData = 1;
    out = mItems[size_t(index)].mPartID;
    mStatus = eCACSelectorStatus_Moving;
}

void CACSelector::Next(_CACPartID& out) {
    out = kInvalidPartID;
    if (!mItems.empty()) Select(Wrap(int64_t(mSelectedIndex) - 1), out);
}

void CACSelector::Previous(_CACPartID& out) {
    out = kInvalidPartID;
    if (!mItems.empty()) Select(Wrap(int64_t(mSelectedIndex) + 1), out);
}

_CACPartID CACSelector::GetCurrentSelection() const { return mItems.empty() ? kInvalidPartID : mItems[size_t(mSelectedIndex)].mPartID; }

bool CACSelector::IsReady(PARTSLOT slot) const {
    return slot == mSlot && (mStatus == eCACSelectorStatus_Ready || mStatus == eCACSelectorStatus_Showing || mStatus == eCACSelectorStatus_Moving);
}

// ---- the manager ----

CACSelectorManager::CACSelectorManager() { Initialize(); }

CACSelectorManager::~CACSelectorManager() { dizov::Delete(mCurrentRing); }

void CACSelectorManager::Initialize() {
    mActiveSlot = MAX_PARTSLOT;
    mCurrentCommand.clear();
    mShutdown = mActive = mbDrawDebugOutput = false;
    mManufacturerID = 0;
    mDozozShop = eCACDozozShopTypes_InitialCAC;
}

void CACSelectorManager::Startup(CACRecord* playerRec, const CACPartDB* partdb, Character::CharacterEntity* master, ICACMessageHandler* handler,
                                 ICACEntityLoader* loader) {
    mPlayerRec = playerRec, mPartDB = partdb, mMasterRecipe = master, mMsgHandler = handler, mEntityLoader = loader;
    Initialize();
}

void CACSelectorManager::Purge() { mPartDB = nullptr, mMasterRecipe = nullptr, mMsgHandler = nullptr, mEntityLoader = nullptr; }

void CACSelectorManager::Show(PARTSLOT slot, const ICACSelectorTunables* tunables, uint32_t manufacturerID, bool, eCACDozozShopTypes skateshop) {
    mDozozShop = skateshop;
    if (slot == MAX_PARTSLOT) return;
    mManufacturerID = manufacturerID;
    mTunables = tunables;
    if (mCurrentRing && (mCurrentRing->GetSlot() != slot || mCurrentRing->GetManufacturer() != manufacturerID)) {
        mCurrentCommand.push_back(eCACSelRingCmd_Hide);
        LoadRing(slot);
    } else if (!mCurrentRing) {
        LoadRing(slot);
    }
    mCurrentCommand.push_back(eCACSelRingCmd_Show);
}

bool CACSelectorManager::LoadRing(PARTSLOT slot) {
    mActiveSlot = slot;
    if (mCurrentRing) mCurrentCommand.push_back(eCACSelRingCmd_Unload);
    mCurrentCommand.push_back(eCACSelRingCmd_Load);
    return true;
}

void CACSelectorManager::QueueUnload() {
    mShutdown = false;
    mCurrentCommand.push_back(eCACSelRingCmd_Unload);
}

void CACSelectorManager::Next(_CACPartID& out) {
    out = kInvalidPartID;
    if (mCurrentRing) mCurrentRing->Next(out);
}

void CACSelectorManager::Previous(_CACPartID& out) {
    out = kInvalidPartID;
    if (mCurrentRing) mCurrentRing->Previous(out);
}

_CACPartID CACSelectorManager::GetCurrentSelection() { return mCurrentRing ? mCurrentRing->GetCurrentSelection() : kInvalidPartID; }

bool CACSelectorManager::IsReady(PARTSLOT slot, uint32_t manufacturer) {
    return mCurrentRing && mCurrentRing->GetSlot() == slot && mCurrentRing->GetManufacturer() == manufacturer && mCurrentRing->IsReady(slot);
}

void CACSelectorManager::Update(float elapsed) {
    if (!mCurrentCommand.empty()) {
        switch (mCurrentCommand.front()) {
            case eCACSelRingCmd_Load:
                if (!mCurrentRing) {
                    mCurrentRing = new (dizov::kMemCategory_CAC, "CACSelectorManager::LoadRing", 0)
                        CACSelector(mActiveSlot, mTunables, mMasterRecipe, mEntityLoader, mPartDB, mbDrawDebugOutput);
                    if (mCurrentRing) mCurrentRing->Load(kInvalidPartID, mManufacturerID, mDozozShop, mPlayerRec, mMsgHandler);
                    else mCurrentCommand.pop_front();  // no memory: nothing to wait for
                } else {
                    mShutdown = false;
                    mCurrentCommand.pop_front();
                }
                break;
            case eCACSelRingCmd_Hide:
                mActive = false;
                if (mCurrentRing) mCurrentRing->Hide();
                mCurrentCommand.pop_front();
                break;
            case eCACSelRingCmd_Show:
                if (mCurrentRing) {
                    mCurrentRing->Show();
                    mActive = true;
                }
                mCurrentCommand.pop_front();
                break;
            case eCACSelRingCmd_Unload:
                mActive = false;
                if (mCurrentRing && !mCurrentRing->GetItems().empty()) {
                    mCurrentRing->Unload();
                } else {
                    dizov::Delete(mCurrentRing);
                    mCurrentRing = nullptr;
                    mCurrentCommand.pop_front();
                    mShutdown = mCurrentCommand.empty();
                }
                break;
            default: mCurrentCommand.pop_front(); break;
        }
    }
    if (mCurrentRing) mCurrentRing->Update(elapsed);
}

}  // namespace Vyk::CAC
