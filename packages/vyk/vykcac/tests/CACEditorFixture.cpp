#include "CACEditorFixture.h"

#include <new>

#include "code/recipes/RecipeFactory.h"
#include "dizov/MemCategoryMap.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"
#include "tools/cac/CACBuilder.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace cac::test {

bool MountDemoCatalogue(const char* folder) {
    static const bool written = [&] {
        const std::string desc = std::string(CORVALO_DISC_SOURCES) + "/cac/catalogue.xml";
        const std::string out = (corvalo::test::DiscPath() / folder / "data").string();
        const char* argv[] = {"cac", "build", desc.c_str(), out.c_str()};
        return corvalo::tools::cac::RunCAC(4, argv) == 0;
    }();
    return written && recipes::test::MountOnce(folder);
}

namespace {
template <typename T, typename... Args> Character::CharacterRecipeLoader* Make(CharacterAssetManager* m, Args&&... args) {
    void* block = ::operator new(sizeof(T), dizov::kMemCategory_Recipe, "CharacterRecipeLoader", 0);
    return block ? new (block) T(m, &Character::gAssetNotification, std::forward<Args>(args)...) : nullptr;
}
}  // namespace

Character::CharacterRecipeLoader* WorldLoader::CreateCaCLoader(const char* name, Character::CharacterEntity* master, ICACMessageHandler* handler,
                                                               Character::tInstanceCloneType clone, const tPartMap& parts) {
    return Make<Character::CACCharacterRecipeLoader>(mManager, master, name, handler, clone, parts);
}

Character::CharacterRecipeLoader* WorldLoader::CreateCaCPartsLoader(const char* name, Character::CharacterEntity* master, const tPartMap& parts) {
    partsLoaders.push_back(name);
    return Make<Character::CACPartsRecipeLoader>(mManager, master, name, parts);
}

void RecordingHandler::SendRenderCharacter(const assman::cAssetID& id, eCharacterMode mode, const Matrix44& m, eRenderCommand command) {
    const Character::CharacterEntity* recipe = mManager.GetRecipe(id);
    sends.push_back({uint64_t(id), recipe ? recipe->mRecipeName.c_str() : "", mode, m, command});
}

void RecordingHandler::LinkRecipeLoadedMsg(CACMessageHandlerCallback* callback) {
    mCallback = callback;
    mHandle.Set(mFE.AddHandler<cMsgRecipeLoadedPres, RecordingHandler, RecordingHandler>(this, &RecordingHandler::OnRecipe, 0));
    ++links;
}

void RecordingHandler::ReleaseRecipeLoadedMsg() {
    mHandle.Release();
    mCallback = nullptr;
    ++releases;
}

std::vector<Send> RecordingHandler::Of(const std::string& name) const {
    std::vector<Send> out;
    for (const Send& s : sends)
        if (s.name == name) out.push_back(s);
    return out;
}

size_t RecordingHandler::Count(const std::string& name, eRenderCommand command) const {
    size_t n = 0;
    for (const Send& s : sends) n += s.name == name && s.command == command ? 1 : 0;
    return n;
}

void EditorTest::SetUp() {
    ASSERT_TRUE(MountDemoCatalogue("cacedit"));
    world = std::make_unique<recipes::test::RecipeWorld>();
    db = std::make_unique<CACPartDB>();
    db->LoadDatabase(world->characters.get());
    ASSERT_TRUE(PumpUntil([&] { return db->GetStatus() == eDBStatus_Loaded; }));
    master = db->GetPartsDef();
    ASSERT_NE(master, nullptr);
    loader = std::make_unique<WorldLoader>(world->characters.get());
    handler = std::make_unique<RecordingHandler>(world->pres, *world->characters);
}

void EditorTest::TearDown() {
    handler.reset();
    if (db) db->UnloadDatabase();
    if (world) PumpUntil([&] { return db->GetStatus() == eDBStatus_Unloaded; });
    db.reset();
    world.reset();
}

bool EditorTest::PumpUntil(const std::function<bool()>& done, const std::function<void()>& also) {
    return corvalo::test::WaitUntil(done, [&] {
        world->Pump();
        also();
        Qe::Thread::ThreadSleep(1);
    });
}

}  // namespace cac::test
