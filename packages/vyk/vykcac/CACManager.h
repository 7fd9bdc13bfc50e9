#pragma once
// The create-a-skater editor's model and controller. It owns the part catalogue and the
// selector rings, creates the character manager that shows the skater and its board, and edits
// one customisation record: each editor choice works out the slots it touches, writes the record
// when the choice is accepted (a preview only changes what is shown) and hands the slot-to-part
// list to the shown skater and board. Started without a record it shows a named character.
//
// Every operation that needs the record does nothing, or answers its default, without one; the
// operations that need the shown character do nothing, or answer a null id or false, before the
// display starts or after it is purged. Main thread only; no locks.
#include <cstdint>
#include <vector>

#include "assman/AssetID.h"
#include "ztmath/Matrix.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykcac/ICACAnimator.h"

class CharacterAssetManager;

namespace Vyk::CAC {

class CACRecord;
class CACSelectorManager;
class CaCCharacterManager;
class ICACMessageHandler;
using Vector3 = zt::math::fpu::Vector3Template<float>;

enum eCACManagerLoadingState : int32_t {
    CACMANAGERSTATE_LOADINGPARTSDB = 0,
    CACMANAGERSTATE_LOADINGDISPLAY = 1,
    CACMANAGERSTATE_LOADED = 2,
    CACMANAGERSTATE_UNLOADINGDISPLAY = 3,
    CACMANAGERSTATE_UNLOADINGPARTSDB = 4,
    CACMANAGERSTATE_UNLOADED = 5,
};

using eCACItemSelectorCategories = int32_t;  // 0 to 9, see GetSlotAssociatedToCategory
using tAffectedSlots = std::vector<PARTSLOT>;

class ICACAsyncController {
public:
    virtual ~ICACAsyncController() = default;
    virtual bool IsLoaded() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsShuttingDown() = 0;
};

class ICACUIController {
public:
    virtual ~ICACUIController() = default;
    virtual eCACHead GetCurrentHead() = 0;
    virtual void GetCurrentHairAttributes(eCACHeadHair& hairStyle, int& hairColour) = 0;
    virtual void GetCurrentBeardAttributes(eCACBeard& beardstyle, int& beardcolour) = 0;
    virtual uint32_t GetAvailableItemsCount(PARTSLOT slot, eCACDozozShopTypes skateshop) = 0;
    virtual PLAYERS GetActivePlayer() = 0;
    virtual void SetCharacterIdleAnimation(eCaCAnimation anim, bool force) = 0;
    virtual void PlayCharacterAnimation(eCaCAnimation anim) = 0;
    virtual void ChangeSkinItemsColour(int colourIndex, bool install) = 0;
    virtual int GetSkinColourIndex() = 0;
    virtual bool AcceptCurrentRingSelection() = 0;
    virtual void RevertToInstalledItem(PARTSLOT slot) = 0;
    virtual void PreviewCurrentRingSelection() = 0;
    virtual void ChangeCharacterHead(eCACHead headStyle, bool install) = 0;
    virtual void ChangeCharacterBeard(eCACBeard beardstyle, int beardcolour, bool install) = 0;
    virtual void ChangeCharacterHair(eCACHeadHair hairstyle, int haircolour, bool install) = 0;
    virtual void RemoveItemFromCharacter(PARTSLOT slot) = 0;
    virtual void CommitChanges() = 0;
    virtual void GetCharacterAssetID(assman::cAssetID& assetID, PLAYERS player) = 0;
    virtual void RotateCharacterByRadians(float rotateby) = 0;
    virtual void MoveAndRotateOnScreenCharacter(const Vector3& pos, float degreesYrotation) = 0;
    virtual void MoveAndRotateOnScreenSkateboard(const Vector3& pos, float degreesXrotation, float degreesYrotation) = 0;
    virtual bool IsActiveCharacterReadyForSave() = 0;
    virtual bool IsPlayerWearingPantsThatSupportBelt() = 0;
    virtual void SetCharacterGestureSet(eCACCharacterGestures gestures) = 0;
    virtual eCACCharacterGestures GetCharacterGestureSet() = 0;
    virtual void SetCharacterStance(eCACCharacterStance stance) = 0;
    virtual eCACCharacterStance GetCharacterStance() = 0;
    virtual void SetCharacterGender(eCACCharacterGender gender) = 0;
    virtual eCACCharacterGender GetCharacterGender() = 0;
    virtual void SetTruckTightness(float value) = 0;
    virtual float GetTruckTightness() = 0;
    virtual void SetWheelStiffness(float value) = 0;
    virtual float GetWheelStiffness() = 0;
    virtual void InstallPart(_CACPartID& newPart) = 0;
    virtual void GetPartsByCategoryAndBrand(PARTSLOT slot, uint32_t category, uint32_t brand, std::vector<const CACPart*>& parts,
                                            bool sponsoredOnly) = 0;
    virtual void GetCurrentPartId(PARTSLOT slot, _CACPartID& curPart) = 0;
    virtual PARTSLOT GetSlotAssociatedToCategory(eCACItemSelectorCategories category) = 0;
    virtual void LoadDataForSponsorSelection() = 0;
    virtual void UnloadDataForSponsorSelection() = 0;
};

class CACManager : public ICACAsyncController, public ICACUIController {
public:
    CACManager();
    ~CACManager() override;  // Purge, then the rings and the catalogue
    CACManager(const CACManager&) = delete;
    CACManager& operator=(const CACManager&) = delete;

    void Startup(CACRecord* record, const char* proCharacterToLoad, ICACMessageHandler* msgHandler, CharacterAssetManager* assetMan,
                 ICACEntityLoader& entityLoader, ICACAnimator& animator, bool isProSkater);
    void Update(uint32_t dT);  // milliseconds; one step of the loading machine
    void Purge();

    CACPartDB* GetPartDB() const { return mPartDB; }
    Character::CharacterEntity* GetPartDBMasterRecipe() const { return mPartDB ? mPartDB->GetPartsDef() : nullptr; }
    CaCCharacterManager* GetEntity(int i) const { return i >= 0 && i < MAX_PLAYERS ? mCharacters[i] : nullptr; }
    CACSelectorManager* GetSelectors() const { return mSelectors; }
    CACRecord* GetRecord() const { return mCACRecord; }
    // The record the part lists read: the sponsor selection points it at the player's record for
    // one list when no editor runs, and back.
    void SetRecord(CACRecord* record) { mCACRecord = record; }
    eCACManagerLoadingState GetLoadingState() const { return mLoadingState; }
    bool IsProSkater() const { return mIsProSkater; }
    const char* GetProCharacterToLoad() const { return mProCharacterToLoad; }
    void SetCharacterShape(eCACShape shape);
    eCACShape GetCharacterShape();

    // ICACAsyncController
    bool IsLoaded() override { return mLoadingState == CACMANAGERSTATE_LOADED; }
    void Shutdown() override;
    bool IsShuttingDown() override {
        return mLoadingState == CACMANAGERSTATE_UNLOADINGDISPLAY || mLoadingState == CACMANAGERSTATE_UNLOADINGPARTSDB;
    }

    // ICACUIController
    eCACHead GetCurrentHead() override;
    void GetCurrentHairAttributes(eCACHeadHair& hairStyle, int& hairColour) override;
    void GetCurrentBeardAttributes(eCACBeard& beardstyle, int& beardcolour) override;
    uint32_t GetAvailableItemsCount(PARTSLOT slot, eCACDozozShopTypes skateshop) override;
    PLAYERS GetActivePlayer() override { return mActivePlayer; }
    void SetCharacterIdleAnimation(eCaCAnimation anim, bool force) override;
    void PlayCharacterAnimation(eCaCAnimation anim) override;
    void ChangeSkinItemsColour(int colourIndex, bool install) override;
    int GetSkinColourIndex() override;
    bool AcceptCurrentRingSelection() override;
    void RevertToInstalledItem(PARTSLOT slot) override;
    void PreviewCurrentRingSelection() override;
    void ChangeCharacterHead(eCACHead headStyle, bool install) override;
    void ChangeCharacterBeard(eCACBeard beardstyle, int beardcolour, bool install) override;
    void ChangeCharacterHair(eCACHeadHair hairstyle, int haircolour, bool install) override;
    void RemoveItemFromCharacter(PARTSLOT slot) override;
    void CommitChanges() override;
    void GetCharacterAssetID(assman::cAssetID& assetID, PLAYERS player) override;
    void RotateCharacterByRadians(float rotateby) override;
    void MoveAndRotateOnScreenCharacter(const Vector3& pos, float degreesYrotation) override;
    void MoveAndRotateOnScreenSkateboard(const Vector3& pos, float degreesXrotation, float degreesYrotation) override;
    bool IsActiveCharacterReadyForSave() override;
    bool IsPlayerWearingPantsThatSupportBelt() override;
    void SetCharacterGestureSet(eCACCharacterGestures gestures) override;
    eCACCharacterGestures GetCharacterGestureSet() override;
    void SetCharacterStance(eCACCharacterStance stance) override;
    eCACCharacterStance GetCharacterStance() override;
    void SetCharacterGender(eCACCharacterGender gender) override;
    eCACCharacterGender GetCharacterGender() override;
    void SetTruckTightness(float value) override;
    float GetTruckTightness() override;
    void SetWheelStiffness(float value) override;
    float GetWheelStiffness() override;
    void InstallPart(_CACPartID& newPart) override;
    void GetPartsByCategoryAndBrand(PARTSLOT slot, uint32_t category, uint32_t brand, std::vector<const CACPart*>& parts,
                                    bool sponsoredOnly) override;
    void GetCurrentPartId(PARTSLOT slot, _CACPartID& curPart) override;
    PARTSLOT GetSlotAssociatedToCategory(eCACItemSelectorCategories category) override;
    void LoadDataForSponsorSelection() override;
    void UnloadDataForSponsorSelection() override;

    // The working steps, public for the editor's own tests.
    bool InstallPart(const _CACPartID& partid, bool updateCash, PLAYERS playerNum, tAffectedSlots* affectedSlots);
    bool InstallPart(const _CACPartID& partid, PARTSLOT slot, PLAYERS playerNum, tAffectedSlots* affectedSlots);
    bool UninstallPart(PARTSLOT slot, PLAYERS playerNum, tAffectedSlots* affectedSlots);
    void PreviewItem(const _CACPartID& partID, PARTSLOT slot);
    void GetInstallListForPart(tPartMap& partsToInstall, const _CACPartID& installPartID, PARTSLOT installSlot, PLAYERS playerNum);
    void GetInstalledHairID(_CACPartID& hairID) const;
    void EnsureCompatableParts(tPartMap& parts);
    void ApplyPartsToCharacter(tPartMap& parts);
    void ApplyPartsToCharacter(const tAffectedSlots& affectedSlots);

private:
    bool IsMale() const;
    // The catalogue's record of a part, or null (no catalogue, an invalid id or one it lacks).
    const CACPart* Known(const _CACPartID& id) const;
    void StartDisplay();
    void UpdateSubordinates(uint32_t dT);
    void InstallOrPreview(const _CACPartID& part, PARTSLOT slot, bool install);

    eCACManagerLoadingState mLoadingState = CACMANAGERSTATE_UNLOADED;
    CACSelectorManager* mSelectors = nullptr;
    uint32_t mIdleAnimCountdown = ~0u;
    PLAYERS mActivePlayer = PLAYER1;
    CaCCharacterManager* mCharacters[MAX_PLAYERS] = {};
    CACPartDB* mPartDB = nullptr;
    CACRecord* mCACRecord = nullptr;
    const char* mProCharacterToLoad = nullptr;
    bool mIsProSkater = false;
    ICACMessageHandler* mMsgHandler = nullptr;
    ICACEntityLoader* mEntityInstanceLoader = nullptr;
    CharacterAssetManager* mCACAssetMan = nullptr;
    ICACAnimator* mAnimator = nullptr;
};

}  // namespace Vyk::CAC
