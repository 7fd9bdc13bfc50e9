#pragma once
// What the recipe tests share: the category allocator, arena and render types and the event
// system brought up once; characters written by our character builder onto a test disc; and a
// small world of a game asset manager, a presentation broadcaster that answers arena callbacks,
// and a character asset manager pumped as the front end pumps it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "assets/VykAssetManager.h"
#include "assman/AssetRegistry.h"
#include "event/Broadcaster.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace recipes::test {

// Allocator, arena types (world data and the render device's), event system.
void StartOnce();
// StartOnce, and the test disc `folder` mounted with the file loader (once per process).
bool MountOnce(const char* folder);

// The fixture: a living-world character "guard_KOBANIX_02" (models in the folder "guard") with
// the components "Beard" and "Rostral" (two meshes), levels 0 and 2, and one texture that the
// material's "diffuse" and "detail" parameters both name.
std::string FixtureDescription(const char* name = "guard_KOBANIX_02", const char* category = "livingworld");
inline constexpr uint64_t kFixtureTexture = 0x00000000000000A1ull;
inline constexpr uint64_t kFixtureMaterial = 0x00000000000000C1ull;

// Builds a description with the character builder into the mounted disc's "data" folder;
// returns the builder's error, empty on success.
std::string WriteCharacter(const char* folder, const std::string& description);
// Writes a file of the mounted disc (path relative to its root).
void WriteFile(const char* folder, const std::string& path, const std::string& text);

class Completion : public assman::cAssetRequestCallback {
public:
    void OnComplete(assman::cAssetID id) override { ids.push_back(uint64_t(id)); }
    std::vector<uint64_t> ids;
};

class RecipeWorld {
public:
    RecipeWorld();
    ~RecipeWorld();
    void Pump();                                          // one front-end pass
    bool PumpUntil(const std::function<bool()>& done);   // false after 20000 passes
    bool Settle() { return PumpUntil([&] { return !characters->IsPendingRequests(); }); }
    void OnCallback(const cMsgAssetPresCallback& m);
    void OnRecipe(const cMsgRecipeLoadedPres& m) { announced.push_back(uint64_t(m.fAssetID)); }

    assman::cAssetRegistry registry;
    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    std::unique_ptr<cVykAssetManager> assets;
    std::unique_ptr<CharacterAssetManager> characters;
    std::vector<uint64_t> announced;  // cMsgRecipeLoadedPres ids

private:
    HHANDLER mCallbackHandle{}, mRecipeHandle{};
};

}  // namespace recipes::test
