// The game-side editor on the demo catalogue and animation databases with the real character
// asset manager: which record or named character each choice starts on, the preview skater built
// once the editor's skater has parts and posed from its idle clip, and a hat installed in the
// editor reaching the created skater unpacked from the committed record.
#include <gtest/gtest.h>

#include <filesystem>

#include "code/be/cac/CACAnimator.h"
#include "code/be/cac/CACManager.h"
#include "code/be/cac/CaCSkater.h"
#include "code/fe/FrontEndManager.h"
#include "code/pres/SkaterPresEntity.h"
#include "code/wii/be/CACBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "packages/vyk/vykcac/tests/CACEditorFixture.h"
#include "platform/dvd/DiscHost.h"
#include "scaffold/ByteStream.h"
#include "tests/support/TestPlatform.h"
#include "thread/Thread.h"
#include "tools/abin/AbinTool.h"
#include "vykcac/CACManager.h"
#include "vykcac/CACRecord.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace {

using namespace cac::test;
using Vyk::FE::VYKCACManager;
constexpr uint32_t kFrameMs = 33;
constexpr _CACPartID kBeanie{0x5000000000000305, 0x5000000000000203};

class StubAnimator : public ICACAnimator {
public:
    void Init() override {}
    void Purge() override {}
    void AssociateToEntity(Vyk::Entity*) override {}
    void DisassociateFromEntity() override {}
    void Update(uint32_t) override {}
    void PlayAnimation(eCaCAnimation) override {}
    void SetIdleAnimation(eCaCAnimation, bool) override {}
    bool Enabled() override { return true; }
    bool IsAnimLoaded() override { return true; }
    bool IsAnimLoading() override { return false; }
};

// The demo disc's two databases the editor reads, beside the demo catalogue.
bool WriteDatabases() {
    static const bool written = [] {
        for (const char* db : {"cacanim", "SkaterPresentationDB"}) {
            const std::string text = corvalo::test::ReadHostFile(std::string(CORVALO_DISC_SOURCES) + "/anim/" + db + ".xml");
            std::vector<uint8_t> bytes;
            std::string error;
            if (!corvalo::tools::abin::BuildFromDescription(text, bytes, error)) return false;
            corvalo::test::WriteDiscFile(std::string("cacedit/data/anim/") + db + ".abin", std::span<const uint8_t>(bytes));
        }
        platform::dvd::SetDiscRoot(platform::dvd::DiscRoot());  // the drive's table again
        return true;
    }();
    return written;
}

class GameEditor : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WriteDatabases());
        if (!dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Get()) {
            ASSERT_NE(dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE), nullptr);
        }
        // The preview asks the asset manager singleton: the world's is it here.
        dizov::SingletonHolder<CharacterAssetManager>::sInstance = world->characters.get();
    }
    void TearDown() override {
        if (VYKCACManager* cac = dizov::SingletonHolder<VYKCACManager>::Get()) {
            cac->Shutdown();
            PumpUntil([&] { return cac->IsUnloaded(); }, [&] { cac->Update(kFrameMs); });
        }
        dizov::SingletonHolder<CharacterAssetManager>::sInstance = nullptr;
        EditorTest::TearDown();
    }
    VYKCACManager& OpenOnRecord(CACRecord* record) {
        VYKCACManager& cac = VYKCACManager::Get();
        cac.Startup(Vyk::eCACFlowCommands_InitialCAC, Vyk::BE::eCharacter_Custom, world->characters.get(), *loader, record, &world->pres);
        EXPECT_TRUE(PumpUntil([&] { return cac.IsLoaded(); }, [&] { cac.Update(kFrameMs); }));
        return cac;
    }
};

TEST_F(GameEditor, EachCharacterStartsOnTheRecordOrItsNamedRecipe) {
    struct Case {
        int32_t character;
        const char* name;  // null: the record
        bool pro;
    };
    const Case cases[] = {{0, nullptr, false},          {1, nullptr, false},         {2, "pro_skater_02", true}, {10, "tutorial_skater", true},
                          {11, "a_hero_skater", true}, {12, "generic_01", false},    {17, "generic_06", false},  {18, nullptr, false},
                          {-3, nullptr, false}};
    CACRecord record;
    StubAnimator anim;
    VYKCACManager m;
    for (const Case& c : cases) {
        m.Startup(Vyk::eCACFlowCommands_FromSkateshop, Vyk::BE::eCharacter(c.character), world->characters.get(), *loader, &record, &world->pres,
                  &anim);
        Vyk::CAC::CACManager& impl = *m.GetImpl();
        EXPECT_EQ(m.GetFromFlow(), Vyk::eCACFlowCommands_FromSkateshop);
        EXPECT_EQ(impl.GetRecord(), c.name ? nullptr : &record) << c.character;
        EXPECT_STREQ(impl.GetProCharacterToLoad() ? impl.GetProCharacterToLoad() : "", c.name ? c.name : "") << c.character;
        EXPECT_EQ(impl.IsProSkater(), c.pro) << c.character;
        m.Shutdown();
        ASSERT_TRUE(PumpUntil([&] { return m.IsUnloaded(); }, [&] { m.Update(kFrameMs); })) << c.character;
    }
}

TEST_F(GameEditor, ThePreviewWaitsForPartsIsPosedByTheIdleAndIsRebuiltAfterAFlush) {
    CACRecord record;
    Vyk::CaCSkater skater;
    skater.Init();
    skater.UpdatePresEntity();
    EXPECT_EQ(skater.GetSkaterPresEntityFromPlayerIndex(0), nullptr) << "no editor skater yet: no model";
    VYKCACManager& cac = OpenOnRecord(&record);
    ASSERT_TRUE(PumpUntil([&] { return skater.GetSkaterPresEntityFromPlayerIndex(0) != nullptr; }, [&] {
        cac.Update(kFrameMs);
        skater.UpdatePresEntity();
    }));
    EXPECT_EQ(skater.GetSkaterPresEntityFromPlayerIndex(1), nullptr) << "only player 0's";
    EXPECT_EQ(skater.GetLocalPlayerIndex(), -1) << "the pose record starts cleared";
    ASSERT_GE(skater.GetHipsBone(), 0);
    ASSERT_GE(skater.GetSkateboardBone(), 0);
    // The idle sways the hips: wait until the copied pose moves them off the identity.
    const uint32_t hips = uint32_t(skater.GetHipsBone());
    ASSERT_TRUE(PumpUntil([&] { return skater.IsAnimationPlaying() && skater.GetSkaterBoneBuffer(0)[hips].wAxis.x != 0.0f; }, [&] {
        cac.Update(kFrameMs);
        skater.UpdatePresEntity();
    }));
    EXPECT_EQ(skater.GetSkaterBoneBuffer(1), nullptr);

    const Vyk::SkaterPresEntity* before = skater.GetSkaterPresEntityFromPlayerIndex(0);
    EXPECT_GT(before->GetNumParts(), 0u);
    skater.Flush();
    EXPECT_EQ(skater.GetSkaterPresEntityFromPlayerIndex(0), nullptr);
    skater.UpdatePresEntity();
    EXPECT_NE(skater.GetSkaterPresEntityFromPlayerIndex(0), nullptr) << "rebuilt from the current recipe";
}

TEST_F(GameEditor, AHatInstalledAndCommittedIsOnTheSkaterUnpackedFromTheRecord) {
    CACRecord& record = *Vyk::BE::CACBackEnd::GetPlayerPartsRecord(Vyk::CAC::PLAYER1);
    record.Init();
    VYKCACManager& cac = OpenOnRecord(&record);
    Vyk::CAC::CACManager& editor = *cac.GetImpl();
    ASSERT_TRUE(PumpUntil([&] { return editor.IsActiveCharacterReadyForSave(); }, [&] { cac.Update(kFrameMs); }));
    _CACPartID hat = kBeanie;
    editor.InstallPart(hat);
    // The swap runs over the next updates; the skater is ready to save once it is in.
    cac.Update(kFrameMs);
    ASSERT_TRUE(PumpUntil([&] { return editor.IsActiveCharacterReadyForSave(); }, [&] { cac.Update(kFrameMs); }));
    editor.CommitChanges();
    ASSERT_GT(record.mRecordData.recipeDatasize, 0u);
    cac.Shutdown();
    ASSERT_TRUE(PumpUntil([&] { return cac.IsUnloaded(); }, [&] { cac.Update(kFrameMs); }));

    // Started as character 1: the created skater comes from the record's packed recipe.
    struct Done : assman::cAssetRequestCallback {
        void OnComplete(assman::cAssetID id) override { loaded = uint64_t(id); }
        uint64_t loaded = 0;
    } done;
    Vyk::ByteStream stream;
    stream.Attach(static_cast<const void*>(record.mRecordData.recipeData), record.mRecordData.recipeDatasize);
    // (Under its own name: the catalogue's master is loaded here.)
    world->characters->LoadSchemaFromByteStream("saved_skater", stream, &done, dizov::kMemCategory_CharCAC);
    ASSERT_TRUE(PumpUntil([&] { return done.loaded != 0; }));
    ASSERT_NE(done.loaded, uint64_t(assman::kNullAssetID)) << "the packed recipe unpacks";
    Character::CharacterEntity* skater = world->characters->GetRecipe(assman::cAssetID(done.loaded));
    ASSERT_NE(skater, nullptr);
    const Character::tComponent* component = skater->FindComponent(Util::PooledString("Hat"));
    ASSERT_NE(component, nullptr) << "the record's skater wears a hat";
    EXPECT_EQ(component->models.count(kBeanie._model), 1u);
    record.Init();
}

}  // namespace
