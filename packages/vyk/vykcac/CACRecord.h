#pragma once
// One created skater: its packed recipe, thumbnail, body choices, the part worn in each slot and
// the parts owned but not worn. The record holds ids only; the part catalogue gives them meaning.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vykcac/CACTypes.h"

namespace Character {
class CharacterEntity;
}

namespace Vyk::CAC {

// The first 8224 bytes of the saved block, exactly as held here: the packed recipe and the choices
// that travel with it.
struct RecipeData {
    static constexpr uint32_t kRecipeBytes = 8192;
    uint8_t recipeData[kRecipeBytes];
    uint32_t recipeDatasize;  // 0: no recipe
    float tuningValues[3];    // by ePhysicsSettings
    Character::eHatType hatType;
    eCACCharacterStance stance;
    eCACCharacterStyle style;
    eCACCharacterGestures gestures;

    void Reset();
    bool IsValid() const { return recipeDatasize != 0; }
};
static_assert(sizeof(RecipeData) == 8224);

class CACRecord {
public:
    static constexpr uint32_t kThumbnailBytes = 8192;
    using tOwnedParts = std::unordered_map<int32_t, std::vector<_CACPartID>>;

    CACRecord();
    void Init();

    _CACPartID GetInstalledPartID(PARTSLOT slot) const;
    void SetInstalledPartID(PARTSLOT slot, const _CACPartID& partid);
    void ExchangePart(PARTSLOT slot, const _CACPartID& partid);
    void SetOwnedPartID(PARTSLOT slot, const _CACPartID& partid);
    bool IsOwnedPartID(PARTSLOT slot, const _CACPartID& partid) const;
    bool IsOwnedPartID(const _CACPartID& partid) const;
    bool RemovePartID(PARTSLOT slot, const _CACPartID& partid);
    void RemoveAllParts(PARTSLOT slot);
    void GetOwnedPartIDs(std::vector<_CACPartID>& partids, PARTSLOT slot, bool includeInstalled) const;
    void GetOwnedPartIDs(std::vector<_CACPartID>& partids, bool includeInstalled) const;
    const std::vector<_CACPartID>* OwnedList(PARTSLOT slot) const;  // null when the slot has none
    uint32_t PartCount(PARTSLOT slot) const;
    uint32_t PartCount() const;  // items only: the body slots do not count
    bool SetPhysics(ePhysicsSettings index, float value);
    // Packs the recipe under its lock into scratch first: only a pack that fits whole replaces
    // the stored one; otherwise it is reported and false returned, the old recipe kept.
    bool SerializeRecipe(Character::CharacterEntity* recipe);
    void ClearThumbnailData();

    RecipeData mRecordData;
    uint8_t mThumbnailData[kThumbnailBytes];
    uint32_t mThumbnailDataSz = 0;
    int32_t mSkinColour = 0;
    int32_t mFacialHairColour = 0;
    int32_t mHairColour = 0;
    eCACCharacterGender mGender = eCACCharacterGender_Male;
    eCACShape mShape = eCACShape_1;
    _CACPartID mInstalledPartIDs[MAX_PARTSLOT];
    tOwnedParts mOwnedPartIDs;

private:
    static bool InSlots(PARTSLOT slot) { return slot >= 0 && slot < MAX_PARTSLOT; }
};

}  // namespace Vyk::CAC
