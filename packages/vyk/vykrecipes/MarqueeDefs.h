#pragma once
// The fixed, named characters: each one's recipe file name (in the marquee folder), hat type and
// stance; and the loader of such a recipe (or, without the pro flag, of a created skater's recipe
// by file name).
#include <cstdint>

#include "vykcac/CACTypes.h"
#include "vykrecipes/CharacterRecipeLoader.h"

namespace Character {

enum eMarqueeRecipe : int32_t {
    eMarqueeRecipe_First = 0,
    eMarqueeRecipe_Last = 43,
    eMarqueeRecipe_Count = 44,  // values from here on name no character
};

class MarqueeDefs {
public:
    static constexpr uint32_t kMaxName = 63;
    // The id's name in `buffer` (at most length - 1 characters) for ids 0 to 43, else null; the
    // buffer's last byte is 0 either way.
    static char* GetSkaterName(char* buffer, uint32_t length, int32_t id);
    static int32_t GetIDForName(const char* name);  // case-sensitive; 0 when no character has the name
    static eHatType GetSkaterHatType(int32_t id);
    static bool IsSkaterRegular(int32_t id);
};

class MarqueeLoader : public CharacterRecipeLoader {
public:
    MarqueeLoader(CharacterAssetManager* manager, IAssetNotification* notification, eMarqueeRecipe id, bool isPro);
    MarqueeLoader(CharacterAssetManager* manager, IAssetNotification* notification, const char* name, bool isPro);

    void LoadImpl() override;
    void LoadCompleteImpl() override {}
    void ApplyAttributesImpl(int32_t) override {}
    const char* GetFilename() const { return mFilename; }

protected:
    char mFilename[64] = {};
    bool mIsProSkater;
};

}  // namespace Character
