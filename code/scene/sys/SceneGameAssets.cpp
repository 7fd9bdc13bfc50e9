// The scene loader's view of the game's asset managers: the skater asset manager (the player's
// skater model), the character asset manager (recipes) and the game info (which skater plays).
#include "code/assets/SkaterAssetManager.h"
#include "code/scene/sys/SceneLoader.h"
#include "code/wii/be/GameBackEnd.h"
#include "dizov/SingletonHolder.h"
#include "vykcac/CACTypes.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace Vyk::Scene {

namespace {

cSkaterAssetManager* Skaters() { return dizov::SingletonHolder<cSkaterAssetManager>::Get(); }
CharacterAssetManager* Recipes() { return dizov::SingletonHolder<CharacterAssetManager>::Get(); }

}  // namespace

assman::cAssetID SceneGameAssets::GetSkaterAssetID() const {
    const cSkaterAssetManager* skaters = Skaters();
    return skaters ? skaters->GetSkaterAssetID() : assman::kInvalidAssetID;
}

const char* SceneGameAssets::GetSchemaName(assman::cAssetID id) const {
    const CharacterAssetManager* recipes = Recipes();
    const char* name = recipes && recipes->EntityExists(id) ? recipes->GetSchemaName(id) : nullptr;
    return name ? name : "";
}

void SceneGameAssets::StopSkaterRendering() {
    if (cSkaterAssetManager* skaters = Skaters()) skaters->StopSkaterRendering();
}

bool SceneGameAssets::IsSkaterRenderingStopped() const {
    const cSkaterAssetManager* skaters = Skaters();
    return skaters && skaters->IsSkaterRenderingStopped();
}

const char* SceneGameAssets::GetSkaterRecipeName() const {
    const cSkaterAssetManager* skaters = Skaters();
    return skaters ? skaters->GetSkaterRecipeName() : "";
}

bool SceneGameAssets::RequestUnload(assman::cAssetID id, assman::cAssetRequestCallback* callback) {
    CharacterAssetManager* recipes = Recipes();
    if (!recipes || !recipes->EntityExists(id)) return false;
    recipes->RequestUnload(id, callback);
    return true;
}

void SceneGameAssets::LoadSchemaFromFile(const char* schema, assman::cAssetRequestCallback* callback) {
    if (cSkaterAssetManager* skaters = Skaters()) skaters->LoadSchemaFromFile(schema, callback);
    else if (callback) callback->OnFail(assman::kNullAssetID);
}

void SceneGameAssets::ReloadSkater(const char* skaterSchema, const char* skaterRecipe, assman::cAssetRequestCallback* callback) {
    cSkaterAssetManager* skaters = Skaters();
    if (!skaters) {
        if (callback) callback->OnFail(assman::kNullAssetID);
        return;
    }
    using namespace Vyk::BE;
    const eCharacter character = GameBackEnd::sGameInfo.character;
    if (skaters->IsCACSkater() && character == eCharacter_Custom) skaters->LoadCACSchemaFromByteStream(Vyk::CAC::kDefaultCACMasterRecipe, callback);
    // Named after its master recipe, a created skater is found again only by its file.
    else if (skaters->IsCACSkater() && skaterRecipe && *skaterRecipe) skaters->LoadCACSchemaFromFile(skaterRecipe, callback);
    else skaters->LoadSchemaFromFile(skaterSchema, callback);  // a named skater
}

void SceneGameAssets::SetAssetIDAndFlagRecreateSkater(assman::cAssetID id) {
    if (cSkaterAssetManager* skaters = Skaters()) skaters->SetAssetIDAndFlagRecreateSkater(id);
}

}  // namespace Vyk::Scene
