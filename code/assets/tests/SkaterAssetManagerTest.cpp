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
#include "scaffold/ByteStream.h"
#include "vykgenerated/eventsys/Messages.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace assets::test {
namespace {

using Vyk::BE::eCharacter;

class SkaterAssets : public ::testing::Test {
public:
    void SetUp() override {
        StartOnce();
        EventSys::ClearQueues(-1);
        CharacterAssetManager::Reset();
        skater = std::make_unique<cSkaterAssetManager>(nullptr, sim, pres);
        simulation = dizov::SingletonHolder<Vyk::Simulation>::Instance();
        simulation->Init(nullptr, nullptr, 1.0f / 60.0f, &sim, &pres);
        ASSERT_NE(simulation->GetChallenges(), nullptr);
        Vyk::Challenge::cChallengeEventBroadcaster& port = simulation->GetChallenges()->EventBroadcaster;
        handle = port.AddHandler<cMsgCharacterLoadComplete, SkaterAssets, SkaterAssets>(this, &SkaterAssets::OnLoaded, 0);
    }
    void TearDown() override {
        Postrel::Handler::Destroy(handle);
        dizov::SingletonHolder<Vyk::Simulation>::Destroy();
        CharacterAssetManager::Reset();
        EventSys::ClearQueues(-1);
    }
    void OnLoaded(const cMsgCharacterLoadComplete&) { ++announced; }
    int Announcements() {
        simulation->GetChallenges()->EventBroadcaster.Dispatch();
        return announced;
    }

    Vyk::SimThreadBroadcaster sim;
    Vyk::PresThreadBroadcaster pres;
    std::unique_ptr<cSkaterAssetManager> skater;
    Vyk::Simulation* simulation = nullptr;
    HHANDLER handle{};
    int announced = 0;
};

TEST_F(SkaterAssets, EachCharacterLoadsItsSchema) {
    cSkaterAssetManager::SetProSkaterSchema(eCharacter(2), "Pro_Skater_A");
    const struct {
        int character;
        const char* schema;  // as requested, lower-cased
        bool created, fromStream;
        Character::Category category;
        Character::tInstanceCloneType clone;
        dizov::MemCategoryID memory;
    } table[] = {
        {1, "big_cac_wii_5", true, true, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {2, "pro_skater_a", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {10, "tutorial_skater", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {11, "a_hero_skater", false, false, Character::Category_Marquee, Character::CloneType_NoClone, dizov::kMemCategory_CharMarquee},
        {12, "generic_01", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {15, "generic_04", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
        {17, "generic_06", true, false, Character::Category_CreateACharacter, Character::CloneType_NoCloneNeedRebind, dizov::kMemCategory_CharCAC},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.character);
        skater = std::make_unique<cSkaterAssetManager>(nullptr, sim, pres);
        skater->LoadSchemaFromCharacter(eCharacter(row.character), false);
        ASSERT_TRUE(CharacterAssetManager::IsPendingRequests());
        const CharacterAssetManager::tLastRequest last = CharacterAssetManager::GetLastRequest();
        EXPECT_STREQ(last.mSchema, row.schema);
        EXPECT_EQ(last.mFromStream, row.fromStream);
        EXPECT_EQ(last.mCategory, row.category);
        EXPECT_EQ(last.mClone, row.clone);
        EXPECT_EQ(last.mMemory.mCatId, row.memory.mCatId);
        EXPECT_EQ(skater->IsCACSkater(), row.created);
        ASSERT_TRUE(skater->WaitUntilAssetsLoaded());
        EXPECT_EQ(uint64_t(skater->GetSkaterAssetID()), uint64_t(assman::cAssetID(row.schema)));
        EXPECT_FALSE(skater->MustRecreateSkater());
        skater->UnloadSkaterSync();
        EXPECT_FALSE(skater->IsLoaded());
        EXPECT_EQ(uint64_t(skater->GetSkaterAssetID()), uint64_t(assman::kNullAssetID));
    }
    EXPECT_EQ(Announcements(), 0);
}

TEST_F(SkaterAssets, SomeCharactersLoadNothing) {
    for (int character : {0, 3, 18, -1, 99}) {  // 3 has no schema from the content
        skater->LoadSchemaFromCharacter(eCharacter(character), true);
        EXPECT_FALSE(CharacterAssetManager::IsPendingRequests()) << character;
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
    CharacterAssetManager::SetFailLoads(true);
    skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Generic_01, true);
    EXPECT_FALSE(skater->WaitUntilAssetsLoaded());
    EXPECT_TRUE(skater->IsFailed());
    EXPECT_EQ(Announcements(), 0);
    skater->UnloadSkaterSync();  // nothing loaded: returns
    EXPECT_FALSE(CharacterAssetManager::IsPendingRequests());
}

TEST_F(SkaterAssets, ThePartsRecordIsReadNoFurtherThanItHolds) {
    Vyk::BE::tPlayerPartsRecord* record = Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER_1);
    Vyk::ByteStream writer;
    writer.Attach(static_cast<void*>(record->mData), sizeof record->mData);
    writer.WriteString("board_red");
    writer.WriteValue(uint32_t(7));
    for (uint32_t claimed : {writer.GetPos(), 9000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        record->mLength = claimed;
        skater->LoadSchemaFromCharacter(Vyk::BE::eCharacter_Custom, false);
        EXPECT_EQ(CharacterAssetManager::GetLastRequest().mStreamSize, std::min(claimed, 8192u));
        ASSERT_TRUE(skater->WaitUntilAssetsLoaded());
        skater->UnloadSkaterSync();
    }
    record->mLength = 0;
}

TEST_F(SkaterAssets, TheWaitsDriveTheGameAssetManager) {
    assman::cAssetRegistry registry;
    cGameAssetManager game(&registry, &StreamDisc(), sim, pres);
    cSkaterAssetManager withGame(&game, sim, pres);
    const int32_t before = game.GetGarbageCollectIndex();
    withGame.LoadSchemaFromCharacter(Vyk::BE::eCharacter_Pro_Hero_Skater, false);
    ASSERT_TRUE(withGame.WaitUntilAssetsLoaded());
    withGame.UnloadSkaterSync();
    EXPECT_GE(game.GetGarbageCollectIndex() - before, 2) << "a collector pass on every wait pass";
    EXPECT_FALSE(CharacterAssetManager::IsPendingRequests());
}

}  // namespace
}  // namespace assets::test
