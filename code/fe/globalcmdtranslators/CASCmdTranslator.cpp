#include "code/fe/globalcmdtranslators/CASCmdTranslator.h"

#include <cmath>
#include <cstring>

#include "code/be/cac/CACManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "code/wii/memcard/GameMemCardMan.h"
#include "dizov/SingletonHolder.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "vykcac/CACBrands.h"
#include "vykcac/CACManager.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "ztcore/Stdc.h"

namespace Vyk::FE {

const char* const CASCmdTranslator::kMethodNames[kNumMethods] = {
#define CORVALO_CAS_NAME(name) #name,
    CORVALO_CAS_METHODS(CORVALO_CAS_NAME)
#undef CORVALO_CAS_NAME
};

namespace {

using CAC::CACPart;
using CAC::PARTSLOT;
using Parts = std::vector<const CACPart*>;

constexpr int32_t kNumCategories = 10;
constexpr CAC::_CACPartID kNoPart{0, 0};  // the ids of the no-hat entry and of a missing record
constexpr uint32_t kMemberName = 32;

OvoValue* None() { return OvoValueFactory::CreateUndefined(); }
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

BE::UnlockablesBackEnd* Unlocks() { return BE::BackEndManager::Get<BE::UnlockablesBackEnd>(); }
BE::ProfileBackEnd* Profile() { return BE::BackEndManager::Get<BE::ProfileBackEnd>(); }

bool IsUnlocked(BE::eUNLOCK_CATEGORY category, const char* name) {
    const BE::UnlockablesBackEnd* unlocks = Unlocks();
    return unlocks && unlocks->IsUnlocked(category, BE::UnlockablesBackEndCore::GetStringHash(name));
}

// The item's unlock name: the text of its material variant name; null without a record or text.
const char* UnlockName(const CAC::CACManager& mgr, const CACPart* part) {
    const CAC::CACPartDB* db = mgr.GetPartDB();
    return part && db ? db->GetString(uint32_t(part->mMaterialVariantName)) : nullptr;
}

bool IsNewItem(const char* name) {
    const BE::UnlockablesBackEnd* unlocks = Unlocks();
    if (!unlocks || !name) return false;
    for (const BE::tGenericUnlockItem& item : unlocks->mNewFEItemsList) {
        const char* itemName = item.szItemName.get();
        if (itemName && std::strcmp(itemName, name) == 0) return true;
    }
    return false;
}

void Member(OvoObject* object, const char* format, int32_t index, int32_t value) {
    char name[kMemberName];
    zt::core::stdc::Snprintf(name, sizeof name, format, int(index));
    OvoBaseCmdTranslator::AddReturnParam(object, name, value);
}
void Member(OvoObject* object, const char* format, int32_t index, bool value) {
    char name[kMemberName];
    zt::core::stdc::Snprintf(name, sizeof name, format, int(index));
    OvoBaseCmdTranslator::AddReturnParam(object, name, value);
}
void Member(OvoObject* object, const char* format, int32_t index, const char* value) {
    char name[kMemberName];
    zt::core::stdc::Snprintf(name, sizeof name, format, int(index));
    OvoBaseCmdTranslator::AddReturnParam(object, name, value ? value : "");
}

// One entry of an item list.
void AddItem(OvoObject* list, int32_t i, const CAC::_CACPartID& id, const char* icon, bool locked, bool isNew) {
    Member(list, "modelId1_%d", i, int32_t(uint32_t(id._model)));
    Member(list, "modelId2_%d", i, int32_t(uint32_t(id._model >> 32)));
    Member(list, "materialId1_%d", i, int32_t(uint32_t(id._material)));
    Member(list, "materialId2_%d", i, int32_t(uint32_t(id._material >> 32)));
    Member(list, "iconId_%d", i, icon);
    Member(list, "isLocked_%d", i, locked);
    Member(list, "isNew_%d", i, isNew);
}

OvoValue* EmptyList(bool withCurItem) {
    OvoObject* list = OvoBaseCmdTranslator::CreateNewOvoObject(2);
    if (!list) return OvoBaseCmdTranslator::GetUndefinedValue();
    OvoBaseCmdTranslator::AddReturnParam(list, "numItems", int32_t(0));
    if (withCurItem) OvoBaseCmdTranslator::AddReturnParam(list, "curItem", int32_t(-1));
    return list;
}

// The sponsor selection's parts, for one list call: the catalogue's files read (unless the
// editor has them loaded, which it keeps) and the player's record (unless the editor has one).
class SponsorSelection {
public:
    SponsorSelection(CAC::CACManager& mgr, bool on) : mMgr(mgr) {
        if (!on) return;
        if (!mMgr.GetRecord()) {
            mMgr.SetRecord(BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER1));
            mSetRecord = true;
        }
        const CAC::CACPartDB* db = mMgr.GetPartDB();
        if (db && db->GetStatus() != CAC::eDBStatus_Loaded) {
            mMgr.LoadDataForSponsorSelection();
            mLoaded = true;
        }
    }
    ~SponsorSelection() {
        if (mLoaded) mMgr.UnloadDataForSponsorSelection();
        if (mSetRecord) mMgr.SetRecord(nullptr);
    }
    SponsorSelection(const SponsorSelection&) = delete;
    SponsorSelection& operator=(const SponsorSelection&) = delete;

private:
    CAC::CACManager& mMgr;
    bool mSetRecord = false, mLoaded = false;
};

struct CategoryTable {
    BE::eUNLOCK_CATEGORY unlock;
    int32_t sponsorType;
};
constexpr CategoryTable kCategories[kNumCategories] = {
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
    {BE::eUNLOCK_CLOTHING, BE::eSponsorType_Shoe},
    {BE::eUNLOCK_BOARDACCESSORIES, BE::eSponsorType_Truck},
    {BE::eUNLOCK_BOARDACCESSORIES, BE::eSponsorType_Wheel},
    {BE::eUNLOCK_BOARDACCESSORIES, BE::eSponsorType_Board},
    // Belts, glasses and wristbands: clothing no sponsor offers.
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
    {BE::eUNLOCK_CLOTHING, CASCmdTranslator::kNoSponsorType},
};

CAC::_CACPartID IdFromParams() {
    const auto word = [](int i) { return uint64_t(uint32_t(OvoBaseCmdTranslator::GetIntParam(i))); };
    return {word(1) << 32 | word(0), word(3) << 32 | word(2)};
}

VykOvoRenderingIntegration* Rendering() {
    FrontEndManager* fe = dizov::SingletonHolder<FrontEndManager>::Get();
    return fe ? fe->GetRenderingIntegration() : nullptr;
}

void Commit(CAC::CACManager* mgr) {
    if (mgr) mgr->CommitChanges();
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetCharacterToLoad(BE::eCharacter_Custom);
}

int32_t Percent(float value) { return int32_t(value * 100.0f); }  // truncated toward zero
float FromPercent(int32_t percent) { return float(percent < 0 ? 0 : percent > 100 ? 100 : percent) / 100.0f; }

}  // namespace

void CASCmdTranslator::Initialize() {
#define CORVALO_CAS_ADD(name) AddMethod(#name, sMethod_##name);
    CORVALO_CAS_METHODS(CORVALO_CAS_ADD)
#undef CORVALO_CAS_ADD
}

CAC::CACManager* CASCmdTranslator::Manager() {
    if (sManagerForTest) return sManagerForTest;
    VYKCACManager* cac = dizov::SingletonHolder<VYKCACManager>::Get();
    return cac ? cac->GetImpl() : nullptr;
}

BE::eUNLOCK_CATEGORY CASCmdTranslator::GetUnlockCategory(PARTSLOT slot) {
    return slot == CAC::DOZOZ_DECK || slot == CAC::DOZOZ_TRUCK || slot == CAC::DOZOZ_WHEEL ? BE::eUNLOCK_BOARDACCESSORIES
                                                                                          : BE::eUNLOCK_CLOTHING;
}

void CASCmdTranslator::SortParts(const Parts& raw, PARTSLOT slot, Parts& sorted) {
    sorted.clear();
    CAC::CACManager* mgr = Manager();
    const BE::eUNLOCK_CATEGORY category = GetUnlockCategory(slot);
    Parts locked;
    for (const CACPart* part : raw) {
        const char* name = mgr ? UnlockName(*mgr, part) : nullptr;
        if (name && IsUnlocked(category, name)) sorted.push_back(part);
        else locked.push_back(part);
    }
    sorted.insert(sorted.end(), locked.rbegin(), locked.rend());
}

// ---- character ----

OvoValue* CASCmdTranslator::sMethod_GetGender(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? int32_t(mgr->GetCharacterGender()) : 0);
}

OvoValue* CASCmdTranslator::sMethod_SetGender(OvoValue*, int) {
    const int32_t gender = GetIntParam(0);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(gender, CAC::eCACCharacterGender_Male, CAC::eCACCharacterGender_Female))
        mgr->SetCharacterGender(CAC::eCACCharacterGender(gender));
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetGestureSet(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? int32_t(mgr->GetCharacterGestureSet()) : 0);
}

OvoValue* CASCmdTranslator::sMethod_SetGestureSet(OvoValue*, int) {
    const int32_t set = GetIntParam(0);
    CAC::CACManager* mgr = Manager();
    if (!mgr || !InRange(set, BE::eCACCharacterGestures_Rock, BE::eCACCharacterGestures_Cool)) return None();
    mgr->SetCharacterGestureSet(CAC::eCACCharacterGestures(set));
    VykOvoRenderingIntegration::PlayGestureAnimation(set);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetStance(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? int32_t(mgr->GetCharacterStance()) : 0);
}

OvoValue* CASCmdTranslator::sMethod_SetStance(OvoValue*, int) {
    const int32_t stance = GetIntParam(0);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(stance, CAC::eCACCharacterStance_Goofy, CAC::eCACCharacterStance_Regular))
        mgr->SetCharacterStance(CAC::eCACCharacterStance(stance));
    return None();
}

// ---- lists ----

OvoValue* CASCmdTranslator::sMethod_GetBottomsByCategory(OvoValue*, int) {
    const int32_t category = GetIntParam(0);
    CAC::CACManager* mgr = Manager();
    if (!mgr) return EmptyList(false);
    CAC::_CACPartID current = CAC::kInvalidPartID;
    mgr->GetCurrentPartId(CAC::BOTTOM, current);
    Parts items;
    mgr->GetPartsByCategoryAndBrand(CAC::BOTTOM, uint32_t(category), 0, items, false);
    OvoObject* list = CreateNewOvoObject(int(7 * items.size() + 2));
    if (!list) return GetUndefinedValue();
    AddReturnParam(list, "numItems", int32_t(items.size()));
    for (int32_t i = 0; i < int32_t(items.size()); ++i) {
        const CACPart* part = items[size_t(i)];
        const char* name = UnlockName(*mgr, part);
        const CAC::_CACPartID id = part ? part->ID() : kNoPart;
        AddItem(list, i, id, name, !(name && IsUnlocked(BE::eUNLOCK_CLOTHING, name)), IsNewItem(name));
        if (part && CAC::IsValidPart(current) && current == id) AddReturnParam(list, "curItem", i);
    }
    return list;
}

OvoValue* CASCmdTranslator::sMethod_GetItemsByCategoryAndBrand(OvoValue*, int) {
    const int32_t category = GetIntParam(0);
    const int32_t brand = GetIntParam(1);
    const bool sponsor = GetBoolParam(2);
    CAC::CACManager* mgr = Manager();
    if (!mgr || !InRange(category, 0, kNumCategories - 1)) return EmptyList(true);
    SponsorSelection selection(*mgr, sponsor);
    const PARTSLOT slot = mgr->GetSlotAssociatedToCategory(category);
    if (!InRange(slot, 0, CAC::MAX_PARTSLOT - 1)) return EmptyList(true);
    CAC::_CACPartID current = CAC::kInvalidPartID;
    mgr->GetCurrentPartId(slot, current);
    Parts raw, sorted;
    // A brand row outside the table has no parts; the hat list still offers no hat.
    if (InRange(brand, 0, CAC::kNumBrands - 1)) mgr->GetPartsByCategoryAndBrand(slot, 0, CAC::gBrandHalIds[brand], raw, sponsor);
    // A deck is the display deck the editor shows and the in-play deck its install puts on the
    // board: the list names it once, by its display deck, which stands for the in-play one worn.
    if (const CAC::CACPartDB* db = mgr->GetPartDB(); db && slot == CAC::DOZOZ_DECK) {
        std::erase_if(raw, [&](const CACPart* part) { return part && db->GetDisplayOnlySkateboard(part) != part; });
        const CAC::_CACPartID worn = current;
        if (CAC::IsValidPart(worn)) db->GetDisplayOnlySkateboard(current, worn);
    }
    SortParts(raw, slot, sorted);
    const bool hat = slot == CAC::HAT;
    const int32_t count = int32_t(sorted.size()) + (hat ? 1 : 0);
    OvoObject* list = CreateNewOvoObject(7 * count + 2);
    if (!list) return GetUndefinedValue();
    AddReturnParam(list, "numItems", count);
    if (!CAC::IsValidPart(current)) AddReturnParam(list, "curItem", int32_t(-1));
    if (hat) AddItem(list, 0, kNoPart, kNoHatIcon, false, false);
    // The sponsor offer locks an item by its brand's sponsorship.
    const bool brandLocked = sponsor && InRange(brand, 0, CAC::kNumBrands - 1) &&
                             !IsUnlocked(BE::eUNLOCK_SPONSORSHIP, CAC::gBrandHalNames[brand]);
    const BE::eUNLOCK_CATEGORY unlock = GetUnlockCategory(slot);
    for (int32_t s = 0; s < int32_t(sorted.size()); ++s) {
        const int32_t i = s + (hat ? 1 : 0);
        const CACPart* part = sorted[size_t(s)];
        const char* name = UnlockName(*mgr, part);
        const CAC::_CACPartID id = part ? part->ID() : kNoPart;
        const bool locked = !name || (sponsor ? brandLocked : !IsUnlocked(unlock, name));
        AddItem(list, i, id, name, locked, IsNewItem(name));
        if (part && CAC::IsValidPart(current) && current == id) AddReturnParam(list, "curItem", i);
    }
    return list;
}

OvoValue* CASCmdTranslator::sMethod_GetBrandsByCategory(OvoValue*, int) {
    const int32_t category = GetIntParam(0);
    const bool sponsor = GetBoolParam(1);
    CAC::CACManager* mgr = Manager();
    if (!mgr || !InRange(category, 0, kNumCategories - 1)) return EmptyList(false);
    SponsorSelection selection(*mgr, sponsor);
    const PARTSLOT slot = mgr->GetSlotAssociatedToCategory(category);
    const CategoryTable& table = kCategories[category];
    const BE::ProfileBackEnd* profile = Profile();
    OvoObject* list = CreateNewOvoObject(3 * CAC::kNumBrands + 1);
    if (!list) return GetUndefinedValue();
    int32_t listed = 0;
    for (int32_t r = 0; r < CAC::kNumBrands; ++r) {
        Parts parts;
        mgr->GetPartsByCategoryAndBrand(slot, 0, CAC::gBrandHalIds[r], parts, sponsor);
        if (parts.empty()) continue;
        if (sponsor && !IsUnlocked(BE::eUNLOCK_SPONSORSHIP, CAC::gBrandHalNames[r])) continue;
        int32_t unlocked = 0;
        for (const CACPart* part : parts) {
            const char* name = UnlockName(*mgr, part);
            if (name && IsUnlocked(table.unlock, name)) ++unlocked;
        }
        const bool sponsored = !sponsor && table.sponsorType != kNoSponsorType && profile && profile->GetSponsor(table.sponsorType) == r;
        Member(list, "iconId_%d", listed, r);
        Member(list, "iconEnabled_%d", listed, unlocked > 0);
        Member(list, "iconSponsored_%d", listed, sponsored);
        ++listed;
    }
    AddReturnParam(list, "numItems", listed);
    return list;
}

OvoValue* CASCmdTranslator::sMethod_SetItem(OvoValue*, int) {
    CAC::_CACPartID id = IdFromParams();
    CAC::CACManager* mgr = Manager();
    if (!mgr) return None();
    mgr->InstallPart(id);
    const CAC::CACPartDB* db = mgr->GetPartDB();
    const CACPart* part = db ? db->GetPart(id) : nullptr;
    if (!part) return None();
    switch (part->mSlot) {
        case CAC::FEET: VykOvoRenderingIntegration::PlayAnimation(CAC::eCaCState_CAS_Shoes_FS); break;
        case CAC::BOTTOM: VykOvoRenderingIntegration::PlayAnimation(CAC::eCaCState_CAS_Bottom_FS); break;
        case CAC::OUTER_TORSO: VykOvoRenderingIntegration::PlayAnimation(CAC::eCaCState_CAS_Top_FS); break;
        default: break;
    }
    return None();
}

OvoValue* CASCmdTranslator::sMethod_RemoveHat(OvoValue*, int) {
    if (CAC::CACManager* mgr = Manager()) mgr->RemoveItemFromCharacter(CAC::HAT);
    return None();
}

// ---- body, head and hair ----

OvoValue* CASCmdTranslator::sMethod_GetShape(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? int32_t(mgr->GetCharacterShape()) : int32_t(CAC::eCACShape_1));
}

OvoValue* CASCmdTranslator::sMethod_SetShape(OvoValue*, int) {
    const int32_t shape = GetIntParam(0);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(shape, CAC::eCACShape_1, CAC::eCACShape_3))
        mgr->SetCharacterShape(CAC::eCACShape(shape));
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetSkinTone(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? mgr->GetSkinColourIndex() : 0);
}

OvoValue* CASCmdTranslator::sMethod_SetSkinTone(OvoValue*, int) {
    if (CAC::CACManager* mgr = Manager()) mgr->ChangeSkinItemsColour(GetIntParam(0), true);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetHead(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    return OvoValueFactory::CreateInteger(mgr ? int32_t(mgr->GetCurrentHead()) : 0);
}

OvoValue* CASCmdTranslator::sMethod_SetHead(OvoValue*, int) {
    const int32_t head = GetIntParam(0);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(head, CAC::eCACHead_Head01, CAC::eCACHead_Head05))
        mgr->ChangeCharacterHead(CAC::eCACHead(head), true);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetHairStyle(OvoValue*, int) {
    CAC::eCACHeadHair style = CAC::eCACHeadHair_Bald;
    int colour = 0;
    if (CAC::CACManager* mgr = Manager()) mgr->GetCurrentHairAttributes(style, colour);
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "hairStyle", int32_t(style));
    AddReturnParam(result, "hairColor", int32_t(colour));
    return result;
}

OvoValue* CASCmdTranslator::sMethod_SetHairStyle(OvoValue*, int) {
    const int32_t style = GetIntParam(0), colour = GetIntParam(1);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(style, CAC::eCACHeadHair_Bald, CAC::eCACHeadHair_Hair10))
        mgr->ChangeCharacterHair(CAC::eCACHeadHair(style), colour, true);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetFacialHair(OvoValue*, int) {
    CAC::eCACBeard style = CAC::eCACBeard_None;
    int colour = 0;
    if (CAC::CACManager* mgr = Manager()) mgr->GetCurrentBeardAttributes(style, colour);
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "facialHairStyle", int32_t(style));
    AddReturnParam(result, "facialHairColor", int32_t(colour));
    return result;
}

OvoValue* CASCmdTranslator::sMethod_SetFacialHair(OvoValue*, int) {
    const int32_t style = GetIntParam(0), colour = GetIntParam(1);
    if (CAC::CACManager* mgr = Manager(); mgr && InRange(style, CAC::eCACBeard_None, CAC::eCACBeard_Beard5))
        mgr->ChangeCharacterBeard(CAC::eCACBeard(style), colour, true);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_GetTruckAndWheelAdjustments(OvoValue*, int) {
    CAC::CACManager* mgr = Manager();
    OvoObject* result = CreateNewOvoObject(2);
    if (!result) return GetUndefinedValue();
    AddReturnParam(result, "trucksTightness", mgr ? Percent(mgr->GetTruckTightness()) : int32_t(0));
    AddReturnParam(result, "wheelsHardness", mgr ? Percent(mgr->GetWheelStiffness()) : int32_t(0));
    return result;
}

OvoValue* CASCmdTranslator::sMethod_SetTruckAndWheelAdjustments(OvoValue*, int) {
    const int32_t truck = GetIntParam(0), wheel = GetIntParam(1);
    if (CAC::CACManager* mgr = Manager()) {
        mgr->SetTruckTightness(FromPercent(truck));
        mgr->SetWheelStiffness(FromPercent(wheel));
    }
    return None();
}

// ---- the preview ----

OvoValue* CASCmdTranslator::sMethod_SetCACState(OvoValue*, int) {
    const int32_t state = GetIntParam(0);
    const bool snap = GetBoolParam(1);
    if (InRange(state, CAC::eCaCState_None, CAC::eCaCState_MAX - 1)) VykOvoRenderingIntegration::SetCACState(state, snap);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_RotateLeft(OvoValue*, int) {
    VykOvoRenderingIntegration::mRotateLeft = GetBoolParam(0) ? 1 : 0;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_RotateRight(OvoValue*, int) {
    VykOvoRenderingIntegration::mRotateRight = GetBoolParam(0) ? 1 : 0;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_RotateXPos(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetRotationX += VykOvoRenderingIntegration::mRotationSpeed;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_RotateXNeg(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetRotationX -= VykOvoRenderingIntegration::mRotationSpeed;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveForward(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[2] -= kMoveStep;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveBackward(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[2] += kMoveStep;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveLeft(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[0] += kMoveStep;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveRight(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[0] -= kMoveStep;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveUp(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[1] += kMoveStep;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_MoveDown(OvoValue*, int) {
    VykOvoRenderingIntegration::mTargetPosition[1] -= kMoveStep;
    return None();
}

// ---- sponsors ----

OvoValue* CASCmdTranslator::sMethod_GetSponsorShipStatus(OvoValue*, int) {
    const BE::ProfileBackEnd* profile = Profile();
    OvoObject* result = CreateNewOvoObject(7);
    if (!result) return GetUndefinedValue();
    const auto picked = [&](int32_t type) { return profile && profile->IsSponsorPicked(type); };
    AddReturnParam(result, "isInSponsorShipFlow", profile && profile->IsInSponsorShipFlow());
    AddReturnParam(result, "isBoardSponsorPicked", picked(BE::eSponsorType_Board));
    AddReturnParam(result, "isShoeSponsorPicked", picked(BE::eSponsorType_Shoe));
    AddReturnParam(result, "isTruckSponsorPicked", picked(BE::eSponsorType_Truck));
    AddReturnParam(result, "isWheelSponsorPicked", picked(BE::eSponsorType_Wheel));
    AddReturnParam(result, "isTruckSponsorAvail", IsUnlocked(BE::eUNLOCK_PACKAGES, "reward_trucks_sponsors"));
    AddReturnParam(result, "isWheelSponsorAvail", IsUnlocked(BE::eUNLOCK_PACKAGES, "reward_wheels_sponsors"));
    return result;
}

OvoValue* CASCmdTranslator::sMethod_SetSponsor(OvoValue*, int) {
    const int32_t type = GetIntParam(0), sponsor = GetIntParam(1);
    // A brand is a row of the table, or -1 for none.
    if (BE::ProfileBackEnd* profile = Profile();
        profile && InRange(type, BE::eSponsorType_Board, BE::eSponsorType_Wheel) && InRange(sponsor, -1, CAC::kNumBrands - 1))
        profile->SetSponsor(type, sponsor);
    return None();
}

// ---- the preview character and the committed one ----

OvoValue* CASCmdTranslator::sMethod_Load3DCharacter(OvoValue*, int) {
    if (VykOvoRenderingIntegration* rendering = Rendering()) rendering->Load3DCharacter();
    return None();
}

OvoValue* CASCmdTranslator::sMethod_Unload3DCharacter(OvoValue*, int) {
    if (VykOvoRenderingIntegration::mCaCSkater) VykOvoRenderingIntegration::mUnloadCharacterOnNextFrame = 1;
    return None();
}

OvoValue* CASCmdTranslator::sMethod_CommitCharacter(OvoValue*, int) {
    Commit(Manager());
    return None();
}

OvoValue* CASCmdTranslator::sMethod_SaveCharacter(OvoValue*, int) {
    Commit(Manager());
    if (GameMemCardMan* saves = dizov::SingletonHolder<GameMemCardMan>::Get()) saves->SaveCAC();
    return None();
}

OvoValue* CASCmdTranslator::sMethod_UseCustomCharacter(OvoValue*, int) {
    if (BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>()) game->SetCharacterToLoad(BE::eCharacter_Custom);
    return None();
}

OvoValue* CASCmdTranslator::sMethod_UseProCharacter(OvoValue*, int) {
    const int32_t character = GetIntParam(0);
    BE::GameBackEnd* game = BE::BackEndManager::Get<BE::GameBackEnd>();
    if (game && InRange(character, BE::eCharacter_Invalid, BE::eCharacter_Count - 1)) game->SetCharacterToLoad(BE::eCharacter(character));
    return None();
}

OvoValue* CASCmdTranslator::sMethod_DefaultData(OvoValue*, int) {
    if (BE::CACBackEnd* cac = BE::BackEndManager::Get<BE::CACBackEnd>()) cac->DefaultData();
    return None();
}

OvoValue* CASCmdTranslator::sMethod_IsCACValid(OvoValue*, int) {
    return OvoBoolean::Create(BE::CACBackEnd::IsCharacterValid(CAC::PLAYER1));
}

OvoValue* CASCmdTranslator::sMethod_IsRequestsEmpty(OvoValue*, int) {
    CharacterAssetManager* assets = dizov::SingletonHolder<CharacterAssetManager>::Get();
    return OvoBoolean::Create(!assets || !assets->IsPendingRequests());
}

}  // namespace Vyk::FE
