#pragma once
// The create-a-skater catalogue: every part a created skater can wear or ride, read from the
// ".parts" file (80-byte records grouped by slot, each slot sorted by descending id) and the
// ".strings" file (display names by 32-bit name id) beside the master recipe, which is loaded
// from the character asset manager as a schema. Queries are read-only scans and binary searches
// of the files used in place.
//
// Both files come from the disc: a file whose counts, offsets, order or texts do not hold
// together is refused whole (reported), and every query then answers empty. Main thread only.
#include <cstdint>
#include <vector>

#include "assman/AssetRequestCallback.h"
#include "vykcac/CACTypes.h"
#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"

class CharacterAssetManager;
namespace Character {
class CharacterEntity;
}

namespace Vyk::CAC {

using zt::core::be;

// One part record of the ".parts" file, used in place.
struct CACPart {
    be<uint64_t> mModelID;
    be<uint64_t> mMaterialVariantID;
    be<uint32_t> mLockGroup, mStyleGroup, mDefaultGroup, mInnerModel, mManufacturerID, mSkinModel;
    be<uint32_t> mModelName, mMaterialVariantName, mInGameMatVarName, mSponsorID;
    be<int32_t> mCost;
    uint8_t mDozozShop[4];
    uint8_t mSlot, mGender, mColourIndex, mSkinToneIndex, mHairColourIndex, mHairStyle, mBeardStyle, mBeardColourIndex;
    uint8_t mPantStyle;  // ROSTRAL: the head style
    uint8_t mHatType;    // ARM, LEG, BOTTOM, OUTER_TORSO: the body shape
    uint8_t mIsInner, mIsSponsoredItem, mSupportsWristItems;
    uint8_t mPadding[3];
    _CACPartID ID() const { return {uint64_t(mModelID), uint64_t(mMaterialVariantID)}; }
};
static_assert(sizeof(CACPart) == 80 && offsetof(CACPart, mCost) == 56 && offsetof(CACPart, mSlot) == 64 &&
              offsetof(CACPart, mHatType) == 73);

struct PartsFileHeader {
    be<uint32_t> totalParts;
    be<uint32_t> count[MAX_PARTSLOT];
    be<uint32_t> offsets[MAX_PARTSLOT];  // in records
};
static_assert(sizeof(PartsFileHeader) == 116);
inline constexpr uint32_t kPartsRecordsOffset = 128;

// A strings entry once loaded: the text offset is replaced by the text's console address.
struct StringInfo {
    be<uint32_t> hash;
    zt::core::ptr32<const char> str;
};
static_assert(sizeof(StringInfo) == 8);

enum eDBStatus : int32_t { eDBStatus_Unloaded = 0, eDBStatus_Loading = 1, eDBStatus_Loaded = 2, eDBStatus_Unloading = 3 };

enum eCACDozozShopTypes : int32_t {
    eCACDozozShopTypes_Street = 83,
    eCACDozozShopTypes_Punk = 80,
    eCACDozozShopTypes_Tarvo = 65,
    eCACDozozShopTypes_InitialCAC = 73,
    eCACDozozShopTypes_All = 1000,
    eCACDozozShopTypes_Backpack = 2000,
};

enum eCACPartAttribute : int32_t {
    eCACPartAttribute_LockGroup, eCACPartAttribute_SourceModel, eCACPartAttribute_VariantModel, eCACPartAttribute_AssetCost,
    eCACPartAttribute_InnerModel, eCACPartAttribute_IsInnerModel, eCACPartAttribute_StyleGroup, eCACPartAttribute_Manufacturer,
    eCACPartAttribute_IsFemale, eCACPartAttribute_SkinModel1, eCACPartAttribute_ColourIndex, eCACPartAttribute_DefaultGroup,
    eCACPartAttribute_Sponsored, eCACPartAttribute_HatType, eCACPartAttribute_SkinTone, eCACPartAttribute_UseInGame,
    eCACPartAttribute_BeardStyle, eCACPartAttribute_BeardColour, eCACPartAttribute_HairColour, eCACPartAttribute_HairStyle,
    eCACPartAttribute_SponsorID, eCACPartAttribute_PantStyle, eCACPartAttribute_DozozShop, eCACPartAttribute_WristSupport,
    eCACPartAttribute_Count,
};

class CACPartDB;

class CACPartDBSchemaLoadedCallback : public assman::cAssetRequestCallback {
public:
    explicit CACPartDBSchemaLoadedCallback(CACPartDB* caller) : mCaller(caller) {}
    void OnComplete(assman::cAssetID id) override;
    uint8_t mLoading = 0;
    CACPartDB* mCaller;
};

class CACPartDB {
public:
    static constexpr const char* mPartSlotNames[MAX_PARTSLOT] = {kPartSlotNames[0],  kPartSlotNames[1],  kPartSlotNames[2],
                                                                 kPartSlotNames[3],  kPartSlotNames[4],  kPartSlotNames[5],
                                                                 kPartSlotNames[6],  kPartSlotNames[7],  kPartSlotNames[8],
                                                                 kPartSlotNames[9],  kPartSlotNames[10], kPartSlotNames[11],
                                                                 kPartSlotNames[12], kPartSlotNames[13]};
    static const char* const mPartAttribKeys[eCACPartAttribute_Count];

    CACPartDB();
    ~CACPartDB();
    CACPartDB(const CACPartDB&) = delete;
    CACPartDB& operator=(const CACPartDB&) = delete;

    void LoadDatabase(CharacterAssetManager* manager);
    void UnloadDatabase();
    bool LoadStrings();
    bool LoadParts();
    void UnloadDataForSponsorSelection();
    void CharacterRecipeLoaded(assman::cAssetID id);
    void RecipeUnloaded() { mDBStatus = eDBStatus_Unloaded; }

    // Take a file's bytes (a buffer of the catalogue allocator, now owned) after checking them;
    // a refused buffer is freed and false returned, the reason reported.
    bool AdoptParts(void* buffer, uint32_t size);
    bool AdoptStrings(void* buffer, uint32_t size);
    // The checks alone: null when the bytes may be used, else why not.
    static const char* CheckParts(const uint8_t* data, uint32_t size);
    static const char* CheckStrings(const uint8_t* data, uint32_t size);

    eDBStatus GetStatus() const { return mDBStatus; }
    void SetStatus(eDBStatus status) { mDBStatus = status; }
    uint32_t GetNumPartsForSale() const { return mNumPartsForSale; }
    Character::CharacterEntity* GetPartsDef() const { return mPartsDef; }

    const CACPart* GetPart(const _CACPartID& id, PARTSLOT slot) const;
    const CACPart* GetPart(const _CACPartID& id) const;
    const CACPart* PartBegin(PARTSLOT slot) const;
    const CACPart* PartEnd(PARTSLOT slot) const;
    int GetParts(std::vector<const CACPart*>& partrefs, PARTSLOT slot, bool isMale, eCACShape shape, unsigned long brand, int skinTone,
                 unsigned long pantStyle, bool sponsoredOnly) const;
    void FilterPartsForDisplay(std::vector<const CACPart*>& prefs, eCACDozozShopTypes skateshop) const;
    static bool IsPartForDisplay(const CACPart* part);
    static bool IsPartInSkateshopsInventory(const CACPart* part, eCACDozozShopTypes shop);
    void ConvertToPartRefList(std::vector<const CACPart*>& refs, const std::vector<_CACPartID>& ids) const;
    _CACPartID GetDefaultPartID(PARTSLOT slot, bool isMale) const;
    void GetPartIDByModelName(_CACPartID& out, unsigned long modelnamehash, PARTSLOT slot) const;
    void GetPartIDByMaterialVariantName(_CACPartID& out, unsigned long matvarhash, PARTSLOT slot) const;
    const char* GetString(unsigned long id) const;
    static unsigned long GetStringHash(const char* text);
    static const char* ConvertToComponentString(PARTSLOT slot);
    bool DoesPantPartSupportBelt(const _CACPartID& id) const;
    static bool DoesHatSupportHair(Character::eHatType hat);
    bool IsHatHair(const _CACPartID& id) const;

    void GetAlternateSkinColourPartID(_CACPartID& altSkinID, const _CACPartID& skinID, int colourIndex, bool isMale) const;
    void GetAssociatedSkinPart(_CACPartID& skinpartid, const _CACPartID& partid, int colourIndex, bool isMale) const;
    void GetRostralID(_CACPartID& rostralID, int skintone, int beardstyle, int beardcolour, bool isMale, eCACHead headStyle) const;
    void GetAlternateRostralByBeard(_CACPartID& altRostralID, const _CACPartID& rostralID, eCACBeard beardStyle, int beardColour,
                                    bool isMale) const;
    void GetHeadModelByStyle(_CACPartID& headID, eCACHead headStyle, bool isMale, const _CACPartID& rostralID) const;
    void GetAlternateGenderPartID(_CACPartID& newPartID, const _CACPartID& partID, bool isMale) const;
    void GetAlternateBodyShapePartID(_CACPartID& newPartID, const _CACPartID& partID, bool isMale, eCACShape shape) const;
    void GetHairModelForHat(_CACPartID& hairToUseID, const _CACPartID& hatID, const _CACPartID& currentHair) const;
    void GetRegularHairModel(_CACPartID& regHairID, const _CACPartID& hairID) const;
    void GetHatHairModel(_CACPartID& hatHairID, const _CACPartID& hairID) const;
    void GetHairIDByStyleAndColour(_CACPartID& newhairid, eCACHeadHair style, int haircolourindex, bool regularHair, bool isMale) const;
    void GetHairModelByStyleAndColour(_CACPartID& hairID, eCACHeadHair hairstyle, int haircolour, bool isMale) const;
    void GetInGameSkateboard(_CACPartID& inGameDozozID, const _CACPartID& dozozID) const;
    const CACPart* GetDisplayOnlySkateboard(const CACPart* deck) const;
    void GetDisplayOnlySkateboard(_CACPartID& dispDozozID, const _CACPartID& dozozID) const;
    void GetInGamePart(_CACPartID& inGamePartID, const _CACPartID& partid) const;

    // The display text of one attribute of a part (at most 127 characters).
    void GetStringAttrib(char (&out)[128], eCACPartAttribute attribute, const CACPart* part) const;

    void ClearStats() { mNumPartsForSale = 0; }
    void DoStatsTracking();

private:
    static bool GenderPasses(const CACPart& part, bool isMale) { return isMale ? part.mGender != 1 : part.mGender == 1; }
    bool LoadFile(const char* extension, const char* tag, bool parts);
    void FreeFiles();
    void LoadRecipe();
    void UnloadRecipe();

    CACPartDBSchemaLoadedCallback* mSchemaLoader = nullptr;
    eDBStatus mDBStatus = eDBStatus_Unloaded;
    uint32_t mNumPartsForSale = 0;
    Character::CharacterEntity* mPartsDef = nullptr;
    CharacterAssetManager* mCharactersManager = nullptr;
    uint8_t* mPartData = nullptr;
    const PartsFileHeader* mPartHeader = nullptr;
    const CACPart* mParts = nullptr;
    uint8_t* mStringData = nullptr;
    const StringInfo* mStrings = nullptr;
    uint32_t mStringCount = 0;
    uint32_t mPartDataSize = 0, mStringDataSize = 0;
};

}  // namespace Vyk::CAC
