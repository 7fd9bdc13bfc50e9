#pragma once
// The editor's rings: each shows the parts of one slot as small models around the edited skater.
// Every item is its own recipe, cut from the master with one part and loaded on the character
// thread, drawn at the screen position the display tunables give and hidden or unloaded when it
// leaves the visible or loaded window. The selector manager holds at most one ring and changes
// rings through a queue, so the old ring has unloaded before the new one loads.
//
// Main thread; recipe completion arrives as the recipe-loaded message through the message
// handler's link.
#include <cstdint>
#include <deque>
#include <vector>

#include "assman/AssetRequestCallback.h"
#include "vykcac/CACMessageHandler.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecipeLoaders.h"

namespace Vyk::CAC {

class CACRecord;
class CACSelector;

enum eSelectorAssetStatus : int32_t {
    eSelectorAssetStatus_None = 0,
    eSelectorAssetStatus_Loading = 1,
    eSelectorAssetStatus_Loaded = 2,
    eSelectorAssetStatus_Unloading = 3,
    eSelectorAssetStatus_Visible = 4,
    eSelectorAssetStatus_Hidden = 5,
};
enum eCACSelectorStatus : int32_t {
    eCACSelectorStatus_Ready = 0,
    eCACSelectorStatus_Loading = 1,
    eCACSelectorStatus_Showing = 2,
    eCACSelectorStatus_Moving = 3,
    eCACSelectorStatus_Hiding = 4,
    eCACSelectorStatus_Unloading = 5,
};

using SelectorPosition = zt::math::fpu::Vector3Template<float>;

// The caller's display tunables; their values are the front end's.
class ICACSelectorTunables {
public:
    virtual ~ICACSelectorTunables() = default;
    virtual int GetNumToShow() const = 0;
    virtual int GetNumToLoad() const = 0;
    // Up to `count` positions appended to `positions`.
    virtual void GetPositions(std::vector<SelectorPosition>& positions, int count) const = 0;
    virtual void GetReserved() const {}
    virtual float GetXRotation() const = 0;  // degrees
    virtual float GetYRotation() const = 0;  // degrees
    virtual float GetScale() const = 0;
};

// One part of a ring. It owns its loader, so it moves and never copies.
class CACSelectorItem : public assman::cAssetRequestCallback {
public:
    CACSelectorItem() = default;
    explicit CACSelectorItem(const _CACPartID& part) : mPartID(part) {}
    ~CACSelectorItem() override;
    CACSelectorItem(CACSelectorItem&& other) noexcept { *this = static_cast<CACSelectorItem&&>(other); }
    CACSelectorItem& operator=(CACSelectorItem&& other) noexcept;
    CACSelectorItem(const CACSelectorItem&) = delete;
    CACSelectorItem& operator=(const CACSelectorItem&) = delete;
    void OnComplete(assman::cAssetID) override {}

    Character::CharacterRecipeLoader* mLoaderPlaceholder = nullptr;
    eSelectorAssetStatus mStatus = eSelectorAssetStatus_None;
    assman::cAssetID mAssetID = assman::kNullAssetID;
    _CACPartID mPartID = kInvalidPartID;
    uint8_t mDisplayData = 0;  // 1 while the item is the selection
    int32_t mScreenIndex = -1;  // the display position last drawn at
};

class CACSelectorRecipeLoadedCallback : public CACMessageHandlerCallback {
public:
    explicit CACSelectorRecipeLoadedCallback(CACSelector* selector) : mSelector(selector) {}
    void MessageReceivedImpl(assman::cAssetID id) override;
    CACSelector* mSelector;
};

class ICACSelector {
public:
    virtual ~ICACSelector() = default;
    virtual bool IsReady(PARTSLOT slot, uint32_t manufacturer) = 0;
    virtual _CACPartID GetCurrentSelection() = 0;
    virtual void Show(PARTSLOT slot, const ICACSelectorTunables* tunables, uint32_t manufacturerID, bool unused, eCACDozozShopTypes skateshop) = 0;
    virtual void Hide() = 0;
    virtual void Next(_CACPartID& out) = 0;
    virtual void Previous(_CACPartID& out) = 0;
};

class CACSelector {
public:
    static constexpr uint32_t kItemsInPlace = 300;
    static constexpr int32_t kMaxLoadingNumber = 999999;
    static const SelectorPosition kHiddenPosition;

    CACSelector(PARTSLOT slot, const ICACSelectorTunables* tunables, Character::CharacterEntity* master, ICACEntityLoader* loader,
                const CACPartDB* partdb, bool drawOutput);
    ~CACSelector();
    CACSelector(const CACSelector&) = delete;
    CACSelector& operator=(const CACSelector&) = delete;

    void Load(const _CACPartID& selected, uint32_t manufacturerID, eCACDozozShopTypes skateshop, CACRecord* playerRec,
              ICACMessageHandler* handler);
    void Update(float elapsed);
    void Next(_CACPartID& out);
    void Previous(_CACPartID& out);
    void Hide() { mStatus = eCACSelectorStatus_Hiding; }
    void Unload() { mStatus = eCACSelectorStatus_Unloading; }
    void Show() { mStatus = eCACSelectorStatus_Showing; }
    _CACPartID GetCurrentSelection() const;
    bool IsReady(PARTSLOT slot) const;
    void ReceiveRecipeLoadedMessage(assman::cAssetID id);

    PARTSLOT GetSlot() const { return mSlot; }
    uint32_t GetManufacturer() const { return mManufacturer; }
    eCACSelectorStatus GetStatus() const { return mStatus; }
    int32_t GetSelectedIndex() const { return mSelectedIndex; }
    int32_t GetNumToShow() const { return mNumToShow; }
    int32_t GetNumToLoad() const { return mNumToLoad; }
    const std::vector<CACSelectorItem>& GetItems() const { return mItems; }
    const char* GetLoadingName() const { return mLoadingName; }
    int32_t GetLoadingNumber() const { return mLoadingNumber; }
    void SetLoadingNumber(int32_t n) { mLoadingNumber = n; }

private:
    int32_t Wrap(int64_t index) const;  // a non-negative remainder by the item count
    void InitialLoadRequests();
    void ItemLoadRecipe(CACSelectorItem& item);
    void UnloadItem(CACSelectorItem& item);
    void UpdatePendingUnloads();
    void DoShowTasks();
    void DoMoveTasks();
    void DoHideTasks();
    void DoUnloadingTasks();
    void DrawItem(int32_t position, CACSelectorItem& item);
    void HideItem(CACSelectorItem& item);
    void Select(int32_t index, _CACPartID& out);

    int32_t mSelectedIndex = -1;
    int32_t mNumToShow = 0, mNumToLoad = 0;
    const ICACSelectorTunables* mDisplayData;
    std::vector<SelectorPosition> mPositions;
    PARTSLOT mSlot;
    std::vector<CACSelectorItem> mItems;
    Character::CharacterEntity* mCACMaster;
    eCACSelectorStatus mStatus = eCACSelectorStatus_Ready;
    char mLoadingName[64] = {};
    int32_t mLoadingNumber = 0;
    uint32_t mManufacturer = 0;
    const CACPartDB* mPartDB;
    ICACMessageHandler* mMsgHandler = nullptr;
    CACSelectorRecipeLoadedCallback* mRecipeLoadedCallback = nullptr;
    ICACEntityLoader* mEntityLoader;
    bool mLinked = false;  // the recipe-loaded link is this ring's
};

class CACSelectorManager : public ICACSelector {
public:
    enum eCACSelRingCmd : int32_t {
        eCACSelRingCmd_None = 0,
        eCACSelRingCmd_Load = 1,
        eCACSelRingCmd_Hide = 2,
        eCACSelRingCmd_Show = 3,
        eCACSelRingCmd_Next = 4,
        eCACSelRingCmd_Previous = 5,
        eCACSelRingCmd_Unload = 6,
    };

    CACSelectorManager();
    ~CACSelectorManager() override;
    CACSelectorManager(const CACSelectorManager&) = delete;
    CACSelectorManager& operator=(const CACSelectorManager&) = delete;

    void Initialize();
    void Startup(CACRecord* playerRec, const CACPartDB* partdb, Character::CharacterEntity* master, ICACMessageHandler* handler,
                 ICACEntityLoader* loader);
    void Purge();
    void Update(float elapsed);
    bool LoadRing(PARTSLOT slot);
    // The editor's close: Unload queued; mShutdown becomes true once it has completed.
    void QueueUnload();

    bool IsReady(PARTSLOT slot, uint32_t manufacturer) override;
    _CACPartID GetCurrentSelection() override;
    void Show(PARTSLOT slot, const ICACSelectorTunables* tunables, uint32_t manufacturerID, bool unused, eCACDozozShopTypes skateshop) override;
    void Hide() override { mCurrentCommand.push_back(eCACSelRingCmd_Hide); }
    void Next(_CACPartID& out) override;
    void Previous(_CACPartID& out) override;

    PARTSLOT GetCurrentRingSlot() const { return mCurrentRing ? mCurrentRing->GetSlot() : MAX_PARTSLOT; }
    CACSelector* GetCurrentRing() const { return mCurrentRing; }
    const std::deque<eCACSelRingCmd>& GetCommands() const { return mCurrentCommand; }
    bool IsShutdown() const { return mShutdown; }
    bool IsActive() const { return mActive; }
    eCACDozozShopTypes GetShop() const { return mDozozShop; }

private:
    CACSelector* mCurrentRing = nullptr;
    PARTSLOT mActiveSlot = MAX_PARTSLOT;
    std::deque<eCACSelRingCmd> mCurrentCommand;
    bool mShutdown = false, mActive = false, mbDrawDebugOutput = false;
    uint32_t mManufacturerID = 0;
    eCACDozozShopTypes mDozozShop = eCACDozozShopTypes_InitialCAC;
    CACRecord* mPlayerRec = nullptr;
    const CACPartDB* mPartDB = nullptr;
    Character::CharacterEntity* mMasterRecipe = nullptr;
    ICACMessageHandler* mMsgHandler = nullptr;
    const ICACSelectorTunables* mTunables = nullptr;
    ICACEntityLoader* mEntityLoader = nullptr;
};

}  // namespace Vyk::CAC
