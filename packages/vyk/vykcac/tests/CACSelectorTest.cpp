// The editor's rings with the real character asset manager: items loaded around the selection,
// drawn at the tunables' positions, moved, hidden and unloaded; brand rings; the ring manager's
// command queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "CACEditorFixture.h"
#include "dizov/XAllocator.h"
#include "tools/cac/CACBuilder.h"
#include "vykcac/CACRecord.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace {

using namespace cac::test;

// Five hats of brand 0 (the demo master's beanie and four materials it lacks: their recipes load
// empty) and two of brand 7, in a catalogue of their own.
std::unique_ptr<CACPartDB> FiveHats() {
    std::vector<CACPart> parts;
    for (uint64_t i = 0; i < 7; ++i) {
        CACPart p{};
        p.mSlot = HAT;
        p.mModelID = 0x5000000000000305;
        p.mMaterialVariantID = 0x5000000000000203 + (i == 0 ? 0 : 0x100 + i);
        p.mManufacturerID = i < 5 ? 0 : kBrand;
        parts.push_back(p);
    }
    const corvalo::tools::cac::Bytes bytes = corvalo::tools::cac::WriteParts(parts);
    void* buffer = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC)->Alloc(bytes.size(), "test", 0, 16);
    std::memcpy(buffer, bytes.data(), bytes.size());
    auto db = std::make_unique<CACPartDB>();
    EXPECT_TRUE(db->AdoptParts(buffer, uint32_t(bytes.size())));
    db->SetStatus(eDBStatus_Loaded);
    return db;
}

class Rings : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (HasFatalFailure()) return;
        hats = FiveHats();
        baseline = Registered();
    }
    bool Settled(CACSelector& ring, eSelectorAssetStatus a, eSelectorAssetStatus b) {
        for (const CACSelectorItem& item : ring.GetItems())
            if (item.mStatus != a && item.mStatus != b) return false;
        return true;
    }
    // Loads until every item has loaded (and the visible ones are drawn).
    void LoadAll(CACSelector& ring) {
        ASSERT_TRUE(PumpUntil([&] {
            for (const CACSelectorItem& item : ring.GetItems())
                if (item.mStatus == eSelectorAssetStatus_Loading || item.mStatus == eSelectorAssetStatus_None) return false;
            ring.Update(0.0f);
            return Settled(ring, eSelectorAssetStatus_Visible, eSelectorAssetStatus_Loaded);
        }, [&] { ring.Update(0.0f); }));
    }
    void UnloadAll(CACSelector& ring) {
        ring.Unload();
        ASSERT_TRUE(PumpUntil([&] { return ring.GetStatus() == eCACSelectorStatus_Ready; }, [&] { ring.Update(0.0f); }));
        EXPECT_TRUE(ring.GetItems().empty());
    }
    std::vector<eSelectorAssetStatus> Statuses(const CACSelector& ring) const {
        std::vector<eSelectorAssetStatus> out;
        for (const CACSelectorItem& item : ring.GetItems()) out.push_back(item.mStatus);
        return out;
    }
    std::unique_ptr<CACPartDB> hats;
    Tunables tunables;
    size_t baseline = 0;
};

TEST_F(Rings, FiveItemsThreeShownAroundTheSelectionMoveAsTheSelectionMoves) {
    tunables.x = 90.0f, tunables.scale = 2.0f;
    CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
    EXPECT_STREQ(ring.GetLoadingName(), "cac_ring_Hat");
    ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
    ASSERT_EQ(ring.GetItems().size(), 5u);
    EXPECT_EQ(ring.GetSelectedIndex(), 0) << "the first item without a lock group";
    EXPECT_EQ(ring.GetStatus(), eCACSelectorStatus_Showing);
    // The selection first, then alternately before and after it.
    EXPECT_EQ(loader->partsLoaders, (std::vector<std::string>{"cac_ring_Hat1", "cac_ring_Hat2", "cac_ring_Hat3", "cac_ring_Hat4", "cac_ring_Hat5"}));
    EXPECT_EQ(ring.GetItems()[4].mLoaderPlaceholder ? std::string(static_cast<Character::CACPartsRecipeLoader*>(ring.GetItems()[4].mLoaderPlaceholder)->mRecipeName) : "",
              "cac_ring_Hat2");
    LoadAll(ring);

    // Items 4, 0 and 1 at positions 0, 1 and 2, each drawn once as a new recipe.
    const int32_t expected[5] = {1, 2, -1, -1, 0};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ring.GetItems()[i].mScreenIndex, expected[i]) << "item " << i;
    ASSERT_EQ(handler->sends.size(), 3u);
    for (const Send& s : handler->sends) {
        EXPECT_EQ(s.command, eRenderCommand_Recipe);
        EXPECT_EQ(s.mode, eCharacterMode_None);
        // Scaled by 2, tipped 90 degrees about X (z to -y), then moved to its position.
        EXPECT_NEAR(s.m.zAxis.y, -2.0f, 1e-5f);
        EXPECT_NEAR(s.m.yAxis.z, 2.0f, 1e-5f);
    }
    // Each at its position (the items load in any order, so they are found by id).
    const float x[5] = {0.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    for (size_t i : {size_t(0), size_t(1), size_t(4)}) {
        const auto at = std::find_if(handler->sends.begin(), handler->sends.end(),
                                     [&](const Send& s) { return s.id == uint64_t(ring.GetItems()[i].mAssetID); });
        ASSERT_NE(at, handler->sends.end()) << "item " << i;
        EXPECT_FLOAT_EQ(at->m.wAxis.x, x[i]) << "item " << i;
    }

    // Next on item 0 selects item 4: the window becomes 3, 4, 0.
    handler->sends.clear();
    _CACPartID out;
    ring.Next(out);
    EXPECT_EQ(out, ring.GetItems()[4].mPartID);
    EXPECT_EQ(ring.GetCurrentSelection(), out);
    EXPECT_EQ(ring.GetStatus(), eCACSelectorStatus_Moving);
    ring.Update(0.0f);
    EXPECT_EQ(ring.GetStatus(), eCACSelectorStatus_Showing);
    ring.Update(0.0f);
    EXPECT_EQ(ring.GetItems()[3].mScreenIndex, 0);
    EXPECT_EQ(ring.GetItems()[4].mScreenIndex, 1);
    EXPECT_EQ(ring.GetItems()[0].mScreenIndex, 2);
    EXPECT_EQ(ring.GetItems()[1].mStatus, eSelectorAssetStatus_Hidden);
    size_t recipes = 0, hidden = 0;
    for (const Send& s : handler->sends) {
        recipes += s.command == eRenderCommand_Recipe ? 1 : 0;
        hidden += s.m.wAxis.y == -200.0f && s.m.wAxis.z == 0.5f ? 1 : 0;
    }
    EXPECT_EQ(recipes, 1u) << "item 3 is drawn for the first time";
    EXPECT_EQ(hidden, 1u) << "item 1 left the window";
    // Previous on item 4 selects item 0 again.
    ring.Previous(out);
    EXPECT_EQ(out, ring.GetItems()[0].mPartID);

    UnloadAll(ring);
    EXPECT_EQ(handler->links, 1u);
    EXPECT_EQ(handler->releases, 1u);
    ASSERT_TRUE(world->Settle());
    EXPECT_EQ(Registered(), baseline);
}

TEST_F(Rings, AWindowSmallerThanTheRingLoadsAroundTheSelectionAndUnloadsWhatItLeaves) {
    tunables.show = 1, tunables.load = 3;
    CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
    ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
    ASSERT_TRUE(PumpUntil([&] {
        ring.Update(0.0f);
        const std::vector<eSelectorAssetStatus> s = Statuses(ring);
        return s[0] == eSelectorAssetStatus_Visible && s[1] == eSelectorAssetStatus_Loaded && s[4] == eSelectorAssetStatus_Loaded;
    }, [&] { ring.Update(0.0f); }));
    EXPECT_EQ(Statuses(ring), (std::vector<eSelectorAssetStatus>{eSelectorAssetStatus_Visible, eSelectorAssetStatus_Loaded,
                                                                  eSelectorAssetStatus_None, eSelectorAssetStatus_None,
                                                                  eSelectorAssetStatus_Loaded}));
    _CACPartID out;
    ring.Next(out);  // selection 4: the window 3, 4, 0
    ring.Update(0.0f);
    EXPECT_EQ(ring.GetItems()[3].mStatus, eSelectorAssetStatus_Loading);
    EXPECT_EQ(ring.GetItems()[1].mStatus, eSelectorAssetStatus_Unloading);
    ASSERT_TRUE(PumpUntil([&] { return ring.GetItems()[1].mStatus == eSelectorAssetStatus_None && ring.GetItems()[3].mStatus == eSelectorAssetStatus_Loaded; },
                          [&] { ring.Update(0.0f); }));
    UnloadAll(ring);
}

TEST_F(Rings, TheMillionthItemIsNumberedZero) {
    tunables.load = 2;
    CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
    ring.SetLoadingNumber(CACSelector::kMaxLoadingNumber - 1);
    ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
    EXPECT_EQ(loader->partsLoaders, (std::vector<std::string>{"cac_ring_Hat999999", "cac_ring_Hat0"}));
    UnloadAll(ring);
}

TEST_F(Rings, AnItemStillLoadingWhenTheRingUnloadsIsUnloadedOnceItHasLoaded) {
    CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
    ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
    ring.Unload();
    ring.Update(0.0f);
    EXPECT_EQ(Statuses(ring), std::vector<eSelectorAssetStatus>(5, eSelectorAssetStatus_Loading));
    ASSERT_TRUE(PumpUntil([&] { return ring.GetStatus() == eCACSelectorStatus_Ready; }, [&] { ring.Update(0.0f); }));
    EXPECT_TRUE(handler->sends.empty()) << "nothing is drawn by a ring that unloads";
    EXPECT_EQ(handler->releases, 1u);
    ASSERT_TRUE(world->Settle());
    EXPECT_EQ(Registered(), baseline);
}

// The tunables are the caller's: counts below zero, fewer positions than shown, an empty slot.
TEST_F(Rings, TunablesAndEmptySlotsAreTakenAsTheyCome) {
    {
        tunables.show = -2, tunables.load = -1;
        CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
        ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
        EXPECT_EQ(ring.GetNumToShow(), 0);
        EXPECT_EQ(ring.GetNumToLoad(), 0);
        ring.Update(0.0f);
        EXPECT_TRUE(loader->partsLoaders.empty());
        UnloadAll(ring);
    }
    {
        tunables.show = 3, tunables.load = 3;
        tunables.positions.resize(1);
        CACSelector ring(HAT, &tunables, master, loader.get(), hats.get(), false);
        ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
        ASSERT_TRUE(PumpUntil([&] { return Settled(ring, eSelectorAssetStatus_Visible, eSelectorAssetStatus_Loaded) ||
                                           (std::count_if(ring.GetItems().begin(), ring.GetItems().end(),
                                                          [](const CACSelectorItem& i) { return i.mStatus == eSelectorAssetStatus_None; }) == 2 &&
                                            handler->sends.size() == 1); },
                              [&] { ring.Update(0.0f); }));
        ASSERT_EQ(handler->sends.size(), 1u) << "only the position held is drawn";
        EXPECT_EQ(handler->sends[0].id, uint64_t(ring.GetItems()[4].mAssetID));
        UnloadAll(ring);
    }
    {
        CACSelector ring(WRISTBAND, &tunables, master, loader.get(), hats.get(), false);
        ring.Load(kInvalidPartID, 0, eCACDozozShopTypes_InitialCAC, nullptr, handler.get());
        EXPECT_EQ(ring.GetStatus(), eCACSelectorStatus_Showing);
        EXPECT_TRUE(ring.GetItems().empty());
        EXPECT_EQ(ring.GetCurrentSelection(), kInvalidPartID);
        _CACPartID out = kDeckShow;
        ring.Next(out);
        EXPECT_EQ(out, kInvalidPartID);
        EXPECT_EQ(ring.GetStatus(), eCACSelectorStatus_Showing);
        ring.Update(0.0f);
    }
}

// Brand rings list by the manufacturer: the demo disc's deck ring of brand 7 shows its two display
// decks; brand 0 shows the unbranded one; a backpack ring the record's own parts of the brand.
TEST_F(Rings, ABrandRingShowsThatBrandsParts) {
    const struct {
        const char* name;
        PARTSLOT slot;
        uint32_t brand;
        eCACDozozShopTypes shop;
        std::vector<_CACPartID> items;
        const char* loadingName;
    } cases[] = {{"brand 7 decks", DOZOZ_DECK, kBrand, eCACDozozShopTypes_InitialCAC, {kBlueShow, kRedShow}, "cac_ring_DozozBoard_7_"},
                 {"unbranded decks", DOZOZ_DECK, 0, eCACDozozShopTypes_InitialCAC, {kDeckShow}, "cac_ring_DozozBoard"},
                 {"no pants of brand 7", BOTTOM, kBrand, eCACDozozShopTypes_InitialCAC, {}, "cac_ring_Pants_7_"},
                 {"the backpack's brand 7", DOZOZ_DECK, kBrand, eCACDozozShopTypes_Backpack, {kRedShow}, "cac_ring_DozozBoard_7_"}};
    CACRecord record;
    record.SetInstalledPartID(DOZOZ_DECK, kDeckShow);
    record.SetOwnedPartID(DOZOZ_DECK, kRedShow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CACSelector ring(c.slot, &tunables, master, loader.get(), db.get(), false);
        ring.Load(kInvalidPartID, c.brand, c.shop, &record, handler.get());
        EXPECT_STREQ(ring.GetLoadingName(), c.loadingName);
        std::vector<_CACPartID> ids;
        for (const CACSelectorItem& item : ring.GetItems()) ids.push_back(item.mPartID);
        EXPECT_EQ(ids, c.items);
        UnloadAll(ring);
    }
}

TEST_F(Rings, TheManagerChangesRingsThroughHideUnloadLoadAndShow) {
    CACSelectorManager rings;
    EXPECT_EQ(rings.GetShop(), eCACDozozShopTypes_InitialCAC);
    EXPECT_EQ(rings.GetCurrentRingSlot(), MAX_PARTSLOT);
    rings.Startup(nullptr, db.get(), master, handler.get(), loader.get());
    using C = CACSelectorManager;
    rings.Show(DOZOZ_DECK, &tunables, kBrand, false, eCACDozozShopTypes_InitialCAC);
    EXPECT_EQ(rings.GetCommands(), (std::deque<C::eCACSelRingCmd>{C::eCACSelRingCmd_Load, C::eCACSelRingCmd_Show}));
    rings.Update(0.0f);
    ASSERT_NE(rings.GetCurrentRing(), nullptr);
    EXPECT_EQ(rings.GetCurrentRingSlot(), DOZOZ_DECK);
    EXPECT_EQ(rings.GetCommands().size(), 2u) << "the Load stays until a ring exists at the next update";
    rings.Update(0.0f);
    rings.Update(0.0f);
    EXPECT_TRUE(rings.GetCommands().empty());
    EXPECT_TRUE(rings.IsActive());
    ASSERT_TRUE(PumpUntil([&] { return rings.GetCurrentRing()->GetItems().size() == 2 && rings.IsReady(DOZOZ_DECK, kBrand) &&
                                       handler->sends.size() == 2; },
                          [&] { rings.Update(0.0f); }));
    EXPECT_FALSE(rings.IsReady(DOZOZ_DECK, 0)) << "another manufacturer";

    // The same ring again: only Show.
    rings.Show(DOZOZ_DECK, &tunables, kBrand, false, eCACDozozShopTypes_InitialCAC);
    EXPECT_EQ(rings.GetCommands(), (std::deque<C::eCACSelRingCmd>{C::eCACSelRingCmd_Show}));
    rings.Update(0.0f);
    // Another slot: the old ring hides and unloads before the new one loads.
    rings.Show(HAT, &tunables, 0, false, eCACDozozShopTypes_InitialCAC);
    EXPECT_EQ(rings.GetCommands(), (std::deque<C::eCACSelRingCmd>{C::eCACSelRingCmd_Hide, C::eCACSelRingCmd_Unload, C::eCACSelRingCmd_Load,
                                                                   C::eCACSelRingCmd_Show}));
    ASSERT_TRUE(PumpUntil([&] { return rings.GetCommands().empty(); }, [&] { rings.Update(0.0f); }));
    EXPECT_EQ(rings.GetCurrentRingSlot(), HAT);
    _CACPartID out = kInvalidPartID;
    rings.Next(out);  // at once, not queued
    EXPECT_TRUE(IsValidPart(out));
    EXPECT_EQ(out, rings.GetCurrentSelection());

    // The editor's close.
    rings.QueueUnload();
    ASSERT_TRUE(PumpUntil([&] { return rings.IsShutdown(); }, [&] { rings.Update(0.0f); }));
    EXPECT_EQ(rings.GetCurrentRing(), nullptr);
    ASSERT_TRUE(world->Settle());
    EXPECT_EQ(Registered(), baseline);
}

}  // namespace
