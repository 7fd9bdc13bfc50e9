// The speech library over blocks made by our writer: bank table, database binding and its
// refusals, the event queue, sentence and sample choice, the random generator.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "spch/SpchInternal.h"
#include "spch/tests/SpchTestKit.h"

using namespace spchtest;

namespace {

sw::Database OneEvent(sw::Event e) {
    sw::Database db;
    db.events.push_back(std::move(e));
    return db;
}

TEST(SpchBanks, TheTableStaysSortedRefusesTwinsAndFreesInPlace) {
    Kit kit;
    const int32_t h30 = kit.AddBank(MakeBank(30, 2));
    const int32_t h10b = kit.AddBank(MakeBank(10, 2, {}, 5));
    const int32_t h10a = kit.AddBank(MakeBank(10, 2, {}, 1));
    EXPECT_EQ(h30, 0);
    EXPECT_EQ(h10b, 1);
    EXPECT_EQ(h10a, 2);
    EXPECT_EQ(kit.AddBank(MakeBank(10, 2, {}, 5)), -1) << "same type and sub-bank";
    EXPECT_EQ(SPCH_GetBankCount(), 3);
    int32_t handle = -1;
    EXPECT_EQ(spch::iSPCH_FindSubBank(10, 1, &handle), 0);
    EXPECT_EQ(handle, h10a);
    EXPECT_EQ(spch::iSPCH_FindSubBank(10, 5, &handle), 1);
    EXPECT_EQ(spch::iSPCH_FindBank(30, &handle), 2);
    EXPECT_EQ(spch::iSPCH_FindBank(20, &handle), -1);
    SPCH_FreeBank(h10a);
    SPCH_FreeBank(h10b);
    SPCH_FreeBank(99);  // not in the table
    SPCH_FreeBank(h30);
    EXPECT_EQ(SPCH_GetBankCount(), 0);
    auto* first = reinterpret_cast<const spch::VoxBankInfo*>(kit.bankMemory.data());
    EXPECT_EQ(first->bankHandle, 0);
    EXPECT_EQ(first->voxHdr, nullptr);
}

TEST(SpchBanks, ACycleBankEnablesTheGroupOfTheGameNumber) {
    struct Case {
        uint32_t gameNum;
        uint32_t first, last;
    } cases[] = {{4, 4, 6}, {3, 0, 3}, {5, 7, 9}};  // 10 samples, 3 groups: 0..3, 4..6, 7..9
    for (const Case& c : cases) {
        Kit kit(c.gameNum);
        sw::Bank b = MakeBank(1, 10);
        b.cycle = true;
        b.cycleCount = 3;
        ASSERT_GE(kit.AddBank(b), 0);
        auto* h = reinterpret_cast<spch::VOXBANKHDR*>(kit.blocks.back().data());
        const uint8_t* bits = spch::BANKHDR_GetCycleBitsAddr(h) + 1;
        for (uint32_t s = 0; s < 10; ++s) EXPECT_EQ(spch::TestBit(bits, s), s >= c.first && s <= c.last) << c.gameNum << " sample " << s;
    }
}

TEST(SpchBanks, EveryCutOfAHeaderIsRefusedUntouched) {
    Kit kit;
    sw::Bank b = MakeBank(1, 5);
    b.cycle = true, b.cycleCount = 2, b.sampleRepeat = 3;
    const std::vector<uint8_t> whole = sw::WriteBankHeader(b);
    for (uint32_t size = 0; size < whole.size(); ++size) {
        std::vector<uint8_t> copy = whole;
        EXPECT_EQ(SPCH_AddBank(copy.data(), size), -1) << size;
        EXPECT_EQ(copy, whole) << size;
    }
    EXPECT_EQ(SPCH_AddBank(nullptr, 100), -1);
    std::vector<uint8_t>& kept = kit.Keep(whole);
    EXPECT_GE(SPCH_AddBank(kept.data(), uint32_t(kept.size())), 0);
}

TEST(SpchDatabases, VersionTwinsChannelsAndCutsAreRefused) {
    Kit kit;
    sw::Database db = OneEvent(MakeEvent(7));
    db.minorRev = 20;
    EXPECT_EQ(kit.Bind(db), 0) << "3.20";
    db.minorRev = 21;
    std::vector<uint8_t>& block = kit.Keep(sw::WriteDatabase(db));
    EXPECT_EQ(SPCH_AddEventDB(block.data(), uint32_t(block.size()), 8), 0) << "channel 8";
    EXPECT_EQ(SPCH_AddEventDB(block.data(), uint32_t(block.size()), 0), 1);
    EXPECT_EQ(SPCH_AddEventDB(block.data(), uint32_t(block.size()), 0), 0) << "bound already";
    EXPECT_EQ(SPCH_RemoveEventDB(block.data(), 1), 0) << "another channel";
    EXPECT_EQ(SPCH_RemoveEventDB(block.data(), 0), 1);

    sw::Database rich = OneEvent(MakeEvent(7, {1, 2}));
    rich.events[0].flags = 0x18;
    rich.events[0].follow = {3, 4};
    rich.events[0].rules = {{1, 1, 0}};
    rich.events[0].contextRows = {1};
    rich.events[0].sentences[0].contexts = {1};
    rich.events[0].sentences[0].phrases[0].filters = {{0xF, 1, 0xFF, 0xFF}};
    rich.numGlobalMatchParms = 3;
    const std::vector<uint8_t> whole = sw::WriteDatabase(rich);
    for (uint32_t size = 0; size < whole.size(); ++size) {
        std::vector<uint8_t> copy = whole;
        EXPECT_EQ(SPCH_AddEventDB(copy.data(), size, 0), 0) << size;
        EXPECT_EQ(copy, whole) << size;
    }
    std::vector<uint8_t> wild = whole;
    wild[24] = 0xFF, wild[25] = 0xFF;  // the event's offset far past the end
    EXPECT_EQ(SPCH_AddEventDB(wild.data(), uint32_t(wild.size()), 0), 0);
    EXPECT_EQ(Post(7), 0) << "nothing bound: the post is refused";
    // A sound-interface table inside the file but off its entries' 4-byte alignment.
    std::vector<uint8_t> tilted = whole;
    tilted[4] = tilted[5] = tilted[6] = 0, tilted[7] = 26;
    ASSERT_LE(26u + 32u, tilted.size());
    const std::vector<uint8_t> before = tilted;
    EXPECT_EQ(SPCH_AddEventDB(tilted.data(), uint32_t(tilted.size()), 0), 0);
    EXPECT_EQ(tilted, before) << "untouched";
}

TEST(SpchPosting, BeforeInitThereIsNoPostAndUnknownEventsAreRefused) {
    SPCH_Deinit();
    gSPCH_AddEvent = nullptr;  // as at program start
    {
        Kit kit;
        ASSERT_NE(gSPCH_AddEvent, nullptr);
        kit.AddBank(MakeBank(1, 1));
        ASSERT_EQ(kit.Bind(OneEvent(MakeEvent(7))), 1);
        EXPECT_EQ(Post(8), 0);
        EXPECT_EQ(Post(7), 1);
        EXPECT_EQ(SPCH_NumPending(0), 1);
    }
}

TEST(SpchQueue, TheSeventeenthEqualPostTakesSlotZeroAndALowerOneIsRefused) {
    Kit kit;
    kit.AddBank(MakeBank(1, 1));
    sw::Database db;
    db.events = {MakeEvent(1, {1}, 5), MakeEvent(2, {1}, 4), MakeEvent(3, {1}, 9)};
    ASSERT_EQ(kit.Bind(db), 1);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(Post(1), 1) << i;
    EXPECT_EQ(Post(2), 0) << "below every queued event";
    EXPECT_EQ(Post(3), 1) << "takes over slot 0";
    EXPECT_EQ(SPCH_NumPending(0), 16);
    EXPECT_EQ(PlayedEvent(), 3);
    EXPECT_EQ(SPCH_NumPending(0), 0) << "the older ones are cleared by the choice";
}

TEST(SpchQueue, SameTickPostsExpiryFollowGroupsAndRepeats) {
    {
        Kit kit;
        kit.AddBank(MakeBank(1, 1));
        sw::Database db;
        db.events = {MakeEvent(1), MakeEvent(2), MakeEvent(3)};
        db.events[2].flags = 0x04;  // keep till expires
        ASSERT_EQ(kit.Bind(db), 1);
        gTick = 50;
        Post(3);
        Post(1);
        Post(2);
        EXPECT_EQ(PlayedEvent(), 2) << "the most recent of equals";
        EXPECT_EQ(PlayedEvent(), 3) << "1 was cleared as older, 3 kept";
        EXPECT_EQ(PlayedEvent(), -1);
    }
    {
        Kit kit;
        kit.AddBank(MakeBank(1, 1));
        sw::Event e = MakeEvent(1);
        e.expiry = 30;
        ASSERT_EQ(kit.Bind(OneEvent(e)), 1);
        gTick = 100;
        Post(1);
        gTick = 130;
        EXPECT_EQ(PlayedEvent(), 1) << "at the expiry tick";
        gTick = 100;
        Post(1);
        gTick = 131;
        EXPECT_EQ(PlayedEvent(), -1) << "a tick past it";
        EXPECT_EQ(SPCH_NumPending(0), 0);
    }
    {
        Kit kit;
        kit.AddBank(MakeBank(1, 1));
        sw::Database db;
        db.events = {MakeEvent(1), MakeEvent(2, {1}, 0), MakeEvent(3, {1}, 9)};
        db.events[0].flags = 0x10;
        db.events[0].follow = {2};
        db.events[1].flags = db.events[2].flags = 0x04;
        ASSERT_EQ(kit.Bind(db), 1);
        Post(1);
        EXPECT_EQ(PlayedEvent(), 1);
        Post(3);
        Post(2);
        EXPECT_EQ(PlayedEvent(), 2) << "the follow group wins over a higher priority";
        EXPECT_EQ(PlayedEvent(), 3);
    }
}

TEST(SpchQueue, AnInterruptingEventPlaysDuringItsOwnPost) {
    Kit kit;
    kit.AddBank(MakeBank(1, 1));
    sw::Event e = MakeEvent(4, {1, 1});
    e.flags = 0x20;
    ASSERT_EQ(kit.Bind(OneEvent(e)), 1);
    EXPECT_EQ(Post(4), 1);
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[0].interruptFlag, 1);
    EXPECT_EQ(gRequests[1].interruptFlag, 0);
    EXPECT_EQ(SPCH_NumPending(0), 0) << "the slot is free again";
}

TEST(SpchQueue, ARepeatLimitStopsTheSameEventAndAnotherResetsIt) {
    Kit kit;
    kit.AddBank(MakeBank(1, 1));
    sw::Database db;
    db.events = {MakeEvent(1), MakeEvent(2)};
    db.events[0].repeatLimit = 3;
    ASSERT_EQ(kit.Bind(db), 1);
    for (int i = 0; i < 3; ++i) {
        Post(1);
        EXPECT_EQ(PlayedEvent(), 1) << i;
    }
    Post(1);
    EXPECT_EQ(PlayedEvent(), -1) << "played three times in a row";
    Post(2);
    EXPECT_EQ(PlayedEvent(), 2);
    Post(1);
    EXPECT_EQ(PlayedEvent(), 1);
}

TEST(SpchChoice, AThreePhraseSentenceIsRequestedWholeInOrder) {
    Kit kit;
    kit.AddBank(MakeBank(1, 1));
    kit.AddBank(MakeBank(2, 1));
    kit.AddBank(MakeBank(3, 1));
    ASSERT_EQ(kit.Bind(OneEvent(MakeEvent(5, {3, 1, 2}))), 1);
    Post(5);
    gRequests.clear();
    EXPECT_EQ(SPCH_Play(0), 3);
    ASSERT_EQ(gRequests.size(), 3u);
    const int32_t handles[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gRequests[i].bankNum, handles[i]);
        EXPECT_EQ(gRequests[i].numBytes, 256);
        EXPECT_EQ(SPCH_SpecEventID(gRequests[i].eventSpec), 5);
    }
}

TEST(SpchChoice, EventParametersSelectSamplesAndMissingOnesReadZero) {
    Kit kit;
    kit.AddBank(MakeBank(1, 4, {0, 1, 2, 40}));  // 40 never matches
    sw::Event e = MakeEvent(13, {1}, 0, 2);
    e.sentences[0].phrases[0].filters = {{0xFFFFFFFFu, 1, 0xFF, 0xFF}};
    ASSERT_EQ(kit.Bind(OneEvent(e)), 1);
    struct Case {
        std::vector<uint32_t> parms;
        int32_t offset;  // of the sample played, -1 none
    } cases[] = {{{1}, 0}, {{2}, 256}, {{4}, 512}, {{0}, -1}, {{}, -1}, {{0x8}, -1}};
    for (const Case& c : cases) {
        Post(13, c.parms);
        gRequests.clear();
        SPCH_Play(0);
        if (c.offset < 0) {
            EXPECT_TRUE(gRequests.empty()) << (c.parms.empty() ? 0u : c.parms[0]);
        } else {
            ASSERT_EQ(gRequests.size(), 1u);
            EXPECT_EQ(gRequests[0].sampleOffset, c.offset);
        }
    }
}

TEST(SpchChoice, FrequencyZeroNeverAndWeightsOrderTheDraws) {
    Kit kit(9);
    kit.AddBank(MakeBank(1, 1));
    kit.AddBank(MakeBank(2, 1));
    kit.AddBank(MakeBank(3, 1));
    sw::Event e;
    e.id = 1;
    e.sentences.resize(3);
    e.sentences[0].expWeight = 0, e.sentences[0].phrases = {{1, 0, 0, {}}};
    e.sentences[1].expWeight = 3, e.sentences[1].phrases = {{2, 0, 0, {}}};
    e.sentences[2].expWeight = 0x21, e.sentences[2].phrases = {{3, 0, 0, {}}};  // 1 x 4
    sw::Event never = MakeEvent(2);
    never.sentences[0].frequency = 0;
    sw::Database db;
    db.events = {e, never};
    ASSERT_EQ(kit.Bind(db), 1);
    int first[3] = {};
    for (int i = 0; i < 700; ++i) {
        Post(1);
        gRequests.clear();
        SPCH_Play(0);
        ASSERT_EQ(gRequests.size(), 1u);
        ++first[gRequests[0].bankNum];
    }
    EXPECT_EQ(first[0], 0) << "weight 0 is tried last";
    EXPECT_NEAR(first[1], 300, 45) << "3 in 7";
    EXPECT_NEAR(first[2], 400, 45) << "4 in 7";
    for (int i = 0; i < 20; ++i) {
        Post(2);
        EXPECT_EQ(PlayedEvent(), -1);
    }
}

TEST(SpchChoice, TheRecentSamplesRingSendsTheNextChoiceToTheOldest) {
    Kit kit;
    sw::Bank b = MakeBank(1, 4);
    b.sampleRepeat = 3;
    kit.AddBank(b);
    sw::Event e = MakeEvent(1, {1}, 0, 1);
    e.sentences[0].phrases[0].filters = {{0xFFFFFFFFu, 1, 0xFF, 0xFF}};
    ASSERT_EQ(kit.Bind(OneEvent(e)), 1);
    std::vector<int32_t> played;
    for (int i = 0; i < 3; ++i) {
        Post(1, {0xF});
        gRequests.clear();
        SPCH_Play(0);
        ASSERT_EQ(gRequests.size(), 1u);
        played.push_back(gRequests[0].sampleOffset / 256);
    }
    EXPECT_EQ(std::set<int32_t>(played.begin(), played.end()).size(), 3u) << "no repeats while others match";
    const int32_t left = 6 - played[0] - played[1] - played[2];
    Post(1, {0xF});
    gRequests.clear();
    SPCH_Play(0);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].sampleOffset / 256, left) << "the one not in the ring";
    // Now the ring holds played[1], played[2], left; with only those matching, the oldest wins.
    const uint32_t mask = (1u << played[1]) | (1u << played[2]) | (1u << left);
    Post(1, {mask});
    gRequests.clear();
    SPCH_Play(0);
    ASSERT_EQ(gRequests.size(), 1u);
    EXPECT_EQ(gRequests[0].sampleOffset / 256, played[1]);
}

TEST(SpchChoice, SlotsPostedByOnePhraseAreReadByALaterPassAndUnreadableOnesFail) {
    Kit kit;
    kit.AddBank(MakeBank(1, 3, {0, 1, 2}));
    kit.AddBank(MakeBank(2, 3, {0, 1, 2}));
    sw::Event e = MakeEvent(1, {2, 1});
    e.sentences[0].numMatchParms = 1;
    // The first phrase reads slot 0, which the second posts: resolved in a later pass, and the
    // pick keeps both phrases on one value.
    e.sentences[0].phrases[0].filters = {{0xFFFFFFFFu, 255, 0xFF, 0x80}};
    e.sentences[0].phrases[1].filters = {{0x2, 254, 0xFF, 0x80}};  // only value 1
    sw::Event never = MakeEvent(2, {1});
    never.sentences[0].numMatchParms = 1;
    never.sentences[0].phrases[0].filters = {{0xFFFFFFFFu, 255, 0xFF, 0x80}};  // nobody posts
    sw::Database db;
    db.events = {e, never};
    ASSERT_EQ(kit.Bind(db), 1);
    Post(1);
    gRequests.clear();
    EXPECT_EQ(SPCH_Play(0), 2);
    ASSERT_EQ(gRequests.size(), 2u);
    EXPECT_EQ(gRequests[0].sampleOffset, 256);
    EXPECT_EQ(gRequests[1].sampleOffset, 256);
    Post(2);
    EXPECT_EQ(PlayedEvent(), -1);
}

TEST(SpchRandom, KeyedDrawsAvoidRecentValuesAndSeedsRepeat) {
    Kit kit(77);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(spch::iSPCH_Rand(1, -1), 0u);
    std::vector<uint32_t> history;
    for (int i = 0; i < 200; ++i) {
        const uint32_t v = spch::iSPCH_Rand(30, 7);
        ASSERT_LT(v, 30u);
        for (size_t k = history.size() >= 10 ? history.size() - 10 : 0; k < history.size(); ++k) EXPECT_NE(v, history[k]) << i;
        history.push_back(v);
    }
    std::vector<uint32_t> a, b;
    {
        Kit again(1234);
        for (int i = 0; i < 20; ++i) a.push_back(spch::iSPCH_Daskorandom());
    }
    {
        Kit again(1234);
        for (int i = 0; i < 20; ++i) b.push_back(spch::iSPCH_Daskorandom());
    }
    EXPECT_EQ(a, b);
}

TEST(SpchChoice, TheOdometerGivesUpAfterItsCapAndALengthLimitFilters) {
    Kit kit;
    for (uint16_t id = 1; id <= 3; ++id) kit.AddBank(MakeBank(id, 60));
    sw::Event e = MakeEvent(1, {1, 2, 3});  // 216000 combinations, every one too long
    e.flags = 0x01;
    e.sentences[0].numMatchParms = 1;
    sw::Database db = OneEvent(e);
    db.filterLength = 0;  // hundredths: a 768-byte sentence is 1 at 44100 bytes/s
    ASSERT_EQ(kit.Bind(db), 1);
    spch::gFilterSetting[0] = 1;
    Post(1);
    EXPECT_EQ(PlayedEvent(), -1);
    spch::gFilterSetting[0] = 0;
    Post(1);
    EXPECT_EQ(PlayedEvent(), 1) << "without the filter";
}

}  // namespace
