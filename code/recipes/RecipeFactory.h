#pragma once
// The game's loader factory: marquee loaders that also give a player the character's hat type
// and stance, and the create-a-skater loaders the editor asks for through its interface.
#include "vykcac/CACRecipeLoaders.h"
#include "vykrecipes/MarqueeDefs.h"

namespace Character {

// Notifications that nobody listens to: a loader is never registered, so its unload is never
// waiting for an answer.
class CAssetNotification : public IAssetNotification {
public:
    void NotifyRegisterSchema(assman::cAssetID, int64_t) override {}
    void NotifyUnregisterSchema(assman::cAssetID, int64_t, assman::cAssetRequestCallback*) override {}
};
extern CAssetNotification gAssetNotification;

class VykMarqueeLoader : public MarqueeLoader {
public:
    using MarqueeLoader::MarqueeLoader;
    void ApplyAttributesImpl(int32_t player) override;  // the character's hat type and stance to the players back end
};

class RecipeFactory {
public:
    // New loaders in kMemCategory_Recipe on the manager singleton; null when memory is short or
    // no manager has been made. Give them back with dizov::Delete.
    static CharacterRecipeLoader* CreateMarqueeLoader(eMarqueeRecipe id, bool isPro);
    static CharacterRecipeLoader* CreateMarqueeLoader(const char* name, bool isPro);
    static Vyk::CAC::ICACEntityLoader* GetCACLoaderInterface();
};

class CACEntityLoader : public Vyk::CAC::ICACEntityLoader {
public:
    CharacterRecipeLoader* CreateMarqueeLoader(int32_t id, bool isPro) override;
    CharacterRecipeLoader* CreateMarqueeLoader(const char* name, bool isPro) override;
    CharacterRecipeLoader* CreateCaCLoader(const char* recipeName, CharacterEntity* master, Vyk::CAC::ICACMessageHandler* handler,
                                           tInstanceCloneType cloneType, const Vyk::CAC::tPartMap& parts) override;
    CharacterRecipeLoader* CreateCaCPartsLoader(const char* recipeName, CharacterEntity* master, const Vyk::CAC::tPartMap& parts) override;
};
extern CACEntityLoader gCACEntityLoader;

}  // namespace Character
