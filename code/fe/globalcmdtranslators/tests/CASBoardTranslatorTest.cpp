// "CAS" and "BalanceBoard" on a started UI runtime with the back end's modules. "CAS" runs over a
// create-a-skater manager of the test's own whose catalogue our catalogue writer makes (hats and
// decks of a few brands, some unlocked), with a record and no display; "BalanceBoard" over an
// input manager whose slot 3 reads the weights the test hands it. One suite runs "CAS" over the
// demo disc's own catalogue, for the sponsors the disc's career grants.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TranslatorRuntime.h"
#include "code/fe/OvoRenderingIntegration.h"
#include "code/fe/globalcmdtranslators/BalanceBoardCmdTranslator.h"
#include "code/fe/globalcmdtranslators/CASCmdTranslator.h"
#include "code/input/InputManager.h"
#include "code/wii/be/BackEndManager.h"
#include "code/wii/be/GameBackEnd.h"
#include "code/wii/be/ProfileBackEnd.h"
#include "code/wii/be/UnlockablesBackEnd.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/SingletonHolder.h"
#include "dizov/XAllocator.h"
#include "input/InputVYK.h"
#include "tools/cac/CACBuilder.h"
#include "vykcac/CACBrands.h"
#include "vykcac/CACManager.h"
#include "vykcac/CACRecord.h"

namespace {

using namespace translatortest;
using Vyk::BE::UnlockablesBackEndCore;
using Vyk::CAC::_CACPartID;
using Vyk::CAC::CACPart;
using Vyk::CAC::gBrandHalIds;
using Vyk::FE::BalanceBoardCmdTranslator;
using Vyk::FE::CASCmdTranslator;
using Vyk::FE::VykOvoRenderingIntegration;

uint32_t H(const char* text) { return uint32_t(Vyk::CAC::CACPartDB::GetStringHash(text)); }

// A file of the demo disc's sources (`path` under tools/disc), empty when it cannot be read.
std::string ReadSource(const std::string& path) {
    std::ifstream in(std::string(CORVALO_DISC_SOURCES) + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CACPart Part(Vyk::CAC::PARTSLOT slot, uint64_t model, const char* variant, int32_t brandRow, bool sponsored = false) {
    CACPart p{};
    p.mSlot = uint8_t(slot);
    p.mModelID = model;
    p.mMaterialVariantID = 0x200;
    p.mMaterialVariantName = H(variant);
    p.mManufacturerID = brandRow >= 0 ? gBrandHalIds[brandRow] : 0u;
    p.mIsSponsoredItem = sponsored ? 1 : 0;
    return p;
}

// The catalogue lists each slot by descending id: the hats of brand 0 come as hat_1 to hat_4.
// A model id with its high bit set shows the words' signs.
constexpr uint64_t kHighHat = 0x8000000100000005ull;
std::vector<CACPart> Catalogue() {
    using namespace Vyk::CAC;
    return {Part(HAT, 0x904, "hat_1", 0, true),  Part(HAT, 0x903, "hat_2", 0), Part(HAT, 0x902, "hat_3", 0, true),
            Part(HAT, 0x901, "hat_4", 0),        Part(HAT, kHighHat, "hat_high", 5), Part(DOZOZ_DECK, 0x801, "deck_a", 1),
            Part(DOZOZ_DECK, 0x800, "deck_b", 1), Part(BELT, 0xa02, "belt_a", 2),    Part(BELT, 0xa01, "belt_b", 2),
            Part(BELT, 0xa00, "belt_c", 3),       Part(GLASSES, 0xb00, "glasses_a", 3), Part(WRISTBAND, 0xc00, "band_a", 4)};
}

void* Copy(const std::vector<uint8_t>& bytes) {
    void* buffer = dizov::XAllocator::Instance()->GetCoreAllocator(dizov::kMemCategory_CAC)->Alloc(bytes.size(), "test", 0, 16);
    std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer;
}

// The real manager, with what it installs recorded and, when asked, a missing record appended to
// every part list.
class RecordingCAC : public Vyk::CAC::CACManager {
public:
    void InstallPart(_CACPartID& part) override {
        installed.push_back(part);
        Vyk::CAC::CACManager::InstallPart(part);
    }
    void GetPartsByCategoryAndBrand(Vyk::CAC::PARTSLOT slot, uint32_t category, uint32_t brand, std::vector<const CACPart*>& parts,
                                    bool sponsoredOnly) override {
        Vyk::CAC::CACManager::GetPartsByCategoryAndBrand(slot, category, brand, parts, sponsoredOnly);
        if (withMissing) parts.push_back(nullptr);
    }
    std::vector<_CACPartID> installed;
    bool withMissing = false;
};

class Translators : public BackEndSuite {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartRuntime());
        unlocks = Vyk::BE::BackEndManager::Get<Vyk::BE::UnlockablesBackEnd>();
        profile = Vyk::BE::BackEndManager::Get<Vyk::BE::ProfileBackEnd>();
        ASSERT_NE(unlocks, nullptr);
        ASSERT_NE(profile, nullptr);
        unlocks->ClearUnlockables();
        unlocks->mNewFEItemsList.clear();
        for (int32_t t = 0; t < Vyk::BE::kNumSponsorTypes; ++t) profile->mProgressionData.mSponsor[t] = -1;
        mgr = new (dizov::kMemCategory_CAC, "test CACManager", 0) RecordingCAC;
        const auto parts = corvalo::tools::cac::WriteParts(TestCatalogue());
        std::map<uint32_t, std::string> texts;
        for (const char* t : Names()) texts[H(t)] = t;
        const auto strings = corvalo::tools::cac::WriteStrings(texts);
        ASSERT_TRUE(mgr->GetPartDB()->AdoptParts(Copy(parts), uint32_t(parts.size())));
        ASSERT_TRUE(mgr->GetPartDB()->AdoptStrings(Copy(strings), uint32_t(strings.size())));
        mgr->GetPartDB()->SetStatus(Vyk::CAC::eDBStatus_Loaded);
        mgr->SetRecord(&record);
        CASCmdTranslator::sManagerForTest = mgr;
    }
    void TearDown() override {
        CASCmdTranslator::sManagerForTest = nullptr;
        if (mgr) mgr->SetRecord(nullptr);
        dizov::Delete(mgr);
        unlocks->ClearUnlockables();
        unlocks->mNewFEItemsList.clear();
        for (char* t : texts) dizov::Delete(t);
        EndUpdate();
        StopRuntime();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    }
    virtual std::vector<CACPart> TestCatalogue() const { return Catalogue(); }
    virtual std::vector<const char*> Names() const {
        return {"hat_1", "hat_2", "hat_3", "hat_4", "hat_high", "deck_a", "deck_b", "belt_a", "belt_b", "belt_c", "glasses_a", "band_a"};
    }
    void Unlock(Vyk::BE::eUNLOCK_CATEGORY category, const char* name) {
        unlocks->Unlock(category, UnlockablesBackEndCore::GetStringHash(name));
    }
    // An item newly unlocked for the front end; its name lives in console memory, as the vault's.
    void MarkNew(const char* name) {
        char* text = new (dizov::kMemCategory_System, "NewItemName", 0) char[std::strlen(name) + 1];
        std::strcpy(text, name);
        texts.push_back(text);
        Vyk::BE::tGenericUnlockItem item{};
        item.szItemName = text;
        unlocks->mNewFEItemsList.push_back(item);
    }
    static std::string M(OvoValue* list, const std::string& name) { return Text(Member(list, name.c_str())); }
    // Entry i of an item list as "icon locked new", the two id words of the model.
    static std::string Entry(OvoValue* list, int i) {
        const std::string n = std::to_string(i);
        return M(list, "iconId_" + n) + " " + M(list, "isLocked_" + n) + " " + M(list, "isNew_" + n);
    }
    static std::vector<std::string> Entries(OvoValue* list) {
        std::vector<std::string> out;
        const int32_t n = Member(list, "numItems") ? Member(list, "numItems")->toInteger() : -1;
        for (int i = 0; i < n; ++i) out.push_back(Entry(list, i));
        return out;
    }

    Vyk::BE::UnlockablesBackEnd* unlocks = nullptr;
    Vyk::BE::ProfileBackEnd* profile = nullptr;
    RecordingCAC* mgr = nullptr;
    Vyk::CAC::CACRecord record;
    std::vector<char*> texts;
};

using Lines = std::vector<std::string>;

TEST_F(Translators, TheTwoGlobalsHaveTheirMethodsInOrder) {
    const MethodTable cases[] = {
        {"CAS", CASCmdTranslator::kMethodNames, CASCmdTranslator::kNumMethods, "GetGender", "IsRequestsEmpty"},
        {"BalanceBoard", BalanceBoardCmdTranslator::kMethodNames, BalanceBoardCmdTranslator::kNumMethods, "IsLowBatteries",
         "GetUsingBalanceBoard"},
    };
    EXPECT_EQ(CASCmdTranslator::kNumMethods, 45u);
    EXPECT_EQ(BalanceBoardCmdTranslator::kNumMethods, 6u);
    EXPECT_STREQ(CASCmdTranslator::kMethodNames[9], "SetItem");
    EXPECT_STREQ(CASCmdTranslator::kMethodNames[34], "GetSponsorShipStatus");
    EXPECT_STREQ(BalanceBoardCmdTranslator::kMethodNames[4], "GetSensorValues");
    for (const MethodTable& c : cases) ASSERT_NO_FATAL_FAILURE(ExpectMethods(c));
}

TEST_F(Translators, TheHatListStartsWithNoHatThenUnlockedThenLockedReversed) {
    // Raw order hat_1 (locked), hat_2 (unlocked), hat_3 (locked), hat_4 (unlocked).
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "hat_2");
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "HAT_4");  // the unlock ids ignore case
    Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "hat_3");  // another category's unlock is not the hat's
    MarkNew("hat_3");
    OvoValue* list = Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(0), Bool(false)});
    EXPECT_EQ(Entries(list), (Lines{"NoHat false false", "hat_2 false false", "hat_4 false false", "hat_3 true true", "hat_1 true false"}));
    for (const char* word : {"modelId1_0", "modelId2_0", "materialId1_0", "materialId2_0"}) EXPECT_EQ(M(list, word), "0") << word;
    EXPECT_EQ(M(list, "modelId1_2"), std::to_string(0x901));
    EXPECT_EQ(M(list, "materialId1_2"), std::to_string(0x200));
    EXPECT_EQ(M(list, "curItem"), "-1") << "no hat installed";

    // The installed hat is found at its place after the no-hat entry.
    record.SetInstalledPartID(Vyk::CAC::HAT, {0x902, 0x200});
    EXPECT_EQ(M(Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(0), Bool(false)}), "curItem"), "3");
}

TEST_F(Translators, ItemListsOfOtherCategoriesBrandsAndBadArguments) {
    Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "deck_b");
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "deck_a");  // the deck's category is board accessories
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "belt_b");
    Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "belt_a");  // belts are clothing
    struct Case {
        int32_t category, brand;
        Lines entries;
        const char* curItem;  // "(null)": not set
    };
    const Case cases[] = {
        {6, 1, {"deck_b false false", "deck_a true false"}, "-1"},  // decks: no no-hat entry
        {0, 5, {"NoHat false false", "hat_high true false"}, "-1"},
        {0, 2, {"NoHat false false"}, "-1"},  // a brand without hats still offers no hat
        {0, 39, {"NoHat false false"}, "-1"},  // past the brand table
        {0, -1, {"NoHat false false"}, "-1"},
        {7, 2, {"belt_b false false", "belt_a true false"}, "-1"},  // belts, glasses, wristbands: no no-hat entry
        {7, 3, {"belt_c true false"}, "-1"},
        {8, 3, {"glasses_a true false"}, "-1"},
        {9, 4, {"band_a true false"}, "-1"},
        {9, 3, {}, "-1"},
        {10, 0, {}, "-1"},  // no such category
        {-1, 0, {}, "-1"},
    };
    for (const Case& c : cases) {
        OvoValue* list = Call("CAS", "GetItemsByCategoryAndBrand", {Int(c.category), Int(c.brand), Bool(false)});
        EXPECT_EQ(Entries(list), c.entries) << c.category << " " << c.brand;
        EXPECT_EQ(M(list, "curItem"), c.curItem) << c.category << " " << c.brand;
    }
    // The high and low words of a 64-bit id, as signed script integers.
    OvoValue* high = Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(5), Bool(false)});
    EXPECT_EQ(M(high, "modelId1_1"), "5");
    EXPECT_EQ(M(high, "modelId2_1"), std::to_string(int32_t(0x80000001u)));
    EXPECT_EQ(M(high, "materialId2_1"), "0");
}

// Decks of brand 1 as the disc has them: two display decks, each with the in-play deck its
// install puts on the board, and one deck standing alone.
class DeckTranslators : public Translators {
protected:
    std::vector<CACPart> TestCatalogue() const override {
        using namespace Vyk::CAC;
        auto shown = [](uint64_t model, const char* variant, const char* inPlay) {
            CACPart p = Part(DOZOZ_DECK, model, variant, 1);
            p.mInGameMatVarName = H(inPlay);
            return p;
        };
        return {shown(0x814, "deck_d_show", "deck_d"), Part(DOZOZ_DECK, 0x813, "deck_d", 1), shown(0x812, "deck_c_show", "deck_c"),
                Part(DOZOZ_DECK, 0x811, "deck_c", 1), Part(DOZOZ_DECK, 0x810, "deck_e", 1)};
    }
    std::vector<const char*> Names() const override { return {"deck_c_show", "deck_c", "deck_d_show", "deck_d", "deck_e"}; }
};

TEST_F(DeckTranslators, EachDeckIsListedOnceByItsDisplayDeckWhichShowsTheInPlayDeckWorn) {
    Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "deck_c_show");
    const struct {
        uint64_t installed;  // model id of the installed deck, 0 for none
        const char* curItem;
    } cases[] = {{0, "-1"}, {0x811, "0"}, {0x812, "0"}, {0x810, "1"}, {0x813, "2"}};
    for (const auto& c : cases) {
        record.SetInstalledPartID(Vyk::CAC::DOZOZ_DECK, c.installed ? _CACPartID{c.installed, 0x200} : Vyk::CAC::kInvalidPartID);
        OvoValue* list = Call("CAS", "GetItemsByCategoryAndBrand", {Int(6), Int(1), Bool(false)});
        EXPECT_EQ(Entries(list), (Lines{"deck_c_show false false", "deck_e true false", "deck_d_show true false"})) << c.installed;
        EXPECT_EQ(M(list, "curItem"), c.curItem) << c.installed;
    }
    // Choosing a listed display deck puts its in-play deck on the board.
    record.SetInstalledPartID(Vyk::CAC::DOZOZ_DECK, Vyk::CAC::kInvalidPartID);
    Call("CAS", "SetItem", {Int(0x812), Int(0), Int(0x200), Int(0)});
    EXPECT_EQ(record.GetInstalledPartID(Vyk::CAC::DOZOZ_DECK), (_CACPartID{0x811, 0x200}));
}

// The demo disc's own catalogue, as its writer reads it.
const corvalo::tools::cac::Catalogue& DiscCatalogue() {
    static const corvalo::tools::cac::Catalogue catalogue = [] {
        corvalo::tools::cac::Catalogue c;
        std::string error;
        EXPECT_TRUE(corvalo::tools::cac::ReadCatalogue(ReadSource("/cac/catalogue.xml"), c, error)) << error;
        return c;
    }();
    return catalogue;
}

class DiscCatalogueTranslators : public Translators {
protected:
    std::vector<CACPart> TestCatalogue() const override { return DiscCatalogue().parts; }
    std::vector<const char*> Names() const override {
        std::vector<const char*> names;
        for (const auto& [id, text] : DiscCatalogue().texts) names.push_back(text.c_str());
        return names;
    }
};

// Every sponsorship the demo career's unlocks grant is one the sponsors screen can offer: once it
// is granted, the screen's brand list for the kind of sponsor announced with it (a board sponsor's
// decks, a shoe sponsor's shoes) holds the brand, from the sponsored parts of the disc's catalogue.
TEST_F(DiscCatalogueTranslators, EachSponsorTheCareerGrantsIsOfferedOnTheSponsorsScreen) {
    const std::string table = ReadSource("/progression/wii_progress.txt");
    ASSERT_FALSE(table.empty());
    size_t offers = 0;
    for (size_t at = table.find("action = \"u:"); at != std::string::npos; at = table.find("action = \"u:", at + 1)) {
        const std::string action = table.substr(at + 12, table.find('"', at + 12) - (at + 12));
        int32_t category = -1;  // the screen's category of the sponsor kind announced last
        for (size_t t = 0; t <= action.size();) {
            const size_t end = std::min(action.find(';', t), action.size());
            const std::string token = action.substr(t, end - t);
            t = end + 1;
            if (token.rfind("u=s:", 0) != 0) continue;
            const std::string name = token.substr(4);
            if (name.rfind("Board", 0) == 0) category = 6;
            else if (name.rfind("Shoe", 0) == 0) category = 3;
            if (name.rfind("CAS", 0) != 0) continue;
            SCOPED_TRACE(action);
            ASSERT_GE(category, 0) << name << " comes with no sponsor kind";
            int32_t row = -1;
            for (int32_t r = 0; r < Vyk::CAC::kNumBrands && row < 0; ++r)
                if (UnlockablesBackEndCore::GetStringHash(Vyk::CAC::gBrandHalNames[r]) == UnlockablesBackEndCore::GetStringHash(name.c_str()))
                    row = r;
            ASSERT_GE(row, 0) << name << " is no brand of the table";
            unlocks->ClearUnlockables();
            OvoValue* before = Call("CAS", "GetBrandsByCategory", {Int(category), Bool(true)});
            ASSERT_NE(Member(before, "numItems"), nullptr);
            EXPECT_EQ(Member(before, "numItems")->toInteger(), 0) << "offered before it is granted";
            Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, name.c_str());
            OvoValue* list = Call("CAS", "GetBrandsByCategory", {Int(category), Bool(true)});
            ASSERT_NE(Member(list, "numItems"), nullptr);
            Lines rows;
            for (int32_t i = 0; i < Member(list, "numItems")->toInteger(); ++i) rows.push_back(M(list, "iconId_" + std::to_string(i)));
            EXPECT_EQ(rows, Lines{std::to_string(row)}) << name << ": the sponsors screen offers no part of it";
            ++offers;
        }
    }
    EXPECT_GT(offers, 0u) << "the career grants no sponsorship";
}

// The board sponsor's reward package the disc grants when Alder is picked (db/sponsors.txt):
// the board-part items it lists open Alder's deck on the deck screen (category 6, brand row 0),
// which lists it locked before.
TEST_F(DiscCatalogueTranslators, AldersRewardPackageUnlocksItsDeckOnTheDeckScreen) {
    const std::string source = ReadSource("/db/sponsors.txt");
    const size_t package = source.find("collection unlock_packages reward_board_alder ");
    ASSERT_NE(package, std::string::npos);
    const size_t end = source.find("\nend", package);
    std::vector<std::string> items;
    for (size_t at = source.find("unlock 1 \"", package); at != std::string::npos && at < end; at = source.find("unlock 1 \"", at + 1)) {
        const size_t from = at + 10;
        items.push_back(source.substr(from, source.find('"', from) - from));
    }
    ASSERT_FALSE(items.empty()) << "the package grants no board part";
    auto alderDecks = [&] {
        OvoValue* list = Call("CAS", "GetItemsByCategoryAndBrand", {Int(6), Int(0), Bool(false)});
        return Entries(list);
    };
    const Lines before = alderDecks();
    ASSERT_FALSE(before.empty()) << "the catalogue has no deck of Alder's";
    for (const std::string& entry : before) EXPECT_NE(entry.find(" true "), std::string::npos) << entry << " open before the pick";
    for (const std::string& item : items) Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, item.c_str());
    for (const std::string& entry : alderDecks()) EXPECT_NE(entry.find(" false "), std::string::npos) << entry << " still locked";
}

TEST_F(Translators, AMissingPartRecordHasNoIconAndStaysLocked) {
    mgr->withMissing = true;
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "");  // even with the empty name unlocked
    OvoValue* list = Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(5), Bool(false)});
    // The missing record is locked: it goes to the back, before the locked hat reversed.
    EXPECT_EQ(Entries(list), (Lines{"NoHat false false", " true false", "hat_high true false"}));
    EXPECT_EQ(M(list, "modelId1_1"), "0");
    EXPECT_EQ(M(list, "modelId2_1"), "0");
    OvoValue* bottoms = Call("CAS", "GetBottomsByCategory", {Int(0)});
    EXPECT_EQ(Entries(bottoms), (Lines{" true false"}));
    EXPECT_EQ(M(bottoms, "curItem"), "(null)") << "the bottoms list sets it only for a listed current item";
}

TEST_F(Translators, SponsorSelectionLocksByTheBrandAskedForAndLeavesTheManagerAsItWas) {
    // Only the sponsored hats of brand 0: hat_1 and hat_3, both locked as clothing (reversed).
    struct Case {
        const char* sponsorship;  // unlocked, or null
        Lines entries;
    };
    const Case cases[] = {
        {nullptr, {"NoHat false false", "hat_3 true false", "hat_1 true false"}},
        // Brand 0's sponsorship opens both, whatever their entry numbers (rows 1 and 2 stay locked).
        {"CAS_ALDER", {"NoHat false false", "hat_3 false false", "hat_1 false false"}},
        {"CAS_ASPEN", {"NoHat false false", "hat_3 true false", "hat_1 true false"}},
    };
    Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, "CAS_BIRCH");
    for (const Case& c : cases) {
        if (c.sponsorship) Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, c.sponsorship);
        EXPECT_EQ(Entries(Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(0), Bool(true)})), c.entries)
            << (c.sponsorship ? c.sponsorship : "none");
        EXPECT_EQ(mgr->GetRecord(), &record) << "the editor's record is kept";
        EXPECT_EQ(mgr->GetPartDB()->GetStatus(), Vyk::CAC::eDBStatus_Loaded) << "the editor's catalogue is kept";
        unlocks->ClearUnlockables();
        Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, "CAS_BIRCH");
    }
    // Without an editor's record the player's is read for the call, and none is left.
    mgr->SetRecord(nullptr);
    EXPECT_EQ(Member(Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(0), Bool(true)}), "numItems")->toInteger(), 3);
    EXPECT_EQ(mgr->GetRecord(), nullptr);
}

TEST_F(Translators, BrandListsMarkUnlockedAndSponsoredBrands) {
    Unlock(Vyk::BE::eUNLOCK_CLOTHING, "hat_2");
    Unlock(Vyk::BE::eUNLOCK_BOARDACCESSORIES, "deck_a");
    profile->mProgressionData.mSponsor[Vyk::BE::eSponsorType_Board] = 1;
    auto brands = [&](int32_t category, bool sponsor) {
        OvoValue* list = Call("CAS", "GetBrandsByCategory", {Int(category), Bool(sponsor)});
        Lines out;
        const int32_t n = Member(list, "numItems") ? Member(list, "numItems")->toInteger() : -1;
        for (int i = 0; i < n; ++i) {
            const std::string s = std::to_string(i);
            out.push_back(M(list, "iconId_" + s) + " " + M(list, "iconEnabled_" + s) + " " + M(list, "iconSponsored_" + s));
        }
        if (n < 0) out.push_back("no count");
        return out;
    };
    EXPECT_EQ(brands(0, false), (Lines{"0 true false", "5 false false"})) << "hats: no sponsor type";
    EXPECT_EQ(brands(6, false), (Lines{"1 true true"})) << "decks: the board sponsor's row";
    EXPECT_EQ(brands(3, false), Lines{}) << "no shoes";
    EXPECT_EQ(brands(7, false), (Lines{"2 false false", "3 false false"})) << "belts: no sponsor type";
    EXPECT_EQ(brands(9, false), (Lines{"4 false false"}));
    EXPECT_EQ(brands(10, false), Lines{});
    EXPECT_EQ(brands(-3, false), Lines{});
    // The sponsor offer: sponsored parts of the brands whose sponsorship is open, never marked.
    EXPECT_EQ(brands(0, true), Lines{});
    Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, "cas_alder");
    EXPECT_EQ(brands(0, true), (Lines{"0 false false"})) << "hat_1 and hat_3 are locked clothing";
}

TEST_F(Translators, SetItemJoinsTheWordsAndSponsorsAndStatusFollowTheProfile) {
    record.SetInstalledPartID(Vyk::CAC::HAT, {0x904, 0x200});
    Call("CAS", "SetItem", {Int(5), Int(1), Int(7), Int(2)});
    Call("CAS", "SetItem", {Int(-1), Int(int32_t(0x80000000u)), Int(0), Int(0)});
    ASSERT_EQ(mgr->installed.size(), 2u);
    EXPECT_EQ(mgr->installed[0], (_CACPartID{0x100000005ull, 0x200000007ull}));
    EXPECT_EQ(mgr->installed[1], (_CACPartID{0x80000000FFFFFFFFull, 0}));
    Call("CAS", "RemoveHat");
    EXPECT_FALSE(Vyk::CAC::IsValidPart(record.GetInstalledPartID(Vyk::CAC::HAT)));

    struct Case {
        int32_t type, brand;
        int32_t expected[4];  // the sponsors after
    };
    const Case cases[] = {
        {0, 5, {5, -1, -1, -1}}, {3, 38, {5, -1, -1, 38}}, {4, 2, {5, -1, -1, 38}}, {-1, 2, {5, -1, -1, 38}},
        {1, 39, {5, -1, -1, 38}},  // no such brand
        {0, -1, {-1, -1, -1, 38}},
    };
    for (const Case& c : cases) {
        Call("CAS", "SetSponsor", {Int(c.type), Int(c.brand)});
        for (int32_t t = 0; t < 4; ++t) EXPECT_EQ(profile->GetSponsor(t), c.expected[t]) << c.type << " " << c.brand << " type " << t;
    }
    Unlock(Vyk::BE::eUNLOCK_PACKAGES, "reward_wheels_sponsors");
    OvoValue* status = Call("CAS", "GetSponsorShipStatus");
    const Lines got = {M(status, "isBoardSponsorPicked"), M(status, "isShoeSponsorPicked"), M(status, "isTruckSponsorPicked"),
                       M(status, "isWheelSponsorPicked"), M(status, "isTruckSponsorAvail"), M(status, "isWheelSponsorAvail"),
                       M(status, "isInSponsorShipFlow")};
    EXPECT_EQ(got, (Lines{"false", "false", "false", "true", "false", "true", "false"}));
    Unlock(Vyk::BE::eUNLOCK_SPONSORSHIP, "Board");
    EXPECT_EQ(M(Call("CAS", "GetSponsorShipStatus"), "isInSponsorShipFlow"), "true") << "a board sponsorship offered, none picked";
}

TEST_F(Translators, TuningPercentagesAndCharacterValuesInTheirRanges) {
    struct Case {
        int32_t truck, wheel;
        const char* expected;
    };
    for (const Case& c : {Case{40, 70, "40 70"}, Case{150, -5, "100 0"}, Case{33, 99, "33 99"}, Case{0, 100, "0 100"}}) {
        Call("CAS", "SetTruckAndWheelAdjustments", {Int(c.truck), Int(c.wheel)});
        OvoValue* r = Call("CAS", "GetTruckAndWheelAdjustments");
        EXPECT_EQ(M(r, "trucksTightness") + " " + M(r, "wheelsHardness"), c.expected) << c.truck << " " << c.wheel;
    }
    struct Value {
        const char* set;
        const char* get;
        int32_t good, bad;
    };
    for (const Value& v : {Value{"SetGender", "GetGender", 1, 2}, Value{"SetStance", "GetStance", 1, -1},
                           Value{"SetShape", "GetShape", 2, 4}}) {
        Call("CAS", v.set, {Int(v.good)});
        EXPECT_EQ(Text(Call("CAS", v.get)), std::to_string(v.good)) << v.set;
        Call("CAS", v.set, {Int(v.bad)});
        EXPECT_EQ(Text(Call("CAS", v.get)), std::to_string(v.good)) << v.set << " refuses " << v.bad;
    }
}

TEST_F(Translators, ThePreviewMovesInStepsAndUnloadsOnlyAShownCharacter) {
    const float z = VykOvoRenderingIntegration::mTargetPosition[2];
    const float x = VykOvoRenderingIntegration::mTargetPosition[0];
    Call("CAS", "MoveForward");
    Call("CAS", "MoveForward");
    Call("CAS", "MoveBackward");
    Call("CAS", "MoveRight");
    EXPECT_FLOAT_EQ(VykOvoRenderingIntegration::mTargetPosition[2], z - 0.05f);
    EXPECT_FLOAT_EQ(VykOvoRenderingIntegration::mTargetPosition[0], x - 0.05f);
    const float rx = VykOvoRenderingIntegration::mTargetRotationX;
    Call("CAS", "RotateXPos");
    EXPECT_FLOAT_EQ(VykOvoRenderingIntegration::mTargetRotationX, rx + VykOvoRenderingIntegration::mRotationSpeed);
    Call("CAS", "RotateXNeg");
    Call("CAS", "RotateLeft", {Bool(true)});
    EXPECT_EQ(VykOvoRenderingIntegration::mRotateLeft, 1);
    Call("CAS", "RotateLeft", {Bool(false)});
    EXPECT_EQ(VykOvoRenderingIntegration::mRotateLeft, 0);
    ASSERT_EQ(VykOvoRenderingIntegration::mCaCSkater, nullptr);
    Call("CAS", "Unload3DCharacter");
    EXPECT_EQ(VykOvoRenderingIntegration::mUnloadCharacterOnNextFrame, 0) << "no preview: nothing to unload";
    VykOvoRenderingIntegration::mTargetPosition[0] = x;
    VykOvoRenderingIntegration::mTargetPosition[2] = z;
}

TEST_F(Translators, CommitAndProCharactersSetTheCharacterToLoad) {
    struct Case {
        const char* method;
        int32_t argument;
        Vyk::BE::eCharacter expected;
    };
    const Case cases[] = {
        {"UseProCharacter", 3, Vyk::BE::eCharacter(3)},
        {"UseProCharacter", Vyk::BE::eCharacter_Count, Vyk::BE::eCharacter(3)},  // no such character
        {"UseProCharacter", -2, Vyk::BE::eCharacter(3)},
        {"CommitCharacter", 0, Vyk::BE::eCharacter_Custom},
        {"UseProCharacter", 2, Vyk::BE::eCharacter(2)},
        {"UseCustomCharacter", 0, Vyk::BE::eCharacter_Custom},
    };
    for (const Case& c : cases) {
        Call("CAS", c.method, {Int(c.argument)});
        EXPECT_EQ(Vyk::BE::GameBackEnd::sGameInfo.character, c.expected) << c.method << " " << c.argument;
    }
}

TEST(CASWithoutManager, GettersAnswerDefaultsAndListsAreEmpty) {
    dizov::XAllocator::Instance();
    ASSERT_TRUE(StartRuntime());
    ASSERT_EQ(dizov::SingletonHolder<Vyk::FE::VYKCACManager>::Get(), nullptr);
    EXPECT_EQ(Text(Call("CAS", "GetGender")), "0");
    EXPECT_EQ(Text(Member(Call("CAS", "GetItemsByCategoryAndBrand", {Int(0), Int(0), Bool(false)}), "numItems")), "0");
    EXPECT_EQ(Text(Member(Call("CAS", "GetBrandsByCategory", {Int(0), Bool(false)}), "numItems")), "0");
    EXPECT_EQ(Text(Member(Call("CAS", "GetHairStyle"), "hairStyle")), "0");
    Call("CAS", "SetItem", {Int(1), Int(2), Int(3), Int(4)});
    EXPECT_EQ(dizov::SingletonHolder<Vyk::FE::VYKCACManager>::Get(), nullptr) << "no manager made by a call";
    EndUpdate();
    StopRuntime();
}

// ---- "BalanceBoard" ----

class Board : public ::testing::Test {
protected:
    void SetUp() override {
        dizov::XAllocator::Instance();
        ASSERT_TRUE(StartRuntime());
        inputs = dizov::SingletonHolder<Vyk::Input::InputManager>::Create(dizov::kMemCategory_System);
        ASSERT_NE(inputs, nullptr);
        board = inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, 3);
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override {
        if (board) board->Bind(nullptr, nullptr);
        dizov::SingletonHolder<Vyk::Input::InputManager>::Destroy();
        EndUpdate();
        StopRuntime();
        Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    }
    void Weights(float fl, float fr, float rr, float rl) {
        Vyk::Input::tInputValues v;
        v.mWeightFrontLeft = fl, v.mWeightFrontRight = fr, v.mWeightRearRight = rr, v.mWeightRearLeft = rl;
        board->SetValues(v);
    }
    Vyk::Input::InputManager* inputs = nullptr;
    Vyk::Input::InputVYK* board = nullptr;
};

TEST_F(Board, TheWeightIsTheSumOfTheFourSensorsOfSlotThree) {
    struct Case {
        float fl, fr, rr, rl;
        float weight;
    };
    const Case cases[] = {
        {17.5f, 18.0f, 20.0f, 19.0f, 74.5f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {300.0f, 300.0f, 300.0f, 300.0f, 1200.0f},
        {0.25f, 0.0f, 0.0f, 40.0f, 40.25f},  // one foot at the back
    };
    for (const Case& c : cases) {
        Weights(c.fl, c.fr, c.rr, c.rl);
        EXPECT_EQ(Call("BalanceBoard", "GetWeightOnBoard")->toFloat(), c.weight);
        OvoValue* s = Call("BalanceBoard", "GetSensorValues");
        const float got[4] = {Member(s, "frontLeft")->toFloat(), Member(s, "frontRight")->toFloat(), Member(s, "rearRight")->toFloat(),
                              Member(s, "rearLeft")->toFloat()};
        const float want[4] = {c.fl, c.fr, c.rr, c.rl};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]) << "sensor " << i << " of " << c.weight;
        const float sum = Member(s, "frontLeft")->toFloat() + Member(s, "frontRight")->toFloat() + Member(s, "rearRight")->toFloat() +
                          Member(s, "rearLeft")->toFloat();
        EXPECT_FLOAT_EQ(Call("BalanceBoard", "GetWeightOnBoard")->toFloat(), sum);
    }
    // Player 0's weights are not the board's.
    Vyk::Input::tInputValues other;
    other.mWeightFrontLeft = 50.0f;
    inputs->GetInputRecord(Vyk::Input::kINPUT_SIM, 0)->SetValues(other);
    Weights(1, 1, 1, 1);
    EXPECT_EQ(Call("BalanceBoard", "GetWeightOnBoard")->toFloat(), 4.0f);
}

TEST_F(Board, TheSchemeAndThePresenceOfTheBoard) {
    struct Case {
        Vyk::BE::eControlScheme scheme;
        const char* using_;
    };
    for (const Case& c : {Case{Vyk::BE::eControlScheme_BalanceBoard, "true"}, Case{Vyk::BE::eControlScheme_WiiRemoteWithNunchuk, "false"},
                          Case{Vyk::BE::eControlScheme_WiiRemote, "false"}}) {
        Vyk::BE::GameBackEnd::sGameInfo.controlScheme = c.scheme;
        EXPECT_EQ(Text(Call("BalanceBoard", "GetUsingBalanceBoard")), c.using_) << int(c.scheme);
    }
    EXPECT_EQ(Text(Call("BalanceBoard", "DetectBalanceBoard")), "false") << "no pad in slot 3";
    Vyk::Input::cInputPad pad;
    const float buttons[1] = {0.0f};
    pad.Update(buttons, 1, 0);
    board->Bind(&pad, nullptr);
    EXPECT_EQ(Text(Call("BalanceBoard", "DetectBalanceBoard")), "true");
    EXPECT_EQ(Text(Call("BalanceBoard", "IsLowBatteries")), "false") << "no devices";
    EXPECT_EQ(Text(Call("BalanceBoard", "IsZeroPointCalibrated")), "false");
    board->Bind(nullptr, nullptr);
}

TEST(BoardWithoutInputs, TheBoardIsAbsentAndWeightless) {
    dizov::XAllocator::Instance();
    ASSERT_TRUE(StartRuntime());
    ASSERT_EQ(dizov::SingletonHolder<Vyk::Input::InputManager>::Get(), nullptr);
    EXPECT_EQ(Text(Call("BalanceBoard", "GetWeightOnBoard")), "0");
    EXPECT_EQ(Text(Member(Call("BalanceBoard", "GetSensorValues"), "rearLeft")), "0");
    EXPECT_EQ(Text(Call("BalanceBoard", "DetectBalanceBoard")), "false");
    EndUpdate();
    StopRuntime();
}

}  // namespace
