#include "vykcac/CACRecipeLoaders.h"

#include <cstdio>

namespace Vyk::CAC {

Character::tComponentModelVariantMap ComponentMapOf(const tPartMap& parts) {
    Character::tComponentModelVariantMap map;
    for (const auto& [slot, id] : parts)
        if (slot >= 0 && slot < MAX_PARTSLOT) map[Util::PooledString(kPartSlotNames[slot])] = {id._model, id._material};
    return map;
}

}  // namespace Vyk::CAC

namespace Character {

CACPartsRecipeLoader::CACPartsRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification, CharacterEntity* master,
                                           const char* name, const Vyk::CAC::tPartMap& parts)
    : CharacterRecipeLoader(manager, notification), mParts(parts), mCACMasterRecipe(master) {
    std::snprintf(mRecipeName, sizeof mRecipeName, "%s", name ? name : "");
}

void CACPartsRecipeLoader::LoadImpl() {
    CreateRecipeByComponentModelAndMaterialVariant(mCACMasterRecipe, mRecipeName, Vyk::CAC::ComponentMapOf(mParts), CloneType_NoCloneNeedRebind);
}

CACCharacterRecipeLoader::CACCharacterRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification, CharacterEntity* master,
                                                   const char* name, Vyk::CAC::ICACMessageHandler* handler, tInstanceCloneType cloneType,
                                                   const Vyk::CAC::tPartMap& parts)
    : CharacterRecipeLoader(manager, notification), mCloneType(cloneType), mParts(parts), mMsgHandler(handler), mCACMaster(master) {
    std::snprintf(mRecipeName, sizeof mRecipeName, "%s", name ? name : "");
}

void CACCharacterRecipeLoader::LoadImpl() {
    CreateRecipeByComponentModelAndMaterialVariant(mCACMaster, mRecipeName, Vyk::CAC::ComponentMapOf(mParts), mCloneType);
}

}  // namespace Character
