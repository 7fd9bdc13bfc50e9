// The create-a-skater manager on the demo catalogue with the real character asset manager: the
// loading machine from a new record to the shown skater and back, the install lists of hats,
// hair, pants and belts, previews, and what it answers without a record.
#include <gtest/gtest.h>

#include <algorithm>

#include "CACEditorFixture.h"
#include "dizov/FileLoader.h"
#include "vykcac/CACCharacter.h"
#include "vykcac/CACManager.h"
#include "vykcac/CACRecord.h"
#include "vykcac/CACSelector.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace {

using namespace cac::test;

constexpr uint32_t kFrameMs = 33;
constexpr _CACPartID kBeanie{0x5000000000000305, 0x5000000000000203};  // hides hair
constexpr _CACPartID kCap{0x5000000000000306, 0x5000000000000206};     // worn over hat hair
constexpr _CACPartID kHair{0x5000000000000307, 0x5000000000000201};
constexpr _CACPartID kHatHair{0x5000000000000308, 0x5000000000000201};
constexpr _CACPartID kPants{0x5000000000000303, 0x5000000000000203};  // regular cut: takes a belt
constexpr _CACPartID kWheel{0x500000000000030c, 0x5000000000000207};
constexpr _CACPartID kNotInCatalogue{0x5000000000000399, 0x5000000000000299};

class LoadedAnimator : public ICACAnimator {
public:
    void Init() override { ++inits; }
    void Purge() override { ++purges; }
    void AssociateToEntity(Vyk::Entity*) override {}
    void DisassociateFromEntity() override {}
    void Update(uint32_t) override {}
    void PlayAnimation(eCaCAnimation) override {}
    void SetIdleAnimation(eCaCAnimation a, bool) override { idle = a; }
    bool Enabled() override { return true; }
    bool IsAnimLoaded() override { return inits > 0; }
    bool IsAnimLoading() override { return false; }
    int inits = 0, purges = 0;
    eCaCAnimation idle = eCaCAnimation_None;
};

class CountingHandler : public RecordingHandler {
public:
    using RecordingHandler::RecordingHandler;
    void CharacterLoaded() override { ++loaded; }
    void CharacterUnloaded() override { ++unloaded; }
    int loaded = 0, unloaded = 0;
};

class Manager : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        counting = std::make_unique<CountingHandler>(world->pres, *world->characters);
        mgr = std::make_unique<CACManager>();  // after the platform's arenas exist
    }
    void TearDown() override {
        if (mgr && mgr->GetLoadingState() != CACMANAGERSTATE_UNLOADED) Stop();
        mgr.reset();
        counting.reset();
        EditorTest::TearDown();
    }
    void Open() {
        gMaxSizeOverrideForCAC = true;
        mgr->Startup(&record, nullptr, counting.get(), world->characters.get(), *loader, anim, false);
        ASSERT_EQ(mgr->GetLoadingState(), CACMANAGERSTATE_LOADINGPARTSDB);
        ASSERT_TRUE(PumpUntil([&] { return mgr->IsLoaded(); }, [&] { mgr->Update(kFrameMs); }));
        // The skater idle: swaps start at once.
        ASSERT_TRUE(PumpUntil([&] { return mgr->IsActiveCharacterReadyForSave(); }, [&] { mgr->Update(kFrameMs); }));
    }
    void Stop() {
        mgr->Shutdown();
        ASSERT_TRUE(PumpUntil([&] { return mgr->GetLoadingState() == CACMANAGERSTATE_UNLOADED; }, [&] { mgr->Update(kFrameMs); }));
    }
    const tPartMap& Queued() const { return static_cast<CACCharacter*>(mgr->GetEntity(0)->GetCharacter())->GetPartsQueue(); }
    std::vector<_CACPartID> OwnedHair() const {
        const std::vector<_CACPartID>* owned = record.OwnedList(HAIR);
        return owned ? *owned : std::vector<_CACPartID>{};
    }

    CACRecord record;
    LoadedAnimator anim;
    std::unique_ptr<CACManager> mgr;
    std::unique_ptr<CountingHandler> counting;
};

TEST_F(Manager, ANewRecordGetsEverySlotsDefaultIsShownAndTheShutdownGivesEverythingBack) {
    record.mSkinColour = 1, record.mHairColour = 3;
    Open();
    EXPECT_EQ(anim.inits, 1);
    EXPECT_EQ(counting->loaded, 1);
    EXPECT_FALSE(gMaxSizeOverrideForCAC.load()) << "the large reads end with the load";
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) {
        const _CACPartID def = db->GetDefaultPartID(PARTSLOT(s), true);
        if (s == ARM || s == LEG) EXPECT_TRUE(IsValidPart(record.GetInstalledPartID(PARTSLOT(s)))) << "skin of the top and pants, slot " << s;
        else EXPECT_EQ(record.GetInstalledPartID(PARTSLOT(s)), def) << "slot " << s;
    }
    EXPECT_EQ(record.mSkinColour, 0);
    EXPECT_EQ(record.mHairColour, 0);
    EXPECT_EQ(mgr->GetCurrentHead(), eCACHead(0));
    eCACHeadHair style;
    int colour;
    mgr->GetCurrentHairAttributes(style, colour);
    EXPECT_EQ(style, eCACHeadHair(1));
    EXPECT_EQ(handler->sends.size(), 0u) << "the counting handler is the manager's";

    assman::cAssetID id;
    mgr->GetCharacterAssetID(id, PLAYER1);
    const Character::CharacterEntity* shown = world->characters->GetRecipe(id);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->mRecipeName.c_str(), "cacplayer_1");

    // The committed recipe is the shown one, packed.
    ASSERT_EQ(record.mRecordData.recipeDatasize, 0u);
    mgr->CommitChanges();
    EXPECT_GT(record.mRecordData.recipeDatasize, 0u);

    Stop();
    EXPECT_EQ(counting->unloaded, 1);
    EXPECT_EQ(mgr->GetEntity(0), nullptr);
    EXPECT_EQ(anim.purges, 1);
    EXPECT_EQ(mgr->GetRecord(), nullptr);
    mgr->GetCharacterAssetID(id, PLAYER1);
    EXPECT_EQ(id, assman::kNullAssetID) << "no display: the null id";
    EXPECT_FALSE(mgr->IsActiveCharacterReadyForSave());
}

TEST_F(Manager, AHatHidingHairKeepsItOwnedAndRemovingTheHatShowsItAgain) {
    Open();
    ASSERT_EQ(record.GetInstalledPartID(HAIR), kHair);
    _CACPartID beanie = kBeanie;
    mgr->InstallPart(beanie);
    EXPECT_EQ(record.GetInstalledPartID(HAT), kBeanie);
    EXPECT_EQ(record.GetInstalledPartID(HAIR), kInvalidPartID) << "the beanie hides the hair";
    EXPECT_EQ(OwnedHair(), std::vector<_CACPartID>{kHair});
    EXPECT_EQ(record.mRecordData.hatType, Character::eHatType(2));
    EXPECT_EQ(Queued().at(HAT), kBeanie);
    EXPECT_EQ(Queued().at(HAIR), kInvalidPartID);
    eCACHeadHair style;
    int colour;
    mgr->GetCurrentHairAttributes(style, colour);
    EXPECT_EQ(style, eCACHeadHair(1)) << "the hidden hair is still the skater's";

    mgr->RemoveItemFromCharacter(HAT);
    EXPECT_EQ(record.GetInstalledPartID(HAT), kInvalidPartID);
    EXPECT_TRUE(record.IsOwnedPartID(HAT, kBeanie)) << "a removed item stays owned";
    EXPECT_EQ(record.GetInstalledPartID(HAIR), kHair);

    // A cap is worn over the hat form of the hair.
    _CACPartID cap = kCap;
    mgr->InstallPart(cap);
    EXPECT_EQ(record.GetInstalledPartID(HAIR), kHatHair);
    mgr->RemoveItemFromCharacter(HAT);
    EXPECT_EQ(record.GetInstalledPartID(HAIR), kHair);
}

TEST_F(Manager, BaldClearsTheHairAndItsOwnedList) {
    Open();
    _CACPartID beanie = kBeanie;
    mgr->InstallPart(beanie);
    ASSERT_FALSE(OwnedHair().empty());
    mgr->ChangeCharacterHair(eCACHeadHair_Bald, 0, true);
    EXPECT_EQ(record.GetInstalledPartID(HAIR), kInvalidPartID);
    EXPECT_TRUE(OwnedHair().empty());
    eCACHeadHair style;
    int colour;
    mgr->GetCurrentHairAttributes(style, colour);
    EXPECT_EQ(style, eCACHeadHair_Bald);
    EXPECT_EQ(colour, -1);
}

TEST_F(Manager, PantsWithoutBeltSupportDropTheBeltAndAnEmptyPreviewStillReachesTheFigures) {
    Open();
    struct Case {
        const char* what;
        _CACPartID pants;
        bool beltKept;
    };
    const _CACPartID belt{0x50000000000003aa, 0x50000000000002aa};
    for (const Case& c : {Case{"regular-cut pants", kPants, true}, Case{"pants the catalogue lacks", kNotInCatalogue, false}}) {
        tPartMap list{{BELT, belt}, {BOTTOM, c.pants}};
        mgr->EnsureCompatableParts(list);
        EXPECT_EQ(list.at(BELT), c.beltKept ? belt : kInvalidPartID) << c.what;
    }
    // Without a listed BOTTOM, the installed pants decide.
    tPartMap beltOnly{{BELT, belt}};
    mgr->EnsureCompatableParts(beltOnly);
    EXPECT_EQ(beltOnly.at(BELT), belt);

    // The preview of nothing: the installed wheel rides along, and the record is untouched.
    const CACRecord before = record;
    mgr->PreviewItem(kInvalidPartID, GLASSES);
    EXPECT_EQ(Queued().at(DOZOZ_WHEEL), kWheel);
    EXPECT_EQ(Queued().at(GLASSES), kInvalidPartID);
    EXPECT_EQ(mgr->GetEntity(0)->GetSkateboard()->GetParts().at(DOZOZ_WHEEL), kWheel);
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) EXPECT_EQ(record.GetInstalledPartID(PARTSLOT(s)), before.GetInstalledPartID(PARTSLOT(s)));

    // A part the catalogue lacks is refused.
    EXPECT_FALSE(mgr->InstallPart(kNotInCatalogue, false, PLAYER1, nullptr));
}

TEST_F(Manager, SavedIdsTheCatalogueLacksShowAsEmptySlots) {
    for (int32_t s = 0; s < MAX_PARTSLOT; ++s) record.SetInstalledPartID(PARTSLOT(s), db->GetDefaultPartID(PARTSLOT(s), true));
    record.mInstalledPartIDs[OUTER_TORSO] = kNotInCatalogue;
    record.mInstalledPartIDs[ROSTRAL] = db->GetDefaultPartID(ROSTRAL, true);
    record.mRecordData.recipeDatasize = 4;  // an old skater: the defaults are not filled in
    record.mShape = eCACShape_2;
    Open();
    EXPECT_EQ(record.mShape, eCACShape_2) << "the unknown top gives no shape";
    EXPECT_EQ(record.GetInstalledPartID(OUTER_TORSO), kNotInCatalogue) << "the record keeps what it had";
    EXPECT_EQ(Queued().count(OUTER_TORSO), 0u);
}

TEST(ManagerWithoutRecord, AnswersItsDefaults) {
    recipes::test::StartOnce();
    CACManager mgr;
    EXPECT_EQ(mgr.GetLoadingState(), CACMANAGERSTATE_UNLOADED);
    EXPECT_EQ(mgr.GetCharacterShape(), eCACShape_1);
    EXPECT_EQ(mgr.GetSkinColourIndex(), -1);
    EXPECT_EQ(mgr.GetTruckTightness(), 0.0f);
    EXPECT_EQ(mgr.GetWheelStiffness(), 0.0f);
    EXPECT_EQ(mgr.GetCharacterGender(), eCACCharacterGender(0));
    EXPECT_EQ(mgr.GetCharacterStance(), eCACCharacterStance(0));
    EXPECT_EQ(mgr.GetCurrentHead(), eCACHead(0));
    _CACPartID part{1, 2};
    mgr.GetCurrentPartId(HAT, part);
    EXPECT_EQ(part, kInvalidPartID);
    EXPECT_FALSE(mgr.AcceptCurrentRingSelection());
    EXPECT_FALSE(mgr.IsPlayerWearingPantsThatSupportBelt());
    EXPECT_FALSE(mgr.IsActiveCharacterReadyForSave());
    EXPECT_EQ(mgr.GetAvailableItemsCount(HAT, eCACDozozShopTypes_All), 0u);
    eCACBeard beard = eCACBeard_Beard1;
    int colour = 7;
    mgr.GetCurrentBeardAttributes(beard, colour);
    EXPECT_EQ(beard, eCACBeard_Beard1) << "left as they were";
    EXPECT_EQ(colour, 7);
    assman::cAssetID id(uint64_t(5));
    mgr.GetCharacterAssetID(id, PLAYER1);
    EXPECT_EQ(id, assman::kNullAssetID);
    mgr.CommitChanges();  // nothing to pack
    mgr.SetTruckTightness(3.0f);
    EXPECT_EQ(mgr.GetTruckTightness(), 0.0f);

    const std::pair<int32_t, PARTSLOT> categories[] = {{0, HAT},         {1, OUTER_TORSO}, {2, BOTTOM}, {3, FEET}, {4, DOZOZ_TRUCK},
                                                       {5, DOZOZ_WHEEL}, {6, DOZOZ_DECK},  {7, BELT},   {8, GLASSES}, {9, WRISTBAND},
                                                       {10, MAX_PARTSLOT}, {-1, MAX_PARTSLOT}};
    for (const auto& [category, slot] : categories) EXPECT_EQ(mgr.GetSlotAssociatedToCategory(category), slot) << category;
}

TEST_F(Manager, ItemCountsFollowTheShopAndTheSlot) {
    Open();
    EXPECT_EQ(mgr->GetAvailableItemsCount(MAX_PARTSLOT, eCACDozozShopTypes_All), 0u);
    _CACPartID beanie = kBeanie, cap = kCap;
    mgr->InstallPart(beanie);
    mgr->InstallPart(cap);
    EXPECT_EQ(mgr->GetAvailableItemsCount(HAT, eCACDozozShopTypes_Backpack), 2u) << "worn and owned";
    EXPECT_GE(mgr->GetAvailableItemsCount(HAT, eCACDozozShopTypes_All), 1u);
}

}  // namespace
