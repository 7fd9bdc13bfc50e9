#include "vykcac/CACPartDB.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "scaffold/AppMan.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterCategory.h"
#include "vykrecipes/CharacterEntity.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk::CAC {

const char* const CACPartDB::mPartAttribKeys[eCACPartAttribute_Count] = {
    "FE.lockGroup", "model",          "materialvariant", "FE.assetCost",    "FE.InnerModel",    "FE.IsInner",
    "FE.StyleGroup", "FE.manufID",    "FE.female",       "FE.skinModel1",   "FE.textureType",   "FE.defaultGroup",
    "FE.isSponsored", "FE.hatType",   "FE.skintone",     "FE.inGameMatVar", "FE.beardStyle",    "FE.beardColor",
    "FE.hairColor", "FE.hairStyle",   "FE.sponsorshipID", "FE.pantType",    "FE.dozozShop",     "FE.wristSupport"};

namespace {

Qe::Allocator::ICoreAllocator* Files() { return dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC); }

bool IsSlot(PARTSLOT slot) { return slot >= 0 && slot < MAX_PARTSLOT; }

// Body shape and head style share bytes with the hat type and pant style.
uint8_t Shape(const CACPart& p) { return p.mHatType; }
uint8_t HeadStyle(const CACPart& p) { return p.mPantStyle; }

}  // namespace

void CACPartDBSchemaLoadedCallback::OnComplete(assman::cAssetID id) {
    if (mLoading) mCaller->CharacterRecipeLoaded(id);
    else mCaller->RecipeUnloaded();
}

CACPartDB::CACPartDB() {
    void* block = ::operator new(sizeof(CACPartDBSchemaLoadedCallback), dizov::kMemCategory_CAC, "CACPartDB::CallbackMechanism", 0);
    mSchemaLoader = block ? new (block) CACPartDBSchemaLoadedCallback(this) : nullptr;
}

CACPartDB::~CACPartDB() {
    FreeFiles();
    dizov::Delete(mSchemaLoader);
}

const char* CACPartDB::CheckParts(const uint8_t* data, uint32_t size) {
    if (!data || size < kPartsRecordsOffset) return "shorter than its header";
    const PartsFileHeader& h = *reinterpret_cast<const PartsFileHeader*>(data);
    const uint64_t total = h.totalParts;
    if (kPartsRecordsOffset + total * sizeof(CACPart) > size) return "its records run past the end";
    const CACPart* records = reinterpret_cast<const CACPart*>(data + kPartsRecordsOffset);
    uint64_t next = 0;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const uint64_t first = h.offsets[s], count = h.count[s];
        if (first + count > total) return "a slot runs past its records";
        if (count && first < next) return "its slots overlap or are out of order";
        for (uint64_t i = first; i < first + count; ++i) {
            if (records[i].mSlot != s) return "a record sits in another slot's range";
            if (i > first && records[i].ID() < records[i - 1].ID()) return "a slot is not sorted";
        }
        if (count) next = first + count;
    }
    return nullptr;
}

const char* CACPartDB::CheckStrings(const uint8_t* data, uint32_t size) {
    if (!data || size < 8) return "shorter than its header";
    const uint64_t n = uint32_t(*reinterpret_cast<const be<uint32_t>*>(data));
    const uint64_t tableEnd = 8 + 8 * n;
    if (tableEnd > size) return "its table runs past the end";
    const uint8_t* texts = data + tableEnd;
    const uint64_t textBytes = size - tableEnd;
    const be<uint32_t>* entries = reinterpret_cast<const be<uint32_t>*>(data + 8);
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t hash = entries[2 * i], offset = entries[2 * i + 1];
        if (i > 0 && hash < uint32_t(entries[2 * (i - 1)])) return "its entries are not sorted";
        if (offset >= textBytes || !std::memchr(texts + offset, 0, size_t(textBytes - offset))) return "a text is outside or unterminated";
    }
    return nullptr;
}

bool CACPartDB::AdoptParts(void* buffer, uint32_t size) {
    if (const char* why = CheckParts(static_cast<const uint8_t*>(buffer), size)) {
        OSReport("CACPartDB: the parts file is refused: %s\n", why);
        if (buffer) Files()->Free(buffer);
        return false;
    }
    if (mPartData) Files()->Free(mPartData);
    mPartData = static_cast<uint8_t*>(buffer);
    mPartDataSize = size;
    mPartHeader = reinterpret_cast<const PartsFileHeader*>(mPartData);
    mParts = reinterpret_cast<const CACPart*>(mPartData + kPartsRecordsOffset);
    return true;
}

bool CACPartDB::AdoptStrings(void* buffer, uint32_t size) {
    if (const char* why = CheckStrings(static_cast<const uint8_t*>(buffer), size)) {
        OSReport("CACPartDB: the strings file is refused: %s\n", why);
        if (buffer) Files()->Free(buffer);
        return false;
    }
    if (mStringData) Files()->Free(mStringData);
    mStringData = static_cast<uint8_t*>(buffer);
    mStringDataSize = size;
    mStringCount = *reinterpret_cast<const be<uint32_t>*>(mStringData);
    // Offsets become the texts' addresses, in place.
    StringInfo* entries = reinterpret_cast<StringInfo*>(mStringData + 8);
    const char* texts = reinterpret_cast<const char*>(mStringData + 8 + 8 * uint64_t(mStringCount));
    for (uint32_t i = 0; i < mStringCount; ++i) entries[i].str = texts + entries[i].str.address();
    mStrings = entries;
    return true;
}

bool CACPartDB::LoadFile(const char* extension, const char* tag, bool parts) {
    const bool fe = !AppMan::sTheAppMan || AppMan::sTheAppMan->IsInFE();
    char path[256];
    std::snprintf(path, sizeof path, fe ? "data\\content_fe/recipe/%s/%s%s" : "data\\content/recipe/%s/%s%s",
                  Character::GetCategoryString(Character::Category_CreateACharacter), kDefaultCACMasterRecipe, extension);
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    uint32_t size = loader ? loader->SyncSize(path) : 0xFFFFFFFFu;  // all ones: no file
    void* buffer = size != 0xFFFFFFFFu ? Files()->Alloc(size ? size : 1, tag, 0, 16) : nullptr;
    if (buffer && !loader->SyncLoadAt(path, buffer, &size)) {
        Files()->Free(buffer);
        buffer = nullptr;
    }
    if (!buffer) {
        OSReport("CACPartDB: no %s file %s\n", parts ? "parts" : "strings", path);
        return false;
    }
    return parts ? AdoptParts(buffer, size) : AdoptStrings(buffer, size);
}

bool CACPartDB::LoadStrings() { return LoadFile(".strings", "StringDB", false); }
bool CACPartDB::LoadParts() { return LoadFile(".parts", "PartsDB", true); }

void CACPartDB::FreeFiles() {
    if (mPartData) Files()->Free(mPartData);
    if (mStringData) Files()->Free(mStringData);
    mPartData = mStringData = nullptr;
    mPartHeader = nullptr;
    mParts = nullptr;
    mStrings = nullptr;
    mStringCount = mPartDataSize = mStringDataSize = 0;
}

void CACPartDB::LoadDatabase(CharacterAssetManager* manager) {
    if (mDBStatus != eDBStatus_Unloaded) return;
    mCharactersManager = manager;
    mDBStatus = eDBStatus_Loading;
    LoadStrings();
    LoadParts();
    LoadRecipe();
    DoStatsTracking();
}

void CACPartDB::LoadRecipe() {
    if (mDBStatus != eDBStatus_Loading || !mSchemaLoader || !mCharactersManager) return;
    mSchemaLoader->mLoading = 1;
    mCharactersManager->LoadSchemaFromFile(kDefaultCACMasterRecipe, Character::Category_CreateACharacter, mSchemaLoader, nullptr,
                                           dizov::kMemCategory_CharCAC, nullptr, Character::CloneType_NoClone);
}

void CACPartDB::CharacterRecipeLoaded(assman::cAssetID id) {
    mPartsDef = mCharactersManager ? mCharactersManager->GetRecipe(id) : nullptr;
    if (!mPartsDef) {
        OSReport("CACPartDB: the master recipe %s did not load\n", kDefaultCACMasterRecipe);
        return;  // stays Loading, as a schema that never completes
    }
    mDBStatus = eDBStatus_Loaded;
    OSReport("CACPartDB: catalogue loaded: %u parts, %u strings, %u for sale\n", mPartHeader ? uint32_t(mPartHeader->totalParts) : 0u,
             mStringCount, mNumPartsForSale);
}

void CACPartDB::UnloadDatabase() {
    if (mDBStatus != eDBStatus_Loaded) return;
    mDBStatus = eDBStatus_Unloading;
    FreeFiles();
    UnloadRecipe();
    ClearStats();
}

void CACPartDB::UnloadRecipe() {
    if (mDBStatus != eDBStatus_Unloading || !mSchemaLoader) return;
    mSchemaLoader->mLoading = 0;
    if (mCharactersManager && mPartsDef) mCharactersManager->RequestUnload(mPartsDef, mSchemaLoader);
    else mDBStatus = eDBStatus_Unloaded;
    mPartsDef = nullptr;
}

void CACPartDB::UnloadDataForSponsorSelection() {
    FreeFiles();
    mDBStatus = eDBStatus_Unloaded;
}

const CACPart* CACPartDB::PartBegin(PARTSLOT slot) const {
    return mPartHeader && IsSlot(slot) ? mParts + uint32_t(mPartHeader->offsets[slot]) : nullptr;
}

const CACPart* CACPartDB::PartEnd(PARTSLOT slot) const {
    const CACPart* begin = PartBegin(slot);
    return begin ? begin + uint32_t(mPartHeader->count[slot]) : nullptr;
}

const CACPart* CACPartDB::GetPart(const _CACPartID& id, PARTSLOT slot) const {
    const CACPart* first = PartBegin(slot);
    const CACPart* last = PartEnd(slot);
    while (first < last) {  // lower bound in catalogue order
        const CACPart* mid = first + (last - first) / 2;
        if (mid->ID() < id) first = mid + 1;
        else last = mid;
    }
    return first && first < PartEnd(slot) && first->ID() == id ? first : nullptr;
}

const CACPart* CACPartDB::GetPart(const _CACPartID& id) const {
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s)
        if (const CACPart* part = GetPart(id, PARTSLOT(s))) return part;
    return nullptr;
}

int CACPartDB::GetParts(std::vector<const CACPart*>& partrefs, PARTSLOT slot, bool isMale, eCACShape shape, unsigned long brand,
                        int skinTone, unsigned long pantStyle, bool sponsoredOnly) const {
    if (mDBStatus != eDBStatus_Loaded || !IsSlot(slot)) return 0;
    const bool gender = slot != FEET && slot != HAT && slot != DOZOZ_DECK && slot != DOZOZ_TRUCK && slot != DOZOZ_WHEEL;
    const bool byShape = slot == ARM || slot == LEG || slot == OUTER_TORSO || slot == BOTTOM;
    const bool byBrand = slot != BOTTOM;
    int added = 0;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p) {
        if (gender && !GenderPasses(*p, isMale)) continue;
        if (byShape && Shape(*p) != shape) continue;
        if (byBrand && uint32_t(p->mManufacturerID) != brand) continue;
        if (slot == BOTTOM && p->mPantStyle != pantStyle) continue;
        if (sponsoredOnly && !p->mIsSponsoredItem) continue;
        if (slot == OUTER_TORSO && p->mSkinModel == 0 && p->mSkinToneIndex != skinTone) continue;
        partrefs.push_back(p);
        ++added;
    }
    return added;
}

void CACPartDB::FilterPartsForDisplay(std::vector<const CACPart*>& prefs, eCACDozozShopTypes skateshop) const {
    std::erase_if(prefs, [&](const CACPart* p) { return !IsPartForDisplay(p) || !IsPartInSkateshopsInventory(p, skateshop); });
}

bool CACPartDB::IsPartForDisplay(const CACPart* part) {
    if (!part) return false;
    switch (part->mSlot) {
    case DOZOZ_DECK: return part->mInGameMatVarName != 0;
    case OUTER_TORSO: return part->mSkinModel != 0;
    case HAIR: return part->mHairColourIndex == 0 && part->mInnerModel != 0;
    default: return true;
    }
}

bool CACPartDB::IsPartInSkateshopsInventory(const CACPart* part, eCACDozozShopTypes shop) {
    if (!part) return false;
    const uint8_t* s = part->mDozozShop;
    if ((s[0] | s[1] | s[2] | s[3]) == 0 || shop == eCACDozozShopTypes_All || shop == eCACDozozShopTypes_Backpack) return true;
    for (int i = 0; i < 4; ++i)
        if (int8_t(s[i]) == int8_t(shop)) return true;
    return false;
}

void CACPartDB::ConvertToPartRefList(std::vector<const CACPart*>& refs, const std::vector<_CACPartID>& ids) const {
    for (const _CACPartID& id : ids)
        if (const CACPart* part = GetPart(id)) refs.push_back(part);
}

_CACPartID CACPartDB::GetDefaultPartID(PARTSLOT slot, bool isMale) const {
    if (mDBStatus != eDBStatus_Loaded || !IsSlot(slot) || slot == ARM || slot == LEG) return kInvalidPartID;
    const bool shaped = slot == BOTTOM || slot == OUTER_TORSO;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p) {
        if (!GenderPasses(*p, isMale) || p->mDefaultGroup == 0 || (shaped && Shape(*p) != eCACShape_1)) continue;
        _CACPartID out;
        GetInGamePart(out, p->ID());
        return out;
    }
    return kInvalidPartID;
}

void CACPartDB::GetPartIDByModelName(_CACPartID& out, unsigned long modelnamehash, PARTSLOT slot) const {
    out = kInvalidPartID;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p)
        if (p->mModelName == modelnamehash) {
            out = p->ID();
            return;
        }
}

void CACPartDB::GetPartIDByMaterialVariantName(_CACPartID& out, unsigned long matvarhash, PARTSLOT slot) const {
    out = kInvalidPartID;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p)
        if (p->mMaterialVariantName == matvarhash) {
            out = p->ID();
            return;
        }
}

const char* CACPartDB::GetString(unsigned long id) const {
    if (!mStrings || id > 0xFFFFFFFFul) return nullptr;
    uint32_t low = 0, high = mStringCount;
    while (low < high) {
        const uint32_t mid = low + (high - low) / 2;
        if (uint32_t(mStrings[mid].hash) < id) low = mid + 1;
        else high = mid;
    }
    return low < mStringCount && mStrings[low].hash == id ? mStrings[low].str.get() : nullptr;
}

unsigned long CACPartDB::GetStringHash(const char* text) {
    uint32_t h = 0xFFFFFFFFu;
    for (const char* c = text; c && *c; ++c) h = h * 33u + uint32_t(int32_t(int8_t(std::tolower(static_cast<unsigned char>(*c)))));
    return h;
}

const char* CACPartDB::ConvertToComponentString(PARTSLOT slot) { return IsSlot(slot) ? mPartSlotNames[slot] : nullptr; }

bool CACPartDB::DoesPantPartSupportBelt(const _CACPartID& id) const {
    const CACPart* p = GetPart(id, BOTTOM);
    return p && (p->mPantStyle == eCACPantStyle_RegularCut || p->mPantStyle == eCACPantStyle_ShortsRegularCut);
}

bool CACPartDB::DoesHatSupportHair(Character::eHatType hat) { return hat != Vyk::BE::eHatType_Beenie && hat != Vyk::BE::eHatType_Crochet; }

bool CACPartDB::IsHatHair(const _CACPartID& id) const {
    const CACPart* p = GetPart(id, HAIR);
    return p && p->mInnerModel == 0;
}

void CACPartDB::GetAlternateSkinColourPartID(_CACPartID& altSkinID, const _CACPartID& skinID, int colourIndex, bool isMale) const {
    altSkinID = skinID;
    const CACPart* part = GetPart(skinID);
    if (!part) return;
    const PARTSLOT slot = PARTSLOT(part->mSlot);
    if (slot == ROSTRAL) {
        GetRostralID(altSkinID, colourIndex, part->mBeardStyle, part->mBeardColourIndex, isMale, eCACHead(HeadStyle(*part)));
        if (!IsValidPart(altSkinID)) altSkinID = skinID;
        return;
    }
    if (slot == OUTER_TORSO && part->mSkinModel != 0) return;
    if (slot != ARM && slot != LEG && slot != OUTER_TORSO) return;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p)
        if (p->mModelID == part->mModelID && p->mSkinToneIndex == colourIndex) {
            altSkinID = p->ID();
            return;
        }
}

void CACPartDB::GetAssociatedSkinPart(_CACPartID& skinpartid, const _CACPartID& partid, int colourIndex, bool isMale) const {
    skinpartid = kInvalidPartID;
    if (mDBStatus != eDBStatus_Loaded || !IsValidPart(partid)) return;
    const CACPart* part = GetPart(partid);
    if (!part || part->mSkinModel == 0) return;
    const PARTSLOT skinSlot = part->mSlot == OUTER_TORSO ? ARM : part->mSlot == BOTTOM ? LEG : MAX_PARTSLOT;
    if (skinSlot == MAX_PARTSLOT) return;
    _CACPartID skin;
    GetPartIDByModelName(skin, part->mSkinModel, skinSlot);
    if (!IsValidPart(skin)) return;
    GetAlternateSkinColourPartID(skinpartid, skin, colourIndex, isMale);
}

void CACPartDB::GetRostralID(_CACPartID& rostralID, int skintone, int beardstyle, int beardcolour, bool isMale, eCACHead headStyle) const {
    rostralID = kInvalidPartID;
    for (const CACPart* p = PartBegin(ROSTRAL); p != PartEnd(ROSTRAL); ++p) {
        if (p->mSkinToneIndex != skintone || HeadStyle(*p) != headStyle || p->mBeardStyle != beardstyle || !GenderPasses(*p, isMale)) continue;
        if (beardstyle != eCACBeard_None && p->mBeardColourIndex != beardcolour) continue;
        rostralID = p->ID();
    }
}

void CACPartDB::GetAlternateRostralByBeard(_CACPartID& altRostralID, const _CACPartID& rostralID, eCACBeard beardStyle, int beardColour,
                                           bool isMale) const {
    altRostralID = rostralID;
    const CACPart* current = GetPart(rostralID, ROSTRAL);
    if (!current) return;
    GetRostralID(altRostralID, current->mSkinToneIndex, beardStyle, beardColour, isMale, eCACHead(HeadStyle(*current)));
    if (!IsValidPart(altRostralID)) altRostralID = rostralID;
}

void CACPartDB::GetHeadModelByStyle(_CACPartID& headID, eCACHead headStyle, bool isMale, const _CACPartID& rostralID) const {
    headID = kInvalidPartID;
    const CACPart* current = GetPart(rostralID, ROSTRAL);
    if (!current) return;  // a rostral the catalogue lacks has no neighbours
    for (const CACPart* p = PartBegin(ROSTRAL); p != PartEnd(ROSTRAL); ++p)
        if (HeadStyle(*p) == headStyle && GenderPasses(*p, isMale) && p->mSkinToneIndex == current->mSkinToneIndex &&
            p->mBeardStyle == current->mBeardStyle && p->mBeardColourIndex == current->mBeardColourIndex) {
            headID = p->ID();
            return;
        }
}

void CACPartDB::GetAlternateGenderPartID(_CACPartID& newPartID, const _CACPartID& partID, bool isMale) const {
    newPartID = partID;
    const CACPart* part = GetPart(partID);
    if (!part) return;
    const PARTSLOT slot = PARTSLOT(part->mSlot);
    const bool shaped = slot == BOTTOM || slot == OUTER_TORSO;
    if (!shaped && slot != FEET && slot != HAIR && slot != HAT && slot != ROSTRAL) return;
    const CACPart* lastDefault = nullptr;
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p) {
        if (!GenderPasses(*p, isMale) || (shaped && Shape(*p) != eCACShape_1)) continue;
        if (p->mMaterialVariantID == part->mMaterialVariantID) {
            newPartID = p->ID();
            return;
        }
        if (p->mDefaultGroup != 0) lastDefault = p;
    }
    if (lastDefault) newPartID = lastDefault->ID();
}

void CACPartDB::GetAlternateBodyShapePartID(_CACPartID& newPartID, const _CACPartID& partID, bool isMale, eCACShape shape) const {
    newPartID = partID;
    const CACPart* part = GetPart(partID);
    if (!part || (part->mSlot != BOTTOM && part->mSlot != OUTER_TORSO)) return;
    const PARTSLOT slot = PARTSLOT(part->mSlot);
    for (const CACPart* p = PartBegin(slot); p != PartEnd(slot); ++p)
        if (GenderPasses(*p, isMale) && Shape(*p) == shape && p->mMaterialVariantID == part->mMaterialVariantID) {
            newPartID = p->ID();
            return;
        }
}

void CACPartDB::GetHairModelForHat(_CACPartID& hairToUseID, const _CACPartID& hatID, const _CACPartID& currentHair) const {
    hairToUseID = kInvalidPartID;
    if (!IsValidPart(currentHair)) return;
    // A hat the catalogue lacks counts as no hat.
    const CACPart* hat = IsValidPart(hatID) ? GetPart(hatID, HAT) : nullptr;
    if (!hat) GetRegularHairModel(hairToUseID, currentHair);
    else if (DoesHatSupportHair(Character::eHatType(hat->mHatType))) GetHatHairModel(hairToUseID, currentHair);
}

void CACPartDB::GetRegularHairModel(_CACPartID& regHairID, const _CACPartID& hairID) const {
    regHairID = kInvalidPartID;
    const CACPart* hair = GetPart(hairID, HAIR);
    if (!hair) return;
    if (hair->mInnerModel != 0) {
        regHairID = hairID;
        return;
    }
    for (const CACPart* p = PartBegin(HAIR); p != PartEnd(HAIR); ++p)
        if (p->mInnerModel != 0 && p->mInnerModel == hair->mModelName && p->mHairColourIndex == hair->mHairColourIndex) {
            regHairID = p->ID();
            return;
        }
}

void CACPartDB::GetHatHairModel(_CACPartID& hatHairID, const _CACPartID& hairID) const {
    hatHairID = kInvalidPartID;
    const CACPart* hair = GetPart(hairID, HAIR);
    if (!hair) return;
    if (hair->mInnerModel == 0) {
        hatHairID = hairID;
        return;
    }
    GetHairIDByStyleAndColour(hatHairID, eCACHeadHair(hair->mHairStyle), hair->mHairColourIndex, false, hair->mGender != 1);
}

void CACPartDB::GetHairIDByStyleAndColour(_CACPartID& newhairid, eCACHeadHair style, int haircolourindex, bool regularHair,
                                          bool isMale) const {
    newhairid = kInvalidPartID;
    for (const CACPart* p = PartBegin(HAIR); p != PartEnd(HAIR); ++p)
        if (p->mHairStyle == style && GenderPasses(*p, isMale) && (p->mInnerModel != 0) == regularHair && p->mHairColourIndex == haircolourindex) {
            newhairid = p->ID();
            return;
        }
}

void CACPartDB::GetHairModelByStyleAndColour(_CACPartID& hairID, eCACHeadHair hairstyle, int haircolour, bool isMale) const {
    hairID = kInvalidPartID;
    const CACPart* lastStyle = nullptr;
    for (const CACPart* p = PartBegin(HAIR); p != PartEnd(HAIR); ++p) {
        if (p->mHairStyle != hairstyle || !GenderPasses(*p, isMale)) continue;
        if (p->mHairColourIndex == haircolour) {
            hairID = p->ID();
            return;
        }
        lastStyle = p;
    }
    if (lastStyle) hairID = lastStyle->ID();
}

void CACPartDB::GetInGameSkateboard(_CACPartID& inGameDozozID, const _CACPartID& dozozID) const {
    inGameDozozID = kInvalidPartID;
    const CACPart* deck = GetPart(dozozID, DOZOZ_DECK);
    if (!deck) return;
    inGameDozozID = dozozID;
    if (deck->mInGameMatVarName == 0) return;
    for (const CACPart* p = PartBegin(DOZOZ_DECK); p != PartEnd(DOZOZ_DECK); ++p)
        if (p->mMaterialVariantName == deck->mInGameMatVarName) {
            inGameDozozID = p->ID();
            return;
        }
}

const CACPart* CACPartDB::GetDisplayOnlySkateboard(const CACPart* deck) const {
    if (!deck || deck->mSlot != DOZOZ_DECK || deck->mInGameMatVarName != 0) return deck;
    for (const CACPart* p = PartBegin(DOZOZ_DECK); p != PartEnd(DOZOZ_DECK); ++p)
        if (p->mInGameMatVarName != 0 && p->mInGameMatVarName == deck->mMaterialVariantName) return p;
    return deck;
}

void CACPartDB::GetDisplayOnlySkateboard(_CACPartID& dispDozozID, const _CACPartID& dozozID) const {
    dispDozozID = dozozID;
    if (const CACPart* shown = GetDisplayOnlySkateboard(GetPart(dozozID, DOZOZ_DECK))) dispDozozID = shown->ID();
}

void CACPartDB::GetInGamePart(_CACPartID& inGamePartID, const _CACPartID& partid) const {
    inGamePartID = partid;
    if (GetPart(partid, DOZOZ_DECK)) GetInGameSkateboard(inGamePartID, partid);
}

void CACPartDB::GetStringAttrib(char (&out)[128], eCACPartAttribute attribute, const CACPart* part) const {
    out[0] = '\0';
    if (attribute < 0 || attribute >= eCACPartAttribute_Count || !part) return;
    auto name = [&](uint32_t id) {
        const char* text = GetString(id);
        std::snprintf(out, sizeof out, "%s", text ? text : "");
    };
    auto number = [&](int32_t v) { std::snprintf(out, sizeof out, "%d", v); };
    auto flag = [&](uint8_t v) { std::snprintf(out, sizeof out, "%s", v ? "true" : "false"); };
    static const char* const kHats[] = {"none", "helmet", "beenie", "crochet", "front brim", "full brim"};
    static const char* const kBeards[] = {"None", "Beard1", "Beard2", "Beard3", "Beard4", "Beard5"};
    static const char* const kPants[] = {"None", "LowCut", "RegularCut"};
    switch (attribute) {
    case eCACPartAttribute_LockGroup: name(part->mLockGroup); break;
    case eCACPartAttribute_StyleGroup: name(part->mStyleGroup); break;
    case eCACPartAttribute_DefaultGroup: name(part->mDefaultGroup); break;
    case eCACPartAttribute_InnerModel: name(part->mInnerModel); break;
    case eCACPartAttribute_SkinModel1: name(part->mSkinModel); break;
    case eCACPartAttribute_SourceModel: name(part->mModelName); break;
    case eCACPartAttribute_VariantModel: name(part->mMaterialVariantName); break;
    case eCACPartAttribute_UseInGame: name(part->mInGameMatVarName); break;
    case eCACPartAttribute_SponsorID: name(part->mSponsorID); break;
    case eCACPartAttribute_AssetCost: number(part->mCost); break;
    case eCACPartAttribute_Manufacturer: std::snprintf(out, sizeof out, "%u", uint32_t(part->mManufacturerID)); break;
    case eCACPartAttribute_IsInnerModel: flag(part->mIsInner); break;
    case eCACPartAttribute_Sponsored: flag(part->mIsSponsoredItem); break;
    case eCACPartAttribute_IsFemale:
        if (part->mGender <= 2) std::snprintf(out, sizeof out, "%s", part->mGender == 0 ? "Male" : part->mGender == 1 ? "Female" : "Unisex");
        break;
    case eCACPartAttribute_ColourIndex: number(part->mColourIndex); break;
    case eCACPartAttribute_SkinTone: number(part->mSkinToneIndex); break;
    case eCACPartAttribute_HairColour: number(part->mHairColourIndex); break;
    case eCACPartAttribute_BeardColour: number(part->mBeardColourIndex); break;
    case eCACPartAttribute_HatType: std::snprintf(out, sizeof out, "%s", part->mHatType < 6 ? kHats[part->mHatType] : "undefined"); break;
    case eCACPartAttribute_HairStyle:
        if (part->mHairStyle == 0) std::snprintf(out, sizeof out, "Bald (%d)", 0);
        else if (part->mHairStyle <= 9) std::snprintf(out, sizeof out, "Hair%02d (%d)", part->mHairStyle + 1, part->mHairStyle);
        break;
    case eCACPartAttribute_BeardStyle:
        if (part->mBeardStyle >= 1 && part->mBeardStyle <= 6) std::snprintf(out, sizeof out, "%s (%d)", kBeards[part->mBeardStyle - 1], part->mBeardStyle);
        break;
    case eCACPartAttribute_PantStyle:
        if (part->mPantStyle <= 2) std::snprintf(out, sizeof out, "%s (%d)", kPants[part->mPantStyle], part->mPantStyle);
        break;
    case eCACPartAttribute_DozozShop: {
        size_t n = 0;
        for (uint8_t c : part->mDozozShop)
            if (c) out[n++] = char(c);
        out[n] = '\0';
        break;
    }
    case eCACPartAttribute_WristSupport:
        if (part->mSlot == ARM) flag(part->mSupportsWristItems);
        break;
    default: break;
    }
}

void CACPartDB::DoStatsTracking() {
    mNumPartsForSale = 0;
    if (!mPartHeader) return;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s)
        for (const CACPart* p = PartBegin(PARTSLOT(s)); p != PartEnd(PARTSLOT(s)); ++p)
            if (p->mCost > 0 && IsPartForDisplay(GetPart(p->ID(), PARTSLOT(s)))) ++mNumPartsForSale;
}

}  // namespace Vyk::CAC
