#pragma once
// A recipe loader that builds a created skater from its own copy of a record's packed recipe.
// What happens once it is loaded is left to derived loaders.
#include "vykcac/CACRecord.h"
#include "vykrecipes/CharacterRecipeLoader.h"

namespace Vyk::CAC {

class CACLoader : public Character::CharacterRecipeLoader {
public:
    CACLoader(CharacterAssetManager* manager, Character::IAssetNotification* notification, const RecipeData& data, const char* name,
              bool setAsSkater);
    void LoadImpl() override;

    RecipeData mCACData;
    char mRecipeName[128] = {};
    bool mSetAsSkater;
};

}  // namespace Vyk::CAC
