#include "vykrecipes/MarqueeDefs.h"

#include <cstdio>
#include <cstring>

namespace Character {

namespace {

// The demo's named characters, in id order; each is a recipe file in the marquee folder.
constexpr const char* kNames[eMarqueeRecipe_Count] = {
    "marquee_00", "marquee_01", "marquee_02", "marquee_03", "marquee_04", "marquee_05", "marquee_06", "marquee_07", "marquee_08",
    "marquee_09", "tutorial_skater", "a_hero_skater", "marquee_12", "marquee_13", "marquee_14", "marquee_15", "marquee_16",
    "marquee_17", "marquee_18", "marquee_19", "marquee_20", "marquee_21", "marquee_22", "marquee_23", "marquee_24", "marquee_25",
    "marquee_26", "marquee_27", "marquee_28", "marquee_29", "marquee_30", "marquee_31", "marquee_32", "marquee_33", "marquee_34",
    "marquee_35", "marquee_36", "marquee_37", "marquee_38", "marquee_39", "marquee_40", "marquee_41", "marquee_42", "marquee_43",
};

constexpr int32_t kFrontBrimOnly[] = {7, 13, 16, 18, 20, 21, 26, 28, 32, 33, 36, 39};
constexpr int32_t kRegular[] = {5, 8, 11, 13, 18, 21, 22};

template <size_t N> bool Listed(const int32_t (&ids)[N], int32_t id) {
    for (int32_t v : ids)
        if (v == id) return true;
    return false;
}

bool IsCharacter(int32_t id) { return id >= 0 && id < eMarqueeRecipe_Count; }

}  // namespace

char* MarqueeDefs::GetSkaterName(char* buffer, uint32_t length, int32_t id) {
    if (!buffer || length == 0) return nullptr;
    buffer[length - 1] = '\0';
    if (!IsCharacter(id)) return nullptr;
    std::snprintf(buffer, length, "%s", kNames[id]);
    return buffer;
}

int32_t MarqueeDefs::GetIDForName(const char* name) {
    for (int32_t id = 0; name && id < eMarqueeRecipe_Count; ++id)
        if (std::strcmp(kNames[id], name) == 0) return id;
    return 0;
}

eHatType MarqueeDefs::GetSkaterHatType(int32_t id) {
    if (id == 2) return Vyk::BE::eHatType_FullBrim;
    return Listed(kFrontBrimOnly, id) ? Vyk::BE::eHatType_FrontBrimOnly : Vyk::BE::eHatType_None;
}

bool MarqueeDefs::IsSkaterRegular(int32_t id) { return Listed(kRegular, id); }

MarqueeLoader::MarqueeLoader(CharacterAssetManager* manager, IAssetNotification* notification, eMarqueeRecipe id, bool isPro)
    : CharacterRecipeLoader(manager, notification), mIsProSkater(isPro) {
    MarqueeDefs::GetSkaterName(mFilename, sizeof mFilename, id);
}

MarqueeLoader::MarqueeLoader(CharacterAssetManager* manager, IAssetNotification* notification, const char* name, bool isPro)
    : CharacterRecipeLoader(manager, notification), mIsProSkater(isPro) {
    std::snprintf(mFilename, sizeof mFilename, "%s", name ? name : "");
}

void MarqueeLoader::LoadImpl() {
    if (mIsProSkater) LoadSchemaFromFile(mFilename, Category_Marquee, dizov::kMemCategory_CharMarquee);
    else LoadSchemaFromFile(mFilename, Category_CreateACharacter, dizov::kMemCategory_CharCAC);
}

}  // namespace Character
