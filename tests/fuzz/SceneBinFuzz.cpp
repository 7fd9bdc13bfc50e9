// Scene directories: whatever the counts, ranges and texts say, a file is either refused whole
// (an empty directory) or every query, name copy, loader list and character record stays inside
// the image; the loader built over it asks only for records the directory holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code/scene/sys/SceneBinDirectory.h"
#include "code/scene/sys/SceneChooser.h"
#include "code/scene/sys/SceneLoader.h"
#include "dizov/XAllocator.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using namespace Vyk::Scene;

struct NoAssets : ISceneCharacterAssets {
    assman::cAssetID GetSkaterAssetID() const override { return assman::kInvalidAssetID; }
    const char* GetSchemaName(assman::cAssetID) const override { return ""; }
    void StopSkaterRendering() override {}
    bool IsSkaterRenderingStopped() const override { return false; }
    const char* GetSkaterRecipeName() const override { return ""; }
    bool RequestUnload(assman::cAssetID, assman::cAssetRequestCallback*) override { return false; }
    void LoadSchemaFromFile(const char*, assman::cAssetRequestCallback*) override {}
    void ReloadSkater(const char*, const char*, assman::cAssetRequestCallback*) override {}
    void SetAssetIDAndFlagRecreateSkater(assman::cAssetID) override {}
};

struct CountingLoaders : IAddLoader {
    uint32_t count = 0;
    void AddSceneCharacterLoader(uint32_t, const char* schema, Character::Category) override { count += std::strlen(schema) < 32; }
    void AddSceneCharacterAnimLoader(uint32_t, const char* db) override { count += std::strlen(db) < 64; }
};

// Counts the characters the directory asks for, each name terminated, and makes none.
struct CountingCharacters : ICharacterInstancer, IAddEntities {
    uint32_t asked = 0, added = 0;
    IEntity* InstanceCharacter(uint32_t, const char* schema, const char* db, const char* anim) override {
        asked += std::strlen(schema) < 32 && std::strlen(db) < 64 && std::strlen(anim) < 64;
        return nullptr;
    }
    void AddEntity(IEntity*) override { ++added; }
};

uint32_t CountCharacters(const SceneBinDirectory& directory, uint32_t hash) {
    const SceneBinProperties_t* r = directory.GetSceneProperties(hash);
    return r ? uint32_t(r->mNumSceneInfoCharacters) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    corvalo::fuzz::Platform();
    dizov::XAllocator::Instance();
    if (size > (1u << 20)) return 0;
    std::vector<uint32_t> image((size + 3) / 4);
    if (size) std::memcpy(image.data(), data, size);
    const bool accepted = SceneBinDirectory::Check(image.data(), uint32_t(size)) == nullptr;
    SceneBinDirectory directory(image.data(), uint32_t(size));
    if (!accepted && (directory.GetSceneCount() || directory.GetSceneInfoCount())) {
        std::fputs("a refused file left records\n", stderr);
        std::abort();
    }
    for (uint32_t i = 0; i < directory.GetSceneCount() + 1; ++i) {
        const uint32_t hash = directory.GetSceneHashFromIndex(i);
        char name[16], type[8];
        directory.GetSceneName(hash, name, sizeof(name));
        directory.GetSceneTypeName(directory.GetSceneType(hash), type, sizeof(type));
        if (!std::memchr(name, 0, sizeof(name)) || !std::memchr(type, 0, sizeof(type)) || directory.GetSceneType(hash) >= SCENE_TYPE_COUNT) {
            std::fputs("a name without its terminator or a type past the table\n", stderr);
            std::abort();
        }
        (void)directory.IsSceneSkippable(hash), (void)directory.IsSceneControllingReplay(hash);
        (void)directory.IsSceneNonVisIndicator(hash), (void)directory.IsSceneWithCharacters(hash);
        (void)directory.GetSceneCameraTrack(hash), (void)directory.GetSceneNamePtr(hash);
        CountingLoaders loaders;
        directory.AddLoaders(hash, loaders);
        if (loaders.count != 2u * CountCharacters(directory, hash)) {
            std::fputs("a loader name without its terminator\n", stderr);
            std::abort();
        }
        CountingCharacters characters;
        directory.AddEntities(hash, characters, characters);
        if (characters.asked != CountCharacters(directory, hash) || characters.added != 0) {
            std::fputs("a character name without its terminator, or a refused character added\n", stderr);
            std::abort();
        }
        if (i < directory.GetSceneCount() && !directory.IsSceneHashValid(hash)) {
            std::fputs("a held scene not found by its hash\n", stderr);
            std::abort();
        }
        directory.DumpScene(hash);
    }
    for (uint32_t i = 0; i <= directory.GetSceneInfoCount(); ++i)
        if (const SceneBinCharacterInfo_t* c = directory.GetSceneCharacterInfoFromIndex(i); c && !std::memchr(c->mStartAnimDB, 0, 64)) {
            std::fputs("an unterminated database name accepted\n", stderr);
            std::abort();
        }
    SceneChooser chooser(directory);
    (void)chooser.VerifyScene("TestFlythrough1");
    for (uint32_t i = 0; i < directory.GetSceneCount() && i < 64; ++i)
        (void)chooser.VerifyScene(int32_t(i), directory.GetSceneNamePtr(directory.GetSceneHashFromIndex(i)));
    NoAssets assets;
    SceneLoader loader(directory, assets);
    for (uint32_t i = 0; i < directory.GetSceneCount() && i < 64; ++i) {
        const uint32_t hash = directory.GetSceneHashFromIndex(i);
        if (loader.Load(hash).IsSuccess())
            for (int step = 0; step < 4; ++step) loader.Update();
    }
    return 0;
}
