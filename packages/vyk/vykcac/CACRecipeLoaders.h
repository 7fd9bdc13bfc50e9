#pragma once
// Recipes cut out of the create-a-skater master recipe: for each part slot one model and one
// material variant of the master's component of that name. The parts loader makes the small
// recipes of selector items and the editor's board (always rebinding textures in place); the
// character loader a whole created skater with the clone type its creator chose. Both report
// through the recipe loader base; the master is not owned.
#include <map>

#include "vykcac/CACTypes.h"
#include "vykrecipes/CharacterRecipeLoader.h"

namespace Vyk::CAC {
class ICACMessageHandler;
using tPartMap = std::map<PARTSLOT, _CACPartID>;  // by slot value

// The editor's factory of loaders.
class ICACEntityLoader {
public:
    virtual ~ICACEntityLoader() = default;
    virtual Character::CharacterRecipeLoader* CreateMarqueeLoader(int32_t id, bool isPro) = 0;
    virtual Character::CharacterRecipeLoader* CreateMarqueeLoader(const char* name, bool isPro) = 0;
    virtual Character::CharacterRecipeLoader* CreateCaCLoader(const char* recipeName, Character::CharacterEntity* master,
                                                              ICACMessageHandler* handler, Character::tInstanceCloneType cloneType,
                                                              const tPartMap& parts) = 0;
    virtual Character::CharacterRecipeLoader* CreateCaCPartsLoader(const char* recipeName, Character::CharacterEntity* master,
                                                                   const tPartMap& parts) = 0;
};

// The component map of a part map: each slot's component name with the part's ids.
Character::tComponentModelVariantMap ComponentMapOf(const tPartMap& parts);

}  // namespace Vyk::CAC

namespace Character {

class CACPartsRecipeLoader : public CharacterRecipeLoader {
public:
    CACPartsRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification, CharacterEntity* master, const char* name,
                         const Vyk::CAC::tPartMap& parts);
    void LoadImpl() override;
    void LoadCompleteImpl() override {}
    void ApplyAttributesImpl(int32_t) override {}

    char mRecipeName[128] = {};
    Vyk::CAC::tPartMap mParts;
    CharacterEntity* mCACMasterRecipe;
};

class CACCharacterRecipeLoader : public CharacterRecipeLoader {
public:
    CACCharacterRecipeLoader(CharacterAssetManager* manager, IAssetNotification* notification, CharacterEntity* master, const char* name,
                             Vyk::CAC::ICACMessageHandler* handler, tInstanceCloneType cloneType, const Vyk::CAC::tPartMap& parts);
    void LoadImpl() override;
    void LoadCompleteImpl() override {}
    void ApplyAttributesImpl(int32_t) override {}

    char mRecipeName[128] = {};
    tInstanceCloneType mCloneType;
    Vyk::CAC::tPartMap mParts;
    Vyk::CAC::ICACMessageHandler* mMsgHandler;  // kept for the creator
    CharacterEntity* mCACMaster;
};

}  // namespace Character
