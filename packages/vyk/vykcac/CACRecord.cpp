#include "vykcac/CACRecord.h"

#include <algorithm>
#include <cstring>

#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "vykrecipes/CharacterEntity.h"

namespace Vyk::CAC {

void RecipeData::Reset() {
    recipeDatasize = 0;
    tuningValues[ePhysicsSettings_TruckTightness] = 0.0f;
    tuningValues[ePhysicsSettings_WheelStiffness] = 0.0f;
    hatType = Character::eHatType(0);
    stance = eCACCharacterStance_Goofy;
    style = eCACCharacterStyle_Normal;
    gestures = Vyk::BE::eCACCharacterGestures_Cool;
}

CACRecord::CACRecord() {
    // Bytes a reset leaves alone start as zeros, never as whatever the memory held.
    std::memset(mRecordData.recipeData, 0, sizeof mRecordData.recipeData);
    mRecordData.tuningValues[ePhysicsSettings_Third] = 0.0f;
    Init();
}

void CACRecord::Init() {
    mRecordData.Reset();
    for (_CACPartID& id : mInstalledPartIDs) id = kInvalidPartID;
    mOwnedPartIDs.clear();
    mSkinColour = mFacialHairColour = mHairColour = 0;
    mGender = eCACCharacterGender_Male;
    mShape = eCACShape_1;
    ClearThumbnailData();
}

_CACPartID CACRecord::GetInstalledPartID(PARTSLOT slot) const { return InSlots(slot) ? mInstalledPartIDs[slot] : kInvalidPartID; }

void CACRecord::SetInstalledPartID(PARTSLOT slot, const _CACPartID& partid) {
    if (!InSlots(slot) || !IsValidPart(partid)) return;
    RemovePartID(slot, partid);
    if (IsValidPart(mInstalledPartIDs[slot])) mOwnedPartIDs[slot].push_back(mInstalledPartIDs[slot]);
    mInstalledPartIDs[slot] = partid;
}

void CACRecord::ExchangePart(PARTSLOT slot, const _CACPartID& partid) {
    if (!InSlots(slot)) return;
    const _CACPartID previous = mInstalledPartIDs[slot];
    RemovePartID(slot, partid);
    mInstalledPartIDs[slot] = partid;
    SetOwnedPartID(slot, previous);
}

void CACRecord::SetOwnedPartID(PARTSLOT slot, const _CACPartID& partid) {
    if (!InSlots(slot) || !IsValidPart(partid) || IsOwnedPartID(partid)) return;
    mOwnedPartIDs[slot].push_back(partid);
}

const std::vector<_CACPartID>* CACRecord::OwnedList(PARTSLOT slot) const {
    const auto it = mOwnedPartIDs.find(slot);
    return it == mOwnedPartIDs.end() ? nullptr : &it->second;
}

bool CACRecord::IsOwnedPartID(PARTSLOT slot, const _CACPartID& partid) const {
    if (!InSlots(slot)) return false;
    if (mInstalledPartIDs[slot] == partid) return true;
    const std::vector<_CACPartID>* owned = OwnedList(slot);
    return owned && std::find(owned->begin(), owned->end(), partid) != owned->end();
}

bool CACRecord::IsOwnedPartID(const _CACPartID& partid) const {
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s)
        if (IsOwnedPartID(PARTSLOT(s), partid)) return true;
    return false;
}

bool CACRecord::RemovePartID(PARTSLOT slot, const _CACPartID& partid) {
    if (!IsValidPart(partid) || !IsOwnedPartID(slot, partid)) return false;
    if (mInstalledPartIDs[slot] == partid) {
        mInstalledPartIDs[slot] = kInvalidPartID;
        return true;
    }
    std::vector<_CACPartID>& owned = mOwnedPartIDs[slot];
    owned.erase(std::find(owned.begin(), owned.end(), partid));
    return true;
}

void CACRecord::RemoveAllParts(PARTSLOT slot) {
    if (!InSlots(slot)) return;
    mInstalledPartIDs[slot] = kInvalidPartID;
    mOwnedPartIDs.erase(slot);
}

void CACRecord::GetOwnedPartIDs(std::vector<_CACPartID>& partids, PARTSLOT slot, bool includeInstalled) const {
    if (!InSlots(slot)) return;
    if (includeInstalled && IsValidPart(mInstalledPartIDs[slot])) partids.push_back(mInstalledPartIDs[slot]);
    if (const std::vector<_CACPartID>* owned = OwnedList(slot))
        for (const _CACPartID& id : *owned)
            if (IsValidPart(id)) partids.push_back(id);
}

void CACRecord::GetOwnedPartIDs(std::vector<_CACPartID>& partids, bool includeInstalled) const {
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) GetOwnedPartIDs(partids, PARTSLOT(s), includeInstalled);
}

uint32_t CACRecord::PartCount(PARTSLOT slot) const {
    if (!InSlots(slot)) return 0;
    const std::vector<_CACPartID>* owned = OwnedList(slot);
    return uint32_t(owned ? owned->size() : 0) + (IsValidPart(mInstalledPartIDs[slot]) ? 1u : 0u);
}

uint32_t CACRecord::PartCount() const {
    uint32_t count = 0;
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s)
        if (s != ARM && s != HAIR && s != LEG && s != ROSTRAL) count += PartCount(PARTSLOT(s));
    return count;
}

bool CACRecord::SetPhysics(ePhysicsSettings index, float value) {
    if (index >= 0 && index < 3) mRecordData.tuningValues[index] = value;
    return true;
}

bool CACRecord::SerializeRecipe(Character::CharacterEntity* recipe) {
    if (!recipe) return false;
    // A pack that does not fit drops its last writes: stored, it would unpack as another recipe.
    static thread_local uint8_t scratch[RecipeData::kRecipeBytes];
    ByteStream stream;
    stream.Attach(static_cast<void*>(scratch), sizeof scratch);
    recipe->Lock();
    recipe->Pack(stream);
    recipe->Unlock();
    if (stream.GetError()) {
        OSReport("CACRecord: the recipe does not fit in %u bytes; the stored one stays\n", RecipeData::kRecipeBytes);
        return false;
    }
    std::memcpy(mRecordData.recipeData, scratch, stream.GetPos());
    mRecordData.recipeDatasize = stream.GetPos();
    return true;
}

void CACRecord::ClearThumbnailData() {
    std::memset(mThumbnailData, 0, sizeof mThumbnailData);
    mThumbnailDataSz = 0;
}

}  // namespace Vyk::CAC
