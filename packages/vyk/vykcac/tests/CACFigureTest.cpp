// The editor's figures with the real character asset manager and its thread: the created skater
// and its board from the demo catalogue's defaults, part swaps replaced into the loaded skater,
// board changes, the recipe numbers and the shutdown that gives everything back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CACEditorFixture.h"
#include "vykcac/CACCharacter.h"
#include "vykcac/CACRecord.h"
#include "vykrecipes/CharacterAssetManager.h"
#include "vykrecipes/CharacterEntity.h"

namespace {

using namespace cac::test;
using Vyk::CAC::Vector3;

constexpr uint32_t kFrameMs = 33;

// An animator that records what the figures ask of it.
class RecordingAnimator : public ICACAnimator {
public:
    void Init() override {}
    void Purge() override {}
    void AssociateToEntity(Vyk::Entity* e) override { entity = e, ++associations; }
    void DisassociateFromEntity() override { entity = nullptr, ++disassociations; }
    void Update(uint32_t) override { ++updates; }
    void PlayAnimation(eCaCAnimation a) override { played.push_back(a); }
    void SetIdleAnimation(eCaCAnimation, bool) override {}
    bool Enabled() override { return true; }
    bool IsAnimLoaded() override { return true; }
    bool IsAnimLoading() override { return false; }
    Vyk::Entity* entity = nullptr;
    int associations = 0, disassociations = 0, updates = 0;
    std::vector<eCaCAnimation> played;
};

class Figures : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        // The record of demo parts: each slot's default.
        for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
            const _CACPartID id = db->GetDefaultPartID(PARTSLOT(s), true);
            record.SetInstalledPartID(PARTSLOT(s), id);
            if (IsValidPart(id)) parts[PARTSLOT(s)] = id;
        }
        baseline = Registered();
    }
    void Start(CaCCharacterManager& mgr) {
        mgr.Startup(parts, &record, handler.get(), master, world->characters.get(), loader.get(), db.get());
        ASSERT_EQ(mgr.GetStatus(), CACCHARACTERMANAGER_LOADING);
        ASSERT_TRUE(PumpUntil([&] { return mgr.GetStatus() == CACCHARACTERMANAGER_READY; }, [&] { mgr.Update(kFrameMs); }));
    }
    void Stop(CaCCharacterManager& mgr) {
        mgr.Shutdown();
        EXPECT_EQ(mgr.GetStatus(), CACCHARACTERMANAGER_UNLOADING);
        ASSERT_TRUE(PumpUntil([&] { return mgr.GetStatus() == CACCHARACTERMANAGER_NONE; }, [&] { mgr.Update(kFrameMs); }));
        EXPECT_EQ(mgr.GetCharacter(), nullptr);
        EXPECT_EQ(mgr.GetSkateboard(), nullptr);
    }
    std::string Name(Character::CharacterRecipeLoader* l) const {
        const Character::CharacterEntity* recipe = l ? world->characters->GetRecipe(l->GetAssetID()) : nullptr;
        return recipe ? recipe->mRecipeName.c_str() : "";
    }
    static const tPartMap& SwapParts(const CACCharacter* c) {
        return static_cast<Character::CACPartsRecipeLoader*>(c->GetSwapLoader())->mParts;
    }
    static std::string SwapName(const CACCharacter* c) { return static_cast<Character::CACPartsRecipeLoader*>(c->GetSwapLoader())->mRecipeName; }
    CACRecord record;
    tPartMap parts;
    size_t baseline = 0;
    RecordingAnimator anim;
};

TEST_F(Figures, TheDemoPartsLoadTheSkaterAndItsBoardTurnedInTheirOwnFrameAndTheShutdownGivesAllBack) {
    ASSERT_TRUE(IsValidPart(record.GetInstalledPartID(DOZOZ_TRUCK)) && IsValidPart(record.GetInstalledPartID(DOZOZ_WHEEL)));
    {
        CaCCharacterManager mgr(&anim);
        EXPECT_EQ(anim.entity, &mgr);
        Start(mgr);
        EXPECT_EQ(anim.played, std::vector<eCaCAnimation>{eCaCAnimation_Idle});
        EXPECT_TRUE(mgr.IsLoaded());
        EXPECT_EQ(Name(mgr.GetCharacter()->GetRecipeLoader()), "cacplayer_1");
        CACSkateboard* board = mgr.GetSkateboard();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->GetParts().at(DOZOZ_DECK), kDeckShow) << "the default is the in-play deck; the board shows its display deck";
        EXPECT_EQ(Name(board->GetBoardOnShow()), "cac_board_0");
        ASSERT_EQ(handler->Count("cac_board_0", eRenderCommand_Recipe), 1u);
        EXPECT_EQ(handler->Of("cac_board_0")[0].mode, eCharacterMode_None);

        // The first transform of the loaded skater only marks it drawn; the next is sent.
        mgr.SetCharacterPosition(Vector3(1.0f, 0.0f, 2.0f), 90.0f);
        EXPECT_TRUE(handler->Of("cacplayer_1").empty());
        mgr.RotateCharacter(0.5f);
        const std::vector<Send> skater = handler->Of("cacplayer_1");
        ASSERT_EQ(skater.size(), 1u);
        EXPECT_EQ(skater[0].mode, eCharacterMode_Morphable);
        EXPECT_EQ(skater[0].command, eRenderCommand_Transform);
        // Turned about Y by the accumulated 0.5 at its position: x goes to (cos, 0, -sin).
        EXPECT_NEAR(skater[0].m.xAxis.x, std::cos(0.5f), 1e-6f);
        EXPECT_NEAR(skater[0].m.xAxis.z, -std::sin(0.5f), 1e-6f);
        EXPECT_FLOAT_EQ(skater[0].m.wAxis.x, 1.0f);
        EXPECT_FLOAT_EQ(skater[0].m.wAxis.z, 2.0f);

        // The board: moved, tipped 90 degrees about X: the model's z goes to -y, then the move.
        handler->sends.clear();
        mgr.SetSkateboardPosition(Vector3(1.0f, 2.0f, 3.0f), 90.0f, 0.0f);
        const std::vector<Send> b = handler->Of("cac_board_0");
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].command, eRenderCommand_Transform);
        EXPECT_NEAR(b[0].m.zAxis.y, -1.0f, 1e-6f);
        EXPECT_NEAR(b[0].m.yAxis.z, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ(b[0].m.wAxis.y, 2.0f);

        const int before = anim.updates;
        mgr.Update(kFrameMs);
        EXPECT_EQ(anim.updates, before + 1) << "ready: the animator advances with the figures";

        // Started again with both figures up: only the status changes.
        mgr.Startup(parts, &record, handler.get(), master, world->characters.get(), loader.get(), db.get());
        EXPECT_EQ(mgr.GetStatus(), CACCHARACTERMANAGER_NONE);
        EXPECT_NE(mgr.GetCharacter(), nullptr);

        Stop(mgr);
        EXPECT_EQ(anim.entity, nullptr) << "the shutdown lets the animator go";
    }
    EXPECT_EQ(anim.disassociations, 1) << "once: the shutdown forgot the animator";
    ASSERT_TRUE(world->Settle());
    EXPECT_EQ(Registered(), baseline) << "every recipe and arena of the figures is released";
}

TEST_F(Figures, SwapsTakeTheLaterPartOfASlotAndAChangeDuringASwapWaitsForTheNext) {
    CaCCharacterManager mgr(nullptr);
    Start(mgr);
    auto* skater = static_cast<CACCharacter*>(mgr.GetCharacter());
    CACCharacter::sSwapPartNum = CACCharacter::kMaxRecipeNumber;

    skater->SwapParts({{OUTER_TORSO, kTorsoRed}});
    skater->SwapParts({{OUTER_TORSO, kTorsoWhite}});
    EXPECT_EQ(skater->GetPartsQueue().size(), 1u);
    mgr.Update(kFrameMs);
    ASSERT_EQ(skater->GetStatus(), eFECharacterStatus_LoadingSwapRecipe);
    EXPECT_EQ(SwapName(skater), "swappart_99999");
    EXPECT_EQ(SwapParts(skater), (tPartMap{{OUTER_TORSO, kTorsoWhite}})) << "one swap recipe with the later part";
    EXPECT_TRUE(skater->GetPartsQueue().empty());

    // A change while the swap runs waits in the queue; the next swap takes it, numbered 1.
    skater->SwapParts({{OUTER_TORSO, kTorsoBase}});
    ASSERT_TRUE(PumpUntil([&] { return skater->GetStatus() == eFECharacterStatus_Swapping; }, [&] { mgr.Update(kFrameMs); }));
    EXPECT_EQ(skater->GetPartsQueue().size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return skater->GetSwapLoader() && SwapName(skater) == "swappart_1"; }, [&] { mgr.Update(kFrameMs); }));
    EXPECT_EQ(SwapParts(skater), (tPartMap{{OUTER_TORSO, kTorsoBase}}));
    ASSERT_TRUE(PumpUntil([&] { return skater->GetStatus() == eFECharacterStatus_Idle; }, [&] { mgr.Update(kFrameMs); }));
    EXPECT_EQ(skater->GetSwapLoader(), nullptr);
    EXPECT_TRUE(skater->GetPartsQueue().empty());
    // Each swap first moved the skater (identity transform) as it began.
    EXPECT_EQ(handler->Count("cacplayer_1", eRenderCommand_Transform), 2u);
    Stop(mgr);
}

TEST_F(Figures, TwoDeckChangesBeforeTheFirstBoardLoadsShowOnlyTheLast) {
    CaCCharacterManager mgr(nullptr);
    mgr.Startup(parts, &record, handler.get(), master, world->characters.get(), loader.get(), db.get());
    CACSkateboard* board = mgr.GetSkateboard();
    // Nothing loads without the asset manager's updates: both changes come first.
    board->SwapParts({{DOZOZ_DECK, kRedPlay}});
    EXPECT_EQ(board->GetParts().at(DOZOZ_DECK), kRedShow) << "a deck is kept as its display deck";
    EXPECT_EQ(board->GetStatus(), eCACSkateboardStatus_Swapping);
    mgr.Update(kFrameMs);
    board->SwapParts({{DOZOZ_DECK, kBlueShow}});
    mgr.Update(kFrameMs);
    EXPECT_EQ(board->GetLoadingCount(), 2u);
    EXPECT_EQ(loader->partsLoaders, (std::vector<std::string>{"cac_board_0", "cac_board_1", "cac_board_2"}));

    ASSERT_TRUE(PumpUntil([&] { return board->GetLoadingCount() == 0 && board->GetUnloadingCount() == 0 && mgr.IsLoaded(); },
                          [&] { mgr.Update(kFrameMs); }));
    EXPECT_EQ(Name(board->GetBoardOnShow()), "cac_board_2");
    EXPECT_EQ(handler->Count("cac_board_2", eRenderCommand_Recipe), 1u);
    size_t recipes = 0;
    for (const Send& s : handler->sends) recipes += s.command == eRenderCommand_Recipe ? 1 : 0;
    EXPECT_EQ(recipes, 1u) << "the earlier boards were never shown";
    Stop(mgr);
    ASSERT_TRUE(world->Settle());
    EXPECT_EQ(Registered(), baseline);
}

TEST_F(Figures, ABoardWithAnEmptySlotNeverLoads) {
    record.mInstalledPartIDs[DOZOZ_TRUCK] = kInvalidPartID;
    CaCCharacterManager mgr(nullptr);
    Start(mgr);
    CACSkateboard* board = mgr.GetSkateboard();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(board->IsValid());
    EXPECT_EQ(board->GetStatus(), eCACSkateboardStatus_Idle);
    EXPECT_EQ(board->GetBoardOnShow(), nullptr);
    EXPECT_TRUE(loader->partsLoaders.empty());
    board->SwapParts({{DOZOZ_DECK, kRedShow}});
    mgr.Update(kFrameMs);
    EXPECT_TRUE(loader->partsLoaders.empty()) << "still a slot empty";
    Stop(mgr);
}

TEST_F(Figures, SkaterNumbersWrapAfter99999) {
    CaCCharacterManager mgr(nullptr);
    mgr.SetLoadingId(CaCCharacterManager::kMaxLoadingId);
    Start(mgr);
    EXPECT_EQ(Name(mgr.GetCharacter()->GetRecipeLoader()), "cacplayer_99999");
    Stop(mgr);
    Start(mgr);
    EXPECT_EQ(Name(mgr.GetCharacter()->GetRecipeLoader()), "cacplayer_1");
    EXPECT_EQ(mgr.GetLoadingId(), 2u);
    Stop(mgr);
}

}  // namespace
