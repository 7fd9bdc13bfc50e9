#include "vykcac/CACManager.h"

#include <algorithm>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykcac/CACCharacter.h"
#include "vykcac/CACMessageHandler.h"
#include "vykcac/CACRecord.h"
#include "vykcac/CACSelector.h"

namespace Vyk::CAC {

namespace {
bool InSlots(PARTSLOT slot) { return slot >= 0 && slot < MAX_PARTSLOT; }
// An install list keeps the first entry of a slot.
void AddIfAbsent(tPartMap& list, PARTSLOT slot, const _CACPartID& id) { list.emplace(slot, id); }
}  // namespace

CACManager::CACManager() {
    mPartDB = new (dizov::kMemCategory_CAC, "CACManager::mPartDB", 0) CACPartDB;
    mSelectors = new (dizov::kMemCategory_CAC, "CACManager::mSelectors", 0) CACSelectorManager;
}

CACManager::~CACManager() {
    Purge();
    dizov::Delete(mSelectors);
    dizov::Delete(mPartDB);
}

void CACManager::Startup(CACRecord* record, const char* proCharacterToLoad, ICACMessageHandler* msgHandler, CharacterAssetManager* assetMan,
                         ICACEntityLoader& entityLoader, ICACAnimator& animator, bool isProSkater) {
    mCACRecord = record;
    mProCharacterToLoad = proCharacterToLoad;
    mMsgHandler = msgHandler;
    mCACAssetMan = assetMan;
    mEntityInstanceLoader = &entityLoader;
    mAnimator = &animator;
    mIsProSkater = isProSkater;
    if (mSelectors) mSelectors->Initialize();
    mActivePlayer = PLAYER1;
    mLoadingState = CACMANAGERSTATE_LOADINGPARTSDB;
    if (record && mPartDB) mPartDB->LoadDatabase(assetMan);
}

void CACManager::Purge() {
    if (mAnimator) mAnimator->Purge();
    mAnimator = nullptr;
    if (mSelectors) mSelectors->Purge();
    for (CaCCharacterManager*& c : mCharacters) {
        dizov::Delete(c);
        c = nullptr;
    }
    mCACRecord = nullptr;
    if (mMsgHandler) mMsgHandler->ReleaseReceivedSnapshotCompleteMsg();
    mEntityInstanceLoader = nullptr;
}

void CACManager::Shutdown() {
    if (mLoadingState == CACMANAGERSTATE_UNLOADED || IsShuttingDown()) return;
    if (mCACRecord) {
        mLoadingState = CACMANAGERSTATE_UNLOADINGPARTSDB;
        mPartDB->UnloadDatabase();
        return;
    }
    mLoadingState = CACMANAGERSTATE_UNLOADINGDISPLAY;
    if (mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->Shutdown();
}

void CACManager::Update(uint32_t dT) {
    switch (mLoadingState) {
        case CACMANAGERSTATE_LOADINGPARTSDB:
            if (mCACRecord && mPartDB->GetStatus() != eDBStatus_Loaded) break;
            if (!mAnimator) break;
            if (!mAnimator->IsAnimLoaded() && !mAnimator->IsAnimLoading()) mAnimator->Init();
            if (mAnimator->IsAnimLoaded()) {
                mLoadingState = CACMANAGERSTATE_LOADINGDISPLAY;
                StartDisplay();
            }
            break;
        case CACMANAGERSTATE_LOADINGDISPLAY:
            if (mCharacters[mActivePlayer] && mCharacters[mActivePlayer]->IsLoaded()) {
                gMaxSizeOverrideForCAC = false;
                mLoadingState = CACMANAGERSTATE_LOADED;
                OSReport("CACManager: loaded (%s)\n", mCACRecord ? "the created skater" : mProCharacterToLoad ? mProCharacterToLoad : "");
                if (mMsgHandler) mMsgHandler->CharacterLoaded();
            }
            break;
        case CACMANAGERSTATE_LOADED: UpdateSubordinates(dT); break;
        case CACMANAGERSTATE_UNLOADINGPARTSDB:
            UpdateSubordinates(dT);
            // Closed while the catalogue was still loading: it unloads once it has loaded.
            if (mPartDB->GetStatus() == eDBStatus_Loaded) mPartDB->UnloadDatabase();
            if (mPartDB->GetStatus() != eDBStatus_Unloaded) break;
            mLoadingState = CACMANAGERSTATE_UNLOADINGDISPLAY;
            if (mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->Shutdown();
            if (mCACRecord) mSelectors->QueueUnload();
            break;
        case CACMANAGERSTATE_UNLOADINGDISPLAY: {
            UpdateSubordinates(dT);
            bool gone = true;
            for (CaCCharacterManager* c : mCharacters) gone = gone && (!c || c->GetStatus() == CACCHARACTERMANAGER_NONE);
            if (!gone || (mCACRecord && !mSelectors->IsShutdown())) break;
            mIdleAnimCountdown = ~0u;
            mLoadingState = CACMANAGERSTATE_UNLOADED;
            Purge();
            if (mMsgHandler) mMsgHandler->CharacterUnloaded();
            break;
        }
        case CACMANAGERSTATE_UNLOADED: break;
    }
}

void CACManager::UpdateSubordinates(uint32_t dT) {
    if (mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->Update(dT);
    if (mCACRecord) mSelectors->Update(float(dT) / 1000.0f);
}

bool CACManager::IsMale() const { return mCACRecord && mCACRecord->mGender == eCACCharacterGender_Male; }

const CACPart* CACManager::Known(const _CACPartID& id) const { return IsValidPart(id) && mPartDB ? mPartDB->GetPart(id) : nullptr; }

void CACManager::StartDisplay() {
    CACRecord* rec = mCACRecord;
    if (rec && (!IsValidPart(rec->GetInstalledPartID(ROSTRAL)) || rec->mRecordData.recipeDatasize == 0)) {
        // A new skater: every slot's default for its gender.
        rec->mHairColour = 0;
        rec->mSkinColour = 0;
        for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
            const _CACPartID id = mPartDB->GetDefaultPartID(PARTSLOT(s), IsMale());
            if (IsValidPart(id)) InstallPart(id, PARTSLOT(s), PLAYER1, nullptr);
        }
    }
    mCharacters[mActivePlayer] = new (dizov::kMemCategory_CAC, "CACCharacterManager::cCACAnim", 0) CaCCharacterManager(mAnimator);
    CaCCharacterManager* shown = mCharacters[mActivePlayer];
    if (!shown) return;
    shown->RotateCharacter(0.0f);
    if (!rec) {
        shown->Startup(mProCharacterToLoad, mMsgHandler, mEntityInstanceLoader, mIsProSkater);
        return;
    }
    // A saved id the catalogue lacks shows as an empty slot.
    if (const CACPart* hair = Known(rec->GetInstalledPartID(HAIR))) rec->mHairColour = hair->mHairColourIndex;
    if (const CACPart* head = Known(rec->GetInstalledPartID(ROSTRAL))) rec->mSkinColour = head->mSkinToneIndex;
    if (const CACPart* top = Known(rec->GetInstalledPartID(OUTER_TORSO))) rec->mShape = eCACShape(top->mHatType);
    tPartMap parts;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const _CACPartID id = rec->GetInstalledPartID(PARTSLOT(s));
        parts[PARTSLOT(s)] = Known(id) ? id : kInvalidPartID;
    }
    EnsureCompatableParts(parts);
    shown->Startup(parts, rec, mMsgHandler, GetPartDBMasterRecipe(), mCACAssetMan, mEntityInstanceLoader, mPartDB);
    mSelectors->Startup(rec, mPartDB, GetPartDBMasterRecipe(), mMsgHandler, mEntityInstanceLoader);
}

// ---- Install lists ----

void CACManager::GetInstalledHairID(_CACPartID& hairID) const {
    hairID = kInvalidPartID;
    if (!mCACRecord) return;
    hairID = mCACRecord->GetInstalledPartID(HAIR);
    if (IsValidPart(hairID)) return;
    const std::vector<_CACPartID>* owned = mCACRecord->OwnedList(HAIR);
    if (owned && !owned->empty()) hairID = owned->front();
}

void CACManager::GetInstallListForPart(tPartMap& list, const _CACPartID& installPartID, PARTSLOT installSlot, PLAYERS) {
    list.clear();
    if (!mCACRecord) return;
    const CACRecord& rec = *mCACRecord;
    const bool male = IsMale();
    switch (installSlot) {
        case HAIR: {
            _CACPartID shown;
            mPartDB->GetHairModelForHat(shown, rec.GetInstalledPartID(HAT), installPartID);
            list[HAIR] = shown;
            break;
        }
        case BOTTOM:
            if (IsValidPart(rec.GetInstalledPartID(BELT)))
                list[BELT] = mPartDB->DoesPantPartSupportBelt(installPartID) ? rec.GetInstalledPartID(BELT) : kInvalidPartID;
            list[BOTTOM] = installPartID;
            break;
        case DOZOZ_DECK: {
            _CACPartID inGame;
            mPartDB->GetInGameSkateboard(inGame, installPartID);
            list[DOZOZ_DECK] = inGame;
            break;
        }
        default: list[installSlot] = installPartID; break;
    }
    if (installSlot == BOTTOM || installSlot == OUTER_TORSO) {
        _CACPartID skin;
        mPartDB->GetAssociatedSkinPart(skin, installPartID, rec.mSkinColour, male);
        AddIfAbsent(list, installSlot == BOTTOM ? LEG : ARM, skin);
    }
    // The hair worn, or kept under the hat on, follows the new hat (a hat hiding hair leaves the
    // slot empty); asking only the kept hair would leave worn hair showing through a new hat.
    if (installSlot == HAT) {
        _CACPartID current;
        GetInstalledHairID(current);
        if (IsValidPart(current)) {
            _CACPartID hair;
            mPartDB->GetHairModelForHat(hair, installPartID, current);
            AddIfAbsent(list, HAIR, hair);
        }
    }
}

bool CACManager::InstallPart(const _CACPartID& partid, bool, PLAYERS playerNum, tAffectedSlots* affectedSlots) {
    if (!mCACRecord || mPartDB->GetStatus() != eDBStatus_Loaded) return false;
    const CACPart* part = mPartDB->GetPart(partid);
    if (!part) return false;
    return InstallPart(partid, PARTSLOT(part->mSlot), playerNum, affectedSlots);
}

bool CACManager::InstallPart(const _CACPartID& partid, PARTSLOT slot, PLAYERS playerNum, tAffectedSlots* affectedSlots) {
    if (!mCACRecord || !InSlots(slot)) return false;
    CACRecord& rec = *mCACRecord;
    tPartMap list;
    GetInstallListForPart(list, partid, slot, playerNum);
    for (const auto& [s, id] : list) {
        switch (s) {
            case ARM:
            case LEG:
            case ROSTRAL: rec.mInstalledPartIDs[s] = id; break;
            case HAIR:
                if (!IsValidPart(id)) {
                    if (IsValidPart(partid)) {
                        // The hat hides the hair: keep it owned only.
                        _CACPartID keep = partid;
                        if (slot != HAIR) GetInstalledHairID(keep);
                        rec.RemoveAllParts(HAIR);
                        rec.SetOwnedPartID(HAIR, keep);
                    } else {
                        rec.ExchangePart(HAIR, kInvalidPartID);
                    }
                } else {
                    rec.RemoveAllParts(HAIR);
                    rec.mInstalledPartIDs[HAIR] = id;
                }
                break;
            case HAT: {
                const CACPart* hat = Known(id);
                rec.mRecordData.hatType = Character::eHatType(hat ? hat->mHatType : 0);
                rec.SetInstalledPartID(HAT, id);
                break;
            }
            default: rec.SetInstalledPartID(s, id); break;
        }
        if (affectedSlots) affectedSlots->push_back(s);
    }
    return true;
}

bool CACManager::UninstallPart(PARTSLOT slot, PLAYERS playerNum, tAffectedSlots* affectedSlots) {
    if (!mCACRecord || !InSlots(slot)) return false;
    if (slot == HAIR) mCACRecord->RemoveAllParts(HAIR);
    else mCACRecord->ExchangePart(slot, kInvalidPartID);
    return InstallPart(kInvalidPartID, slot, playerNum, affectedSlots);
}

void CACManager::EnsureCompatableParts(tPartMap& parts) {
    if (!mCACRecord) return;
    const CACRecord& rec = *mCACRecord;
    auto listed = [&](PARTSLOT s) {
        const auto it = parts.find(s);
        return it != parts.end() ? it->second : rec.GetInstalledPartID(s);
    };
    const auto belt = parts.find(BELT);
    if (belt != parts.end() && IsValidPart(belt->second) && !mPartDB->DoesPantPartSupportBelt(listed(BOTTOM))) belt->second = kInvalidPartID;
    const _CACPartID wrist = listed(WRISTBAND);
    if (IsValidPart(wrist)) {
        parts[WRISTBAND] = wrist;
        const CACPart* arm = Known(listed(ARM));
        if (arm && arm->mSupportsWristItems == 0) parts[WRISTBAND] = kInvalidPartID;
    }
}

void CACManager::ApplyPartsToCharacter(tPartMap& parts) {
    if (!mCACRecord) return;
    EnsureCompatableParts(parts);
    const bool allInvalid = std::all_of(parts.begin(), parts.end(), [](const auto& e) { return !IsValidPart(e.second); });
    // A list of nothing still reaches the figures, with the wheel that is on.
    if (allInvalid) parts[DOZOZ_WHEEL] = mCACRecord->GetInstalledPartID(DOZOZ_WHEEL);
    CaCCharacterManager* shown = mCharacters[mActivePlayer];
    if (!shown) return;
    if (FECharacter* c = shown->GetCharacter()) c->SwapParts(parts);
    if (CACSkateboard* b = shown->GetSkateboard()) b->SwapParts(parts);
}

void CACManager::ApplyPartsToCharacter(const tAffectedSlots& affectedSlots) {
    if (!mCACRecord) return;
    tPartMap parts;
    for (PARTSLOT s : affectedSlots)
        if (InSlots(s)) parts[s] = mCACRecord->GetInstalledPartID(s);
    ApplyPartsToCharacter(parts);
}

void CACManager::PreviewItem(const _CACPartID& partID, PARTSLOT slot) {
    if (!mCACRecord || !InSlots(slot)) return;
    tPartMap list;
    GetInstallListForPart(list, partID, slot, mActivePlayer);
    ApplyPartsToCharacter(list);
}

void CACManager::InstallOrPreview(const _CACPartID& part, PARTSLOT slot, bool install) {
    if (!install) {
        PreviewItem(part, slot);
        return;
    }
    tAffectedSlots affected;
    InstallPart(part, false, mActivePlayer, &affected);
    ApplyPartsToCharacter(affected);
}

// ---- The editor's operations ----

eCACHead CACManager::GetCurrentHead() {
    if (!mCACRecord) return eCACHead(0);
    const CACPart* head = Known(mCACRecord->GetInstalledPartID(ROSTRAL));
    return head ? eCACHead(head->mPantStyle) : eCACHead(0);
}

void CACManager::GetCurrentHairAttributes(eCACHeadHair& hairStyle, int& hairColour) {
    hairStyle = eCACHeadHair_Bald;
    hairColour = -1;
    if (!mCACRecord) return;
    _CACPartID hair;
    GetInstalledHairID(hair);
    if (const CACPart* p = Known(hair)) {
        hairStyle = eCACHeadHair(p->mHairStyle);
        hairColour = p->mHairColourIndex;
    }
}

void CACManager::GetCurrentBeardAttributes(eCACBeard& beardstyle, int& beardcolour) {
    if (!mCACRecord) return;
    beardstyle = eCACBeard_None;
    beardcolour = -1;
    if (const CACPart* head = Known(mCACRecord->GetInstalledPartID(ROSTRAL))) {
        beardstyle = eCACBeard(head->mBeardStyle);
        beardcolour = head->mBeardColourIndex;
    }
}

uint32_t CACManager::GetAvailableItemsCount(PARTSLOT slot, eCACDozozShopTypes skateshop) {
    if (!mCACRecord || !InSlots(slot)) return 0;
    std::vector<const CACPart*> refs;
    if (skateshop == eCACDozozShopTypes_Backpack) {
        std::vector<_CACPartID> ids;
        mCACRecord->GetOwnedPartIDs(ids, slot, true);
        mPartDB->ConvertToPartRefList(refs, ids);
    } else {
        mPartDB->GetParts(refs, slot, true, eCACShape_1, 0, 1, 0, false);
    }
    mPartDB->FilterPartsForDisplay(refs, skateshop);
    return uint32_t(refs.size());
}

void CACManager::SetCharacterIdleAnimation(eCaCAnimation anim, bool force) {
    if (mCharacters[mActivePlayer] && mAnimator) mAnimator->SetIdleAnimation(anim, force);
}

void CACManager::PlayCharacterAnimation(eCaCAnimation anim) {
    if (mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->PlayAnimation(anim);
}

void CACManager::ChangeSkinItemsColour(int colourIndex, bool install) {
    if (!mCACRecord) return;
    if (install) mCACRecord->mSkinColour = colourIndex;
    tPartMap list;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const _CACPartID installed = mCACRecord->GetInstalledPartID(PARTSLOT(s));
        _CACPartID alt;
        mPartDB->GetAlternateSkinColourPartID(alt, installed, colourIndex, IsMale());
        if (alt == installed) continue;
        if (install) InstallPart(alt, false, mActivePlayer, nullptr);
        list[PARTSLOT(s)] = alt;
    }
    if (!list.empty()) ApplyPartsToCharacter(list);
}

int CACManager::GetSkinColourIndex() { return mCACRecord ? mCACRecord->mSkinColour : -1; }

bool CACManager::AcceptCurrentRingSelection() {
    if (!mCACRecord || !mSelectors->IsActive()) return false;
    const _CACPartID selection = mSelectors->GetCurrentSelection();
    const PARTSLOT ring = mSelectors->GetCurrentRingSlot();
    if (ring == MAX_PARTSLOT) return false;
    tAffectedSlots affected;
    if (InstallPart(selection, true, mActivePlayer, &affected)) {
        ApplyPartsToCharacter(affected);
        return true;
    }
    RevertToInstalledItem(ring);
    return false;
}

void CACManager::RevertToInstalledItem(PARTSLOT slot) {
    if (!mCACRecord || !InSlots(slot)) return;
    tAffectedSlots affected{slot};
    switch (slot) {
        case HAT: affected.push_back(HAIR); break;
        case HAIR: affected.push_back(ROSTRAL); break;
        case BOTTOM: affected.insert(affected.end(), {LEG, BELT}); break;
        case OUTER_TORSO: affected.push_back(ARM); break;
        default: break;
    }
    ApplyPartsToCharacter(affected);
}

void CACManager::PreviewCurrentRingSelection() {
    if (mSelectors->IsActive()) PreviewItem(mSelectors->GetCurrentSelection(), mSelectors->GetCurrentRingSlot());
}

void CACManager::ChangeCharacterHead(eCACHead headStyle, bool install) {
    if (!mCACRecord) return;
    _CACPartID part;
    mPartDB->GetHeadModelByStyle(part, headStyle, IsMale(), mCACRecord->GetInstalledPartID(ROSTRAL));
    InstallOrPreview(part, ROSTRAL, install);
}

void CACManager::ChangeCharacterBeard(eCACBeard beardstyle, int beardcolour, bool install) {
    if (!mCACRecord) return;
    _CACPartID part;
    mPartDB->GetAlternateRostralByBeard(part, mCACRecord->GetInstalledPartID(ROSTRAL), beardstyle, beardcolour, IsMale());
    InstallOrPreview(part, ROSTRAL, install);
}

void CACManager::ChangeCharacterHair(eCACHeadHair hairstyle, int haircolour, bool install) {
    if (!mCACRecord) return;
    _CACPartID part;
    mPartDB->GetHairModelByStyleAndColour(part, hairstyle, haircolour, IsMale());
    if (!install) {
        PreviewItem(part, HAIR);
        return;
    }
    tAffectedSlots affected;
    if (hairstyle == eCACHeadHair_Bald) UninstallPart(HAIR, mActivePlayer, &affected);
    else InstallPart(part, false, mActivePlayer, &affected);
    ApplyPartsToCharacter(affected);
}

void CACManager::RemoveItemFromCharacter(PARTSLOT slot) {
    if (!mCACRecord || !InSlots(slot)) return;
    tAffectedSlots affected;
    if (slot == OUTER_TORSO) {
        // The top never goes bare: the default top in the skin colour replaces it.
        const _CACPartID top = mPartDB->GetDefaultPartID(OUTER_TORSO, IsMale());
        _CACPartID skinned;
        mPartDB->GetAlternateSkinColourPartID(skinned, top, mCACRecord->mSkinColour, IsMale());
        InstallPart(skinned, false, mActivePlayer, &affected);
    } else {
        UninstallPart(slot, mActivePlayer, &affected);
    }
    ApplyPartsToCharacter(affected);
}

void CACManager::CommitChanges() {
    CaCCharacterManager* shown = mCharacters[mActivePlayer];
    FECharacter* c = shown ? shown->GetCharacter() : nullptr;
    if (mCACRecord && c && c->GetRecipe()) mCACRecord->SerializeRecipe(c->GetRecipe());
}

void CACManager::GetCharacterAssetID(assman::cAssetID& assetID, PLAYERS player) {
    assetID = assman::kNullAssetID;
    CaCCharacterManager* shown = player >= 0 && player < MAX_PLAYERS ? mCharacters[player] : nullptr;
    if (FECharacter* c = shown ? shown->GetCharacter() : nullptr) assetID = c->GetAssetID();
}

void CACManager::RotateCharacterByRadians(float rotateby) {
    if (IsLoaded() && mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->RotateCharacter(rotateby);
}

void CACManager::MoveAndRotateOnScreenCharacter(const Vector3& pos, float degreesYrotation) {
    if (IsLoaded() && mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->SetCharacterPosition(pos, degreesYrotation);
}

void CACManager::MoveAndRotateOnScreenSkateboard(const Vector3& pos, float degreesXrotation, float degreesYrotation) {
    if (IsLoaded() && mCharacters[mActivePlayer]) mCharacters[mActivePlayer]->SetSkateboardPosition(pos, degreesXrotation, degreesYrotation);
}

bool CACManager::IsActiveCharacterReadyForSave() {
    CaCCharacterManager* shown = mCharacters[mActivePlayer];
    FECharacter* c = shown ? shown->GetCharacter() : nullptr;
    return c && c->GetStatus() == eFECharacterStatus_Idle;
}

bool CACManager::IsPlayerWearingPantsThatSupportBelt() {
    return mCACRecord && mPartDB->DoesPantPartSupportBelt(mCACRecord->GetInstalledPartID(BOTTOM));
}

void CACManager::SetCharacterGestureSet(eCACCharacterGestures gestures) {
    if (mCACRecord) mCACRecord->mRecordData.gestures = gestures;
}
eCACCharacterGestures CACManager::GetCharacterGestureSet() {
    return mCACRecord ? mCACRecord->mRecordData.gestures : eCACCharacterGestures(0);
}
void CACManager::SetCharacterStance(eCACCharacterStance stance) {
    if (mCACRecord) mCACRecord->mRecordData.stance = stance;
}
eCACCharacterStance CACManager::GetCharacterStance() { return mCACRecord ? mCACRecord->mRecordData.stance : eCACCharacterStance(0); }
eCACCharacterGender CACManager::GetCharacterGender() { return mCACRecord ? mCACRecord->mGender : eCACCharacterGender(0); }
void CACManager::SetTruckTightness(float value) {
    if (mCACRecord) mCACRecord->SetPhysics(ePhysicsSettings_TruckTightness, value);
}
float CACManager::GetTruckTightness() { return mCACRecord ? mCACRecord->mRecordData.tuningValues[ePhysicsSettings_TruckTightness] : 0.0f; }
void CACManager::SetWheelStiffness(float value) {
    if (mCACRecord) mCACRecord->SetPhysics(ePhysicsSettings_WheelStiffness, value);
}
float CACManager::GetWheelStiffness() { return mCACRecord ? mCACRecord->mRecordData.tuningValues[ePhysicsSettings_WheelStiffness] : 0.0f; }
eCACShape CACManager::GetCharacterShape() { return mCACRecord ? mCACRecord->mShape : eCACShape_1; }

void CACManager::SetCharacterGender(eCACCharacterGender gender) {
    if (!mCACRecord) return;
    CACRecord& rec = *mCACRecord;
    rec.mGender = gender;
    tAffectedSlots affected;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const _CACPartID installed = rec.GetInstalledPartID(PARTSLOT(s));
        _CACPartID alt;
        mPartDB->GetAlternateGenderPartID(alt, installed, IsMale());
        if (alt == installed) continue;
        InstallPart(alt, false, mActivePlayer, &affected);
        // A substitute the catalogue does not know changes no colour or shape.
        const CACPart* p = Known(alt);
        if (!p) continue;
        if (s == OUTER_TORSO) rec.mShape = eCACShape(p->mHatType);
        else if (s == HAIR) rec.mHairColour = p->mHairColourIndex;
        else if (s == ROSTRAL) rec.mSkinColour = p->mSkinToneIndex;
    }
    ApplyPartsToCharacter(affected);
}

void CACManager::SetCharacterShape(eCACShape shape) {
    if (!mCACRecord) return;
    mCACRecord->mShape = shape;
    tAffectedSlots affected;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const _CACPartID installed = mCACRecord->GetInstalledPartID(PARTSLOT(s));
        _CACPartID alt;
        mPartDB->GetAlternateBodyShapePartID(alt, installed, IsMale(), shape);
        if (alt == installed) continue;
        InstallPart(alt, false, mActivePlayer, &affected);
        if (s == OUTER_TORSO)
            if (const CACPart* p = Known(alt)) mCACRecord->mShape = eCACShape(p->mHatType);
    }
    ApplyPartsToCharacter(affected);
}

void CACManager::InstallPart(_CACPartID& newPart) {
    tAffectedSlots affected;
    InstallPart(newPart, false, mActivePlayer, &affected);
    ApplyPartsToCharacter(affected);
}

void CACManager::GetPartsByCategoryAndBrand(PARTSLOT slot, uint32_t category, uint32_t brand, std::vector<const CACPart*>& parts,
                                            bool sponsoredOnly) {
    if (!mCACRecord) return;
    mPartDB->GetParts(parts, slot, IsMale(), mCACRecord->mShape, brand, mCACRecord->mSkinColour, category, sponsoredOnly);
}

void CACManager::GetCurrentPartId(PARTSLOT slot, _CACPartID& curPart) {
    curPart = mCACRecord ? mCACRecord->GetInstalledPartID(slot) : kInvalidPartID;
}

PARTSLOT CACManager::GetSlotAssociatedToCategory(eCACItemSelectorCategories category) {
    // The wardrobe's belts, glasses and wristbands follow the seven first lists.
    static constexpr PARTSLOT kSlots[] = {HAT, OUTER_TORSO, BOTTOM, FEET, DOZOZ_TRUCK, DOZOZ_WHEEL, DOZOZ_DECK, BELT, GLASSES, WRISTBAND};
    constexpr int32_t kCount = int32_t(sizeof(kSlots) / sizeof(kSlots[0]));
    return category >= 0 && category < kCount ? kSlots[category] : MAX_PARTSLOT;
}

void CACManager::LoadDataForSponsorSelection() {
    mPartDB->LoadStrings();
    mPartDB->LoadParts();
    mPartDB->SetStatus(eDBStatus_Loaded);
}

void CACManager::UnloadDataForSponsorSelection() { mPartDB->UnloadDataForSponsorSelection(); }

}  // namespace Vyk::CAC
