// The character asset manager on a test disc: recipes parsed on its thread, their arenas loaded
// and bound, one entity for one id, the graveyard, the look-ahead, the unload's waits for garbage
// collection and listeners, replacements, packed recipes, lifetimes; the recipe loaders, the
// marquee table and the two clone depths on loaded instances.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RecipeTestSupport.h"
#include "assets/AssetList.h"
#include "code/recipes/RecipeFactory.h"
#include "didarez/WorldRender.h"
#include "dizov/FileLoader.h"
#include "renderengine_base/Resources.h"
#include "scaffold/ByteStream.h"
#include "scaffold/tests/ReportCapture.h"
#include "thread/Thread.h"
#include "tools/character/CharacterBuilder.h"
#include "vykcac/CACRecipeLoaders.h"
#include "vykrecipes/CharacterEntity.h"
#include "vykrecipes/InstanceCloning.h"
#include "vykrecipes/MarqueeDefs.h"
#include "ztphysics_base/collision/Volume.h"

namespace recipes::test {
namespace {

using Character::CharacterEntity;
using Character::CharacterRecipeLoader;

constexpr const char* kDisc = "recipes";

uint64_t Id(const char* name) { return uint64_t(assman::cAssetID(name)); }

class RecipeManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(MountOnce(kDisc));
        ASSERT_EQ(WriteCharacter(kDisc, FixtureDescription()), "");
        ASSERT_EQ(WriteCharacter(kDisc, FixtureDescription("Foo", "marquee")), "");
        ASSERT_EQ(WriteCharacter(kDisc, FixtureDescription("packed_one", "createacharacter")), "");
        // "ghost" has its arenas but its description only in the graveyard.
        corvalo::tools::character::CharacterFiles files;
        std::string error;
        ASSERT_TRUE(corvalo::tools::character::BuildCharacter(FixtureDescription("ghost", "marquee"), ".", files, error)) << error;
        for (const auto& f : files.files)
            if (f.path.find("/recipe/") == std::string::npos) WriteFile(kDisc, "data/" + f.path, std::string(f.bytes.begin(), f.bytes.end()));
        WriteFile(kDisc, "data/content/recipe/graveyard/ghost.xml", files.recipe);
    }

    // Loads a recipe and pumps until its assets are in; the entity, or null.
    CharacterEntity* Load(const char* name, Character::Category category, Completion& done,
                          Character::tInstanceCloneType clone = Character::CloneType_NoCloneNeedRebind) {
        world.characters->LoadSchemaFromFile(name, category, nullptr, &done, dizov::kMemCategory_CharCAC, nullptr, clone);
        const size_t before = done.ids.size();
        EXPECT_TRUE(world.PumpUntil([&] { return done.ids.size() > before; }));
        return done.ids.empty() ? nullptr : world.characters->GetRecipe(done.ids.back());
    }
    void Unload(uint64_t id) {
        Completion unloaded;
        world.characters->RequestUnload(id, &unloaded);
        EXPECT_TRUE(world.PumpUntil([&] { return !unloaded.ids.empty(); }));
    }
    bool AllReleased() {
        return world.PumpUntil([&] { return world.registry.Count() == 0 && !world.characters->IsPendingRequests(); });
    }
    static didarez::tRMaterial::tChannel* Channel(didarez::tInstance* instance, const char* input) {
        didarez::tRMaterial* m = instance->m_pRModel->m_pMeshTable.get()[0].m_pMaterial.get();
        for (uint32_t c = 0; c < m->m_uiNumChannels; ++c)
            if (std::strcmp(m->m_pChannels.get()[c].m_ShaderInput.Get(), input) == 0) return &m->m_pChannels.get()[c];
        return nullptr;
    }
    didarez::tInstance* LevelInstance(CharacterEntity& e, const char* component, uint8_t level) {
        return e.FindComponent(Util::PooledString(component))->models.begin()->second.lods.at(level).p_instance;
    }

    RecipeWorld world;
};

TEST_F(RecipeManager, ARecipeIsParsedOnItsThreadAndItsArenasBound) {
    corvalo::test::Reports reports;
    Completion schema, assets;
    world.characters->LoadSchemaFromFile("guard_KOBANIX_02", Character::Category_LivingWorld, &schema, &assets, dizov::kMemCategory_CharCAC,
                                         nullptr, Character::CloneType_NoCloneNeedRebind);
    EXPECT_TRUE(world.characters->IsPendingRequests());
    ASSERT_TRUE(world.PumpUntil([&] { return !assets.ids.empty(); }));
    const uint64_t id = Id("guard_kobanix_02");  // the name in lower case
    EXPECT_EQ(schema.ids, std::vector<uint64_t>{id});
    EXPECT_EQ(assets.ids, std::vector<uint64_t>{id});
    CharacterEntity* e = world.characters->GetRecipe(id);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(world.characters->GetSchemaName(id), "guard_KOBANIX_02");
    EXPECT_EQ(e->mState, CharacterEntity::assetsLoaded);
    EXPECT_EQ(e->mNumCharacterLods, 3);
    EXPECT_EQ(e->GetNumParts(0), 1u) << "the beard hides behind the Rostral";
    EXPECT_EQ(e->GetNumParts(1), 0u);
    EXPECT_EQ(e->GetNumParts(2), 1u);
    didarez::tInstance* head = LevelInstance(*e, "Rostral", 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(e->GetTInstances(0)[0], head);
    EXPECT_EQ(uint32_t(head->m_pRModel->m_iNumMeshes), 2u);
    EXPECT_EQ(uint32_t(head->m_pRModel->m_iNumBones), 44u);  // the skater skeleton's
    // Both parameters name the one texture; binding finds the channels by their inputs.
    auto* texture = world.assets->GetRegistryObject<tGameTextureAsset>(kFixtureTexture);
    ASSERT_NE(texture, nullptr);
    for (const char* input : {"diffuse", "detail"}) {
        ASSERT_NE(Channel(head, input), nullptr) << input;
        EXPECT_EQ(Channel(head, input)->m_Image.m_pStream.get(), static_cast<void*>(texture->mTexture.get())) << input;
    }
    const std::string text = reports.Text();
    EXPECT_NE(text.find("CharacterAssetManager: guard_KOBANIX_02 parsed on CharacterAssetManager_thread"), std::string::npos) << text;
    EXPECT_NE(text.find("CharacterAssetManager: guard_KOBANIX_02 ready: LOD 0 1 parts"), std::string::npos) << text;
    world.Pump();
    EXPECT_EQ(world.announced, std::vector<uint64_t>{id});
    Unload(id);
    EXPECT_EQ(world.characters->GetRecipe(id), nullptr);
    EXPECT_TRUE(AllReleased()) << "every arena released";
}

TEST_F(RecipeManager, NamesDifferingInCaseShareOneEntityAndOneRead) {
    corvalo::test::Reports reports;
    Completion first, second;
    world.characters->LoadSchemaFromFile("Foo", Character::Category_Marquee, nullptr, &first, dizov::kMemCategory_CharCAC, nullptr,
                                         Character::CloneType_NoClone);
    world.characters->LoadSchemaFromFile("FOO", Character::Category_Marquee, nullptr, &second, dizov::kMemCategory_CharCAC, nullptr,
                                         Character::CloneType_NoClone);
    ASSERT_TRUE(world.PumpUntil([&] { return !first.ids.empty() && !second.ids.empty(); }));
    EXPECT_EQ(first.ids, std::vector<uint64_t>{Id("foo")});
    EXPECT_EQ(second.ids, first.ids);
    const std::string text = reports.Text();
    EXPECT_EQ(text.find("parsed"), text.rfind("parsed")) << "one read, one parse: " << text;
    CharacterEntity* e = world.characters->GetRecipe(Id("foo"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mRefCount, 2);
    // The first unload only drops a reference and answers at once; the second deletes it.
    Completion a;
    world.characters->RequestUnload(Id("foo"), &a);
    ASSERT_TRUE(world.PumpUntil([&] { return !a.ids.empty(); }));
    EXPECT_EQ(a.ids, std::vector<uint64_t>{Id("foo")});
    EXPECT_EQ(world.characters->GetRecipe(Id("foo")), e);
    Unload(Id("foo"));
    EXPECT_EQ(world.characters->GetRecipe(Id("foo")), nullptr);
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, ADescriptionOnlyInTheGraveyardLoadsFromThereInTheFrontEndToo) {
    world.characters->SetIsInFEFunction([] { return true; });
    Completion done;
    CharacterEntity* e = Load("ghost", Character::Category_Marquee, done);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetNumParts(0), 1u) << "its arenas come from the front end's folders";
    Unload(done.ids[0]);
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, MissingDescriptionsAndNamesThatAreNoFilesEndWithTheNullId) {
    const std::string longName(300, 'a');
    for (const char* name : {"nothing_here", "../escape", "a/b", "a\\b", longName.c_str()}) {
        SCOPED_TRACE(name);
        Completion schema, assets;
        world.characters->LoadSchemaFromFile(name, Character::Category_Marquee, &schema, &assets, dizov::kMemCategory_CharCAC, nullptr,
                                             Character::CloneType_NoClone);
        ASSERT_TRUE(world.Settle());
        EXPECT_EQ(schema.ids, std::vector<uint64_t>{uint64_t(assman::kNullAssetID)});
        EXPECT_EQ(assets.ids, std::vector<uint64_t>{uint64_t(assman::kNullAssetID)});
    }
    EXPECT_EQ(world.registry.Count(), 0u);
}

TEST_F(RecipeManager, TheNextRecipeIsParsedWhileTheFrontOneLoadsItsArenas) {
    corvalo::test::Reports reports;
    Completion a, b;
    world.characters->LoadSchemaFromFile("guard_KOBANIX_02", Character::Category_LivingWorld, nullptr, &a, dizov::kMemCategory_CharCAC,
                                         nullptr, Character::CloneType_NoClone);
    world.characters->LoadSchemaFromFile("Foo", Character::Category_Marquee, nullptr, &b, dizov::kMemCategory_CharCAC, nullptr,
                                         Character::CloneType_NoClone);
    ASSERT_TRUE(world.PumpUntil([&] { return !a.ids.empty() && !b.ids.empty(); }));
    const std::string text = reports.Text();
    const size_t parsed = text.find("Foo parsed"), ready = text.find("guard_KOBANIX_02 ready");
    ASSERT_NE(parsed, std::string::npos);
    ASSERT_NE(ready, std::string::npos);
    EXPECT_LT(parsed, ready) << text;
    Unload(a.ids[0]);
    Unload(b.ids[0]);
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, AnUnloadAnswersOnlyOnceItsArenasAreCollected) {
    Completion done;
    ASSERT_NE(Load("guard_KOBANIX_02", Character::Category_LivingWorld, done), nullptr);
    Completion unloaded;
    world.characters->RequestUnload(done.ids[0], &unloaded);
    // Without collector passes the garbage is never released: the answer waits.
    for (int i = 0; i < 300; ++i) {
        world.characters->Update();
        world.pres.Dispatch();
        Qe::Thread::ThreadSleep(0);
    }
    EXPECT_TRUE(unloaded.ids.empty());
    EXPECT_EQ(world.characters->GetRecipe(done.ids[0]), nullptr) << "the entity itself went at once";
    ASSERT_TRUE(world.PumpUntil([&] { return !unloaded.ids.empty(); }));
    EXPECT_EQ(unloaded.ids, done.ids);
    EXPECT_TRUE(AllReleased());
}

class DeletedListener : public Character::ISchemaDeletedListener, public Character::ISchemaModelsChangingListener {
public:
    void SchemaDeleted(assman::cAssetID) override { ++deleted; }
    void SchemaModelsChanging(assman::cAssetID, const Character::tInstanceLevelList& added, const Character::tInstanceLevelList& removed) override {
        ++changing;
        addedCount = added.size(), removedCount = removed.size();
    }
    int deleted = 0, changing = 0;
    size_t addedCount = 0, removedCount = 0;
};

TEST_F(RecipeManager, UnloadsAndReplacementsWaitForTheirListeners) {
    Completion a, b;
    CharacterEntity* guard = Load("guard_KOBANIX_02", Character::Category_LivingWorld, a, Character::CloneType_MaterialClone);
    CharacterEntity* foo = Load("Foo", Character::Category_Marquee, b, Character::CloneType_NoClone);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(foo, nullptr);
    static int replaced = 0;
    replaced = 0;
    // No listener: the replacement ends at once.
    world.characters->RequestReplace(guard, foo, [] { ++replaced; });
    ASSERT_TRUE(world.PumpUntil([&] { return replaced == 1; }));
    ASSERT_NE(LevelInstance(*guard, "Rostral", 0), nullptr);
    EXPECT_NE(LevelInstance(*guard, "Rostral", 0), LevelInstance(*foo, "Rostral", 0)) << "a material clone of the source's instance";
    // With one: it waits for the answer.
    DeletedListener listener;
    guard->AddModelsChangingListener(&listener);
    guard->AddDeletedListener(&listener);
    world.characters->RequestReplace(guard, foo, [] { ++replaced; });
    for (int i = 0; i < 50; ++i) world.Pump();
    EXPECT_EQ(listener.changing, 1);
    EXPECT_EQ(listener.addedCount, 3u);
    EXPECT_EQ(listener.removedCount, 3u);
    EXPECT_EQ(replaced, 1);
    guard->ListenerModelsChangingCompleted();
    ASSERT_TRUE(world.PumpUntil([&] { return replaced == 2; }));
    Completion unloaded;
    world.characters->RequestUnload(guard, &unloaded);
    for (int i = 0; i < 50; ++i) world.Pump();
    EXPECT_EQ(listener.deleted, 1);
    EXPECT_TRUE(unloaded.ids.empty());
    guard->ListenerDeletedCompleted();
    ASSERT_TRUE(world.PumpUntil([&] { return !unloaded.ids.empty(); }));
    Unload(b.ids[0]);
    EXPECT_TRUE(AllReleased()) << "every reference a replacement took is given back";
}

TEST_F(RecipeManager, PackedRecipesLoadUnderTheirExactName) {
    corvalo::tools::character::CharacterFiles files;
    std::string error;
    ASSERT_TRUE(corvalo::tools::character::BuildCharacter(FixtureDescription("packed_one", "createacharacter"), ".", files, error));
    auto load = [&](const char* name, assman::cAssetRequestCallback* cb, dizov::MemCategoryID memory, const std::vector<uint8_t>& bytes) {
        Vyk::ByteStream s;
        s.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
        return uint64_t(world.characters->LoadSchemaFromByteStream(name, s, cb, memory));
    };
    Completion done;
    const uint64_t id = load("Packed_One", &done, dizov::kMemCategory_CharMarquee, files.packed);
    EXPECT_EQ(id, Id("Packed_One")) << "the name as given";
    CharacterEntity* e = world.characters->GetRecipe(id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->mMemCategory, dizov::kMemCategory_CharMarquee) << "the request's category, not the packed one";
    ASSERT_TRUE(world.PumpUntil([&] { return !done.ids.empty(); }));
    EXPECT_EQ(done.ids, std::vector<uint64_t>{id});
    EXPECT_EQ(e->GetNumParts(0), 1u);
    // A second packed recipe under the registered id is not built.
    Completion again;
    EXPECT_EQ(load("Packed_One", &again, dizov::kMemCategory_CharCAC, files.packed), uint64_t(assman::kNullAssetID));
    ASSERT_TRUE(world.PumpUntil([&] { return !again.ids.empty(); }));
    EXPECT_EQ(again.ids, std::vector<uint64_t>{uint64_t(assman::kNullAssetID)});
    EXPECT_EQ(world.characters->GetRecipe(id), e);
    // Damaged data builds nothing either.
    Completion damaged;
    EXPECT_EQ(load("cut", &damaged, dizov::kMemCategory_CharCAC, std::vector<uint8_t>(files.packed.begin(), files.packed.end() - 9)),
              uint64_t(assman::kNullAssetID));
    ASSERT_TRUE(world.PumpUntil([&] { return !damaged.ids.empty(); }));
    EXPECT_EQ(world.characters->GetRecipe(Id("cut")), nullptr);
    // Without a callback the entity is registered and nothing is loaded.
    const uint64_t quiet = load("quiet", nullptr, dizov::kMemCategory_CharCAC, files.packed);
    ASSERT_TRUE(world.Settle());
    CharacterEntity* q = world.characters->GetRecipe(quiet);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(LevelInstance(*q, "Rostral", 0), nullptr);
    Unload(quiet);
    Unload(id);
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, AHundredManagersStartStopAndLeaveNothing) {
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        world.characters = std::make_unique<CharacterAssetManager>();
        world.characters->Init(world.assets.get(), &world.pres, &world.pres, dizov::FileLoaderHolder::Get(), assman::cAssetID(0));
        world.characters->SetIsInFEFunction([] { return false; });
        if (i % 10 == 0) {
            Completion done;
            ASSERT_NE(Load("Foo", Character::Category_Marquee, done), nullptr);
            Unload(done.ids[0]);
            ASSERT_TRUE(AllReleased());
        }
    }
}

TEST_F(RecipeManager, LoadersComeBackToUnloadedAndFailedOnesAtOnce) {
    static int notified = 0;
    notified = 0;
    Character::VykMarqueeLoader pro(world.characters.get(), &Character::gAssetNotification, "Foo", true);
    pro.Load();
    EXPECT_EQ(pro.GetState(), CharacterRecipeLoader::State_Loading);
    ASSERT_TRUE(world.PumpUntil([&] { return pro.GetState() == CharacterRecipeLoader::State_Loaded; }));
    ASSERT_NE(pro.GetRecipe(), nullptr);
    EXPECT_EQ(uint64_t(pro.GetAssetID()), Id("foo"));
    pro.Unload([] { ++notified; });
    ASSERT_TRUE(world.PumpUntil([&] { return pro.GetState() == CharacterRecipeLoader::State_Unloaded; }));
    EXPECT_EQ(notified, 1);
    pro.Unload([] { ++notified; });
    EXPECT_EQ(notified, 1) << "Unload outside State_Loaded does nothing";

    // A failed load is loaded without a recipe; its unload has nothing to wait for.
    Character::VykMarqueeLoader missing(world.characters.get(), &Character::gAssetNotification, "nothing_here", false);
    missing.Load();
    ASSERT_TRUE(world.PumpUntil([&] { return missing.GetState() == CharacterRecipeLoader::State_Loaded; }));
    EXPECT_EQ(missing.GetRecipe(), nullptr);
    missing.Unload([] { ++notified; });
    EXPECT_EQ(missing.GetState(), CharacterRecipeLoader::State_Unloaded);
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, ALoaderDestroyedWhileLoadingOnThePumpingThreadLetsGo) {
    auto* loader = new Character::VykMarqueeLoader(world.characters.get(), &Character::gAssetNotification, "Foo", true);
    loader->Load();
    world.Pump();  // this thread pumps the manager
    delete loader;  // would wait for ever for a completion only this thread can deliver
    ASSERT_TRUE(world.Settle());
    ASSERT_NE(world.characters->GetRecipe(Id("foo")), nullptr) << "the load went on without it";
    Unload(Id("foo"));
    EXPECT_TRUE(AllReleased());
}

TEST_F(RecipeManager, ACreatedSkaterIsCutFromTheMasterWithReferencesOfItsOwn) {
    Completion done;
    CharacterEntity* master = Load("guard_KOBANIX_02", Character::Category_LivingWorld, done);
    ASSERT_NE(master, nullptr);
    Vyk::CAC::tPartMap parts{{Vyk::CAC::ROSTRAL, {0xD1, kFixtureMaterial}}, {Vyk::CAC::HAT, Vyk::CAC::kInvalidPartID}};
    const Character::tComponentModelVariantMap components = Vyk::CAC::ComponentMapOf(parts);
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(uint64_t(components.at(Util::PooledString("Hat")).first), uint64_t(assman::kNullAssetID)) << "an empty slot still passes its name";
    CharacterRecipeLoader* loader = Character::gCACEntityLoader.CreateCaCLoader("cut", master, nullptr, Character::CloneType_MaterialClone, parts);
    dizov::Delete(loader);
    ASSERT_EQ(loader, nullptr) << "the factory works on the manager singleton, which this test has not made";
    Character::CACCharacterRecipeLoader cut(world.characters.get(), &Character::gAssetNotification, master, "cut", nullptr,
                                            Character::CloneType_MaterialClone, parts);
    cut.Load();
    ASSERT_TRUE(world.PumpUntil([&] { return cut.GetState() == CharacterRecipeLoader::State_Loaded; }));
    CharacterEntity* recipe = cut.GetRecipe();
    ASSERT_NE(recipe, nullptr);
    EXPECT_EQ(uint64_t(cut.GetAssetID()), Id("guard_KOBANIX_02::cut"));
    EXPECT_FALSE(recipe->mCreatedFromXmlFile);
    EXPECT_EQ(recipe->mCompositeAsset.size(), 1u) << "the master has no hat";
    EXPECT_EQ(recipe->GetNumParts(0), 1u);
    EXPECT_NE(LevelInstance(*recipe, "Rostral", 0), LevelInstance(*master, "Rostral", 0)) << "a clone of its own";
    cut.Unload(nullptr);
    ASSERT_TRUE(world.PumpUntil([&] { return cut.GetState() == CharacterRecipeLoader::State_Unloaded; }));
    // The master's arenas are still held, its instances still whole.
    ASSERT_NE(world.characters->GetRecipe(done.ids[0]), nullptr);
    for (int i = 0; i < 100; ++i) world.Pump();
    EXPECT_NE(world.assets->GetRegistryObject<didarez::tInstance>(0xE0), nullptr);
    Unload(done.ids[0]);
    EXPECT_TRUE(AllReleased());
}

// A completion is delivered on the pumping thread; a second thread pumping meanwhile is fatal.
using RecipeManagerDeathTest = RecipeManager;
TEST_F(RecipeManagerDeathTest, ASecondThreadPumpingAtOnceIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            struct SecondPumper : assman::cAssetRequestCallback {
                CharacterAssetManager* manager = nullptr;
                void OnComplete(assman::cAssetID) override {
                    Qe::Thread::Thread other;
                    other.Begin([](void* m) -> int32_t { static_cast<CharacterAssetManager*>(m)->Update(); return 0; }, manager);
                    other.WaitForEnd();
                }
            } pumper;
            pumper.manager = world.characters.get();
            world.characters->LoadSchemaFromFile("nothing_here", Character::Category_Marquee, &pumper, nullptr, dizov::kMemCategory_CharMarquee,
                                                 nullptr, Character::CloneType_NoClone);
            world.Settle();
        },
        "pumped by two threads at once");
}

TEST(MarqueeDefs, TheTableGivesNamesHatsAndStances) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Character::MarqueeDefs::GetSkaterName(buffer, sizeof buffer, 44), nullptr);
    EXPECT_EQ(buffer[7], '\0');
    ASSERT_NE(Character::MarqueeDefs::GetSkaterName(buffer, sizeof buffer, 10), nullptr);
    EXPECT_STREQ(buffer, "tutoria") << "cut to the buffer";
    EXPECT_EQ(Character::MarqueeDefs::GetIDForName("tutorial_skater"), 10);
    EXPECT_EQ(Character::MarqueeDefs::GetIDForName("Tutorial_Skater"), 0);
    EXPECT_EQ(Character::MarqueeDefs::GetIDForName("nobody"), 0);
    EXPECT_EQ(Character::MarqueeDefs::GetSkaterHatType(13), Vyk::BE::eHatType_FrontBrimOnly);
    EXPECT_TRUE(Character::MarqueeDefs::IsSkaterRegular(13));
    EXPECT_EQ(Character::MarqueeDefs::GetSkaterHatType(2), Vyk::BE::eHatType_FullBrim);
    EXPECT_FALSE(Character::MarqueeDefs::IsSkaterRegular(2));
    EXPECT_EQ(Character::MarqueeDefs::GetSkaterHatType(44), Vyk::BE::eHatType_None);
}

TEST_F(RecipeManager, ClonesOwnWhatTheyChangeAndShareABufferOnce) {
    Completion done;
    CharacterEntity* e = Load("guard_KOBANIX_02", Character::Category_LivingWorld, done, Character::CloneType_NoClone);
    ASSERT_NE(e, nullptr);
    didarez::tInstance* source = LevelInstance(*e, "Rostral", 0);
    ASSERT_NE(source, nullptr);
    void* sourceStream = Channel(source, "diffuse")->m_Image.m_pStream.get();

    // The material clone: its own model, table and channels; the meshes stay shared.
    didarez::tInstance* material = Character::CloneTInstanceMaterial(*source);
    ASSERT_NE(material, nullptr);
    EXPECT_NE(material->m_pRModel.get(), source->m_pRModel.get());
    EXPECT_EQ(material->m_pRModel->m_pMeshTable.get()[0].m_pMesh.get(), source->m_pRModel->m_pMeshTable.get()[0].m_pMesh.get());
    Channel(material, "diffuse")->m_Image.m_pStream = nullptr;
    EXPECT_EQ(Channel(source, "diffuse")->m_Image.m_pStream.get(), sourceStream);

    // Two entries of one mesh: its vertex buffer is cloned once, for both.
    auto* table = material->m_pRModel->m_pMeshTable.get();
    const auto keep = table[1].m_pMesh;
    table[1].m_pMesh = table[0].m_pMesh;
    Character::tInstanceCloneResources* resources = nullptr;
    didarez::tInstance* deep = Character::CloneTInstanceEverythingButBlendTargets(*material, &resources);
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(resources, nullptr);
    auto* deepTable = deep->m_pRModel->m_pMeshTable.get();
    auto* sourceMesh = table[0].m_pMesh.get();
    EXPECT_NE(deepTable[0].m_pMesh.get(), sourceMesh);
    EXPECT_NE(deepTable[0].m_pMesh->m_pVertexBuffer.get(), sourceMesh->m_pVertexBuffer.get());
    EXPECT_EQ(deepTable[0].m_pMesh->m_pVertexBuffer.get(), deepTable[1].m_pMesh->m_pVertexBuffer.get());
    EXPECT_EQ(resources[1].vertexBufferRes.m_baseResources[0], nullptr) << "made once, held by the first mesh";
    auto* from = static_cast<renderengine::VertexBuffer*>(sourceMesh->m_pVertexBuffer.get());
    auto* to = static_cast<renderengine::VertexBuffer*>(deepTable[0].m_pMesh->m_pVertexBuffer.get());
    ASSERT_EQ(uint32_t(to->m_bufferSize), uint32_t(from->m_bufferSize));
    EXPECT_EQ(std::memcmp(to->Data(), from->Data(), from->m_bufferSize), 0);
    EXPECT_STREQ(deep->m_pRModel->m_pBoneNameTable.get()[35].Get(), source->m_pRModel->m_pBoneNameTable.get()[35].Get());
    EXPECT_NE(deep->m_pRModel->m_pBoneNameList.get(), source->m_pRModel->m_pBoneNameList.get());
    EXPECT_STREQ(deep->m_Component.Get(), "Rostral");
    Channel(deep, "detail")->m_Image.m_pStream = nullptr;
    EXPECT_EQ(Channel(source, "detail")->m_Image.m_pStream.get(), sourceStream);
    Character::DestroyCloneTInstanceEverythingButBlendTargets(deep, resources);
    table[1].m_pMesh = keep;
    Character::DestroyCloneTInstanceMaterial(material);

    // Only what there is: an instance without a model copies itself alone.
    didarez::tInstance bare = *source;
    bare.m_pRModel = nullptr;
    didarez::tInstance* lone = Character::CloneTInstanceMaterial(bare);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->m_pRModel.get(), nullptr);
    Character::DestroyCloneTInstanceMaterial(lone);
    Unload(done.ids[0]);
    EXPECT_TRUE(AllReleased());
}

TEST(InstanceCloning, AggregatesAreNotCopied) {
    StartOnce();
    zt::collision::Volume box(zt::collision::VOLUMETYPEBOX), aggregate(zt::collision::VOLUMETYPEAGGREGATE);
    zt::collision::Volume* copy = Character::CloneZTCollisionVolume(&box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Type(), zt::collision::VOLUMETYPEBOX);
    dizov::Free(copy);
    EXPECT_EQ(Character::CloneZTCollisionVolume(&aggregate), nullptr);
    EXPECT_EQ(Character::CloneZTCollisionVolume(nullptr), nullptr);
}

}  // namespace
}  // namespace recipes::test
