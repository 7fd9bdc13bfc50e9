#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assman/AssetRegistry.h"
#include "code/assets/GameAssetManager.h"
#include "code/assets/SkaterAssetManager.h"
#include "code/sim/Simulation.h"
#include "code/wii/challenge/VykChallengeSystem.h"
#include "event/Broadcaster.h"
#include "eventsys/EventSys.h"
#include "packages/vyk/assets/tests/GameAssetTestSupport.h"
#include "packages/vyk/assets/tests/StreamTestSupport.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/ByteStream.h"
#include "tests/support/TestPlatform.h"
#include "vykrecipes/CharacterEntity.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace assets::test {
namespace {

using Character::CharacterEntity;
using Vyk::BE::eCharacter;

// Recipes of no parts on the stream disc: each loads as soon as its description is read. Generic
// 03 and 05 have none.
void WriteRecipes() {
    static const bool written = [] {
        for (const char* name : {"pro_skater_02", "tutorial_skater", "a_hero_skater", "pro_skater_04"})
            corvalo::test::WriteDiscFile(std::string("streamdisc/data/content/recipe/marquee/") + name + ".xml",
                                         std::string_view(std::string("<compositeasset name=\"") + name + "\"></compositeasset>"));
        for (const char* name : {"generic_01", "generic_02", "generic_04", "generic_06"})
            corvalo::test::WriteDiscFile(std::string("streamdisc/data/content/recipe/createacharacter/") + name + ".xml",
                                         std::string_view(std::string("<compositeasset name=\"") + name + "\"></compositeasset>"));
        platform::dvd::SetDiscRoot((corvalo::test::DiscPath() / "streamdisc").string());  // the disc's table is rebuilt
        return true;
    }();
    (void)written;
}

// The parts record as the editor stores it: a packed recipe of no parts named `schema`.
uint32_t StorePartsRecord(CharacterAssetManager& characters, const char* schema) {
    CharacterEntity entity(characters, assman::kNullAssetID, Character::CloneType_NoCloneNeedRebind);
    entity.mSchemaName = Util::PooledString(schema);
    entity.mCategory = Character::Category_CreateACharacter;
    Vyk::CAC::CACRecord* record = Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1);
    EXPECT_TRUE(record->SerializeRecipe(&entity));
    return record->mRecordData.recipeDatasize;
}

class SkaterAssets : public ::testing::Test {
public:
    void SetUp() override {
        StartOnce();
        dizov::FileLoader& disc = StreamDisc();
        WriteRecipes();
        EventSys::ClearQueues(-1);
        characters = dizov::SingletonHolder<CharacterAssetManager>::Create(dizov::kMemCategory_Asset);
        ASSERT_NE(characters, nullptr);
        game = std::make_unique<cGameAssetManager>(&registry, &disc, sim, pres);
        characters->Init(game.get(), &pres, &pres, &disc, assman::cAssetID(0));
        characters->SetIsInFEFunction([] { return false; });
        recordSize = StorePartsRecord(*characters, Vyk::CAC::kDefaultCACMasterRecipe);
        skater = std::make_unique<cSkaterAssetManager>(game.get(), sim, pres);
        simulation = dizov::SingletonHolder<Vyk::Simulation>::Instance();
        simulation->Init(nullptr, nullptr, 1.0f / 60.0f, &sim, &pres);
        ASSERT_NE(simulation->GetChallenges(), nullptr);
        Vyk::Challenge::cChallengeEventBroadcaster& port = simulation->GetChallenges()->EventBroadcaster;
        handle = port.AddHandler<cMsgCharacterLoadComplete, SkaterAssets, SkaterAssets>(this, &SkaterAssets::OnLoaded, 0);
    }
    void TearDown() override {
        Postrel::Handler::Destroy(handle);
        dizov::SingletonHolder<Vyk::Simulation>::Destroy();
        skater.reset();
        dizov::SingletonHolder<CharacterAssetManager>::Destroy();
        game.reset();
        Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1)->mRecordData.recipeDatasize = 0;
        EventSys::ClearQueues(-1);
    }
    void OnLoaded(const cMsgCharacterLoadComplete&) { ++announced; }
    int Announcements() {
        simulation->GetChallenges()->EventBroadcaster.Dispatch();
        return announced;
    }

    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    assman::cAssetRegistry registry;
    std::unique_ptr<cGameAssetManager> game;
    CharacterAssetManager* characters = nullptr;
    uint32_t recordSize = 0;
    std::unique_ptr<cSkaterAssetManager> skater;
    Vyk::Simulation* simulation = nullptr;
    HHANDLER handle{};
    int announced = 0;
};

TEST_F(SkaterAssets, EachCharacterLoadsItsSchema) {
    const struct {
        int character;
        const char* schema;  // as requested, lower-cased
        bool created, fromStream;
        Character::Category category;
        Character::tInstanceCloneType clone;
        dizov::MemCategoryID memory;
    } table[] = {
        {1, "big_cac_wii_5", true, true, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {2, "pro_skater_02", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {10, "tutorial_skater", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {11, "a_hero_skater", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {12, "generic_01", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {15, "generic_04", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {17, "generic_06", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.character);
        skater = std::make_unique<cSkaterAssetManager>(game.get(), sim, pres);
        skater->LoadSchemaFromCharacter(eCharacter(row.character), false);
        ASSERT_TRUE(characters->IsPendingRequests());
        EXPECT_EQ(skater->IsCACSkater(), row.created);
        ASSERT_TRUE(skater->WaitUntilAssetsLoaded());
        const assman::cAssetID id = skater->GetSkaterAssetID();
        EXPECT_EQ(uint64_t(id), uint64_t(assman::cAssetID(row.schema)));
        const CharacterEntity* recipe = characters->GetRecipe(id);
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(recipe->mCreatedFromXmlFile, !row.fromStream);
        EXPECT_EQ(recipe->mCategory, row.category);
        EXPECT_EQ(recipe->mTInstanceCloneType, row.clone);
        EXPECT_EQ(recipe->mMemCategory.mCatId, row.memory.mCatId);
        EXPECT_FALSE(skater->MustRecreateSkater());
        skater->UnloadSkaterSync();
        EXPECT_FALSE(skater->IsLoaded());
        EXPECT_EQ(uint64_t(skater->GetSkaterAssetID()), uint64_t(assman::kNullAssetID));
    }
    EXPECT_EQ(Announcements(), 0);
}

TEST_F(SkaterAssets, SomeCharactersLoadNothing) {
    for (int character : {0, 18, -1, 99}) {  // none, or past the table
        skater->LoadSchemaFromCharacter(eCharacter(character), true);
        EXPECT_FALSE(characters->IsPendingRequests()) << character;
        EXPECT_FALSE(skater->WaitUntilAssetsLoaded()) << character;
    }
}

TEST_F(SkaterAssets, AnAnnouncedCompletionIsSentOnce) {
    skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Generic_02, true);
    ASSERT_TRUE(skater->WaitUntilAssetsLoaded());
    EXPECT_TRUE(skater->MustRecreateSkater());
    EXPECT_EQ(Announcements(), 1);
    skater->OnComplete(skater->GetSkaterAssetID());
    EXPECT_EQ(Announcements(), 1) << "the flag went with the first";
    skater->ResumeSkaterRendering();
    EXPECT_FALSE(skater->MustRecreateSkater());
    skater->UnloadSkaterSync();
}

TEST_F(SkaterAssets, AFailedLoadEndsTheWaits) {
    skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Generic_03, true);  // no recipe on the disc
    EXPECT_FALSE(skater->WaitUntilAssetsLoaded());
    EXPECT_TRUE(skater->IsFailed());
    EXPECT_EQ(Announcements(), 0);
    skater->UnloadSkaterSync();  // nothing loaded: returns
    // Without a character asset manager a load fails at once.
    dizov::SingletonHolder<CharacterAssetManager>::Destroy();
    characters = nullptr;
    skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Generic_01, true);
    EXPECT_FALSE(skater->WaitUntilAssetsLoaded());
    EXPECT_TRUE(skater->IsFailed());
}

TEST_F(SkaterAssets, ThePartsRecordIsReadNoFurtherThanItHolds) {
    Vyk::CAC::CACRecord* record = Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1);
    // A claim past the record is cut to it: the recipe still unpacks. A claim short of the recipe
    // leaves it whole nowhere: the load fails.
    for (uint32_t claimed : {recordSize, 9000u, 0xFFFFFFFFu, recordSize - 1}) {
        SCOPED_TRACE(claimed);
        record->mRecordData.recipeDatasize = claimed;
        skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Custom, false);
        EXPECT_EQ(skater->WaitUntilAssetsLoaded(), claimed >= recordSize);
        skater->UnloadSkaterSync();
    }
}

TEST_F(SkaterAssets, TheWaitsDriveTheGameAssetManager) {
    const int32_t before = game->GetGarbageCollectIndex();
    skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Pro_Hero_Skater, false);
    ASSERT_TRUE(skater->WaitUntilAssetsLoaded());
    skater->UnloadSkaterSync();
    EXPECT_GE(game->GetGarbageCollectIndex() - before, 2) << "a collector pass on every wait pass";
    EXPECT_EQ(characters->GetRecipe(assman::cAssetID("a_hero_skater")), nullptr) << "the unload waited for the collector";
}

}  // namespace
}  // namespace assets::test
