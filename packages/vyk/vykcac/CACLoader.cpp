#include "vykcac/CACLoader.h"

#include <cstdio>
#include <cstring>

#include "dizov/MemCategoryMap.h"
#include "scaffold/ByteStream.h"

namespace Vyk::CAC {

CACLoader::CACLoader(CharacterAssetManager* manager, Character::IAssetNotification* notification, const RecipeData& data,
                     const char* name, bool setAsSkater)
    : CharacterRecipeLoader(manager, notification), mSetAsSkater(setAsSkater) {
    std::memcpy(static_cast<void*>(&mCACData), &data, sizeof mCACData);
    std::snprintf(mRecipeName, sizeof mRecipeName, "%s", name ? name : "");
}

void CACLoader::LoadImpl() {
    ByteStream stream;
    const uint32_t size = mCACData.recipeDatasize <= RecipeData::kRecipeBytes ? mCACData.recipeDatasize : 0;  // an oversized copy unpacks nothing
    stream.Attach(static_cast<const void*>(mCACData.recipeData), size);
    LoadSchemaFromByteStream(mRecipeName, stream, dizov::kMemCategory_CharCAC);
}

}  // namespace Vyk::CAC
