#include "code/recipes/RecipeFactory.h"

#include <new>

#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/PlayersBackEnd.h"
#include "dizov/XAllocator.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace Character {

CAssetNotification gAssetNotification;
CACEntityLoader gCACEntityLoader;

namespace {

template <typename T, typename... Args> CharacterRecipeLoader* MakeLoader(Args&&... args) {
    CharacterAssetManager* manager = dizov::SingletonHolder<CharacterAssetManager>::Get();
    if (!manager) return nullptr;
    void* block = ::operator new(sizeof(T), dizov::kMemCategory_Recipe, "CharacterRecipeLoader", 0);
    return block ? new (block) T(manager, &gAssetNotification, std::forward<Args>(args)...) : nullptr;
}

}  // namespace

void VykMarqueeLoader::ApplyAttributesImpl(int32_t player) {
    const int32_t id = MarqueeDefs::GetIDForName(mFilename);
    if (Vyk::BE::PlayersBackEnd* players = Vyk::BE::BackEndManager::Get<Vyk::BE::PlayersBackEnd>()) {
        players->SetHatType(player, MarqueeDefs::GetSkaterHatType(id));
        players->SetPlayerStance(player, MarqueeDefs::IsSkaterRegular(id));
    }
}

CharacterRecipeLoader* RecipeFactory::CreateMarqueeLoader(eMarqueeRecipe id, bool isPro) { return MakeLoader<VykMarqueeLoader>(id, isPro); }
CharacterRecipeLoader* RecipeFactory::CreateMarqueeLoader(const char* name, bool isPro) { return MakeLoader<VykMarqueeLoader>(name, isPro); }
Vyk::CAC::ICACEntityLoader* RecipeFactory::GetCACLoaderInterface() { return &gCACEntityLoader; }

CharacterRecipeLoader* CACEntityLoader::CreateMarqueeLoader(int32_t id, bool isPro) {
    return RecipeFactory::CreateMarqueeLoader(eMarqueeRecipe(id), isPro);
}
CharacterRecipeLoader* CACEntityLoader::CreateMarqueeLoader(const char* name, bool isPro) { return RecipeFactory::CreateMarqueeLoader(name, isPro); }

CharacterRecipeLoader* CACEntityLoader::CreateCaCLoader(const char* recipeName, CharacterEntity* master, Vyk::CAC::ICACMessageHandler* handler,
                                                        tInstanceCloneType cloneType, const Vyk::CAC::tPartMap& parts) {
    return MakeLoader<CACCharacterRecipeLoader>(master, recipeName, handler, cloneType, parts);
}

CharacterRecipeLoader* CACEntityLoader::CreateCaCPartsLoader(const char* recipeName, CharacterEntity* master, const Vyk::CAC::tPartMap& parts) {
    return MakeLoader<CACPartsRecipeLoader>(master, recipeName, parts);
}

}  // namespace Character
